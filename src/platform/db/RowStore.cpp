#include "platform/db/RowStore.h"

#include <algorithm>
#include <utility>

namespace kl::db {

void RowStore::reset(int columns)
{
    blocks_.clear();
    rows_ = 0;
    firstCapacity_ = 0;
    columns_ = columns < 0 ? 0 : columns;
    blockShift_ = 4;
    while (blockShift_ < 12 && (2 << blockShift_) * std::max(columns_, 1) <= kBlockCells)
        ++blockShift_;
}

QVariant* RowStore::appendRow()
{
    const size_t width = static_cast<size_t>(columns_);
    if (rows_ < blockRows()) {
        // The first block grows with the table, so that small tables stay small.
        if (rows_ == firstCapacity_) {
            const int capacity = std::min(blockRows(), std::max(4, firstCapacity_ * 2));
            auto grown = std::make_unique<QVariant[]>(static_cast<size_t>(capacity) * width);
            if (!blocks_.empty())
                std::move(blocks_[0].get(), blocks_[0].get() + static_cast<size_t>(rows_) * width, grown.get());
            else
                blocks_.emplace_back();
            blocks_[0] = std::move(grown);
            firstCapacity_ = capacity;
        }
    } else if (blockOf(rows_) >= blocks_.size()) {
        blocks_.push_back(std::make_unique<QVariant[]>(static_cast<size_t>(blockRows()) * width));
    }
    return row(rows_++);
}

void RowStore::eraseRow(int r)
{
    if (r < 0 || r >= rows_)
        return;
    for (int i = r; i + 1 < rows_; ++i) {
        QVariant* dst = row(i);
        QVariant* src = row(i + 1);
        for (int c = 0; c < columns_; ++c)
            dst[c] = std::move(src[c]);
    }
    QVariant* last = row(rows_ - 1);
    for (int c = 0; c < columns_; ++c)
        last[c] = QVariant();
    --rows_;
    if (rows_ >= blockRows() && blocks_.size() > blockOf(rows_) + 1)
        blocks_.pop_back();
}

} // namespace kl::db
