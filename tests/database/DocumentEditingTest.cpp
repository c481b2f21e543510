// The widget-free side of the document editor: picture kinds, back-side
// copies, the restore of a missing picture, and the link rows with their
// marked areas.
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentLinks.h"
#include "database/documents/DocumentRestore.h"
#include "platform/db/Connection.h"
#include "support/DmTestProject.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace kl;

namespace {

// Runs the storage functions against a real project database and two real folders: docs plays the
// project's documents folder, source a place the project does not own.
class DocumentEditingTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        docs = tempDir->file(QStringLiteral("proj_files"));
        source = tempDir->file(QStringLiteral("source"));
        QDir().mkpath(docs);
        QDir().mkpath(source);
    }
    QString write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QString p = QDir(folder).filePath(name);
        EXPECT_TRUE(test::writeBytes(p, bytes));
        return p;
    }
    // A file that cannot be opened reads as empty bytes, the same as an empty file. Comparing with
    // non-empty bytes therefore also proves that the file exists.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Inserts the row without touching the disk, so path may name a missing file. ROTATE 90 and
    // FILE_SIZE 1 are values a restore has to replace, which makes its update visible.
    int addDoc(const QString& path, const QString& ext, const QByteArray& thumb = {})
    {
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_EXT, DOC_NAME, IMAGE_FOTO, ROTATE, FILE_SIZE) "
                            "VALUES (1, ?, ?, ?, 'd', ?, 90, 1)"),
             {{{}, QFileInfo(path).fileName()}, {{}, path}, {{}, ext}, {{}, thumb.isEmpty() ? QVariant() : QVariant(thumb)}});
        return static_cast<int>(conn().lastInsertId());
    }
    QVariant docValue(int id, const char* column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM DOC WHERE DOC_ID = ?").arg(QString::fromLatin1(column)), {{{}, id}});
    }
    // One marked link of each kind on the document.
    void markAll(int docId, int pers, int fam, int even)
    {
        // The column order is left, right, top, bottom. The numbers run on to 16 without
        // repeating, so a mixed-up edge or table shows at once. The mark is -1 here and 1 in the
        // other three.
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) VALUES (?, ?, -1, 1, 2, 3, 4)"),
             {{{}, pers}, {{}, docId}});
        exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) VALUES (?, ?, 1, 5, 6, 7, 8)"),
             {{{}, fam}, {{}, docId}});
        exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) "
                            "VALUES (?, ?, 1, 9, 10, 11, 12)"),
             {{{}, even}, {{}, docId}});
        exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) VALUES (?, 'here', 1, 13, 14, 15, 16)"),
             {{{}, docId}});
    }
    int addEvent(int persId, int type = 67)
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (?, ?)"), {{{}, type}, {{}, persId}});
        return static_cast<int>(conn().lastInsertId());
    }
    QString docs;
    QString source;
};

QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0x80, 0x60, 0x40));
    return img;
}

} // namespace

