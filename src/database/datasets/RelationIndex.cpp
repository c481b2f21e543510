/*
 * Answers questions about relatives from one dataset without searching its rows each time. sync
 * copies the key columns into arrays indexed by row and builds sorted maps from a key to its rows;
 * the queries pick a map and filter its rows through the arrays. Results are row numbers of the
 * dataset as it was at the last sync, so sync has to run again before a query once the rows have
 * changed.
 */
#include "database/datasets/RelationIndex.h"

#include "platform/db/Dataset.h"

#include <algorithm>

namespace kl::datasets {

namespace {

int intAt(const db::Dataset& ds, int row, int column)
{
    // A missing column, like a null value, reads as 0, so rows without a value gather under key 0.
    if (column < 0)
        return 0;
    const QVariant v = ds.valueAt(row, column);
    // Keys come as 64-bit integers: taken straight, without a conversion call.
    if (v.typeId() == QMetaType::LongLong)
        return static_cast<int>(*static_cast<const qlonglong*>(v.constData()));
    if (!v.isValid() || v.isNull())
        return 0;
    return v.toInt();
}

template <typename Pred>
std::vector<int> select(std::span<const int> from, Pred pred)
{
    // Keeps the order of `from`, so rows taken from a map stay in query order.
    std::vector<int> out;
    out.reserve(from.size());
    for (int r : from)
        if (pred(r))
            out.push_back(r);
    return out;
}

} // namespace

void RelationIndex::clear()
{
    source_ = nullptr;
    // Forces the next sync to build again even if the dataset and its generation are unchanged.
    built_ = false;
    famId_.clear();
    typeId_.clear();
    pers1_.clear();
    pers2_.clear();
    child_.clear();
    childType_.clear();
    for (RowMap* m : {&byChild_, &byCPers_, &byMan_, &byWoman_, &byFam_})
        m->clear();
}

void RelationIndex::RowMap::clear()
{
    keys.clear();
    starts.clear();
    rows.clear();
}

// Lays the map out in three arrays: distinct keys in ascending order, where each key's rows start,
// and the rows themselves. Row keys 5, 3, 5 give keys 3, 5, starts 0, 1, 3 and rows 1, 0, 2.
void RelationIndex::RowMap::build(const std::vector<int>& keyOfRow, std::vector<int>& scratch)
{
    clear();
    const int n = static_cast<int>(keyOfRow.size());
    rows.resize(keyOfRow.size());
    // Stable: a key's rows stay in query order. Keys are ids, mostly no larger
    // than the rows are many: counted into place then, without a comparison
    // sort, and each array is sized once (fresh memory is what costs here).
    const auto [low, high] = std::minmax_element(keyOfRow.begin(), keyOfRow.end());
    // Taken in 64 bits, since the distance between two ints may not fit an int. With no rows,
    // `low` and `high` point at nothing and must not be read.
    const qint64 span = n > 0 ? static_cast<qint64>(*high) - *low + 1 : 0;
    // Bounds the counting array by the number of rows: 10 rows allow a span of up to 1064. Keys
    // spread wider go to the sort below.
    if (n > 0 && span <= 4 * static_cast<qint64>(n) + 1024) {
        scratch.assign(static_cast<size_t>(span) + 1, 0);
        // Counts sit one place up, so the later loop can write a start to scratch[k] while the
        // count in scratch[k + 1] is still unread. Keys 5, 3, 5 give 0, 1, 0, 2.
        for (int key : keyOfRow)
            ++scratch[static_cast<size_t>(key - *low) + 1];
        size_t distinct = 0;
        for (size_t k = 1; k < scratch.size(); ++k)
            distinct += scratch[k] != 0 ? 1 : 0;
        keys.reserve(distinct);
        starts.reserve(distinct + 1);
        // Each key's count becomes where its rows begin.
        int at = 0;
        for (size_t k = 0; k + 1 < scratch.size(); ++k) {
            const int count = scratch[k + 1];
            scratch[k] = at;
            if (count > 0) {
                keys.push_back(*low + static_cast<int>(k));
                starts.push_back(at);
            }
            at += count;
        }
        // The closing entry lets `at` take the end of the last key's rows from starts[k + 1].
        starts.push_back(n);
        // Rows are placed in ascending order and each one moves its key's slot on, which keeps
        // query order within a key: rows 0 and 2 of key 5 land in places 1 and 2.
        for (int r = 0; r < n; ++r)
            rows[static_cast<size_t>(scratch[static_cast<size_t>(keyOfRow[static_cast<size_t>(r)] - *low)]++)] = r;
        return;
    }
    for (int r = 0; r < n; ++r)
        rows[static_cast<size_t>(r)] = r;
    // Gives the same layout as counting does; a plain sort could mix up the rows of one key.
    std::stable_sort(rows.begin(), rows.end(), [&keyOfRow](int a, int b) {
        return keyOfRow[static_cast<size_t>(a)] < keyOfRow[static_cast<size_t>(b)];
    });
    for (int i = 0; i < n; ++i) {
        const int key = keyOfRow[static_cast<size_t>(rows[static_cast<size_t>(i)])];
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
            starts.push_back(i);
        }
    }
    starts.push_back(n);
}

