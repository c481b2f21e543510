// The document editor: new documents from a file, the back side, the marked
// areas of linked objects, and a picture restored from its thumbnail.
#include "common/MainState.h"
#include "common/dates/TcxDateEditM.h"
#include "common/report/TfmTrace.h"
#include "common/ui/TScaleImage.h"
#include "database/schema/GedcomLines.h"
#include "editors/PlaceFieldController.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/FileLinesPanel.h"
#include "places_docs/documents/TfmDoc.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/Screenshot.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTableWidget>

#include <map>

using namespace kl;

namespace {

class DocEditorTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        PlaceFieldController::setOnlineForTests(0);
        docs = tempDir->file(QStringLiteral("proj_files"));
        source = tempDir->file(QStringLiteral("source"));
        QDir().mkpath(docs);
        QDir().mkpath(source);
        savedDocPath = mainState().fProjectDocPath;
        mainState().fProjectDocPath = docs;
    }
    void TearDown() override
    {
        mainState().fProjectDocPath = savedDocPath;
        PlaceFieldController::setOnlineForTests(-1);
        DmTestProject::TearDown();
    }
    QString write(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        const QString p = QDir(folder).filePath(name);
        EXPECT_TRUE(test::writeBytes(p, bytes));
        return p;
    }
    QString jpeg(const QString& folder, const QString& name, int w, int h, QColor colour = QColor(0x70, 0x90, 0xb0))
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        return write(folder, name, test::encodedPicture(img, "jpeg", 90));
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QVariant docValue(int id, const char* column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM DOC WHERE DOC_ID = ?").arg(QString::fromLatin1(column)), {{{}, id}});
    }
    // A stored picture document whose copy sits in the documents folder.
    int storedPicture(const QString& name, int w, int h)
    {
        const QString path = jpeg(docs, name, w, h);
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_EXT, DOC_NAME, NOTES, FILE_PATH_BACK) "
                            "VALUES (1, ?, ?, 'JPG', ?, '', '')"),
             {{{}, QFileInfo(path).completeBaseName()}, {{}, path}, {{}, QFileInfo(path).completeBaseName()}});
        return static_cast<int>(conn().lastInsertId());
    }
    void expectReport()
    {
        modals.push([this](QDialog& d) {
            reports << static_cast<TfmTrace&>(d).message();
            return static_cast<int>(QDialog::Rejected);
        });
    }
    QStringList docsFiles() const { return QDir(docs).entryList(QDir::Files, QDir::Name); }

    QString docs;
    QString source;
    QString savedDocPath;
    QStringList reports;
    ui::ScriptedDialogs messages;
    ui::ScriptedModals modals;
};

} // namespace

TEST_F(DocEditorTest, NewDocumentIsCopiedUnderAFreeNameAndLinkedToThePerson)
{
    write(docs, QStringLiteral("Scan.jpg"), "first scan");
    write(docs, QStringLiteral("Scan(Copy 1).jpg"), "second scan");
    const QString picked = jpeg(source, QStringLiteral("Scan.jpg"), 800, 600);
    const int anna = addPerson(QStringLiteral("Anna Ivanova"), QStringLiteral("F"));

    TfmDoc d;
    d.PrepareNewDocument(picked, 1, anna);
    EXPECT_EQ(d.edDocName->text(), QStringLiteral("Scan"));
    ASSERT_EQ(d.dxDocObj.size(), 1u);
    EXPECT_EQ(d.dxDocObj[0].OBJ_NAME, QStringLiteral("Anna Ivanova"));
    d.edNotes->setPlainText(QStringLiteral("Parish register, page 12"));
    ASSERT_TRUE(d.SaveDocument());

    const int id = d.fDocId;
    ASSERT_GT(id, 0);
    const QString copy = QDir(docs).filePath(QStringLiteral("Scan(Copy 2).jpg"));
    EXPECT_EQ(docValue(id, "FILE_PATH").toString(), copy);
    EXPECT_EQ(docValue(id, "FILE_NAME").toString(), QStringLiteral("Scan"));
    EXPECT_EQ(docValue(id, "FILE_EXT").toString(), QStringLiteral("JPG"));
    EXPECT_EQ(docValue(id, "NOTES").toString(), QStringLiteral("Parish register, page 12"));
    EXPECT_EQ(docValue(id, "FILE_PATH_BACK").toString(), QString());
    EXPECT_EQ(read(copy), read(picked));
    EXPECT_EQ(read(QDir(docs).filePath(QStringLiteral("Scan.jpg"))), QByteArray("first scan"));
    EXPECT_FALSE(docValue(id, "IMAGE_FOTO").toByteArray().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACTION_ID FROM DOC_HIST WHERE DOC_ID = ?"), {{{}, id}}).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SEL_DOC FROM PERS_DOC WHERE PERS_ID = ? AND DOC_ID = ?"), {{{}, anna}, {{}, id}}).toInt(), 0);
}

