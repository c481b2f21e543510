#include "exchange/import/MediaFiles.h"

#include "exchange/import/GedcomReader.h"
#include "exchange/import/GedzipPackage.h"
#include "platform/core/FolderFile.h"
#include "platform/shell/Folders.h"
#include "platform/zip/ZipArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <optional>

namespace kl::gedcom {

namespace {

bool at(const QByteArray& head, int offset, const char* magic, int size)
{
    if (head.size() < offset + size)
        return false;
    for (int i = 0; i < size; ++i)
        if (head.at(offset + i) != magic[i])
            return false;
    return true;
}

quint32 le32(const QByteArray& head, int offset)
{
    if (head.size() < offset + 4)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(head.constData() + offset);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

MediaContent pictureOrSound(const QByteArray& h)
{
    const auto byte = [&](int i) { return h.size() > i ? static_cast<uchar>(h[i]) : 0; };
    if (at(h, 0, "\xFF\xD8\xFF", 3) || at(h, 0, "\x89PNG\r\n\x1A\n", 8) || at(h, 0, "GIF87a", 6) || at(h, 0, "GIF89a", 6)
        || at(h, 0, "II*\0", 4) || at(h, 0, "MM\0*", 4) || (at(h, 0, "RIFF", 4) && at(h, 8, "WEBP", 4))
        || at(h, 0, "\0\0\0\x0CjP  ", 8) || at(h, 0, "\xD7\xCD\xC6\x9A", 4)
        || (at(h, 0, "\x01\0\0\0", 4) && at(h, 40, " EMF", 4))
        || ((at(h, 0, "\x01\0\x09\0", 4) || at(h, 0, "\x02\0\x09\0", 4)) && byte(4) == 0))
        return MediaContent::Picture;
    // A bitmap's "BM" alone is two letters of text: its info header size must be one of the known ones.
    if (at(h, 0, "BM", 2)) {
        static const quint32 kInfoSizes[] = {12, 40, 52, 56, 64, 108, 124};
        for (const quint32 size : kInfoSizes)
            if (le32(h, 14) == size)
                return MediaContent::Picture;
    }
    if (at(h, 0, "ID3", 3) || (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) || (at(h, 0, "RIFF", 4) && at(h, 8, "WAVE", 4))
        || at(h, 0, "OggS", 4) || at(h, 0, "fLaC", 4) || (at(h, 0, "FORM", 4) && (at(h, 8, "AIFF", 4) || at(h, 8, "AIFC", 4)))
        || at(h, 0, "MThd", 4) || at(h, 0, "#!AMR", 5))
        return MediaContent::Sound;
    return MediaContent::None;
}

MediaContent videoOrDocument(const QByteArray& h)
{
    if (at(h, 4, "ftyp", 4) || (at(h, 0, "RIFF", 4) && at(h, 8, "AVI ", 4)) || at(h, 0, "\x1A\x45\xDF\xA3", 4)
        || at(h, 0, "\0\0\x01\xBA", 4) || at(h, 0, "\0\0\x01\xB3", 4) || at(h, 0, "FLV\x01", 4)
        || at(h, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8))
        return MediaContent::Video;
    if (at(h, 0, "%PDF-", 5))
        return MediaContent::Pdf;
    // Word, Excel and PowerPoint of old (a compound file), rich text and
    // DjVu scans.
    if (at(h, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) || at(h, 0, "{\\rtf", 5) || at(h, 0, "AT&TFORM", 8))
        return MediaContent::Office;
    // An OpenDocument file starts with its "mimetype" entry, stored.
    if (at(h, 0, "PK\x03\x04", 4) && at(h, 30, "mimetype", 8) && at(h, 38, "application/vnd.oasis.opendocument.", 35))
        return MediaContent::Office;
    return MediaContent::None;
}

// An Office Open XML file: a ZIP with its content types and a document part,
// told from its first entries (a stranger's ZIP may list millions).
bool isOfficeZip(const QString& path, const std::atomic_bool* cancel)
{
    try {
        bool types = false;
        bool part = false;
        int seen = 0;
        QElapsedTimer clock;
        clock.start();
        zip::visitEntries(path, [&](const zip::EntryInfo& e) {
            types = types || e.name == QLatin1String("[Content_Types].xml");
            part = part || e.name.startsWith(QLatin1String("word/")) || e.name.startsWith(QLatin1String("xl/"))
                   || e.name.startsWith(QLatin1String("ppt/"));
            return !(types && part) && ++seen < kMaxOfficeEntries && !(cancel && *cancel)
                   && !clock.hasExpired(kOfficeCheckMs);
        });
        return types && part;
    } catch (const std::exception&) {
        return false;
    }
}

QString canonicalFolder(const QString& folder)
{
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

bool hiddenName(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

// Whether the canonical `path` is the GEDCOM file's own (see lookUpMedia):
// it came with the file, from the archive it or its media were unpacked
// from, or lies in the folder the user chose for the file's media. Lying
// beside the file, or below a folder named like it, proves nothing: a
// stranger's file is saved among the user's own.
bool isBelow(const QString& folder, const QString& path)
{
    const QString c = canonicalFolder(folder);
    return !c.isEmpty() && path.startsWith(c == QLatin1String("/") ? c : c + QLatin1Char('/'));
}

bool ownFile(const MediaFolders& f, const QString& path)
{
    return isBelow(f.mediaFolder, path) || isBelow(f.outsideFolder, path);
}

class Resolver {
public:
    Resolver(const MediaFolders& f, const QString& ref)
        : f_(f)
        , ref_(ref)
        , gedFolder_(QFileInfo(f.gedcomPath).absolutePath())
    {
    }

    MediaLookup run();

private:
    MediaLookup status(MediaLookup::Status s)
    {
        m_.status = s;
        return m_;
    }
    MediaLookup refused(MediaLookup::Why why)
    {
        m_.why = why;
        return status(MediaLookup::Refused);
    }
    MediaLookup found(const QString& path, bool byName)
    {
        if (contentOf(path) == MediaContent::None)
            return refused(MediaLookup::NotMedia);
        m_.path = path;
        m_.byName = byName;
        m_.outside = !ownFile(f_, path);
        m_.inChosenFolder = !isBelow(f_.mediaFolder, path) && isBelow(f_.outsideFolder, path);
        return status(MediaLookup::Found);
    }
    MediaContent contentOf(const QString& path)
    {
        if (!f_.cache)
            return mediaContentOf(path, f_.cancel);
        const auto known = f_.cache->constFind(path);
        if (known != f_.cache->constEnd())
            return *known;
        const MediaContent kind = mediaContentOf(path, f_.cancel);
        // A check cut short by the cancel is not kept as the file's answer.
        if (!(f_.cancel && *f_.cancel))
            f_.cache->insert(path, kind);
        return kind;
    }
    // A file not where the reference says (a path of the machine the file
    // was written on) is looked for by its name in the folder the user gave
    // and beside the file, never below or above them.
    MediaLookup byName(const QString& path, bool wasRefused);

    const MediaFolders& f_;
    const QString ref_;
    const QString gedFolder_;
    MediaLookup m_;
};

MediaLookup Resolver::byName(const QString& path, bool wasRefused)
{
    // Either separator: files written on Windows name "C:\\Photos\\a.jpg".
    static const QRegularExpression kSeparators(QStringLiteral("[/\\\\]"));
    const QString name = path.section(kSeparators, -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return wasRefused ? refused(MediaLookup::Outside) : status(MediaLookup::Missing);
    if (hiddenName(name))
        return refused(MediaLookup::Hidden);
    for (const QString& root : {f_.outsideFolder, gedFolder_}) {
        const QString canonicalRoot = canonicalFolder(root);
        if (canonicalRoot.isEmpty() || m_.lookedIn.contains(canonicalRoot))
            continue;
        m_.lookedIn << canonicalRoot;
        const QFileInfo there(canonicalRoot + QLatin1Char('/') + name);
        if (there.isSymLink() || !there.isFile() || there.canonicalPath() != canonicalRoot)
            continue;
        return found(there.canonicalFilePath(), true);
    }
    return wasRefused ? refused(MediaLookup::Outside) : status(MediaLookup::NotFoundIn);
}

MediaLookup Resolver::run()
{
    const QString lower = ref_.toLower();
    if (ref_.isEmpty())
        return m_;
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))
        || lower.startsWith(QLatin1String("www.")))
        return status(MediaLookup::Web);
    // The folder a reference is read against.
    QString base = gedFolder_;
    QString rest = ref_;
    if (lower.startsWith(QLatin1String("stg:"))) {
        base = QDir(gedFolder_).filePath(QFileInfo(f_.gedcomPath).completeBaseName());
        rest = ref_.mid(4);
    } else if (lower.startsWith(QLatin1String("arc:"))) {
        if (f_.mediaFolder.isEmpty())
            return status(MediaLookup::Missing);
        base = f_.mediaFolder;
        rest = ref_.mid(4);
    } else if (lower.startsWith(QLatin1String("rel:"))) {
        rest = ref_.mid(4);
    } else if (QRegularExpression(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:")).match(ref_).hasMatch()) {
        // Any other address (ftp:, file:, javascript:...) fetches nothing.
        return refused(MediaLookup::Outside);
    }
    // A backslash parts folders in a path written on Windows, relative ones
    // too: "photos\anna.jpg" names a file of the folder "photos" beside the file.
    const QString p = QString(rest).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = QDir::isAbsolutePath(p) || (p.size() > 1 && p[1] == QLatin1Char(':'));
    const QString path = absolute ? QDir::cleanPath(p) : QDir::cleanPath(QDir(base).filePath(p));
    if (path.isEmpty())
        return status(MediaLookup::Missing);
    // Only a file below one of the allowed folders, reached without a link
    // and through no hidden folder.
    for (const QString& root : {gedFolder_, f_.mediaFolder, f_.outsideFolder}) {
        const QString canonicalRoot = canonicalFolder(root);
        if (canonicalRoot.isEmpty())
            continue;
        const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
        if (!path.startsWith(cleanRoot + QLatin1Char('/')))
            continue;
        const QStringList steps = path.mid(cleanRoot.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString way = cleanRoot;
        bool link = false;
        for (const QString& step : steps) {
            if (hiddenName(step))
                return refused(MediaLookup::Hidden);
            way += QLatin1Char('/') + step;
            link = link || QFileInfo(way).isSymLink();
        }
        if (link)
            return byName(path, true);
        const QFileInfo there(path);
        if (!there.exists())
            return byName(path, false);
        if (!there.isFile() || !there.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
            return byName(path, true);
        return found(there.canonicalFilePath(), false);
    }
    return byName(path, QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

} // namespace

MediaContent mediaContentOf(QFile& file, const std::atomic_bool* cancel)
{
    const QByteArray head = file.read(128);
    const MediaContent kind = pictureOrSound(head);
    if (kind != MediaContent::None)
        return kind;
    const MediaContent other = videoOrDocument(head);
    if (other != MediaContent::None)
        return other;
    if (!at(head, 0, "PK\x03\x04", 4))
        return MediaContent::None;
    // The entries are read from the file already opened: a file opened inside
    // its folder has no name of its own, and its path may since name another.
    const QString opened = file.handle() >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(file.handle()) : file.fileName();
    return isOfficeZip(opened, cancel) ? MediaContent::Office : MediaContent::None;
}

MediaContent mediaContentOf(const QString& path, const std::atomic_bool* cancel)
{
    // The last part is opened without following a link.
    const std::unique_ptr<QFile> file = openInsideFolder(path, QString());
    return file ? mediaContentOf(*file, cancel) : MediaContent::None;
}

bool holdsUsersFiles(const QString& folder)
{
    const QString c = canonicalFolder(folder);
    if (c.isEmpty())
        return false;
    const auto atOrAbove = [&c](const QString& mine) {
        const QString m = canonicalFolder(mine);
        return !m.isEmpty() && (m == c || c == QLatin1String("/") || m.startsWith(c + QLatin1Char('/')));
    };
    const QString documents = canonicalFolder(shell::documentsDir());
    // The documents folder itself is not "above" it.
    return atOrAbove(QDir::homePath()) || (c != documents && atOrAbove(shell::documentsDir()));
}

MediaLookup lookUpMedia(const MediaFolders& folders, const QString& reference)
{
    return Resolver(folders, reference.trimmed()).run();
}

QStringList outsideMediaFiles(const QString& gedcomFile, const QString& outsideFolder, const QString& chosenCodePage,
                              const std::atomic_bool* cancel, MediaContentCache* cache, const QString& unpackInto)
{
    QStringList out;
    QSet<QString> seen;
    // A GEDZIP package is asked about as the import reads it: unpacked, what
    // it holds its own.
    std::optional<QTemporaryDir> unpacked;
    QString gedcom = gedcomFile;
    QString packageFolder;
    if (isZipFile(gedcomFile)) {
        try {
            if (unpackInto.isEmpty())
                unpacked.emplace();
            packageFolder = unpackInto.isEmpty() ? unpacked->filePath(QStringLiteral("package")) : unpackInto;
            gedcom = unpackGedzip(gedcomFile, packageFolder, {}, cancel);
        } catch (const std::exception&) {
            return out; // refused by the import too
        }
    }
    QFile file(gedcom);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    MediaContentCache own;
    const MediaFolders folders{QFileInfo(gedcom).absoluteFilePath(), packageFolder, outsideFolder, cache ? cache : &own, cancel};
    const auto cancelled = [cancel] { return cancel && *cancel; };
    try {
        GedcomRowReader reader(file, chosenCodePage);
        std::vector<GedcomRow> rows;
        while (!cancelled() && reader.next(rows)) {
            // The header's FILE is the name of the GEDCOM file itself.
            if (rows.empty() || rows.front().tag == QLatin1String("HEAD"))
                continue;
            for (const GedcomRow& row : rows) {
                if (row.tag != QLatin1String("FILE"))
                    continue;
                const MediaLookup m = lookUpMedia(folders, row.value.toString());
                if (m.status == MediaLookup::Found && m.outside && !seen.contains(m.path)) {
                    seen.insert(m.path);
                    out << m.path;
                }
            }
        }
    } catch (const std::exception&) {
        // Not a GEDCOM file: the import refuses it, and copies nothing.
    }
    return cancelled() ? QStringList() : out;
}

} // namespace kl::gedcom
