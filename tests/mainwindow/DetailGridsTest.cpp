// The record pages' detail grids and restriction cells as a genealogist uses
// them: a person's facts grouped by category, a family's children with their
// columns, both keeping their column layout over a restart, and the meaning
// of a restriction shown as the cell's hint on every record grid.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/EventsModel.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/FamiliesModel.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/FamilyChildrenModel.h"
#include "mainwindow/pages/PersonFactsGrid.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/ProjectFixture.h"
#include "support/Wait.h"

#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Runs each test on a window with the same family project open. Changes made by SQL bypass the
// pages, so tests refresh a page before reading it.
class DetailGrids : public ::testing::Test {
protected:
    // The family is written to the file before the window opens it. The editor hook is replaced so
    // that a request to edit a person is noted as "mode id", for example "1 7", and reported as
    // having changed nothing.
    void SetUp() override
    {
        projectId = env.addProject(QStringLiteral("Whitaker family"), QStringLiteral("Three generations"));
        ids = kl::test::addFamilyTree(env.projectFile(projectId));
        mainHooks().editors.ShowPers = [this](int mode, const QString&, int, int, int& persId, bool& changed) {
            edited << QStringLiteral("%1 %2").arg(mode).arg(persId);
            changed = false;
            return false;
        };
        start();
    }
    // The hook is global and its lambda holds this fixture, so it must be dropped before the
    // fixture goes.
    void TearDown() override { mainHooks().editors = EditorHost{}; }
    // Sets w anew and opens the project by hand, after a restart as well. Pages, models and
    // headers taken from the earlier w must not be used afterwards.
    void start()
    {
        w = env.start();
        w->openFromRecent(projectId);
        w->resize(1600, 1000);
        kl::test::runQueued();
    }
    void restart()
    {
        env.close();
        start();
    }
    // The window must be exposed and its queued work done before the grab, or the picture could
    // miss pending changes.
    void save(const QString& name)
    {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        kl::test::runQueued();
        const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
    }
    // The facts grid as groups of "fact = value" rows.
    QStringList factRows() const
    {
        // One flat list: a "[category]" line for each group, followed by its facts. Two groups
        // with one fact each give four lines.
        QStringList out;
        const QAbstractItemModel* m = w->persPage->grdFact->model();
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex group = m->index(g, 0);
            out << QStringLiteral("[") + group.data().toString() + QStringLiteral("]");
            EXPECT_TRUE(w->persPage->grdFact->isExpanded(group)) << group.data().toString().toStdString();
            for (int r = 0; r < m->rowCount(group); ++r)
                out << m->index(r, 0, group).data().toString() + QStringLiteral(" = ")
                        + m->index(r, 1, group).data().toString();
        }
        return out;
    }
    // Persons are keyed by given name and families as "fam:Robert"; a name not in the table gives
    // 0.
    int id(const char* name) const { return ids.value(QString::fromLatin1(name)); }

    MainWindowEnv env;
    int projectId = -1;
    QHash<QString, int> ids;
    QStringList edited;
    TfmMain* w = nullptr;
};

} // namespace

