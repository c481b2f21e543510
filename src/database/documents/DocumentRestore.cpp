#include "database/documents/DocumentRestore.h"

#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

bool isPictureExt(const QString& ext)
{
    return !ext.isEmpty() && IsImageExt(QStringLiteral("x.") + ext) == 1;
}

QString storeBackSide(db::Connection& project, const QString& folder, const QString& docCopyPath, const QString& chosen,
                      const QString& stored)
{
    if (chosen == stored)
        return stored;
    if (!stored.isEmpty()) {
        // The old back side goes with the outermost commit; a rollback keeps it.
        project.afterCommit([stored, folder] {
            if (isDocumentsFolderPath(stored, folder) && QFileInfo(stored).isFile())
                QFile::remove(stored);
        });
    }
    if (chosen.isEmpty())
        return QString();
    const QString name = documentBaseName(QFileInfo(docCopyPath).fileName()) + QStringLiteral("_back") +
                         documentExtension(QFileInfo(chosen).fileName());
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    return copyDocumentFile(project, chosen, folder, documentTargetName(folder, name, -1, nullptr));
}

std::optional<RestoredPicture> restoreMissingPicture(db::Connection& project, int docId, const QString& filePath,
                                                     const QString& docFolder)
{
    if (!isDocumentsFolderPath(filePath, docFolder))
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