TEST_F(DocEditorTest, NameDropsEveryCopyOfTheExtension)
{
    const QString picked = write(source, QStringLiteral("x.pdf.pdf"), "%PDF-1.4");
    TfmDoc d;
    d.PrepareNewDocument(picked, 1, -1);
    EXPECT_EQ(d.edDocName->text(), QStringLiteral("x"));
    EXPECT_EQ(d.fDocKind, 2);
    EXPECT_FALSE(d.bnSelObj->isEnabled());
    EXPECT_EQ(d.picture().size(), QSize(48, 48)) << "a file shows its type's icon";
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_EQ(docValue(d.fDocId, "FILE_NAME").toString(), QStringLiteral("x"));
    EXPECT_TRUE(docValue(d.fDocId, "IMAGE_FOTO").isNull());
}

TEST_F(DocEditorTest, NewFileTypesAreRegisteredOnce)
{
    const struct {
        const char* file;
        const char* storedExt;
        int fileExtRowsAdded;
    } cases[] = {{"Notes.ABC", "ABC", 1}, {"more.abc", "ABC", 0}, {"Scan.pdf", "PDF", 0}, {"README", "", 0}};
    for (const auto& c : cases) {
        const int before = count(QStringLiteral("FILE_EXT"));
        TfmDoc d;
        d.PrepareNewDocument(write(source, QString::fromLatin1(c.file), "text"), 1, -1);
        ASSERT_TRUE(d.SaveDocument()) << c.file;
        EXPECT_EQ(docValue(d.fDocId, "FILE_EXT").toString(), QString::fromLatin1(c.storedExt)) << c.file;
        EXPECT_EQ(count(QStringLiteral("FILE_EXT")) - before, c.fileExtRowsAdded) << c.file;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOC_TYPE_ID FROM FILE_EXT WHERE FILE_EXT = 'abc'")).toInt(), 1);
}

TEST_F(DocEditorTest, WithoutAnAlbumNothingIsWritten)
{
    const QString picked = jpeg(source, QStringLiteral("Scan.jpg"), 40, 30);
    TfmDoc d;
    d.PrepareNewDocument(picked, 999, -1);
    messages.answer(ui::Button::Ok);
    EXPECT_FALSE(d.SaveDocument());
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Specify the album of the document."));
    EXPECT_EQ(count(QStringLiteral("DOC")), 0);
    EXPECT_TRUE(docsFiles().isEmpty());
}

TEST_F(DocEditorTest, FailedSaveLeavesNoRowNoCopyAndKeepsTheWindow)
{
    const QString picked = jpeg(source, QStringLiteral("Scan.jpg"), 40, 30);
    const QString back = jpeg(source, QStringLiteral("Reverse.jpg"), 40, 30);
    std::map<QString, int> before;
    for (const char* table : {"DOC", "PERS_DOC", "DATES", "DOC_HIST"})
        before[QString::fromLatin1(table)] = count(QString::fromLatin1(table));
    exec(QStringLiteral("CREATE TEMP TRIGGER fail_doc_hist BEFORE INSERT ON DOC_HIST BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    TfmDoc d;
    d.PrepareNewDocument(picked, 1, addPerson(QStringLiteral("Ivan")));
    d.setBackSide(back);
    d.edDate->setText(QStringLiteral("1912"));
    d.edDate->DateRec.TypedText = QStringLiteral("1912");
    expectReport();
    EXPECT_FALSE(d.SaveDocument());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("disk full")));
    for (const auto& [table, n] : before)
        EXPECT_EQ(count(table), n) << table.toStdString();
    EXPECT_TRUE(docsFiles().isEmpty()) << docsFiles().join(QLatin1Char(',')).toStdString();

    // Mended, the same window saves.
    exec(QStringLiteral("DROP TRIGGER fail_doc_hist"));
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_EQ(docsFiles(), (QStringList{QStringLiteral("Scan.jpg"), QStringLiteral("Scan_back.jpg")}));
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 1);
}

