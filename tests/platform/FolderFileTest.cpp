// The one way to a project's document file: a documents folder that is a
// link, a link among the folders below it or at the file, refused by every
// routine; copies keep holes and refuse what is too large.
#include "platform/core/FolderFile.h"
#include "platform/settings/Registry.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

namespace kl::test {

namespace {

const QByteArray kSecret("-----BEGIN OPENSSH PRIVATE KEY----- not for strangers");

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes the file takes on the disk.
qint64 allocated(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<qint64>(st.st_blocks) * 512;
}

// A sparse file of `size` bytes holding `data` at `at` only, made as
// `truncate -s` makes one; false when the folder's file system keeps no holes.
bool makeSparse(const QString& path, qint64 size, qint64 at, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size) || !f.seek(at) || f.write(data) != data.size())
        return false;
    f.close();
    return allocated(path) < 1024 * 1024;
}

class FolderFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user's own files outside any project.
        ASSERT_TRUE(writeBytes(dir.file(QStringLiteral("home/.ssh/id_rsa")), kSecret));
        // A project whose documents folder is a link to the user's keys.
        QDir().mkpath(dir.file(QStringLiteral("home/Linked")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../.ssh"), dir.file(QStringLiteral("home/Linked/Linked_files"))));
        // A project whose documents folder lies behind a linked folder.
        QDir().mkpath(dir.file(QStringLiteral("home/Behind")));
        QDir().mkpath(dir.file(QStringLiteral("home/elsewhere/Behind_files")));
        ASSERT_TRUE(writeBytes(dir.file(QStringLiteral("home/elsewhere/Behind_files/id_rsa")), kSecret));
        ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere"), dir.file(QStringLiteral("home/Behind/mid"))));
        // A project of its own with links inside its folder.
        ASSERT_TRUE(writeBytes(own(QStringLiteral("photo.jpg")), "the photo itself"));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../.ssh/id_rsa"), own(QStringLiteral("letter.txt"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("../../.ssh"), own(QStringLiteral("keys"))));
        QDir().mkpath(dir.file(QStringLiteral("out")));
    }
    QString own(const QString& name) const { return dir.file(QStringLiteral("home/Own/Own_files/") + name); }
    QString ownFolder() const { return dir.file(QStringLiteral("home/Own/Own_files")); }

    TempDir dir;
};

} // namespace

// Each hostile way to the user's key, through every routine that reaches a
// document file: nothing is read, copied, written or removed through it.
TEST_F(FolderFileTest, NoRoutineGoesThroughALink)
{
    const struct {
        const char* name;
        QString folder;
        QString path;
        FileRefusal why;
    } rows[] = {
        {"the documents folder is a link", dir.file(QStringLiteral("home/Linked/Linked_files")),
         dir.file(QStringLiteral("home/Linked/Linked_files/id_rsa")), FileRefusal::Link},
        {"the file is a link", ownFolder(), own(QStringLiteral("letter.txt")), FileRefusal::Link},
        {"a folder inside is a link", ownFolder(), own(QStringLiteral("keys/id_rsa")), FileRefusal::Outside},
        {"a climb out of the folder", ownFolder(), own(QStringLiteral("../../.ssh/id_rsa")), FileRefusal::Outside},
        {"a file of another folder", ownFolder(), dir.file(QStringLiteral("home/.ssh/id_rsa")), FileRefusal::Outside},
        {"a file that is not there", ownFolder(), own(QStringLiteral("none.jpg")), FileRefusal::Missing},
        {"the folder itself", ownFolder(), ownFolder(), FileRefusal::NotRegular},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(checkInsideFolder(r.path, r.folder), r.why);
        FileRefusal why = FileRefusal::None;
        EXPECT_TRUE(readInsideFolder(r.path, r.folder, -1, &why).isEmpty());
        EXPECT_EQ(why, r.why);
        EXPECT_FALSE(stampInsideFolder(r.path, r.folder));
        const QString target = dir.file(QStringLiteral("out/copy"));
        EXPECT_FALSE(copyInsideFolder(r.path, r.folder, target, &why));
        EXPECT_EQ(why, r.why);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(removeInsideFolder(r.path, r.folder, nullptr, &why));
        EXPECT_EQ(why, r.why);
        EXPECT_EQ(readAll(dir.file(QStringLiteral("home/.ssh/id_rsa"))), kSecret);
    }
    // Nothing is written into a linked documents folder either.
    FileRefusal why = FileRefusal::None;
    EXPECT_FALSE(createInsideFolder(dir.file(QStringLiteral("home/Linked/Linked_files")), QStringLiteral("new.jpg"), &why));
    EXPECT_EQ(why, FileRefusal::Link);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("home/.ssh/new.jpg"))));
    // Nor over an entry that is there, a link included.
    EXPECT_FALSE(createInsideFolder(ownFolder(), QStringLiteral("letter.txt")));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("home/.ssh/id_rsa"))), kSecret);

    // The plain file of a plain folder goes every way.
    EXPECT_EQ(readInsideFolder(own(QStringLiteral("photo.jpg")), ownFolder(), 1024), QByteArray("the photo itself"));
    EXPECT_TRUE(copyInsideFolder(own(QStringLiteral("photo.jpg")), ownFolder(), dir.file(QStringLiteral("out/photo.jpg"))));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("out/photo.jpg"))), QByteArray("the photo itself"));
    std::unique_ptr<QFile> made = createInsideFolder(ownFolder(), QStringLiteral("new.jpg"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->write("new"), 3);
    made.reset();
    EXPECT_TRUE(removeInsideFolder(own(QStringLiteral("new.jpg")), ownFolder()));
    EXPECT_FALSE(QFileInfo::exists(own(QStringLiteral("new.jpg"))));
}

