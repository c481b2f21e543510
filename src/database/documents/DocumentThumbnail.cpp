#include "database/documents/DocumentThumbnail.h"

#include "platform/db/Connection.h"
#include "platform/image/ImageFile.h"

namespace kl {

QByteArray documentThumbnail(const QString& file, int quality)
{
    QImage img = image::load(file, true).image;
    if (img.isNull())
        return {};
    if (img.width() > 400 || img.height() > 600) {
        const QSize size = img.height() < img.width() ? QSize(400, std::max(1, img.height() * 400 / img.width()))
                                                      : QSize(std::max(1, img.width() * 600 / img.height()), 600);
        img = image::scaled(img, size);
    }
    return image::encodeJpeg(img, quality);
}

bool SetDocumentThumbnail(db::Connection& project, const QString& file, qint64 docId, int quality)
{
    const QByteArray bytes = documentThumbnail(file, quality);
    if (bytes.isEmpty())
        return false;
    project.exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ? WHERE DOC_ID = ?"), {{{}, bytes}, {{}, docId}});
    return true;
}

} // namespace kl
