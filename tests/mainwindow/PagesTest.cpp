// The persons and families pages in the real main window.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/dates/SaveDateEdit.h"
#include "database/relations/RelationEditors.h"
#include "database/relations/RelationOps.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/FamiliesModel.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/FamilyChildrenModel.h"
#include "mainwindow/pages/FavouritesTree.h"
#include "database/panels/Favourites.h"
#include "database/panels/NamesCitations.h"
#include "mainwindow/pages/PersonPanelView.h"
#include "mainwindow/pages/PersonsCommands.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/PhotoRowHeights.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/TaskDialog.h"
#include "support/ProjectFixture.h"
#include "support/Wait.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The family editors the link operations ask: parameters accepted as they
// stand, a family deleted with its child links.
class FakeFamilyEditors : public RelationEditors {
public:
    bool DeleteFam(int famId, bool) override
    {
        db::Connection& c = dmMain->ADOConnection;
        c.exec(QStringLiteral("DELETE FROM CHILD WHERE FAM_ID = ?"), {{{}, famId}});
        c.exec(QStringLiteral("DELETE FROM FAM WHERE FAM_ID = ?"), {{{}, famId}});
        return true;
    }
    bool DeleteEvenPers(int persEvenId, bool) override
    {
        dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, persEvenId}});
        return true;
    }
    std::optional<FamilyParams> askFamilyParams(const QString&, const QString&) override
    {
        if (cancel)
            return std::nullopt;
        return FamilyParams{};
    }
    bool cancel = false;
};

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int id = env.addProject(QStringLiteral("Whitaker family"), QStringLiteral("Three generations"));
        ids = kl::test::addFamilyTree(env.projectFile(id));
        installFakes();
        setRelationEditors(&familyEditors);
        w = env.start();
        w->openFromRecent(id);
        w->resize(1600, 1000);
    }
    void TearDown() override
    {
        mainHooks().editors = EditorHost{};
        setRelationEditors(nullptr);
    }

    // Editors that write what the real ones would: a new person linked as
    // the relative asked for, a pick of a scripted person, a plain delete.
    void installFakes()
    {
        EditorHost& h = mainHooks().editors;
        h.ShowPers = [this](int mode, const QString& kind, int rel, int second, int& persId, bool& changed) {
            ++showPersCalls;
            changed = false;
            if (mode != 0)
                return true;
            db::Connection& c = dmMain->ADOConnection;
            db::Transaction t(c);
            const bool female = kind == QStringLiteral("MOTHER") || kind == QStringLiteral("WIFE")
                || kind.startsWith(QStringLiteral("DAU"));
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, ?, 1)"),
                   {{{}, female ? QStringLiteral("F") : QStringLiteral("M")}, {{}, newName}});
            persId = static_cast<int>(c.lastInsertId());
            bool ok = true;
            if (kind == QStringLiteral("FATHER"))
                ok = AddFather(rel, persId);
            else if (kind == QStringLiteral("MOTHER"))
                ok = AddMother(rel, persId);
            else if (kind == QStringLiteral("HUSBAND"))
                ok = AddHusband(persId, rel);
            else if (kind == QStringLiteral("WIFE"))
                ok = AddWife(rel, persId);
            else if (kind == QStringLiteral("SON") || kind == QStringLiteral("DAU"))
                ok = AddChild(persId, rel, second);
            if (ok)
                t.commit();
            return ok;
        };
        h.ShowSearch = [this](int, int, const QString& role, int, int, QMap<int, QString>& chosen, bool) {
            lastPickRole = role;
            if (pick > 0)
                chosen.insert(pick, QString());
            return pick > 0;
        };
        h.DeletePers = [](int persId, bool) {
            db::Connection& c = dmMain->ADOConnection;
            db::Transaction t(c);
            c.exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, persId}});
            c.exec(QStringLiteral("UPDATE FAM SET PERS1_ID = NULL WHERE PERS1_ID = ?"), {{{}, persId}});
            c.exec(QStringLiteral("UPDATE FAM SET PERS2_ID = NULL WHERE PERS2_ID = ?"), {{{}, persId}});
            c.exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
            t.commit();
            return true;
        };
        h.ShowFam = [](int, int&) { return false; };
    }
    // Triggers a ribbon or menu command and lets its queued handler run.
    void trigger(const char* name)
    {
        QAction* a = w->action(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        kl::test::runQueued();
    }

    QString label(const char* name) const
    {
        auto* l = w->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    QStringList treeRows() const
    {
        QStringList out;
        db::MemTable& t = dmMain->dxFamily;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(QStringLiteral("ROLE_NAME")).asString() + QStringLiteral(": ")
                    + t.fieldByName(QStringLiteral("PERS_NAME")).asString();
        return out;
    }
    void save(const QString& name)
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        kl::test::runQueued();
        const QPixmap shot = w->grab();
        EXPECT_EQ(shot.size(), QSize(1600, 1000));
        const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
    }
    int scalar(const QString& sql) { return dmMain->ADOConnection.scalar(sql).toInt(); }

    FakeFamilyEditors familyEditors;
    MainWindowEnv env;
    QHash<QString, int> ids;
    int showPersCalls = 0;
    int pick = -1;
    QString lastPickRole;
    QString newName = QStringLiteral("New Person");
    TfmMain* w = nullptr;
};

} // namespace

