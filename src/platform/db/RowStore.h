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
//
// A cell is 16 bytes: null, a 64-bit integer and a double are held in the cell
// itself; texts and every other value sit once in a pool the cells refer to,
// so that a text repeated down a column is held once (see addShared). Values
// read back as the QVariant that was stored.
class RowStore {
public:
    RowStore() = default;

    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }
    bool empty() const { return rows_ == 0; }

    // Drops every row; the next rows have `columns` cells each.
    void reset(int columns);
    void clear() { reset(columns_); }

    // Appends a row of null cells and returns its index.
    int appendRow();
    void eraseRow(int row);

    QVariant value(int r, int c) const;
    bool isNull(int r, int c) const { return cellAt(r, c).kind == Kind::Null; }
    void setValue(int r, int c, const QVariant& value);
    void setInteger(int r, int c, qint64 v)
    {
        Cell& cell = cellAt(r, c);
        cell.kind = Kind::Integer;
        cell.i = v;
    }
    void setDouble(int r, int c, double v)
    {
        Cell& cell = cellAt(r, c);
        cell.kind = Kind::Double;
        cell.d = v;
    }
    // Puts a value into the pool for any number of cells to share; setShared
    // points a cell at it. The pool keeps it until the store is reset.
    int addShared(QVariant value);
    void setShared(int r, int c, int ref)
    {
        Cell& cell = cellAt(r, c);
        cell.kind = Kind::Shared;
        cell.i = ref;
    }

private:
    enum class Kind : quint8 { Null, Integer, Double, Shared, Owned };
    struct Cell {
        union {
            qint64 i;
            double d;
        };
        Kind kind;
    };
    static_assert(sizeof(Cell) == 16);

    static constexpr int kBlockCells = 2048;
    size_t blockOf(int r) const { return static_cast<size_t>(r) >> blockShift_; }
    size_t offsetOf(int r) const
    {
        return static_cast<size_t>(r & (blockRows() - 1)) * static_cast<size_t>(columns_);
    }
    int blockRows() const { return 1 << blockShift_; }
    Cell* row(int r) { return blocks_[blockOf(r)].get() + offsetOf(r); }
    const Cell* row(int r) const { return blocks_[blockOf(r)].get() + offsetOf(r); }
    Cell& cellAt(int r, int c) { return row(r)[c]; }
    const Cell& cellAt(int r, int c) const { return row(r)[c]; }

    int columns_ = 0;
    int blockShift_ = 4;
    int rows_ = 0;
    int firstCapacity_ = 0; // rows the first block holds until it reaches full size
    std::vector<std::unique_ptr<Cell[]>> blocks_;
    std::vector<QVariant> pool_;
};

} // namespace kl::db