// The folders on the way from a project file's folder to its documents
// folder: none may be a link; elsewhere only the folder itself is looked at.
TEST_F(FolderFileTest, FolderWayTable)
{
    const struct {
        const char* name;
        QString folder;
        QString base;
        FileRefusal why;
    } rows[] = {
        {"its own folder beside the file", ownFolder(), dir.file(QStringLiteral("home/Own")), FileRefusal::None},
        {"the documents folder is a link", dir.file(QStringLiteral("home/Linked/Linked_files")),
         dir.file(QStringLiteral("home/Linked")), FileRefusal::Link},
        {"a folder between is a link", dir.file(QStringLiteral("home/Behind/mid/Behind_files")),
         dir.file(QStringLiteral("home/Behind")), FileRefusal::Link},
        {"a folder elsewhere", dir.file(QStringLiteral("home/elsewhere/Behind_files")), dir.file(QStringLiteral("home/Own")),
         FileRefusal::None},
        {"a linked folder elsewhere", dir.file(QStringLiteral("home/Linked/Linked_files")), dir.file(QStringLiteral("home/Own")),
         FileRefusal::Link},
        {"a folder that is not there", dir.file(QStringLiteral("home/Own/None_files")), dir.file(QStringLiteral("home/Own")),
         FileRefusal::Missing},
        {"a file, not a folder", own(QStringLiteral("photo.jpg")), dir.file(QStringLiteral("home/Own")), FileRefusal::NotRegular},
    };
    for (const auto& r : rows)
        EXPECT_EQ(checkFolderWay(r.folder, r.base), r.why) << r.name;
}

// A file is removed by its stamp only while it is the file that was recorded.
TEST_F(FolderFileTest, RemoveOnlyTheRecordedFile)
{
    const QString photo = own(QStringLiteral("photo.jpg"));
    const std::optional<FileStamp> stamp = stampInsideFolder(photo, ownFolder());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 16);
    const struct {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"rewritten with other bytes", [&] { ASSERT_TRUE(writeBytes(photo, "the camera's new photo")); }},
        {"same size, another time",
         [&] {
             ASSERT_TRUE(writeBytes(photo, "the photo itself"));
             struct utimbuf t {1000000000, 1000000000};
             ASSERT_EQ(::utime(QFile::encodeName(photo).constData(), &t), 0);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.change();
        FileRefusal why = FileRefusal::None;
        EXPECT_FALSE(removeInsideFolder(photo, ownFolder(), &*stamp, &why));
        EXPECT_EQ(why, FileRefusal::Changed);
        EXPECT_TRUE(QFileInfo::exists(photo));
    }
    const std::optional<FileStamp> now = stampInsideFolder(photo, ownFolder());
    ASSERT_TRUE(now);
    EXPECT_TRUE(removeInsideFolder(photo, ownFolder(), &*now));
    EXPECT_FALSE(QFileInfo::exists(photo));
}

