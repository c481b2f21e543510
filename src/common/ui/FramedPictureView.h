#pragma once

#include "common/ui/DocumentFrames.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>

#include <functional>

namespace kl {

// A document picture with the frames of its marked areas: stretched
// proportionally into the view (also enlarged) or shown at a zoom of 1 to
// 200 % with scroll bars, centred along each side where it fits. The pointer
// is mapped to picture pixels through the very rectangle the picture is
// drawn in; the frame under it (strictly inside, the first in list order) is
// the hovered frame: hand cursor and its caption as a plain-text hint. A click
// on a hovered frame reports it.
class FramedPictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FramedPictureView(QWidget* parent = nullptr);

    // The plain picture (already turned upright) and its frames; the view
    // draws the frames over it while they are shown. A picture decoded smaller
    // than it is gives its whole size as `fullSize`: zoom, scroll bars, frames
    // and the pointer mapping then work in the pixels of the whole picture.
    void setPicture(const QImage& picture, QSize fullSize = QSize());
    const QImage& picture() const { return picture_; }
    // The size zoom and frames refer to: `fullSize` when given, else the picture's own.
    QSize fullSize() const { return fullSize_.isValid() ? fullSize_ : picture_.size(); }
    void setFrames(const QList<TFotoRect>& frames);
    const QList<TFotoRect>& frames() const { return frames_; }
    void setFrameStyle(const FrameStyle& style);
    const FrameStyle& frameStyle() const { return style_; }
    void setFramesShown(bool shown);
    bool framesShown() const { return framesShown_; }
    // Draws the frames again (new random colours when the style asks for them).
    void redraw();
    // The picture as shown: with the frames drawn when they are shown (drawn
    // on first use after a change, then kept).
    const QImage& shownImage() const;
    // Tests give the random colour bytes.
    void setRandomBytes(std::function<int()> source) { randomByte_ = std::move(source); }

    // Proportional stretch on (fit) or off (zoom).
    void setFit(bool fit);
    bool fit() const { return fit_; }
    // The zoom in percent (1..200); setting it switches the stretch off.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    // The scale the picture is drawn at, in percent (fitted: along its longer side).
    int shownPercent() const;
    // True when the picture is centred (it fits in the view along both sides).
    bool centred() const;

    // The size (device pixels) the picture is drawn at when the picture held
    // is a smaller decode than that and than the whole picture; empty when
    // the picture held is enough.
    QSize pixelsWanted() const;
    // Where the picture is drawn in the viewport and how points map to pixels.
    PictureGeometry geometryNow() const;
    // The index of the frame under a viewport point; -1 for none.
    int frameAtView(QPoint viewportPoint) const;
    int hoveredFrame() const { return hovered_; }

Q_SIGNALS:
    void hoveredFrameChanged(int index);
    void frameClicked(int index);
    void zoomChanged(int percent);
    // The picture, the stretch, the zoom or the view's size changed.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    void setHovered(int index, QPoint globalPos);

    QImage picture_;
    QSize fullSize_; // invalid: the picture's own size
    mutable QImage shown_;
    mutable bool shownDirty_ = true;
    QImage scaled_;      // shown_ at the size it was last drawn
    qint64 scaledKey_ = 0;
    QList<TFotoRect> frames_;
    FrameStyle style_;
    bool framesShown_ = true;
    bool fit_ = true;
    int zoom_ = 100;
    int hovered_ = -1;
    std::function<int()> randomByte_;
};

} // namespace kl
