#include "platform/db/RowStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl::db {

namespace {

// Text chunks stay under the allocator's threshold for fresh mappings, as blocks do.
constexpr size_t kTextChunk = 64 * 1024;

} // namespace

RowStore::Block RowStore::newBlock(size_t cells)
{
    Block b;
    b.kinds = std::make_unique<Kind[]>(cells); // value-initialised: null
    b.cells = std::make_unique_for_overwrite<Cell[]>(cells);
    return b;
}

void RowStore::reset(int columns)
{
    blocks_.clear();
    pool_.clear();
    textChunks_.clear();
    textUsed_ = textCapacity_ = 0;
    rows_ = 0;
    firstCapacity_ = 0;
    columns_ = columns < 0 ? 0 : columns;
    blockShift_ = 4;
    while (blockShift_ < 12 && (2 << blockShift_) * std::max(columns_, 1) <= kBlockCells)
        ++blockShift_;
}

int RowStore::appendRow()
{
    const size_t width = static_cast<size_t>(columns_);
    if (rows_ < blockRows()) {
        // The first block grows with the table, so that small tables stay small.
        if (rows_ == firstCapacity_) {
            const int capacity = std::min(blockRows(), std::max(4, firstCapacity_ * 2));
            Block grown = newBlock(static_cast<size_t>(capacity) * width);
            const size_t used = static_cast<size_t>(rows_) * width;
            if (!blocks_.empty()) {
                std::copy(blocks_[0].kinds.get(), blocks_[0].kinds.get() + used, grown.kinds.get());
                // Bytes, as the cells of null values were never written.
                std::memcpy(grown.cells.get(), blocks_[0].cells.get(), used * sizeof(Cell));
            } else {
                blocks_.emplace_back();
            }
            blocks_[0] = std::move(grown);
            firstCapacity_ = capacity;
        }
    } else if (blockOf(rows_) >= blocks_.size()) {
        blocks_.push_back(newBlock(static_cast<size_t>(blockRows()) * width));
    }
    return rows_++;
}

void RowStore::copyRow(int from, int to)
{
    for (int c = 0; c < columns_; ++c) {
        const Kind k = kindAt(from, c);
        kindAt(to, c) = k;
        if (k != Kind::Null)
            cellAt(to, c) = cellAt(from, c);
    }
}

void RowStore::eraseRow(int r)
{
    if (r < 0 || r >= rows_)
        return;
    // Values the erased row owned stay in the pool until the next reset.
    for (int i = r; i + 1 < rows_; ++i)
        copyRow(i + 1, i);
    for (int c = 0; c < columns_; ++c)
        kindAt(rows_ - 1, c) = Kind::Null;
    --rows_;
    if (rows_ >= blockRows() && blocks_.size() > blockOf(rows_) + 1)
        blocks_.pop_back();
}

QVariant RowStore::value(int r, int c) const
{
    const Cell& cell = cellAt(r, c);
    switch (kindAt(r, c)) {
    case Kind::Integer: return QVariant(cell.i);
    case Kind::Int32: return QVariant(static_cast<int>(cell.i));
    case Kind::Double: return QVariant(cell.d);
    case Kind::Shared:
    case Kind::Owned: return pool_[static_cast<size_t>(cell.i)];
    case Kind::Text: {
        const char* at = textChunks_[static_cast<size_t>(cell.i >> 32)].get() + (cell.i & 0xffffffff);
        qint32 length = 0;
        std::memcpy(&length, at, sizeof length);
        return QVariant(QString::fromUtf8(at + sizeof length, length));
    }
    case Kind::Null: break;
    }
    return {};
}

void RowStore::setValue(int r, int c, const QVariant& value)
{
    Cell& cell = cellAt(r, c);
    Kind& kind = kindAt(r, c);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        kind = Kind::Integer;
        cell.i = value.toLongLong();
        return;
    case QMetaType::Int:
        kind = Kind::Int32;
        cell.i = value.toInt();
        return;
    case QMetaType::Double:
        kind = Kind::Double;
        cell.d = value.toDouble();
        return;
    case QMetaType::UnknownType:
        kind = Kind::Null;
        return;
    default:
        break;
    }
    // A cell rewritten again and again reuses its own pool slot.
    if (kind == Kind::Owned) {
        pool_[static_cast<size_t>(cell.i)] = value;
        return;
    }
    cell.i = addShared(value);
    kind = Kind::Owned;
}

