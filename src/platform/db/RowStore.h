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
// A cell is 8 bytes of value and one byte of kind, kept apart so that a fresh
// block is made null by clearing the kinds alone. Null, an integer (64 or 32
// bits, read back as the type stored) and a double are held in the cell itself; a text read from the database is kept as
// its UTF-8 bytes in a text area of the store and turned into a QString only
// when it is read; every other value sits once in a pool the cells refer to, so
// that a value repeated down a column is held once (see addShared, addText).
// Values read back as the QVariant that was stored (a text as a QString).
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
    bool isNull(int r, int c) const { return kindAt(r, c) == Kind::Null; }
    void setValue(int r, int c, const QVariant& value);
    void setInteger(int r, int c, qint64 v)
    {
        kindAt(r, c) = Kind::Integer;
        cellAt(r, c).i = v;
    }
    void setDouble(int r, int c, double v)
    {
        kindAt(r, c) = Kind::Double;
        cellAt(r, c).d = v;
    }
    // A text kept as UTF-8 in the text area (not in the pool): for cells
    // written once, so that a column of many texts holds no string objects.
    void setString(int r, int c, const QString& text);
    // Puts a value into the pool for any number of cells to share; setShared
    // points a cell at it. The pool keeps it until the store is reset.
    int addShared(QVariant value);
    void setShared(int r, int c, int ref)
    {
        kindAt(r, c) = Kind::Shared;
        cellAt(r, c).i = ref;
    }
    // Compares column `c` of two rows as SQLite orders values: null first,
    // then numbers by value, then texts byte by byte, then every other value
    // (blobs byte by byte); <0, 0 or >0.
    int compareCells(int r1, int r2, int c) const;
    // Rows first .. first + order.size() - 1 become, in turn, the rows
    // first + order[0], first + order[1], ... (`order` a permutation of them).
    void reorderRows(int first, const std::vector<int>& order);

    // Keeps UTF-8 text in the store's text area for any number of cells to
    // share; setText points a cell at it. Kept until the store is reset.
    qint64 addText(const char* utf8, int length);
    void setText(int r, int c, qint64 ref)
    {
        kindAt(r, c) = Kind::Text;
        cellAt(r, c).i = ref;
    }

private:
    enum class Kind : quint8 { Null, Integer, Double, Shared, Owned, Text, Int32 };
    union Cell {
        qint64 i;
        double d;
    };
    static_assert(sizeof(Cell) == 8);
    struct Block {
        std::unique_ptr<Kind[]> kinds; // cleared: every cell starts null
        std::unique_ptr<Cell[]> cells; // left as allocated: read only where the kind says
    };
    static Block newBlock(size_t cells);

    static constexpr int kBlockCells = 2048;
    size_t blockOf(int r) const { return static_cast<size_t>(r) >> blockShift_; }
    size_t offsetOf(int r) const
    {
        return static_cast<size_t>(r & (blockRows() - 1)) * static_cast<size_t>(columns_);
    }
    int blockRows() const { return 1 << blockShift_; }
    Cell& cellAt(int r, int c) { return blocks_[blockOf(r)].cells[offsetOf(r) + static_cast<size_t>(c)]; }
    const Cell& cellAt(int r, int c) const { return blocks_[blockOf(r)].cells[offsetOf(r) + static_cast<size_t>(c)]; }
    Kind& kindAt(int r, int c) { return blocks_[blockOf(r)].kinds[offsetOf(r) + static_cast<size_t>(c)]; }
    Kind kindAt(int r, int c) const { return blocks_[blockOf(r)].kinds[offsetOf(r) + static_cast<size_t>(c)]; }
    void copyRow(int from, int to);

    int columns_ = 0;
    int blockShift_ = 4;
    int rows_ = 0;
    int firstCapacity_ = 0; // rows the first block holds until it reaches full size
    std::vector<Block> blocks_;
    std::vector<QVariant> pool_;
    // The text area: chunks of UTF-8 texts, each preceded by its length.
    std::vector<std::unique_ptr<char[]>> textChunks_;
    size_t textUsed_ = 0; // bytes used of the last chunk
    size_t textCapacity_ = 0; // size of the last chunk
};

} // namespace kl::db
