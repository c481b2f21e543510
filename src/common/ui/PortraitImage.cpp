/*
 * Cuts a fixed-size portrait out of a picture, encodes pictures as JPEG at the quality held in the
 * main state, and proposes a first crop frame from a picture's size.
 */
#include "common/ui/PortraitImage.h"

#include "common/MainState.h"
#include "platform/image/ImageFile.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

namespace kl {

QImage cropPortrait(const QImage& picture, const CropFrame& frame)
{
    // An empty or reversed frame gives a null image, which portraitJpeg() turns into an empty
    // array.
    if (picture.isNull() || frame.left >= frame.right || frame.top >= frame.bottom)
        return {};
    QImage target(kPortraitWidth, kPortraitHeight, QImage::Format_RGB32);
    // White remains wherever the frame reaches beyond the picture.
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
    return image::encodeJpeg(picture, mainState().JpegQuality);
}

int roundEven(double v)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

CropFrame initialCropFrame(int w, int h)
{
    int m = 0;
    int r = 0;
    int b = 0;
    if (w < h) {
        // Integer division drops fractions at each step: for 400 x 600, m is 10, r is 214 and b is
        // 285, close to 3:4.
        m = w * 10 / 400;
        r = (w - m) * 220 / 400;
        b = r * 4 / 3;
    } else {
        m = h * 10 / 500;
        b = (h - m) * 293 / 500;
        r = b * 3 / 4;
    }
    if (r > w && w > 0) {
        const float q = static_cast<float>(r) / static_cast<float>(w);
        b = roundEven(b / q);
        r = w;
    }
    if (b > h && h > 0) {
        const float q = static_cast<float>(b) / static_cast<float>(h);
        r = roundEven(r / q);
        b = h;
    }
    return {m, m, r, b};
}

} // namespace kl
