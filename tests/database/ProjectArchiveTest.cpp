// The project archive: the database copy at the top, the files the rows name
// below the documents folder's own name, an old archive replaced only by a
// complete new one.
#include "database/archive/ProjectArchive.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/zip/ZipArchive.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kl;

// Packs a small project, checks the entry names and opens the extracted database, then makes a
// second run fail and compares the archive with its former bytes.
TEST(ProjectArchive, PacksTheDatabaseCopyAndTheDocumentsFolder)
{
    test::TempDir dir;
    const QString dbPath = test::makeProject(dir.path(), QStringLiteral("ru"), QStringLiteral("Fam.kldb"));
    QDir().mkpath(dir.file(QStringLiteral("Fam_files/sub")));
    {
        QFile f(dir.file(QStringLiteral("Fam_files/sub/p.jpg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    {
        // A file of the user's in the folder, named by no row, stays out.
        QFile f(dir.file(QStringLiteral("Fam_files/mine.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's");
    }
    db::Connection c;
    c.open(dbPath);
    c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('M', 'Archived')"));
    // Only the first of these files exists at this point. The other two rows name missing files,
    // which the first run leaves out without an error.
    for (const char* name : {"Fam_files/sub/p.jpg", "Fam_files/locked.bin", "Fam_files/gone.jpg"})
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH) VALUES (1, 'd', ?)"),
               {{{}, dir.file(QString::fromLatin1(name))}});
    const QString target = dir.file(QStringLiteral("out/Fam.zip"));
    // The target's folder is created before the archive is written.
    QDir().mkpath(dir.file(QStringLiteral("out")));
    // The connection stays open during the packing, so the copy has to include the person just
    // inserted through it.
    writeProjectArchive(c, dbPath, dir.file(QStringLiteral("Fam_files")), target);

    QStringList names;
    for (const auto& e : zip::listEntries(target))
        names << e.name;
    // The order matters in this comparison: the database comes first, and each folder has an entry
    // of its own, ending in a slash, ahead of what it contains.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Fam.kldb"), QStringLiteral("Fam_files/"), QStringLiteral("Fam_files/sub/"),
                                  QStringLiteral("Fam_files/sub/p.jpg")}));
    const QString out = dir.file(QStringLiteral("x"));
    zip::extractAll(target, out);
    db::Connection copy;
    copy.open(out + QStringLiteral("/Fam.kldb"), db::Connection::Mode::ReadOnly);
    // SQLite answers "ok" when it finds no damage, so this shows that the packed copy is a
    // complete database and not a file caught halfway through a write.
    EXPECT_EQ(copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE DISPLAY_NAME = 'Archived'")).toInt(), 1);

    // A failing run (the documents folder holds an unreadable file) keeps the first archive.
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The row for locked.bin has been there since the first run, which skipped it as missing. Now
    // the file exists but cannot be read, and that is an error, not a reason to skip it.
    QFile locked(dir.file(QStringLiteral("Fam_files/locked.bin")));
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.write("x");
    locked.close();
    // An empty permission set takes away reading for the owner too.
    locked.setPermissions(QFileDevice::Permissions());
    // Tries to open the file first, because the failure can only be provoked where the permissions
    // take effect; elsewhere this part is skipped.
    if (!QFile(locked.fileName()).open(QIODevice::ReadOnly)) { // root reads everything
        EXPECT_THROW(writeProjectArchive(c, dbPath, dir.file(QStringLiteral("Fam_files")), target), Error);
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        // Comparing every byte shows that the failed run neither truncated nor partly rewrote the
        // existing archive.
        EXPECT_EQ(f.readAll(), before);
    }
}

// Covers both kinds of row: 900 is an example with relative paths, 901 the user's own project with
// absolute ones.
TEST(ProjectArchive, ProjectFilesFromTheMasterRow)
{
    test::TempDir dir;
    db::Connection m;
    m.open(test::makeMaster(dir.path()));
    m.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID) "
                          "VALUES (900, 1, 'Ex', 'Examples/Ex.kldb', 'Examples/Ex_files', 1)"));
    m.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID) "
                          "VALUES (901, 0, 'Own', '/data/Own.kldb', '/data/Own_files', 1)"));
    auto ex = projectFiles(m, 900, QStringLiteral("/prog"));
    ASSERT_TRUE(ex);
    // The program folder goes in front of the relative path, with the slash added: "/prog" and
    // "Examples/Ex.kldb" give "/prog/Examples/Ex.kldb".
    EXPECT_EQ(ex->database, QStringLiteral("/prog/Examples/Ex.kldb"));
    EXPECT_EQ(ex->documents, QStringLiteral("/prog/Examples/Ex_files"));
    auto own = projectFiles(m, 901, QStringLiteral("/prog/"));
    ASSERT_TRUE(own);
    // An absolute path comes back unchanged, whatever folder is passed in.
    EXPECT_EQ(own->database, QStringLiteral("/data/Own.kldb"));
    // An unknown project key gives an empty result, so callers must test it before use.
    EXPECT_FALSE(projectFiles(m, 12345, QStringLiteral("/prog")));
}