// Sparse files: a copy keeps the holes; one over the limit (2 GB unless the
// registry says otherwise) is refused before anything is written.
TEST_F(FolderFileTest, SparseAndLargeCopies)
{
    const QString registry = dir.file(QStringLiteral("registry.ini"));
    const QString previous = Registry::fileName();
    Registry::setFileName(registry);
    struct Restore {
        QString previous;
        ~Restore()
        {
            Registry::setFileName(previous);
            refreshDocumentCopyLimit();
        }
    } restore{previous};
    refreshDocumentCopyLimit();
    EXPECT_EQ(documentCopyLimit(), 2048LL * 1024 * 1024);

    const qint64 gib = 1024LL * 1024 * 1024;
    const struct {
        const char* name;
        qint64 size;       // apparent size
        qint64 at;         // where its only data lies
        int limitMb;       // 0: the default
        bool copied;
    } rows[] = {
        {"10 GiB of holes", 10 * gib, 5 * gib, 0, false},
        {"1 GiB of holes", gib, gib / 2, 0, true},
        {"holes at both ends", 64LL * 1024 * 1024, 0, 0, true},
        {"3 MB over a limit of 2 MB", 3LL * 1024 * 1024, 1024 * 1024, 2, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        {
            Registry reg;
            reg.openKey(QString::fromLatin1(kDocumentCopyLimitKey));
            reg.writeInteger(QString::fromLatin1(kDocumentCopyLimitName), r.limitMb);
        }
        refreshDocumentCopyLimit();
        const QString source = own(QStringLiteral("sparse.bin"));
        QFile::remove(source);
        if (!makeSparse(source, r.size, r.at, "data in the middle"))
            FAIL() << "the temporary folder's file system keeps no holes: set TMPDIR to a folder on one that does (ext4, XFS, Btrfs, tmpfs)";
        const QString target = dir.file(QStringLiteral("out/sparse.bin"));
        QFile::remove(target);
        FileRefusal why = FileRefusal::None;
        EXPECT_EQ(copyInsideFolder(source, ownFolder(), target, &why), r.copied);
        if (!r.copied) {
            EXPECT_EQ(why, FileRefusal::TooLarge);
            EXPECT_FALSE(QFileInfo::exists(target));
            continue;
        }
        EXPECT_EQ(QFileInfo(target).size(), r.size);
        EXPECT_LT(allocated(target), 1024 * 1024);
        QFile copy(target);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        ASSERT_TRUE(copy.seek(r.at));
        EXPECT_EQ(copy.read(18), QByteArray("data in the middle"));
    }
}


namespace {

// The address space this process has mapped now (VmSize), in bytes.
qint64 mappedBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

// A file read under a high limit takes the room of its own size, not of the
// limit: a process with little address space left still reads every small
// picture of a chart.
TEST_F(FolderFileTest, ReadsTakeTheRoomOfTheFileNotOfTheLimit)
{
    const qint64 mapped = mappedBytes();
    ASSERT_GT(mapped, 0);
    const QString larger = own(QStringLiteral("larger.bin"));
    ASSERT_TRUE(writeBytes(larger, QByteArray(3 * 1024 * 1024, 'g')));
    EXPECT_EXIT(
        {
            rlimit room{};
            room.rlim_cur = room.rlim_max = static_cast<rlim_t>(mapped + 96 * 1024 * 1024);
            if (::setrlimit(RLIMIT_AS, &room) != 0)
                std::_Exit(2);
            const qint64 limit = qint64(1) << 30;
            const bool small = readInsideFolder(own(QStringLiteral("photo.jpg")), ownFolder(), limit) == "the photo itself";
            const bool whole = readInsideFolder(larger, ownFolder(), limit).size() == 3 * 1024 * 1024;
            FileRefusal why = FileRefusal::None;
            const bool refused = readInsideFolder(larger, ownFolder(), 1024, &why).isEmpty() && why == FileRefusal::TooLarge;
            std::_Exit(small && whole && refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace kl::test
