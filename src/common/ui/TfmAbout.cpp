/*
 * Composes the about picture once in the constructor and paints that finished image as the whole
 * window. The composition draws panel and version text on an opaque copy, then combines its
 * colours with the source's alpha pixel by pixel. A mouse press of any button accepts the dialog.
 */
#include "common/ui/TfmAbout.h"

#include "common/strings/UIStrings.h"
#include "common/utils/ResUnit.h"
#include "common/utils/SystemInfo.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kl {

namespace {

QImage programPicture()
{
    return QImage::fromData(ResourceBytes(QStringLiteral("img")), "PNG");
}

} // namespace

QImage composeAboutImage(const QImage& picture, const QString& version)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    // The colours are drawn on an opaque copy; the picture's alpha comes last.
    QImage colours = source.convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&colours);
        // QRect takes inclusive corners here, so the panel is 120 x 100 pixels and ends before
        // 150.
        p.fillRect(QRect(QPoint(30, 50), QPoint(149, 149)), Qt::white);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16); // 12 points at 96 dots per inch
        p.setFont(font);
        p.setPen(QColor(128, 128, 128));
        // Gives the text its own white ground, even where a long version runs past the panel.
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(Qt::white);
        const QString text = GetUIString(sVersion) + QStringLiteral(": ") + version;
        const QRect cell(QPoint(40, 90), p.fontMetrics().size(Qt::TextSingleLine, text));
        p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < source.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const auto* c = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = qAlpha(a[x]);
            // Premultiplied pixels need colours scaled by alpha: 200 at alpha 128 becomes 100, and
            // alpha 0 clears the pixel.
            auto mul = [alpha](int v) { return static_cast<int>(std::lround(v * alpha / 255.0)); };
            o[x] = qRgba(mul(qRed(c[x])), mul(qGreen(c[x])), mul(qBlue(c[x])), alpha);
        }
    }
    return out;
}

TfmAbout::TfmAbout(QWidget* parent)
    : TfmAbout(programPicture(), GetVersionInfoValue(QStringLiteral("FileVersion")), parent)
{
}

TfmAbout::TfmAbout(const QImage& picture, const QString& version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    setAttribute(Qt::WA_TranslucentBackground);
    image_ = composeAboutImage(picture, version);
    setFixedSize(image_.size());
}

void TfmAbout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Replaces the window's pixels, alpha included, instead of blending over what is there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, image_);
}

void TfmAbout::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    FormClick();
}

void TfmAbout::FormClick()
{
    accept();
}

} // namespace kl
