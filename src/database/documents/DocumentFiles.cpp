#include "database/documents/DocumentFiles.h"

#include "database/panels/DocPanel.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/documents/DocumentThumbnail.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/core/Paths.h"
#include "database/projects/KeptFiles.h"
#include "platform/core/RunFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/SideFiles.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Format.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace kl {

namespace {

QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result();
}

bool sameContent(const QString& a, const QString& b)
{
    const QByteArray ha = sha256Of(a);
    return !ha.isEmpty() && ha == sha256Of(b);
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

[[noreturn]] void cannotCreate(const QString& target)
{
    throw Error(QStringLiteral("Cannot create file %1").arg(QDir::toNativeSeparators(target)));
}

// Copies into a new file of `folder`: refuses an existing name (links
// included) instead of replacing it, and a folder that is a link; holes stay
// holes; gives the copy the source's last-write time.
void copyOpened(QFile& in, const QString& folder, const QString& name)
{
    const QString target = QDir(folder).filePath(name);
    FileRefusal why = FileRefusal::None;
    std::unique_ptr<QFile> out = createInsideFolder(folder, name, &why);
    if (!out)
        cannotCreate(target);
    bool ok = copyFileData(in, *out, folder, &why);
    if (ok)
        ok = out->setFileTime(in.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    out->close();
    if (!ok) {
        removeInsideFolder(target, folder);
        const QString source = in.fileName().isEmpty() ? name : QDir::toNativeSeparators(in.fileName());
        if (why == FileRefusal::TooLarge)
            throw Error(QStringLiteral("The file %1 is larger than the %2 MB the program copies")
                            .arg(source)
                            .arg(documentCopyLimit() / (1024 * 1024)));
        if (why == FileRefusal::NoSpace)
            throw Error(QStringLiteral("There is no room for the file %1 in %2").arg(source, QDir::toNativeSeparators(folder)));
        cannotCreate(target);
    }
}

struct AddContext {
    db::Connection& project;
    QString folder;
    int albumId;
    int jpegQuality;
};

// Camera photos up to this size are read ahead.
constexpr qint64 kReadAheadBytes = 32LL * 1024 * 1024;

// The picture of a source, read ahead on a worker thread when it is a JPEG of
// a camera's size: decoding a photo takes far longer than copying it or
// writing its rows, so the next photos decode while this one is stored, and a
// JPEG decodes scaled, in little memory. Other pictures (a large scan may
// decode to hundreds of megabytes) are read when their turn comes, one at a
// time. The work holds only copies of its inputs and touches neither the
// database nor the documents folder.
std::future<DocumentPicture> readAhead(const QString& source, int quality)
{
    const QFileInfo fi(source);
    const QString ext = documentExtension(fi.fileName()).mid(1).toUpper();
    if (!isThumbnailExt(ext))
        return {};
    const bool jpeg = ext == QStringLiteral("JPG") || ext == QStringLiteral("JPEG");
    const auto policy = jpeg && fi.size() <= kReadAheadBytes ? std::launch::async : std::launch::deferred;
    return std::async(policy, [source, quality] { return readDocumentPicture(image::readPictureFile(source), quality); });
}

int addOne(const AddContext& cx, const QString& source, std::future<DocumentPicture> pending)
{
    db::Connection& project = cx.project;
    const QFileInfo src(source);
    if (!src.isFile())
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(source)));
    const qint64 size = src.size();
    bool reuse = false;
    const QString name = documentTargetName(cx.folder, src.fileName(), size, &reuse, source);
    const QString target = QDir(cx.folder).filePath(name);
    if (!reuse)
        copyDocumentFile(project, source, cx.folder, name);

    const QString ext = documentExtension(name).mid(1).toLower();
    registerFileExt(project, ext);

    // The picture is read before the row is written: its EXIF date is the
    // document's date, and a picture that does not decode stops the call. The
    // copy holds the same bytes as the source (a reused file was compared).
    DocumentPicture picture;
    const bool isPicture = pending.valid();
    if (isPicture) {
        picture = pending.get();
        if (picture.jpeg.isEmpty())
            throw Error(text::Format(GetUIString(LocRes::sPictureUnreadable), {QDir::toNativeSeparators(source)}));
    }

    int docId = 0;
    if (reuse) {
        // Paths compare exactly: on this file system "A.jpg" and "a.jpg" are two files.
        docId = project.scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_PATH = ? ORDER BY DOC_ID"),
                               {{{}, target}})
                    .toInt();
    }
    if (docId <= 0) {
        QVariant dateId;
        if (picture.exifDate.isValid()) {
            const int id = insertDateFromDateTime(project, nullptr, picture.exifDate);
            if (id > 0)
                dateId = id;
        }
        project.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_DATE, FILE_SIZE, FILE_PATH, FILE_EXT, "
                                    "DOC_NAME, DATE_ID, PLACE_ID, CREATE_DATE, NOTES) "
                                    "VALUES (?, ?, ?, ?, ?, UCASE(?), ?, ?, NULL, now(), '')"),
                     {{{}, cx.albumId},
                      {{}, name},
                      {{}, src.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                      {{}, size},
                      {{}, target},
                      {{}, ext},
                      {{}, documentBaseName(name)},
                      {{}, dateId}});
        docId = static_cast<int>(project.lastInsertIdFor(QStringLiteral("DOC")));
        project.exec(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
                     {{{}, docId}});
    }

    // Also for a reused document: its thumbnail is written again.
    if (isPicture)
        project.exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ?, ROTATE = ? WHERE DOC_ID = ?"),
                     {{{}, picture.jpeg}, {{}, picture.angle}, {{}, docId}});
    return docId;
}

} // namespace

