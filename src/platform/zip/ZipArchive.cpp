/*
 * Packs files from disk into ZIP archives, and lists, reads and unpacks such archives, through
 * libarchive. The reading calls each open their own handle with openRead and take names from
 * entryName, so a listed name can be given back to readEntry. createZip fills a side file, closes
 * it and only then puts it in the target's place. extractAll goes through the archive twice, first
 * to judge the listed headers and then to write, with the name checks repeated on the second pass.
 * It notes the folders and files it makes, so that a failure can take back just those.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace kl::zip {

namespace {

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
// archive_write_free also closes an archive that is still open, but its result is dropped here;
// createZip therefore closes by hand to learn of a late write error.
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadPtr = std::unique_ptr<archive, ReadDeleter>;
using WritePtr = std::unique_ptr<archive, WriteDeleter>;

// libarchive has no text when it recorded no error, hence the fallback. The text belongs to the
// handle, so it is copied here while the handle still lives.
QString errorText(archive* a)
{
    const char* s = archive_error_string(a);
    return s ? QString::fromUtf8(s) : QStringLiteral("unknown error");
}

// The handle has an owner from the first line on, so the throw below frees it too. ZIP is the one
// format enabled, while an outer compression that libarchive knows is unwrapped first.
ReadPtr openRead(const QString& path)
{
    ReadPtr a(archive_read_new());
    archive_read_support_format_zip(a.get());
    archive_read_support_filter_all(a.get());
    // Names without the UTF-8 flag are read as the code page most ZIP tools of
    // our users write (the OEM code page of Russian Windows).
    archive_read_set_options(a.get(), "zip:hdrcharset=CP866");
    const QByteArray native = QFile::encodeName(path);
    if (archive_read_open_filename(a.get(), native.constData(), 64 * 1024) != ARCHIVE_OK)
        throw Error(QStringLiteral("The archive %1 cannot be read: %2").arg(path, errorText(a.get())));
    return a;
}

// Falls back to the stored bytes in the local encoding when there is no UTF-8 form. With neither,
// the result is empty, which isSafeEntryName refuses, so an entry without a name stops extractAll.
QString rawEntryName(archive_entry* e)
{
    if (const char* u = archive_entry_pathname_utf8(e))
        return QString::fromUtf8(u);
    if (const char* p = archive_entry_pathname(e))
        return QString::fromLocal8Bit(p);
    return {};
}

// Archives of the older program name entries with "\": read as "/", so that
// they make sub-folders (and "C:\x" is seen as the drive path it is).
QString entryName(archive_entry* e)
{
    // The backslashes go first, so that "a\" with an added "/" has become "a//" when the loop runs
    // and ends as "a/". Double slashes inside a name stay, and isSafeEntryName refuses them.
    QString name = rawEntryName(e).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A folder entry "a\" may come with the writing tool's own "/" appended.
    while (name.endsWith(QStringLiteral("//")))
        name.chop(1);
    return name;
}

// A hard link keeps its target in a field of its own and need not show in the file type, so the
// type alone would miss it.
bool isLinkEntry(archive_entry* e)
{
    const auto type = archive_entry_filetype(e);
    return type == AE_IFLNK || archive_entry_hardlink(e) != nullptr || archive_entry_symlink(e) != nullptr;
}

// Type 0 means that the header gives no type. Such an entry passes and is unpacked as a file,
// unless its name ends in "/".
bool isSpecialEntry(archive_entry* e)
{
    const auto type = archive_entry_filetype(e);
    return type != 0 && type != AE_IFREG && type != AE_IFDIR;
}

} // namespace

bool isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // Refuses a colon in second place whatever stands before it: "C:/x" and "C:x" fail, and so
    // does a plain name such as "a:b".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // "a/b/" splits into "a", "b" and an empty last part, which is let through; "a//b" has its
    // empty part in the middle and is refused. Dots are compared as whole parts, so "a..b" passes.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts.at(i);
        if (p == QLatin1String("..") || p == QLatin1String("."))
            return false;
        // Only a folder entry's trailing "/" may leave an empty part.
        if (p.isEmpty() && i != parts.size() - 1)
            return false;
    }
    return true;
}

// The prefix is put before the relative path as it stands: with the prefix "docs/", the file
// a/b.txt below the folder is named "docs/a/b.txt".
std::vector<Entry> folderEntries(const QString& folder, const QString& prefix)
{
    std::vector<Entry> out;
    const QDir root(folder);
    // Without the FollowSymlinks flag the iterator does not go down into linked folders; the
    // isSymLink test below then drops the link itself.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink())
            continue;
        const QString rel = root.relativeFilePath(fi.filePath());
        if (fi.isDir())
            out.push_back({prefix + rel + QLatin1Char('/'), QString()});
        else if (fi.isFile())
            out.push_back({prefix + rel, fi.filePath()});
    }
    // Byte order of the UTF-8 names, as archive tools list them.
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.name.toUtf8() < b.name.toUtf8(); });
    // The folder's own entry needs one closing slash, so the prefixes "docs" and "docs/" both give
    // "docs/" here. Its empty source path is what marks it as a folder for createZip.
    if (!prefix.isEmpty())
        out.insert(out.begin(), Entry{prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/'), {}});
    return out;
}

void createZip(const QString& target, const std::vector<Entry>& entries, const Progress& progress)
{
    // All names are checked before the disk is touched, so a refused name leaves an earlier
    // archive as it was.
    for (const Entry& e : entries)
        if (!isSafeEntryName(e.name))
            throw Error(QStringLiteral("The archive entry name %1 is not allowed").arg(e.name));
    // Used for the progress call alone. The sizes are taken again when the files are opened, so a
    // file that changes in between can make the bytes done end above or below this total.
    qint64 total = 0;
    for (const Entry& e : entries)
        if (!e.sourcePath.isEmpty())
            total += QFileInfo(e.sourcePath).size();

    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    bool done = false;
    // Declared before the writer's block, so that on a throw the writer is freed and its file
    // closed before this destructor removes it; Windows does not delete a file that is open.
    // `done` is held by reference, so its value at the end of the call counts.
    struct Cleanup {
        const QString& part;
        bool& done;
        ~Cleanup()
        {
            if (!done)
                QFile::remove(part);
        }
    } cleanup{part, done};

    {
        WritePtr a(archive_write_new());
        archive_write_set_format_zip(a.get());
        archive_write_set_options(a.get(), "zip:compression=deflate,zip:hdrcharset=UTF-8");
        const QByteArray native = QFile::encodeName(part);
        if (archive_write_open_filename(a.get(), native.constData()) != ARCHIVE_OK)
            throw Error(QStringLiteral("The archive %1 cannot be created: %2").arg(target, errorText(a.get())));
        qint64 doneBytes = 0;
        QByteArray buffer(256 * 1024, Qt::Uninitialized);
        for (const Entry& e : entries) {
            std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
            const QByteArray name = e.name.toUtf8();
            archive_entry_set_pathname_utf8(entry.get(), name.constData());
            if (e.sourcePath.isEmpty()) {
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                archive_entry_set_perm(entry.get(), 0755);
                archive_entry_set_size(entry.get(), 0);
                archive_entry_set_mtime(entry.get(), QDateTime::currentSecsSinceEpoch(), 0);
                if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
                    throw Error(QStringLiteral("The archive %1 cannot be written: %2").arg(target, errorText(a.get())));
                continue;
            }
            // Opened as a plain file without following a link: an entry swapped
            // for a link since the folder was listed is not read through it.
            FileRefusal why = FileRefusal::None;
            const std::unique_ptr<QFile> opened = openInsideFolder(e.sourcePath, e.insideFolder, &why);
            if (!opened)
                throw Error(QStringLiteral("The file %1 cannot be read: %2").arg(e.sourcePath, QString::fromLatin1(refusalName(why))));
            QFile& in = *opened;
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            // The header goes out before the data, so the size must be known here. It comes from
            // the opened file, and the loop below writes just that many bytes.
            archive_entry_set_size(entry.get(), in.size());
            archive_entry_set_mtime(entry.get(), in.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch(), 0);
            if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
                throw Error(QStringLiteral("The archive %1 cannot be written: %2").arg(target, errorText(a.get())));
            // A file of 600 KiB may go in reads of 256, 256 and 88 KiB. Bytes added to the file
            // since the header are left out; a file that became shorter makes read return 0 and
            // ends in an error. An empty file skips the loop and reports no progress.
            qint64 left = in.size();
            while (left > 0) {
                const qint64 n = in.read(buffer.data(), std::min<qint64>(buffer.size(), left));
                if (n <= 0)
                    throw Error(QStringLiteral("The file %1 cannot be read: %2").arg(e.sourcePath, in.errorString()));
                if (archive_write_data(a.get(), buffer.constData(), static_cast<size_t>(n)) != n)
                    throw Error(QStringLiteral("The archive %1 cannot be written: %2").arg(target, errorText(a.get())));
                left -= n;
                doneBytes += n;
                if (progress && !progress(doneBytes, total))
                    throw Error(QStringLiteral("cancelled"));
            }
        }
        // Closing writes the central directory of the ZIP, so a full disk may show only here.
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            throw Error(QStringLiteral("The archive %1 cannot be written: %2").arg(target, errorText(a.get())));
    }
    // QFile::rename does not replace an existing file, so the old archive has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw Error(QStringLiteral("The file %1 cannot be replaced").arg(target));
    if (!QFile::rename(part, target))
        throw Error(QStringLiteral("The archive %1 cannot be created").arg(target));
    done = true;
}

void visitEntries(const QString& path, const std::function<bool(const EntryInfo& entry)>& visit)
{
    ReadPtr a = openRead(path);
    archive_entry* e = nullptr;
    int r;
    // ARCHIVE_WARN still delivers a usable entry, so the loop goes on. Leaving it with anything
    // but ARCHIVE_EOF means a read error and not the end of the archive.
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        EntryInfo info;
        info.name = entryName(e);
        info.size = archive_entry_size(e);
        info.isDir = archive_entry_filetype(e) == AE_IFDIR;
        info.isLink = isLinkEntry(e);
        // Stopping here passes over the end check below, so a caller that stops early does not
        // learn of damage further on.
        if (!visit(info))
            return;
        archive_read_data_skip(a.get());
    }
    if (r != ARCHIVE_EOF)
        throw Error(QStringLiteral("The archive %1 cannot be read: %2").arg(path, errorText(a.get())));
}

std::vector<EntryInfo> listEntries(const QString& path)
{
    std::vector<EntryInfo> out;
    visitEntries(path, [&out](const EntryInfo& info) {
        out.push_back(info);
        return true;
    });
    return out;
}

QByteArray readEntry(const QString& path, const QString& name, qint64 maxBytes)
{
    ReadPtr a = openRead(path);
    archive_entry* e = nullptr;
    int r;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        // Compared in entryName's form, so "a/b" also finds an entry stored as "a\b". The first
        // match is returned; a later entry of the same name is not reached.
        if (entryName(e) != name) {
            archive_read_data_skip(a.get());
            continue;
        }
        QByteArray out;
        char buf[64 * 1024];
        la_ssize_t n;
        while ((n = archive_read_data(a.get(), buf, sizeof buf)) > 0) {
            // Tested before the append: with maxBytes 100 and 90 bytes held, a block of 20 throws,
            // while a block of 10 still fits.
            if (out.size() + n > maxBytes)
                throw Error(QStringLiteral("The archive entry %1 is too large").arg(name));
            out.append(buf, static_cast<qsizetype>(n));
        }
        if (n < 0)
            throw Error(QStringLiteral("The archive entry %1 cannot be read: %2").arg(name, errorText(a.get())));
        return out;
    }
    if (r != ARCHIVE_EOF)
        throw Error(QStringLiteral("The archive %1 cannot be read: %2").arg(path, errorText(a.get())));
    throw Error(QStringLiteral("The archive %1 has no entry %2").arg(path, name));
}

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// Makes `path` and its missing parents, noting each folder made.
bool makeFolders(const QString& path, QStringList& made, bool ownerOnly)
{
    if (QFileInfo(path).isDir())
        return true;
    // Climbs to the first existing folder and makes the missing ones on the way back, so `made`
    // lists parents first: with only /a present, /a/b/c adds /a/b and then /a/b/c. The root is its
    // own parent, which ends the climb.
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeFolders(parent, made, ownerOnly))
        return false;
    // A failed mkdir still counts as success when the folder is there by now, made by someone
    // else. It is then not noted in `made`, so the cleanup of extractAll leaves it alone.
    if (!(ownerOnly ? QDir().mkdir(path, kOwnerFolder) : QDir().mkdir(path)))
        return QFileInfo(path).isDir();
    made << path;
    return true;
}

} // namespace

QStringList extractAll(const QString& path, const QString& folder, const Progress& progress, const ExtractLimits& limits,
                       QStringList* madeFolders)
{
    // First pass: refuse the whole archive before anything is written.
    qint64 total = 0;
    const std::vector<EntryInfo> listed = listEntries(path);
    // A negative limit counts as 0; cast straight to size_t it would become a huge number and let
    // every archive through.
    if (listed.size() > size_t(std::max(0, limits.maxEntries)))
        throw Error(QStringLiteral("The archive %1 has more than %2 entries").arg(path).arg(limits.maxEntries));
    for (const EntryInfo& info : listed) {
        if (info.isLink)
            throw Error(QStringLiteral("The archive entry %1 is a link").arg(info.name));
        if (!isSafeEntryName(info.name) || (limits.allowEntry && !limits.allowEntry(info.name)))
            throw Error(QStringLiteral("The archive entry name %1 is not allowed").arg(info.name));
        // These are the sizes the headers claim, and they feed the progress call only. The byte
        // limit counts what is really unpacked.
        total += std::max<qint64>(0, info.size);
    }
    QStringList made;
    QStringList writtenPaths;
    QStringList written;
    try {
        if (!makeFolders(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), made, limits.ownerOnly))
            throw Error(QStringLiteral("The folder %1 cannot be created").arg(folder));
        // Taken after the folder is made, as canonicalFilePath is empty for a missing path. The
        // closing slash keeps neighbours out of the startsWith test below: /data/out2/ does not
        // start with /data/out/.
        const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
        qint64 maxBytes = limits.maxTotalBytes;
        const QStorageInfo storage(root);
        // With a limit of 4 GiB, 1 GiB to keep and 3 GiB available, maxBytes becomes 2 GiB. When
        // less is available than must be kept it is 0, and the first unpacked byte stops the run.
        if (storage.isValid() && storage.bytesAvailable() >= 0)
            maxBytes = std::min(maxBytes, std::max<qint64>(0, storage.bytesAvailable() - limits.keepFreeBytes));

        ReadPtr a = openRead(path);
        archive_entry* e = nullptr;
        qint64 doneBytes = 0;
        int entries = 0;
        int r;
        while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
            const QString name = entryName(e);
            if (++entries > limits.maxEntries)
                throw Error(QStringLiteral("The archive %1 has more than %2 entries").arg(path).arg(limits.maxEntries));
            if (isLinkEntry(e) || isSpecialEntry(e))
                throw Error(QStringLiteral("The archive entry %1 is a link").arg(name));
            if (!isSafeEntryName(name) || (limits.allowEntry && !limits.allowEntry(name)))
                throw Error(QStringLiteral("The archive entry name %1 is not allowed").arg(name));
            const bool dir = archive_entry_filetype(e) == AE_IFDIR || name.endsWith(QLatin1Char('/'));
            const QString target = root + name;
            const QString parent = QDir::cleanPath(dir ? target : QFileInfo(target).path());
            if (!makeFolders(parent, made, limits.ownerOnly))
                throw Error(QStringLiteral("The folder %1 cannot be created").arg(parent));
            // A link already on disk must not lead the files out of the folder.
            const QString canonicalParent = QFileInfo(parent).canonicalFilePath() + QLatin1Char('/');
            if (!canonicalParent.startsWith(root))
                throw Error(QStringLiteral("The archive entry %1 leaves the folder").arg(name));
            if (dir) {
                archive_read_data_skip(a.get());
                continue;
            }
            if (QFileInfo(target).isSymLink())
                throw Error(QStringLiteral("The archive entry %1 leaves the folder").arg(name));
            // Never over a file this call did not write: what a failure removes
            // is only ever its own.
            const bool again = writtenPaths.contains(target);
            QFile out(target);
            const QIODevice::OpenMode mode =
                again ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::NewOnly;
            if (!(limits.ownerOnly ? out.open(mode, kOwnerFile) : out.open(mode)))
                throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
            // Noted before any data is written, so that a half-written file is removed too.
            if (!again)
                writtenPaths << target;
            // The position in the packed file before this entry's data; the difference to it is
            // what this entry alone has used up.
            const la_int64_t readAtStart = archive_filter_bytes(a.get(), -1);
            qint64 entryBytes = 0;
            char buf[64 * 1024];
            la_ssize_t n;
            while ((n = archive_read_data(a.get(), buf, sizeof buf)) > 0) {
                if (doneBytes + n > maxBytes)
                    throw Error(QStringLiteral("The archive %1 unpacks to more than %2 bytes (the limit of one extraction "
                                               "or the free space)")
                                    .arg(path)
                                    .arg(maxBytes));
                entryBytes += n;
                if (entryBytes > limits.ratioFromBytes) {
                    // 2 MiB unpacked from 10 KiB read gives 204 and is refused at a limit of 100.
                    // The floor of 1 prevents a division by zero while the count has not moved.
                    const qint64 packed = std::max<qint64>(1, archive_filter_bytes(a.get(), -1) - readAtStart);
                    if (entryBytes / packed > limits.maxRatio)
                        throw Error(QStringLiteral("The archive entry %1 expands more than %2 times").arg(name).arg(limits.maxRatio));
                }
                if (out.write(buf, n) != n)
                    throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
                doneBytes += n;
                if (progress && !progress(doneBytes, total))
                    throw Error(QStringLiteral("cancelled"));
            }
            if (n < 0)
                throw Error(QStringLiteral("The archive entry %1 cannot be read: %2").arg(name, errorText(a.get())));
            written << name;
        }
        if (r != ARCHIVE_EOF)
            throw Error(QStringLiteral("The archive %1 cannot be read: %2").arg(path, errorText(a.get())));
    } catch (...) {
        // Only what this call wrote and made goes.
        for (const QString& f : std::as_const(writtenPaths))
            QFile::remove(f);
        // Goes backwards because a folder must be empty before rmdir takes it, so children come
        // before parents. The open file and the reader were already destroyed when the handler was
        // entered.
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            QDir().rmdir(*it);
        throw;
    }
    // Filled on success only; after a throw the caller's list is unchanged.
    if (madeFolders)
        *madeFolders = made;
    return written;
}

} // namespace kl::zip