TEST_F(DetailGrids, FactsGridGroupsTheShownPersonsFactsAndReadsOnlyWhenShown)
{
    db::Connection& c = dmMain->ADOConnection;
    // A fact of a second category beside the occupation.
    const QVariant other = c.scalar(QStringLiteral(
        "SELECT FT.FACT_TYPE_ID FROM FACT_TYPE FT WHERE FT.FACT_TYPE_CAT_ID <> (SELECT FACT_TYPE_CAT_ID FROM FACT_TYPE "
        "WHERE FACT_TYPE_CODE = 'OCCU') AND FT.COLUMN_TYPE = 'TEXT' ORDER BY FT.FACT_TYPE_ID LIMIT 1"));
    // The value goes into VALUE_TEXT, so the type must be a text one, and its category must differ
    // from that of OCCU to make a second group.
    ASSERT_TRUE(other.isValid() && !other.isNull());
    c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, 'Church of England')"),
           {{{}, id("Robert")}, {{}, other}});
    const QString otherName = c.scalar(QStringLiteral("SELECT FACT_TYPE_NAME FROM FACT_TYPE WHERE FACT_TYPE_ID = ?"),
                                       {{{}, other}}).toString();
    const QString occuName = c.scalar(QStringLiteral("SELECT FACT_TYPE_NAME FROM FACT_TYPE WHERE FACT_TYPE_CODE = 'OCCU'")).toString();
    // The fact was inserted behind the page's back, so the page is refreshed before the person is
    // located.
    w->persPage->refreshPersons(id("Robert"));
    ASSERT_TRUE(w->persPage->locate(id("Robert")));
    PersonFactsGrid* grid = w->persPage->grdFact;
    EXPECT_EQ(grid->personRead(), id("Robert"));
    const QStringList rows = factRows();
    // Two category lines and one fact under each.
    EXPECT_EQ(rows.size(), 4) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows.contains(occuName + QStringLiteral(" = Architect"))) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows.contains(otherName + QStringLiteral(" = Church of England")));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), GetUIString(sValue));
    save(QStringLiteral("persons-page-facts.png"));

    // A person passed while the grid is not shown is not read; showing reads it.
    w->SwitchMainPage(TfmMain::pgFam);
    // person() follows the selection at once while personRead() stays on Robert; the difference
    // between the two marks a read still owed.
    ASSERT_TRUE(w->persPage->locate(id("James")));
    EXPECT_EQ(grid->person(), id("James"));
    EXPECT_EQ(grid->personRead(), id("Robert"));
    w->SwitchMainPage(TfmMain::pgPers);
    // The read may come after the page switch returns, so the test waits for it up to a limit.
    kl::test::waitFor([&] { return grid->personRead() == id("James"); }, kl::test::kWaitMs);
    EXPECT_EQ(grid->personRead(), id("James"));
    EXPECT_TRUE(factRows().contains(occuName + QStringLiteral(" = Software developer")));
    // A person without facts: an empty grid.
    ASSERT_TRUE(w->persPage->locate(id("Helen")));
    EXPECT_EQ(grid->model()->rowCount(), 0);

    // The card takes the grid, the table takes it back.
    w->persPage->movePersDetails(true);
    EXPECT_EQ(grid->parentWidget(), w->persPage->lcPersCardFactItem);
    w->persPage->movePersDetails(false);
    EXPECT_EQ(grid->parentWidget(), w->persPage->lcPersFactItem);

    // Its column layout is kept over a restart.
    grid->header()->resizeSection(1, 233);
    restart();
    // Taken from the new window, since grid belonged to the one before the restart.
    EXPECT_EQ(w->persPage->grdFact->header()->sectionSize(1), 233);
    // The width is stored under the column's field name, not under its position.
    EXPECT_TRUE(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdFactTableView_V2\\FACT_VALUE"), QStringLiteral("Width")).isValid());
}

