/*
 * Checks what deleting a project removes from disk and from the master database. The fixture
 * builds a master database, a project database and the PROJ row that joins them; each test adds
 * files and DOC rows, calls deleteProjectFiles and looks at what is left. A document's file goes
 * only if a row names it and it lies inside the documents folder.
 */
#include "database/projects/ProjectDelete.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Creates missing parent folders first, since opening a file for writing does not. A failed ASSERT
// here ends only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ProjectDeleteTest : public ::testing::Test {
protected:
    // The row holds the same absolute paths as db and docs. The documents folder itself is not
    // created here; a test gets one only by writing a file into it.
    void SetUp() override
    {
        master.open(makeMaster(dir.path()));
        db = dir.file(QStringLiteral("Fam.kldb"));
        docs = dir.file(QStringLiteral("Fam_files"));
        makeProject(dir.path(), QStringLiteral("en"), QStringLiteral("Fam.kldb"));
        master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, IS_EXAMPLE) VALUES ('Fam', ?, ?, 0)"),
                    {{{}, db}, {{}, docs}});
        id = static_cast<int>(master.lastInsertId());
    }
    // Uses a connection of its own that lasts only for this call, so the fixture keeps none open
    // on the project database when it is to be deleted.
    void addDoc(const QString& path)
    {
        db::Connection p;
        p.open(db);
        p.exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_PATH) VALUES ('d', ?)"), {{{}, path}});
    }
    bool rowExists() { return master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}}).toInt() == 1; }

    // Members are destroyed in reverse order, so declaring dir first means the master connection
    // goes away before the folder that holds its file.
    TempDir dir;
    db::Connection master;
    QString db, docs;
    int id = 0;
};

TEST_F(ProjectDeleteTest, RemovesOnlyTheProjectsOwnFiles)
{
    const QString inside = docs + QStringLiteral("/a.jpg");
    const QString outside = dir.file(QStringLiteral("elsewhere/b.jpg"));
    const QString user = docs + QStringLiteral("/mine.txt");
    // This path starts with the documents folder as text but leads out of it through "..".
    // Comparing plain prefixes would take it for an inside file and delete c.jpg.
    const QString escape = docs + QStringLiteral("/../elsewhere/c.jpg");
    writeFile(inside);
    writeFile(outside);
    writeFile(user);
    writeFile(dir.file(QStringLiteral("elsewhere/c.jpg")));
    addDoc(inside);
    addDoc(outside);
    addDoc(escape);
    addDoc(QStringLiteral("relative.jpg"));
    EXPECT_EQ(deleteProjectFiles(master, id, dir.path() + QLatin1Char('/')), ProjectDeleteResult::Deleted);
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_FALSE(rowExists());
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("elsewhere/c.jpg"))));
    EXPECT_TRUE(QFile::exists(user)); // the user's own file keeps the folder
}

TEST_F(ProjectDeleteTest, FolderOfOnlyProjectFilesGoes)
{
    const QString a = docs + QStringLiteral("/sub/a.jpg");
    writeFile(a);
    // No row names this file, yet it does not keep the folder, unlike mine.txt in the test above:
    // it has no bytes, while mine.txt has one.
    writeFile(docs + QStringLiteral("/empty.txt"), QByteArray());
    addDoc(a);
    deleteProjectFiles(master, id, {});
    EXPECT_FALSE(QFileInfo::exists(docs));
    EXPECT_FALSE(rowExists());
    // SQLite may keep a write-ahead log beside the database under this name; it must not outlive
    // the project.
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
}

TEST_F(ProjectDeleteTest, MissingFolderOrDatabase)
{
    // No documents folder: the project goes.
    EXPECT_EQ(deleteProjectFiles(master, id, {}), ProjectDeleteResult::Deleted);
    EXPECT_FALSE(rowExists());
    EXPECT_FALSE(QFile::exists(db));

    // No database file: the row goes, the folder stays untouched.
    makeProject(dir.path(), QStringLiteral("en"), QStringLiteral("Fam.kldb"));
    // The first half deleted both the database and its row, so both are made anew. The database is
    // then removed again, leaving a row and a folder only.
    writeFile(docs + QStringLiteral("/a.jpg"));
    QFile::remove(db);
    master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH) VALUES ('Fam', ?, ?)"),
                {{{}, db}, {{}, docs}});
    id = static_cast<int>(master.lastInsertId());
    EXPECT_EQ(deleteProjectFiles(master, id, {}), ProjectDeleteResult::Deleted);
    EXPECT_FALSE(rowExists());
    // Without the database nothing tells which files belong to the project, so none of them is
    // touched, though the result is still Deleted.
    EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/a.jpg")));

    // An unknown key is reported through the result, not by an exception.
    EXPECT_EQ(deleteProjectFiles(master, 999, {}), ProjectDeleteResult::NoRow);
}

TEST_F(ProjectDeleteTest, UnreadableDatabaseDeletesNothing)
{
    const QString a = docs + QStringLiteral("/a.jpg");
    writeFile(a);
    QFile::remove(db);
    // These 4096 bytes are not an SQLite database. A file that exists but cannot be read is
    // treated differently from a missing one: the call throws, and database, documents and row all
    // stay, so the reading has to come before the first removal.
    writeFile(db, QByteArray(4096, 'g'));
    EXPECT_THROW(deleteProjectFiles(master, id, {}), Error);
    EXPECT_TRUE(QFile::exists(db));
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(rowExists());
}

} // namespace
} // namespace kl::test
