#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

namespace kl::db {
class Dataset;
}

namespace kl::datasets {

// The inputs of the relationship filter over the families-by-children rows
// (`qryPersAll`): a mode word, a key person or family, a sex, a family to
// leave out and a list of families written as decimal text.
struct RelationFilter {
    QString mode;
    int id = 0;
    QString sex;
    int excludeFamId = 0;
    QStringList famList;
};

// Lookup maps over the rows of `qryPersAll`, built once per open of the query,
// that answer each relationship question in O(relatives). Row lists hold the
// stored row positions in query order. Every column is read as an integer,
// a null as 0.
class RelationIndex {
public:
    // Rebuilds the maps when the dataset's rows changed since the last build.
    void sync(const db::Dataset& persAll);
    void clear();

    // The rows passing the filter, in query order; std::nullopt keeps every row
    // (a mode the filter does not know, or a sex that restricts nothing).
    std::optional<std::vector<int>> rows(const RelationFilter& filter) const;

    // The first row, in query order and whatever filter is on, whose child is
    // the person `persId` (by the child's PERS row); -1 when there is none.
    int firstRowAsChild(int persId) const;

    int rowCount() const { return static_cast<int>(famId_.size()); }

private:
    // Rows by one key column: the keys in ascending order, and for each key its
    // rows in query order, side by side in one array (no allocation per key).
    struct RowMap {
        std::vector<int> keys;
        std::vector<int> starts; // one more than keys: where each key's rows begin
        std::vector<int> rows;
        // `scratch` is working space, shared by the maps built one after the other.
        void build(const std::vector<int>& keyOfRow, std::vector<int>& scratch);
        void clear();
    };
    static std::span<const int> at(const RowMap& map, int key);

    const db::Dataset* source_ = nullptr;
    quint64 generation_ = 0;
    bool built_ = false;

    // Per stored row.
    std::vector<int> famId_, typeId_, pers1_, pers2_, child_, childType_;
    RowMap byChild_;  // CHILD.PERS_ID
    RowMap byCPers_;  // the child's PERS_ID as found in PERS
    RowMap byMan_;
    RowMap byWoman_;
    RowMap byFam_;
};

} // namespace kl::datasets
