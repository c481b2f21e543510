// The image viewer: which documents it shows, how, its commands and the slide show.
#include "common/ui/FramedPictureView.h"
#include "common/MainState.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/OutputFolder.h"
#include "database/documents/PreviewImages.h"
#include "editors/EditorServices.h"
#include "editors/notes/TfmComment.h"
#include "places_docs/documents/ShowPreviewImages.h"
#include "places_docs/documents/TfmPreviewImage.h"
#include "platform/db/Query.h"
#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/TestPictures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace kl;

namespace {

QImage filled(int w, int h, const QColor& colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Gives each test its own documents folder, helpers that add documents and marks, and scripted
// answers for modal windows and prompts. Most tests add rows first, then pass view() a step that
// acts on the open viewer.
class ImageViewerTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        docs = tempDir->file(QStringLiteral("project_files"));
        // addDoc writes its files here, so the folder has to exist before a test starts.
        QDir().mkpath(docs);
        // The viewer shows files from inside the project's documents folder only.
        mainState().fProjectDocPath = docs;
        // Tests that look at frame colours or captions count on the default settings, whatever an
        // earlier test stored.
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
    }
    void TearDown() override
    {
        // These callbacks are global and may hold references to a test's local variables, so they
        // must be gone before the next test runs.
        editorServices().showSetup = {};
        editorServices().showDoc = {};
        shell::setUrlOpener({});
        mainState().fProjectDocPath.clear();
        DmTestProject::TearDown();
    }
    // A document; `picture` is written as its file unless `missing`.
    int addDoc(const QString& name, const QString& ext, const QImage& picture = {}, bool missing = false,
               const QImage& thumbnail = {}, int rotate = 0)
    {
        // The file name gets the extension in lower case while FILE_EXT keeps it as passed:
        // "Wedding" with "JPG" is stored as Wedding.jpg with the extension JPG.
        const QString path = QDir(docs).filePath(name + QLatin1Char('.') + ext.toLower());
        if (!picture.isNull() && !missing) {
            EXPECT_TRUE(test::writeBytes(path, test::encodedPicture(picture, ext == QLatin1String("PNG") ? "png" : "jpeg")));
        } else if (!missing) {
            // A document without a picture gets a few bytes of PDF header, so its file exists but
            // holds no image. With missing set no file is written, though the row still names the
            // path.
            EXPECT_TRUE(test::writeBytes(path, "%PDF-1.4\n"));
        }
        // An absent thumbnail is stored as NULL. The notes start as "old notes" in all rows, which
        // lets the notes test see which row was changed.
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, ROTATE, IMAGE_FOTO, NOTES) "
                            "VALUES (1, ?, ?, ?, ?, ?, ?)"),
             {{{}, name},
              {{}, path},
              {{}, ext},
              {{}, rotate},
              {{}, thumbnail.isNull() ? QVariant() : QVariant(image::encodeJpeg(thumbnail, 95))},
              {{}, QStringLiteral("old notes")}});
        return static_cast<int>(conn().lastInsertId());
    }
    void markPerson(int doc, const QString& name, QRect r, bool marked = true)
    {
        // Adds the person as well as the link. With marked false the link is stored with SEL_DOC
        // 0, so the person belongs to the document without a marked area.
        const int pers = addPerson(name);
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {{{}, pers}, {{}, doc}, {{}, marked ? 1 : 0}, {{}, r.left()}, {{}, r.top()},
              {{}, r.left() + r.width()}, {{}, r.top() + r.height()}});
    }
    // Runs the viewer through ShowPreviewImages with `step` acting on it.
    bool view(const QList<int>& ids, int current, const std::function<void(TfmPreviewImage&)>& step,
              bool slideShow = false)
    {
        // Queued before the call because ShowPreviewImages blocks until the dialog is answered.
        modals.push([step](QDialog& d) {
            step(static_cast<TfmPreviewImage&>(d));
            return static_cast<int>(QDialog::Accepted);
        });
        const bool changed = ShowPreviewImages(conn(), ids, current, slideShow);
        // Fails when the viewer did not open and the step never ran. A list without pictures
        // therefore has to be tested by calling ShowPreviewImages directly.
        EXPECT_EQ(modals.pending(), 0);
        return changed;
    }
    // The pictures written for other programs: in the program's own folder.
    QStringList tempPictures() const
    {
        // The pattern fits the names made by previewTempFileName, which begin with DOC and end in
        // .jpg.
        return QDir(outputTempFolder()).entryList({QStringLiteral("DOC*.jpg")}, QDir::Files);
    }
    // The system's common temporary folder, watched to show that nothing is written there.
    static QStringList sharedTempPictures()
    {
        return QDir(GetTempDir()).entryList({QStringLiteral("DOC*.jpg")}, QDir::Files);
    }

    QString docs;
    ui::ScriptedModals modals;
    ui::ScriptedDialogs dialogs;
};

} // namespace

