#include "common/utils/ClipboardPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace kl {

bool MimeHasPicture(const QMimeData* data)
{
    if (!data)
        return false;
    if (data->hasImage())
        return true;
    // Some programs put only an image file on the clipboard: the formats the
    // program decodes count.
    for (const char* type : {"image/png", "image/jpeg", "image/bmp", "image/gif"})
        if (data->hasFormat(QString::fromLatin1(type)))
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

QImage clipboardPicture()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return {};
    if (data->hasImage())
        return qvariant_cast<QImage>(data->imageData());
    for (const char* type : {"image/png", "image/jpeg", "image/bmp", "image/gif"}) {
        const QString format = QString::fromLatin1(type);
        if (data->hasFormat(format))
            return QImage::fromData(data->data(format));
    }
    return {};
}

} // namespace kl
