// The ZIP wrappers: round trip, listing, single entries, and hostile archives
// that extraction must refuse before it writes anything.
#include "platform/core/Error.h"
#include "platform/zip/ZipArchive.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kl;

namespace {

// Checks the ZIP layer with real files in a temporary folder. Archives come either from createZip
// or, when the writer's own checks would get in the way, straight from libarchive through
// writeRaw; the tests then list, read or extract them and compare names, bytes and access rights.
// A refusal is expected as an Error, and the lines after it look at what is left on disk. The
// tests share only the process umask, which one of them sets and puts back.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A raw archive written without our name checks: one entry per item.
struct RawEntry {
    const char* name;
    int type;            // AE_IFREG, AE_IFDIR, AE_IFLNK
    const char* content; // the file's bytes, or the link target
    bool hardlink = false;
};

// Entries are written in the order given, and the tests rely on that: a harmless first entry shows
// whether extraction had begun before the bad one was found.
void writeRaw(const QString& path, const std::vector<RawEntry>& entries)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    const QByteArray native = QFile::encodeName(path);
    ASSERT_EQ(archive_write_open_filename(a, native.constData()), ARCHIVE_OK);
    for (const RawEntry& r : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, r.name);
        if (r.hardlink) {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, r.content);
            archive_entry_set_size(e, 0);
        } else if (r.type == AE_IFLNK) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, r.content);
            archive_entry_set_size(e, 0);
        } else {
            archive_entry_set_filetype(e, r.type);
            // The size is set before the header goes out and has to match the bytes written after
            // it: "ok" gives 2, a folder 0.
            archive_entry_set_size(e, r.type == AE_IFREG ? static_cast<la_int64_t>(strlen(r.content)) : 0);
        }
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        if (r.type == AE_IFREG && !r.hardlink)
            archive_write_data(a, r.content, strlen(r.content));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

TEST(Zip, RoundTripKeepsNamesFoldersAndBytes)
{
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("Fam_files/a.txt")), "alpha");
    writeFile(dir.file(QStringLiteral("Fam_files/Фото/б.jpg")), QByteArray(70000, 'x'));
    std::vector<zip::Entry> entries{{QStringLiteral("top.txt"), dir.file(QStringLiteral("Fam_files/a.txt"))}};
    for (auto& e : zip::folderEntries(dir.file(QStringLiteral("Fam_files")), QStringLiteral("Fam_files/")))
        entries.push_back(e);
    const QString zipPath = dir.file(QStringLiteral("out.zip"));
    zip::createZip(zipPath, entries);
    EXPECT_FALSE(QFileInfo::exists(zipPath + QStringLiteral(".part")));

    QStringList names;
    for (const auto& info : zip::listEntries(zipPath))
        names << info.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("top.txt"), QStringLiteral("Fam_files/"),
                                  QStringLiteral("Fam_files/a.txt"), QStringLiteral("Fam_files/Фото/"),
                                  QStringLiteral("Fam_files/Фото/б.jpg")}));
    EXPECT_EQ(zip::readEntry(zipPath, QStringLiteral("top.txt")), QByteArray("alpha"));
    EXPECT_THROW(zip::readEntry(zipPath, QStringLiteral("none")), Error);
    // The last argument limits how much may be read: the entry holds 70000 bytes, so a limit of
    // 100 throws instead of returning a shortened file.
    EXPECT_THROW(zip::readEntry(zipPath, QStringLiteral("Fam_files/Фото/б.jpg"), 100), Error);

    const QString out = dir.file(QStringLiteral("x"));
    const QStringList written = zip::extractAll(zipPath, out);
    // Five entries are listed but two are folders, and the returned list counts the three files
    // only.
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(readFile(out + QStringLiteral("/Fam_files/Фото/б.jpg")), QByteArray(70000, 'x'));
}

TEST(Zip, FailedWriteKeepsTheEarlierArchive)
{
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("a.txt")), "a");
    const QString zipPath = dir.file(QStringLiteral("out.zip"));
    zip::createZip(zipPath, {{QStringLiteral("a.txt"), dir.file(QStringLiteral("a.txt"))}});
    const QByteArray before = readFile(zipPath);
    // The two calls fail for different reasons, a source file that does not exist and then an
    // entry name that climbs out with its source in place. Both aim at the existing archive, whose
    // bytes must not change.
    EXPECT_THROW(zip::createZip(zipPath, {{QStringLiteral("b.txt"), dir.file(QStringLiteral("missing.txt"))}}), Error);
    EXPECT_THROW(zip::createZip(zipPath, {{QStringLiteral("../b.txt"), dir.file(QStringLiteral("a.txt"))}}), Error);
    EXPECT_EQ(readFile(zipPath), before);
    EXPECT_FALSE(QFileInfo::exists(zipPath + QStringLiteral(".part")));
}

