/*
 * Collects the events of one person, with their dates, places and other participants, as lines of
 * a chronology list. A single UNION query finds the events the person is a main party of,
 * optionally the births of children, and the events the person is otherwise a member of. The
 * loader turns each row into a line and skips events the list already holds, so when several
 * relatives are loaded into one list, the order of the calls decides whose line an event gets. The
 * prepared statements stay with the loader for the next person.
 */
#include "database/dates/LoadPersChronoEvents.h"

#include "common/dates/PersChrone.h"
#include "common/strings/UIStrings.h"
#include "database/ProjectTexts.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

namespace {

// The columns every part of the union returns, in this order.
const char* const kColumns =
    "PE.PERS_EVEN_ID, PE.PERS_ID, PE.PERS_ID2, PE.EVEN_TYPE_ID, %1 AS EVEN_TYPE_NAME, "
    "D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.TYPE_D1, D.D1, D.M1, D.Y1, D.TYPE_D2, D.D2, D.M2, D.Y2, D.DATE_STR, "
    "CASE WHEN TRIM(COALESCE(P.GOOGLE_NAME, '')) = '' THEN P.LONG_NAME ELSE P.GOOGLE_NAME END AS PLACE_NAME, "
    "PE.NOTES, P1.DISPLAY_NAME AS NAME1, P1.SEX AS SEX1, P2.DISPLAY_NAME AS NAME2, P2.PERS_ID AS PERS2_FOUND, "
    "%2 AS PART";

// Left joins keep an event that lacks a date, a place or a second person; the missing side's
// columns come back null.
const char* const kJoins =
    " LEFT JOIN DATES D ON D.DATE_ID = PE.DATE_ID"
    " LEFT JOIN PLACE P ON P.PLACE_ID = PE.PLACE_ID"
    " LEFT JOIN PERS P1 ON P1.PERS_ID = PE.PERS_ID"
    " LEFT JOIN PERS P2 ON P2.PERS_ID = PE.PERS_ID2";

// Builds one SELECT of the union. `typeName` is an SQL expression, not a value, and `number`
// becomes PART, which orders the parts and marks the child births.
QString part(const QString& typeName, int number, const QString& from, const QString& where)
{
    return QStringLiteral("SELECT ") + QString::fromLatin1(kColumns).arg(typeName).arg(number) + QStringLiteral(" FROM ")
           + from + QString::fromLatin1(kJoins) + QStringLiteral(" WHERE ") + where;
}

QString chronoSql(bool withChildBirths)
{
    QStringList parts;
    parts << part(QStringLiteral("ET.EVEN_TYPE_NAME"), 0,
                  QStringLiteral("PERS_EVEN PE INNER JOIN EVEN_TYPE ET ON ET.EVEN_TYPE_ID = PE.EVEN_TYPE_ID"),
                  QStringLiteral("PE.PERS_ID = :ID OR PE.PERS_ID2 = :ID"));
    if (withChildBirths) {
        // Named by the child's sex (SEX1) when read; a child of unknown or odd
        // sex is worded as a child.
        parts << part(QStringLiteral("''"), 1, QStringLiteral("PERS_EVEN_MEM PEM INNER JOIN PERS_EVEN PE ON PE.PERS_EVEN_ID = PEM.PERS_EVEN_ID"),
                      QStringLiteral("PEM.PERS_ID = :ID AND PEM.EVEN_TYPE_MEM_ID = :ROLE AND PE.EVEN_TYPE_ID = 67"));
    }
    // COALESCE matters here: a null PERS_ID compared with <> gives null, and the event would be
    // dropped. Births are left out of this part whether or not child births were asked for.
    parts << part(QStringLiteral("ET.EVEN_TYPE_NAME"), 2,
                  QStringLiteral("PERS_EVEN_MEM PEM INNER JOIN PERS_EVEN PE ON PE.PERS_EVEN_ID = PEM.PERS_EVEN_ID "
                                 "INNER JOIN EVEN_TYPE ET ON ET.EVEN_TYPE_ID = PE.EVEN_TYPE_ID"),
                  QStringLiteral("PEM.PERS_ID = :ID AND PE.EVEN_TYPE_ID <> 67 AND COALESCE(PE.PERS_ID, 0) <> :ID "
                                 "AND COALESCE(PE.PERS_ID2, 0) <> :ID"));
    // UNION ALL may return an event twice, for instance for two member rows; load drops the
    // repeats. Ordering by PART makes the person's own events come before the others.
    return parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY PART, PERS_EVEN_ID");
}

// Words the relative by sex. A missing or other sex gives an empty text, except for kind 5, which
// falls back to the neutral word for a child.
QString relationText(int kind, const QString& sex)
{
    const bool male = sex == QLatin1String("M");
    const bool female = sex == QLatin1String("F");
    switch (kind) {
    case 2: return male ? GetUIString(sChroneFather) : female ? GetUIString(sChroneMother) : QString();
    case 3: return male ? GetUIString(sChroneBrother) : female ? GetUIString(sChroneSister) : QString();
    case 4: return male ? GetUIString(sChroneHusband) : female ? GetUIString(sChroneWife) : QString();
    case 5:
        return male ? GetUIString(sChroneSon) : female ? GetUIString(sChroneDaughter) : GetUIString(sChroneChild);
    default: return {};
    }
}

} // namespace

