/*
 * Adds documents to a project and deletes them again, checking that the database rows and the
 * files on disk agree. Adding goes through add(), which copies source files into docs and returns
 * the row ids; deleting goes through deleteDocument() or DeleteDoc(). The disk follows the
 * transaction both ways: copies vanish when the outermost one rolls back, and removals happen only
 * once it commits. The rest is about which names a copy may take and which stored paths may lead
 * to a file being deleted.
 */
#include "common/MainState.h"
#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "database/projects/KeptFiles.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/db/SideFiles.h"
#include "platform/image/ImageFile.h"
#include "DocumentFilesFixture.h"
#include "support/TestPictures.h"

#include <QFile>

using namespace kl;
using kl::test::DocumentFilesTest;
using kl::test::picture;

TEST_F(DocumentFilesTest, CopiesNeverOverwriteAndReuseAFileOfTheSameContent)
{
    const QString a = src(QStringLiteral("a.txt"), "first");
    const QList<int> first = add({a});
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(inDocs(QStringLiteral("a.txt")));
    EXPECT_EQ(docText(first[0], "DOC_NAME"), QStringLiteral("a"));
    EXPECT_EQ(docText(first[0], "FILE_EXT"), QStringLiteral("TXT"));
    EXPECT_EQ(docText(first[0], "FILE_PATH"), QDir(docs).filePath(QStringLiteral("a.txt")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTION_ID FROM DOC_HIST WHERE DOC_ID = ?"), {{{}, first[0]}}).toInt(), 0);

    // the same file again: no copy, the same row
    EXPECT_EQ(add({a}), first);
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
    EXPECT_EQ(count(QStringLiteral("DOC_HIST")), 1);

    // another a.txt twice: numbered copies, the kept files untouched
    const QString b = QDir(source).filePath(QStringLiteral("other/a.txt"));
    ASSERT_TRUE(test::writeBytes(b, "second, longer"));
    const int copy1 = add({b}).value(0);
    // The source path stays the same and only its content changes, so the content decides whether
    // an earlier copy is reused. value(0) gives 0 for an empty list, which makes a failed add show
    // up in the checks below and not crash here.
    ASSERT_TRUE(test::writeBytes(b, "third, longer still"));
    const int copy2 = add({b}).value(0);
    EXPECT_EQ(docText(copy1, "FILE_NAME"), QStringLiteral("a(Copy 1).txt"));
    EXPECT_EQ(docText(copy2, "FILE_NAME"), QStringLiteral("a(Copy 2).txt"));
    EXPECT_EQ(docText(copy2, "DOC_NAME"), QStringLiteral("a(Copy 2)"));
    QFile kept(QDir(docs).filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("first"));
    // the copy keeps the source's last-write time
    EXPECT_EQ(QFileInfo(QDir(docs).filePath(QStringLiteral("a(Copy 2).txt"))).lastModified().toSecsSinceEpoch(),
              QFileInfo(b).lastModified().toSecsSinceEpoch());
}

TEST_F(DocumentFilesTest, NamesExtensionsAndAlbums)
{
    // docName and ext are what DOC must hold, registered is the entry in FILE_EXT: upper case in
    // the document, lower case in the list of types. A doubled ending is removed whole, so
    // x.jpg.jpg gives x, and README has neither an extension nor a type.
    struct {
        const char* file;
        const char* docName;
        const char* ext;
        const char* registered;
    } cases[] = {
        {"Scan.PDF", "Scan", "PDF", "pdf"},
        {"x.jpg.jpg", "x", "JPG", "jpg"},
        {"README", "README", "", ""},
        {"Письмо.Docx", "Письмо", "DOCX", "docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const bool isPicture = QString::fromUtf8(c.ext) == QStringLiteral("JPG");
        // The picture has to be a real JPEG, since a thumbnail can only be made from bytes that
        // decode.
        const QByteArray bytes = isPicture ? test::encodedPicture(picture(30, 20), "jpeg") : QByteArray("data");
        // Album 0 is passed, and the check below expects 1 to be stored in its place.
        const int id = add({src(QString::fromUtf8(c.file), bytes)}, 0).value(0);
        EXPECT_EQ(docText(id, "DOC_NAME"), QString::fromUtf8(c.docName));
        EXPECT_EQ(docText(id, "FILE_EXT"), QString::fromUtf8(c.ext));
        EXPECT_EQ(scalar(QStringLiteral("SELECT ALBUM_ID FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toInt(), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FILE_EXT WHERE FILE_EXT = ?"),
                         {{{}, QString::fromUtf8(c.registered)}})
                      .toInt(),
                  *c.registered ? 1 : 0); // no file type is registered for no extension
        // only a picture gets a thumbnail
        EXPECT_EQ(scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).isNull(),
                  !isPicture);
    }
    // a registered extension in another case is not registered again
    const int before = count(QStringLiteral("FILE_EXT"));
    add({src(QStringLiteral("more.pdf"), "data")});
    EXPECT_EQ(count(QStringLiteral("FILE_EXT")), before);
}

// A file a user or a stranger names like a database or its side file is
// copied under a name of the program's: beside a project it would be taken
// for that project's journal, log or index.
TEST_F(DocumentFilesTest, NoCopyIsNamedAsADatabaseOrItsSideFile)
{
    struct Case {
        const char* file;
        const char* copy;
    };
    // The ending .bin is put after the whole name, whatever its case. Trailing dots and spaces go
    // first, since Windows drops them and the trail name would become a log name again. wal.pdf
    // shows that the ending matters, not the word.
    const Case cases[] = {
        {"Mine.kldb-wal", "Mine.kldb-wal.bin"},   {"Mine.kldb-journal", "Mine.kldb-journal.bin"},
        {"Mine.KLDB-SHM", "Mine.KLDB-SHM.bin"},   {"Mine.kldb", "Mine.kldb.bin"},
        {"photos.DB", "photos.DB.bin"},           {"x.sqlite3", "x.sqlite3.bin"},
        {"trail.kldb-wal. .", "trail.kldb-wal.bin"}, {"wal.pdf", "wal.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(documentSafeName(QString::fromUtf8(c.file)), QString::fromUtf8(c.copy));
        // The cases all hold the same bytes and still get a copy each, so equal content alone does
        // not lead to reuse; the name has to match too.
        const int id = add({src(QString::fromUtf8(c.file), "stranger's bytes")}).value(0);
        EXPECT_EQ(docText(id, "FILE_NAME"), QString::fromUtf8(c.copy));
        EXPECT_TRUE(inDocs(QString::fromUtf8(c.copy)));
    }
    // A second of the same name is numbered after the program's name.
    const int again = add({src(QStringLiteral("other/Mine.kldb-wal"), "other bytes")}).value(0);
    // The number goes between the safe name and .bin, so the result still ends in .bin. Numbering
    // first and renaming later would give Mine(Copy 1).kldb-wal.bin.
    EXPECT_EQ(docText(again, "FILE_NAME"), QStringLiteral("Mine.kldb-wal(Copy 1).bin"));
    for (const QString& name : QDir(docs).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(db::isDatabaseFileName(name)) << name.toStdString();
    // And the low-level create refuses such a name outright.
    FileRefusal why = FileRefusal::None;
    EXPECT_EQ(createInsideFolder(docs, QStringLiteral("Mine.kldb-shm"), &why), nullptr);
    EXPECT_EQ(why, FileRefusal::DatabaseName);
    EXPECT_FALSE(inDocs(QStringLiteral("Mine.kldb-shm")));
}

TEST_F(DocumentFilesTest, PicturesGetAnUprightBoundedThumbnail)
{
    // Orientation 6 means a quarter turn, so 800 × 600 stands upright as 600 × 800 and is scaled
    // by 3/4 to 450 × 600. 400 × 400 is left as it is. At 401 wide the picture shrinks to 400, and
    // the height 200 × 400 / 401 = 199.5 is cut to 199, not rounded up.
    struct {
        const char* name;
        QByteArray bytes;
        QSize thumb;
        int rotate;
    } cases[] = {
        {"turned.jpg", test::jpegWithOrientation(picture(800, 600), 6), {450, 600}, 90},
        {"square.png", test::encodedPicture(picture(400, 400), "png"), {400, 400}, 0},
        {"wide.bmp", test::encodedPicture(picture(401, 200), "bmp"), {400, 199}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = add({src(QString::fromLatin1(c.name), c.bytes)}).value(0);
        const QByteArray thumb =
            scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toByteArray();
        EXPECT_EQ(image::detectFormat(thumb), image::Format::Jpeg);
        EXPECT_EQ(image::decode(thumb).size(), c.thumb);
        // The turn is recorded in ROTATE although the thumbnail's pixels are already turned, so
        // the angle belongs to the file and must not be applied to the thumbnail again.
        EXPECT_EQ(scalar(QStringLiteral("SELECT ROTATE FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toInt(), c.rotate);
    }
}

TEST_F(DocumentFilesTest, FailuresAndRollbacksUndoRowsAndCopies)
{
    const QString good = src(QStringLiteral("good.txt"), "good");
    // a missing second file: the first is undone too
    EXPECT_THROW(add({good, QDir(source).filePath(QStringLiteral("missing.txt"))}), Error);
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    EXPECT_FALSE(inDocs(QStringLiteral("good.txt")));

    // a caller's transaction that rolls back removes the copies made inside it
    {
        db::Transaction outer(conn());
        // add() finishes its own work inside the outer transaction. The copy is on disk at once,
        // so rolling back the rows is not enough: the rollback has to remove the file too.
        add({good});
        EXPECT_TRUE(inDocs(QStringLiteral("good.txt")));
        outer.rollback();
    }
    EXPECT_FALSE(inDocs(QStringLiteral("good.txt")));
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    // ... and keeps them when it commits
    {
        db::Transaction outer(conn());
        add({good});
        outer.commit();
    }
    EXPECT_TRUE(inDocs(QStringLiteral("good.txt")));
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
}

TEST_F(DocumentFilesTest, ALinkInTheFolderIsNeverWrittenThrough)
{
    const QString outside = tempDir->file(QStringLiteral("outside.txt"));
    QDir().mkpath(docs);
    // a dangling link under the document's name must not make the copy land outside
    ASSERT_TRUE(QFile::link(outside, QDir(docs).filePath(QStringLiteral("note.txt"))));
    // An exists() check follows links and calls a dangling one missing, so the name note.txt would
    // look free and opening it for writing would create outside.txt. The link counts as a taken
    // name, and the copy gets the next number.
    const int id = add({src(QStringLiteral("note.txt"), "text")}).value(0);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(docText(id, "FILE_NAME"), QStringLiteral("note(Copy 1).txt"));
}

namespace {

// Adds nothing; TEST_F takes the suite name from the class, so the delete tests get a suite of
// their own with the same fixture.
class DeleteDocTest : public DocumentFilesTest {};

} // namespace

TEST_F(DeleteDocTest, RemovesTheNineLinkRowsAndTheFileAfterTheOutermostCommit)
{
    const int id = add({src(QStringLiteral("d.txt"), "doc")}).value(0);
    const int other = add({src(QStringLiteral("e.txt"), "other")}).value(0);
    const int pers = addPerson(QStringLiteral("Иванов"));
    // Both documents get the same links, so the second shows that a delete goes by DOC_ID and does
    // not empty the tables. PERS_DOC is filled apart because its row names a person. Together with
    // DOC and the DOC_HIST row that add() writes, this makes the nine tables checked below.
    for (int doc : {id, other}) {
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, pers}, {{}, doc}});
        for (const char* table : {"PERS_FACT_DOC", "FAM_DOC", "PERS_EVEN_DOC", "PLACE_DOC", "BATTLE_DOC", "DOC_SOUR"})
            exec(QStringLiteral("INSERT INTO %1 (DOC_ID) VALUES (?)").arg(QString::fromLatin1(table)), {{{}, doc}});
    }
    const QString file = QDir(docs).filePath(QStringLiteral("d.txt"));
    {
        db::Transaction outer(conn());
        deleteDocument(conn(), id, docs);
        EXPECT_TRUE(QFileInfo::exists(file)) << "removed before the outermost commit";
        outer.rollback();
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, id}}).toInt(), 1);

    {
        db::Transaction outer(conn());
        deleteDocument(conn(), id, docs);
        outer.commit();
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    for (const char* table : {"PERS_FACT_DOC", "PERS_DOC", "FAM_DOC", "PERS_EVEN_DOC", "PLACE_DOC", "BATTLE_DOC",
                              "DOC_SOUR", "DOC_HIST", "DOC"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOC_ID = ?").arg(QString::fromLatin1(table)),
                         {{{}, id}})
                      .toInt(),
                  0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOC_ID = ?").arg(QString::fromLatin1(table)),
                         {{{}, other}})
                      .toInt(),
                  1);
    }
    // the file already gone: the rows still go
    mainState().fProjectDocPath = docs;
    QFile::remove(QDir(docs).filePath(QStringLiteral("e.txt")));
    // DeleteDoc() gets only the id and finds the folder in the main state, which is why
    // fProjectDocPath is set first. The file was removed beforehand, and that must not keep the
    // row from going.
    EXPECT_TRUE(DeleteDoc(other));
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
}

TEST_F(DeleteDocTest, KeepsFilesOutsideTheDocumentsFolder)
{
    QDir().mkpath(docs);
    const QString outside = tempDir->file(QStringLiteral("keep.txt"));
    ASSERT_TRUE(test::writeBytes(outside, "keep"));
    const QString link = QDir(docs).filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(outside, link));
    const QString paths[] = {
        outside,                                         // elsewhere
        docs + QStringLiteral("/../keep.txt"),           // climbing out
        link,                                            // a link inside pointing out
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_PATH) VALUES (1, ?)"), {{{}, path}});
        // Without a transaction of the caller's, the delete has committed when it returns, so a
        // wrong removal would already show.
        deleteDocument(conn(), static_cast<int>(conn().lastInsertId()), docs);
        EXPECT_TRUE(QFileInfo::exists(outside));
    }
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    EXPECT_FALSE(isInsideFolder(outside, docs));
    // a sibling folder whose name starts with the folder's name is not inside it
    ASSERT_TRUE(test::writeBytes(docs + QStringLiteral("2/keep.txt"), "keep"));
    EXPECT_FALSE(isInsideFolder(docs + QStringLiteral("2/keep.txt"), docs));
    ASSERT_TRUE(test::writeBytes(docs + QStringLiteral("/sub/in.txt"), "in"));
    // isInsideFolder() accepts a file in a sub-folder, unlike isDocumentsFolderPath(), which
    // refuses it.
    EXPECT_TRUE(isInsideFolder(docs + QStringLiteral("/sub/in.txt"), docs));
}