TEST(Zip, CancelStopsAndLeavesNoFile)
{
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("a.bin")), QByteArray(600000, 'a'));
    const QString zipPath = dir.file(QStringLiteral("out.zip"));
    EXPECT_THROW(zip::createZip(zipPath, {{QStringLiteral("a.bin"), dir.file(QStringLiteral("a.bin"))}},
                                [](qint64, qint64) { return false; }),
                 Error);
    EXPECT_FALSE(QFileInfo::exists(zipPath));
}

TEST(Zip, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    };
    // Each case begins with ok.txt, so an extractor that checked names one by one while writing
    // would already have put it on disk before it met the bad entry.
    const std::vector<Case> cases{
        {"parent part", {{"ok.txt", AE_IFREG, "ok"}, {"../evil.txt", AE_IFREG, "x"}}},
        {"parent part inside", {{"ok.txt", AE_IFREG, "ok"}, {"a/../../evil.txt", AE_IFREG, "x"}}},
        {"absolute name", {{"ok.txt", AE_IFREG, "ok"}, {"/tmp/evil.txt", AE_IFREG, "x"}}},
        {"drive letter", {{"ok.txt", AE_IFREG, "ok"}, {"C:/evil.txt", AE_IFREG, "x"}}},
        {"backslash parent", {{"ok.txt", AE_IFREG, "ok"}, {"..\\evil.txt", AE_IFREG, "x"}}},
        {"symbolic link", {{"ok.txt", AE_IFREG, "ok"}, {"link", AE_IFLNK, "/etc"}}},
        {"link then file through it", {{"ok.txt", AE_IFREG, "ok"}, {"d", AE_IFLNK, "/tmp"}, {"d/evil.txt", AE_IFREG, "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString zipPath = dir.file(QStringLiteral("bad.zip"));
        writeRaw(zipPath, c.entries);
        const QString out = dir.file(QStringLiteral("out"));
        EXPECT_THROW(zip::extractAll(zipPath, out), Error);
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/ok.txt")));
        // From the out folder both "../evil.txt" and "a/../../evil.txt" lead to the temporary
        // folder itself, so a file that slipped out would be found here.
        EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("evil.txt"))));
    }
}

TEST(Zip, DamagedFilesRaiseErrors)
{
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("a.txt")), QByteArray(5000, 'a'));
    const QString good = dir.file(QStringLiteral("good.zip"));
    zip::createZip(good, {{QStringLiteral("a.txt"), dir.file(QStringLiteral("a.txt"))}});
    const QByteArray bytes = readFile(good);
    struct Case {
        const char* what;
        QByteArray content;
    };
    // A ZIP keeps its directory of entries at the end, so a file cut at half its length or after
    // 30 bytes has lost it.
    const std::vector<Case> cases{
        {"empty file", QByteArray()},
        {"not an archive", QByteArray("hello, this is text")},
        {"cut in the middle", bytes.left(bytes.size() / 2)},
        {"only the header", bytes.left(30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QStringLiteral("bad.zip"));
        QFile::remove(path);
        writeFile(path, c.content);
        // The block passes at the first call that throws, so it asks that the three calls together
        // refuse the file, not that each does so alone.
        EXPECT_THROW(
            {
                zip::listEntries(path);
                zip::extractAll(path, dir.file(QStringLiteral("out")));
                zip::readEntry(path, QStringLiteral("a.txt"));
            },
            Error);
    }
    EXPECT_THROW(zip::listEntries(dir.file(QStringLiteral("missing.zip"))), Error);
}

TEST(Zip, EntryNameRules)
{
    for (const char* ok : {"a.txt", "Fam_files/", "Fam_files/x/y.jpg", "имя.txt"})
        EXPECT_TRUE(zip::isSafeEntryName(QString::fromUtf8(ok))) << ok;
    // Refused are the empty name, an absolute path, a drive prefix even without a slash, a
    // backslash, a control character (newline), and empty, "." or ".." parts. A single slash at
    // the end stays allowed, since it marks a folder.
    for (const char* bad : {"", "/a", "../a", "a/../b", "a\\b", "C:x", "a//b", "./a", "a/./b", "a\nb"})
        EXPECT_FALSE(zip::isSafeEntryName(QString::fromUtf8(bad))) << bad;
}

