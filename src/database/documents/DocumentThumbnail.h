#pragma once

#include <QByteArray>
#include <QString>

namespace kl::db {
class Connection;
}

namespace kl {

// The thumbnail of a picture file as JPEG bytes at `quality`: turned upright
// by its EXIF orientation, then scaled when wider than 400 or higher than 600
// pixels (400 wide for a landscape picture, else 600 high, integer
// arithmetic). Empty when the file is not a picture that can be read.
QByteArray documentThumbnail(const QString& file, int quality);

// Stores documentThumbnail(file) as DOC.IMAGE_FOTO of `docId` on `project`;
// false (and nothing written) when the file gives no picture.
bool SetDocumentThumbnail(db::Connection& project, const QString& file, qint64 docId, int quality);

} // namespace kl
