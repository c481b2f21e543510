#include "editors/panels/PicturePolicy.h"

#include "platform/image/ImageFile.h"

namespace kl {

QSize storedPictureSize(QSize size, PictureStore policy)
{
    if (policy == PictureStore::Raw)
        return size;
    const int limit = policy == PictureStore::Jpeg250 ? 250 : 400;
    const int tall = policy == PictureStore::Jpeg250 ? 375 : 600;
    const int w = size.width(), h = size.height();
    if ((w <= limit && h <= limit) || w <= 0 || h <= 0)
        return size;
    return w > h ? QSize(limit, h * limit / w) : QSize(w * tall / h, tall);
}

QByteArray storedPicture(const QImage& image, const QByteArray& original, PictureStore policy, int quality)
{
    if (policy == PictureStore::Raw && !original.isEmpty())
        return original;
    QImage picture = image;
    const QSize size = storedPictureSize(picture.size(), policy);
    if (size != picture.size())
        picture = image::scaled(picture, size, true);
    return image::encodeJpeg(image::toRgb24OverWhite(picture), quality);
}

} // namespace kl