TEST(DocumentKindTest, StoredExtensionsThatArePictures)
{
    // Case is ignored, but the whole text has to match: TIF counts while TIFF does not, and
    // JPG.TXT is not accepted for its start.
    const struct {
        const char* ext;
        bool picture;
    } cases[] = {{"JPG", true}, {"jpeg", true}, {"Png", true}, {"BMP", true}, {"TIF", true},
                 {"TIFF", false}, {"GIF", false}, {"PDF", false}, {"", false}, {"JPG.TXT", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isPictureExt(QString::fromLatin1(c.ext)), c.picture) << c.ext;
}

TEST_F(DocumentEditingTest, BackSideIsCopiedBesideTheDocumentAndNeverOverwrites)
{
    const QString copy = write(docs, QStringLiteral("Scan(Copy 2).jpg"), "front");
    const QString back = write(source, QStringLiteral("reverse.png"), "back side");
    // Another document's file already holds the first name.
    const QString taken = write(docs, QStringLiteral("Scan(Copy 2)_back.png"), "someone else");
    QString stored;
    {
        db::Transaction t(conn());
        stored = storeBackSide(conn(), docs, copy, back, QString());
        t.commit();
    }
    // The front's base name, _back and the picked file's extension give Scan(Copy 2)_back.png.
    // That name is taken, so a number goes before the extension.
    EXPECT_EQ(QFileInfo(stored).fileName(), QStringLiteral("Scan(Copy 2)_back(Copy 1).png"));
    EXPECT_EQ(read(stored), QByteArray("back side"));
    EXPECT_EQ(read(taken), QByteArray("someone else"));

    // Unchanged: nothing copied, nothing removed.
    {
        db::Transaction t(conn());
        // Picked and stored path are the same here. Copying anyway would add a file, and removing
        // the replaced one would delete the back side still in use.
        EXPECT_EQ(storeBackSide(conn(), docs, copy, stored, stored), stored);
        t.commit();
    }
    EXPECT_EQ(QDir(docs).entryList(QDir::Files).size(), 3);
}

TEST_F(DocumentEditingTest, ReplacedBackSideGoesOnlyWithTheOutermostCommit)
{
    const QString copy = write(docs, QStringLiteral("Scan.jpg"), "front");
    const QString old = write(docs, QStringLiteral("Scan_back.jpg"), "old back");
    const QString next = write(source, QStringLiteral("new.jpg"), "new back");
    QString made;
    {
        db::Transaction outer(conn());
        {
            db::Transaction inner(conn());
            made = storeBackSide(conn(), docs, copy, next, old);
            inner.commit();
        }
        // The inner commit settles nothing yet: the outer transaction could still roll back, and
        // the row would then need the old file.
        EXPECT_TRUE(QFileInfo::exists(old)) << "deleted before the outermost commit";
        EXPECT_TRUE(QFileInfo::exists(made));
        outer.commit();
    }
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(read(made), QByteArray("new back"));

    // A rolled-back save keeps the stored back side and removes its own copy.
    QString again;
    {
        // Leaving the scope without commit() rolls the transaction back. The copy exists until
        // then, and the rollback must remove it while made, the back side in use, stays.
        db::Transaction t(conn());
        again = storeBackSide(conn(), docs, copy, next, made);
        EXPECT_TRUE(QFileInfo::exists(again));
    }
    EXPECT_FALSE(QFileInfo::exists(again));
    EXPECT_TRUE(QFileInfo::exists(made));

    // Removing the back side: the stored file goes, the path becomes empty.
    {
        db::Transaction t(conn());
        // An empty picked path means the back side is taken away. The file is checked after the
        // commit because removals wait for it.
        EXPECT_EQ(storeBackSide(conn(), docs, copy, QString(), made), QString());
        t.commit();
    }
    EXPECT_FALSE(QFileInfo::exists(made));
}

TEST_F(DocumentEditingTest, StoredBackSideOutsideTheDocumentsFolderIsNeverDeleted)
{
    const QString copy = write(docs, QStringLiteral("Scan.jpg"), "front");
    const QString outside = write(source, QStringLiteral("Scan_back.jpg"), "not ours");
    // This text starts with the docs path yet leads to source, so comparing the beginnings of the
    // two paths would wrongly accept it.
    const QString dotted = docs + QStringLiteral("/../source/Scan_back.jpg");
    for (const QString& stored : {outside, dotted}) {
        db::Transaction t(conn());
        EXPECT_EQ(storeBackSide(conn(), docs, copy, QString(), stored), QString());
        // Removals wait for the commit, so only a check after it proves that the file was spared.
        // The returned path is empty all the same: the reference is dropped even when the file is
        // kept.
        t.commit();
        EXPECT_TRUE(QFileInfo::exists(outside)) << stored.toStdString();
    }
}

TEST_F(DocumentEditingTest, MissingPictureIsRestoredFromItsThumbnail)
{
    const QByteArray thumb = test::encodedPicture(picture(40, 30), "jpeg", 90);
    const QString gone = QDir(docs).filePath(QStringLiteral("Portrait.png"));
    const int docId = addDoc(gone, QStringLiteral("PNG"), thumb);
    const int pers = addPerson(QStringLiteral("Anna"));
    const int fam = addFamily(pers, QVariant());
    markAll(docId, pers, fam, addEvent(pers));

    const auto restored = restoreMissingPicture(conn(), docId, gone, docs);
    ASSERT_TRUE(restored.has_value());
    // The thumbnail is a JPEG, so the restored file ends in .jpg although the lost one was a PNG,
    // and FILE_EXT and FILE_PATH have to follow.
    EXPECT_EQ(restored->path, QDir(docs).filePath(QStringLiteral("Portrait.jpg")));
    EXPECT_EQ(read(restored->path), thumb);
    EXPECT_EQ(docValue(docId, "FILE_EXT").toString(), QStringLiteral("JPG"));
    EXPECT_EQ(docValue(docId, "FILE_PATH").toString(), restored->path);
    EXPECT_EQ(docValue(docId, "FILE_SIZE").toLongLong(), thumb.size());
    // Reset from the 90 that addDoc stored, so the restored picture is not turned by an angle
    // meant for the lost one.
    EXPECT_EQ(docValue(docId, "ROTATE").toInt(), 0);
    const std::vector<DocObjRow> links = loadDocumentLinks(conn(), docId);
    ASSERT_EQ(links.size(), 4u);
    for (const DocObjRow& l : links) {
        EXPECT_FALSE(l.SELECT) << l.TYPE_ID;
        EXPECT_FALSE(l.noEdges()) << "rectangle kept, kind " << l.TYPE_ID;
    }
}

TEST_F(DocumentEditingTest, RestoreNeverOverwritesAndStaysInsideTheDocumentsFolder)
{
    const QByteArray thumb = test::encodedPicture(picture(20, 20), "jpeg", 90);
    // "<base>.jpg" belongs to another document: the restore takes a new name.
    const QString other = write(docs, QStringLiteral("Letter.jpg"), "another document");
    const QString gone = QDir(docs).filePath(QStringLiteral("Letter.bmp"));
    const int docId = addDoc(gone, QStringLiteral("BMP"), thumb);
    const auto restored = restoreMissingPicture(conn(), docId, gone, docs);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(QFileInfo(restored->path).fileName(), QStringLiteral("Letter(Copy 1).jpg"));
    EXPECT_EQ(read(other), QByteArray("another document"));

    // Paths the project does not own: nothing written, nothing recorded.
    const QString outsidePaths[] = {QDir(source).filePath(QStringLiteral("Far.png")),
                                    docs + QStringLiteral("/../source/Far.png"),
                                    QDir(docs).filePath(QStringLiteral("sub/Far.png"))};
    // The paths lie in another folder, climb out of docs through .., and sit in a sub-folder. Even
    // the last is refused, as the file has to belong directly in docs. A refusal leaves the row
    // alone.
    for (const QString& path : outsidePaths) {
        const int id = addDoc(path, QStringLiteral("PNG"), thumb);
        EXPECT_FALSE(restoreMissingPicture(conn(), id, path, docs).has_value()) << path.toStdString();
        EXPECT_EQ(docValue(id, "FILE_EXT").toString(), QStringLiteral("PNG"));
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(source).filePath(QStringLiteral("Far.jpg"))));

    // Without a thumbnail there is nothing to restore.
    const QString bare = QDir(docs).filePath(QStringLiteral("Bare.png"));
    EXPECT_FALSE(restoreMissingPicture(conn(), addDoc(bare, QStringLiteral("PNG")), bare, docs).has_value());
    EXPECT_FALSE(QFileInfo::exists(QDir(docs).filePath(QStringLiteral("Bare.jpg"))));
}

