#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;

namespace kl::camera {

// Whether a camera is there to take a picture with (a stand-in counts).
bool available();

// Stands in for the camera until cleared: available() is true and the capture
// dialog shows and takes `frame`. A null frame stands for a machine without a
// camera. Lets a test take a picture on a machine that has none.
void setStandIn(const QImage& frame);
// Back to the machine's own cameras.
void clearStandIn();

// The texts of the capture dialog, in the interface language of the caller.
struct CaptureCaptions {
    QString title;
    QString take;
    QString cancel;
    QString failed; // shown in the view when the camera cannot be started
};

// The capture dialog: a live view of the default camera and a button that
// takes the picture shown; it closes accepted with that picture, or rejected
// with none.
class CaptureDialog : public QDialog {
    Q_OBJECT
public:
    explicit CaptureDialog(const CaptureCaptions& captions, QWidget* parent = nullptr);
    ~CaptureDialog() override;

    // The picture taken (null until the dialog was accepted).
    QImage picture() const { return picture_; }
    // The button's work: takes the picture and accepts the dialog.
    void takePicture();

    QLabel* view = nullptr;
    QPushButton* bnTake = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFrame(const QImage& frame);
    void finish(const QImage& picture);
    struct Live;
    std::unique_ptr<Live> live_;
    QImage shown_;
    QImage picture_;
};

} // namespace kl::camera