TEST_F(Pages, PersonsPageShowsPanelTreeAndPhoto)
{
    ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    // A favourites folder, a further name and a citation, as a user keeps them.
    {
        const int robert = ids.value(QStringLiteral("Robert"));
        const int line = AddFavFolder(*dmMain, FavKind::Pers, -1, QStringLiteral("Whitaker line"));
        for (const char* who : {"Thomas", "Arthur", "Robert"})
            DropRecordOnFav(*dmMain, FavKind::Pers, ids.value(QString::fromLatin1(who)), line);
        PersNameRow name;
        name.typeId = dmMain->ADOConnection.scalar(QStringLiteral("SELECT MIN(PERS_NAME_TYPE_ID) FROM PERS_NAME_TYPE")).toInt();
        name.surn = QStringLiteral("Whitacre");
        name.givn = QStringLiteral("Bob");
        AddPersName(*dmMain, robert, name);
        dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Parish register of St Mary')"));
        AddCitation(*dmMain, CitationOwner::Person, robert,
                    CitationRow{static_cast<int>(dmMain->ADOConnection.lastInsertId()), QStringLiteral("p. 112"),
                                QStringLiteral("Baptised 2 July 1950"), 3});
        w->tlFavPers->reload();
        w->persPage->refreshPersons(robert);
    }
    ASSERT_TRUE(w->persPage->locate(ids.value(QStringLiteral("Robert"))));
    EXPECT_EQ(label("LBL_1_1"), QStringLiteral("23.06.1950,"));
    EXPECT_EQ(label("LBL_1_2"), QStringLiteral("London, England"));
    EXPECT_EQ(label("LBL_1_2C"), QStringLiteral("London, England"));
    EXPECT_EQ(label("LBL_6_1"), QStringLiteral("Architect"));
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Robert Whitaker"));
    const QStringList tree = treeRows();
    EXPECT_TRUE(tree.contains(QStringLiteral("Father: Arthur Whitaker")));
    EXPECT_TRUE(tree.contains(QStringLiteral("Grandfather: Thomas Whitaker")));
    EXPECT_TRUE(tree.contains(QStringLiteral("Sister-Twins: Susan Whitaker")));
    EXPECT_TRUE(tree.contains(QStringLiteral("Sister: Helen Whitaker")));
    EXPECT_TRUE(tree.contains(QStringLiteral("Wife: Claire Whitaker")));
    EXPECT_TRUE(tree.contains(QStringLiteral("Son: James Whitaker")));
    EXPECT_FALSE(w->persPage->imgFoto->pixmap().isNull());
    // The ribbon's menus hold this person's entries only.
    auto* brothers = w->findChild<QMenu*>(QStringLiteral("bnNewBrotherMore"));
    ASSERT_TRUE(brothers);
    ASSERT_EQ(brothers->actions().size(), 1);
    EXPECT_EQ(brothers->actions()[0]->objectName(), QStringLiteral("bnNewBrotherRibbon%1").arg(ids.value(QStringLiteral("fam:Arthur"))));
    EXPECT_FALSE(w->action(QStringLiteral("bnAddFather"))->isEnabled());
    w->persPage->tlFamily->expandAll();
    save(QStringLiteral("persons-page.png"));

    // A person without a photo gets a silhouette; the card view shows the same.
    ASSERT_TRUE(w->persPage->locate(ids.value(QStringLiteral("Helen"))));
    EXPECT_FALSE(w->persPage->imgFoto->property("silhouette").toString().isEmpty());
    w->persPage->movePersDetails(true);
    EXPECT_EQ(w->persPage->lcPersFoto->parentWidget(), w->persPage->dxLayoutControl3Item15);
    EXPECT_EQ(label("LBL_1_1C"), label("LBL_1_1"));
    w->persPage->movePersDetails(false);
    EXPECT_EQ(w->persPage->lcPersFoto->parentWidget(), w->persPage->lcPersItem25);
}

