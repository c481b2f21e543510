// Deleting a document or a project deletes only the files the project put
// into its documents folder, unchanged since; copies into the folder keep
// holes, refuse what is too large, and never go through a linked folder.
#include "DocumentFilesFixture.h"

#include "database/documents/DeleteDoc.h"
#include "database/projects/KeptFiles.h"
#include "database/projects/ProjectDelete.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/settings/Registry.h"

#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <utime.h>

namespace kl::test {

namespace {

class OwnedFilesTest : public DocumentFilesTest {
public:
    void removeDoc(int id)
    {
        db::Transaction t(conn());
        deleteDocument(conn(), id, docs);
        t.commit();
    }
    int rowFor(const QString& name)
    {
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH) VALUES (1, ?, ?, ?)"),
             {{{}, name}, {{}, name}, {{}, QDir(docs).filePath(name)}});
        return static_cast<int>(conn().lastInsertId());
    }
    static void setTime(const QString& path, time_t when)
    {
        struct utimbuf t {when, when};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &t), 0);
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// What became of a document's file after the program added it says whether
// deleting the document deletes it.
TEST_F(OwnedFilesTest, DeleteDocumentTakesOnlyWhatTheProgramAddedUnchanged)
{
    ASSERT_TRUE(writeBytes(tempDir->file(QStringLiteral("home/.ssh/id_rsa")), "the user's key"));
    const struct {
        const char* name;
        std::function<int(OwnedFilesTest&)> make; // the document's id; its file is docs/<name>.txt
        bool deleted;
    } rows[] = {
        {"added", [](OwnedFilesTest& t) { return t.add({t.src(QStringLiteral("added.txt"), "doc")}).value(0); }, true},
        {"rewritten", [](OwnedFilesTest& t) {
             const int id = t.add({t.src(QStringLiteral("rewritten.txt"), "doc")}).value(0);
             EXPECT_TRUE(writeBytes(QDir(t.docs).filePath(QStringLiteral("rewritten.txt")), "the user's own text now"));
             return id;
         }, false},
        {"touched", [](OwnedFilesTest& t) {
             const int id = t.add({t.src(QStringLiteral("touched.txt"), "doc")}).value(0);
             setTime(QDir(t.docs).filePath(QStringLiteral("touched.txt")), 1000000000);
             return id;
         }, false},
        {"camera", [](OwnedFilesTest& t) {
             // A row names a file the program never put there; the camera writes it later.
             t.add({t.src(QStringLiteral("first.txt"), "first")});
             const int id = t.rowFor(QStringLiteral("camera.txt"));
             EXPECT_TRUE(writeBytes(QDir(t.docs).filePath(QStringLiteral("camera.txt")), "a new photo"));
             return id;
         }, false},
        {"swapped", [](OwnedFilesTest& t) {
             // Replaced by a link to the user's key under the same name.
             const int id = t.add({t.src(QStringLiteral("swapped.txt"), "doc")}).value(0);
             const QString path = QDir(t.docs).filePath(QStringLiteral("swapped.txt"));
             QFile::remove(path);
             EXPECT_TRUE(QFile::link(t.tempDir->file(QStringLiteral("home/.ssh/id_rsa")), path));
             return id;
         }, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const int id = r.make(*this);
        ASSERT_GT(id, 0);
        const QString file = QDir(docs).filePath(QString::fromLatin1(r.name) + QStringLiteral(".txt"));
        removeDoc(id);
        EXPECT_EQ(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), !r.deleted);
        EXPECT_EQ(count(QStringLiteral("DOC WHERE DOC_ID = ") + QString::number(id)), 0);
    }
    EXPECT_EQ(readAll(tempDir->file(QStringLiteral("home/.ssh/id_rsa"))), QByteArray("the user's key"));
}

// A project stored before it kept a record deletes its documents' files as it
// always did, also after a first new document makes the record.
TEST_F(OwnedFilesTest, AProjectStoredBeforeTheRecordKeepsWorking)
{
    ASSERT_TRUE(writeBytes(QDir(docs).filePath(QStringLiteral("old.txt")), "old"));
    const int old = rowFor(QStringLiteral("old.txt"));
    const int added = add({src(QStringLiteral("new.txt"), "new")}).value(0);
    EXPECT_EQ(count(QStringLiteral("OWN_FILE")), 2);
    removeDoc(old);
    removeDoc(added);
    EXPECT_FALSE(inDocs(QStringLiteral("old.txt")));
    EXPECT_FALSE(inDocs(QStringLiteral("new.txt")));
}

