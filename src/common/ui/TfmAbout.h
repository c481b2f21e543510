#pragma once

#include <QDialog>
#include <QImage>

namespace kl {

// The picture of the about box: `picture` with a white panel from (30, 50) to
// (150, 150) and "<sVersion>: <version>" in gray Arial 12 pt on white, its text
// cell's top-left corner at (40, 90); the picture's alpha then applies to every
// pixel, so that whatever lies on its transparent parts stays invisible.
// Premultiplied ARGB, at the picture's size.
QImage composeAboutImage(const QImage& picture, const QString& version);

// The about box: borderless and translucent, as large as its picture; a click
// anywhere closes it.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    // The program's picture "img" and its file version.
    explicit TfmAbout(QWidget* parent = nullptr);
    TfmAbout(const QImage& picture, const QString& version, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FormClick();

    QImage image_;
};

} // namespace kl