// The families grid shows the dates of its rows as the project stores them:
// a marriage date stored after the list opened shows on its reload.
TEST_F(Pages, FamiliesGridShowsDatesStoredAfterItOpened)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    FamiliesModel* m = w->famPage->model();
    ASSERT_TRUE(m->isOpen());
    const int fam = ids.value(QStringLiteral("fam:Arthur"));
    const int marriage = m->columnOfField(QStringLiteral("DATE_START_ID"));
    auto shown = [&] { return m->index(m->rowOfKey(fam), marriage).data().toString(); };
    EXPECT_EQ(shown(), QStringLiteral("04.08.1947"));
    db::Connection& c = dmMain->ADOConnection;
    const int date = insertDateFromDateTime(c, boundDateCache(c), QDateTime(QDate(1950, 5, 6), QTime(12, 0)));
    ASSERT_GT(date, 0);
    c.exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ? WHERE FAM_ID = ?"), {{{}, date}, {{}, fam}});
    w->famPage->refreshFamilies(fam);
    const QString stored = c.scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"), {{{}, date}}).toString();
    EXPECT_TRUE(stored.endsWith(QStringLiteral("05.1950"))) << stored.toStdString();
    EXPECT_EQ(shown(), stored);
}

TEST_F(Pages, FamiliesPageShowsCouple)
{
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgFam);
    ASSERT_TRUE(w->famPage->model()->isOpen());
    EXPECT_EQ(w->famPage->model()->totalCount(), 4);
    ASSERT_TRUE(w->famPage->locate(ids.value(QStringLiteral("fam:Arthur"))));
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Arthur Whitaker - Edith Whitaker"));
    EXPECT_EQ(label("lblFamRegDate"), QStringLiteral("04.08.1947"));
    EXPECT_EQ(w->famPage->lblHusbCard->property("Tag").toInt(), ids.value(QStringLiteral("Arthur")));
    EXPECT_FALSE(w->famPage->lcFamItem11->isVisible());
    EXPECT_EQ(w->famPage->childrenModel->rowCount(), 3);
    save(QStringLiteral("families-page.png"));

    // The family favourite command marks the family and turns round.
    w->action(QStringLiteral("bnFamAddFavorit"))->trigger();
    EXPECT_TRUE(kl::test::waitFor([&] { return w->action(QStringLiteral("bnFamAddFavorit"))->data().toInt() == 1; }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT FAVORITE FROM FAM WHERE FAM_ID = %1").arg(ids.value(QStringLiteral("fam:Arthur")))), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAV_FAM")), 1);
    EXPECT_EQ(w->action(QStringLiteral("bnFamAddFavorit"))->data().toInt(), 1);

    // Another routine's refresh of the families list reaches the page, on the same family.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Arthur J. Whitaker' WHERE PERS_ID = ?"),
                               {{{}, ids.value(QStringLiteral("Arthur"))}});
    dmMain->UpdateNavCounts(dmMain->qryFam, QStringLiteral("FAM_ID"));
    EXPECT_EQ(w->famPage->currentId(), ids.value(QStringLiteral("fam:Arthur")));
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Arthur J. Whitaker - Edith Whitaker"));

    // Unlinking a child keeps the family; the persons page follows.
    env.dialogs.answer(ui::Button::Yes);
    w->famPage->grdFamChldDBTableView1->setCurrentIndex(w->famPage->childrenModel->index(2, 0));
    w->famPage->bnFamUnlinkChildClick();
    EXPECT_EQ(w->famPage->childrenModel->rowCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID = %1").arg(ids.value(QStringLiteral("fam:Arthur")))), 1);
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Arthur J. Whitaker - Edith Whitaker"));
}

