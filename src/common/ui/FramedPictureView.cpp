/*
 * Paints a picture, fitted or zoomed, with marked areas over it, and turns pointer movement and
 * clicks into signals. The setters store their value and mark the composed image stale; the next
 * use of shownImage() composes picture and frames once and keeps the result. Painting and hit
 * testing both take their rectangle from geometryNow(), which reads the scroll bars when zoomed,
 * so the scroll ranges are recomputed whenever picture, zoom, fit or view size changes. Geometry
 * works in fullSize() units, which may exceed the pixels held.
 */
#include "common/ui/FramedPictureView.h"

#include "platform/ui/PlainText.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace kl {

FramedPictureView::FramedPictureView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

void FramedPictureView::setPicture(const QImage& picture, QSize fullSize)
{
    picture_ = picture;
    // An invalid size makes fullSize() fall back to the picture's own, so a null picture or an
    // empty size never leaves an old whole size behind.
    fullSize_ = !picture.isNull() && fullSize.isValid() && !fullSize.isEmpty() ? fullSize : QSize();
    setHovered(-1, QPoint());
    redraw();
    updateScrollBars();
    Q_EMIT layoutChanged();
}

void FramedPictureView::setFrames(const QList<TFotoRect>& frames)
{
    frames_ = frames;
    // The old index may lie past the end of the new list, so it is dropped; the next mouse move
    // looks it up again.
    setHovered(-1, QPoint());
    redraw();
}

void FramedPictureView::setFrameStyle(const FrameStyle& style)
{
    style_ = style;
    redraw();
}

void FramedPictureView::setFramesShown(bool shown)
{
    framesShown_ = shown;
    redraw();
}

void FramedPictureView::redraw()
{
    // Drawn once when next shown: loading a picture sets it, its frames and
    // their visibility in turn, and each would otherwise copy the picture.
    shownDirty_ = true;
    viewport()->update();
}

const QImage& FramedPictureView::shownImage() const
{
    if (!shownDirty_)
        return shown_;
    shownDirty_ = false;
    if (framesShown_ && !frames_.isEmpty() && !picture_.isNull()) {
        QList<TFotoRect> frames = frames_;
        const QSize whole = fullSize();
        if (whole != picture_.size()) {
            // The frames are in the whole picture's pixels; drawn on the smaller decode.
            const double sx = double(picture_.width()) / whole.width();
            const double sy = double(picture_.height()) / whole.height();
            for (TFotoRect& f : frames) {
                f.left = static_cast<int>(std::lround(f.left * sx));
                f.right = static_cast<int>(std::lround(f.right * sx));
                f.top = static_cast<int>(std::lround(f.top * sy));
                f.bottom = static_cast<int>(std::lround(f.bottom * sy));
            }
        }
        shown_ = drawDocumentFrames(picture_, frames, style_, randomByte_);
    } else {
        shown_ = picture_;
    }
    return shown_;
}

void FramedPictureView::setFit(bool fit)
{
    // zoom_ is left alone, so switching the fit off returns to the last zoom.
    fit_ = fit;
    updateScrollBars();
    viewport()->update();
    Q_EMIT layoutChanged();
}

void FramedPictureView::setZoom(int percent)
{
    const int z = std::clamp(percent, 1, 200);
    // Compared before both members are overwritten. Leaving the fit counts as a change even at the
    // same percentage, while asking for 250 at a zoom of 200 clamps to 200 and signals nothing.
    const bool changed = z != zoom_ || fit_;
    zoom_ = z;
    fit_ = false;
    updateScrollBars();
    viewport()->update();
    if (changed) {
        Q_EMIT zoomChanged(zoom_);
        Q_EMIT layoutChanged();
    }
}

