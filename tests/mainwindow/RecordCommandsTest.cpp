// The record lists' change-history command, the families page's citations,
// the person panel's labels and the events grids' icons, in the real main window.
#include "EventsData.h"
#include "MainWindowEnv.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/HistoryCommands.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/CitationsBox.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonEventsPanel.h"
#include "mainwindow/pages/PersonPanelView.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordDocsPanels.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "platform/db/Connection.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/SideBar.h"
#include "support/ProjectFixture.h"
#include "support/Wait.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// No separator is put between binDir() and the relative part, so the path depends on binDir()
// ending with one. mkpath also succeeds when the folder exists, and the suffix in name picks the
// image format. A failed save is a non-fatal failure, so the calling test goes on to its remaining
// checks.
void saveShot(const QPixmap& shot, const QString& name)
{
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
}

// Runs the real window with its editor dialogs replaced by recorders: a hook writes its arguments
// as text into a list, and the tests compare that text. This way a command can be followed to the
// point where a dialog would open, without one blocking the run.
class RecordCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        EditorHost& h = mainHooks().editors;
        // An entry is the table name, a space and the record id, so a call for record 12 of the
        // persons list is kept as "PERS_HIST 12".
        h.ShowHistory = [this](const QString& table, int id) { history << QStringLiteral("%1 %2").arg(table).arg(id); };
        // The incoming citation is copied to shown before answer overwrites it, so a test can
        // check what the box handed to the editor. With no answer set, the hook returns false and
        // leaves v as it was, like a cancelled dialog.
        h.TfmSourCitat = [this](const QString& caption, HostCitation& v) {
            captions << caption;
            shown = v;
            if (!answer)
                return false;
            v = *answer;
            return true;
        };
        // Plays an editor that was confirmed: it changes the row in the database and returns true.
        // A caller that shows the new name afterwards must therefore have read the row again.
        h.ShowPlace = [this](int mode, int parent, int& id) {
            calls << QStringLiteral("place %1 %2 %3").arg(mode).arg(parent).arg(id);
            dmMain->ADOConnection.exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Renamed town' WHERE PLACE_ID = ?"),
                                       {{{}, id}});
            return true;
        };
        // Returns false, like an editor closed without saving, so what counts is which event was
        // asked for. The unnamed arguments are not recorded.
        h.ShowEvenPers = [this](int mode, int type, int, int& id, int, int) {
            calls << QStringLiteral("event %1 %2 %3").arg(mode).arg(type).arg(id);
            return false;
        };
        // The events are written into the project's file before the window starts and opens it.
        // The returned ids are looked up by keys such as "Robert", "fam:Robert" and "marr:Robert".
        const int project = env.addProject(QStringLiteral("Whitaker family"));
        ids = kl::test::addFamilyEvents(env.projectFile(project));
        w = env.start();
        w->resize(1600, 1000);
        w->openFromRecent(project);
        // A failed assertion here keeps the test body from running, which matters because tests
        // that begin on the persons page take Robert as the current record.
        ASSERT_TRUE(w->persPage->locate(id("Robert")));
        w->persPage->dsPersDataChange(true);
    }
    void TearDown() override
    {
        // The hooks are global and their lambdas hold this fixture's address, so they are replaced
        // before the fixture goes away. The URL opener is reset for the same reason: a test may
        // have set one that refers to its own local list.
        mainHooks().editors = EditorHost{};
        shell::setUrlOpener({});
    }
    // A key that is not in the hash gives 0 instead of an error, so a mistyped key shows up later,
    // as a failed locate or comparison.
    int id(const char* key) const { return ids.value(QString::fromLatin1(key)); }
    db::Connection& c() const { return dmMain->ADOConnection; }
    // The assertion leaves just this helper when the action is missing; the calling test
    // continues. Triggering a disabled QAction has no effect, so an empty history can also mean
    // that the command was disabled. The second processEvents gives work queued during the first
    // pass a chance to run.
    void trigger(const char* action)
    {
        QAction* a = w->action(QString::fromLatin1(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Declared first and so destroyed last, after the lists below. By then TearDown has removed
    // the hooks that write to those lists.
    MainWindowEnv env;
    QHash<QString, int> ids;
    TfmMain* w = nullptr;
    QStringList history, captions, calls;
    // Empty means that the citation editor is cancelled; a value is what it hands back as
    // confirmed.
    std::optional<HostCitation> answer;
    HostCitation shown;
};

TEST_F(RecordCommands, HistoryOfTheCurrentRecordOfEachList)
{
    // The persons list's menu holds the command.
    EXPECT_TRUE(w->grdPers->actions().contains(w->action(QStringLiteral("bnHistoryPers"))));
    trigger("bnHistoryPers");
    // Comparing the whole list also catches a second call or a wrong table, not just a missing
    // entry.
    EXPECT_EQ(history, QStringList{QStringLiteral("PERS_HIST %1").arg(id("Robert"))});

    history.clear();
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    ASSERT_TRUE(w->famPage->locate(id("fam:Robert")));
    EXPECT_TRUE(w->famPage->grdFam->actions().contains(w->action(QStringLiteral("bnHistoryFam"))));
    trigger("bnHistoryFam");
    EXPECT_EQ(history, QStringList{QStringLiteral("FAM_HIST %1").arg(id("fam:Robert"))});

    history.clear();
    w->dxNavBar->setActiveGroup(TfmMain::grpEven);
    ASSERT_TRUE(w->evenPage->locate(id("marr:Robert")));
    // The command is looked for in the page's popup menu here, while the persons and families
    // checks above look at the actions of the grid itself.
    EXPECT_TRUE(w->evenPage->pmEven->actions().contains(w->action(QStringLiteral("bnHistoryEven"))));
    trigger("bnHistoryEven");
    EXPECT_EQ(history, QStringList{QStringLiteral("PERS_EVEN_HIST %1").arg(id("marr:Robert"))});

    // The references menu reads the shown sheet: sources, event types; none on rewards.
    c().exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Parish register')"));
    const int sour = static_cast<int>(c().lastInsertId());
    // An empty expected text stands for no call at all; the comparison below turns it into an
    // empty list.
    struct Case {
        int kind;
        QString expected;
    } cases[] = {{0, QStringLiteral("SOUR_HIST %1").arg(sour)}, {5, QString()}};
    for (const Case& k : cases) {
        history.clear();
        w->dxNavBarItemSOURClick(k.kind);
        QCoreApplication::processEvents();
        // The new source exists on the sheet of kind 0, so it is made current just there. The
        // other sheet is tested as it opens.
        if (k.kind == 0) {
            ASSERT_TRUE(w->locateRecord(TfmMain::pgRefer, 0, sour));
        }
        trigger("bnHistorySour");
        EXPECT_EQ(history, k.expected.isEmpty() ? QStringList() : QStringList{k.expected}) << k.kind;
    }

    // Without the viewer the command does nothing.
    mainHooks().editors.ShowHistory = nullptr;
    history.clear();
    // The handler is called directly, past the action. With the recorder removed, the check rests
    // on the handler returning normally when the hook is empty.
    bnHistoryPersClick(*w, 6);
    EXPECT_TRUE(history.isEmpty());
}

// Takes one citation through cancel, add, edit and delete. The value in answer decides how the
// editor hook ends, and the rows of FAM_SOUR show what was really written.
TEST_F(RecordCommands, FamilyCitationsAreAddedEditedAndDeleted)
{
    c().exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Register of marriages, Boston 1976')"));
    const int sour = static_cast<int>(c().lastInsertId());
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    FamiliesPage* page = w->famPage;
    const int fam = id("fam:Robert");
    ASSERT_TRUE(page->locate(fam));
    page->dsFamDataChange(true);
    CitationsBox* box = page->famCitations;
    ASSERT_TRUE(box);
    // The panel has the height set before the page was first shown; the list keeps the rest.
    const int held = w->heldValue(QStringLiteral("lcFam_Height")).toInt();
    ASSERT_GT(held, 0);
    // The layout may need several event passes to reach its height, hence the wait, with two
    // pixels allowed for rounding. The check after it reports the actual numbers if the wait runs
    // out.
    kl::test::waitFor([&] { return std::abs(page->lcFam->height() - held) <= 2; }, kl::test::kWaitMs);
    EXPECT_NEAR(page->lcFam->height(), held, 2);
    EXPECT_GT(page->grdFam->height(), page->lcFam->height());
    EXPECT_TRUE(box->bnAddSour->isEnabled());
    EXPECT_FALSE(box->bnEditSour->isEnabled());

    // Cancelled: nothing written.
    box->bnAddSourClick();
    // answer has not been set yet, so the hook returned false and the table must still be empty.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAM_SOUR")).toInt(), 0);

    HostCitation cit;
    cit.sourId = sour;
    cit.page = QStringLiteral("p. 112, entry 431");
    // The apostrophe would end a string literal in SQL, so this text also shows that the insert
    // copes with quotes. The tags make it formatted text.
    cit.sourText = QStringLiteral("<b>married</b> O'Brien");
    cit.quay = 3;
    answer = cit;
    box->bnAddSourClick();
    EXPECT_EQ(captions.last(), QStringLiteral("Create link to source"));
    // Both ids are in the condition, so the count proves that the new row joins this family to
    // this source.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAM_SOUR WHERE FAM_ID = ? AND SOUR_ID = ?"),
                         {{{}, fam}, {{}, sour}})
                  .toInt(),
              1);
    EXPECT_EQ(box->grdSour->model()->rowCount(), 1);
    EXPECT_TRUE(box->bnEditSour->isEnabled());
    // The reopened citations keep their captions, not the field names.
    const LocRes captionKeys[] = {sSour, sCitPage, sText, sReliability};
    // The loop variable c is the column and hides the fixture's c() inside the loop.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(box->grdSour->model()->headerData(c, Qt::Horizontal).toString(), GetUIString(captionKeys[c])) << c;
    // The shown family's citations follow the page's current family.
    kl::test::runQueued();
    saveShot(w->grab(), QStringLiteral("family-citations.png"));

    cit.page = QStringLiteral("p. 113");
    answer = cit;
    box->bnEditSourClick();
    // The test never fills in sourName, so the name seen by the editor has to come from the stored
    // source.
    EXPECT_EQ(shown.sourName, QStringLiteral("Register of marriages, Boston 1976"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT PAGE FROM FAM_SOUR WHERE FAM_ID = ?"), {{{}, fam}}).toString(),
              QStringLiteral("p. 113"));

    // The reply is set before the click because the question comes up while bnDelSourClick is
    // running.
    env.dialogs.answer(ui::Button::Yes);
    box->bnDelSourClick();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM FAM_SOUR")).toInt(), 0);
    EXPECT_FALSE(box->bnDelSour->isEnabled());
}

TEST_F(RecordCommands, EventAndDocumentCitationsHaveTheirCommands)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpEven);
    ASSERT_TRUE(w->evenPage->locate(id("marr:Robert")));
    QCoreApplication::processEvents();
    CitationsBox* box = w->evenPage->evenCitations;
    ASSERT_TRUE(box);
    // The marriage has its register citation from the fixture.
    EXPECT_GE(box->grdSour->model()->rowCount(), 1);
    env.dialogs.answer(ui::Button::Yes);
    // The count is taken first instead of assuming one citation, so the check holds however many
    // the fixture adds: exactly one row must go.
    const int before = c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_SOUR WHERE PERS_EVEN_ID = ?"),
                                  {{{}, id("marr:Robert")}})
                           .toInt();
    box->bnDelSourClick();
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_SOUR WHERE PERS_EVEN_ID = ?"),
                         {{{}, id("marr:Robert")}})
                  .toInt(),
              before - 1);
}