TEST_F(Pages, HeadlessWalkthrough)
{
    PersonsPage* page = w->persPage;
    const int daniel = ids.value(QStringLiteral("Daniel"));
    const int helen = ids.value(QStringLiteral("Helen"));
    ASSERT_TRUE(page->locate(daniel));
    EXPECT_EQ(treeRows().value(0), QStringLiteral("Father: [Create father]"));

    // A father created from the ribbon is linked and shown at once.
    newName = QStringLiteral("George Fisher");
    trigger("bnAddFather");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")), 12);
    EXPECT_EQ(page->currentId(), daniel);
    EXPECT_EQ(treeRows().value(0), QStringLiteral("Father: George Fisher"));
    EXPECT_FALSE(w->action(QStringLiteral("bnAddFather"))->isEnabled());
    const int row = page->model()->rowOfKey(daniel);
    EXPECT_EQ(page->model()->data(page->model()->index(row, page->model()->columnOfField(QStringLiteral("FATHER_NAME")))),
              QStringLiteral("George Fisher"));

    // A picked partner becomes Helen's husband.
    ASSERT_TRUE(page->locate(helen));
    pick = daniel;
    trigger("bnLinkPartner");
    EXPECT_EQ(lastPickRole, QStringLiteral("HUSBAND"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE PERS1_ID = %1 AND PERS2_ID = %2").arg(daniel).arg(helen)), 1);
    EXPECT_TRUE(treeRows().contains(QStringLiteral("Husband: Daniel Fisher")));

    // Adding a favourite from the ribbon marks the person, and the command turns round.
    trigger("bnPersAddFavorit");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAV_PERS WHERE PERS_ID = %1").arg(helen)), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT FAVORITE FROM PERS WHERE PERS_ID = %1").arg(helen)), 1);
    EXPECT_EQ(w->action(QStringLiteral("bnPersAddFavorit"))->data().toInt(), 1);

    // Unlinking a son from the relatives menu: the child leaves the family.
    const int robert = ids.value(QStringLiteral("Robert")), james = ids.value(QStringLiteral("James"));
    ASSERT_TRUE(page->locate(robert));
    ASSERT_TRUE(dmMain->dxFamily.locate(QStringLiteral("PERS_ID"), james));
    page->commands().pmFamilyPopup();
    EXPECT_TRUE(w->action(QStringLiteral("bnFamilyPersClear"))->isEnabled());
    env.dialogs.answer(ui::Button::Yes);
    trigger("bnFamilyPersClear");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE PERS_ID = %1").arg(james)), 0);
    EXPECT_FALSE(treeRows().contains(QStringLiteral("Son: James Whitaker")));
    EXPECT_EQ(page->currentId(), robert);
    // Placeholder rows cannot be unlinked.
    ASSERT_TRUE(page->locate(daniel));
    ASSERT_TRUE(dmMain->dxFamily.locate(QStringLiteral("ROLE_ID"), 1));
    page->commands().pmFamilyPopup();
    EXPECT_FALSE(w->action(QStringLiteral("bnFamilyPersClear"))->isEnabled());

    // History: back twice reaches the first visited person, a third back stays.
    MainState& s = mainState();
    s.fPersHistory.clear();
    const int a = ids.value(QStringLiteral("Thomas")), b = ids.value(QStringLiteral("Arthur")), c = ids.value(QStringLiteral("Robert"));
    for (int id : {a, b, c})
        ASSERT_TRUE(page->locate(id));
    trigger("bnPrev");
    trigger("bnPrev");
    EXPECT_EQ(page->currentId(), a);
    EXPECT_FALSE(w->action(QStringLiteral("bnPrev"))->isEnabled());
    page->bnPrevClick();
    EXPECT_EQ(page->currentId(), a);
    trigger("bnNext");
    EXPECT_EQ(page->currentId(), b);
    const int d = ids.value(QStringLiteral("James"));
    ASSERT_TRUE(page->locate(d));
    EXPECT_EQ(s.fPersHistory.size(), 4);
    EXPECT_EQ(s.fPersHistory.last(), QString::number(d));

    // The same person again records nothing, until the names' key is cleared.
    const qsizetype visits = s.fPersHistory.size();
    page->dsPersDataChange();
    EXPECT_EQ(s.fPersHistory.size(), visits);
    dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
    page->dsPersDataChange();
    EXPECT_EQ(s.fPersHistory.size(), visits + 1);

    // Charts and reports go to their windows by the item's Tag.
    QStringList opened;
    mainHooks().editors.ShowTree = [&opened](int pers, int kind) {
        opened << QStringLiteral("tree %1 %2").arg(pers).arg(kind);
        return true;
    };
    mainHooks().editors.ShowPreview = [&opened](const QString& code, int id, const QString& extra) {
        opened << QStringLiteral("preview %1 %2 %3").arg(code).arg(id).arg(extra);
    };
    page->dsPersDataChange(true);
    trigger("bnGraphsPersonGroup5Item3");
    trigger("bnReportsPersonItem4");
    trigger("bnReportsPersonItem2");
    EXPECT_EQ(opened, (QStringList{QStringLiteral("tree %1 3").arg(d), QStringLiteral("preview PERS3 -1 "),
                                   QStringLiteral("preview PERS1 %1 M").arg(d)}));

    // A ribbon delete asks, deletes and keeps the focused row index.
    ASSERT_TRUE(page->locate(helen));
    const int helenRow = page->grdPers->currentIndex().row();
    ui::ScriptedTaskDialogs tasks;
    tasks.answer(ui::Button::Yes);
    trigger("bnDelPerson");
    ASSERT_EQ(tasks.askedTasks().size(), 1u);
    EXPECT_EQ(tasks.askedTasks()[0].title, QStringLiteral("Do you really want to delete the person Helen Whitaker ?"));
    EXPECT_TRUE(tasks.askedTasks()[0].expandedText.startsWith(QStringLiteral("? number of related families - 1")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE PERS_ID = %1").arg(helen)), 0);
    EXPECT_EQ(page->grdPers->currentIndex().row(), helenRow);
    EXPECT_NE(page->currentId(), helen);
}

TEST_F(Pages, GridSortsByComputedColumnsAndReachesTheLastRow)
{
    PersonsModel* m = w->persModel;
    const int age = m->columnOfField(QStringLiteral("AGE"));
    w->grdPers->sortByColumn(age, Qt::DescendingOrder);
    // The oldest living person first; the dead (no age) last.
    EXPECT_EQ(m->keyAt(0), ids.value(QStringLiteral("Daniel")));
    EXPECT_EQ(m->data(m->index(m->rowCount() - 1, age)), QVariant());
    const int father = m->columnOfField(QStringLiteral("FATHER_NAME"));
    w->grdPers->sortByColumn(father, Qt::AscendingOrder);
    EXPECT_EQ(m->data(m->index(m->rowCount() - 1, father)).toString(), QStringLiteral("Thomas Whitaker"));
    EXPECT_EQ(m->data(m->index(0, father)).toString(), QString());
    const int birth = m->columnOfField(QStringLiteral("BIRTH_DATE_ID"));
    w->grdPers->sortByColumn(birth, Qt::AscendingOrder);
    EXPECT_EQ(m->keyAt(0), ids.value(QStringLiteral("Thomas")));
    EXPECT_EQ(m->keyAt(m->rowCount() - 1), ids.value(QStringLiteral("Emily")));
    EXPECT_EQ(m->rowCount(), m->totalCount());
}

TEST_F(Pages, RelativesCommandsRefuseAndCancelWithoutWriting)
{
    PersonsPage* page = w->persPage;
    // A person of unknown sex has no partner: the command says so.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET SEX = 'N' WHERE PERS_ID = ?"), {{{}, ids.value(QStringLiteral("Helen"))}});
    page->refreshPersons(ids.value(QStringLiteral("Helen")));
    env.dialogs.answer(ui::Button::Ok);
    page->commands().newRelative(QStringLiteral("HUSBAND"), page->currentId(), -1);
    ASSERT_FALSE(env.dialogs.asked().empty());
    EXPECT_EQ(env.dialogs.asked().back().text, QStringLiteral("Specify the sex of person"));
    EXPECT_EQ(env.dialogs.asked().back().caption, QStringLiteral("Warning"));
    EXPECT_EQ(showPersCalls, 0);

    // Cancelling the family parameters while picking a wife changes no table.
    const int daniel = ids.value(QStringLiteral("Daniel"));
    ASSERT_TRUE(page->locate(daniel));
    const int fams = scalar(QStringLiteral("SELECT COUNT(*) FROM FAM")), kids = scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD"));
    familyEditors.cancel = true;
    pick = ids.value(QStringLiteral("Emily"));
    trigger("bnLinkPartner");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM")), fams);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD")), kids);
    EXPECT_EQ(lastPickRole, QStringLiteral("WIFE"));
}

