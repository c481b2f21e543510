// The documents page, its albums and the record documents panels in the real
// main window, with scripted editors where the real ones live elsewhere.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/ui/FramedPictureView.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/documents/DocumentFiles.h"
#include "database/panels/DocPanel.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/AlbumTreeView.h"
#include "mainwindow/pages/DocumentFileAdder.h"
#include "mainwindow/pages/DocumentsCommands.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "platform/camera/Camera.h"
#include "platform/core/Error.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordDocsPanels.h"
#include "mainwindow/pages/RecordCaptions.h"
#include "mainwindow/pages/PersonPhotoCommands.h"
#include "mainwindow/pages/PersonPhotoMenu.h"
#include "mainwindow/pages/TabHints.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/TabStyle.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"
#include "support/Wait.h"

#include <QFutureWatcher>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Draws a sky, a strip of ground over the bottom third and two ovals standing for people. The top
// middle stays plain sky, which lets tests tell pictures apart by colour: in a 40 by 50 picture
// the ovals are centred at y 25 with a radius of 8, so the pixel at (20, 6) is still the sky
// colour.
QImage drawnPhoto(int w, int h, QColor sky)
{
    // RGB32 carries no transparency, so nothing is lost when the same drawing is saved as JPEG.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(sky);
    QPainter p(&image);
    p.setBrush(QColor(90, 140, 60));
    p.drawRect(0, h * 2 / 3, w, h / 3);
    p.setBrush(QColor(240, 220, 180));
    p.drawEllipse(QPoint(w / 3, h / 2), w / 10, h / 6);
    p.drawEllipse(QPoint(w * 2 / 3, h / 2), w / 10, h / 6);
    return image;
}

// Gives each test its own window environment and a folder of input files. A test calls open()
// first, since c() and count() go through the data module's connection, then usually showDocs(),
// and then drives the page by calling its command handlers directly. Dialog answers are queued in
// env.dialogs before the command that asks for them.
class DocumentsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are one shared object that outlives a single test, so a scripted editor left
        // by an earlier test would otherwise answer here.
        mainHooks().editors = EditorHost{};
        // The path keeps its closing slash because picture() and file() append the bare name to
        // it. The folder is apart from p_files, so a source file and the project's own copy of it
        // are two different files.
        files_ = env.dataDir() + QStringLiteral("in/");
        QDir().mkpath(files_);
    }
    // The scripted editors hold references to locals of the test body, which are gone by now.
    // TearDown runs before the fixture's members are destroyed, so closing the window in env can
    // no longer reach them.
    void TearDown() override { mainHooks().editors = EditorHost{}; }

    // Opens a project (with persons) whose documents folder is in the data folder.
    TfmMain* open(int persons = 0)
    {
        // The project is registered first and its row changed afterwards, so the documents folder
        // has to be in place before openFromRecent() reads the project further down.
        const int id = env.addProject(QStringLiteral("Smith family"), QString(), persons);
        {
            // The inner block ends this connection to the master database before the window starts
            // and uses the same database.
            db::Connection m;
            m.open(env.masterPath());
            const QString folder = env.dataDir() + QStringLiteral("p_files");
            // Each parameter is a pair of a name and a value. The empty name binds the value to
            // the question marks by position: the folder to the first, the project to the second.
            m.exec(QStringLiteral("UPDATE PROJ SET DOC_PATH = ? WHERE PROJ_ID = ?"), {{{}, folder}, {{}, id}});
        }
        TfmMain* w = env.start();
        w->openFromRecent(id);
        // A fixed size gives the gallery, the preview and the screenshots the same room on each
        // run, whatever the window would have chosen for itself.
        w->resize(1400, 900);
        return w;
    }
    // Goes to the page the way a user does, through the navigator's group, and then polls for the
    // page index instead of reading it once. A failed wait is recorded but does not stop the
    // calling test.
    void showDocs(TfmMain* w)
    {
        w->dxNavBar->setActiveGroup(TfmMain::grpDoc);
        EXPECT_TRUE(kl::test::waitFor([w] { return w->pcMain->currentIndex() == TfmMain::pgDoc; }));
    }
    // Writes a drawn picture among the input files and returns its full path. The suffix of the
    // name decides the format QImage saves in, and a second call with the same name overwrites the
    // first file. The base name matters too, because the document added from it takes it as its
    // name.
    QString picture(const QString& name, int w = 400, int h = 300, QColor sky = QColor(120, 170, 230))
    {
        const QString path = files_ + name;
        drawnPhoto(w, h, sky).save(path);
        return path;
    }
    // Writes the bytes exactly as given, so the content and the suffix of a file may disagree.
    // Tests use this for a metafile named as a JPG and for PDFs of a line or two.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files_ + name;
        kl::test::writeBytes(path, bytes);
        return path;
    }
    // Adds files through the page's New command with the open dialog answered.
    void addOnPage(TfmMain* w, const QStringList& paths)
    {
        // The answer has to be queued before the click, because the command asks for the files
        // while it runs and comes back only when it is through with them.
        env.dialogs.answer(paths);
        w->docPage->commands().bnNewDocClick();
    }
    // Refers to the open project's connection, not the master database, so it can be used only
    // after open().
    static db::Connection& c() { return dmMain->ADOConnection; }
    // Meant for single numbers, not just counts. A NULL or a missing row becomes 0 through
    // QVariant::toInt, so an expected 0 does not tell those cases from a stored zero.
    static int count(const QString& sql, const db::Params& params = {}) { return c().scalar(sql, params).toInt(); }

    MainWindowEnv env;
    QString files_;
};

} // namespace

TEST_F(DocumentsPageTest, AFileAddedOnANewProjectIsListedInAlbumOne)
{
    TfmMain* w = open();
    showDocs(w);
    // showDocs() lets the test go on after a failed switch. This hard stop keeps the checks below
    // from failing one after another for that single reason.
    ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgDoc);
    addOnPage(w, {picture(QStringLiteral("wedding.jpg"))});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ALBUM_ID = 1")), 1);
    // The album tab is in front, so there is no chosen person and the new document gets no link.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC")), 0);
    ASSERT_EQ(dmMain->qryDoc->recordCount(), 1);
    EXPECT_EQ(dmMain->qryDoc->fieldByName(QStringLiteral("DOC_NAME")).asString(), QStringLiteral("wedding"));
    // One document makes one gallery group with one item. The grid and the gallery are both filled
    // from the same query, so each is checked after the single add.
    ASSERT_EQ(w->docPage->dxGalleryControl->groupCount(), 1);
    EXPECT_EQ(w->docPage->dxGalleryControl->group(0).items.size(), 1u);
    EXPECT_FALSE(w->docPage->imgPreview->picture().isNull());
    EXPECT_TRUE(w->docPage->preview().fileExists);
    EXPECT_EQ(w->docPage->grdDoc->model()->headerData(0, Qt::Horizontal).toString(), GetUIString(sDocName));
}

// Checks the two steps from buttons to query: GetDocTypeFilter() turns the button states into a
// list of type numbers, and the click handler puts that list into the text of the documents query.
TEST_F(DocumentsPageTest, KindButtonsGiveTheTypeFilter)
{
    struct Case {
        bool photos, video, docs;
        const char* filter;
    };
    // Photos give type 2, videos 3 and 4, documents 5 to 9. The parts are joined in that order, so
    // photos with documents give "2, 5, 6, 7, 8, 9". With no button down the list is "1", which
    // keeps the IN condition from being empty.
    const Case cases[] = {
        {true, false, true, "2, 5, 6, 7, 8, 9"},
        {false, false, false, "1"},
        {true, true, true, "2, 3, 4, 5, 6, 7, 8, 9"},
        {false, true, false, "3, 4"},
    };
    TfmMain* w = open();
    showDocs(w);
    for (const Case& k : cases) {
        // setChecked() changes the state without emitting triggered, so the page's handler has to
        // be called by hand once the three buttons are set.
        w->action(QStringLiteral("bnDocShowFoto"))->setChecked(k.photos);
        w->action(QStringLiteral("bnDocShowVideo"))->setChecked(k.video);
        w->action(QStringLiteral("bnDocShowDoc"))->setChecked(k.docs);
        EXPECT_EQ(w->docPage->GetDocTypeFilter(), QString::fromLatin1(k.filter));
        // One handler serves the three kind buttons, since it reads all of their states. It
        // rewrites the line at index 31 of the query, so adding a line above that one in the
        // query's text breaks this test. Photos with documents give "(FE.DOC_TYPE_ID IN (2, 5, 6,
        // 7, 8, 9, 1) OR FE.DOC_TYPE_ID IS NULL)", and no button at all gives "(FE.DOC_TYPE_ID IN
        // (1))".
        w->docPage->bnDocShowFotoClick();
        // Documents of no known kind (no type row, or one still "Automatic") go with the documents.
        EXPECT_EQ(dmMain->qryDoc->line(31),
                  QString::fromLatin1(k.docs ? "(FE.DOC_TYPE_ID IN (%1, 1) OR FE.DOC_TYPE_ID IS NULL)" : "(FE.DOC_TYPE_ID IN (%1))")
                      .arg(QString::fromLatin1(k.filter)));
    }
    // The free function behind the filter gives the same answer for the empty choice without a
    // window's buttons.
    EXPECT_EQ(docTypeFilterText(false, false, false), QStringLiteral("1"));
}