QString copyDocumentFile(db::Connection& project, const QString& source, const QString& folder, const QString& name)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("Cannot open file %1").arg(QDir::toNativeSeparators(source)));
    return copyDocumentFile(project, in, folder, name);
}

QString copyDocumentFile(db::Connection& project, QFile& source, const QString& folder, const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral("..") || name == QStringLiteral("."))
        cannotCreate(QDir(folder).filePath(name));
    const QString target = QDir(folder).filePath(name);
    copyOpened(source, folder, name);
    // What the program put into the folder is the project's own: a delete
    // may take it while it stays as it is now.
    recordOwnedFile(project, target, folder);
    auto guard = std::make_shared<CopyGuard>();
    guard->path = target;
    project.afterCommit([guard] { guard->committed = true; });
    return target;
}

void removeDeadImportScratch(const QString& docPath)
{
    RunFolder::removeDead(docPath, QString::fromLatin1(kImportScratchPrefix));
}

int documentTypeOfExt(const QString& ext)
{
    // The picture kinds the program shows are photos even when the project's
    // list of types lacks them (metafiles, icons); others wait as "Automatic".
    return isViewerPictureExt(ext) ? kPhotoDocType : kAutomaticDocType;
}

void registerFileExt(db::Connection& project, const QString& ext)
{
    // A file without an extension has no type to register.
    if (ext.isEmpty())
        return;
    if (!project.scalar(QStringLiteral("SELECT FILE_EXT_ID FROM FILE_EXT WHERE UCASE(FILE_EXT) = UCASE(?)"),
                        {{{}, ext}})
             .isValid())
        project.exec(QStringLiteral("INSERT INTO FILE_EXT (DOC_TYPE_ID, FILE_EXT) VALUES (?, ?)"),
                     {{{}, documentTypeOfExt(ext)}, {{}, ext}});
}

QString documentExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString documentBaseName(const QString& fileName)
{
    const QString ext = documentExtension(fileName);
    if (ext.isEmpty())
        return fileName;
    QString base = fileName;
    base.remove(ext, Qt::CaseSensitive);
    return base;
}

