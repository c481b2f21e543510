/*
 * Loads the child links of a project with one joined query, keeps the rows in a vector and files
 * each row's position under its child, man and woman. The lookups hand out these positions, which
 * callers turn into rows through operator[]. All of it is filled in the constructor and only read
 * afterwards, so positions and returned references hold as long as the index lives.
 */
#include "reports/builders/registers/LineageIndex.h"

#include "platform/db/Connection.h"
#include "reports/builders/ReportQuery.h"

#include <algorithm>

namespace kl {

namespace {

// Keeps NULL apart from an empty text: lifeLineText prints "?" for a null date but not for an
// empty one.
std::optional<QString> nullableText(const ReportQuery& q, const char* column)
{
    return q.isNull(column) ? std::nullopt : std::optional<QString>(q.text(column));
}

std::optional<int> nullableInt(const ReportQuery& q, const char* column)
{
    return q.isNull(column) ? std::nullopt : std::optional<int>(q.integer(column));
}

// Two digits is a minimum, not a cut: 5 gives "05" and 1950 stays "1950". The sign is set before
// the padded digits, so -5 gives "-05".
QString twoDigits(const std::optional<int>& part)
{
    if (!part)
        return {};
    const int v = *part;
    return v < 0 ? QStringLiteral("-") + QStringLiteral("%1").arg(-v, 2, 10, QLatin1Char('0'))
                 : QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

LifeLineRow readLifeLine(const ReportQuery& q)
{
    LifeLineRow life;
    life.sex = q.text("SEX");
    life.isLife = q.boolean("IS_LIFE");
    life.birthDate = nullableText(q, "BIRTH_DATE");
    life.deadDate = nullableText(q, "DEAD_DATE");
    life.dynastyName = nullableText(q, "DYNASTY_NAME");
    // These parts are plain integers for the age; birthKey needs NULL told from 0 and reads the
    // columns again as optionals.
    life.d1 = q.integer("D1");
    life.m1 = q.integer("M1");
    life.y1 = q.integer("Y1");
    return life;
}

// 1950, 3, 1 gives "19500301" and a lone year 1950 gives "1950", which sorts before every longer
// key that starts with it. With no part known the key is empty and sorts first.
QString LineageIndex::birthKey(const std::optional<int>& y, const std::optional<int>& m, const std::optional<int>& d)
{
    return twoDigits(y) + twoDigits(m) + twoDigits(d);
}

LineageIndex::LineageIndex(db::Connection& project, Links links, bool birthOrder)
{
    // In SQL neither comparison matches a NULL type, so such links are loaded only with
    // Links::All.
    const QString where = links == Links::All       ? QString()
                          : links == Links::Counted ? QStringLiteral("WHERE C.TYPE_ID <> 0 ")
                                                    : QStringLiteral("WHERE C.TYPE_ID = 1 ");
    // The inner joins leave out families without children. Partners, dates and family line are
    // outer-joined, so a missing one does not drop the link.
    ReportQuery q(project,
                  QStringLiteral("SELECT F.FAM_ID, F.IS_RAZVOD, F.PERS1_ID, P1.DISPLAY_NAME AS P1_NAME, F.PERS2_ID, "
                                 "P2.DISPLAY_NAME AS P2_NAME, C.PERS_ID, C.TYPE_ID, C.TWINS_ID, PC.DISPLAY_NAME AS C_NAME, "
                                 "PC.SEX, PC.IS_LIFE, PC.IMAGE_FOTO IS NOT NULL AS HAS_PHOTO, DB.DATE_STR AS BIRTH_DATE, "
                                 "DB.D1, DB.M1, DB.Y1, DD.DATE_STR AS DEAD_DATE, D.DYNASTY_NAME "
                                 "FROM FAM AS F INNER JOIN CHILD AS C ON F.FAM_ID = C.FAM_ID "
                                 "LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID "
                                 "LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID "
                                 "INNER JOIN PERS AS PC ON C.PERS_ID = PC.PERS_ID "
                                 "LEFT OUTER JOIN DATES AS DB ON PC.BIRTH_DATE_ID = DB.DATE_ID "
                                 "LEFT OUTER JOIN DATES AS DD ON PC.DEAD_DATE_ID = DD.DATE_ID "
                                 "LEFT OUTER JOIN DYNASTY AS D ON PC.DYNASTY_ID = D.DYNASTY_ID ")
                      + where + QStringLiteral("ORDER BY F.FAM_ID, C.CHILD_ID"));
    for (q.run(); q.hasRow(); q.next()) {
        LineageRow r;
        r.FAM_ID = q.integer("FAM_ID");
        r.IS_RAZVOD = q.boolean("IS_RAZVOD");
        r.PERS1_ID = nullableInt(q, "PERS1_ID");
        r.PERS2_ID = nullableInt(q, "PERS2_ID");
        r.P1_NAME = q.text("P1_NAME");
        r.P2_NAME = q.text("P2_NAME");
        r.PERS_ID = q.integer("PERS_ID");
        r.TYPE_ID = q.integer("TYPE_ID");
        r.TWINS_ID = q.integer("TWINS_ID");
        r.C_NAME = q.text("C_NAME");
        r.hasPhoto = q.boolean("HAS_PHOTO");
        r.life = readLifeLine(q);
        if (birthOrder)
            r.birthKey = birthKey(nullableInt(q, "Y1"), nullableInt(q, "M1"), nullableInt(q, "D1"));
        // Taken before the push, this is the position the row is about to get. The row is moved
        // only after its ids have been used as map keys.
        const int index = static_cast<int>(rows_.size());
        byChild_[r.PERS_ID].push_back(index);
        if (r.PERS1_ID)
            byMan_[*r.PERS1_ID].push_back(index);
        if (r.PERS2_ID)
            byWoman_[*r.PERS2_ID].push_back(index);
        rows_.push_back(std::move(r));
    }
    if (birthOrder) {
        // The key is ASCII text and compares as such: "1950-01-01" before "19500301".
        auto byBirth = [this](int a, int b) {
            return rows_[static_cast<std::size_t>(a)].birthKey < rows_[static_cast<std::size_t>(b)].birthKey;
        };
        // Only the position lists of the parents are sorted. Moving the rows themselves would
        // break the positions held in all three maps, and byChild_ keeps the query's order.
        for (auto* map : {&byMan_, &byWoman_})
            for (auto it = map->begin(); it != map->end(); ++it)
                std::stable_sort(it->begin(), it->end(), byBirth);
    }
}

// A person can be a child in several families. The query's order decides, so the link with the
// lowest FAM_ID comes first among those that match.
int LineageIndex::firstAsChild(int persId, int type) const
{
    const auto it = byChild_.constFind(persId);
    if (it == byChild_.constEnd())
        return -1;
    for (int r : *it)
        if (type == 0 || rows_[static_cast<std::size_t>(r)].TYPE_ID == type)
            return r;
    return -1;
}

const std::vector<int>& LineageIndex::ownRows(const QString& sex, int persId) const
{
    // Static, so that a reference to an empty list can be returned for an unknown person or sex.
    static const std::vector<int> none;
    const QHash<int, std::vector<int>>* map = sex == QLatin1String("M")   ? &byMan_
                                              : sex == QLatin1String("F") ? &byWoman_
                                                                          : nullptr;
    if (!map)
        return none;
    const auto it = map->constFind(persId);
    return it == map->constEnd() ? none : *it;
}

// With birth order the front row belongs to the child with the lowest birth key, otherwise to the
// family with the lowest FAM_ID.
int LineageIndex::firstAsPartner(int persId, bool asMan) const
{
    const std::vector<int>& rows = ownRows(asMan ? QStringLiteral("M") : QStringLiteral("F"), persId);
    return rows.empty() ? -1 : rows.front();
}

} // namespace kl
