/*
 * Answers keyed questions about families, children, parents, sexes and dates from a project
 * database, asking it at most once per key between cache clears. The constructor prepares the
 * statements, and each lookup resets, binds and steps one of them only after its cache has no
 * answer. Exclusions are applied before an answer is stored, so a change of the excluded sets has
 * to empty the caches, as exclude() does. Dates take a path of their own, through the shared date
 * cache or a private one. Returned pointers and references lead into the hashes, so copy what is
 * needed before a further lookup or a clear.
 */
#include "charts/engine/ProjectReader.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl::charts {

namespace {

// Turns SQL NULL into the caller's fallback: -1 for a partner or date part, 0 for types and plain
// ids.
int intOr(const db::Statement& st, int col, int fallback)
{
    return st.isNull(col) ? fallback : static_cast<int>(st.int64(col));
}

} // namespace

ProjectReader::ProjectReader(db::Connection& project, const DateCache* dates) : project_(project), dates_(dates)
{
    // The lookups read columns by position, so the order of each SELECT list must match the
    // indexes used below.
    famSt_ = std::make_unique<db::Statement>(
        project_, QStringLiteral("SELECT PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD FROM FAM WHERE FAM_ID = ?"));
    // The children of a family in the order of the families-by-children query;
    // a link row naming no person is left out.
    childSt_ = std::make_unique<db::Statement>(
        project_,
        QStringLiteral("SELECT C.CHILD_ID, C.PERS_ID, C.TYPE_ID, PC.SEX, PC.BIRTH_DATE_ID, "
                       "CASE WHEN D.DATE_ID IS NULL THEN NULL ELSE printf('%02d%02d%02d', D.Y1, D.M1, D.D1) END "
                       "AS DATE_STR2 FROM (CHILD AS C INNER JOIN PERS AS PC ON C.PERS_ID = PC.PERS_ID) "
                       "LEFT OUTER JOIN DATES AS D ON PC.BIRTH_DATE_ID = D.DATE_ID WHERE C.FAM_ID = ? "
                       "ORDER BY DATE_STR2, C.CHILD_ID"));
    manSt_ = std::make_unique<db::Statement>(project_,
                                             QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ? ORDER BY FAM_ID"));
    womanSt_ = std::make_unique<db::Statement>(
        project_, QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS2_ID = ? ORDER BY FAM_ID"));
    // The inner join drops a link whose FAM row is gone, so LIMIT 1 picks the lowest link with an
    // existing family.
    parentsSt_ = std::make_unique<db::Statement>(
        project_, QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD AS C INNER JOIN FAM AS F ON "
                                 "F.FAM_ID = C.FAM_ID WHERE C.PERS_ID = ? AND C.TYPE_ID = ? ORDER BY C.CHILD_ID "
                                 "LIMIT 1"));
    sexSt_ = std::make_unique<db::Statement>(project_, QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"));
    // Prepared only without a shared cache; date() turns to dateSt_ under the same condition.
    if (!dates_)
        dateSt_ = std::make_unique<db::Statement>(
            project_, QStringLiteral("SELECT DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                     "DATE_STR FROM DATES WHERE DATE_ID = ?"));
}

ProjectReader::~ProjectReader() = default;

// The dates in ownDates_ and datesRead_ stay, as exclusions do not affect them. The excluded sets
// stay in force as well.
void ProjectReader::clearCache()
{
    families_.clear();
    missingFamilies_.clear();
    children_.clear();
    asMan_.clear();
    asWoman_.clear();
    parents_.clear();
    sex_.clear();
}

// Only the pointers are kept, so both sets must outlive their use here. After changing a set's
// contents, call this again or clearCache(), because stored answers were filtered by the old
// contents.
void ProjectReader::exclude(const QSet<int>* persons, const QSet<int>* families)
{
    excludedPersons_ = persons;
    excludedFamilies_ = families;
    clearCache();
}

const ProjectReader::Family* ProjectReader::family(int famId)
{
    if (famId < 1 || missingFamilies_.contains(famId) || familyOut(famId))
        return nullptr;
    auto it = families_.find(famId);
    if (it != families_.end())
        return &*it;
    famSt_->reset();
    famSt_->bind(1, famId);
    if (!famSt_->step()) {
        // Remembering the miss spares a query each time the same absent id is asked for.
        missingFamilies_.insert(famId, true);
        return nullptr;
    }
    Family f;
    f.famId = famId;
    f.man = intOr(*famSt_, 0, -1);
    f.woman = intOr(*famSt_, 1, -1);
    if (personOut(f.man))
        f.man = -1;
    if (personOut(f.woman))
        f.woman = -1;
    f.typeId = intOr(*famSt_, 2, 0);
    f.divorced = intOr(*famSt_, 3, 0) != 0;
    return &*families_.insert(famId, f);
}

// A family without children, or an unknown one, gives an empty list, which is stored like any
// other.
const std::vector<ProjectReader::Child>& ProjectReader::children(int famId)
{
    auto it = children_.find(famId);
    if (it != children_.end())
        return *it;
    std::vector<Child> rows;
    childSt_->reset();
    childSt_->bind(1, famId);
    // Rows arrive sorted by date text, such as 19000503. Children with no DATES row have a NULL
    // there, which SQLite sorts first; equal dates fall back to CHILD_ID.
    while (childSt_->step()) {
        Child c;
        c.childId = intOr(*childSt_, 0, 0);
        c.persId = intOr(*childSt_, 1, 0);
        c.linkType = intOr(*childSt_, 2, 0);
        c.sex = childSt_->text(3);
        c.birthDateId = intOr(*childSt_, 4, 0);
        if (!personOut(c.persId))
            rows.push_back(c);
    }
    return *children_.insert(famId, std::move(rows));
}

// The two roles have separate caches, since one person id may have a different list in each. An
// excluded person gets an empty list.
const std::vector<int>& ProjectReader::familiesOf(int persId, bool asMan)
{
    auto& cache = asMan ? asMan_ : asWoman_;
    auto it = cache.find(persId);
    if (it != cache.end())
        return *it;
    db::Statement& st = asMan ? *manSt_ : *womanSt_;
    std::vector<int> rows;
    st.reset();
    st.bind(1, persId);
    while (st.step() && !personOut(persId))
        if (!familyOut(intOr(st, 0, 0)))
            rows.push_back(intOr(st, 0, 0));
    return *cache.insert(persId, std::move(rows));
}

ProjectReader::Parents ProjectReader::parents(int persId, int linkType)
{
    // The link type takes the low two bits, so it must stay within 0 to 3 or keys of different
    // persons would collide. Person 5 with type 2 gives 22.
    const qint64 key = (static_cast<qint64>(persId) << 2) | linkType;
    auto it = parents_.find(key);
    if (it != parents_.end())
        return *it;
    Parents p;
    parentsSt_->reset();
    parentsSt_->bind(1, persId);
    parentsSt_->bind(2, linkType);
    if (parentsSt_->step()) {
        p.famId = intOr(*parentsSt_, 0, -1);
        p.father = intOr(*parentsSt_, 1, -1);
        p.mother = intOr(*parentsSt_, 2, -1);
        // The exclusion comes after LIMIT 1, so an excluded family yields no parents at all and
        // not those of the next link.
        if (familyOut(p.famId))
            p = Parents();
        if (personOut(p.father))
            p.father = -1;
        if (personOut(p.mother))
            p.mother = -1;
    }
    parents_.insert(key, p);
    return p;
}

// An excluded person reads like a missing one, with an empty string that is stored too.
QString ProjectReader::sex(int persId)
{
    auto it = sex_.find(persId);
    if (it != sex_.end())
        return *it;
    QString s;
    sexSt_->reset();
    sexSt_->bind(1, persId);
    if (sexSt_->step() && !personOut(persId))
        s = sexSt_->text(0);
    sex_.insert(persId, s);
    return s;
}

const TDateNode* ProjectReader::date(int dateId)
{
    if (dateId < 1)
        return nullptr;
    if (dates_)
        return dates_->find(dateId);
    // The id is marked before the row is read, so a date that does not exist is also queried just
    // once.
    if (!datesRead_.contains(dateId)) {
        datesRead_.insert(dateId, true);
        dateSt_->reset();
        dateSt_->bind(1, dateId);
        if (dateSt_->step()) {
            TDateNode n;
            n.DATE_ID = dateId;
            n.STYLE_ID = intOr(*dateSt_, 1, 0);
            n.TYPE_ID = intOr(*dateSt_, 2, 0);
            n.TYPE_D1 = intOr(*dateSt_, 3, 0);
            n.D1 = intOr(*dateSt_, 4, -1);
            n.M1 = intOr(*dateSt_, 5, -1);
            n.Y1 = intOr(*dateSt_, 6, -1);
            n.TYPE_D2 = intOr(*dateSt_, 7, 0);
            n.D2 = intOr(*dateSt_, 8, -1);
            n.M2 = intOr(*dateSt_, 9, -1);
            n.Y2 = intOr(*dateSt_, 10, -1);
            ownDates_.upsert(n, dateSt_->text(11));
        }
    }
    return ownDates_.find(dateId);
}

QString ProjectReader::dateText(int dateId)
{
    // This call is more than a check: without a shared cache it loads the row into ownDates_,
    // where text() then finds it.
    if (!date(dateId))
        return {};
    return dates_ ? dates_->text(dateId) : ownDates_.text(dateId);
}

} // namespace kl::charts