// A family row is as tall as the taller partner's picture at the photo zoom
// and shows the pictures that tall; a couple without pictures keeps the
// grid's height.
TEST_F(Pages, FamilyRowsTakeTheirPartnersPictureHeight)
{
    db::Connection& c = dmMain->ADOConnection;
    // Helen has no picture: her family, without a husband, has none at all.
    c.exec(QStringLiteral("INSERT INTO FAM (PERS2_ID, TYPE_ID) VALUES (?, 1)"), {{{}, ids.value(QStringLiteral("Helen"))}});
    const int plainFam = static_cast<int>(c.lastInsertId());
    auto storedHeight = [&](const char* who) {
        const QByteArray bytes = c.scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"),
                                          {{{}, ids.value(QString::fromLatin1(who))}})
                                     .toByteArray();
        return QImage::fromData(bytes).height();
    };
    const int zoom = 30;
    const int want = std::max(storedHeight("Robert"), storedHeight("Claire")) * zoom / 100;
    w->settings.mCurrentPhotoZoom = zoom;
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    w->famPage->refreshFamilies(plainFam);
    FamiliesModel* m = w->famPage->model();
    QTableView* grid = w->famPage->grdFam;
    const int base = grid->verticalHeader()->defaultSectionSize();
    ASSERT_GT(want, base);
    w->show();
    const int robertRow = m->rowOfKey(ids.value(QStringLiteral("fam:Robert")));
    const int plainRow = m->rowOfKey(plainFam);
    ASSERT_GE(robertRow, 0);
    ASSERT_GE(plainRow, 0);
    (void)m->data(m->index(robertRow, 0)); // the view asks for a cell: the page is read
    kl::test::waitFor([&] { return grid->rowHeight(robertRow) == want; }, kl::test::kWaitMs);
    EXPECT_EQ(grid->rowHeight(robertRow), want);
    EXPECT_EQ(grid->rowHeight(plainRow), base);
    const int husband = m->columnOfField(QStringLiteral("IMAGE_FOTO1"));
    EXPECT_EQ(m->index(robertRow, husband).data(Qt::DecorationRole).value<QPixmap>().height(),
              storedHeight("Robert") * zoom / 100);
    EXPECT_TRUE(m->index(plainRow, husband).data(Qt::DecorationRole).isNull());
    save(QStringLiteral("families-grid-pictures.png"));
}

