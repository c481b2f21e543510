/*
 * Checks how the person editor stores portraits and attached documents. The main photo lives in
 * PERS.IMAGE_FOTO and further ones in PERS_AVAT, yet the editor shows them as one list,
 * fPortraitItems, with fPortraitIndex as the place in it. Documents are DOC rows linked through
 * PERS_DOC, with their files on disk. Edits stay in the editor's lists until OK, so the tests act
 * on the lists first and then compare rows, bytes and files.
 */
#include "PersonEditorFixture.h"

#include "common/ui/TScaleImage.h"
#include "common/ui/TfmSelectImage.h"
#include "common/ui/PortraitImage.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QAction>

namespace kl::test {

namespace {

// Different colours give different JPEG bytes, so comparing bytes tells which portrait ended up
// where.
QByteArray portraitOf(QColor colour, QSize size = QSize(40, 50))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return portraitJpeg(image);
}

} // namespace

// The save swaps two portraits: the one shown becomes the main photo and the former main photo
// moves to PERS_AVAT, so none is lost. The third's own row goes and the former main photo gets a
// new one, which leaves two rows.
TEST_F(PersonEditorTest, SavingTheThirdPortraitMakesItTheMainPhoto)
{
    const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
    const QByteArray main = portraitOf(Qt::red), second = portraitOf(Qt::green), third = portraitOf(Qt::blue);
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, main}, {{}, p}});
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, p}, {{}, second}});
    // Read at once, because the next insert replaces the last id.
    const int secondId = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, p}, {{}, third}});
    const int thirdId = static_cast<int>(conn().lastInsertId());

    TfmPers& e = open(1, {}, -1, -1, p);
    ASSERT_EQ(e.fPortraitItems.size(), 3u);
    EXPECT_FALSE(e.bnPrevFoto->isEnabled());
    EXPECT_TRUE(e.bnNextFoto->isEnabled());
    e.bnNextFotoClick();
    e.bnNextFotoClick();
    EXPECT_EQ(e.fPortraitIndex, 2);
    EXPECT_FALSE(e.bnNextFoto->isEnabled());
    // Marks the editor as changed by hand; an unchanged one writes nothing at OK.
    e.markChanged();
    ASSERT_TRUE(ok());
    EXPECT_EQ(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).toByteArray(), third);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, thirdId}}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, secondId}}).toByteArray(), second);
    // Looked for above thirdId, so the former main photo must be in a new row and not in the
    // third's old one.
    EXPECT_EQ(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID > ?"), {{{}, thirdId}}).toByteArray(), main);
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 2);
}

TEST_F(PersonEditorTest, RemovingPortraitsRecordsOnlyStoredOnes)
{
    const int p = addNamedPerson(QStringLiteral("Орлова"), QStringLiteral("Ира"), QString(), QStringLiteral("F"));
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, portraitOf(Qt::red)}, {{}, p}});
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, p}, {{}, portraitOf(Qt::green)}});
    const int avat = static_cast<int>(conn().lastInsertId());
    TfmPers& e = open(1, {}, -1, -1, p);
    e.RemoveShownPortrait(); // the main photo ("0")
    // The main photo is a column of PERS and has no PERS_AVAT row to delete, so no id is recorded.
    EXPECT_TRUE(e.fDeletedAvatIds.isEmpty());
    e.RemoveShownPortrait(); // the stored further one
    EXPECT_EQ(e.fDeletedAvatIds, QStringList{QString::number(avat)});
    // -1 means that no portrait is left to show.
    EXPECT_EQ(e.fPortraitIndex, -1);
    ASSERT_TRUE(ok());
    EXPECT_TRUE(value(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p}}).isNull());
    EXPECT_EQ(count(QStringLiteral("PERS_AVAT")), 0);
}

TEST_F(PersonEditorTest, PortraitFromATurnedPhoto)
{
    QImage photo(60, 40, QImage::Format_RGB32); // stored landscape, shown portrait
    photo.fill(Qt::yellow);
    const QString path = tempDir->path() + QStringLiteral("/turned.jpg");
    ASSERT_TRUE(writeBytes(path, jpegWithOrientation(photo, 6)));
    QSize shown;
    // Queued before the trigger, because the dialog runs inside that call. The cast holds only
    // while TfmSelectImage is the dialog that opens.
    modals.push([&shown](QDialog& d) {
        shown = static_cast<TfmSelectImage&>(d).imgSource->bitmap().size();
        return static_cast<int>(QDialog::Accepted);
    });
    messages.answer(path);
    TfmPers& e = open(0, QStringLiteral("M"));
    e.bnImgLoad->trigger();
    // Orientation 6 is a quarter turn, so 60 by 40 pixels are shown as 40 by 60. The portrait made
    // from them is scaled to a size of its own.
    EXPECT_EQ(shown, QSize(40, 60));
    ASSERT_EQ(e.fPortraitItems.size(), 1u);
    EXPECT_EQ(QImage::fromData(e.fPortraitItems[0].jpeg).size(), QSize(220, 293));
    ASSERT_EQ(e.documents->dxDoc.size(), 1u);
    // The photo is listed as a document too; its id is -1 because nothing has been saved yet.
    EXPECT_EQ(e.documents->dxDoc[0].DOC_ID, -1);
}

class PersonDocumentsTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        // The base goes first: tempDir and the database are used right below.
        PersonEditorTest::SetUp();
        docs = tempDir->path() + QStringLiteral("/docs");
        QDir().mkpath(docs);
        mainState().fProjectDocPath = docs;
        person = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
    }
    void TearDown() override
    {
        // Set back because mainState() is shared with code outside this fixture.
        mainState().fProjectDocPath.clear();
        PersonEditorTest::TearDown();
    }
    // Writes a file and its DOC row and returns the row's id; with linked set it also ties the
    // document to person. The row says 'letter' and '.txt' whatever the path is, so FILE_PATH
    // alone tells where the file lies.
    int document(const QString& path, bool linked)
    {
        writeBytes(path, "data");
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Письмо', 'letter', ?, '.txt')"),
             {{{}, path}});
        // Taken before the link is inserted, which would change the last id.
        const int id = static_cast<int>(conn().lastInsertId());
        if (linked)
            exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, person}, {{}, id}});
        return id;
    }
    QString docs;
    int person = 0;
};

TEST_F(PersonDocumentsTest, DeletingALinkedDocumentWaitsForTheSave)
{
    const QString inside = docs + QStringLiteral("/letter.txt");
    const int doc = document(inside, true);
    // Cancelled: the link, the row and the file stay.
    TfmPers& e = open(1, {}, -1, -1, person);
    ASSERT_EQ(e.documents->dxDoc.size(), 1u);
    answer(ui::Button::Yes);
    // With true the document itself is to go, not just its link; until OK only the list changes.
    e.documents->unlinkCurrent(true);
    EXPECT_EQ(e.documents->dxDoc.size(), 0u);
    // Answers the question that reject() asks about unsaved changes, so it has to be queued first.
    answer(ui::Button::No);
    e.reject();
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 1);
    EXPECT_TRUE(QFile::exists(inside));

    // Saved: link, row and (after the commit) the file go.
    TfmPers& again = open(1, {}, -1, -1, person);
    answer(ui::Button::Yes);
    again.documents->unlinkCurrent(true);
    ASSERT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, doc}}).toInt(), 0);
    EXPECT_FALSE(QFile::exists(inside));
}

// The trigger refuses the link, so the save must leave neither a DOC row nor a copy behind. A
// database rollback does not touch files, so the copy has to be removed separately. The second OK
// on the same editor succeeds, which shows that the document was still waiting in its list.
TEST_F(PersonDocumentsTest, RolledBackSaveRemovesTheCopiesItMade)
{
    const QString source = tempDir->path() + QStringLiteral("/scan.txt");
    writeBytes(source, "scan");
    // Readable by group and others on purpose, so the narrower rights checked on the copy cannot
    // come from the source.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    TfmPers& e = open(1, {}, -1, -1, person);
    e.documents->addFile(source);
    exec(QStringLiteral("CREATE TRIGGER fail_link BEFORE INSERT ON PERS_DOC BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    expectReport();
    EXPECT_FALSE(ok());
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    EXPECT_TRUE(QDir(docs).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(source));
    exec(QStringLiteral("DROP TRIGGER fail_link"));
    ASSERT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 1);
    EXPECT_EQ(QDir(docs).entryList(QDir::Files), QStringList{QStringLiteral("scan.txt")});
    // The copy is the owner's alone, however open the file it came from was.
    constexpr QFile::Permissions kGroupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(docs + QStringLiteral("/scan.txt")) & kGroupOrOther, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(docs + QStringLiteral("/scan.txt")).testFlag(QFile::WriteOwner));
}

TEST_F(PersonDocumentsTest, FilesOutsideTheFolderStayAndNewRowsWriteNothing)
{
    const QString outside = tempDir->path() + QStringLiteral("/elsewhere.txt");
    document(outside, true);
    TfmPers& e = open(1, {}, -1, -1, person);
    answer(ui::Button::Yes);
    e.documents->unlinkCurrent(true);
    ASSERT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    EXPECT_TRUE(QFile::exists(outside));

    // A document listed since opening and unlinked again leaves nothing to write.
    TfmPers& e2 = open(1, {}, -1, -1, person);
    ASSERT_TRUE(e2.documents->addDocument(document(docs + QStringLiteral("/b.txt"), false)));
    EXPECT_FALSE(e2.documents->addDocument(e2.documents->dxDoc[0].DOC_ID)); // listed once
    answer(ui::Button::Yes);
    e2.documents->unlinkCurrent(false);
    // The document was not linked when the editor opened, so there is no stored link to delete.
    EXPECT_TRUE(e2.documents->dxDocDelete.empty());
    // Counted only now, because document() wrote a row of its own above.
    const qint64 start = changes();
    e2.fModified = false;
    EXPECT_TRUE(ok());
    EXPECT_EQ(changes(), start);
}

} // namespace kl::test