// A file of a kind the project's list of types lacks is added under the kind
// the program knows it by: pictures it shows with the photos, anything else
// "Automatic", listed with the documents (and alone with every kind button up).
TEST_F(DocumentsPageTest, AnAddedFileIsListedUnderItsKind)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int type;             // the FILE_EXT row's type
        bool photos, docs, none; // listed with only that kind button down, or with none
    };
    // The metafiles and the icon come out as type 2 and are listed with the photos. The upper case
    // suffix of map.EMF shows that case plays no part. The .gramps file gets type 1, so it appears
    // with the documents and also when no button is down, while the PDF of type 8 appears with the
    // documents alone.
    const Case cases[] = {
        {"arms.wmf",
         kl::test::placeableWmf(400, 300, {{QRect(0, 0, 400, 300), QColor(170, 30, 40)}, {QRect(100, 75, 200, 150), Qt::yellow}}),
         2, true, false, false},
        {"map.EMF", kl::test::emfLines(400), 2, true, false, false},
        {"icon.ico", kl::test::encodedPicture(drawnPhoto(32, 32, Qt::blue), "ico"), 2, true, false, false},
        {"tree.gramps", "<database/>", 1, false, true, true},
        {"scan.pdf", "%PDF-1.4\n%%EOF\n", 8, false, true, false},
    };
    TfmMain* w = open();
    showDocs(w);
    DocumentsPage* page = w->docPage;
    // Sets the photo and document buttons, runs the query again and tells whether the document is
    // in the resulting list, since locate() fails for a row the filter leaves out. The video
    // button is left up throughout. Passing -1 for the document just sets the filter, and the
    // result is then ignored.
    auto listedWith = [&](bool photos, bool docs, int doc) {
        w->action(QStringLiteral("bnDocShowFoto"))->setChecked(photos);
        w->action(QStringLiteral("bnDocShowDoc"))->setChecked(docs);
        page->bnDocShowFotoClick();
        return page->locate(doc);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each file is added from the same state, with photos alone listed, and not from whatever
        // filter the previous case ended with.
        listedWith(true, false, -1);
        addOnPage(w, {file(QString::fromLatin1(k.name), k.bytes)});
        // The document may be filtered out of the page's list at this point, so its id is taken
        // from the table, where the newest row has the highest one.
        const int doc = c().scalar(QStringLiteral("SELECT MAX(DOC_ID) FROM DOC")).toInt();
        const QString ext = QFileInfo(QString::fromLatin1(k.name)).suffix();
        // The row has to be there after the add even when the project's list lacked the suffix.
        // Both sides are upper-cased so that "EMF" matches however the row spells it.
        EXPECT_EQ(count(QStringLiteral("SELECT DOC_TYPE_ID FROM FILE_EXT WHERE UPPER(FILE_EXT) = UPPER(?)"), {{{}, ext}}),
                  k.type);
        EXPECT_EQ(listedWith(true, false, doc), k.photos);
        EXPECT_EQ(listedWith(false, true, doc), k.docs);
        // With both buttons up the filter is the bare type 1 plus nothing else, so of the five
        // files only the .gramps one is found.
        EXPECT_EQ(listedWith(false, false, doc), k.none);
    }
    // The photos as a new window lists them: the metafiles and the icon among them.
    listedWith(true, false, -1);
    // The metafile, the enhanced metafile and the icon make three, while the .gramps file and the
    // PDF are filtered out although all five are in the table.
    EXPECT_EQ(dmMain->qryDoc->recordCount(), 3);
    // The picture shows the gallery holding the three.
    EXPECT_TRUE(kl::test::waitFor([w] {
        // Items are summed over the groups, because the three pictures need not share one. The
        // count is polled, as the gallery may be filled after the query has run.
        const ui::IconGallery* g = w->docPage->dxGalleryControl;
        size_t items = 0;
        for (int i = 0; i < g->groupCount(); ++i)
            items += g->group(i).items.size();
        return items == 3;
    }));
    // The picture goes beside the folder of the test program. grab() paints the window into an
    // image itself, so the window need not be in front of others on the screen.
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/documents-page-kinds.png")));
}

TEST_F(DocumentsPageTest, NewFilesOnThePersonsTabLinkTheChosenPersonOrNone)
{
    TfmMain* w = open();
    showDocs(w);
    // Tab 0 lists by album and tab 1 by person. The tab in front decides whether a new document is
    // linked to somebody.
    w->docPage->pcDocView->setCurrentIndex(1);
    addOnPage(w, {picture(QStringLiteral("a.jpg")), picture(QStringLiteral("b.jpg"))});
    // No persons: album 1, unlinked.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ALBUM_ID = 1")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC")), 0);
}

TEST_F(DocumentsPageTest, NewFilesOnThePersonsTabLinkThePerson)
{
    TfmMain* w = open(2);
    showDocs(w);
    w->docPage->pcDocView->setCurrentIndex(1);
    // The second row is chosen on purpose: if the command linked the first person regardless of
    // the selection, the count below would be 0.
    w->docPage->grdDocPers->setCurrentIndex(w->persModel->index(1, 0));
    const int persId = w->persModel->keyAt(1);
    addOnPage(w, {picture(QStringLiteral("portrait.jpg"))});
    // SEL_DOC is 0 for a plain link and 1 for a link that carries a marked area of the picture. A
    // file added from the page gets the plain kind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE PERS_ID = ? AND SEL_DOC = 0"), {{{}, persId}}), 1);
    EXPECT_EQ(dmMain->qryDoc->recordCount(), 1);
}

TEST_F(DocumentsPageTest, DeletingADocumentOfThePersonsPanelRefreshesItAndKeepsTheRow)
{
    TfmMain* w = open(1);
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("a.jpg")), picture(QStringLiteral("b.jpg")), picture(QStringLiteral("c.jpg"))});
    const int persId = w->persModel->keyAt(0);
    // Links the three documents to the person in one statement, behind the window's back, so the
    // persons panel does not know of them until it is told to reload on the next line but one.
    c().exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC) SELECT ?, DOC_ID, 0 FROM DOC"), {{{}, persId}});
    w->persPage->dsPersDataChange(true);
    ASSERT_EQ(dmMain->qryPersDoc->recordCount(), 3);
    // Page 0 holds the table and page 1 the gallery. The table is in front here because the row of
    // its cursor is checked after the delete.
    w->pcDoc->setCurrentIndex(0);
    // Rows count from 0, so this is the middle one of three. It has a neighbour on both sides,
    // which makes it visible if the cursor jumps to the first or the last row after the delete.
    dmMain->qryDoc->moveTo(1);
    // The path has to be read now, since after the delete the current record is a different
    // document.
    const QString doomed = dmMain->qryDoc->fieldByName(QStringLiteral("FILE_PATH")).asString();
    env.dialogs.answer(ui::Button::Yes);
    w->docPage->commands().bnDelDocClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 2);
    EXPECT_FALSE(QFileInfo::exists(doomed));
    // The third document has moved up into the free row, so the cursor keeps its number 1 and the
    // grid's selection agrees with the query.
    EXPECT_EQ(dmMain->qryDoc->recNo(), 1);
    EXPECT_EQ(w->docPage->grdDoc->currentIndex().row(), 1);
    // This panel has its own query on the links, so it has to be refreshed together with the
    // page's list.
    EXPECT_EQ(dmMain->qryPersDoc->recordCount(), 2);
    EXPECT_EQ(w->docPage->dxGalleryControl->group(0).items.size(), 2u);
}

TEST_F(DocumentsPageTest, SlideShowOnAPdfWithOnlyAGifSaysNoImage)
{
    TfmMain* w = open();
    showDocs(w);
    int shows = 0;
    // Counts the calls and returns false through the comma operator. A call means the slide show
    // was about to open.
    mainHooks().editors.ShowPreviewImagesQuery = [&](db::Query&, bool) { return ++shows, false; };
    w->action(QStringLiteral("bnDocShowDoc"))->setChecked(true);
    w->docPage->bnDocShowFotoClick();
    // Qt has no GIF writer, so the picture is encoded as PNG and merely named .gif. With the
    // document button down both files are in the list that the slide show looks through.
    addOnPage(w, {file(QStringLiteral("scan.pdf"), "%PDF-1.4\n%%EOF\n"),
                  file(QStringLiteral("anim.gif"), kl::test::encodedPicture(drawnPhoto(20, 20, Qt::red), "png"))});
    ASSERT_EQ(dmMain->qryDoc->recordCount(), 2);
    ASSERT_TRUE(w->docPage->locate(dmMain->ADOConnection.scalar(
        QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_EXT = 'pdf'")).toInt()));
    // Forgets the dialogs asked while the files were added, so that the single entry expected
    // below belongs to the slide show.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    w->docPage->commands().bnSlideShowClick();
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, GetUIString(sNoImage));
    // The message comes instead of the show: the hook has not been reached.
    EXPECT_EQ(shows, 0);
    // A JPG among them starts the show at the PDF.
    addOnPage(w, {picture(QStringLiteral("z.jpg"))});
    // The PDF is made current again because the add moved the selection to the new picture. The
    // show opens although the current document is no image, since a suitable one is in the list.
    w->docPage->locate(dmMain->ADOConnection.scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_EXT = 'pdf'")).toInt());
    w->docPage->commands().bnSlideShowClick();
    EXPECT_EQ(shows, 1);
}

TEST_F(DocumentsPageTest, SaveAsOfAMissingPictureWritesItsThumbnail)
{
    TfmMain* w = open();
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("gone.jpg"), 800, 600)});
    // The thumbnail is stored with the row when the picture is added, which is why it can still be
    // saved after the file is gone.
    const QByteArray thumb =
        c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC")).toByteArray();
    ASSERT_FALSE(thumb.isEmpty());
    // FILE_PATH names the project's own copy in its documents folder. Removing it leaves the
    // source file in the input folder, so the command could not be excused by a missing source.
    const QString stored = dmMain->qryDoc->fieldByName(QStringLiteral("FILE_PATH")).asString();
    QFile::remove(stored);
    const QString target = env.dataDir() + QStringLiteral("saved.jpeg");
    env.dialogs.answer(target);
    w->docPage->commands().bnSaveAsDocCardClick();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved bytes equal the stored ones exactly, so the thumbnail is written as it is and not
    // decoded and encoded again.
    EXPECT_EQ(f.readAll(), thumb);
    // The same QFile is opened again further down, and opening one that is still open fails.
    f.close();
    // A file that became a link to a picture outside the project is saved as
    // missing: its thumbnail, never the link's target.
    const QString outside = picture(QStringLiteral("private.jpg"), 800, 600, Qt::red);
    ASSERT_TRUE(QFile::link(outside, stored));
    // The target from the first save has the same bytes the second one should produce, so it has
    // to go first or a save that did nothing would pass.
    QFile::remove(target);
    env.dialogs.answer(target);
    w->docPage->commands().bnSaveAsDocCardClick();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), thumb);
    f.close();
    // Removes the link itself and leaves the picture it points to alone.
    QFile::remove(stored);
    // A missing document that is not a picture cannot be saved.
    w->action(QStringLiteral("bnDocShowDoc"))->setChecked(true);
    w->docPage->bnDocShowFotoClick();
    addOnPage(w, {file(QStringLiteral("paper.pdf"), "%PDF-1.4\n")});
    w->docPage->locate(c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_EXT = 'pdf'")).toInt());
    // The current document's copy is deleted after the row was located, so the command finds the
    // row but not the file. A PDF has no thumbnail to fall back on, which leaves the message.
    QFile::remove(dmMain->qryDoc->fieldByName(QStringLiteral("FILE_PATH")).asString());
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    w->docPage->commands().bnSaveAsDocCardClick();
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, GetUIString(sWarnFileNotExist2));
}

