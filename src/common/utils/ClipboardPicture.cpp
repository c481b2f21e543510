#include "common/utils/ClipboardPicture.h"

#include <QClipboard>
#include <QGuiApplication>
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

} // namespace kl