TEST_F(Pages, PhotoRowsTakeTheirPictureHeightWhenFetched)
{
    PersonsModel* m = w->persModel;
    const int photoCol = m->columnOfField(QStringLiteral("IMAGE_FOTO"));
    ASSERT_GE(photoCol, 0);
    w->grdPers->setColumnHidden(photoCol, false);
    // The photo column first, in view.
    QHeaderView* columns = w->grdPers->horizontalHeader();
    columns->moveSection(columns->visualIndex(photoCol), 0);
    const int robert = ids.value(QStringLiteral("Robert"));
    const int helen = ids.value(QStringLiteral("Helen"));
    QByteArray bytes = dmMain->ADOConnection
                           .scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = %1").arg(robert))
                           .toByteArray();
    const int pictureHeight = QImage::fromData(bytes).height();
    ASSERT_GT(pictureHeight, 0);

    // A zoom at which every row of the tree stays in view once the photo rows are sized.
    w->settings.mCurrentPhotoZoom = 10;
    w->persPage->refreshPersons(robert);
    const int base = w->grdPers->verticalHeader()->defaultSectionSize();
    const int want = std::max(pictureHeight * 10 / 100, base);
    ASSERT_GT(want, base);
    const int robertRow = m->rowOfKey(robert);
    const int helenRow = m->rowOfKey(helen);
    ASSERT_GE(robertRow, 0);
    // Rows in view are sized once their page is read.
    w->show();
    (void)m->data(m->index(robertRow, 0)); // the view asks for a cell: the page is read
    kl::test::waitFor([&] { return w->grdPers->rowHeight(robertRow) == want; }, kl::test::kWaitMs);
    EXPECT_EQ(w->grdPers->rowHeight(robertRow), want);
    EXPECT_EQ(w->grdPers->rowHeight(helenRow), base); // no photo: the grid's own height

    // Scrolled out of view, the photo column leaves every row at the grid's
    // height; scrolled back, the photo rows grow again.
    w->grdPers->setColumnWidth(m->columnOfField(QStringLiteral("DISPLAY_NAME")), 5000);
    QScrollBar* across = w->grdPers->horizontalScrollBar();
    across->setValue(across->maximum());
    kl::test::waitFor([&] { return w->grdPers->rowHeight(robertRow) == base; }, kl::test::kWaitMs);
    EXPECT_EQ(w->grdPers->rowHeight(robertRow), base);
    across->setValue(0);
    kl::test::waitFor([&] { return w->grdPers->rowHeight(robertRow) == want; }, kl::test::kWaitMs);
    EXPECT_EQ(w->grdPers->rowHeight(robertRow), want);
    EXPECT_EQ(w->grdPers->rowHeight(helenRow), base);

    // After a reload the rows start again at the grid's height; a hidden photo
    // column keeps them there. The height is the one before the reload's work,
    // so it is read only once the reloaded page was read and the rows sized
    // after it.
    auto* heights = w->grdPers->findChild<kl::PhotoRowHeights*>();
    ASSERT_NE(heights, nullptr);
    const int pagesBefore = heights->pagesSeen();
    w->persPage->refreshPersons(robert);
    w->grdPers->setColumnHidden(photoCol, true);
    (void)m->data(m->index(m->rowOfKey(robert), 0));
    ASSERT_TRUE(kl::test::waitFor([&] { return heights->pagesSeen() > pagesBefore && heights->settled(); }));
    EXPECT_EQ(w->grdPers->rowHeight(m->rowOfKey(robert)), base);
}

