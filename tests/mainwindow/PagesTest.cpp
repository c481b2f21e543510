// The persons and families pages in the real main window.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "database/relations/RelationOps.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/FamiliesModel.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonPanelView.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/TaskDialog.h"
#include "support/ProjectFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int id = env.addProject(QStringLiteral("Whitaker family"), QStringLiteral("Three generations"));
        ids = kl::test::addFamilyTree(env.projectFile(id));
        w = env.start();
        w->openFromRecent(id);
        w->resize(1600, 1000);
    }
    void TearDown() override { mainHooks().editors = EditorHost{}; }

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
        kl::test::waitFor([] { return false; }, 150);
        const QPixmap shot = w->grab();
        EXPECT_EQ(shot.size(), QSize(1600, 1000));
        const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
    }
    int scalar(const QString& sql) { return dmMain->ADOConnection.scalar(sql).toInt(); }

    MainWindowEnv env;
    QHash<QString, int> ids;
    TfmMain* w = nullptr;
};

} // namespace

TEST_F(Pages, PersonsPageShowsPanelTreeAndPhoto)
{
    ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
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
    save(QStringLiteral("families-page.png"));
}
