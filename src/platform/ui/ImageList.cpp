/*
 * Keeps numbered icon slots, each holding either a finished icon or a function that makes one on
 * first request. Setting a slot beyond the end grows the list, and pixmap builds on icon, so
 * drawing also resolves a slot.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>

namespace kl::ui {

ImageList::ImageList(QSize size, int count)
    : size_(size)
{
    resize(count);
}

void ImageList::resize(int count)
{
    slots_.resize(static_cast<size_t>(std::max(0, count)));
}

int ImageList::add(const QIcon& icon)
{
    slots_.push_back({});
    slots_.back().icon = icon;
    return count() - 1;
}

void ImageList::setIcon(int index, const QIcon& icon)
{
    if (index < 0)
        return;
    // Setting number 5 in a list of 2 grows it to 6; slots 2 to 4 stay null icons.
    if (index >= count())
        resize(index + 1);
    Slot& s = slots_[static_cast<size_t>(index)];
    s.icon = icon;
    s.source = nullptr;
    s.resolved = true;
}

void ImageList::setSource(int index, Source source)
{
    if (index < 0)
        return;
    if (index >= count())
        resize(index + 1);
    Slot& s = slots_[static_cast<size_t>(index)];
    s.icon = QIcon();
    s.source = std::move(source);
    s.resolved = false;
}

QIcon ImageList::icon(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const Slot& s = slots_[static_cast<size_t>(index)];
    if (!s.resolved) {
        // Marked before the call, so a source that asks for its own number gets the null icon
        // instead of recursing endlessly.
        s.resolved = true;
        if (s.source)
            s.icon = s.source();
    }
    return s.icon;
}

QPixmap ImageList::pixmap(int index) const
{
    const QIcon i = icon(index);
    if (i.isNull())
        return {};
    QPixmap p = i.pixmap(size_);
    if (p.isNull() || p.size() == size_)
        return p;
    // A theme without the list's size gives a smaller picture: centre it, so
    // that everything drawn from the list keeps one size.
    QPixmap canvas(size_);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // boundedTo undoes any enlargement: a 16x16 picture in a 24x24 list scales to 24x24, is cut
    // back to 16x16 and lands at offset 4,4.
    const QSize s = p.size().scaled(size_, Qt::KeepAspectRatio).boundedTo(p.size());
    painter.drawPixmap(QRect(QPoint((size_.width() - s.width()) / 2, (size_.height() - s.height()) / 2), s), p);
    return canvas;
}

} // namespace kl::ui