TEST_F(DocumentsPageTest, PreviewOfAPdfAndOfAPhotoWithMarkedPersons)
{
    TfmMain* w = open(2);
    showDocs(w);
    w->action(QStringLiteral("bnDocShowDoc"))->setChecked(true);
    w->docPage->bnDocShowFotoClick();
    addOnPage(w, {file(QStringLiteral("letter.pdf"), "%PDF-1.4\n"), picture(QStringLiteral("group.jpg"), 600, 400)});
    DocumentsPage* page = w->docPage;
    page->locate(c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_EXT = 'pdf'")).toInt());
    // A PDF is shown by its type's icon of 48 by 48 pixels. Fitting, actual size and the marked
    // persons make no sense for an icon, so the three buttons are off.
    EXPECT_TRUE(page->preview().iconOnly);
    EXPECT_EQ(page->imgPreview->picture().size(), QSize(48, 48));
    EXPECT_FALSE(page->bnStretchDoc->isEnabled());
    EXPECT_FALSE(page->bnNormalDoc->isEnabled());
    EXPECT_FALSE(page->bnShowObj->isEnabled());

    const int photo = c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_EXT = 'jpg'")).toInt();
    const int p1 = w->persModel->keyAt(0), p2 = w->persModel->keyAt(1);
    // The first person gets a marked area of the 600 by 400 picture, from (100, 50) to (250, 300).
    // The second gets a plain link without one, so both belong to the document but one alone can
    // have a frame.
    c().exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "VALUES (?, ?, 1, 100, 50, 250, 300)"),
             {{{}, p1}, {{}, photo}});
    c().exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC) VALUES (?, ?, 0)"), {{{}, p2}, {{}, photo}});
    page->locate(photo);
    // The handler skips its work when the document is the one it last loaded, which it knows by
    // this parameter. Clearing it forces a reload, needed because the links were written by SQL
    // after the page had shown the picture.
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    dsDocDataChange(*dmMain);
    // The list of linked records holds both persons, while the preview draws a frame just for the
    // one with an area.
    EXPECT_EQ(dmMain->dxDocObj.recordCount(), 2);
    ASSERT_EQ(page->imgPreview->frames().size(), 1);
    EXPECT_EQ(page->imgPreview->frames()[0].objectId, p1);
    // Kind 1 stands for a person. The same number reaches imgPreviewClick() when a frame is
    // clicked, together with the object's id.
    EXPECT_EQ(page->imgPreview->frames()[0].kind, 1);
    EXPECT_TRUE(page->bnShowObj->isEnabled());
    EXPECT_TRUE(page->bnStretchDoc->isEnabled());
    // The same document again rebuilds nothing.
    EXPECT_FALSE(dsDocDataChange(*dmMain));
}

TEST_F(DocumentsPageTest, AnAlbumListsItsSubAlbumsOnceAndTheSameAlbumRunsNoQuery)
{
    TfmMain* w = open();
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("a.jpg")), picture(QStringLiteral("b.jpg")), picture(QStringLiteral("c.jpg")),
                  picture(QStringLiteral("top.jpg"))});
    // Builds a small tree: album 10 below album 1, and albums 11 and 12 below album 10. With one
    // picture moved to each of the three, top.jpg is left alone in album 1.
    c().exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (10, 1, 'Trip', 2), "
                            "(11, 10, 'Day 1', 3), (12, 10, 'Day 2', 4)"));
    c().exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = 10 WHERE FILE_NAME = 'a.jpg'"));
    c().exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = 11 WHERE FILE_NAME = 'b.jpg'"));
    c().exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = 12 WHERE FILE_NAME = 'c.jpg'"));
    dmMain->qryAlbum->reopen(QStringLiteral("ALBUM_ID"));
    // The list starts with the album itself and goes on with those below it. It becomes the IN
    // list of the documents query.
    EXPECT_EQ(albumIdList(*dmMain->qryAlbum, 10), QStringLiteral("10,11,12"));
    ASSERT_TRUE(w->docPage->locateAlbum(10));
    // Three documents are expected for album 10: its own and one from each sub-album. The album
    // shown and the row count are polled together, so a half-finished change does not pass.
    EXPECT_TRUE(kl::test::waitFor([] { return mainState().fShownAlbumID == QStringLiteral("10") && dmMain->qryDoc->recordCount() == 3; }))
        << mainState().fShownAlbumID.toStdString() << " " << dmMain->qryDoc->recordCount();
    // False means that the album is the one already shown and the query was left alone.
    EXPECT_FALSE(dsAlbumDataChange(*dmMain, 10));
    ASSERT_TRUE(w->docPage->locateAlbum(1));
    // From album 1 the whole tree is listed. The four files come out as four rows, so no document
    // is repeated although its album is reached through its parent.
    EXPECT_EQ(dmMain->qryDoc->recordCount(), 4);
}

TEST_F(DocumentsPageTest, AlbumCommands)
{
    TfmMain* w = open();
    showDocs(w);
    DocumentsPage* page = w->docPage;
    int shownIcon = -1, shownMode = -1;
    // The editor receives the page's proposals by reference. They are noted before the name and
    // notes are filled in, and returning true stands for the OK button.
    mainHooks().editors.TfmAlbum = [&](int mode, QString& name, QString& notes, int& icon) {
        shownMode = mode;
        shownIcon = icon;
        name = QStringLiteral("Weddings");
        notes = QStringLiteral("Both sides");
        return true;
    };
    // The current album becomes the parent of the new one, so the selection has to be made before
    // the command.
    page->locateAlbum(1);
    page->bnNewAlbumClick();
    EXPECT_EQ(shownMode, 0);
    EXPECT_EQ(shownIcon, 34);
    // The command returns no id, but the new album has the highest one in the table.
    const int id = dmMain->GetMaxID(QStringLiteral("ALBUM"), QStringLiteral("ALBUM_ID"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT PARENT_ID FROM ALBUM WHERE ALBUM_ID = ?"), {{{}, id}}).toInt(), 1);
    // Album 1 holds sort number 1, so the new album goes behind it with 2.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT SORT_NO FROM ALBUM WHERE ALBUM_ID = ?"), {{{}, id}}).toInt(), 2);
    EXPECT_EQ(page->currentAlbumId(), id);

    // Album 1 is never deleted.
    page->locateAlbum(1);
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    page->bnDelAlbumClick();
    // One dialog alone means that the refusal comes at once, without first asking whether to
    // delete.
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, GetUIString(sWarnDelAlbum2));

    // A document in a grandchild album keeps the album.
    c().exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (40, ?, 'C', 5), "
                            "(41, 40, 'D', 6)"),
             {{{}, id}});
    addOnPage(w, {picture(QStringLiteral("x.jpg"))});
    c().exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = 41"));
    dmMain->qryAlbum->reopen(QStringLiteral("ALBUM_ID"));
    page->locateAlbum(id);
    env.dialogs.clearAsked();
    // The two answers are used up in order: Yes to the question whether to delete, then Ok to the
    // message that the album still holds documents.
    env.dialogs.answer(ui::Button::Yes);
    env.dialogs.answer(ui::Button::Ok);
    page->bnDelAlbumClick();
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    EXPECT_EQ(env.dialogs.asked()[1].text, GetUIString(sWarnDelAlbum3));
    // Album 1, the new album, 40 and 41 are all still there, so the refusal came before the first
    // row was deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ALBUM")), 4);

    // Without the document the subtree goes in one transaction.
    c().exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = 1"));
    page->locateAlbum(id);
    env.dialogs.answer(ui::Button::Yes);
    page->bnDelAlbumClick();
    // The three albums of the subtree are gone together and album 1 remains.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ALBUM")), 1);

    // A document dropped on an album moves there.
    c().exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (50, 1, 'Drop', 2)"));
    dmMain->qryAlbum->reopen(QStringLiteral("ALBUM_ID"));
    page->locateAlbum(1);
    const int docId = c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC")).toInt();
    // The handler is called with the ids that a drop would carry, so the test needs no drag with
    // the mouse.
    page->dropDocOnAlbum(docId, 50);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT ALBUM_ID FROM DOC WHERE DOC_ID = ?"), {{{}, docId}}).toInt(), 50);
}

TEST_F(DocumentsPageTest, NewAlbumInAnEmptyTableIsTopLevelWithSortOne)
{
    TfmMain* w = open();
    showDocs(w);
    mainHooks().editors.TfmAlbum = [](int, QString& name, QString&, int&) {
        name = QStringLiteral("First");
        return true;
    };
    // Takes away album 1 as well, leaving no current album to serve as the parent and no highest
    // sort number to count on from.
    c().exec(QStringLiteral("DELETE FROM ALBUM"));
    dmMain->qryAlbum->reopen();
    w->docPage->bnNewAlbumClick();
    // A parent of 0 marks the top level. count() would also give 0 for NULL, so the check accepts
    // either as no parent.
    EXPECT_EQ(count(QStringLiteral("SELECT PARENT_ID FROM ALBUM")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT SORT_NO FROM ALBUM")), 1);
}

TEST_F(DocumentsPageTest, MovingAnAlbumRenumbersTheOrder)
{
    TfmMain* w = open();
    showDocs(w);
    c().exec(QStringLiteral("DELETE FROM ALBUM WHERE ALBUM_ID <> 1"));
    // Album 1 starts at 0 and the others at 1 to 3. After the move the numbers run from 1, so even
    // album 1, which did not move, gets a new one.
    c().exec(QStringLiteral("UPDATE ALBUM SET SORT_NO = 0 WHERE ALBUM_ID = 1"));
    c().exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (21, 1, 'A', 1), "
                            "(22, 1, 'B', 2), (23, 1, 'C', 3)"));
    dmMain->qryAlbum->reopen();
    // Puts album 23 in front of album 21. The third argument makes the album a child of the
    // target, and the fourth places it before the target on the same level. The order 1, 21, 22,
    // 23 becomes 1, 23, 21, 22 and is numbered 1 to 4.
    w->docPage->tlAlbumMoveTo(23, 21, false, true);
    auto sortOf = [](int id) {
        // Read as a double, so a fraction such as 1.5 left behind by the reordering would fail the
        // checks instead of being cut to a whole number.
        return c().scalar(QStringLiteral("SELECT SORT_NO FROM ALBUM WHERE ALBUM_ID = ?"), {{{}, id}}).toDouble();
    };
    EXPECT_EQ(sortOf(1), 1);
    EXPECT_EQ(sortOf(23), 2);
    EXPECT_EQ(sortOf(21), 3);
    EXPECT_EQ(sortOf(22), 4);
    // An album never goes below itself.
    w->docPage->tlAlbumMoveTo(1, 22, true, false);
    // Album 22 lies below album 1, so the move is refused and album 1 keeps the parent of -1 that
    // it has from the start.
    EXPECT_EQ(count(QStringLiteral("SELECT PARENT_ID FROM ALBUM WHERE ALBUM_ID = 1")), -1);
    // Into another album as a child.
    w->docPage->tlAlbumMoveTo(22, 21, true, false);
    EXPECT_EQ(count(QStringLiteral("SELECT PARENT_ID FROM ALBUM WHERE ALBUM_ID = 22")), 21);
}

