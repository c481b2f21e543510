#include "database/documents/DocumentFiles.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

namespace {

// Pictures that get a thumbnail (by the upper-cased extension).
bool isThumbnailPicture(const QString& ext)
{
    static const QStringList kPictures{QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("JPG"),
                                       QStringLiteral("JPEG")};
    return kPictures.contains(ext.toUpper());
}

// A name is taken by any directory entry, a dangling link included.
bool taken(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// The extension as typed, dot included ("" when the name has no dot).
QString dottedExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

// The name without every occurrence of its extension: "x.jpg.jpg" gives "x".
QString withoutExtension(const QString& fileName)
{
    const QString ext = dottedExtension(fileName);
    if (ext.isEmpty())
        return fileName;
    QString base = fileName;
    base.remove(ext, Qt::CaseSensitive);
    return base;
}

// Removes a copy unless the transaction it was made in commits: the guard
// rides on an after-commit action, which the connection drops (destroying the
// guard) when that transaction or an enclosing one rolls back.
struct CopyGuard {
    QString path;
    bool committed = false;
    ~CopyGuard()
    {
        if (!committed)
            QFile::remove(path);
    }
};

// Copies byte for byte into a new file: refuses an existing name (links
// included) instead of replacing it, and gives the copy the source's
// last-write time.
void copyNew(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(source)));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(target)));
    bool ok = true;
    QByteArray block;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block) == block.size();
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    if (ok)
        out.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    out.close();
    if (!ok) {
        out.remove();
        throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(target)));
    }
}

// The thumbnail of a picture: bounded to 400 pixels wide (landscape) or 600
// high (otherwise), as 24-bit JPEG; the EXIF turn applied. Empty when the
// picture cannot be decoded: the document is still stored, without one.
QByteArray thumbnail(const QString& path, int quality, int* angle)
{
    const image::LoadedImage loaded = image::load(path, true);
    *angle = loaded.angle;
    if (loaded.image.isNull())
        return {};
    QImage img = loaded.image;
    const int w = img.width();
    const int h = img.height();
    if (w > 400 || h > 400) {
        const QSize size = w > h ? QSize(400, std::max(1, h * 400 / w)) : QSize(std::max(1, w * 600 / h), 600);
        img = image::scaled(img, size, true);
    }
    return image::encodeJpeg(img, quality);
}

int addOne(db::Connection& project, const QString& folder, const QString& source, int albumId, int jpegQuality)
{
    const QFileInfo src(source);
    if (!src.isFile())
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(source)));
    const qint64 size = src.size();
    bool reuse = false;
    const QString name = documentTargetName(folder, src.fileName(), size, &reuse);
    const QString target = QDir(folder).filePath(name);
    if (!reuse) {
        copyNew(source, target);
        auto guard = std::make_shared<CopyGuard>();
        guard->path = target;
        project.afterCommit([guard] { guard->committed = true; });
    }

    const QString ext = dottedExtension(name).mid(1).toLower();
    if (!project.scalar(QStringLiteral("SELECT FILE_EXT_ID FROM FILE_EXT WHERE UCASE(FILE_EXT) = UCASE(?)"),
                        {{{}, ext}})
             .isValid())
        project.exec(QStringLiteral("INSERT INTO FILE_EXT (DOC_TYPE_ID, FILE_EXT) VALUES (1, ?)"), {{{}, ext}});

    int docId = 0;
    if (reuse) {
        // Paths compare exactly: on this file system "A.jpg" and "a.jpg" are two files.
        docId = project.scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_PATH = ? ORDER BY DOC_ID"),
                               {{{}, target}})
                    .toInt();
    }
    if (docId <= 0) {
        project.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_DATE, FILE_SIZE, FILE_PATH, FILE_EXT, "
                                    "DOC_NAME, DATE_ID, PLACE_ID, CREATE_DATE, NOTES) "
                                    "VALUES (?, ?, ?, ?, ?, UCASE(?), ?, NULL, NULL, now(), '')"),
                     {{{}, albumId},
                      {{}, name},
                      {{}, src.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                      {{}, size},
                      {{}, target},
                      {{}, ext},
                      {{}, withoutExtension(name)}});
        docId = static_cast<int>(project.lastInsertIdFor(QStringLiteral("DOC")));
        project.exec(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
                     {{{}, docId}});
    }

    if (isThumbnailPicture(ext)) {
        int angle = 0;
        const QByteArray jpeg = thumbnail(target, jpegQuality, &angle);
        if (!jpeg.isEmpty())
            project.exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ?, ROTATE = ? WHERE DOC_ID = ?"),
                         {{{}, jpeg}, {{}, angle}, {{}, docId}});
    }
    return docId;
}

} // namespace

QString documentTargetName(const QString& folder, const QString& fileName, qint64 size, bool* reuse)
{
    *reuse = false;
    const QDir dir(folder);
    const QString first = dir.filePath(fileName);
    if (!taken(first))
        return fileName;
    const QFileInfo existing(first);
    if (existing.isFile() && !existing.isSymLink() && existing.size() == size) {
        *reuse = true;
        return fileName;
    }
    const QString ext = dottedExtension(fileName);
    const QString base = withoutExtension(fileName);
    for (int k = 1;; ++k) {
        const QString candidate = base + QStringLiteral("(Copy %1)").arg(k) + ext;
        if (!taken(dir.filePath(candidate)))
            return candidate;
    }
}

QString documentBaseName(const QString& fileName)
{
    return withoutExtension(fileName);
}

QString copyIntoDocumentFolder(db::Connection& project, const QString& folder, const QString& source,
                               const QString& fileName)
{
    if (folder.isEmpty())
        throw Error(QStringLiteral("The project has no documents folder"));
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
    bool reuse = false;
    // A size no file has: a taken name always gives a numbered copy.
    const QString target = QDir(folder).filePath(documentTargetName(folder, fileName, -1, &reuse));
    copyNew(source, target);
    auto guard = std::make_shared<CopyGuard>();
    guard->path = target;
    project.afterCommit([guard] { guard->committed = true; });
    return target;
}

QList<int> AddDocumentFiles(db::Connection& project, const DocumentFolder& folder, const QStringList& files,
                            int albumId)
{
    if (folder.path.isEmpty())
        throw Error(QStringLiteral("The project has no documents folder"));
    if (!QDir().mkpath(folder.path))
        throw Error(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder.path)));
    const int album = albumId < 1 ? 1 : albumId;
    QList<int> ids;
    db::Transaction t(project);
    // No events are processed between files: timers of the calling window
    // must not run while its save transaction is open.
    for (const QString& file : files)
        ids.push_back(addOne(project, folder.path, file, album, folder.jpegQuality));
    t.commit();
    return ids;
}

QList<int> AddDocumentFiles(const QStringList& files, int albumId)
{
    return AddDocumentFiles(dmMain->ADOConnection, {mainState().fProjectDocPath, mainState().JpegQuality}, files,
                            albumId);
}

} // namespace kl
