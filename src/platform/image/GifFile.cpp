#include "platform/image/GifFile.h"

#include "platform/image/ImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gif_lib.h>

#include <vector>

namespace kl::image {

namespace {

int writeToDevice(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<QSaveFile*>(gif->UserData);
    return static_cast<int>(out->write(reinterpret_cast<const char*>(bytes), length));
}

} // namespace

bool saveGif(const QImage& image, const QString& path)
{
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return false;
    // At most 256 colours, chosen for this picture.
    const QImage indexed = toRgb24OverWhite(image).convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    if (indexed.isNull() || indexed.colorCount() < 1)
        return false;
    int bits = 1;
    while ((1 << bits) < indexed.colorCount())
        ++bits;
    std::vector<GifColorType> colours(static_cast<size_t>(1) << bits);
    for (int i = 0; i < indexed.colorCount(); ++i) {
        const QRgb c = indexed.color(i);
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                                           static_cast<GifByteType>(qBlue(c))};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, writeToDevice, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(indexed.width()));
    for (int y = 0; ok && y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        std::copy(row, row + indexed.width(), line.begin());
        ok = EGifPutLine(gif, line.data(), indexed.width()) == GIF_OK;
    }
    if (map)
        GifFreeMapObject(map);
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok && file.commit();
}

bool savePicture(const QImage& image, const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QStringLiteral("gif"))
        return saveGif(image, path);
    if (ext == QStringLiteral("png") || ext == QStringLiteral("bmp") || ext == QStringLiteral("ico"))
        return !image.isNull() && image.save(path, ext.toLatin1().constData());
    return saveJpeg(image, path, 90);
}

QString pictureSaveFilter()
{
    return QStringLiteral("Файлы JPG|*.jpg|Файлы PNG|*.png|Файлы BMP|*.bmp|Файлы GIF|*.gif");
}

} // namespace kl::image
