// The documents panels of the battles and places sub-pages in the real main
// window: adding files, linking documents of the project, unlinking, and
// following the current battle or place.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordDocsPanels.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/SideBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// A sub-page with a documents panel: which page, its link table and how to
// make one of its records current.
struct SubPage {
    const char* name;
    int kind; // pcRefer index
    const char* linkTable;
    const char* ownerKey;
};

void PrintTo(const SubPage& s, std::ostream* os)
{
    *os << s.name;
}

const SubPage kSubPages[] = {
    {"battles", ReferencePage::kBattle, "BATTLE_DOC", "BATTLE_ID"},
    {"places", ReferencePage::kPlace, "PLACE_DOC", "PLACE_ID"},
};

class ReferenceDocPanelsTest : public ::testing::TestWithParam<SubPage> {
protected:
    void SetUp() override
    {
        mainHooks().editors = EditorHost{};
        files_ = env.dataDir() + QStringLiteral("in/");
        QDir().mkpath(files_);
        const int id = env.addProject(QStringLiteral("Borodino"));
        {
            db::Connection m;
            m.open(env.masterPath());
            m.exec(QStringLiteral("UPDATE PROJ SET DOC_PATH = ? WHERE PROJ_ID = ?"),
                   {{{}, QString(env.dataDir() + QStringLiteral("p_files"))}, {{}, id}});
            // Two battles and two places whose documents the panels show.
            db::Connection c;
            c.open(env.projectFile(id));
            c.exec(QStringLiteral("INSERT INTO BATTLE (BATTLE_ID, PARENT_ID, BATTLE_NAME) VALUES (41, 0, 'Borodino'), "
                                  "(42, 0, 'Maloyaroslavets')"));
            for (int placeId : {41, 42})
                c.exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) "
                                      "VALUES (?, 1, 6, ?, ?)"),
                       {{{}, placeId}, {{}, QStringLiteral("Town %1").arg(placeId)},
                        {{}, QStringLiteral("Town %1").arg(placeId)}});
        }
        w = env.start();
        w->openFromRecent(id);
        w->resize(1600, 1000);
    }
    void TearDown() override { mainHooks().editors = EditorHost{}; }

    int count(const QString& sql, const db::Params& p = {})
    {
        return dmMain->ADOConnection.scalar(sql, p).toInt();
    }
    QString picture(const QString& name, QColor sky)
    {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(sky);
        QPainter(&image).fillRect(0, 160, 320, 80, QColor(90, 140, 60));
        const QString path = files_ + name;
        image.save(path);
        return path;
    }
    // Shows the sub-page and makes record 41 or 42 current.
    void select(int recordId)
    {
        const SubPage& s = GetParam();
        if (w->pcMain->currentIndex() != TfmMain::pgRefer || w->pcRefer->currentIndex() != s.kind) {
            w->SwitchMainPage(TfmMain::pgRefer);
            w->dxNavBarItemSOURClick(s.kind);
            w->dxNavBar->selectItem(TfmMain::grpRefer, s.kind);
            QCoreApplication::processEvents();
        }
        if (s.kind == ReferencePage::kPlace) {
            ASSERT_TRUE(w->placesPage->locate(recordId));
            return;
        }
        ReferencePage* page = w->referPage;
        const int row = dmMain->qryBattle->find(QStringLiteral("BATTLE_ID"), recordId);
        ASSERT_GE(row, 0);
        page->tlBattle->setCurrentIndex(page->sheet(ReferencePage::kBattle).treeModel->indexOfRow(row));
        QCoreApplication::processEvents();
    }
    RecordDocsPanel* panel()
    {
        return GetParam().kind == ReferencePage::kPlace ? placeDocPanel(*w) : battleDocPanel(*w);
    }
    db::Query* links() { return panel()->config().query; }
    size_t shownItems()
    {
        ui::IconGallery* g = panel()->gallery;
        return g->groupCount() > 0 ? g->group(0).items.size() : 0u;
    }
    int linksOf(int ownerId)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                         .arg(QString::fromLatin1(GetParam().linkTable), QString::fromLatin1(GetParam().ownerKey)),
                     {{{}, ownerId}});
    }

    MainWindowEnv env;
    TfmMain* w = nullptr;
    QString files_;
};

} // namespace

