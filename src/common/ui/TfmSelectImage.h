#pragma once

#include <QDialog>
#include <QImage>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSplitter;
class QToolButton;

namespace kl {

class TScaleImage;

// The portrait selection dialog: the photo with a 3:4 selection frame and,
// beside it, the 220 × 293 portrait the frame yields. It reads and writes no
// database rows; its placement and splitter are kept under
// "SOFTWARE\KL\fmSelectImage".
class TfmSelectImage : public QDialog {
    Q_OBJECT
public:
    explicit TfmSelectImage(QWidget* parent = nullptr);
    ~TfmSelectImage() override;

    // Loads the photo at scale 1 with the given frame (picture pixels) and renders the portrait.
    void setPicture(const QImage& picture, int left, int top, int right, int bottom);
    // The portrait of the current frame (220 × 293; null before a valid frame).
    QImage portrait() const { return target_; }

    void imgSourceSelectChange();
    void FitImage();
    void bnStretchClick();
    void bnNormalClick();
    void tbSourcePropertiesChange(int position);

    bool fStretch = false;
    TScaleImage* imgSource = nullptr;
    QScrollArea* sbSource = nullptr;
    QLabel* imgTarget = nullptr;
    QToolButton* bnStretch = nullptr;
    QToolButton* bnNormal = nullptr;
    QSlider* tbSource = nullptr;
    QLabel* lblFileInfo = nullptr;
    QPushButton* bnOK = nullptr;
    QPushButton* bnCancel = nullptr;
    QSplitter* lcSelectImageSplitterItem1 = nullptr;

    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmSelectImage";

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void done(int result) override;

private:
    void Localize();
    void updateLabel();
    QImage target_;
    bool shown_ = false;
    QLabel* caption1_ = nullptr;
    QLabel* caption2_ = nullptr;
    QLabel* instruction_ = nullptr;
};

// The shared way to a portrait from a picture file: the crop dialog opened
// with the first frame, fit to the window when asked; the frame is computed
// on the picture as it is shown (turned upright). The 220 × 293 portrait on
// OK; none when the file is no picture or the user cancelled.
std::optional<QImage> cropPortraitFromFile(QWidget* parent, const QString& path, bool fit);

} // namespace kl