int IsImageExt(const QString& fileName)
{
    static const QStringList kPictures{QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("TIF"),
                                       QStringLiteral("JPG"), QStringLiteral("JPEG")};
    const QString ext = documentExtension(fileName).mid(1).toUpper();
    return kPictures.contains(ext) ? 1 : 2;
}

bool isThumbnailExt(const QString& ext)
{
    static const QStringList kPictures{QStringLiteral("PNG"), QStringLiteral("BMP"), QStringLiteral("JPG"),
                                       QStringLiteral("JPEG"), QStringLiteral("TIF"), QStringLiteral("TIFF")};
    return kPictures.contains(ext);
}

QString exifDateText(const QDate& date, int dateFormat)
{
    static const char* const kPatterns[] = {"dd.MM.yyyy", "dd-MM-yyyy", "dd/MM/yyyy", "yyyy.MM.dd", "yyyy-MM-dd",
                                            "yyyy/MM/dd", "MM.dd.yyyy", "MM-dd-yyyy", "MM/dd/yyyy"};
    const int f = dateFormat >= 0 && dateFormat <= 8 ? dateFormat : 0;
    return date.toString(QString::fromLatin1(kPatterns[f]));
}

QString documentSafeName(const QString& fileName)
{
    if (!db::isDatabaseFileName(fileName))
        return fileName;
    QString name = fileName;
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name + QStringLiteral(".bin");
}

QString documentTargetName(const QString& folder, const QString& requestedName, qint64 size, bool* reuse,
                           const QString& sourcePath)
{
    if (reuse)
        *reuse = false;
    const QString fileName = documentSafeName(requestedName);
    const QDir dir(folder);
    const QString first = dir.filePath(fileName);
    if (!entryExists(first))
        return fileName;
    if (reuse && !sourcePath.isEmpty()) {
        // The same name and size is not enough: another file of that size
        // would be dropped in favour of the one already there.
        const QFileInfo existing(first);
        if (existing.isFile() && !existing.isSymLink() && existing.size() == size && sameContent(first, sourcePath)) {
            *reuse = true;
            return fileName;
        }
    }
    const QString ext = documentExtension(fileName);
    const QString base = documentBaseName(fileName);
    for (int k = 1;; ++k) {
        const QString candidate = base + QStringLiteral("(Copy %1)").arg(k) + ext;
        if (!entryExists(dir.filePath(candidate)))
            return candidate;
    }
}

QList<int> AddDocumentFiles(db::Connection& project, const DocumentFolder& folder, const QStringList& files,
                            int albumId, const DocumentProgress& progress)
{
    if (folder.path.isEmpty())
        throw Error(QStringLiteral("The project has no documents folder"));
    if (!QDir().mkpath(folder.path))
        throw Error(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder.path)));
    const AddContext cx{project, folder.path, albumId < 1 ? 1 : albumId, folder.jpegQuality};
    const int total = static_cast<int>(files.size());
    QList<int> ids;
    // Pictures read ahead, a few files beyond the one being stored.
    const int ahead = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
    std::deque<std::future<DocumentPicture>> pending;
    int started = 0;
    db::Transaction t(project);
    // No events are processed between files: timers of the calling window
    // must not run while its save transaction is open. The caller's progress
    // dialog repaints through the callback.
    for (const QString& file : files) {
        if (progress && !progress(static_cast<int>(ids.size()), total))
            break;
        while (started < total && started < static_cast<int>(ids.size()) + ahead)
            pending.push_back(readAhead(files[started++], folder.jpegQuality));
        std::future<DocumentPicture> picture = std::move(pending.front());
        pending.pop_front();
        ids.push_back(addOne(cx, file, std::move(picture)));
    }
    t.commit();
    if (progress && ids.size() == total)
        progress(total, total);
    return ids;
}

QList<int> AddDocumentFiles(const QStringList& files, int albumId, const DocumentProgress& progress)
{
    return AddDocumentFiles(dmMain->ADOConnection, {mainState().fProjectDocPath, mainState().JpegQuality}, files,
                            albumId, progress);
}

} // namespace kl