TEST_P(ReferenceDocPanelsTest, AddPickUnlinkAndFollowTheRecord)
{
    select(41);
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->onItsPage());
    EXPECT_EQ(links()->recordCount(), 0);

    // Files from disk: documents in album 1, one link each to the current record.
    env.dialogs.answer(QStringList{picture(QStringLiteral("redoubt.jpg"), QColor(200, 170, 120)),
                                   picture(QStringLiteral("map.png"), QColor(150, 180, 220))});
    panel()->bnPersDocNewClick();
    EXPECT_EQ(linksOf(41), 2);
    EXPECT_EQ(linksOf(42), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC WHERE ALBUM_ID = 1")), 2);
    EXPECT_EQ(links()->recordCount(), 2);
    EXPECT_EQ(shownItems(), 2u);

    // A document picked from the project is linked, a second time when it already is.
    const int docId = count(QStringLiteral("SELECT MIN(DOC_ID) FROM DOC"));
    mainHooks().editors.ShowSearch = [docId](int kind, int, const QString&, int, int, QMap<int, QString>& chosen,
                                            bool multi) {
        EXPECT_EQ(kind, 3);
        EXPECT_TRUE(multi);
        chosen.insert(docId, QStringLiteral("redoubt"));
        return true;
    };
    panel()->bnPersDocPickClick();
    EXPECT_EQ(linksOf(41), 3);
    EXPECT_EQ(links()->recordCount(), 3);
    EXPECT_EQ(shownItems(), 3u);

    // The panel follows the current record, and comes back to it.
    select(42);
    EXPECT_EQ(links()->recordCount(), 0);
    EXPECT_EQ(shownItems(), 0u);
    select(41);
    EXPECT_EQ(links()->recordCount(), 3);
    EXPECT_EQ(shownItems(), 3u);

    // Picking for the other record links the same document to it.
    select(42);
    panel()->bnPersDocPickClick();
    EXPECT_EQ(linksOf(42), 1);
    EXPECT_EQ(links()->recordCount(), 1);

    // Unlinking removes the current link only; the document and other links stay.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    panel()->bnPersDocUnlinkClick();
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text,
              QStringLiteral("Do you really want to delete the link to the document \"redoubt\" ?"));
    EXPECT_EQ(linksOf(42), 0);
    EXPECT_EQ(linksOf(41), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 2);
    EXPECT_EQ(links()->recordCount(), 0);
    EXPECT_EQ(shownItems(), 0u);

    // Answering No leaves the link.
    select(41);
    env.dialogs.answer(ui::Button::No);
    panel()->bnPersDocUnlinkClick();
    EXPECT_EQ(linksOf(41), 3);

    // Unlinking one of several: the first remaining document is current and checked.
    links()->last();
    const int unlinked = panel()->currentLinkId();
    env.dialogs.answer(ui::Button::Yes);
    panel()->bnPersDocUnlinkClick();
    EXPECT_EQ(linksOf(41), 2);
    const QString table = QString::fromLatin1(GetParam().linkTable);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1_ID = ?").arg(table), {{{}, unlinked}}), 0);
    EXPECT_EQ(shownItems(), 2u);
    EXPECT_EQ(links()->recNo(), 0);
    EXPECT_EQ(panel()->gallery->checkedTag(), panel()->currentDocId());
}

// The commands act only on their own sub-page: on another one they write nothing.
TEST_P(ReferenceDocPanelsTest, CommandsDoNothingOnAnotherPage)
{
    select(41);
    w->SwitchMainPage(TfmMain::pgPers);
    EXPECT_FALSE(panel()->onItsPage());
    env.dialogs.answer(QStringList{picture(QStringLiteral("redoubt.jpg"), QColor(200, 170, 120))});
    panel()->bnPersDocNewClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOC")), 0);
    EXPECT_EQ(linksOf(41), 0);
}

INSTANTIATE_TEST_SUITE_P(SubPages, ReferenceDocPanelsTest, ::testing::ValuesIn(kSubPages),
                         [](const ::testing::TestParamInfo<SubPage>& info) {
                             return std::string(info.param.name);
                         });
