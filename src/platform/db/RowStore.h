#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace kl::db {

// The cells of a dataset's stored rows: fixed-width rows laid out one after the
// other in blocks of some tens of kilobytes, so that filling a dataset costs one
// allocation per block rather than one per row and never copies rows already
// held. Blocks stay under the allocator's threshold for mapping fresh pages from
// the system: memory freed by a closed dataset is reused by the next one.
class RowStore {
public:
    RowStore() = default;

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }
    bool empty() const { return rows_ == 0; }

    // Drops every row; the next rows have `columns` cells each.
    void reset(int columns);
    void clear() { reset(columns_); }

    // Appends a row of null cells and returns its first cell.
    QVariant* appendRow();
    void eraseRow(int row);

    QVariant* row(int r) { return blocks_[blockOf(r)].get() + offsetOf(r); }
    const QVariant* row(int r) const { return blocks_[blockOf(r)].get() + offsetOf(r); }
    QVariant& cell(int r, int c) { return row(r)[c]; }
    const QVariant& cell(int r, int c) const { return row(r)[c]; }

private:
    static constexpr int kBlockCells = 2048;
    size_t blockOf(int r) const { return static_cast<size_t>(r) >> blockShift_; }
    size_t offsetOf(int r) const
    {
        return static_cast<size_t>(r & (blockRows() - 1)) * static_cast<size_t>(columns_);
    }
    int blockRows() const { return 1 << blockShift_; }

    int columns_ = 0;
    int blockShift_ = 4;
    int rows_ = 0;
    int firstCapacity_ = 0; // rows the first block holds until it reaches full size
    std::vector<std::unique_ptr<QVariant[]>> blocks_;
};

} // namespace kl::db