TEST(Zip, BackslashNamesOfOlderArchivesMakeFolders)
{
    test::TempDir dir;
    const QString zipPath = dir.file(QStringLiteral("old.zip"));
    writeRaw(zipPath, {{"Fam.kldb", AE_IFREG, "db"}, {"Fam_files\\", AE_IFDIR, ""},
                       {"Fam_files\\sub\\b.txt", AE_IFREG, "bee"}, {"Fam_files\\Имя.txt", AE_IFREG, "ru"}});
    QStringList names;
    for (const auto& e : zip::listEntries(zipPath))
        names << e.name;
    EXPECT_TRUE(names.contains(QStringLiteral("Fam_files/sub/b.txt")));
    // A lookup uses the forward-slash name too, although the archive stores backslashes and
    // isSafeEntryName refuses them.
    EXPECT_EQ(zip::readEntry(zipPath, QStringLiteral("Fam_files/sub/b.txt")), QByteArray("bee"));
    const QString out = dir.file(QStringLiteral("out"));
    zip::extractAll(zipPath, out);
    EXPECT_EQ(readFile(out + QStringLiteral("/Fam_files/sub/b.txt")), QByteArray("bee"));
    EXPECT_EQ(readFile(out + QStringLiteral("/Fam_files/Имя.txt")), QByteArray("ru"));
    // A drive path written with backslashes is still refused.
    const QString bad = dir.file(QStringLiteral("bad.zip"));
    writeRaw(bad, {{"C:\\evil.txt", AE_IFREG, "x"}});
    EXPECT_THROW(zip::extractAll(bad, dir.file(QStringLiteral("out2"))), Error);
}

// A project's own files come out readable by their owner only and with a rule
// that refuses any other entry; other archives (a site's) keep the umask's rights.
TEST(Zip, OwnerOnlyExtractionAndEntryRule)
{
    test::TempDir dir;
    const QString zipPath = dir.file(QStringLiteral("p.zip"));
    writeRaw(zipPath, {{"p.kldb", AE_IFREG, "db"}, {"p_files/", AE_IFDIR, ""}, {"p_files/sub/a.jpg", AE_IFREG, "a"}});
    // A fixed umask makes the expected rights exact: 0777 without 022 is 0755 for folders, 0666
    // without 022 is 0644 for files. It belongs to the whole process, so it is put back after the
    // last extraction.
    const mode_t before = ::umask(022);
    zip::ExtractLimits own;
    own.ownerOnly = true;
    zip::extractAll(zipPath, dir.file(QStringLiteral("own/deeper")), {}, own);
    zip::extractAll(zipPath, dir.file(QStringLiteral("site")));
    zip::ExtractLimits onlyDb;
    // p.kldb passes this rule and p_files/ does not, so the archive as a whole is refused.
    onlyDb.allowEntry = [](const QString& name) { return name == QLatin1String("p.kldb"); };
    EXPECT_THROW(zip::extractAll(zipPath, dir.file(QStringLiteral("refused")), {}, onlyDb), Error);
    ::umask(before);
    // The mask drops the file type bits. If stat fails, the zeroed struct gives 0, which equals
    // none of the expected modes.
    auto mode = [&](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(dir.file(path)).constData(), &st);
        return st.st_mode & 0777;
    };
    // The folders above the target are made by the extraction as well and get the same rights.
    // writeRaw stored 0644 for p_files/, so 0700 cannot come from the archive.
    for (const char* folder : {"own", "own/deeper", "own/deeper/p_files", "own/deeper/p_files/sub"})
        EXPECT_EQ(mode(QString::fromLatin1(folder)), 0700u) << folder;
    for (const char* file : {"own/deeper/p.kldb", "own/deeper/p_files/sub/a.jpg"})
        EXPECT_EQ(mode(QString::fromLatin1(file)), 0600u) << file;
    EXPECT_EQ(mode(QStringLiteral("site/p_files/sub")), 0755u);
    EXPECT_EQ(mode(QStringLiteral("site/p.kldb")), 0644u);
    // Not even the target folder may exist, so the rule is applied before the first folder is
    // made.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("refused"))));
}