TEST_F(DocumentsPageTest, FamilyPanelAddsPicksAndUnlinks)
{
    TfmMain* w = open(2);
    const int p1 = w->persModel->keyAt(0), p2 = w->persModel->keyAt(1);
    // The family is written straight into the table, so the families page has to be refreshed
    // before it can show it.
    c().exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, p1}, {{}, p2}});
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    w->famPage->refreshFamilies(-1);
    // Both conditions are needed before going on: the panel is dereferenced next, and the family's
    // id is what the new links are checked against.
    ASSERT_TRUE(kl::test::waitFor([&] { return famDocPanel(*w) != nullptr && w->famPage->currentId() > 0; }));
    RecordDocsPanel* panel = famDocPanel(*w);
    // Makes the panel take over the family that is current on the page, so the files added below
    // are linked to that one.
    panel->syncOwner();
    const int famId = w->famPage->currentId();
    ASSERT_GT(famId, 0);
    // One answer stands for one open dialog, here with two files chosen in it.
    env.dialogs.answer(QStringList{picture(QStringLiteral("wedding.jpg")), picture(QStringLiteral("church.jpg"))});
    panel->bnPersDocNewClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FAM_DOC WHERE FAM_ID = ? AND SEL_DOC = 0"), {{{}, famId}}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ALBUM_ID = 1")), 2);
    EXPECT_EQ(dmMain->qryFamDoc->recordCount(), 2);
    EXPECT_EQ(panel->gallery->group(0).items.size(), 2u);

    // A document already linked is linked again.
    const int docId = c().scalar(QStringLiteral("SELECT MIN(DOC_ID) FROM DOC")).toInt();
    // Kind 3 asks the search window for documents, and several may be chosen here. The choice is
    // handed back as a map from document id to name.
    mainHooks().editors.ShowSearch = [docId](int kind, int, const QString&, int, int, QMap<int, QString>& chosen,
                                            bool multi) {
        EXPECT_EQ(kind, 3);
        EXPECT_TRUE(multi);
        chosen.insert(docId, QStringLiteral("wedding"));
        return true;
    };
    panel->bnPersDocPickClick();
    // The pick does not look for an existing link, so this document now has two and the family
    // three in all. The panel lists a row for each link, not for each document.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FAM_DOC WHERE DOC_ID = ?"), {{{}, docId}}), 2);
    EXPECT_EQ(dmMain->qryFamDoc->recordCount(), 3);

    // Unlinking removes the link only.
    env.dialogs.answer(ui::Button::Yes);
    panel->bnPersDocUnlinkClick();
    // One of the three links is gone and both documents are still in the project.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FAM_DOC")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 2);
}

TEST_F(DocumentsPageTest, PersonCategoryTabsAndCategoryChange)
{
    TfmMain* w = open(1);
    RecordDocsPanel* panel = persDocPanel(*w);
    ASSERT_TRUE(panel && panel->tcDoc);
    const int kinds = count(QStringLiteral("SELECT COUNT(*) FROM DOC_KIND"));
    ASSERT_GT(kinds, 0);
    // There is one tab for everything and then one for each kind in the DOC_KIND table.
    ASSERT_EQ(panel->tcDoc->count(), kinds + 1);
    EXPECT_EQ(ui::styledTabCaption(panel->tcDoc, 0), GetUIString(sAllPhotos));
    // Each category tab carries its DOC_KIND_ID as data, and the tabs follow SORT_NO, so tab 1
    // belongs to the first kind in that order.
    EXPECT_EQ(panel->tcDoc->tabData(1).toInt(),
              count(QStringLiteral("SELECT DOC_KIND_ID FROM DOC_KIND ORDER BY SORT_NO LIMIT 1")));
    EXPECT_EQ(panel->bnDocCategory->actions().size(), kinds + 2); // uncategorized, separator, kinds
    EXPECT_EQ(panel->bnDocCategory->actions()[0]->text(), GetUIString(sUncategorized));

    env.dialogs.answer(QStringList{picture(QStringLiteral("passport.jpg"))});
    panel->bnPersDocNewClick();
    ASSERT_EQ(dmMain->qryPersDoc->recordCount(), 1);
    const int kind = panel->tcDoc->tabData(1).toInt();
    // Gives the document the kind of tab 1 while the first tab is in front, so it has to be listed
    // once that tab is chosen.
    panel->bnPersDocCategoryClick(kind);
    panel->tcDoc->setCurrentIndex(1);
    EXPECT_EQ(dmMain->qryPersDoc->recordCount(), 1);
    // Another category on the category tab: the document leaves the tab.
    panel->gallery->checkTag(panel->currentDocId());
    // Category 0 means uncategorized. The document no longer meets the condition of the tab in
    // front, so its list becomes empty, but the first tab still has it.
    panel->bnPersDocCategoryClick(0);
    EXPECT_EQ(dmMain->qryPersDoc->recordCount(), 0);
    panel->tcDoc->setCurrentIndex(0);
    EXPECT_EQ(dmMain->qryPersDoc->recordCount(), 1);
}

TEST_F(DocumentsPageTest, NotesCaptionWritesTheDocumentNotes)
{
    TfmMain* w = open();
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("a.jpg"))});
    int askedKind = -1;
    // The scripted editor writes the notes to the table itself and also hands the text back. The
    // page has to bring its own notes field up to date without the document being selected again.
    mainHooks().editors.EditNotes = [&](int kind, int id, QString& text) {
        askedKind = kind;
        text = QStringLiteral("Taken at the church door");
        dmMain->ADOConnection.exec(QStringLiteral("UPDATE DOC SET NOTES = ? WHERE DOC_ID = ?"), {{{}, text}, {{}, id}});
        return true;
    };
    w->docPage->commands().lcDocItem4CaptionClick();
    // Kind 3 stands for a document's notes. The same hook is called with 0 for a person and 1 for
    // a family.
    EXPECT_EQ(askedKind, 3);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT NOTES FROM DOC")).toString(), QStringLiteral("Taken at the church door"));
    EXPECT_EQ(w->docPage->edDocNotes->toPlainText(), QStringLiteral("Taken at the church door"));
}

// The main path: files added on the page, a person marked in the editor, the
// framed preview, the viewer, the delete; with a picture for the README.
TEST_F(DocumentsPageTest, MainPathAndScreenshot)
{
    TfmMain* w = open(3);
    showDocs(w);
    const int anna = w->persModel->keyAt(0);
    // The name is set to a known text because the preview writes it as the caption of the frame.
    c().exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Anna Smith' WHERE PERS_ID = ?"), {{{}, anna}});
    // The fixture: five pictures, two with marked areas, and a PDF.
    w->action(QStringLiteral("bnDocShowDoc"))->setChecked(true);
    w->docPage->bnDocShowFotoClick();
    const QColor skies[] = {QColor(120, 170, 230), QColor(230, 170, 120), QColor(150, 200, 150),
                            QColor(200, 150, 210), QColor(240, 230, 140)};
    QStringList fixture;
    for (int i = 0; i < 5; ++i)
        fixture << picture(QStringLiteral("family-%1.jpg").arg(i + 1), 600, 400, skies[i]);
    fixture << file(QStringLiteral("census.pdf"), "%PDF-1.4\n");
    addOnPage(w, fixture);
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 6);
    // Marks the second person on two of the pictures. Each selected document gives one row with
    // the same area, from (140, 110) to (260, 280).
    c().exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "SELECT ?, DOC_ID, 1, 140, 110, 260, 280 FROM DOC WHERE FILE_NAME IN ('family-1.jpg', "
                            "'family-2.jpg')"),
             {{{}, w->persModel->keyAt(1)}});

    // Two more files on the page.
    addOnPage(w, {picture(QStringLiteral("graduation.jpg"), 800, 600, QColor(170, 200, 240)),
                  picture(QStringLiteral("garden.jpg"), 600, 800, QColor(190, 220, 170))});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 8);
    // Both the id and the path are kept in variables, since they are needed after the document has
    // been deleted.
    const int docId = c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC WHERE FILE_NAME = 'graduation.jpg'")).toInt();
    const QString path = c().scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_ID = ?"), {{{}, docId}}).toString();
    EXPECT_TRUE(QFileInfo::exists(path));

    // The editor marks Anna on it.
    mainHooks().editors.ShowDoc = [anna](int mode, const QString&, int, int, int& id) {
        EXPECT_EQ(mode, 1);
        dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, "
                                                  "S_RIGHT, S_BOTTOM) VALUES (?, ?, 1, 300, 120, 500, 420)"),
                                   {{{}, anna}, {{}, id}});
        return true;
    };
    ASSERT_TRUE(w->docPage->locate(docId));
    w->docPage->commands().bnEditDocClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE DOC_ID = ? AND SEL_DOC = 1"), {{{}, docId}}), 1);
    // The edit keeps the same document current, so the frame checked next is the one that was just
    // stored.
    ASSERT_EQ(w->docPage->currentId(), docId);
    ASSERT_EQ(w->docPage->imgPreview->frames().size(), 1);
    EXPECT_EQ(w->docPage->imgPreview->frames()[0].caption, QStringLiteral("Anna Smith"));
    EXPECT_EQ(w->docPage->imgPreview->frames()[0].objectId, anna);

    // The picture for the README: the gallery with the framed preview.
    w->pcDoc->setCurrentIndex(1);
    w->UpdateRibbonForPage(TfmMain::pgDoc, 9, 1);
    // The gallery and the preview may both be finished later than the switch of the view, and a
    // picture taken before that would show them empty.
    EXPECT_TRUE(kl::test::waitFor([w] { return w->docPage->dxGalleryControl->isVisible() && !w->docPage->imgPreview->picture().isNull(); }));
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/documents-page.png")));
    // Only what the gallery shows was decoded.
    EXPECT_LE(w->docPage->dxGalleryControl->decodedCount(), 8);

    // The viewer opens over the page's list at the document.
    int shown = -1;
    int at = -1;
    mainHooks().editors.ShowPreviewImagesQuery = [&](db::Query& documents, bool slide) {
        // Comparing addresses shows that the viewer works on the page's own query. It therefore
        // starts at the current record and has the same eight rows.
        EXPECT_EQ(&documents, dmMain->qryDoc);
        shown = documents.recordCount();
        at = documents.fieldByName(QStringLiteral("DOC_ID")).asInteger();
        EXPECT_FALSE(slide);
        return false;
    };
    w->docPage->commands().bnViewDocClick();
    EXPECT_EQ(at, docId);
    EXPECT_EQ(shown, 8);

    // Deleted with its links and its file.
    env.dialogs.answer(ui::Button::Yes);
    w->docPage->commands().bnDelDocClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE DOC_ID = ?"), {{{}, docId}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE DOC_ID = ?"), {{{}, docId}}), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    // One of the eight is gone from the list without a reload by the test.
    EXPECT_EQ(dmMain->qryDoc->recordCount(), 7);
}

