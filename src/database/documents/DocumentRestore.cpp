/*
 * Keeps document files on disk in step with their database rows in two cases: replacing a
 * back-side picture and rebuilding a lost picture from its stored thumbnail. Files do not follow a
 * rollback by themselves, so the old back side is deleted only after the commit, and a newly
 * written file is removed again when its transaction fails. Both cases take a free name from
 * documentTargetName and so leave existing files alone.
 */
#include "database/documents/DocumentRestore.h"

#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "database/projects/KeptFiles.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace kl {

bool isPictureExt(const QString& ext)
{
    // IsImageExt expects a file name, so a dummy base is put in front: "jpg" is tested as "x.jpg".
    return !ext.isEmpty() && IsImageExt(QStringLiteral("x.") + ext) == 1;
}

QString storeBackSide(db::Connection& project, const QString& folder, const QString& docCopyPath, const QString& chosen,
                      const QString& stored)
{
    if (chosen == stored)
        return stored;
    if (!stored.isEmpty()) {
        // The old back side goes with the outermost commit, when the project
        // brought it unchanged; a rollback keeps it.
        auto rule = std::make_shared<ProjectFileRule>(project, QSet<QString>());
        forgetOwnedFile(project, QFileInfo(stored).fileName());
        // The callback runs after this function has returned, so it holds its own copies of the
        // paths and a share of the rule. The folder check is made at that moment, just before the
        // deletion.
        project.afterCommit([stored, folder, rule] {
            if (isDocumentsFolderPath(stored, folder))
                rule->remove(stored, folder);
        });
    }
    if (chosen.isEmpty())
        return QString();
    // A copy "scan.jpg" with a chosen "rear.png" gives "scan_back.png".
    const QString name = documentBaseName(QFileInfo(docCopyPath).fileName()) + QStringLiteral("_back") +
                         documentExtension(QFileInfo(chosen).fileName());
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    // The old back side is still on disk here, so a new one of the same name gets a "(Copy k)"
    // name.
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
    // No source path is passed, so an existing file is not taken over and the name returned is a
    // free one.
    const QString name = documentTargetName(folder, documentBaseName(QFileInfo(filePath).fileName()) + QStringLiteral(".jpg"),
                                            -1, &reuse);
    const QString target = QDir(folder).filePath(name);
    // Written only into the documents folder itself, never through a link.
    std::unique_ptr<QFile> out = createInsideFolder(folder, name);
    // The flush brings out write errors, such as a full disk, before the database refers to the
    // file. When `out` is null nothing was created here, so nothing may be removed.
    if (!out || out->write(jpeg) != jpeg.size() || !out->flush()) {
        if (out)
            removeInsideFolder(target, folder);
        throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(target)));
    }
    out->close();
    try {
        db::Transaction t(project);
        recordOwnedFile(project, target, folder);
        project.exec(QStringLiteral("UPDATE DOC SET FILE_EXT = ?, FILE_PATH = ?, FILE_SIZE = ?, ROTATE = 0 WHERE DOC_ID = ?"),
                     {{{}, QStringLiteral("JPG")}, {{}, target}, {{}, static_cast<qint64>(jpeg.size())}, {{}, docId}});
        // The rectangles were measured in pixels of the lost picture, and the thumbnail may have
        // another size, so the marks would frame the wrong parts.
        for (const char* table : {"PERS_DOC", "FAM_DOC", "PERS_EVEN_DOC", "DOC_TXT"})
            project.exec(QStringLiteral("UPDATE %1 SET SEL_DOC = 0 WHERE DOC_ID = ?").arg(QString::fromLatin1(table)),
                         {{{}, docId}});
        t.commit();
    } catch (...) {
        // The transaction object is already destroyed when this handler runs; the file is outside
        // its reach and is removed by hand.
        removeInsideFolder(target, folder);
        throw;
    }
    return RestoredPicture{target, jpeg};
}

} // namespace kl