int RowStore::compareCells(int r1, int r2, int c) const
{
    // The class of a value in SQLite's order, and its bytes when it has some.
    struct Sortable {
        int rank = 0; // 0 null, 1 number, 2 text, 3 any other value
        qint64 i = 0;
        double d = 0;
        bool isDouble = false;
        QByteArray owned;
        const char* bytes = nullptr;
        qint32 length = 0;
    };
    auto sortable = [this, c](int r) {
        Sortable v;
        const Cell& cell = cellAt(r, c);
        switch (kindAt(r, c)) {
        case Kind::Null: break;
        case Kind::Integer:
        case Kind::Int32:
            v.rank = 1;
            v.i = cell.i;
            break;
        case Kind::Double:
            v.rank = 1;
            v.d = cell.d;
            v.isDouble = true;
            break;
        case Kind::Text:
            v.rank = 2;
            v.bytes = textChunks_[static_cast<size_t>(cell.i >> 32)].get() + (cell.i & 0xffffffff);
            std::memcpy(&v.length, v.bytes, sizeof v.length);
            v.bytes += sizeof v.length;
            break;
        case Kind::Shared:
        case Kind::Owned: {
            const QVariant& pooled = pool_[static_cast<size_t>(cell.i)];
            v.rank = pooled.typeId() == QMetaType::QString ? 2 : 3;
            v.owned = pooled.typeId() == QMetaType::QString ? pooled.toString().toUtf8() : pooled.toByteArray();
            v.bytes = v.owned.constData();
            v.length = static_cast<qint32>(v.owned.size());
            break;
        }
        }
        return v;
    };
    const Sortable a = sortable(r1), b = sortable(r2);
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 0)
        return 0;
    if (a.rank == 1) {
        if (!a.isDouble && !b.isDouble)
            return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
        const double x = a.isDouble ? a.d : static_cast<double>(a.i);
        const double y = b.isDouble ? b.d : static_cast<double>(b.i);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const int common = std::memcmp(a.bytes, b.bytes, static_cast<size_t>(std::min(a.length, b.length)));
    if (common != 0)
        return common;
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

void RowStore::reorderRows(int first, const std::vector<int>& order)
{
    const size_t width = static_cast<size_t>(columns_);
    std::vector<Kind> kinds(order.size() * width);
    std::vector<Cell> cells(order.size() * width);
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t c = 0; c < width; ++c) {
            kinds[i * width + c] = kindAt(first + static_cast<int>(i), static_cast<int>(c));
            cells[i * width + c] = cellAt(first + static_cast<int>(i), static_cast<int>(c));
        }
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t c = 0; c < width; ++c) {
            const size_t from = static_cast<size_t>(order[i]) * width + c;
            kindAt(first + static_cast<int>(i), static_cast<int>(c)) = kinds[from];
            cellAt(first + static_cast<int>(i), static_cast<int>(c)) = cells[from];
        }
}

void RowStore::setString(int r, int c, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    setText(r, c, addText(utf8.constData(), static_cast<int>(utf8.size())));
}

int RowStore::addShared(QVariant value)
{
    pool_.push_back(std::move(value));
    return static_cast<int>(pool_.size() - 1);
}

qint64 RowStore::addText(const char* utf8, int length)
{
    const qint32 n = std::max(length, 0);
    const size_t need = sizeof n + static_cast<size_t>(n);
    if (textChunks_.empty() || textCapacity_ - textUsed_ < need) {
        textCapacity_ = std::max(kTextChunk, need);
        textChunks_.push_back(std::make_unique_for_overwrite<char[]>(textCapacity_));
        textUsed_ = 0;
    }
    char* at = textChunks_.back().get() + textUsed_;
    std::memcpy(at, &n, sizeof n);
    if (n > 0)
        std::memcpy(at + sizeof n, utf8, static_cast<size_t>(n));
    const qint64 ref = (static_cast<qint64>(textChunks_.size() - 1) << 32) | static_cast<qint64>(textUsed_);
    textUsed_ += need;
    return ref;
}

} // namespace kl::db