// The list is read through the id-and-extension index when the project has
// it; without it, or with an index of that name that cannot answer (a
// damaged or foreign project), the same pictures are listed.
TEST_F(ImageViewerTest, listIsTheSameWhateverTheExtensionIndex)
{
    const int pdf = addDoc(QStringLiteral("Scan"), QStringLiteral("PDF"));
    const int jpg = addDoc(QStringLiteral("Wedding"), QStringLiteral("JPG"), filled(40, 30, Qt::red));
    const int png = addDoc(QStringLiteral("House"), QStringLiteral("png"), filled(30, 40, Qt::blue));
    // The empty entry means no index and the next one is the fitting index. The rest carry the
    // same name but lack a column, cover just the PDF rows, index an expression or reverse the
    // columns. A reader that relied on the name alone could fail or lose pictures on some of them.
    const QStringList indexes = {
        QString(),
        QStringLiteral("CREATE INDEX IX_DOC_ID_FILE_EXT ON DOC (DOC_ID, FILE_EXT)"),
        QStringLiteral("CREATE INDEX IX_DOC_ID_FILE_EXT ON DOC (FILE_EXT)"),
        QStringLiteral("CREATE INDEX IX_DOC_ID_FILE_EXT ON DOC (DOC_ID, FILE_EXT) WHERE FILE_EXT = 'PDF'"),
        QStringLiteral("CREATE INDEX IX_DOC_ID_FILE_EXT ON DOC (DOC_ID, lower(FILE_EXT))"),
        QStringLiteral("CREATE INDEX IX_DOC_ID_FILE_EXT ON DOC (FILE_EXT, DOC_ID)"),
    };
    for (const QString& index : indexes) {
        SCOPED_TRACE(index.toStdString());
        // All the definitions share one name, so the index of the previous round has to go before
        // the next can be created.
        exec(QStringLiteral("DROP INDEX IF EXISTS IX_DOC_ID_FILE_EXT"));
        if (!index.isEmpty())
            exec(index);
        // The result follows the order of the request: the PDF and the unknown id 9999 drop out,
        // and the repeated id stays, giving png, jpg, png.
        const QList<TImageData> list = readPreviewImages(conn(), {png, pdf, 9999, jpg, png});
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[0].docId, png);
        EXPECT_EQ(list[1].docId, jpg);
        EXPECT_EQ(list[2].docId, png);
        EXPECT_EQ(list[1].fileExt, QStringLiteral("JPG"));
        // The texts come when a picture is about to be shown.
        TImageData d = list[1];
        EXPECT_FALSE(d.detailsRead);
        // Fills in the copy; the entry in the list stays without its details.
        readPreviewDetails(conn(), d);
        EXPECT_EQ(d.title, QStringLiteral("Wedding"));
        EXPECT_EQ(d.notes, QStringLiteral("old notes"));
        EXPECT_TRUE(d.filePath.endsWith(QStringLiteral("Wedding.jpg")));
    }
}