TEST_F(DeleteDocTest, TextCommentsAndTheBackSideGoWithTheDocument)
{
    const int id = add({src(QStringLiteral("card.txt"), "front")}).value(0);
    const int kept = add({src(QStringLiteral("kept.txt"), "kept")}).value(0);
    const QString back = QDir(docs).filePath(QStringLiteral("card_back.txt"));
    ASSERT_TRUE(test::writeBytes(back, "back"));
    recordOwnedFile(conn(), back, docs); // as the program records a back side it writes
    exec(QStringLiteral("UPDATE DOC SET FILE_PATH_BACK = ? WHERE DOC_ID = ?"), {{{}, back}, {{}, id}});
    for (int doc : {id, kept})
        exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC) VALUES (?, 'A - B', 1)"), {{{}, doc}});
    deleteDocument(conn(), id, docs);
    EXPECT_FALSE(QFileInfo::exists(back));
    EXPECT_FALSE(inDocs(QStringLiteral("card.txt")));
    EXPECT_TRUE(inDocs(QStringLiteral("kept.txt")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_TXT WHERE DOC_ID = ?"), {{{}, id}}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_TXT WHERE DOC_ID = ?"), {{{}, kept}}).toInt(), 1);
}

TEST_F(DeleteDocTest, OnlyFilesDirectlyInTheDocumentsFolderAreRemoved)
{
    QDir().mkpath(docs);
    const QString inside = QDir(docs).filePath(QStringLiteral("in.txt"));
    const QString below = QDir(docs).filePath(QStringLiteral("sub/below.txt"));
    const QString sibling = docs + QStringLiteral("2/sibling.txt");
    for (const QString& p : {inside, below, sibling})
        ASSERT_TRUE(test::writeBytes(p, "x"));
    const QString viaLink = tempDir->file(QStringLiteral("docs-link"));
    ASSERT_TRUE(QFile::link(docs, viaLink));
    // The path has to name something directly in the folder. It need not exist, and the folder may
    // be reached through a link. A .. is refused even when it leads back to in.txt, and so is a
    // relative path, whose target depends on the current directory. proj_files2 shares the
    // beginning of the name and is refused too.
    struct {
        const char* what;
        QString path;
        bool allowed;
    } cases[] = {
        {"directly inside", inside, true},
        {"through a linked folder", viaLink + QStringLiteral("/in.txt"), true},
        {"missing but inside", QDir(docs).filePath(QStringLiteral("gone.jpg")), true},
        {"in a sub-folder", below, false},
        {"climbing back in", docs + QStringLiteral("/sub/../in.txt"), false},
        {"climbing out", docs + QStringLiteral("/../proj_files2/sibling.txt"), false},
        {"a sibling folder", sibling, false},
        {"relative", QStringLiteral("proj_files/in.txt"), false},
        {"the folder itself", docs, false},
        {"empty", QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDocumentsFolderPath(c.path, docs), c.allowed) << c.what;

    // a delete touches only the allowed one
    for (const QString& p : {QString(docs + QStringLiteral("/sub/../in.txt")), below, sibling}) {
        // The path stands in both columns, so the front and the back side are put through the same
        // test. The first path leads to in.txt itself, which has to survive because of how the
        // path is written, not where it points.
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_PATH, FILE_PATH_BACK) VALUES (1, ?, ?)"), {{{}, p}, {{}, p}});
        deleteDocument(conn(), static_cast<int>(conn().lastInsertId()), docs);
    }
    EXPECT_TRUE(QFileInfo::exists(inside));
    EXPECT_TRUE(QFileInfo::exists(below));
    EXPECT_TRUE(QFileInfo::exists(sibling));
    // The same file, now stored by its plain path, is removed. That shows the earlier refusal came
    // from the form of the path.
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_PATH) VALUES (1, ?)"), {{{}, inside}});
    deleteDocument(conn(), static_cast<int>(conn().lastInsertId()), docs);
    EXPECT_FALSE(QFileInfo::exists(inside));
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
}
