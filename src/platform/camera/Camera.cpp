#include "platform/camera/Camera.h"

#include "platform/ui/ThemeIcon.h"

#include <QCamera>
#include <QCameraDevice>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <optional>

namespace kl::camera {

namespace {

std::optional<QImage>& standIn()
{
    static std::optional<QImage> frame;
    return frame;
}

} // namespace

bool available()
{
    if (standIn())
        return !standIn()->isNull();
    return !QMediaDevices::videoInputs().isEmpty();
}

void setStandIn(const QImage& frame)
{
    standIn() = frame;
}

void clearStandIn()
{
    standIn().reset();
}

// The machine's camera feeding the view; absent while a stand-in is set.
// The session is declared last so that it lets go of the others before they go.
struct CaptureDialog::Live {
    QCamera camera;
    QImageCapture capture;
    QVideoSink sink;
    QMediaCaptureSession session;
    QImage last;
    bool capturing = false;
};

CaptureDialog::CaptureDialog(const CaptureCaptions& captions, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CameraDialog"));
    setWindowTitle(captions.title);
    auto* layout = new QVBoxLayout(this);
    view = new QLabel(this);
    view->setObjectName(QStringLiteral("view"));
    view->setAlignment(Qt::AlignCenter);
    view->setMinimumSize(480, 360);
    view->setFrameShape(QFrame::StyledPanel);
    view->setStyleSheet(QStringLiteral("background: black; color: white;"));
    view->setWordWrap(true);
    layout->addWidget(view, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnTake = new QPushButton(ui::themedIcon({QStringLiteral("camera-photo"), QStringLiteral("camera-web")},
                                             ui::badgeIcon(QStringLiteral("Ca"), QColor(0x3a, 0x6e, 0xa5))),
                             captions.take, this);
    bnTake->setObjectName(QStringLiteral("bnTake"));
    bnTake->setDefault(true);
    bnCancel = new QPushButton(captions.cancel, this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addWidget(bnTake);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
    connect(bnTake, &QPushButton::clicked, this, &CaptureDialog::takePicture);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 520);

    if (standIn()) {
        showFrame(*standIn());
        bnTake->setEnabled(!standIn()->isNull());
        return;
    }
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        view->setText(captions.failed);
        bnTake->setEnabled(false);
        return;
    }
    live_ = std::make_unique<Live>();
    live_->camera.setCameraDevice(device);
    live_->session.setCamera(&live_->camera);
    live_->session.setImageCapture(&live_->capture);
    live_->session.setVideoSink(&live_->sink);
    connect(&live_->sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        QImage image = frame.toImage();
        if (image.isNull())
            return;
        live_->last = image;
        showFrame(image);
    });
    connect(&live_->capture, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) { finish(image); });
    // A capture that fails still leaves the frame the user saw.
    connect(&live_->capture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString&) {
        if (live_->capturing)
            finish(live_->last);
    });
    const QString failed = captions.failed;
    connect(&live_->camera, &QCamera::errorOccurred, this, [this, failed](QCamera::Error error, const QString& text) {
        if (error == QCamera::NoError)
            return;
        view->setText(text.isEmpty() ? failed : failed + QStringLiteral("\n") + text);
        bnTake->setEnabled(false);
    });
    live_->camera.start();
}

CaptureDialog::~CaptureDialog()
{
    if (live_)
        live_->camera.stop();
}

void CaptureDialog::takePicture()
{
    if (standIn()) {
        finish(*standIn());
        return;
    }
    if (!live_ || live_->capturing)
        return;
    live_->capturing = true;
    bnTake->setEnabled(false);
    if (live_->capture.isReadyForCapture())
        live_->capture.capture();
    else
        finish(live_->last);
}

void CaptureDialog::finish(const QImage& picture)
{
    if (live_)
        live_->capturing = false;
    if (picture.isNull()) {
        bnTake->setEnabled(true);
        return;
    }
    picture_ = picture;
    accept();
}

void CaptureDialog::showFrame(const QImage& frame)
{
    shown_ = frame;
    if (frame.isNull())
        return;
    view->setPixmap(QPixmap::fromImage(frame.scaled(view->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void CaptureDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    showFrame(shown_);
}

} // namespace kl::camera
