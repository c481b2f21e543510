#pragma once

#include "database/panels/DocPanel.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace kl {

// The preview of the documents page (`imgPreview`): the picture fitted
// proportionally or at a zoom, centred when it fits, with the frames of the
// marked areas and their captions; the frame under the pointer gives the hint
// and the hand cursor, a click on it opens its record.
class DocPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit DocPreviewView(QWidget* parent = nullptr);

    void setPicture(const QImage& image, const std::vector<DocFrame>& frames);
    void clearPicture();
    const QImage& image() const { return image_; }
    void setShowFrames(bool on);
    bool showFrames() const { return showFrames_; }
    // Proportional stretch, or normal size at `zoom` percent.
    void setStretch(bool on);
    bool stretch() const { return stretch_; }
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    // The rectangle the picture is drawn into, in widget pixels.
    QRect pictureRect() const;
    // Whether the picture is centred (the client area holds all of it).
    bool centred() const;
    // A point of the widget in pixels of the full-size picture.
    QPoint toPicture(const QPoint& widgetPos) const;
    // The first frame strictly containing a picture point, -1 when none.
    int frameAt(const QPoint& picturePos) const;
    int hoveredFrame() const { return hovered_; }
    const std::vector<DocFrame>& frames() const { return frames_; }

Q_SIGNALS:
    void frameClicked(int kind, int id);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage image_;
    std::vector<DocFrame> frames_;
    bool showFrames_ = true;
    bool stretch_ = true;
    int zoom_ = 100;
    int hovered_ = -1;
};

} // namespace kl