TEST_F(DocumentEditingTest, LinksLoadEveryKindAndReadAnyNonZeroMarkAsMarked)
{
    const int docId = addDoc(QDir(docs).filePath(QStringLiteral("a.jpg")), QStringLiteral("JPG"));
    const int ivan = addPerson(QStringLiteral("Ivan Petrov"));
    const int maria = addPerson(QStringLiteral("Maria Petrova"), QStringLiteral("F"));
    const int fam = addFamily(ivan, maria);
    const int even = addEvent(ivan);
    markAll(docId, ivan, fam, even);
    // A link written by another window: not marked, edges null.
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"), {{{}, maria}, {{}, docId}});

    const std::vector<DocObjRow> links = loadDocumentLinks(conn(), docId);
    // Four from markAll and the bare one. The checks below go by position, as the rows come
    // grouped: persons, family, event, comment.
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0].OBJ_NAME, QStringLiteral("Ivan Petrov"));
    EXPECT_TRUE(links[0].SELECT) << "-1 reads as marked";
    // Stored are left 1, right 2, top 3, bottom 4. The right and bottom edges lie just outside the
    // area, so it is 2 - 1 = 1 wide and 4 - 3 = 1 high, and QRect, whose corners are both inside,
    // has (1, 3) twice.
    EXPECT_EQ(links[0].rect(), QRect(QPoint(1, 3), QPoint(1, 3)));
    EXPECT_FALSE(links[1].SELECT);
    EXPECT_TRUE(links[1].noEdges());
    EXPECT_EQ(links[2].TYPE_ID, kDocObjFamily);
    EXPECT_EQ(links[2].OBJ_NAME, QStringLiteral("Ivan Petrov Maria Petrova"));
    EXPECT_EQ(links[3].TYPE_ID, kDocObjEvent);
    EXPECT_EQ(links[3].OBJ_ID, even);
    EXPECT_TRUE(links[3].OBJ_NAME.endsWith(QStringLiteral("Ivan Petrov")));
    EXPECT_EQ(links[4].TYPE_ID, kDocObjComment);
    EXPECT_EQ(links[4].OBJ_ID, -1);
    EXPECT_EQ(links[4].OBJ_NAME, QStringLiteral("here"));
}

