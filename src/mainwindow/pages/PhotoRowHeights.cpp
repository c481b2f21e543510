#include "mainwindow/pages/PhotoRowHeights.h"

#include "mainwindow/pages/PagedListModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace kl {

PhotoRowHeights::PhotoRowHeights(QTableView* view, PagedListModel* model, std::function<int()> zoom)
    : QObject(view), view_(view), model_(model), zoom_(std::move(zoom)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &PhotoRowHeights::apply);
    auto soon = [this] { timer_->start(); };
    connect(model_, &PagedListModel::pageFetched, this, [this] { ++pagesSeen_; });
    connect(model_, &PagedListModel::pageFetched, timer_, soon, Qt::QueuedConnection);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, timer_, soon);
    // A picture column coming into view or leaving it (scrolled, moved, shown or hidden).
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, timer_, soon);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, timer_, soon);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, timer_, soon);
    // The header keeps section sizes over a reset, so a reload or sort would
    // leave the heights on row numbers that now show other records.
    connect(model_, &QAbstractItemModel::modelReset, this, &PhotoRowHeights::reset);
}

bool PhotoRowHeights::photoColumnInView() const
{
    for (int c : model_->photoColumns()) {
        if (c < 0 || view_->isColumnHidden(c))
            continue;
        const int left = view_->columnViewportPosition(c);
        if (left + view_->columnWidth(c) > 0 && left < view_->viewport()->width())
            return true;
    }
    return false;
}

bool PhotoRowHeights::settled() const
{
    return pagesApplied_ == pagesSeen_ && !timer_->isActive();
}

void PhotoRowHeights::reset()
{
    QHeaderView* rows = view_->verticalHeader();
    for (int r : sized_)
        if (r < rows->count())
            rows->resizeSection(r, rows->defaultSectionSize());
    sized_.clear();
}

void PhotoRowHeights::apply()
{
    pagesApplied_ = pagesSeen_;
    // Tall rows beside no picture would only cost the list its rows.
    if (!photoColumnInView()) {
        if (!sized_.empty())
            reset();
        return;
    }
    const int zoom = zoom_ ? zoom_() : 0;
    if (zoom > 0 && model_->photoZoom() != zoom)
        model_->setPhotoZoom(zoom);
    QHeaderView* rows = view_->verticalHeader();
    const int base = rows->defaultSectionSize();
    const int n = model_->rowCount();
    const int bottom = view_->viewport()->height();
    // Positions follow the sizes set on the way, so the loop ends at the view's
    // bottom as it is after the resizing.
    int tallest = 0;
    for (int r = std::max(0, view_->rowAt(0)); r < n && view_->rowViewportPosition(r) < bottom; ++r) {
        if (!model_->isRowFetched(r))
            continue;
        const int photo = model_->rowPhotoHeight(r);
        tallest = std::max(tallest, photo);
        const int want = std::max(photo, base);
        if (rows->sectionSize(r) != want) {
            rows->resizeSection(r, want);
            if (want != base)
                sized_.push_back(r);
        }
    }
    // A picture column narrower than a portrait of that height (3 by 4) grows
    // to it, so that the pictures are not cut; it never shrinks.
    const int width = tallest * 3 / 4 + 8;
    for (int c : model_->photoColumns())
        if (c >= 0 && !view_->isColumnHidden(c) && view_->columnWidth(c) < width)
            view_->setColumnWidth(c, width);
}

} // namespace kl