// A documents folder that is a link takes no copy and gives nothing to a delete.
TEST_F(OwnedFilesTest, ALinkedDocumentsFolderTakesNoCopy)
{
    const QString outside = tempDir->file(QStringLiteral("home/Pictures"));
    ASSERT_TRUE(writeBytes(outside + QStringLiteral("/holiday.txt"), "the user's"));
    ASSERT_TRUE(QFile::link(outside, docs));
    EXPECT_THROW(add({src(QStringLiteral("holiday.txt"), "doc")}), Error);
    const int id = rowFor(QStringLiteral("holiday.txt"));
    removeDoc(id);
    EXPECT_EQ(readAll(outside + QStringLiteral("/holiday.txt")), QByteArray("the user's"));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("holiday.txt")});
}

// Copies into the documents folder keep holes and stop at the limit.
TEST_F(OwnedFilesTest, SparseSourceCopies)
{
    const QString previous = Registry::fileName();
    Registry::setFileName(tempDir->file(QStringLiteral("registry.ini")));
    refreshDocumentCopyLimit();
    struct Restore {
        QString previous;
        ~Restore()
        {
            Registry::setFileName(previous);
            refreshDocumentCopyLimit();
        }
    } restore{previous};
    const qint64 gib = 1024LL * 1024 * 1024;
    const struct {
        const char* name;
        qint64 size;
        bool copied;
    } rows[] = {
        {"ten.bin", 10 * gib, false},
        {"one.bin", gib, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = QDir(source).filePath(QString::fromLatin1(r.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(r.size));
            ASSERT_TRUE(f.seek(r.size / 2));
            f.write("data");
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        if (st.st_blocks * 512 > 1024 * 1024)
            FAIL() << "the temporary folder's file system keeps no holes: set TMPDIR to a folder on one that does (ext4, XFS, Btrfs, tmpfs)";
        if (!r.copied) {
            try {
                add({path});
                ADD_FAILURE() << "copied";
            } catch (const Error& e) {
                EXPECT_TRUE(messageOf(e).contains(QStringLiteral("ten.bin"))) << messageOf(e).toStdString();
            }
            EXPECT_FALSE(inDocs(QString::fromLatin1(r.name)));
            continue;
        }
        add({path});
        const QString copy = QDir(docs).filePath(QString::fromLatin1(r.name));
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        EXPECT_EQ(st.st_size, r.size);
        EXPECT_LT(st.st_blocks * 512, 1024 * 1024);
    }
}

// Deleting a project: what it brought unchanged goes; the rest stays, listed,
// and keeps the folder.
TEST_F(OwnedFilesTest, DeleteProjectKeepsAndListsTheRest)
{
    db::Connection master;
    master.open(makeMaster(tempDir->path()));
    const QString file = conn().path();
    master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, IS_EXAMPLE) VALUES ('P', ?, ?, 0)"),
                {{{}, file}, {{}, docs}});
    const int projId = static_cast<int>(master.lastInsertId());
    add({src(QStringLiteral("a.txt"), "a"), src(QStringLiteral("b.txt"), "b")});
    ASSERT_TRUE(writeBytes(QDir(docs).filePath(QStringLiteral("b.txt")), "changed by the user"));
    rowFor(QStringLiteral("IMG_0001.JPG"));
    ASSERT_TRUE(writeBytes(QDir(docs).filePath(QStringLiteral("IMG_0001.JPG")), "the camera's"));
    ASSERT_TRUE(writeBytes(QDir(docs).filePath(QStringLiteral("saved later.doc")), "the user's"));
    dm.reset();
    QStringList kept;
    ASSERT_EQ(deleteProjectFiles(master, projId, {}, &kept), ProjectDeleteResult::Deleted);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(inDocs(QStringLiteral("a.txt")));
    for (const QString& name : {QStringLiteral("b.txt"), QStringLiteral("IMG_0001.JPG"), QStringLiteral("saved later.doc")}) {
        EXPECT_TRUE(inDocs(name)) << name.toStdString();
        EXPECT_TRUE(kept.contains(QDir(docs).filePath(name))) << name.toStdString();
    }
    EXPECT_EQ(kept.size(), 3);
}

} // namespace kl::test