TEST_F(DetailGrids, ChildrenGridShowsItsColumnsEditsOnDoubleClickAndKeepsItsLayout)
{
    w->SwitchMainPage(TfmMain::pgFam);
    ASSERT_TRUE(w->famPage->locate(id("fam:Robert")));
    FamilyChildrenModel* m = w->famPage->childrenModel;
    ASSERT_EQ(m->rowCount(), 2);
    const QStringList fields = FamilyChildrenModel::fields();
    // Addresses a cell by field name through the model's own field order, so moving columns in the
    // view does not affect it.
    auto cell = [&](int row, const char* field, int role = Qt::DisplayRole) {
        return m->index(row, static_cast<int>(fields.indexOf(QString::fromLatin1(field)))).data(role);
    };
    // Row 0 is James and row 1 is Emily; the checks and the double click below rely on this order.
    EXPECT_EQ(cell(0, "CHILD_NAME").toString(), QStringLiteral("James Whitaker"));
    EXPECT_EQ(cell(0, "BIRTH_DATE_ID").toString(), QStringLiteral("30.01.1979"));
    EXPECT_EQ(cell(0, "TYPE_ID").toString(), GetUIString(sNativeChild));
    EXPECT_EQ(cell(0, "SEX").toString(), GetUIString(sMale));
    EXPECT_EQ(cell(1, "SEX").toString(), GetUIString(sFemale));
    EXPECT_EQ(cell(0, "IS_LIFE", Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(cell(0, "IMAGE_FOTO", Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), GetUIString(sChildName));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), GetUIString(sKinship));
    // An adopted child reads so.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE CHILD SET TYPE_ID = 2 WHERE PERS_ID = ?"), {{{}, id("Emily")}});
    // The kinship was changed in the table directly, so the model has to read the family again.
    w->famPage->refreshFamilies(id("fam:Robert"));
    EXPECT_EQ(cell(1, "TYPE_ID").toString(), GetUIString(sAdopChild));
    save(QStringLiteral("families-page-children.png"));

    // A double click edits the child under it.
    w->famPage->grdFamChldDBTableView1->setCurrentIndex(m->index(1, 0));
    // Emitting the signal stands for the mouse; the current index is set first, as a real double
    // click would do.
    Q_EMIT w->famPage->grdFamChldDBTableView1->doubleClicked(m->index(1, 0));
    kl::test::waitFor([&] { return !edited.isEmpty(); }, kl::test::kWaitMs);
    // Exactly one request, in mode 1, for the child of row 1.
    EXPECT_EQ(edited, QStringList{QStringLiteral("1 %1").arg(id("Emily"))});

    QHeaderView* h = w->famPage->grdFamChldDBTableView1->horizontalHeader();
    h->resizeSection(1, 171);
    // moveSection takes visual positions, so logical section 3 is translated first. resizeSection
    // above takes the logical number as it is.
    h->moveSection(h->visualIndex(3), 0);
    restart();
    w->SwitchMainPage(TfmMain::pgFam);
    // The header is fetched from the new window; both values read below are addressed by logical
    // section, so the moved column does not disturb them.
    h = w->famPage->grdFamChldDBTableView1->horizontalHeader();
    EXPECT_EQ(h->sectionSize(1), 171);
    EXPECT_EQ(h->visualIndex(3), 0);
}

