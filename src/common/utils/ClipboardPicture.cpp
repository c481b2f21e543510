#include "common/utils/ClipboardPicture.h"

#include "platform/image/DataImage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

namespace kl {

namespace {

// The file formats another program may put on the clipboard, each with the
// one decoder its bytes are read by.
struct DeclaredFormat {
    const char* mime;
    const char* decoder; // as image::dataImageFormat names it
};
constexpr DeclaredFormat kDeclaredFormats[] = {
    {"image/png", "PNG"}, {"image/jpeg", "JPG"}, {"image/bmp", "BMP"}, {"image/gif", "GIF"}};

// A picture this program put on the clipboard, held as an image. The
// platform's view of another program's clipboard also answers "image", but
// makes it by decoding whatever image bytes it finds by their content, SVG
// (which names further files to read) included: that view is never asked
// for its image.
bool isOwnImage(const QMimeData* data)
{
    return data->hasImage() && !data->inherits("QInternalMimeData");
}

// The bytes of a declared format, decoded only when they are of that format.
QImage declaredPicture(const QMimeData* data, const DeclaredFormat& format)
{
    const QByteArray bytes = data->data(QString::fromLatin1(format.mime));
    const char* found = image::dataImageFormat(bytes);
    if (!found || std::strcmp(found, format.decoder) != 0)
        return {};
    return image::decodeDataImage(bytes);
}

} // namespace

bool MimeHasPicture(const QMimeData* data)
{
    if (!data)
        return false;
    if (isOwnImage(data))
        return true;
    // Some programs put only an image file on the clipboard: the formats the
    // program decodes count.
    for (const DeclaredFormat& f : kDeclaredFormats)
        if (data->hasFormat(QString::fromLatin1(f.mime)))
            return true;
    return false;
}

bool ClipboardHasPicture(bool iconField)
{
    if (iconField)
        return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && MimeHasPicture(clipboard->mimeData());
}

QImage MimePicture(const QMimeData* data)
{
    if (!data)
        return {};
    if (isOwnImage(data)) {
        const QVariant image = data->imageData();
        if (image.metaType() == QMetaType::fromType<QImage>())
            return image.value<QImage>();
    }
    for (const DeclaredFormat& f : kDeclaredFormats) {
        if (!data->hasFormat(QString::fromLatin1(f.mime)))
            continue;
        const QImage picture = declaredPicture(data, f);
        if (!picture.isNull())
            return picture;
    }
    return {};
}

QImage clipboardPicture()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return MimePicture(clipboard ? clipboard->mimeData() : nullptr);
}

} // namespace kl
