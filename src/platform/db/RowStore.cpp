#include "platform/db/RowStore.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kl::db {

void RowStore::reset(int columns)
{
    blocks_.clear();
    pool_.clear();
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
            auto grown = std::make_unique<Cell[]>(static_cast<size_t>(capacity) * width);
            if (!blocks_.empty())
                std::copy(blocks_[0].get(), blocks_[0].get() + static_cast<size_t>(rows_) * width, grown.get());
            else
                blocks_.emplace_back();
            blocks_[0] = std::move(grown);
            firstCapacity_ = capacity;
        }
    } else if (blockOf(rows_) >= blocks_.size()) {
        // Value-initialised: every cell starts null.
        blocks_.push_back(std::make_unique<Cell[]>(static_cast<size_t>(blockRows()) * width));
    }
    return rows_++;
}

void RowStore::eraseRow(int r)
{
    if (r < 0 || r >= rows_)
        return;
    // Values the erased row owned stay in the pool until the next reset.
    for (int i = r; i + 1 < rows_; ++i)
        std::copy(row(i + 1), row(i + 1) + columns_, row(i));
    std::fill(row(rows_ - 1), row(rows_ - 1) + columns_, Cell{});
    --rows_;
    if (rows_ >= blockRows() && blocks_.size() > blockOf(rows_) + 1)
        blocks_.pop_back();
}

QVariant RowStore::value(int r, int c) const
{
    const Cell& cell = cellAt(r, c);
    switch (cell.kind) {
    case Kind::Integer: return QVariant(cell.i);
    case Kind::Double: return QVariant(cell.d);
    case Kind::Shared:
    case Kind::Owned: return pool_[static_cast<size_t>(cell.i)];
    case Kind::Null: break;
    }
    return {};
}

void RowStore::setValue(int r, int c, const QVariant& value)
{
    Cell& cell = cellAt(r, c);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        cell.kind = Kind::Integer;
        cell.i = value.toLongLong();
        return;
    case QMetaType::Double:
        cell.kind = Kind::Double;
        cell.d = value.toDouble();
        return;
    case QMetaType::UnknownType:
        cell.kind = Kind::Null;
        return;
    default:
        break;
    }
    // A cell rewritten again and again reuses its own pool slot.
    if (cell.kind == Kind::Owned) {
        pool_[static_cast<size_t>(cell.i)] = value;
        return;
    }
    cell.i = addShared(value);
    cell.kind = Kind::Owned;
}

int RowStore::addShared(QVariant value)
{
    pool_.push_back(std::move(value));
    return static_cast<int>(pool_.size() - 1);
}

} // namespace kl::db
