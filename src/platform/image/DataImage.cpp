#include "platform/image/DataImage.h"

#include <QBuffer>
#include <QImageReader>

namespace kl::image {

const char* dataImageFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "JPG";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "PNG";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "GIF";
    if (bytes.size() >= 26 && bytes.startsWith("BM"))
        return "BMP";
    return nullptr;
}

QImage decodeDataImage(const QByteArray& bytes)
{
    const char* format = dataImageFormat(bytes);
    if (!format)
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The format is fixed: the reader never guesses another one from the content.
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace kl::image
