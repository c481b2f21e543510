#include "database/persons/LivingPersons.h"

#include "common/dates/DateParse.h"
#include "common/dates/TDateStruct.h"
#include "database/persons/BirthBounds.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QString>

namespace kl {

namespace {

// Death (69), burial (58) and cremation (70) events; else the birth's year
// alone, where it has one (a birth within kLongestLife years keeps a person
// living whatever else their records say); else the first year of any dated
// event of theirs or of a marriage. A date with only its second part (before
// a year) counts by that part, a date kept as its text only ("abt 1850"
// typed before such texts were read, "Abt. 1850" from another program) by
// the year that text reads as a qualified date or a range. Asked person by
// person through the indexes on PERS_EVEN.PERS_ID and DATES.DATE_ID: a first
// open of a large project runs this before its grid shows, and a union over
// every event took half a second.
const QString& notLivingPersons()
{
    static const QString sql = [] {
        const QString dated = QStringLiteral("(CASE WHEN D.Y1 > 0 THEN D.Y1 WHEN D.Y2 > 0 THEN D.Y2 "
                                             "ELSE KL_DATE_TEXT_YEAR(D.DATE_STR) END) BETWEEN 1 AND :limit");
        const QString birth = QStringLiteral(
            "(CASE WHEN B.Y1 > 0 THEN B.Y1 WHEN B.Y2 > 0 THEN B.Y2 ELSE KL_DATE_TEXT_YEAR(B.DATE_STR) END)");
        return QStringLiteral(
                   "FROM PERS AS P LEFT JOIN DATES AS B ON B.DATE_ID = P.BIRTH_DATE_ID "
                   "WHERE P.PERS_ID >= :from AND P.PERS_ID <= :to AND (P.IS_LIFE IS NULL OR P.IS_LIFE <> 0) AND ("
                   "EXISTS (SELECT 1 FROM PERS_EVEN AS E WHERE E.PERS_ID = P.PERS_ID AND E.EVEN_TYPE_ID IN (69, 58, 70)) "
                   "OR COALESCE(%1, -1) BETWEEN 1 AND :limit "
                   "OR (COALESCE(%1, -1) < 1 AND ("
                   "EXISTS (SELECT 1 FROM PERS_EVEN AS E INNER JOIN DATES AS D ON D.DATE_ID = E.DATE_ID WHERE E.PERS_ID = P.PERS_ID AND %2) "
                   "OR EXISTS (SELECT 1 FROM PERS_EVEN AS E INNER JOIN DATES AS D ON D.DATE_ID = E.DATE_ID WHERE E.PERS_ID2 = P.PERS_ID AND %2) "
                   "OR EXISTS (SELECT 1 FROM FAM AS F INNER JOIN DATES AS D ON D.DATE_ID = F.DATE_START_ID WHERE F.PERS1_ID = P.PERS_ID AND %2) "
                   "OR EXISTS (SELECT 1 FROM FAM AS F INNER JOIN DATES AS D ON D.DATE_ID = F.DATE_START_ID WHERE F.PERS2_ID = P.PERS_ID AND %2))))")
            .arg(birth, dated);
    }();
    return sql;
}

// The year a date text reads (the first date's, else the second's), or -1.
void dateTextYear(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!text || !*text) {
        sqlite3_result_int(context, -1);
        return;
    }
    TDateStruct r;
    r.TypedText = QString::fromUtf8(text, std::min(sqlite3_value_bytes(argv[0]), 400));
    ParseDateText(r, 0);
    sqlite3_result_int(context, r.Y1 > 0 ? r.Y1 : r.Y2 > 0 ? r.Y2 : -1);
}

// The rule's own function, on the connection it runs on (asked only for the
// rare dates kept as text); once per open file, as registering a function
// makes SQLite prepare the connection's statements again.
void registerDateTextYear(db::Connection& project)
{
    static const QString key = QStringLiteral("livingDateTextYear");
    const std::shared_ptr<void> held = project.attachment(key);
    if (held && *static_cast<const quint64*>(held.get()) == project.generation())
        return;
    sqlite3_create_function_v2(project.handle(), "KL_DATE_TEXT_YEAR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &dateTextYear, nullptr, nullptr, nullptr);
    project.setAttachment(key, std::make_shared<quint64>(project.generation()));
}

db::Params params(int currentYear, qint64 fromPersId, qint64 toPersId = std::numeric_limits<qint64>::max())
{
    return {{QStringLiteral(":from"), fromPersId},
            {QStringLiteral(":to"), toPersId},
            {QStringLiteral(":limit"), currentYear - kLongestLife - 1}};
}

// The year a date's columns give, as the rule reads it.
QString yearOf(const char* d)
{
    return QStringLiteral("(CASE WHEN %1.Y1 > 0 THEN %1.Y1 WHEN %1.Y2 > 0 THEN %1.Y2 ELSE KL_DATE_TEXT_YEAR(%1.DATE_STR) END)")
        .arg(QLatin1String(d));
}

// The persons still marked living, from `from` to `to`, whose latest birth
// year by the family's dates lies more than kLongestLife years before
// `currentYear`.
void notLivingByBounds(db::Connection& project, int currentYear, qint64 from, qint64 to, std::unordered_set<qint64>& out)
{
    BirthBounds bounds;
    std::vector<qint64> ids;
    std::vector<bool> living;
    std::unordered_map<qint64, int> at;
    const auto index = [&](const QVariant& id) {
        if (id.isNull())
            return -1;
        const auto it = at.find(id.toLongLong());
        return it == at.end() ? -1 : it->second;
    };
    {
        db::Statement st(project, QStringLiteral("SELECT P.PERS_ID, P.IS_LIFE IS NULL OR P.IS_LIFE <> 0, ") + yearOf("B")
                                      + QStringLiteral(" FROM PERS AS P LEFT JOIN DATES AS B ON B.DATE_ID = P.BIRTH_DATE_ID"));
        while (st.step()) {
            const qint64 year = st.isNull(2) ? -1 : st.int64(2);
            at.emplace(st.int64(0), bounds.addPerson(year > 0 && year < 100000 ? int(year) : 0));
            ids.push_back(st.int64(0));
            living.push_back(st.int64(1) != 0);
        }
    }
    // Whoever took part in a dated event of their own, or married on a date,
    // was born by then; a death, burial or cremation is the year their
    // children were born by, the year after at the latest.
    db::Statement events(project, QStringLiteral("SELECT E.PERS_ID, E.PERS_ID2, E.EVEN_TYPE_ID IN (69, 58, 70), ") + yearOf("D")
                                      + QStringLiteral(" FROM PERS_EVEN AS E INNER JOIN DATES AS D ON D.DATE_ID = E.DATE_ID "
                                                       "UNION ALL SELECT F.PERS1_ID, F.PERS2_ID, 0, ")
                                      + yearOf("D")
                                      + QStringLiteral(" FROM FAM AS F INNER JOIN DATES AS D ON D.DATE_ID = F.DATE_START_ID"));
    while (events.step()) {
        const qint64 year = events.isNull(3) ? -1 : events.int64(3);
        if (year < 1 || year >= 100000)
            continue;
        for (int column : {0, 1})
            if (const int i = index(events.value(column)); i >= 0)
                bounds.addEvent(i, int(year), events.int64(2) != 0);
    }
    std::unordered_map<qint64, std::pair<int, int>> families;
    db::Statement fam(project, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM"));
    while (fam.step()) {
        const int a = index(fam.value(1)), b = index(fam.value(2));
        families.emplace(fam.int64(0), std::pair{a, b});
        if (a >= 0 && b >= 0)
            bounds.addPartners(a, b);
    }
    // Only a birth tie says how old the parents were: an adopted, foster or
    // step child may be born at any age of theirs.
    db::Statement child(project, QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD WHERE TYPE_ID = 1 OR TYPE_ID IS NULL"));
    while (child.step()) {
        const auto f = families.find(child.int64(0));
        const int c = index(child.value(1));
        if (f == families.end() || c < 0)
            continue;
        for (int parent : {f->second.first, f->second.second})
            if (parent >= 0)
                bounds.addBirthTie(parent, c);
    }
    bounds.settle();
    for (size_t i = 0; i < ids.size(); ++i) {
        const int latest = bounds.latest(int(i));
        if (living[i] && ids[i] >= from && ids[i] <= to && latest != BirthBounds::kNone && latest < currentYear - kLongestLife)
            out.insert(ids[i]);
    }
}

// The persons from `from` to `to` marked living who cannot be: by their own
// records, then by their relatives'.
std::unordered_set<qint64> notLivingIds(db::Connection& project, int currentYear, qint64 from, qint64 to)
{
    registerDateTextYear(project);
    std::unordered_set<qint64> ids;
    db::Statement own(project, QStringLiteral("SELECT P.PERS_ID ") + notLivingPersons());
    own.bindAll(params(currentYear, from, to));
    while (own.step())
        ids.insert(own.int64(0));
    notLivingByBounds(project, currentYear, from, to, ids);
    return ids;
}

qint64 markIds(db::Connection& project, const std::unordered_set<qint64>& ids)
{
    db::Statement update(project, QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID = ?"));
    qint64 changed = 0;
    for (const qint64 id : ids) {
        update.reset();
        update.bind(1, id);
        changed += update.execute();
    }
    return changed;
}

} // namespace

qint64 countNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    return static_cast<qint64>(notLivingIds(project, currentYear, fromPersId, std::numeric_limits<qint64>::max()).size());
}

qint64 markNotLiving(db::Connection& project, int currentYear, qint64 fromPersId)
{
    return markIds(project, notLivingIds(project, currentYear, fromPersId, std::numeric_limits<qint64>::max()));
}

bool markPersonNotLiving(db::Connection& project, qint64 persId, int currentYear)
{
    if (persId < 1)
        return false;
    registerDateTextYear(project);
    return project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0 WHERE PERS_ID IN (SELECT P.PERS_ID ") + notLivingPersons()
                            + QLatin1Char(')'),
                        params(currentYear, persId, persId))
           > 0;
}

// The mark names the rule's version: a project checked before relatives'
// dates were read is offered the change once more.
bool livingChecked(db::Connection& project)
{
    return project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LIVING_CHECKED'")).toInt() >= 2;
}

void setLivingChecked(db::Connection& project)
{
    project.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('LIVING_CHECKED', '2')"), {});
}

} // namespace kl