TEST(TabHintsTest, AnIconOnlyTabShowsItsCaptionOnceUntilTheTimerOrTheLeave)
{
    QTabBar bar;
    bar.resize(300, 30);
    // The last argument sets how a tab is drawn: 2 leaves the icon alone and 1 shows the text.
    // Just the first tab therefore has a caption that needs a hint.
    ui::addStyledTab(&bar, QStringLiteral("Passport"), QIcon(), 2);
    ui::addStyledTab(&bar, QStringLiteral("Letters"), QIcon(), 1);
    bar.show();
    TabHints hints;
    hints.watch(&bar);
    // Sends a mouse move to the middle of a tab directly to the bar. The event is handled before
    // sendEvent() returns, so no real pointer and no waiting are involved.
    auto move = [&](int tab) {
        const QPoint at = bar.tabRect(tab).center();
        QMouseEvent e(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &e);
    };
    move(0);
    move(0);
    EXPECT_EQ(hints.hintsShown(), 1);
    EXPECT_EQ(hints.shownTab(), 0);
    // While the timer runs, the hint counts as shown and another is not allowed.
    EXPECT_FALSE(hints.hintAllowed());
    EXPECT_TRUE(hints.Timer1->isActive());
    // The timer's handler is called by hand to end the hint at once, without the real delay.
    hints.Timer1Timer();
    EXPECT_TRUE(hints.hintAllowed());
    // The same tab again: no second hint until the pointer leaves the row.
    move(0);
    EXPECT_EQ(hints.hintsShown(), 1);
    // Leaving the bar makes the class forget the tab it last showed, so the next move over the
    // same tab counts as a new visit and raises the count to 2.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar, &leave);
    move(0);
    EXPECT_EQ(hints.hintsShown(), 2);
    // Allows hints again before the last step. Otherwise the second tab could go without one
    // merely because the previous hint was still on.
    hints.Timer1Timer();
    // A tab that shows its text gets none.
    move(1);
    EXPECT_EQ(hints.hintsShown(), 2);
}

TEST_F(DocumentsPageTest, NotesCaptionsOfPersonAndFamily)
{
    TfmMain* w = open(2);
    const int p1 = w->persModel->keyAt(0);
    QList<int> kinds;
    // One script serves both kinds of record: kind 0 writes to the persons table and any other to
    // the families table. Table and column names cannot be bound as parameters, so they are put
    // into the text with arg().
    mainHooks().editors.EditNotes = [&](int kind, int id, QString& text) {
        kinds << kind;
        text = QStringLiteral("Notes %1").arg(kind);
        const char* table = kind == 0 ? "PERS" : "FAM";
        const char* key = kind == 0 ? "PERS_ID" : "FAM_ID";
        dmMain->ADOConnection.exec(QStringLiteral("UPDATE %1 SET NOTES = ? WHERE %2 = ?")
                                       .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                                   {{{}, text}, {{}, id}});
        return true;
    };
    w->persPage->locate(p1);
    // The number says which page the clicked caption belongs to: 1 for persons and 2 for families.
    // The handler goes on just when that page is the one in front.
    lcDocItem4CaptionClick(*w, 1);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = ?"), {{{}, p1}}).toString(),
              QStringLiteral("Notes 0"));
    // Another page's caption does nothing here.
    lcDocItem4CaptionClick(*w, 2);
    // The list still holds the single call for the person, so the editor was not opened for the
    // family caption.
    EXPECT_EQ(kinds, QList<int>{0});
    c().exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID) VALUES (?, 1)"), {{{}, p1}});
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    w->famPage->refreshFamilies(-1);
    lcDocItem4CaptionClick(*w, 2);
    // With the families page in front the same call now gets through, and its kind is 1.
    EXPECT_EQ(kinds, (QList<int>{0, 1}));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT NOTES FROM FAM")).toString(), QStringLiteral("Notes 1"));
    EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("edPersNotesCaption")));
}

TEST_F(DocumentsPageTest, AFailedLinkUndoesTheFilesRowsAndCopiesAndIsReportedOnce)
{
    TfmMain* w = open(1);
    const QStringList files{picture(QStringLiteral("one.jpg")), picture(QStringLiteral("two.jpg"))};
    int links = 0;
    env.dialogs.answer(ui::Button::Ok);
    // The callback runs once for each document, after its row exists, to write the link. Throwing
    // on the second call makes the failure come when the first file is already complete.
    const QList<int> ids = addDocumentFilesWithLinks(*w, files, 1, [&](int) {
        if (++links == 2)
            throw kl::Error(QStringLiteral("The link could not be written."));
    });
    // The files are added as one unit. The first one had succeeded, yet it is undone as well, so
    // the result holds no id at all.
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 0);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_TRUE(env.dialogs.asked()[0].text.contains(QStringLiteral("could not be written")));
    const QDir folder(env.dataDir() + QStringLiteral("p_files"));
    // The documents folder may not have been made at all. If it was, the copies have been removed
    // from it again.
    EXPECT_TRUE(!folder.exists() || folder.entryList(QDir::Files).isEmpty());
}

TEST_F(DocumentsPageTest, PhotoMenuFollowsThePersonsPhotoAndTheClipboard)
{
    TfmMain* w = open(2);
    // The clipboard is shared by the tests of one process, so a picture left there would affect
    // the menu's state.
    QApplication::clipboard()->clear();
    const int p1 = w->persModel->keyAt(0), p2 = w->persModel->keyAt(1);
    c().exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"),
             {{{}, kl::test::encodedPicture(drawnPhoto(40, 50, Qt::gray), "jpeg")}, {{}, p1}});
    // Finds an entry of the photo's menu by its object name and gives null if there is none. The
    // assertion below checks the two names before they are dereferenced.
    auto action = [w](const char* name) {
        for (QAction* a : w->persPage->imgFoto->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_TRUE(action("bnImgLoad") && action("bnImgDelete"));
    struct Case {
        int persId;
        bool load, del;
    };
    // Loading a photo is possible for both persons, while deleting needs a photo to be there,
    // which just the first person has.
    for (const Case& k : {Case{p1, true, true}, Case{p2, true, false}}) {
        w->persPage->locate(k.persId);
        // What the watcher runs before the menu opens (the menu itself would wait for a click).
        pmFoto2Popup(*w->persPage);
        EXPECT_EQ(action("bnImgLoad")->isEnabled(), k.load);
        EXPECT_EQ(action("bnImgDelete")->isEnabled(), k.del);
    }
}

TEST_F(DocumentsPageTest, GalleryAndPanelLayoutsAreKeptOverARestart)
{
    TfmMain* w = open();
    w->docPage->tbItemSize->setValue(5);
    w->action(QStringLiteral("bnGalTextLeft"))->setChecked(true);
    // The handler reads its argument, not the button, so the button is set first and the handler
    // then called with the number for text on the left.
    w->docPage->bnGalTextNoneClick(3);
    w->action(QStringLiteral("bnDocGroup"))->setChecked(false);
    w->docPage->bnDocGroupClick();
    // The two panels are set differently: the persons panel gets the table view, the families
    // panel a new picture size. That shows below whether each keeps its own settings.
    persDocPanel(*w)->bnPersDocViewTableClick(1);
    famDocPanel(*w)->tbDoc->setValue(6);
    // Closing the window is what stores the layouts. The old pointer is of no use afterwards, so w
    // takes the window of the second start.
    env.close();
    w = env.start();
    EXPECT_EQ(w->docPage->tbItemSize->value(), 5);
    EXPECT_TRUE(w->action(QStringLiteral("bnGalTextLeft"))->isChecked());
    EXPECT_EQ(w->docPage->dxGalleryControl->textPosition(), ui::IconGallery::TextLeft);
    EXPECT_FALSE(w->action(QStringLiteral("bnDocGroup"))->isChecked());
    EXPECT_EQ(persDocPanel(*w)->pcDoc->currentIndex(), 0);
    EXPECT_EQ(famDocPanel(*w)->tbDoc->value(), 6);
    // The family panel still shows its gallery, so the table view chosen in the persons panel did
    // not carry over to it.
    EXPECT_EQ(famDocPanel(*w)->pcDoc->currentIndex(), 1);
}

TEST_F(DocumentsPageTest, AlbumsNamingEachOtherAsParentDoNotStopThePage)
{
    TfmMain* w = open();
    // Albums 60 and 61 are each other's parent, and 62 is its own. They are written before the
    // page is shown, so the tree is built with them in it and has to come to an end.
    c().exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME, SORT_NO) VALUES (60, 61, 'X', 2), "
                            "(61, 60, 'Y', 3), (62, 62, 'Z', 4)"));
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("a.jpg"))});
    EXPECT_EQ(dmMain->qryDoc->recordCount(), 1);
    ASSERT_TRUE(w->docPage->locateAlbum(60));
    // Going down from 60 leads to 61 and from there back to 60, which is already in the list, so
    // the walk stops with "60,61". The album condition is the line at index 30 of the query, just
    // before the one with the types.
    EXPECT_EQ(dmMain->qryDoc->line(30), QStringLiteral("(D.ALBUM_ID IN (60,61)) AND"));
    w->docPage->tlAlbumMoveTo(60, 61, true, false);
    // Album 61 counts as lying below 60, so the move changes nothing and the parent is still 61.
    EXPECT_EQ(count(QStringLiteral("SELECT PARENT_ID FROM ALBUM WHERE ALBUM_ID = 60")), 61);
}