TEST_F(ImageViewerTest, onlyPicturesAreListedAndAStartOnAnotherDocumentStartsAtTheFirst)
{
    const int pdf = addDoc(QStringLiteral("Scan"), QStringLiteral("PDF"));
    const int jpg = addDoc(QStringLiteral("Wedding"), QStringLiteral("JPG"), filled(40, 30, Qt::red));
    const int png = addDoc(QStringLiteral("House"), QStringLiteral("png"), filled(30, 40, Qt::blue));
    // Extensions are matched without regard to case, since "png" is accepted here just like "JPG".
    const QList<TImageData> list = readPreviewImages(conn(), {pdf, jpg, png, 9999});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].docId, jpg);
    EXPECT_EQ(list[1].docId, png);

    // Starts at a value that no open viewer with pictures should report, so a step that never ran
    // would be noticed.
    int position = -1;
    view({pdf, jpg, png}, pdf, [&](TfmPreviewImage& v) {
        position = v.position();
        EXPECT_EQ(v.count(), 2);
        EXPECT_EQ(v.lblTitle->text(), QStringLiteral("Wedding"));
        // The first picture has every command.
        EXPECT_TRUE(v.bnOpenFile->isEnabled());
        EXPECT_TRUE(v.bnSaveImage->isEnabled());
        v.bnNextClick();
        EXPECT_EQ(v.position(), 1);
        // Each picture's texts are read as it is reached.
        EXPECT_EQ(v.lblTitle->text(), QStringLiteral("House"));
        ASSERT_FALSE(v.plainPicture().isNull());
        const QRgb centre = v.plainPicture().pixel(v.plainPicture().width() / 2, v.plainPicture().height() / 2);
        // JPEG does not keep colours exactly, so the tests on decoded pictures compare against
        // limits instead of exact values.
        EXPECT_GT(qBlue(centre), 200);
        EXPECT_LT(qRed(centre), 60);
        // The buttons stop at both ends: Next on the last picture and Prev on the first leave the
        // position alone, unlike the slide show, which wraps.
        v.bnNextClick();
        EXPECT_EQ(v.position(), 1);
        v.bnFirstClick();
        EXPECT_EQ(v.position(), 0);
        v.bnPrevClick();
        EXPECT_EQ(v.position(), 0);
    });
    EXPECT_EQ(position, 0);
    // A start on a picture starts there.
    view({pdf, jpg, png}, png, [&](TfmPreviewImage& v) { position = v.position(); });
    EXPECT_EQ(position, 1);
    // Without pictures nothing is shown.
    EXPECT_FALSE(ShowPreviewImages(conn(), {pdf}, pdf, false));
    // The two view() calls account for both windows, so the call with just a PDF opened none.
    EXPECT_EQ(modals.shown(), 2);
}