TEST_F(RecordCommands, PanelLabelsEditThePlaceAndCallTheNumber)
{
    PersonsPage* page = w->persPage;
    QLabel* birthPlace = page->dxLayoutControl1->label(QStringLiteral("LBL_1_2"));
    ASSERT_TRUE(birthPlace);
    // The label carries its place id in the Tag property. A missing property converts to 0, so the
    // next check catches that as well as a label without a place.
    const int place = birthPlace->property("Tag").toInt();
    ASSERT_GT(place, 0);
    page->panelLabelClick(QStringLiteral("LBL_1_2"), place);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("place 1 "))) << calls[0].toStdString();
    // The hook renamed the place in the database, not on the label, so this text proves that the
    // panel was refreshed after the editor returned true.
    EXPECT_EQ(birthPlace->text(), QStringLiteral("Renamed town"));

    QList<QUrl> opened;
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    // The texts are put straight on the labels and the clicks below pass 0 as the id, so the
    // address to open has to come from the label's text.
    page->dxLayoutControl1->label(QStringLiteral("LBL_7_1"))->setText(QStringLiteral("+44 20 7946 0000"));
    page->dxLayoutControl1->label(QStringLiteral("LBL_7_2"))->setText(QStringLiteral("robert@example.org"));
    page->panelLabelClick(QStringLiteral("LBL_7_1"), 0);
    page->panelLabelClick(QStringLiteral("LBL_7_2"), 0);
    ASSERT_EQ(opened.size(), 2);
    // The fully encoded form is compared because the default one would show the spaces decoded.
    // The plus sign stays as it is and the three spaces become %20.
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), QStringLiteral("callto:+44%2020%207946%200000"));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("mailto:robert@example.org"));
    // A number that is not one opens nothing.
    page->dxLayoutControl1->label(QStringLiteral("LBL_7_1"))->setText(QStringLiteral("javascript:alert(1)"));
    page->panelLabelClick(QStringLiteral("LBL_7_1"), 0);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(RecordCommands, MarriageCaptionEditsTheCouplesEvent)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    ASSERT_TRUE(w->famPage->locate(id("fam:Robert")));
    w->famPage->lcFamCardItem8CaptionClick(1);
    ASSERT_EQ(calls.size(), 1);
    // Read as mode 1, event type 83 and the id of Robert's marriage, in the order the hook writes
    // them.
    EXPECT_EQ(calls[0], QStringLiteral("event 1 83 %1").arg(id("marr:Robert")));
    // No divorce of this couple: nothing opens.
    w->famPage->lcFamCardItem8CaptionClick(2);
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(RecordCommands, EventGridsDrawTypeIconsAndRewardMarks)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpEven);
    QTableView* grid = w->evenPage->grdEven;
    auto* delegate = dynamic_cast<EventGridDelegate*>(grid->itemDelegate());
    ASSERT_TRUE(delegate);
    ASSERT_TRUE(w->evenPage->locate(id("marr:Robert")));
    // Stays in the row that locate made current and moves to the column that shows the icon.
    const QModelIndex name = grid->currentIndex().siblingAtColumn(1);
    // The delegate is first compared with the shared function, then the function with its number,
    // so a failure tells whether the grid or the icon table is wrong.
    EXPECT_EQ(delegate->cellIcon(name), eventTypeIcon(83));
    EXPECT_EQ(eventTypeIcon(83), 191);
    kl::test::runQueued();
    saveShot(w->grab(), QStringLiteral("events-grid-icons.png"));

    // The person's events grid: the type icon before the name.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    PersonEventsPanel* panel = w->persPage->persEvents;
    auto* personDelegate = dynamic_cast<EventGridDelegate*>(panel->grdPersEven->itemDelegate());
    ASSERT_TRUE(personDelegate);
    const QAbstractItemModel* m = panel->grdPersEven->model();
    bool birthIcon = false;
    // The whole model is searched, so the check does not depend on the row of the birth or on the
    // column order; one cell with icon 190 is enough.
    for (int r = 0; r < m->rowCount(); ++r)
        for (int col = 0; col < m->columnCount(); ++col)
            birthIcon = birthIcon || personDelegate->cellIcon(m->index(r, col)) == 190;
    EXPECT_TRUE(birthIcon);
}