TEST_F(DocEditorTest, BackSideNeverOverwritesAndTheOldOneGoesWithTheCommit)
{
    write(docs, QStringLiteral("Scan.jpg"), "1");
    write(docs, QStringLiteral("Scan(Copy 1).jpg"), "2");
    const QString foreign = write(docs, QStringLiteral("Scan(Copy 2)_back.jpg"), "another document's back");
    const QString picked = jpeg(source, QStringLiteral("Scan.jpg"), 40, 30);
    const QString back = write(source, QStringLiteral("reverse.jpg"), "reverse");
    int id = -1;
    {
        TfmDoc d;
        d.PrepareNewDocument(picked, 1, -1);
        d.setBackSide(back);
        ASSERT_TRUE(d.SaveDocument());
        id = d.fDocId;
    }
    const QString stored = docValue(id, "FILE_PATH_BACK").toString();
    EXPECT_EQ(QFileInfo(stored).fileName(), QStringLiteral("Scan(Copy 2)_back(Copy 1).jpg"));
    EXPECT_EQ(read(foreign), QByteArray("another document's back"));

    // Replaced in edit mode inside a caller's transaction: the old file stays until that commits.
    const QString next = write(source, QStringLiteral("better.png"), "better reverse");
    TfmDoc d;
    d.LoadDocument(id);
    EXPECT_EQ(d.fBackStored, stored);
    d.setBackSide(next);
    {
        db::Transaction outer(conn());
        ASSERT_TRUE(d.SaveDocument());
        EXPECT_TRUE(QFileInfo::exists(stored));
        outer.commit();
    }
    EXPECT_FALSE(QFileInfo::exists(stored));
    const QString replaced = docValue(id, "FILE_PATH_BACK").toString();
    EXPECT_EQ(QFileInfo(replaced).fileName(), QStringLiteral("Scan(Copy 2)_back.png"));
    EXPECT_EQ(read(replaced), QByteArray("better reverse"));
    EXPECT_EQ(read(foreign), QByteArray("another document's back"));
}

// A media record of another program's file shows the transcription it
// carried (pres2020's _TEXT) under "Other data from the file".
TEST_F(DocEditorTest, OtherDataFromTheFileShownOnItsOwnPage)
{
    const int letter = storedPicture(QStringLiteral("Letter 1884.jpg"), 300, 400);
    const int plain = storedPicture(QStringLiteral("Portrait.jpg"), 300, 400);
    exec(QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) VALUES ('OBJE', ?, '', 2, "
                        "'1 _TEXT Dear Ellen, the springs have done me good.\n2 CONT Your brother, Thomas')"),
         {{{}, letter}});
    TfmDoc d;
    d.LoadDocument(letter);
    ASSERT_TRUE(d.fileLines);
    EXPECT_TRUE(d.lcDocumentGroup2->isTabVisible(d.lcDocumentGroup2->indexOf(d.fileLines)));
    EXPECT_EQ(d.lcDocumentGroup2->tabToolTip(d.lcDocumentGroup2->indexOf(d.fileLines)), QStringLiteral("Other data from the file"));
    EXPECT_EQ(d.fileLines->edFileLines->toPlainText(),
              QStringLiteral("1 _TEXT Dear Ellen, the springs have done me good.\n  2 CONT Your brother, Thomas"));
    TfmDoc other;
    other.LoadDocument(plain);
    EXPECT_FALSE(other.lcDocumentGroup2->isTabVisible(other.lcDocumentGroup2->indexOf(other.fileLines)));
}