TEST_F(ImageViewerTest, missingFilesShowTheirOwnThumbnailsUnturnedWithoutTemporaryFiles)
{
    // Leftovers from earlier runs would spoil the check below that browsing creates no temporary
    // files.
    for (const QString& f : tempPictures())
        QFile::remove(QDir(outputTempFolder()).filePath(f));
    // Other programs or runs may have such files in the shared folder, so it is compared with this
    // earlier listing and not expected to be empty.
    const QStringList shared = sharedTempPictures();
    // Both rows ask for a turn of 90 degrees, yet the sizes below stay 60 by 20 and 20 by 50: the
    // turn applies to the file's picture, not to the stored thumbnail.
    const int a = addDoc(QStringLiteral("A"), QStringLiteral("JPG"), {}, true, filled(60, 20, Qt::red), 90);
    const int b = addDoc(QStringLiteral("B"), QStringLiteral("JPG"), {}, true, filled(20, 50, Qt::blue), 90);
    view({a, b}, a, [&](TfmPreviewImage& v) {
        EXPECT_EQ(v.plainPicture().size(), QSize(60, 20));
        EXPECT_GT(v.plainPicture().pixelColor(30, 10).red(), 200);
        v.bnNextClick();
        // The two thumbnails differ in size and colour, so a picture left over from the previous
        // document cannot pass for this one.
        EXPECT_EQ(v.plainPicture().size(), QSize(20, 50));
        EXPECT_GT(v.plainPicture().pixelColor(10, 25).blue(), 200);
        EXPECT_TRUE(tempPictures().isEmpty());

        // Open file needs a file: the thumbnail's bytes under the document's own name.
        QString opened;
        // Records the path and reports success, so no outside program is started.
        shell::setUrlOpener([&](const QUrl& url) {
            opened = url.toLocalFile();
            return true;
        });
        v.bnOpenFileClick();
        ASSERT_EQ(tempPictures().size(), 1);
        // The name ends with the id of the document being shown, which ties the file to the second
        // document and not the first.
        EXPECT_TRUE(tempPictures().first().endsWith(QStringLiteral("_%1.jpg").arg(b)));
        EXPECT_EQ(QFileInfo(opened).fileName(), tempPictures().first());
        EXPECT_EQ(QFileInfo(opened).absolutePath(), outputTempFolder());
        // Readable by the user alone, and nothing in the shared temporary folder.
        EXPECT_EQ(QFileInfo(opened).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(sharedTempPictures(), shared);
        QFile file(opened);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The stored bytes are written as they are, without encoding the picture again.
        EXPECT_EQ(file.readAll(), readDocThumbnail(conn(), b));
        file.close();
        QFile::remove(opened);
    });
    // Two digits each for year, month and day, then the time, all padded with zeros, and the
    // document id at the end. A changed format also has to suit the DOC*.jpg pattern used above.
    EXPECT_EQ(previewTempFileName(7, QDateTime(QDate(2026, 3, 5), QTime(14, 30, 9))),
              QStringLiteral("DOC260305-143009_7.jpg"));
}

TEST_F(ImageViewerTest, aTurnedPictureStaysUprightWhenMarksAndSettingsChange)
{
    // The file is 200 by 100 and is to be turned by 90 degrees, so upright it is 100 by 200. The
    // swapped sides make a lost or repeated turn show up as a wrong size.
    const int doc = addDoc(QStringLiteral("Portrait"), QStringLiteral("JPG"), filled(200, 100, Qt::darkGreen), false,
                           {}, 90);
    markPerson(doc, QStringLiteral("Anna"), QRect(10, 20, 50, 60));
    // Takes the place of the settings window and returns true for page 3 alone.
    editorServices().showSetup = [](int page) { return page == 3; };
    view({doc}, doc, [&](TfmPreviewImage& v) {
        EXPECT_EQ(v.plainPicture().size(), QSize(100, 200));
        EXPECT_TRUE(v.bnShowObj->isEnabled());
        EXPECT_TRUE(v.imgFront->framesShown());
        // Hiding and showing the marks redraws the picture. If the turn were applied again to the
        // upright picture, the size would go back to 200 by 100.
        v.bnShowObj->trigger();
        EXPECT_FALSE(v.imgFront->framesShown());
        EXPECT_EQ(v.imgFront->shownImage().size(), QSize(100, 200));
        v.bnShowObj->trigger();
        EXPECT_TRUE(v.imgFront->framesShown());
        EXPECT_EQ(v.imgFront->shownImage().size(), QSize(100, 200));
        v.bnSetupClick();
        EXPECT_EQ(v.imgFront->shownImage().size(), QSize(100, 200));
        // The frame is drawn where it was marked on the upright picture.
        EXPECT_EQ(v.imgFront->shownImage().pixelColor(30, 20), QColor(255, 0, 0));
    });
}

TEST_F(ImageViewerTest, marksFollowTheSettingsAndOpenTheirRecords)
{
    {
        // The inner block ends the life of this object before the viewer opens and reads the
        // settings.
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        reg.writeInteger(QStringLiteral("ShowCaption"), 0);
        // Pure green is the same number in RGB and BGR order, so this test does not depend on how
        // the colour is packed.
        reg.writeInteger(QStringLiteral("LineColor"), 0x00FF00);
    }
    const int doc = addDoc(QStringLiteral("Group"), QStringLiteral("PNG"), filled(300, 200, Qt::white));
    markPerson(doc, QStringLiteral("Ivan"), QRect(100, 100, 50, 50));
    markPerson(doc, QStringLiteral("Not marked"), QRect(0, 0, 0, 0), false);
    // A text of 100 characters is long enough to be shortened when it becomes a caption.
    exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                        "VALUES (?, ?, 1, 20, 30, 80, 90)"),
         {{{}, doc}, {{}, QString(100, QLatin1Char('x'))}});
    const int plain = addDoc(QStringLiteral("Plain"), QStringLiteral("PNG"), filled(30, 20, Qt::white));
    view({doc, plain}, doc, [&](TfmPreviewImage& v) {
        // Counts the person without a marked area too, which gives the order Ivan, "Not marked",
        // then the text.
        ASSERT_EQ(v.images()[0].frames.size(), 3);
        const QImage shown = v.imgFront->shownImage();
        // The top edge of the first frame runs along y = 100 from x = 100, so this point is on the
        // line.
        EXPECT_EQ(shown.pixelColor(120, 100), QColor(0, 255, 0));
        // No caption boxes: above the frames the picture is untouched.
        EXPECT_EQ(shown.pixelColor(110, 90), QColor(Qt::white));
        // Ten pixels above the text's frame, which starts at (20, 30); a caption box would be
        // expected to cover it.
        EXPECT_EQ(shown.pixelColor(30, 20), QColor(Qt::white));

        QList<TFotoRect> opened;
        // Replaces the opening of the record's own window and keeps a copy of the frame that was
        // passed.
        v.openRecord = [&](const TFotoRect& f) { opened << f; };
        Q_EMIT v.imgFront->frameClicked(0);
        Q_EMIT v.imgFront->frameClicked(2);
        // The number is an index into the picture's frames. There are three, so 7 is out of range
        // and must be ignored, which leaves two opened records.
        Q_EMIT v.imgFront->frameClicked(7);
        ASSERT_EQ(opened.size(), 2);
        EXPECT_EQ(opened[0].kind, 1);
        EXPECT_EQ(opened[0].caption, QStringLiteral("Ivan"));
        EXPECT_EQ(opened[1].kind, 4);
        // The caption is cut to the first 70 characters and three dots are added; the frame itself
        // keeps the text for its record.
        EXPECT_EQ(frameCaptionText(opened[1]), QString(70, QLatin1Char('x')) + QStringLiteral("..."));
        // A picture without marks: the marks button is off.
        v.bnNextClick();
        EXPECT_FALSE(v.bnShowObj->isEnabled());
        EXPECT_TRUE(v.images()[1].frames.isEmpty());
    });
}