TEST_F(DocumentsPageTest, OneFileThroughTheEditorWhenTheSettingAsksForIt)
{
    TfmMain* w = open();
    showDocs(w);
    // With 0 here a single chosen file goes to the document editor first. Other tests leave the
    // setting alone and have their files added directly.
    w->settings.CreateDocView = 0;
    const QString file = picture(QStringLiteral("letter.jpg"));
    // The starting values of -1 differ from what a call would pass, so a hook that is not reached
    // shows up in the checks below.
    struct Call {
        int mode = -1, album = -1, pers = 0;
        QString file;
    } call;
    mainHooks().editors.ShowDoc = [&call](int mode, const QString& f, int album, int pers, int& docId) {
        call = {mode, album, pers, f};
        // The scripted editor adds the file itself and returns the new id by reference. The page
        // uses that id to select the document.
        docId = AddDocumentFiles(QStringList{f}, album).first();
        return true;
    };
    env.dialogs.answer(file);
    w->docPage->commands().bnNewDocClick();
    EXPECT_EQ(call.mode, 0);
    EXPECT_EQ(call.file, file);
    EXPECT_EQ(call.album, 1);
    // No person is chosen on the album tab, and any number up to 0 says so.
    EXPECT_LE(call.pers, 0);
    ASSERT_EQ(dmMain->qryDoc->recordCount(), 1);
    EXPECT_EQ(w->docPage->currentId(), c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC")).toInt());
    // The gallery has to mark the same document that the query stands on.
    EXPECT_EQ(w->docPage->dxGalleryControl->checkedTag(), w->docPage->currentId());
}

TEST_F(DocumentsPageTest, AClickOnAFrameOpensItsRecord)
{
    TfmMain* w = open(1);
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("a.jpg"))});
    const int pers = w->persModel->keyAt(0);
    c().exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_ID, EVEN_TYPE_ID) VALUES (?, 69)"), {{{}, pers}});
    // The id is read before the next insert, since lastInsertId() always belongs to the latest one
    // on this connection.
    const int even = static_cast<int>(c().lastInsertId());
    const int doc = w->docPage->currentId();
    c().exec(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC) VALUES (?, 'On the back: 1912', 1)"), {{{}, doc}});
    const int txt = static_cast<int>(c().lastInsertId());
    QStringList opened;
    EditorHost& host = mainHooks().editors;
    // Each hook notes the arguments it gets and returns false, as an editor closed without a
    // change would. The order of the entries then shows which editor each kind of frame opened.
    host.ShowPers = [&](int mode, const QString&, int, int, int& id, bool&) {
        opened << QStringLiteral("pers %1 %2").arg(mode).arg(id);
        return false;
    };
    host.ShowFam = [&](int mode, int& id) {
        opened << QStringLiteral("fam %1 %2").arg(mode).arg(id);
        return false;
    };
    host.ShowEvenPers = [&](int mode, int type, int, int& id, int, int) {
        opened << QStringLiteral("even %1 %2 %3").arg(mode).arg(type).arg(id);
        return false;
    };
    host.EditNotes = [&](int kind, int id, QString& text) {
        opened << QStringLiteral("notes %1 %2 %3").arg(kind).arg(id).arg(text);
        return false;
    };
    w->docPage->commands().imgPreviewClick(1, pers);
    // No family with id 7 exists. The command hands the id on as it is and leaves it to the editor
    // to load the record.
    w->docPage->commands().imgPreviewClick(2, 7);
    w->docPage->commands().imgPreviewClick(3, even);
    w->docPage->commands().imgPreviewClick(4, txt);
    // For an event the type 69 was looked up from the row, as the click carries just the id. For a
    // text on the document the command reads the stored text and passes it to the notes editor
    // with kind 5.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("pers 1 %1").arg(pers), QStringLiteral("fam 1 7"),
                                   QStringLiteral("even 1 69 %1").arg(even),
                                   QStringLiteral("notes 5 %1 On the back: 1912").arg(txt)}));
}

namespace {

QAction* photoEntry(TfmMain* w, const char* name)
{
    for (QAction* a : w->persPage->imgFoto->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// The colour in the middle of a stored picture, to tell pictures apart after JPEG.
QColor middleColour(const QByteArray& bytes)
{
    // Bytes that are no picture give a null image and so an invalid colour, whose parts are 0. The
    // checks for a strong green then fail instead of reading outside an image.
    const QImage image = QImage::fromData(bytes);
    // An eighth of the height lies in the plain sky above the ovals. In a 60 by 80 picture this is
    // the pixel (30, 10), while the ovals begin at about y 27.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 8);
}

} // namespace

TEST_F(DocumentsPageTest, PhotoMenuHoldsEveryPortraitCommandEnabledByThePersonsState)
{
    TfmMain* w = open(2);
    const int p1 = w->persModel->keyAt(0), p2 = w->persModel->keyAt(1);
    c().exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"),
             {{{}, kl::test::encodedPicture(drawnPhoto(40, 50, Qt::gray), "jpeg")}, {{}, p1}});
    QStringList names;
    // Separators are skipped because they carry no command. The comparison covers the order of the
    // entries as well as their names.
    for (QAction* a : w->persPage->imgFoto->actions())
        if (!a->isSeparator())
            names << a->objectName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("bnImgLoad"), QStringLiteral("bnImgSelect"), QStringLiteral("bnImgCut"),
                                  QStringLiteral("bnImgCopy"), QStringLiteral("bnImgPaste"), QStringLiteral("bnImgDelete"),
                                  QStringLiteral("bnImgCamera"), QStringLiteral("bnImgSaveAs")}));
    for (const QString& name : names) {
        EXPECT_TRUE(photoEntry(w, name.toLatin1().constData())->isVisible()) << name.toStdString();
        EXPECT_FALSE(photoEntry(w, name.toLatin1().constData())->icon().isNull()) << name.toStdString();
    }

    struct Case {
        int persId;
        bool clipboard;
        bool photo;
    };
    // The four cases pair a person with and without a photo with a full and an empty clipboard, so
    // it shows that paste depends on the clipboard alone and cut, copy, delete and save on the
    // photo alone.
    for (const Case& k : {Case{p1, false, true}, Case{p2, true, false}, Case{p2, false, false}, Case{p1, true, true}}) {
        SCOPED_TRACE(k.persId);
        if (k.clipboard)
            QApplication::clipboard()->setImage(drawnPhoto(30, 40, Qt::green));
        else
            QApplication::clipboard()->clear();
        w->persPage->locate(k.persId);
        // Both steps run before the menu opens: the first sets up the entries and the second
        // enables them for the person and the clipboard of the moment. They have to run again
        // after each change.
        preparePhotoMenu(*w->persPage);
        pmFoto2Popup(*w->persPage);
        for (const char* name : {"bnImgCut", "bnImgCopy", "bnImgDelete", "bnImgSaveAs"})
            EXPECT_EQ(photoEntry(w, name)->isEnabled(), k.photo) << name;
        EXPECT_EQ(photoEntry(w, "bnImgPaste")->isEnabled(), k.clipboard);
        EXPECT_TRUE(photoEntry(w, "bnImgLoad")->isEnabled());
        EXPECT_TRUE(photoEntry(w, "bnImgCamera")->isEnabled());
        EXPECT_FALSE(photoEntry(w, "bnImgCamera")->text().isEmpty());
        EXPECT_EQ(photoEntry(w, "bnImgSelect")->text(), GetUIString(sSelecFromProject));
    }
    // Without the pick and crop dialogs the pick from the project is off.
    EXPECT_FALSE(photoEntry(w, "bnImgSelect")->isEnabled());
    // Picking from the project takes two windows, one to choose a document and one to cut the
    // portrait from it. The entry is enabled once both hooks are set and the menu has been
    // prepared again.
    mainHooks().editors.ShowSearch = [](int, int, const QString&, int, int, QMap<int, QString>&, bool) { return false; };
    mainHooks().editors.TfmSelectImage = [](QWidget*, const QString&, bool) { return std::optional<QByteArray>(); };
    preparePhotoMenu(*w->persPage);
    EXPECT_TRUE(photoEntry(w, "bnImgSelect")->isEnabled());
}

TEST_F(DocumentsPageTest, ClipboardAndSaveCommandsWriteThePortraitsAtOnce)
{
    TfmMain* w = open(2);
    const int p1 = w->persModel->keyAt(0), p2 = w->persModel->keyAt(1);
    const QByteArray red = kl::test::encodedPicture(drawnPhoto(40, 50, QColor(220, 30, 30)), "jpeg");
    const QByteArray blue = kl::test::encodedPicture(drawnPhoto(40, 50, QColor(30, 30, 220)), "jpeg");
    c().exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, red}, {{}, p1}});
    // The main photo is a column of the person's row, while further portraits are rows of
    // PERS_AVAT. The person starts with a red main photo and one blue further portrait.
    c().exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, p1}, {{}, blue}});
    auto mainPhoto = [&](int id) {
        return c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toByteArray();
    };
    auto portraits = [&](int id) {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_AVAT WHERE PERS_ID = ?"), {{{}, id}}).toInt();
    };
    w->persPage->locate(p1);

    // Copy puts the main photo on the clipboard and writes nothing.
    QApplication::clipboard()->clear();
    bnImgCopyClick(*w->persPage);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(40, 50));
    // The pixel lies in the sky, whose red is 220. JPEG changes colours a little, so the check
    // leaves room down to 150.
    EXPECT_GT(copied.pixelColor(20, 6).red(), 150);
    EXPECT_EQ(mainPhoto(p1), red);

    // Paste: the pasted picture is the main photo, the old one a further portrait.
    QApplication::clipboard()->setImage(drawnPhoto(60, 80, QColor(30, 200, 30)));
    bnImgPasteClick(*w->persPage);
    // The blue portrait was there before and the red main photo has joined it, which makes two.
    EXPECT_EQ(portraits(p1), 2);
    EXPECT_GT(middleColour(mainPhoto(p1)).green(), 150);
    EXPECT_EQ(QImage::fromData(mainPhoto(p1)).size(), QSize(60, 80));
    // Storing the photo reloads the persons list, and the same person has to be current
    // afterwards.
    EXPECT_EQ(w->persPage->currentId(), p1);

    // Cut: the main photo goes to the clipboard; the first further portrait (blue) takes its place.
    QApplication::clipboard()->clear();
    bnImgCutClick(*w->persPage);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(60, 80));
    // The stored bytes are equal, so the portrait moved from one table to the other without being
    // encoded again. The red picture is the one row left in PERS_AVAT.
    EXPECT_EQ(mainPhoto(p1), blue);
    EXPECT_EQ(portraits(p1), 1);

    // Save as writes the main photo to the chosen file; a cancelled dialog writes nothing.
    const QString saved = env.dataDir() + QStringLiteral("portrait.png");
    env.dialogs.answer(saved);
    bnImgSaveAsClick(*w, *w->persPage);
    const QImage written(saved);
    EXPECT_EQ(written.size(), QSize(40, 50));
    EXPECT_GT(written.pixelColor(20, 6).blue(), 150);

    // A person without a photo: copy, cut and save as do nothing; a pasted picture becomes the photo.
    w->persPage->locate(p2);
    QApplication::clipboard()->clear();
    // No dialog answer is queued for these three calls, so save as has to end before it would ask
    // for a file.
    bnImgCopyClick(*w->persPage);
    bnImgCutClick(*w->persPage);
    bnImgSaveAsClick(*w, *w->persPage);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
    EXPECT_TRUE(mainPhoto(p2).isEmpty());
    // Only the file's data on the clipboard, as some programs put it there.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), kl::test::encodedPicture(drawnPhoto(20, 30, Qt::yellow), "png"));
    QApplication::clipboard()->setMimeData(data);
    bnImgPasteClick(*w->persPage);
    EXPECT_EQ(QImage::fromData(mainPhoto(p2)).size(), QSize(20, 30));
    // There was no earlier main photo, so nothing had to be kept as a further portrait.
    EXPECT_EQ(portraits(p2), 0);
}

