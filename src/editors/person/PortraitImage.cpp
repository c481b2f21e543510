/*
 * Turns pictures into portraits: one function cuts out a framed part and stretches it to the fixed
 * portrait size, the other encodes a picture as JPEG bytes.
 */
#include "editors/person/PortraitImage.h"

#include "common/MainState.h"

#include <QBuffer>
#include <QPainter>

namespace kl::person {

QImage cropPortrait(const QImage& picture, const CropFrame& frame)
{
    // right and bottom are exclusive: left 10 and right 110 frame 100 columns.
    if (picture.isNull() || frame.left >= frame.right || frame.top >= frame.bottom)
        return {};
    QImage target(kPortraitWidth, kPortraitHeight, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, kPortraitWidth, kPortraitHeight), picture,
                QRect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top));
    return target;
}

QByteArray portraitJpeg(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage flat(picture.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter, so drawing on the image is finished before save reads
        // it.
        QPainter p(&flat);
        p.drawImage(0, 0, picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "JPG", mainState().JpegQuality);
    return bytes;
}

} // namespace kl::person