TEST_F(DocumentEditingTest, LinksAreWrittenAsOneOrZeroUpdatedAndDeleted)
{
    const int docId = addDoc(QDir(docs).filePath(QStringLiteral("a.jpg")), QStringLiteral("JPG"));
    const int ivan = addPerson(QStringLiteral("Ivan"));
    const int fam = addFamily(ivan, QVariant());
    markAll(docId, ivan, fam, addEvent(ivan));
    std::vector<DocObjRow> rows = loadDocumentLinks(conn(), docId);
    rows[0].SELECT = false; // unmarked, rectangle kept
    rows[3].OBJ_NAME = QStringLiteral("the church porch");
    rows[3].SEL_RIGHT = 40;
    // The key and the kind are taken before the erase, which destroys the row. Both are needed
    // because each kind has its own table, where the same key number can occur again.
    std::vector<DocObjDeleteRow> removed{{rows[1].OBJ_DOC_ID.toInt(), rows[1].TYPE_ID}};
    // Later rows move up by one here, so the edits by index have to come before it.
    rows.erase(rows.begin() + 1);
    // No OBJ_DOC_ID is set: a row without a key is inserted, one with a key is updated.
    DocObjRow added;
    added.TYPE_ID = kDocObjFamily;
    added.OBJ_ID = fam;
    added.SELECT = true;
    added.SEL_RIGHT = 7;
    added.SEL_BOTTOM = 9;
    rows.push_back(added);
    {
        db::Transaction t(conn());
        saveDocumentLinks(conn(), docId, false, rows, removed);
        t.commit();
    }
    EXPECT_FALSE(rows.back().OBJ_DOC_ID.isNull()) << "the new key comes back";
    EXPECT_EQ(scalar(QStringLiteral("SELECT SEL_DOC FROM PERS_DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT S_RIGHT FROM PERS_DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 2);
    // One link was removed and one added for the same family, so a missed delete would give 2 and
    // a missed insert 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM_DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SEL_DOC FROM FAM_DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TXT || '/' || S_RIGHT FROM DOC_TXT WHERE DOC_ID = ?"), {{{}, docId}}).toString(),
              QStringLiteral("the church porch/40"));
}

TEST(DocumentMarkTest, DefaultFrameFitsThePicture)
{
    // The field at is the wished top-left corner. A frame too big for the picture is shrunk in
    // proportion and rounded. One that would stick out is pushed back: at (400, 450) in 500 × 500
    // it starts at 500 - 220 = 280 and 500 - 293 = 207.
    const struct {
        MarkAspect aspect;
        QSize picture;
        QPoint at;
        QRect frame;
    } cases[] = {
        {MarkAspect::AB, {150, 1000}, {0, 0}, {0, 0, 150, 200}},   // 293 × 150 / 220 = 199.8
        {MarkAspect::AB, {1000, 100}, {0, 0}, {0, 0, 75, 100}},    // 220 × 100 / 293 = 75.1
        {MarkAspect::AB, {1000, 1000}, {30, 40}, {30, 40, 220, 293}},
        {MarkAspect::AA, {1000, 1000}, {0, 0}, {0, 0, 200, 200}},
        {MarkAspect::R34, {1000, 1000}, {0, 0}, {0, 0, 200, 267}},
        {MarkAspect::R43, {1000, 1000}, {0, 0}, {0, 0, 267, 200}},
        {MarkAspect::None, {1000, 1000}, {0, 0}, {0, 0, 220, 293}},
        {MarkAspect::AA, {100, 50}, {0, 0}, {0, 0, 50, 50}},
        // Placed at the visible corner, but never hanging over the picture's edge.
        {MarkAspect::AB, {500, 500}, {400, 450}, {280, 207, 220, 293}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaultMarkFrame(c.aspect, c.picture, c.at), c.frame)
            << c.picture.width() << "x" << c.picture.height() << " aspect " << static_cast<int>(c.aspect);
    // The ratio is exactly 1.33, not 4/3. It does not reproduce the frame above, as 200 × 1.33 is
    // 266 and the frame is 267 wide.
    EXPECT_DOUBLE_EQ(markAspectRatio(MarkAspect::R43), 1.33);
    // AB has a default size but reports 0.0, so the value must be checked before anything is
    // divided by it.
    EXPECT_DOUBLE_EQ(markAspectRatio(MarkAspect::AB), 0.0);
}

TEST(DocumentMarkTest, LinkCheckIsPerKind)
{
    // Ids are counted per table, so person 7 and family 7 can both exist. A check by id alone
    // would take one for the other.
    std::vector<DocObjRow> rows(1);
    rows[0].TYPE_ID = kDocObjPerson;
    rows[0].OBJ_ID = 7;
    EXPECT_TRUE(hasDocumentLink(rows, kDocObjPerson, 7));
    EXPECT_FALSE(hasDocumentLink(rows, kDocObjFamily, 7));
    EXPECT_FALSE(hasDocumentLink(rows, kDocObjPerson, 8));
}