// Another program's clipboard bytes that are not the picture they are declared
// as (an SVG naming the user's own picture, offered as PNG or as SVG) leave the
// person's photos as they were.
TEST_F(DocumentsPageTest, MislabeledClipboardBytesNeverBecomeThePortrait)
{
    TfmMain* w = open(1);
    const int p1 = w->persModel->keyAt(0);
    const QString own = env.dataDir() + QStringLiteral("private.png");
    // The picture that the SVG names is a real one that could be decoded. Were the reference
    // followed, a portrait would be stored and the count below would not be 0.
    ASSERT_TRUE(drawnPhoto(40, 50, QColor(30, 200, 30)).save(own, "PNG"));
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "width='40' height='50'><image xlink:href='"
        + QFile::encodeName(own) + "' width='40' height='50'/></svg>";
    // Adds the main photo and the further portraits, so a picture stored in either place is
    // noticed.
    auto photos = [&] {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE PERS_ID = ? AND IMAGE_FOTO IS NOT NULL"), {{{}, p1}}).toInt()
            + c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_AVAT WHERE PERS_ID = ?"), {{{}, p1}}).toInt();
    };
    w->persPage->locate(p1);
    // The same SVG text is offered under three types in turn. Under two of them the label does not
    // fit the bytes, and under the third it does, yet no photo may come of it.
    for (const char* format : {"image/png", "image/svg+xml", "image/jpeg"}) {
        SCOPED_TRACE(format);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(format), svg);
        QApplication::clipboard()->setMimeData(data);
        bnImgPasteClick(*w->persPage);
        EXPECT_EQ(photos(), 0);
    }
    // The clipboard outlives the test, so the SVG is taken off it.
    QApplication::clipboard()->clear();
}

TEST_F(DocumentsPageTest, CameraPictureBecomesTheMainPhotoAtOnceOrNothingWithoutACamera)
{
    TfmMain* w = open(1);
    const int p1 = w->persModel->keyAt(0);
    const QByteArray red = kl::test::encodedPicture(drawnPhoto(40, 50, QColor(220, 30, 30)), "jpeg");
    c().exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, red}, {{}, p1}});
    auto mainPhoto = [&] {
        return c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p1}}).toByteArray();
    };
    auto portraits = [&] {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_AVAT WHERE PERS_ID = ?"), {{{}, p1}}).toInt();
    };
    w->persPage->locate(p1);
    // Takes the place of running a dialog: each pushed function is called with the next dialog and
    // returns its result.
    ui::ScriptedModals modals;
    // Removes the scripted camera in a destructor, so it also happens when a failed assertion
    // leaves the test early.
    struct StandIn {
        ~StandIn() { camera::clearStandIn(); }
    } restore;

    // No camera: a message, nothing written.
    camera::setStandIn(QImage());
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Ok);
    bnImgCameraClick(*w, *w->persPage);
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, GetUIString(sCameraNotFound));
    EXPECT_EQ(mainPhoto(), red);
    EXPECT_EQ(portraits(), 0);

    // Cancelled: nothing written.
    camera::setStandIn(drawnPhoto(64, 48, QColor(30, 200, 30)));
    modals.push([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    bnImgCameraClick(*w, *w->persPage);
    EXPECT_EQ(mainPhoto(), red);

    // Taken: the picture at its own size is the main photo, the old one a further portrait.
    modals.push([](QDialog& d) {
        // The cast to a reference throws if another dialog than the capture window was opened, so
        // the test cannot go on with the wrong one. Taking the picture also sets the dialog's
        // result, which is handed back as if the user had ended it.
        dynamic_cast<camera::CaptureDialog&>(d).takePicture();
        return d.result();
    });
    bnImgCameraClick(*w, *w->persPage);
    // Two dialogs were opened, for the cancelled and for the taken picture. The first case,
    // without a camera, ended with the message before opening one.
    EXPECT_EQ(modals.shown(), 2);
    EXPECT_EQ(QImage::fromData(mainPhoto()).size(), QSize(64, 48));
    EXPECT_GT(middleColour(mainPhoto()).green(), 150);
    EXPECT_EQ(portraits(), 1);
    EXPECT_EQ(w->persPage->currentId(), p1);
}

TEST_F(DocumentsPageTest, PhotoPickedFromTheProjectIsCutFromTheDocumentOrItsThumbnail)
{
    TfmMain* w = open(1);
    const int p1 = w->persModel->keyAt(0);
    // A project's document file lies in its documents folder (the only place it is read from).
    QDir().mkpath(w->fDocPath);
    const QString present = QDir(w->fDocPath).filePath(QStringLiteral("wedding.jpg"));
    // Moves the picture instead of copying it, so the documents folder holds the one file that the
    // crop can come from.
    ASSERT_TRUE(QFile::rename(picture(QStringLiteral("wedding.jpg"), 300, 400), present));
    const QByteArray thumbnail = kl::test::encodedPicture(drawnPhoto(30, 40, Qt::cyan), "jpeg");
    // This row has a file but no thumbnail, and the next one has a thumbnail but no file. Each
    // leaves a single source for the portrait.
    c().exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Wedding', ?, 'JPG')"), {{{}, present}});
    const int withFile = static_cast<int>(c().lastInsertId());
    c().exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_PATH, FILE_EXT, IMAGE_FOTO) VALUES (1, 'Lost', ?, 'TIF', ?)"),
             db::Params{{{}, QString(files_ + QStringLiteral("gone.tif"))}, {{}, thumbnail}});
    const int fileGone = static_cast<int>(c().lastInsertId());
    w->persPage->locate(p1);

    int picked = 0;
    QString role;
    int offered = 0;
    // The variable picked scripts the user's choice: 0 cancels the window and any other value is
    // the chosen document. What the caller passed is noted on the way.
    mainHooks().editors.ShowSearch = [&](int kind, int, const QString& r, int id1, int, QMap<int, QString>& chosen, bool multi) {
        EXPECT_EQ(kind, 3);
        EXPECT_FALSE(multi);
        role = r;
        offered = id1;
        if (picked == 0)
            return false;
        chosen.insert(picked, QStringLiteral("x"));
        return true;
    };
    QString croppedFrom;
    QByteArray croppedBytes;
    bool cropOk = true;
    const QByteArray portrait = kl::test::encodedPicture(drawnPhoto(220, 293, Qt::magenta), "jpeg");
    // The file is read inside the hook because the one written for a thumbnail is gone again when
    // the command returns.
    mainHooks().editors.TfmSelectImage = [&](QWidget*, const QString& path, bool fit) -> std::optional<QByteArray> {
        EXPECT_TRUE(fit);
        croppedFrom = path;
        QFile f(path);
        croppedBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return cropOk ? std::optional<QByteArray>(portrait) : std::nullopt;
    };
    auto mainPhoto = [&] { return c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p1}}).toByteArray(); };

    // The pick dialog cancelled: no crop, nothing written.
    bnImgSelectClick(*w, *w->persPage);
    // The search is limited to pictures by this role, and it is given the id of the person the
    // photo is for.
    EXPECT_EQ(role, QStringLiteral("ONLY_IMAGE"));
    EXPECT_EQ(offered, p1);
    EXPECT_TRUE(croppedFrom.isEmpty());
    EXPECT_TRUE(mainPhoto().isEmpty());

    // The crop dialog cancelled: nothing written.
    picked = withFile;
    // The document is chosen but the crop is not confirmed, so the crop window has seen the file's
    // path and the person still has no photo.
    cropOk = false;
    bnImgSelectClick(*w, *w->persPage);
    EXPECT_EQ(croppedFrom, present);
    EXPECT_TRUE(mainPhoto().isEmpty());

    // A document with its file: cut from the file.
    cropOk = true;
    bnImgSelectClick(*w, *w->persPage);
    // The bytes from the crop window are stored as they are.
    EXPECT_EQ(mainPhoto(), portrait);

    // A document whose file is gone: cut from its thumbnail, the old photo kept as a further portrait.
    picked = fileGone;
    bnImgSelectClick(*w, *w->persPage);
    EXPECT_NE(croppedFrom, files_ + QStringLiteral("gone.tif"));
    // The thumbnail was written to a file of its own for the crop window, which takes a path and
    // not bytes. The row's missing file is not offered.
    EXPECT_TRUE(QFileInfo(croppedFrom).fileName().startsWith(QStringLiteral("FOTO_AVATAR_")));
    EXPECT_EQ(croppedBytes, thumbnail);
    // The portrait cut from the first document was the main photo, and it is now the single
    // further one.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_AVAT WHERE PERS_ID = ?"), {{{}, p1}}).toInt(), 1);
    // The stand-in file goes once the portrait is cut; the document's own file stays.
    EXPECT_FALSE(QFileInfo::exists(croppedFrom));
    EXPECT_TRUE(QFileInfo::exists(present));
}