void RelationIndex::sync(const db::Dataset& ds)
{
    if (built_ && source_ == &ds && generation_ == ds.rowsGeneration())
        return;
    clear();
    source_ = &ds;
    generation_ = ds.rowsGeneration();
    // Set before the test for an open dataset, so a closed one counts as an index without rows
    // until its generation changes.
    built_ = true;
    if (!ds.active())
        return;

    const int cFam = ds.fieldIndex(QStringLiteral("FAM_ID"));
    const int cType = ds.fieldIndex(QStringLiteral("TYPE_ID"));
    const int cP1 = ds.fieldIndex(QStringLiteral("PERS1_ID"));
    const int cP2 = ds.fieldIndex(QStringLiteral("PERS2_ID"));
    const int cChild = ds.fieldIndex(QStringLiteral("PERS_ID"));
    const int cCType = ds.fieldIndex(QStringLiteral("C_TYPE_ID"));
    const int cCPers = ds.fieldIndex(QStringLiteral("CPERS_ID"));

    const int n = ds.storedRowCount();
    // Needed only to build its map, so it is not kept as a member like the other columns.
    std::vector<int> cPers(static_cast<size_t>(n));
    famId_.resize(static_cast<size_t>(n));
    typeId_.resize(static_cast<size_t>(n));
    pers1_.resize(static_cast<size_t>(n));
    pers2_.resize(static_cast<size_t>(n));
    child_.resize(static_cast<size_t>(n));
    childType_.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) {
        const auto i = static_cast<size_t>(r);
        famId_[i] = intAt(ds, r, cFam);
        typeId_[i] = intAt(ds, r, cType);
        pers1_[i] = intAt(ds, r, cP1);
        pers2_[i] = intAt(ds, r, cP2);
        child_[i] = intAt(ds, r, cChild);
        childType_[i] = intAt(ds, r, cCType);
        cPers[i] = intAt(ds, r, cCPers);
    }
    // One buffer serves the builds in turn, so its memory is reused.
    std::vector<int> scratch;
    byChild_.build(child_, scratch);
    byCPers_.build(cPers, scratch);
    byMan_.build(pers1_, scratch);
    byWoman_.build(pers2_, scratch);
    byFam_.build(famId_, scratch);
}

// Binary search, which relies on the ascending keys. The span points into the map and is valid
// only until the map is cleared or rebuilt.
std::span<const int> RelationIndex::at(const RowMap& map, int key)
{
    const auto it = std::lower_bound(map.keys.begin(), map.keys.end(), key);
    if (it == map.keys.end() || *it != key)
        return {};
    const auto k = static_cast<size_t>(it - map.keys.begin());
    return std::span<const int>(map.rows).subspan(static_cast<size_t>(map.starts[k]),
                                                 static_cast<size_t>(map.starts[k + 1] - map.starts[k]));
}