// A document whose file an imported GEDCOM file named but did not bring:
// what the file wrote of it shows as the document's own lines.
TEST_F(DocEditorTest, DocumentWithoutItsFileShowsWhatTheFileWrote)
{
    const int id = storedPicture(QStringLiteral("Ann at ten.jpg"), 300, 400);
    QFile::remove(docValue(id, "FILE_PATH").toString());
    exec(QStringLiteral("UPDATE DOC SET FILE_PATH = NULL, IMAGE_FOTO = NULL WHERE DOC_ID = ?"), {{{}, id}});
    exec(QStringLiteral("INSERT INTO GEDCOM_DOCUMENTS (DOC_ID, LINES) VALUES (?, ?)"),
         {{{}, id},
          {{}, QStringLiteral("1 OBJE\n2 FILE C:\\Photos\\Ann at ten.jpg\n3 FORM jpg\n3 TITL Ann at ten\n2 _DATE 1990")}});
    TfmDoc d;
    d.LoadDocument(id);
    ASSERT_TRUE(d.fileLines);
    d.lcDocumentGroup2->setCurrentWidget(d.fileLines);
    EXPECT_EQ(d.fileLines->edFileLines->toPlainText(),
              QStringLiteral("1 OBJE\n  2 FILE C:\\Photos\\Ann at ten.jpg\n    3 FORM jpg\n    3 TITL Ann at ten\n  2 _DATE 1990"));
    d.resize(900, 640);
    EXPECT_TRUE(test::saveScreenshot(&d, QStringLiteral("document-editor-file-lines")));
}

TEST_F(DocEditorTest, ZoomFitAndActualSize)
{
    const int id = storedPicture(QStringLiteral("Wide.jpg"), 400, 200);
    TfmDoc d;
    d.LoadDocument(id);
    d.tbSourceChange(50);
    EXPECT_EQ(d.fileInfoText(), QStringLiteral("400 x 200, 316%"));
    d.tbSourceChange(-100);
    EXPECT_EQ(d.fileInfoText(), QStringLiteral("400 x 200, 10%"));
    d.bnNormalClick();
    EXPECT_EQ(d.fileInfoText(), QStringLiteral("400 x 200, 100%"));
    EXPECT_FALSE(d.fFit);
}