TEST_F(DocumentsPageTest, ACameraPhotoIsDecodedForTheViewAndItsFramesStillHit)
{
    TfmMain* w = open(1);
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("camera.jpg"), 4000, 3000)});
    DocumentsPage* page = w->docPage;
    const int photo = c().scalar(QStringLiteral("SELECT DOC_ID FROM DOC")).toInt();
    const int p1 = w->persModel->keyAt(0);
    // A face near the right edge, in the photo's own pixels.
    c().exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) "
                            "VALUES (?, ?, 1, 3000, 1500, 3600, 2400)"),
             {{{}, p1}, {{}, photo}});
    // Makes the preview load the picture again although the document stays the same, by clearing
    // the parameter that says which one is loaded. The picture is decoded apart from the call, so
    // the full size and the picture are both waited for.
    auto reshow = [&] {
        page->locate(photo);
        dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
        dsDocDataChange(*dmMain);
        EXPECT_TRUE(kl::test::waitFor([&] { return !page->imgPreview->picture().isNull() && !page->preview().fullSize.isEmpty(); }));
    };
    page->bnStretchDocClick();
    reshow();
    FramedPictureView* view = page->imgPreview;
    ASSERT_EQ(view->frames().size(), 1);
    EXPECT_EQ(page->preview().fullSize, QSize(4000, 3000));
    // The view knows the photo's real size although it holds a smaller picture. Frames are stored
    // in the photo's own pixels, so this size is what they are scaled by.
    EXPECT_EQ(view->fullSize(), QSize(4000, 3000));
    const QSize bound = page->previewBound();
    EXPECT_LE(view->picture().width(), bound.width());
    EXPECT_LE(view->picture().height(), bound.height());
    EXPECT_LT(view->picture().width(), 1000);

    // The pointer maps through the whole photo's pixels.
    auto at = [view](QPoint pixel) {
        const QRect d = view->geometryNow().drawn;
        return QPoint(d.x() + static_cast<int>(std::lround(pixel.x() * double(d.width()) / 4000)),
                      d.y() + static_cast<int>(std::lround(pixel.y() * double(d.height()) / 3000)));
    };
    // The middle of the area is hit. The next two points lie outside it: one far away, the other
    // just 100 photo pixels to the left of its edge, which would show a frame scaled by the
    // smaller picture's size.
    EXPECT_EQ(view->frameAtView(at(QPoint(3300, 1950))), 0);
    EXPECT_EQ(view->frameAtView(at(QPoint(1000, 1000))), -1);
    EXPECT_EQ(view->frameAtView(at(QPoint(2900, 1950))), -1);
    // The frame is drawn where it lies on the smaller decode.
    const double s = double(view->picture().width()) / 4000;
    const QPoint edge(static_cast<int>(std::lround(3000 * s)), static_cast<int>(std::lround(1950 * s)));
    EXPECT_NE(view->shownImage().pixelColor(edge), view->picture().pixelColor(edge));

    // Actual size needs every pixel: decoded again, whole; the frame still hits.
    page->bnNormalDocClick();
    page->tbZoom->setValue(100);
    // The result of the wait is not used, as the size is checked right after it. At actual size
    // the small picture will not do, so the file is decoded once more in full.
    kl::test::waitFor([view] { return view->picture().width() == 4000; }, kl::test::kWaitMs);
    EXPECT_EQ(view->picture().size(), QSize(4000, 3000));
    // The area is near the right edge of a photo far wider than the view, so it has to be scrolled
    // in before a point of the view can hit it.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    EXPECT_EQ(view->frameAtView(at(QPoint(3300, 1950))), 0);
    EXPECT_EQ(view->frameAtView(view->geometryNow().drawn.topLeft() + QPoint(10, 10)), -1);

    // Turned a quarter: the whole size is the turned one.
    c().exec(QStringLiteral("UPDATE DOC SET ROTATE = 90 WHERE DOC_ID = ?"), {{{}, photo}});
    // The turn was written by SQL, so the query has to be read again before the preview can know
    // of it.
    dmMain->qryDoc->reopen(QStringLiteral("DOC_ID"));
    page->bnStretchDocClick();
    reshow();
    // Width and height change places with a quarter turn: 4000 by 3000 becomes 3000 by 4000.
    EXPECT_EQ(page->preview().fullSize, QSize(3000, 4000));
    EXPECT_GT(view->picture().height(), view->picture().width());
}

TEST_F(DocumentsPageTest, GalleryMenuShowsTheDocumentsHistoryAndPrintWaitsForThePreview)
{
    TfmMain* w = open();
    showDocs(w);
    addOnPage(w, {picture(QStringLiteral("a.jpg")), picture(QStringLiteral("b.jpg"))});
    DocumentsPage* page = w->docPage;
    QAction* history = w->action(QStringLiteral("bnHistoryDoc"));
    ASSERT_TRUE(history);
    EXPECT_TRUE(page->pmDoc->actions().contains(history));
    EXPECT_EQ(history->text(), GetUIString(sHistory));
    EXPECT_FALSE(history->icon().isNull());
    // Neither the history nor the report window is installed: both commands are off.
    EXPECT_FALSE(history->isEnabled());
    EXPECT_FALSE(w->action(QStringLiteral("bnPrintDoc"))->isEnabled());

    QList<std::pair<QString, int>> shown;
    // Setting the hook is what installs the history window, so from here on the command can be
    // enabled. The print command depends on another hook and stays off.
    mainHooks().editors.ShowHistory = [&](const QString& table, int id) { shown.append({table, id}); };
    // The second document is chosen, so that an id taken from the first row would be noticed.
    const int second = c().scalar(QStringLiteral("SELECT MAX(DOC_ID) FROM DOC")).toInt();
    page->locate(second);
    // The state of the commands is brought up to date a little after the hook is set, so it is
    // polled.
    EXPECT_TRUE(kl::test::waitFor([&] { return history->isEnabled(); }));
    EXPECT_FALSE(w->action(QStringLiteral("bnPrintDoc"))->isEnabled());
    history->trigger();
    // The command may run after trigger() has returned, so the call is waited for before the list
    // is read.
    kl::test::waitFor([&] { return !shown.isEmpty(); }, kl::test::kWaitMs);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, QStringLiteral("DOC_HIST"));
    EXPECT_EQ(shown[0].second, second);
    // On another page the command does nothing.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    page->commands().bnHistoryDocClick();
    // The list still holds the one earlier call, although a document is current on the page that
    // is now hidden.
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(DocumentsPageTest, APhotoLoadedFromDiskAlsoBecomesThePersonsDocument)
{
    TfmMain* w = open(1);
    const int p1 = w->persModel->keyAt(0);
    w->persPage->locate(p1);
    const QString file = picture(QStringLiteral("grandfather.jpg"), 600, 800);
    bool cropOk = false;
    const QByteArray portrait = kl::test::encodedPicture(drawnPhoto(220, 293, Qt::darkYellow), "jpeg");
    mainHooks().editors.TfmSelectImage = [&](QWidget*, const QString& path, bool) -> std::optional<QByteArray> {
        EXPECT_EQ(path, file);
        return cropOk ? std::optional<QByteArray>(portrait) : std::nullopt;
    };
    // The crop dialog cancelled: neither a photo nor a document.
    env.dialogs.answer(file);
    w->persPage->bnImgLoadClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 0);
    EXPECT_TRUE(c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p1}}).isNull());

    cropOk = true;
    env.dialogs.answer(file);
    w->persPage->bnImgLoadClick();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"), {{{}, p1}}).toByteArray(), portrait);
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 1);
    // The document goes to album 1, as files added on the page do, and is named after the file
    // without its suffix.
    EXPECT_EQ(count(QStringLiteral("SELECT ALBUM_ID FROM DOC")), 1);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT DOC_NAME FROM DOC")).toString(), QStringLiteral("grandfather"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PERS_DOC WHERE PERS_ID = ? AND SEL_DOC = 0"), {{{}, p1}}), 1);
    // The person's documents panel lists it at once, and the navigator counts it.
    EXPECT_EQ(dmMain->qryPersDoc->recordCount(), 1);
    // The navigator's caption carries the number of documents, which is 1 after the load.
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpDoc), navGroupCaption(GetUIString(LocRes::sFotoDocs), 1));
}

// A metafile's preview is drawn away from the window: the type's icon at
// once, the drawing when it is ready; a file the decoder refuses keeps the icon.
TEST_F(DocumentsPageTest, AMetafilePreviewIsDrawnAwayFromTheWindow)
{
    TfmMain* w = open(2);
    showDocs(w);
    // Only the photos listed, as a new window starts: metafiles are photos.
    ASSERT_EQ(w->docPage->GetDocTypeFilter(), QStringLiteral("2"));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool drawn;
        bool thumbnail;
    };
    // The drawn cases have a red rectangle in their middle, to be found in the preview later. The
    // enhanced metafile has 400000 lines, which the decoder refuses, so its icon stays.
    const Case cases[] = {
        {"arms.wmf", kl::test::placeableWmf(400, 300, {{QRect(100, 75, 200, 150), Qt::red}}), true, false},
        {"map.emf", kl::test::emfLines(400000), false, false},
        // Named as a photo: it gets the thumbnail a photo gets, drawn by the
        // add's worker, and the preview knows a metafile by its first bytes.
        {"arms.jpg", kl::test::placeableWmf(400, 300, {{QRect(100, 75, 200, 150), Qt::red}}), true, true},
    };
    DocumentsPage* page = w->docPage;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The add draws nothing: metafiles get no thumbnail, so even one the
        // decoder would work on to its time limit is added without a wait.
        addOnPage(w, {file(QString::fromLatin1(k.name), k.bytes)});
        const int doc = c().scalar(QStringLiteral("SELECT MAX(DOC_ID) FROM DOC")).toInt();
        EXPECT_EQ(!c().scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, doc}}).isNull(), k.thumbnail);
        // Listed under the photos at once, the new document current.
        ASSERT_EQ(page->currentId(), doc);
        EXPECT_EQ(dmMain->qryDoc->fieldByName(QStringLiteral("DOC_TYPE_ID")).asInteger(), 2);
        // Shown with the type's icon first: the drawing runs on a worker.
        page->locate(doc);
        // The add may already have shown this document. Clearing the parameter makes the preview
        // start again, so the state before the drawing is ready can be seen.
        dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
        dsDocDataChange(*dmMain);
        ASSERT_EQ(page->preview().docId, doc);
        EXPECT_TRUE(page->preview().iconOnly);
        EXPECT_EQ(page->imgPreview->picture().size(), QSize(48, 48));
        // The watcher of a running drawing is a child of the page and is removed when the work
        // ends. Finding one means that the drawing is under way, and finding none later means that
        // it is over, whatever its result.
        EXPECT_FALSE(page->findChildren<QFutureWatcherBase*>().isEmpty()) << "no drawing on a worker";
        // The worker's end, drawn or refused.
        ASSERT_TRUE(kl::test::waitFor([&] { return page->findChildren<QFutureWatcherBase*>().isEmpty(); }));
        EXPECT_EQ(!page->preview().iconOnly, k.drawn);
        const QImage shown = page->imgPreview->picture();
        if (k.drawn) {
            EXPECT_GT(shown.width(), 48);
            // The rectangle covers x 100 to 300 and y 75 to 225 of a 400 by 300 drawing, so the
            // middle is red at whatever size the preview is drawn.
            EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
            EXPECT_TRUE(page->bnStretchDoc->isEnabled());
        } else {
            EXPECT_EQ(shown.size(), QSize(48, 48));
        }
    }
}