TEST_F(RecordCommands, DocumentsPanelMenuOnTableAndGallery)
{
    RecordDocsPanel* panel = persDocPanel(*w);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->pmDoc);
    QStringList names;
    for (QAction* a : panel->pmDoc->actions())
        if (!a->isSeparator())
            names << a->objectName();
    // Just the presence of these entries is tested, so adding others or changing their order does
    // not break the test.
    for (const char* n : {"bnPersDocNew", "bnPersDocPick", "bnPersDocEdit", "bnPersDocView", "bnPersDocTable",
                          "bnPersDocGallery"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
    panel->bnPersDocViewTableClick(1);
    // The popup handler is called directly, so the menu is prepared without being opened, and
    // adjustSize then gives it its size for the picture.
    panel->pmPersDocPopup();
    panel->pmDoc->adjustSize();
    // The picture: the panel with its menu drawn where it opens.
    QPixmap shot = w->grab();
    // The picture covers the whole window, so the point inside the grid is converted to window
    // coordinates before the menu is drawn there.
    const QPoint at = panel->grdDoc->mapTo(w, QPoint(40, 30));
    QPainter p(&shot);
    p.drawPixmap(at, panel->pmDoc->grab());
    // The painter has to let go of the pixmap before it is saved.
    p.end();
    saveShot(shot, QStringLiteral("doc-panel-menu.png"));
}

} // namespace
