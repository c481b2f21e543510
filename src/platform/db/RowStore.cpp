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