TEST_F(DocEditorTest, MarkedAreasFollowTheLinks)
{
    const int id = storedPicture(QStringLiteral("Tall.jpg"), 150, 1000);
    const int ivan = addPerson(QStringLiteral("Ivan Petrov"));
    TfmDoc d;
    d.LoadDocument(id);
    d.lcDocumentGroup2->setCurrentIndex(1);

    d.addLinks(kDocObjPerson, {{ivan, QStringLiteral("Ivan Petrov")}});
    d.addLinks(kDocObjPerson, {{ivan, QStringLiteral("Ivan Petrov")}});
    ASSERT_EQ(d.dxDocObj.size(), 1u) << "a linked person picked again adds nothing";
    d.addLinks(kDocObjFamily, {{ivan, QStringLiteral("Ivan Petrov - ")}});
    ASSERT_EQ(d.dxDocObj.size(), 2u) << "the same id as a family is another link";

    d.setCurrentLink(0);
    d.bnSelObjClick(true);
    const DocObjRow& r = d.dxDocObj[0];
    EXPECT_TRUE(r.SELECT);
    EXPECT_EQ(QRect(r.SEL_LEFT, r.SEL_TOP, r.SEL_RIGHT - r.SEL_LEFT, r.SEL_BOTTOM - r.SEL_TOP), QRect(0, 0, 150, 200));
    EXPECT_EQ(r.IMAGE.size(), QSize(150, 200));
    EXPECT_FALSE(d.imgSource->NoSelect());
    EXPECT_EQ(d.imgSource->SelectedBottom(), 200);

    // Unmarked: the cut-out goes, the rectangle stays for the next marking.
    d.bnSelObjClick(false);
    EXPECT_TRUE(d.dxDocObj[0].IMAGE.isNull());
    EXPECT_EQ(d.dxDocObj[0].SEL_BOTTOM, 200);
    EXPECT_TRUE(d.imgSource->NoSelect());
    d.bnSelObjClick(true);

    // The user drags the frame; OK stores where it went.
    d.imgSource->setSelectedBottom(700);
    d.imgSource->setSelectedTop(500);
    d.imgSource->setSelectedRight(120);
    d.imgSource->setSelectedLeft(20);
    d.imgSource->OnSelectChange(true, true, true, true);
    EXPECT_EQ(d.dxDocObj[0].IMAGE.size(), QSize(100, 200));

    // Another tab switches the frame off; back on the links it follows the current one.
    d.lcDocumentGroup2->setCurrentIndex(0);
    EXPECT_TRUE(d.imgSource->NoSelect());
    d.lcDocumentGroup2->setCurrentIndex(1);
    d.setCurrentLink(1);
    EXPECT_TRUE(d.imgSource->NoSelect());
    d.setCurrentLink(0);
    EXPECT_FALSE(d.imgSource->NoSelect());
    EXPECT_EQ(d.imgSource->SelectedTop(), 500);

    // A link added since opening and removed again leaves nothing to delete.
    d.setCurrentLink(1);
    d.removeCurrentLink(false);
    EXPECT_TRUE(d.dxDocObjDelete.empty());
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("FAM_DOC")), 0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SEL_DOC || ':' || S_LEFT || ',' || S_TOP || ',' || S_RIGHT || ',' || S_BOTTOM "
                                           "FROM PERS_DOC WHERE DOC_ID = ?"),
                            {{{}, id}})
                  .toString(),
              QStringLiteral("1:20,500,120,700"));

    // Loaded again, the mark shows with its cut-out; removing a stored link deletes its row.
    TfmDoc again;
    again.LoadDocument(id);
    ASSERT_EQ(again.dxDocObj.size(), 1u);
    EXPECT_EQ(again.dxDocObj[0].IMAGE.size(), QSize(100, 200));
    messages.answer(ui::Button::Yes);
    again.setCurrentLink(0);
    again.removeCurrentLink();
    EXPECT_EQ(messages.asked().back().text,
              QStringLiteral("Do you really want to delete the link to the person \"(Ivan Petrov)\" ?"));
    ASSERT_TRUE(again.SaveDocument());
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 0);
}

TEST_F(DocEditorTest, WideMarkIsLoweredToThePicture)
{
    const int id = storedPicture(QStringLiteral("Wide.jpg"), 1000, 100);
    TfmDoc d;
    d.LoadDocument(id);
    d.lcDocumentGroup2->setCurrentIndex(1);
    d.addTextComment();
    d.bnSelObjClick(true);
    const DocObjRow& r = d.dxDocObj[0];
    EXPECT_EQ(QSize(r.SEL_RIGHT - r.SEL_LEFT, r.SEL_BOTTOM - r.SEL_TOP), QSize(75, 100));
    d.setCommentText(0, QStringLiteral("The house on the corner"));
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_EQ(scalar(QStringLiteral("SELECT TXT FROM DOC_TXT WHERE DOC_ID = ?"), {{{}, id}}).toString(),
              QStringLiteral("The house on the corner"));
}