PictureGeometry FramedPictureView::geometryNow() const
{
    const QSize view = viewport()->size();
    if (fit_)
        return PictureGeometry::fitted(fullSize(), view);
    return PictureGeometry::zoomed(fullSize(), view, zoom_,
                                   QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

// Converts the drawn size to device pixels and compares it with the decode held. With 1000 x 750
// held of a 4000 x 3000 picture, drawing at 800 x 600 with a pixel ratio of 1.5 wants 1200 x 900;
// at a ratio of 1 the result is empty.
QSize FramedPictureView::pixelsWanted() const
{
    const QSize have = picture_.size();
    const QSize whole = fullSize();
    if (have.isEmpty() || (have.width() >= whole.width() && have.height() >= whole.height()))
        return {};
    const QRect drawn = geometryNow().drawn;
    const qreal ratio = devicePixelRatioF();
    const QSize need(static_cast<int>(std::ceil(drawn.width() * ratio)), static_cast<int>(std::ceil(drawn.height() * ratio)));
    if (need.width() <= have.width() && need.height() <= have.height())
        return {};
    return need;
}

int FramedPictureView::shownPercent() const
{
    return fit_ ? geometryNow().scalePercent() : zoom_;
}

bool FramedPictureView::centred() const
{
    return geometryNow().fitsIn(viewport()->size());
}

int FramedPictureView::frameAtView(QPoint viewportPoint) const
{
    if (picture_.isNull() || !framesShown_)
        return -1;
    // geometryNow() is built on fullSize(), so the mapped point and frames_ share the same units
    // even when a smaller decode is shown.
    return frameAt(frames_, geometryNow().toPicture(viewportPoint));
}

void FramedPictureView::updateScrollBars()
{
    if (fit_ || picture_.isNull()) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    // Only the drawn size is used here, so the scroll position can be zero. A picture drawn 2000
    // pixels wide in an 800-pixel view gets the range 0 to 1200.
    const PictureGeometry g = PictureGeometry::zoomed(fullSize(), viewport()->size(), zoom_, QPoint());
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, g.drawn.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, g.drawn.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void FramedPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QImage& shown = shownImage();
    if (shown.isNull())
        return;
    const PictureGeometry g = geometryNow();
    if (g.drawn.size() == shown.size()) {
        p.drawImage(g.drawn.topLeft(), shown);
        return;
    }
    const QRect view = viewport()->rect();
    if (g.drawn.width() > view.width() || g.drawn.height() > view.height()) {
        // Zoomed beyond the view: only the visible part is scaled.
        const QRect visible = g.drawn.intersected(view);
        // The factors lead from drawn pixels back to those of the image held. With 1000 pixels
        // drawn 2000 wide at x = -600 in an 800-pixel view, the source starts at 300 and is 400
        // wide.
        const double sx = double(shown.width()) / g.drawn.width();
        const double sy = double(shown.height()) / g.drawn.height();
        const QRectF source((visible.x() - g.drawn.x()) * sx, (visible.y() - g.drawn.y()) * sy, visible.width() * sx,
                            visible.height() * sy);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(visible), shown, source);
        return;
    }
    // A picture drawn within the view is scaled once per size, not at every paint.
    if (scaled_.size() != g.drawn.size() || scaledKey_ != shown.cacheKey()) {
        scaled_ = shown.scaled(g.drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The key identifies the image's contents, so a recomposed picture of the same size still
        // replaces the cached copy.
        scaledKey_ = shown.cacheKey();
    }
    p.drawImage(g.drawn.topLeft(), scaled_);
}

void FramedPictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    Q_EMIT layoutChanged();
}

void FramedPictureView::scrollContentsBy(int, int)
{
    // The deltas are not needed, since the next paint reads the bars' current values through
    // geometryNow().
    viewport()->update();
}

void FramedPictureView::setHovered(int index, QPoint globalPos)
{
    // Only staying on no frame ends here; moving within one frame goes on, so that the hint is
    // shown at the new pointer position.
    if (index == hovered_ && index < 0)
        return;
    const bool changed = index != hovered_;
    // Stored before the signal goes out, so a slot calling hoveredFrame() sees the new index.
    hovered_ = index;
    if (index < 0) {
        viewport()->unsetCursor();
        QToolTip::hideText();
    } else {
        viewport()->setCursor(Qt::PointingHandCursor);
        // The caption comes from the project: shown literally.
        QToolTip::showText(globalPos, ui::plainToolTip(frames_[index].caption), viewport());
    }
    if (changed)
        Q_EMIT hoveredFrameChanged(index);
}

void FramedPictureView::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(frameAtView(event->position().toPoint()), event->globalPosition().toPoint());
    QAbstractScrollArea::mouseMoveEvent(event);
}

void FramedPictureView::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Looked up at the release point, independent of the hover state.
    const int index = frameAtView(event->position().toPoint());
    if (index >= 0)
        Q_EMIT frameClicked(index);
}

void FramedPictureView::leaveEvent(QEvent* event)
{
    // No further move event comes once the pointer has left, so the hover is cleared here.
    setHovered(-1, QPoint());
    QAbstractScrollArea::leaveEvent(event);
}

} // namespace kl