PersChronoLoader::PersChronoLoader(db::Connection& connection) : connection_(connection) {}
PersChronoLoader::~PersChronoLoader() = default;

// Prepares its statements anew on each call; for many people in a row, one PersChronoLoader that
// is kept saves that work.
void loadPersChronoEvents(db::Connection& connection, PersChroneList& list, int persId, int relationKind,
                          bool withChildBirths)
{
    PersChronoLoader(connection).load(list, persId, relationKind, withChildBirths);
}

void PersChronoLoader::load(PersChroneList& list, int persId, int relationKind, bool withChildBirths)
{
    // Both stay empty when the person has no PERS row; the events are still looked up.
    QString name;
    QString sex;
    {
        if (!person_)
            person_ = connection_.prepare(QStringLiteral("SELECT DISPLAY_NAME, SEX FROM PERS WHERE PERS_ID = ?"));
        db::Statement* st = person_.get();
        st->reset();
        st->bind(1, persId);
        if (st->step()) {
            name = st->text(0);
            sex = st->text(1).trimmed();
        }
        // Ends the read at once, so the kept statement does not hold it open while the events are
        // loaded.
        st->reset();
    }
    const QString relation = relationText(relationKind, sex);

    // One statement per form of the query, since the SQL differs and only the form with child
    // births has a :ROLE parameter.
    std::unique_ptr<db::Statement>& events = events_[withChildBirths ? 1 : 0];
    if (!events)
        events = connection_.prepare(chronoSql(withChildBirths));
    db::Statement* st = events.get();
    st->reset();
    st->bind(QStringLiteral(":ID"), persId);
    // The person's own sex picks the role to look for in the births: 2 for F, 3 for anything else.
    if (withChildBirths)
        st->bind(QStringLiteral(":ROLE"), sex == QLatin1String("F") ? 2 : 3);
    while (st->step()) {
        const int evenId = static_cast<int>(st->int64(0));
        // The first line of an event wins, whether it came from an earlier part of this query or
        // from a relative loaded before.
        if (list.contains(evenId))
            continue;
        const int rowPers = st->isNull(1) ? 0 : static_cast<int>(st->int64(1));
        const bool hasPers2 = !st->isNull(2);
        const int rowPers2 = hasPers2 ? static_cast<int>(st->int64(2)) : 0;
        const int typeId = static_cast<int>(st->int64(3));

        TPersChrone line;
        line.DISPLAY_NAME = name;
        line.RELATION_KIND = relationKind;
        line.PERS_EVEN_ID = evenId;
        line.EVEN_TYPE_ID = typeId;
        // Column 23 is PART. Part 1 selects an empty type name, so its text is made from the
        // child's sex in column 20.
        line.EVEN_TYPE_NAME = st->int64(23) == 1 ? childBirthName(st->text(20)) : st->text(4);
        // Someone else's birth belongs to the person born, so the line carries the child's key and
        // no relation text. This test must come first: a birth naming this person as PERS_ID2
        // would otherwise be taken by the next branch.
        if (rowPers != persId && typeId == 67) {
            line.PERS_ID = rowPers;
            line.OTHER_PERS_ID = rowPers;
            line.OTHER_NAME = st->text(19);
            line.OTHER_SEX = st->text(20);
        } else if (rowPers2 == persId && rowPers != persId) {
            // The person is the second party here, so the first party becomes the other one.
            line.PERS_ID = persId;
            line.OTHER_PERS_ID = rowPers;
            line.OTHER_NAME = st->text(19);
            line.RELATION_TEXT = relation;
        } else {
            // Covers events where the person is the first party and those where they are just a
            // member. In the latter case the other person shown is the event's second party, and
            // the first one is not named.
            line.PERS_ID = persId;
            // Column 22 comes from the joined PERS row, so a PERS_ID2 that points to no existing
            // person is ignored.
            if (hasPers2 && !st->isNull(22)) {
                line.OTHER_PERS_ID = rowPers2;
                line.OTHER_NAME = st->text(21);
            }
            line.RELATION_TEXT = relation;
        }
        // The key is read from DATES, not from the event, so a reference to a missing date row
        // also leaves the line's date fields at their defaults.
        if (!st->isNull(5)) {
            auto v = [&st](int i) { return static_cast<int>(st->int64(i)); };
            line.DATE_ID = v(5);
            line.STYLE_ID = v(6);
            line.TYPE_ID = v(7);
            line.TYPE_D1 = v(8);
            line.D1 = v(9);
            line.M1 = v(10);
            line.Y1 = v(11);
            line.TYPE_D2 = v(12);
            line.D2 = v(13);
            line.M2 = v(14);
            line.Y2 = v(15);
            line.DATE_STR = st->text(16);
        }
        line.PLACE_NAME = st->text(17);
        line.NOTES = st->text(18);
        list.add(std::move(line));
    }
}

// Uses the connection of the global dmMain, which must exist by the time of the call.
void LoadPersChronoEvents(PersChroneList& list, int persId, int relationKind, bool withChildBirths)
{
    loadPersChronoEvents(dmMain->ADOConnection, list, persId, relationKind, withChildBirths);
}

} // namespace kl