TEST_F(DocEditorTest, UntouchedDocumentClosesWithOkWithoutWriting)
{
    const int id = storedPicture(QStringLiteral("Same.jpg"), 60, 40);
    TfmDoc d;
    d.LoadDocument(id);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("DOC_HIST")), 0);

    // A new document nobody touched closes without a question.
    TfmDoc fresh;
    fresh.PrepareNewDocument(jpeg(source, QStringLiteral("n.jpg"), 10, 10), 1, -1);
    fresh.reject();
    EXPECT_EQ(fresh.result(), QDialog::Rejected);
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_EQ(count(QStringLiteral("DOC")), 1);
}

TEST_F(DocEditorTest, MissingPictureOpensFromItsThumbnail)
{
    const int id = storedPicture(QStringLiteral("Gone.png"), 10, 10);
    const QString gone = docValue(id, "FILE_PATH").toString();
    QFile::remove(gone);
    QImage thumb(60, 45, QImage::Format_RGB32);
    thumb.fill(Qt::darkRed);
    const QByteArray bytes = test::encodedPicture(thumb, "jpeg", 90);
    exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ?, ROTATE = 90, FILE_EXT = 'PNG' WHERE DOC_ID = ?"), {{{}, bytes}, {{}, id}});

    TfmDoc d;
    d.LoadDocument(id);
    const QString restored = QDir(docs).filePath(QStringLiteral("Gone.jpg"));
    EXPECT_EQ(QDir::fromNativeSeparators(d.edFileName->text()), restored);
    EXPECT_EQ(d.fFilePath, restored);
    EXPECT_EQ(d.picture().size(), QSize(60, 45)) << "shown as stored, unturned";
    EXPECT_EQ(read(restored), bytes);
    EXPECT_EQ(docValue(id, "ROTATE").toInt(), 0);
}

// A stored picture whose file became a link to one outside the project is
// shown as its thumbnail: the link's target is never read, and nothing is
// "restored" over the link.
TEST_F(DocEditorTest, PictureFileThatIsALinkShowsItsThumbnail)
{
    const int id = storedPicture(QStringLiteral("Letter.png"), 10, 10);
    const QString stored = docValue(id, "FILE_PATH").toString();
    QFile::remove(stored);
    const QString outside = jpeg(source, QStringLiteral("private.jpg"), 300, 200, Qt::red);
    ASSERT_TRUE(QFile::link(outside, stored));
    QImage thumb(60, 45, QImage::Format_RGB32);
    thumb.fill(Qt::blue);
    exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ?, FILE_PATH_BACK = ? WHERE DOC_ID = ?"),
         {{{}, test::encodedPicture(thumb, "jpeg", 90)}, {{}, outside}, {{}, id}});
    TfmDoc d;
    d.LoadDocument(id);
    EXPECT_EQ(d.fFilePath, stored);
    ASSERT_EQ(d.picture().size(), QSize(60, 45));
    EXPECT_LT(d.picture().pixelColor(30, 22).red(), 60);
    EXPECT_TRUE(QFileInfo(stored).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QDir(docs).filePath(QStringLiteral("Letter.jpg"))));
    EXPECT_TRUE(d.imgSourceBack->pixmap().isNull()) << "a back side outside the folder is not read";
}

