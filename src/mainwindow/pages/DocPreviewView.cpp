/*
 * Draws the picture with its frames and turns mouse positions into frame hits. pictureRect is the
 * one source of the geometry: painting scales picture pixels into it and toPicture goes the
 * opposite way, so both agree in stretched and zoomed display. The frames stay in picture pixels
 * throughout, and hovered_ is an index into frames_.
 */
#include "mainwindow/pages/DocPreviewView.h"

#include "platform/image/ImageFile.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace kl {

DocPreviewView::DocPreviewView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imgPreview"));
    setMouseTracking(true);
    setMinimumSize(160, 120);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void DocPreviewView::setPicture(const QImage& image, const std::vector<DocFrame>& frames)
{
    image_ = image;
    frames_ = frames;
    // The old index would point into the previous frame list.
    hovered_ = -1;
    update();
}

void DocPreviewView::clearPicture()
{
    setPicture(QImage(), {});
}

void DocPreviewView::setShowFrames(bool on)
{
    showFrames_ = on;
    update();
}

void DocPreviewView::setStretch(bool on)
{
    stretch_ = on;
    update();
}

void DocPreviewView::setZoom(int percent)
{
    zoom_ = qBound(1, percent, 200);
    update();
}

QRect DocPreviewView::pictureRect() const
{
    if (image_.isNull())
        return {};
    // At zoom 50 a picture of 800 by 600 is shown as 400 by 300; in a client of 500 by 300 it
    // starts at x 50, y 0.
    const QSize client = size();
    QSize shown;
    if (stretch_)
        shown = image::fitSize(image_.size(), client, true);
    else
        shown = QSize(static_cast<int>(std::nearbyint(image_.width() * zoom_ / 100.0)),
                      static_cast<int>(std::nearbyint(image_.height() * zoom_ / 100.0)));
    // Centred when it fits; a larger picture starts at the top left.
    const int x = shown.width() <= client.width() ? (client.width() - shown.width()) / 2 : 0;
    const int y = shown.height() <= client.height() ? (client.height() - shown.height()) / 2 : 0;
    return QRect(QPoint(x, y), shown);
}

bool DocPreviewView::centred() const
{
    const QRect r = pictureRect();
    return !r.isEmpty() && r.width() <= width() && r.height() <= height();
}

QPoint DocPreviewView::toPicture(const QPoint& p) const
{
    // Through the drawn rectangle, so frames are hit where they are drawn.
    const QRect r = pictureRect();
    // An empty rectangle would make the divisions below divide by zero.
    if (r.isEmpty())
        return {-1, -1};
    // For 800 by 600 pixels shown as 400 by 300 at x 50, both factors are 2: the widget point
    // (150, 100) gives the picture point (200, 200).
    const double sx = static_cast<double>(image_.width()) / r.width();
    const double sy = static_cast<double>(image_.height()) / r.height();
    return {static_cast<int>(std::nearbyint((p.x() - r.x()) * sx)),
            static_cast<int>(std::nearbyint((p.y() - r.y()) * sy))};
}

int DocPreviewView::frameAt(const QPoint& pt) const
{
    for (size_t i = 0; i < frames_.size(); ++i) {
        const DocFrame& f = frames_[i];
        // A point on the border is outside, and where frames overlap the earlier one in the list
        // wins.
        if (pt.x() > f.left && pt.x() < f.right && pt.y() > f.top && pt.y() < f.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void DocPreviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (image_.isNull())
        return;
    const QRect r = pictureRect();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, image_);
    if (!showFrames_ || frames_.empty())
        return;
    // The clip is set while the painter still works in widget pixels; after it the frames can be
    // drawn in picture pixels, and parts beyond the picture are cut off.
    p.setClipRect(r);
    p.translate(r.topLeft());
    p.scale(static_cast<double>(r.width()) / image_.width(), static_cast<double>(r.height()) / image_.height());
    for (const DocFrame& f : frames_) {
        p.setPen(QPen(f.color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)));
    }
}

void DocPreviewView::mouseMoveEvent(QMouseEvent* event)
{
    hovered_ = frameAt(toPicture(event->position().toPoint()));
    if (hovered_ < 0) {
        unsetCursor();
        QToolTip::hideText();
        return;
    }
    setCursor(Qt::PointingHandCursor);
    QToolTip::showText(event->globalPosition().toPoint(), frames_[static_cast<size_t>(hovered_)].caption, this);
}

void DocPreviewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int i = frameAt(toPicture(event->position().toPoint()));
    // The click counts only on the frame last reported as hovered. After a new picture hovered_ is
    // -1, so a release without a mouse move first opens nothing.
    if (i >= 0 && i == hovered_)
        Q_EMIT frameClicked(frames_[static_cast<size_t>(i)].kind, frames_[static_cast<size_t>(i)].id);
}

void DocPreviewView::mouseDoubleClickEvent(QMouseEvent*)
{
    Q_EMIT doubleClicked();
}

void DocPreviewView::leaveEvent(QEvent*)
{
    hovered_ = -1;
    unsetCursor();
}

} // namespace kl
