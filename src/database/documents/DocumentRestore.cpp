#include "database/documents/DocumentRestore.h"

#include "common/utils/ShellIconUtils.h"
#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentThumbnail.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/image/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

namespace {

QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

QString dottedExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

// Whether the folder holding `path` is `folder` itself, both resolved.
bool folderIs(const QString& path, const QString& folder)
{
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString docs = QFileInfo(folder).canonicalFilePath();
    return !parent.isEmpty() && parent == docs;
}

} // namespace

bool isPictureExt(const QString& ext)
{
    static const QStringList kPictures{QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("TIF"),
                                       QStringLiteral("JPG"), QStringLiteral("JPEG")};
    return kPictures.contains(ext.toUpper());
}

int IsImageExt(const QString& fileName)
{
    return isPictureExt(extensionOf(QFileInfo(fileName).fileName())) ? 1 : 2;
}

QString storeBackSide(db::Connection& project, const QString& folder, const QString& docCopyPath, const QString& chosen,
                      const QString& stored)
{
    if (chosen == stored)
        return stored;
    if (!stored.isEmpty()) {
        // The old back side goes with the outermost commit; a rollback keeps it.
        project.afterCommit([stored, folder] {
            if (isInsideFolder(stored, folder) && QFileInfo(stored).isFile() && !QFileInfo(stored).isSymLink())
                QFile::remove(stored);
        });
    }
    if (chosen.isEmpty())
        return QString();
    const QString name = documentBaseName(QFileInfo(docCopyPath).fileName()) + QStringLiteral("_back") +
                         dottedExtension(QFileInfo(chosen).fileName());
    return copyIntoDocumentFolder(project, folder, chosen, name);
}

bool storeDocumentThumbnail(db::Connection& project, const QString& copyPath, int docId, int jpegQuality)
{
    const QByteArray jpeg = documentThumbnail(copyPath, jpegQuality);
    if (jpeg.isEmpty())
        return false;
    const int angle = ExifOrientationToAngle(image::readExifOrientation(copyPath));
    project.exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ?, ROTATE = ? WHERE DOC_ID = ?"),
                 {{{}, jpeg}, {{}, angle}, {{}, docId}});
    return true;
}

std::optional<RestoredPicture> restoreMissingPicture(db::Connection& project, int docId, const QString& filePath,
                                                     const QString& docFolder)
{
    if (filePath.isEmpty() || !folderIs(filePath, docFolder))
        return std::nullopt;
    const QByteArray jpeg = project.scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, docId}})
                                .toByteArray();
    if (jpeg.isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(filePath).absolutePath();
    bool reuse = false;
    const QString name = documentTargetName(folder, documentBaseName(QFileInfo(filePath).fileName()) + QStringLiteral(".jpg"),
                                            -1, &reuse);
    const QString target = QDir(folder).filePath(name);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(jpeg) != jpeg.size() || !out.flush()) {
        out.remove();
        throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(target)));
    }
    out.close();
    try {
        db::Transaction t(project);
        project.exec(QStringLiteral("UPDATE DOC SET FILE_EXT = ?, FILE_PATH = ?, FILE_SIZE = ?, ROTATE = 0 WHERE DOC_ID = ?"),
                     {{{}, QStringLiteral("JPG")}, {{}, target}, {{}, static_cast<qint64>(jpeg.size())}, {{}, docId}});
        for (const char* table : {"PERS_DOC", "FAM_DOC", "PERS_EVEN_DOC", "DOC_TXT"})
            project.exec(QStringLiteral("UPDATE %1 SET SEL_DOC = 0 WHERE DOC_ID = ?").arg(QString::fromLatin1(table)),
                         {{{}, docId}});
        t.commit();
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    return RestoredPicture{target, jpeg};
}

} // namespace kl