// Each grid gets a different restriction, 1, 2 and 3, so a hint taken from the wrong record or the
// wrong grid would not match.
TEST_F(DetailGrids, RestrictionCellsShowTheirMeaningOnEveryRecordGrid)
{
    db::Connection& c = dmMain->ADOConnection;
    c.exec(QStringLiteral("UPDATE PERS SET RESN = 1 WHERE PERS_ID = ?"), {{{}, id("Robert")}});
    c.exec(QStringLiteral("UPDATE FAM SET RESN = 2 WHERE FAM_ID = ?"), {{{}, id("fam:Robert")}});
    // Two births on the events page, one of them private.
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, RESN) VALUES (67, ?, 3)"), {{{}, id("Robert")}});
    // Must be read before James's birth is inserted. That second event carries no restriction and
    // later serves as the plain row.
    const int event = static_cast<int>(c.lastInsertId());
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (67, ?)"), {{{}, id("James")}});
    // Looks the expected text up in the shared list of restrictions; an unknown value gives an
    // empty string.
    auto hint = [](int resn) {
        const int i = dmMain->edrepResn.indexOfValue(resn);
        return i >= 0 ? dmMain->edrepResn.items().at(i).description : QString();
    };
    // With an empty description the comparison for the persons grid could pass without any hint
    // being shown.
    ASSERT_FALSE(hint(1).isEmpty());
    struct Case {
        const char* grid;
        QAbstractItemModel* model;
        int row;
        int resn;
    };
    // The records were changed by SQL, so the pages are visited and refreshed before any row
    // numbers are taken from their models.
    w->SwitchMainPage(TfmMain::pgFam);
    w->famPage->refreshFamilies(id("fam:Robert"));
    w->SwitchMainPage(TfmMain::pgEven);
    w->SwitchMainPage(TfmMain::pgPers);
    w->persPage->refreshPersons(id("Robert"));
    // Built only after the refreshes, because rowOfKey gives the row in the model as it stands
    // now.
    const Case cases[] = {
        {"persons", w->persModel, w->persModel->rowOfKey(id("Robert")), 1},
        {"families", w->famPage->model(), w->famPage->model()->rowOfKey(id("fam:Robert")), 2},
        {"events", w->evenPage->model(), w->evenPage->model()->rowOfKey(event), 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.grid);
        ASSERT_GE(k.row, 0);
        // The column is found by its caption, as its position may differ from grid to grid.
        int column = -1;
        for (int col = 0; col < k.model->columnCount(); ++col)
            if (k.model->headerData(col, Qt::Horizontal).toString() == GetUIString(sConfidentiality))
                column = col;
        ASSERT_GE(column, 0);
        const QModelIndex at = k.model->index(k.row, column);
        EXPECT_EQ(at.data(Qt::ToolTipRole).toString(), hint(k.resn));
        EXPECT_FALSE(at.data(Qt::DecorationRole).value<QIcon>().isNull());
        // The cell shows only an icon, which is why the meaning has to be in the hint.
        EXPECT_TRUE(at.data(Qt::DisplayRole).toString().isEmpty());
        // A record without a restriction has neither icon nor hint.
        const QModelIndex plain = k.model->index(k.row == 0 ? 1 : 0, column);
        EXPECT_TRUE(plain.data(Qt::ToolTipRole).toString().isEmpty());
    }
}

TEST(DocumentsGrouping, StoredWithZeroAsGroupedOldValuesReadOnce)
{
    // Stored "DocGroup", whether the mark of the present meaning is beside it,
    // and whether the gallery is grouped after the start.
    struct Case {
        std::optional<int> stored;
        bool marked;
        bool grouped;
    };
    // With the mark, 0 means grouped and 1 not grouped; without it the two are reversed. An absent
    // value means not grouped either way.
    const Case cases[] = {
        {std::nullopt, false, false}, // nothing stored: not grouped
        {0, true, true},              {1, true, false},
        {1, false, true},             // written by an earlier version as 1 while grouped
        {0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.stored ? *k.stored : -1) << ' ' << k.marked);
        // A new environment for each case, so that nothing stored by one case reaches the next.
        MainWindowEnv env;
        const int id = env.addProject(QStringLiteral("Docs"), {}, 1);
        {
            // The scope ends before start(), and the QSettings destructor writes the values to the
            // file the window will read. Storing the project id lets the start open that project.
            QSettings s(env.registryFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/fProjectID"), id);
            if (k.stored)
                s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/DocGroup"), *k.stored);
            if (k.marked)
                s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/DocGroupZeroGrouped"), 1);
        }
        TfmMain* w = env.start();
        EXPECT_EQ(w->action(QStringLiteral("bnDocGroup"))->isChecked(), k.grouped);
        env.close();
        // Closing always writes the present meaning with its mark. An unmarked 1 is read as
        // grouped and stored as a marked 0; an unmarked 0 is read as not grouped and stored as a
        // marked 1.
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("DocGroup")).toInt(), k.grouped ? 0 : 1);
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("DocGroupZeroGrouped")).toInt(), 1);
        // What was stored is read the same at the next start.
        w = env.start();
        // Without the mark the converted value would be reversed again here: the 0 just written
        // for a grouped gallery would read as not grouped.
        EXPECT_EQ(w->action(QStringLiteral("bnDocGroup"))->isChecked(), k.grouped);
        env.close();
    }
}