TEST_F(DocEditorTest, NewPictureStandsUprightAndOffersItsExifDate)
{
    QImage wide(400, 300, QImage::Format_RGB32);
    wide.fill(QColor(0x50, 0x70, 0x30));
    const QByteArray bytes = test::withExif(test::encodedPicture(wide, "jpeg", 90), 6, "2010:03:05 14:30:00");
    ASSERT_FALSE(bytes.isEmpty());
    const QString picked = write(source, QStringLiteral("Portrait.jpg"), bytes);
    const int format = mainState().fDateFormat;
    const struct {
        int format;
        const char* text;
    } cases[] = {{4, "2010-03-05"}, {0, "05.03.2010"}, {8, "03/05/2010"}};
    for (const auto& c : cases) {
        mainState().fDateFormat = c.format;
        TfmDoc d;
        d.PrepareNewDocument(picked, 1, -1);
        EXPECT_EQ(d.edDate->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(d.picture().size(), QSize(300, 400)) << "turned by orientation 6";
    }
    mainState().fDateFormat = 4;
    TfmDoc d;
    d.PrepareNewDocument(picked, 1, -1);
    ASSERT_TRUE(d.SaveDocument());
    mainState().fDateFormat = format;
    EXPECT_EQ(docValue(d.fDocId, "ROTATE").toInt(), 90);
    const int dateId = docValue(d.fDocId, "DATE_ID").toInt();
    ASSERT_GT(dateId, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Y1 * 10000 + M1 * 100 + D1 FROM DATES WHERE DATE_ID = ?"), {{{}, dateId}}).toInt(),
              20100305);
}

TEST_F(DocEditorTest, LinkedObjectsGridKeepsALayoutPerKind)
{
    const int pictureId = storedPicture(QStringLiteral("Layout.jpg"), 80, 60);
    const QString pdf = write(docs, QStringLiteral("Letter.pdf"), "%PDF-1.4");
    exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_EXT, DOC_NAME) VALUES (1, 'Letter', ?, 'PDF', 'Letter')"),
         {{{}, pdf}});
    const int fileId = static_cast<int>(conn().lastInsertId());
    {
        TfmDoc d;
        d.LoadDocument(pictureId);
        d.show();
        QApplication::processEvents();
        EXPECT_FALSE(d.grdDocObjects->isColumnHidden(0)) << "pictures show the cut-out";
        d.grdDocObjects->setColumnWidth(2, 133);
        d.reject();
    }
    {
        TfmDoc d;
        d.LoadDocument(fileId);
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grdDocObjects->isColumnHidden(0)) << "files have no cut-out";
        EXPECT_NE(d.grdDocObjects->columnWidth(2), 133);
        d.reject();
    }
    TfmDoc d;
    d.LoadDocument(pictureId);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.grdDocObjects->columnWidth(2), 133);
    d.reject();
}

TEST_F(DocEditorTest, FrameDraggedWithTheMouseIsStored)
{
    const int id = storedPicture(QStringLiteral("Group.jpg"), 400, 400);
    const int ivan = addPerson(QStringLiteral("Ivan Petrov"));
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_RIGHT, S_TOP, S_BOTTOM) VALUES (?, ?, -1, 100, 200, 100, 200)"),
         {{{}, ivan}, {{}, id}});
    TfmDoc d;
    d.LoadDocument(id);
    d.show();
    QApplication::processEvents();
    d.bnNormalClick(); // one view pixel per picture pixel
    d.lcDocumentGroup2->setCurrentIndex(1);
    d.setCurrentLink(0);
    ASSERT_FALSE(d.imgSource->NoSelect());
    QTest::mousePress(d.imgSource, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(d.imgSource, QPoint(180, 170));
    QTest::mouseRelease(d.imgSource, Qt::LeftButton, {}, QPoint(180, 170));
    const DocObjRow& r = d.dxDocObj[0];
    EXPECT_EQ(QRect(QPoint(r.SEL_LEFT, r.SEL_TOP), QPoint(r.SEL_RIGHT, r.SEL_BOTTOM)), QRect(QPoint(130, 120), QPoint(230, 220)));
    EXPECT_TRUE(d.fModified);
    d.accept();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SEL_DOC || ':' || S_LEFT || ',' || S_TOP FROM PERS_DOC WHERE DOC_ID = ?"), {{{}, id}}).toString(),
              QStringLiteral("1:130,120"));
}