int RelationIndex::firstRowAsChild(int persId) const
{
    // The front is the first such row in query order. This map is keyed by CPERS_ID, not by the
    // PERS_ID behind byChild_.
    const std::span<const int> rows = at(byCPers_, persId);
    return rows.empty() ? -1 : rows.front();
}

// No value means the mode or the sex is not handled here; an empty vector means it is handled and
// no row matches. Callers must keep the two apart.
std::optional<std::vector<int>> RelationIndex::rows(const RelationFilter& f) const
{
    const QString& m = f.mode;
    const int id = f.id;
    auto childType = [this](int t) { return [this, t](int r) { return childType_[static_cast<size_t>(r)] == t; }; };
    auto famChildren = [this](int r) {
        // A null type reads as 0 and so drops out.
        const int t = childType_[static_cast<size_t>(r)];
        return t == 1 || t == 2;
    };

    if (m == QLatin1String("GET_PARENTS"))
        return select(at(byChild_, id), childType(1));
    if (m == QLatin1String("GET_ADOPPARENTS") || m == QLatin1String("GET_ADOPFATHER")
        || m == QLatin1String("GET_ADOPMOTHER"))
        return select(at(byChild_, id), childType(2));
    auto all = [](std::span<const int> rows) { return std::vector<int>(rows.begin(), rows.end()); };
    if (m == QLatin1String("GET_PARENTSALL"))
        return all(at(byChild_, id));
    if (m == QLatin1String("GET_BROTHERSISTER")) {
        std::vector<int> out;
        for (const QString& entry : f.famList) {
            bool ok = false;
            const int fam = entry.toInt(&ok);
            // Only the exact decimal text of a family key matches ("007" does not).
            if (!ok || QString::number(fam) != entry)
                continue;
            // The person's own rows are left out; the child's type is not tested here.
            for (int r : at(byFam_, fam))
                if (child_[static_cast<size_t>(r)] != id)
                    out.push_back(r);
        }
        // Rows were gathered family by family: sorting restores query order, and a family listed
        // twice would otherwise give its rows twice.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    if (m == QLatin1String("GET_BROTHERSISTER_FAM") || m == QLatin1String("GET_FAMCHILDS"))
        return select(at(byFam_, id), famChildren);
    // Children of the same man in his other families; the excluded one is matched by its key.
    if (m == QLatin1String("GET_BROTHERSISTER_FATHER"))
        return select(at(byMan_, id), [this, &f](int r) { return famId_[static_cast<size_t>(r)] != f.excludeFamId; });
    if (m == QLatin1String("GET_BROTHERSISTER_MOTHER"))
        return select(at(byWoman_, id), [this, &f](int r) { return famId_[static_cast<size_t>(r)] != f.excludeFamId; });
    if (m == QLatin1String("GET_CHILDS") || m == QLatin1String("GET_PARTNERS")) {
        // The sex tells which partner column to search; with another value the question cannot be
        // answered.
        if (f.sex == QLatin1String("M"))
            return all(at(byMan_, id));
        if (f.sex == QLatin1String("F"))
            return all(at(byWoman_, id));
        return std::nullopt;
    }
    if (m == QLatin1String("GET_ADOPCHILDS"))
        return select(at(byFam_, id), childType(2));
    if (m == QLatin1String("GET_NATIVECHILDS_2")) {
        auto registered = [this](int r) { return typeId_[static_cast<size_t>(r)] == 1; };
        if (f.sex == QLatin1String("M"))
            return select(at(byMan_, id), registered);
        if (f.sex == QLatin1String("F"))
            return select(at(byWoman_, id), registered);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kl::datasets