TEST_F(Pages, GridTooltipsShowTheCellTextLiterally)
{
    // A name that Qt's tooltips would take for markup (a picture fetched, a link).
    const QString hostile = QStringLiteral("<img src=\"file:///etc/passwd\"><a href=\"x\">Arthur</a>");
    const int arthur = ids.value(QStringLiteral("Arthur"));
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE PERS_ID = ?"),
                               {{{}, hostile}, {{}, arthur}});
    w->persPage->refreshPersons(arthur);
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    dmMain->UpdateNavCounts(dmMain->qryFam, QStringLiteral("FAM_ID"));
    ASSERT_TRUE(w->famPage->locate(ids.value(QStringLiteral("fam:Arthur"))));

    struct Grid {
        const char* name;
        QAbstractItemModel* model;
        int row, column;
    };
    PersonsModel* persons = w->persModel;
    FamiliesModel* families = w->famPage->model();
    const Grid grids[] = {
        {"persons", persons, persons->rowOfKey(arthur), persons->columnOfField(QStringLiteral("DISPLAY_NAME"))},
        {"families", families, families->rowOfKey(ids.value(QStringLiteral("fam:Arthur"))),
         families->columnOfField(QStringLiteral("DISPLAY_NAME1"))},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        ASSERT_GE(g.row, 0);
        ASSERT_GE(g.column, 0);
        const QModelIndex cell = g.model->index(g.row, g.column);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), hostile);
        const QString tip = cell.data(Qt::ToolTipRole).toString();
        EXPECT_EQ(tip, ui::plainToolTip(hostile));
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText(), hostile);
        // Every cell with text has its tooltip, empty cells none.
        for (int c = 0; c < g.model->columnCount(); ++c) {
            const QString text = g.model->index(g.row, c).data(Qt::DisplayRole).toString();
            const QVariant cellTip = g.model->index(g.row, c).data(Qt::ToolTipRole);
            if (text.isEmpty()) {
                EXPECT_FALSE(cellTip.isValid()) << c;
            } else {
                EXPECT_EQ(cellTip.toString(), ui::plainToolTip(text)) << c;
            }
        }
    }
}