TEST_F(DocEditorTest, AlbumsAreChosenFromTheirTree)
{
    exec(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME, SORT_NO, IMAGE_INDEX) VALUES (1, 'Photographs', 2, 34)"));
    const int photos = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME, SORT_NO, IMAGE_INDEX) VALUES (?, 'Weddings', 3, 34)"), {{{}, photos}});
    const int weddings = static_cast<int>(conn().lastInsertId());
    // A damaged row whose parent is itself still lists, at the top.
    exec(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME, SORT_NO, IMAGE_INDEX) VALUES (0, 'Loop', 4, 34)"));
    const int loop = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("UPDATE ALBUM SET PARENT_ID = ALBUM_ID WHERE ALBUM_ID = ?"), {{{}, loop}});

    TfmDoc d;
    d.PrepareNewDocument(jpeg(source, QStringLiteral("Wedding.jpg"), 30, 20), weddings, -1);
    EXPECT_EQ(d.fAlbumId, weddings);
    EXPECT_EQ(d.cbAlbum->currentText(), QStringLiteral("Weddings"));
    const QModelIndexList loops = d.cbAlbum->model()->match(d.cbAlbum->model()->index(0, 0), Qt::UserRole, loop, 1,
                                                            Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(loops.size(), 1);
    EXPECT_FALSE(loops[0].parent().isValid());
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_EQ(docValue(d.fDocId, "ALBUM_ID").toInt(), weddings);

    TfmDoc edit;
    edit.LoadDocument(d.fDocId);
    EXPECT_EQ(edit.cbAlbum->currentText(), QStringLiteral("Weddings"));

    // The user drops the box down and clicks an album of the tree.
    edit.show();
    QApplication::processEvents();
    edit.cbAlbum->showPopup();
    QApplication::processEvents();
    const QModelIndexList photo = edit.cbAlbum->model()->match(edit.cbAlbum->model()->index(0, 0), Qt::UserRole, photos, 1,
                                                               Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(photo.size(), 1);
    const QPoint at = edit.tlAlbums->visualRect(photo[0]).center();
    QTest::mouseClick(edit.tlAlbums->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(edit.fAlbumId, photos);
    EXPECT_EQ(edit.cbAlbum->currentText(), QStringLiteral("Photographs"));
    EXPECT_TRUE(edit.fModified);
}

TEST_F(DocEditorTest, CitationsShowChangedAndASecondSaveInsertsThemOnce)
{
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES ('Метрическая книга', '0')"));
    const int sour = static_cast<int>(conn().lastInsertId());
    const QString picked = jpeg(source, QStringLiteral("Metrika.jpg"), 80, 60);
    TfmDoc d;
    d.PrepareNewDocument(picked, 1, 0);
    EXPECT_EQ(&d.sources->kind(), &citationKindSpec(CitationKind::Doc));
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_TRUE(d.bnIsModifed->text().isEmpty());

    d.sources->addCitation({sour, QStringLiteral("Метрическая книга"), QStringLiteral("л. 12 об."), {}, 2});
    EXPECT_EQ(d.bnIsModifed->text(), GetUIString(LocRes::sChanged));
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_TRUE(d.bnIsModifed->text().isEmpty());
    // The window stays open and saves again: the citation is not inserted twice.
    d.edNotes->setPlainText(QStringLiteral("Baptism of Anna"));
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_SOUR WHERE DOC_ID = ?"), {{{}, d.fDocId}}).toInt(), 1);

    // A removed citation is deleted once; the next save has nothing left to delete.
    d.sources->deleteCitation(0, false);
    ASSERT_TRUE(d.SaveDocument());
    EXPECT_TRUE(d.sources->dxSourDelete.empty());
    EXPECT_EQ(count(QStringLiteral("DOC_SOUR")), 0);
}