TEST_F(ImageViewerTest, spaceRunsTheSlideShowWhichWrapsAndStopsOnItsPicture)
{
    const int a = addDoc(QStringLiteral("A"), QStringLiteral("JPG"), filled(40, 30, Qt::red));
    const int b = addDoc(QStringLiteral("B"), QStringLiteral("JPG"), filled(40, 30, Qt::green));
    const int c = addDoc(QStringLiteral("C"), QStringLiteral("JPG"), filled(40, 30, Qt::blue));
    view({a, b, c}, b, [&](TfmPreviewImage& v) {
        v.show();
        QApplication::setActiveWindow(&v);
        // Qt delivers shortcuts to the active window, so the key press below has to wait for
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
        EXPECT_EQ(v.position(), 1);
        QTest::keyClick(&v, Qt::Key_Space);
        ASSERT_TRUE(v.slideShowRunning());
        // Stepping by hand is switched off while the slide show runs and comes back when it stops.
        EXPECT_FALSE(v.bnNext->isEnabled());
        EXPECT_TRUE(v.timer->isActive());
        // Milliseconds, so a picture stays for two seconds.
        EXPECT_EQ(v.timer->interval(), 2000);
        EXPECT_EQ(v.slider->position(), 1);
        // Without a transition time each change is over at once. The ticks are then called
        // directly, so the test does not wait for the timer.
        v.slider->setDuration(0);
        v.timerTick();
        // The title follows the slider during the show, so the texts of the new picture are read
        // at this moment.
        EXPECT_EQ(v.slider->position(), 2);
        EXPECT_EQ(v.lblTitle->text(), QStringLiteral("C"));
        v.timerTick();
        // From the last of three pictures, position 2, the show goes on to 0.
        EXPECT_EQ(v.slider->position(), 0);
        QApplication::processEvents();
        // The one after the shown picture is decoded in advance.
        EXPECT_EQ(v.slider->preloadedPosition(), 1);
        QTest::keyClick(&v, Qt::Key_Space);
        EXPECT_FALSE(v.slideShowRunning());
        EXPECT_FALSE(v.timer->isActive());
        // The viewer takes over the picture on which the show stopped, not position 1 where it
        // began.
        EXPECT_EQ(v.position(), 0);
        EXPECT_EQ(v.lblTitle->text(), QStringLiteral("A"));
        EXPECT_TRUE(v.bnNext->isEnabled());
        // The step made the window visible itself, so it also hides it before the scripted answer
        // is given.
        v.hide();
    });
    // Opened with the slide show running.
    view({a, b, c}, a, [&](TfmPreviewImage& v) {
        v.show();
        QApplication::processEvents();
        // Checked after the window is shown and its events have run, so a start that waits for the
        // window is covered as well.
        EXPECT_TRUE(v.slideShowRunning());
        EXPECT_TRUE(v.timer->isActive());
        v.hide();
    }, true);
}

TEST_F(ImageViewerTest, changedNotesAreStoredAndRefreshTheDocumentsList)
{
    const int a = addDoc(QStringLiteral("A"), QStringLiteral("JPG"), filled(40, 30, Qt::red));
    const int b = addDoc(QStringLiteral("B"), QStringLiteral("JPG"), filled(40, 30, Qt::green));
    db::Query query(&conn());
    // Supplies the columns of a documents list. Ordering by id puts the second document at
    // position 1, and the date and place are plain NULLs because this test does not need them.
    query.setSql(QStringLiteral("SELECT DOC_ID, FILE_PATH, FILE_EXT, FILE_PATH_BACK, DOC_NAME, NULL AS DATE_STR, "
                                "NULL AS PLACE_NAME, NOTES, ROTATE FROM DOC ORDER BY DOC_ID"));
    query.open();
    // The viewer starts on the query's current row, which is why position 1 is expected inside.
    ASSERT_TRUE(query.locate(QStringLiteral("DOC_ID"), b));
    modals.push([&](QDialog& d) {
        auto& v = static_cast<TfmPreviewImage&>(d);
        EXPECT_EQ(v.position(), 1);
        // The notes window opens from within the viewer's handler, so its answer is queued here,
        // just before the click that needs it.
        modals.push([](QDialog& notes) {
            auto& c = static_cast<TfmComment&>(notes);
            c.edNotes->setPlainText(QStringLiteral("new notes"));
            c.accept();
            return c.result();
        });
        v.bnShowNotesClick();
        EXPECT_TRUE(v.changed());
        // The viewer's own copy is updated along with the database, so coming back to this picture
        // shows the new text.
        EXPECT_EQ(v.images()[1].notes, QStringLiteral("new notes"));
        return static_cast<int>(QDialog::Accepted);
    });
    // True tells the caller that something was changed in the viewer.
    EXPECT_TRUE(ShowPreviewImagesQuery(conn(), query, false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM DOC WHERE DOC_ID = ?"), {{{}, b}}).toString(),
              QStringLiteral("new notes"));
    // The query must show the new notes and still stand on the same document, so its user does not
    // lose the place in the list.
    EXPECT_EQ(query.fieldByName(QStringLiteral("DOC_ID")).asInteger(), b);
    EXPECT_EQ(query.fieldByName(QStringLiteral("NOTES")).asString(), QStringLiteral("new notes"));
    // The other document keeps its text, so the update was limited to the one shown.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM DOC WHERE DOC_ID = ?"), {{{}, a}}).toString(),
              QStringLiteral("old notes"));
}

TEST_F(ImageViewerTest, saveAsCopiesTheFileOrTheThumbnailElseSaysThereIsNothing)
{
    // The three documents cover the possible sources for saving: a file, a thumbnail without its
    // file, and neither.
    const int own = addDoc(QStringLiteral("Own"), QStringLiteral("PNG"), filled(40, 30, Qt::red));
    const int thumb = addDoc(QStringLiteral("Thumb"), QStringLiteral("JPG"), {}, true, filled(20, 20, Qt::blue));
    const int none = addDoc(QStringLiteral("None"), QStringLiteral("JPG"), {}, true);
    const QString out = tempDir->file(QStringLiteral("out"));
    QDir().mkpath(out);
    // Gives an empty array when the file cannot be opened, so a copy that was never written does
    // not match a source that has content.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    view({own, thumb, none}, own, [&](TfmPreviewImage& v) {
        // The save prompt blocks, so its answer is queued before the click.
        dialogs.answer(out + QStringLiteral("/copy.png"));
        v.bnSaveImageClick();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].kind, QStringLiteral("save"));
        // The file is copied byte for byte and not decoded and saved again.
        EXPECT_EQ(bytes(out + QStringLiteral("/copy.png")), bytes(v.images()[0].filePath));
        v.bnNextClick();
        dialogs.answer(out + QStringLiteral("/thumb.jpg"));
        v.bnSaveImageClick();
        // Without a file the thumbnail is saved exactly as it is stored in the database.
        EXPECT_EQ(bytes(out + QStringLiteral("/thumb.jpg")), readDocThumbnail(conn(), thumb));
        v.bnNextClick();
        // Forgets the two save prompts, so index 0 below is the message for the third document.
        dialogs.clearAsked();
        dialogs.answer(ui::Button::Ok);
        // With neither a file nor a thumbnail the user gets an error message straight away, and no
        // save prompt appears, as the single entry in asked() shows.
        v.bnSaveImageClick();
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].text, QStringLiteral("The file does not exist. Saving is not possible"));
        EXPECT_EQ(dialogs.asked()[0].caption, QStringLiteral("Error"));
        // Without the report preview there is no printing.
        EXPECT_FALSE(v.bnPrint->isEnabled());
    });
    // All three queued answers were used, so no expected prompt was skipped.
    EXPECT_EQ(dialogs.pending(), 0);
}
