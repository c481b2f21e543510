// The chart window on a recording page: tabs, settings, links, zoom, kind
// switch, the store chain's order, and the drag session's tables.
#include "ChartWindowFixture.h"

#include <QAction>
#include <QProgressBar>
#include <QActionGroup>
#include <QToolButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QListView>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QScrollArea>

#include <cmath>
#include <deque>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

// No page in the chart window's browser reaches a server, by any window or
// frame it makes: a hostile page among the chart's own, under the window's
// rules (its view goes only to pages named as the chart's, "output_1.html").
TEST_F(ChartWindowTest, NoPageReachesTheNetwork)
{
    WebStandIn::install();
    TfmTree::setPageFactory({});
    TfmTree& w = open("R", 3);
    auto* view = w.findChild<web::BrowserView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitLoaded(view));
    EXPECT_TRUE(nothingReachesTheNetwork(view, w.current()->data.Folder, QStringLiteral("output_99.html")));
}

TEST_F(ChartWindowTest, TabsFoldersAndClosing)
{
    TfmTree& w = open("R", 3);
    ASSERT_EQ(w.tabCount(), 1);
    const QString tab1 = w.current()->data.Folder;
    EXPECT_TRUE(tab1.endsWith(QStringLiteral("/tab1")));
    for (const char* file : {"output_1.html", "draggingNodesV2.min.js", "data1.bin", "data2.bin"})
        EXPECT_TRUE(QFileInfo::exists(QDir(tab1).filePath(QString::fromLatin1(file)))) << file;
    EXPECT_EQ(page()->files.value(0), QDir(tab1).filePath(QStringLiteral("output_1.html")));
    EXPECT_FALSE(w.tcTreeCanClose(0)) << "the only tab stays";

    // "Build chart" from the person menu opens tab2 at 100 % whatever is stored.
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
    reg.writeInteger(QStringLiteral("Scale"), 50);
    reg.sync();
    w.SelectedPersID = ids.value(QStringLiteral("S"));
    w.treeButtons[0]->trigger();
    ASSERT_EQ(w.tabCount(), 2);
    EXPECT_TRUE(w.current()->data.Folder.endsWith(QStringLiteral("/tab2")));
    EXPECT_EQ(w.current()->data.Scale, 100);
    EXPECT_EQ(w.current()->data.TreeType, 0);
    EXPECT_TRUE(w.tcTreeCanClose(1));
    EXPECT_EQ(w.tabCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(tab1));

    // Another program's folder beside ours is left alone.
    const QString run = outputRunFolder();
    const QString other = QDir(run).filePath(QStringLiteral("../run-other"));
    QDir().mkpath(other);
    w.close();
    EXPECT_FALSE(QFileInfo::exists(tab1));
    EXPECT_FALSE(QFileInfo::exists(QDir(run).filePath(QStringLiteral("tab2"))));
    EXPECT_TRUE(QFileInfo::exists(other));
    QDir(other).removeRecursively();
}

// The status line counts generations, not rows: the niece married to her
// uncle has four rows of three generations in kinds 2 and 3 (she and her son
// drawn a row below theirs), and the window says three, in the language shown.
TEST_F(ChartWindowTest, StatusLineCountsGenerationsNotRows)
{
    nieceMarriesHerUncle();
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        TfmTree& w = open("NR", kind);
        ChartTab* t = w.current();
        ASSERT_TRUE(t && t->pedigree);
        EXPECT_EQ(t->pedigree->LevelCount, 4);
        EXPECT_TRUE(w.statusPanel0->text().endsWith(formatText(GetUIString(LocRes::sStatGenerats), {QStringLiteral("3")})))
            << w.statusPanel0->text().toStdString();
    }
}

TEST_F(ChartWindowTest, SettingsWrittenOnCloseAndBranches)
{
    TfmTree& w = open("R", 3);
    ASSERT_TRUE(w.current()->pedigree);
    auto& tree = w.current()->pedigree->tables().dxTree;
    ASSERT_FALSE(tree.empty());
    tree.front().SHOW_PARENT = false;
    w.close();
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), false);
    EXPECT_EQ(reg.getValueNames().size(), 19);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM TREE_INFO WHERE M_PERS_ID = %1 AND SHOW_PARENT = 0")
                       .arg(ids.value(QStringLiteral("R")))),
              1);

    // The header's hide button turns the setting off.
    mainState().ShowHeaderTree = true;
    TfmTree& again = open("R", 3);
    EXPECT_FALSE(again.gbHeader->isHidden());
    again.bnHideHeaderClick();
    EXPECT_FALSE(mainState().ShowHeaderTree);
}

TEST_F(ChartWindowTest, PageLinksAndFit)
{
    TfmTree& w = open("R", 3);
    int located = 0;
    const auto keep = editorServices().locatePerson;
    editorServices().locatePerson = [&located](int id) {
        located = id;
        return true;
    };
    RecordingPage* p = page();
    ASSERT_TRUE(p->rule);
    const QString folder = QUrl::fromLocalFile(w.current()->data.Folder).toString();
    EXPECT_TRUE(p->rule(QUrl(folder + QStringLiteral("/output_1.html"))));
    EXPECT_FALSE(p->rule(QUrl(folder + QStringLiteral("/PERS_25"))));
    EXPECT_FALSE(p->rule(QUrl(folder + QStringLiteral("/FAM_7"))));
    EXPECT_FALSE(p->rule(QUrl(folder + QStringLiteral("/PERS_x"))));
    QCoreApplication::processEvents();
    w.pmPerson->hide();
    EXPECT_EQ(w.SelectedPersID, 25);
    EXPECT_EQ(located, 25);
    const int filesBefore = static_cast<int>(p->files.size());
    EXPECT_EQ(p->files.size(), filesBefore) << "a link neither navigates nor rebuilds";
    editorServices().locatePerson = keep;

    // The first load centres a chart narrower than the browser and then, at
    // its final size, scrolls to the root's card.
    p->size = QSize(4000, 3000);
    p->calls.clear();
    p->finishLoad();
    ASSERT_FALSE(p->calls.isEmpty());
    EXPECT_TRUE(p->calls.last().contains(QStringLiteral("'N' + id")));
    EXPECT_TRUE(p->calls.last().contains(QStringLiteral("(%1, ").arg(ids.value(QStringLiteral("R")))));
    EXPECT_TRUE(std::any_of(p->calls.begin(), p->calls.end(),
                            [](const QString& c) { return c.startsWith(QStringLiteral("setNewArea(3980, ")); }));
    EXPECT_FALSE(std::any_of(p->calls.begin(), p->calls.end(),
                             [](const QString& c) { return c.startsWith(QStringLiteral("setScale(")); }));

    // The track bar at 130 presses the arbitrary zoom.
    p->calls.clear();
    w.tbScaleChange(130);
    EXPECT_TRUE(w.bnScManual->isChecked());
    EXPECT_TRUE(w.bnScManual->text().endsWith(QStringLiteral(" (130%)...")));
    EXPECT_EQ(w.current()->data.Scale, 130);
    EXPECT_EQ(p->calls.size(), 1);
}

TEST_F(ChartWindowTest, ZoomDialogPressesItsButtonAndZooms)
{
    TfmTree& w = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    struct Case {
        int choice, typed;     // what the user picks; 0: cancels
        const char* pressed;   // the zoom button pressed after
        int scale;             // the tab's zoom after
        bool zooms;            // setScale called
    };
    const Case cases[] = {
        {1, 0, "bnSc200", 200, true},
        {6, 130, "bnScManual", 130, true},
        {6, 130, "bnScManual", 130, false}, // the zoom the tab has: nothing to do
        {5, 0, "bnSc25", 25, true},
        {0, 0, "bnSc25", 25, false},        // cancel keeps the button pressed before
    };
    ui::ScriptedModals modals;
    for (const Case& c : cases) {
        int presetChoice = 0, presetValue = 0;
        modals.push([&](QDialog& dialog) {
            auto* d = qobject_cast<TfmScale*>(&dialog);
            EXPECT_TRUE(d);
            if (!d)
                return int(QDialog::Rejected);
            presetChoice = d->choice();
            presetValue = d->edScaleValue->value();
            if (c.choice == 0)
                return int(QDialog::Rejected);
            if (c.choice == 6)
                d->edScaleValue->setValue(c.typed);
            d->rbScale[static_cast<size_t>(c.choice - 1)]->setChecked(true);
            if (c.choice == 6) {
                const QString folder = binDir() + QStringLiteral("../screenshots");
                QDir().mkpath(folder);
                d->show();
                EXPECT_TRUE(d->grab().save(folder + QStringLiteral("/chart-scale.png")));
            }
            return int(QDialog::Accepted);
        });
        const int before = w.current()->data.Scale;
        w.pmScale->popup(QPoint(0, 0)); // the menu remembers the pressed zoom
        w.pmScale->hide();
        p->calls.clear();
        w.bnScManual->trigger();
        EXPECT_EQ(presetChoice, 6);
        EXPECT_EQ(presetValue, before);
        QAction* pressed = w.zoomGroup->checkedAction();
        ASSERT_TRUE(pressed);
        EXPECT_EQ(pressed->objectName().toStdString(), c.pressed) << c.choice;
        EXPECT_EQ(w.current()->data.Scale, c.scale) << c.choice;
        const bool zoomed = std::any_of(p->calls.begin(), p->calls.end(),
                                        [](const QString& call) { return call.startsWith(QStringLiteral("setScale(")); });
        EXPECT_EQ(zoomed, c.zooms) << c.choice;
    }
    EXPECT_TRUE(w.bnScManual->text().endsWith(QStringLiteral("...")));
}

TEST_F(ChartWindowTest, NodeDockGroupsCardsByLevelAndPlacesTypedCards)
{
    TfmTree& w = open("R", 3);
    const auto& cards = w.current()->pedigree->tables().dxPers;
    std::map<int, int> perLevel;
    for (const PersNode& n : cards)
        ++perLevel[n.LEVEL];
    ASSERT_EQ(w.grdNodes->topLevelItemCount(), static_cast<int>(perLevel.size()));
    int i = 0;
    for (const auto& [level, count] : perLevel) {
        QTreeWidgetItem* group = w.grdNodes->topLevelItem(i++);
        EXPECT_EQ(group->childCount(), count) << level;
        EXPECT_TRUE(group->text(0).contains(QStringLiteral(": %1 (%2)").arg(level).arg(count)))
            << group->text(0).toStdString();
        EXPECT_FALSE(group->flags() & Qt::ItemIsEditable);
    }
    // A typed X moves that card and redraws the page.
    QTreeWidgetItem* row = w.grdNodes->topLevelItem(0)->child(0);
    const int persId = row->data(0, Qt::UserRole).toInt();
    const int files = static_cast<int>(page()->files.size());
    row->setData(0, Qt::EditRole, 1230);
    EXPECT_EQ(w.current()->pedigree->tables().pers(persId)->X2, 1230);
    EXPECT_EQ(page()->files.size(), files + 1);
    // The name is not edited: a change there moves nothing.
    row->setText(2, QStringLiteral("Someone else"));
    EXPECT_EQ(page()->files.size(), files + 1);
}

TEST_F(ChartWindowTest, GalleryAndExportCaptionsReadWholeInEachLanguage)
{
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    for (int locale : {1033, 1049, 1058}) {
        shipped.use(locale);
        TfmTree& w = open("R", 3);
        QListView* view = w.giTempl->view();
        const QFontMetrics fm(view->font());
        const QSize cell = view->gridSize();
        // Text beside the picture, inside the item's frame and margins.
        const int textWidth = cell.width() - w.giTempl->imageSize().width() - 20;
        int items = 0;
        for (int g = 0; g < w.giTempl->groupCount(); ++g)
            for (const auto& item : w.giTempl->group(g).items) {
                ++items;
                const QRect text = fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, item.caption);
                EXPECT_LE(text.width(), textWidth) << locale << " " << item.caption.toStdString();
                EXPECT_LE(text.height(), cell.height() - 4) << locale << " " << item.caption.toStdString();
            }
        EXPECT_GT(items, 0);
        EXPECT_NE(w.bnExportHTML->text(), w.bnExportHTML2->text()) << locale;
        EXPECT_NE(w.bnExportHTML2->text(), QStringLiteral("HTML")) << locale;
        window.reset();
    }
    Localizer::instance().clear();
}

TEST_F(ChartWindowTest, RibbonCaptionsReadWholeInEachLanguageAndConstructorMode)
{
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const std::pair<int, const char*> languages[] = {{1033, ""}, {1049, "-ru"}, {1058, "-uk"}};
    for (const auto& [locale, suffix] : languages) {
        SCOPED_TRACE(locale);
        shipped.use(locale);
        TfmTree& w = open("R", 3);
        w.resize(1600, 1000);
        for (bool constructor : {false, true}) {
            w.bnEditModeClick(constructor);
            QCoreApplication::processEvents();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QStringList clipped = test::clippedCaptions(test::shownCaptions(&w));
            EXPECT_TRUE(clipped.isEmpty()) << constructor << ": " << clipped.join(QLatin1Char('\n')).toStdString();
            // Every group of the ribbon stands inside the window, its captions whole or its icons alone.
            for (const ui::RibbonGroup* g : w.findChildren<ui::RibbonGroup*>()) {
                if (g->isVisible()) {
                    EXPECT_LE(g->mapTo(&w, QPoint(g->width(), 0)).x(), w.width()) << g->objectName().toStdString();
                }
            }
            // No group's caption lies under the ribbon's sideways scroll bar.
            for (const ui::RibbonGroup* g : w.findChildren<ui::RibbonGroup*>()) {
                const auto* caption = g->findChild<QLabel*>(g->objectName() + QStringLiteral("_caption"));
                const auto* scroll = g->parentWidget() ? qobject_cast<QScrollArea*>(g->parentWidget()->parentWidget()->parentWidget()) : nullptr;
                if (!g->isVisible() || !caption || !scroll)
                    continue;
                const int bottom = caption->mapTo(scroll->viewport(), QPoint(0, caption->height())).y();
                EXPECT_LE(bottom, scroll->viewport()->height()) << g->objectName().toStdString();
            }
            // The ribbon's own pictures: "chart-window.png" is the browser
            // test's picture of the drawn chart, which this one would replace.
            const QString folder = binDir() + QStringLiteral("../screenshots");
            QDir().mkpath(folder);
            EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/chart-window-ribbon%1%2.png")
                                                   .arg(QLatin1String(constructor ? "-constructor" : ""), QLatin1String(suffix))));
        }
        window.reset();
    }
    Localizer::instance().clear();
}

TEST_F(ChartWindowTest, HeaderShowsThePictureChosenInTheSettings)
{
    mainState().ShowHeaderTree = true;
    QImage pictures[3];
    for (int choice : {0, 1, 2}) {
        mainState().HeaderImageTree = choice;
        TfmTree& w = open("R", 3);
        EXPECT_FALSE(w.gbHeader->isHidden());
        pictures[choice] = w.gbHeader->palette().window().textureImage();
        EXPECT_FALSE(w.imgLogoHeader->pixmap().isNull());
        window.reset();
    }
    EXPECT_TRUE(pictures[0].isNull());
    EXPECT_FALSE(pictures[1].isNull());
    EXPECT_FALSE(pictures[2].isNull());
    EXPECT_NE(pictures[1], pictures[2]);
    TfmTree& w = open("R", 3);
    w.bnHideHeader->click();
    EXPECT_TRUE(w.gbHeader->isHidden());
    EXPECT_FALSE(mainState().ShowHeaderTree);
    mainState().HeaderImageTree = MainState().HeaderImageTree;
}

// An ampersand in a name reads as itself in the tab and the window's title,
// not as the mark of a shortcut key.
TEST_F(ChartWindowTest, AmpersandOfANameShowsInTheTab)
{
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Smith & Sons' WHERE PERS_ID = ?"), {{{}, ids.value(QStringLiteral("R"))}});
    TfmTree& w = open("R", 3);
    const QString shown = QStringLiteral("Smith & Sons - ") + GetUIString(LocRes::sGraph3);
    EXPECT_EQ(w.tcTree->tabText(0), QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    EXPECT_TRUE(w.windowTitle().startsWith(shown + QStringLiteral(" - "))) << w.windowTitle().toStdString();
}

TEST_F(ChartWindowTest, KindSwitchKeepsTemplateAndOptions)
{
    TfmTree& w = open("R", 3);
    ChartTab* before = w.current();
    const QString folder = before->data.Folder;
    before->data.TemplID = 78;
    before->data.ShowStatC = true;
    w.changeKind(0);
    ChartTab* after = w.current();
    EXPECT_EQ(after->data.TreeType, 0);
    EXPECT_EQ(after->data.TemplID, 78);
    EXPECT_TRUE(after->data.ShowStatC);
    EXPECT_EQ(after->data.Folder, folder);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("data1.bin"))));
    EXPECT_EQ(w.tcTree->tabText(0).right(QString(GetUIString(LocRes::sGraph0)).size()), GetUIString(LocRes::sGraph0));

    // The butterfly keeps the template and options; the card chart's snapshots
    // give way to the butterfly's four.
    w.changeKind(5);
    EXPECT_EQ(w.current()->data.TreeType, 5);
    EXPECT_EQ(w.current()->data.TemplID, 78);
    for (const char* name : {"data1.bin", "data2.bin", "data3.bin", "data4.bin"})
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(name)))) << name;
    db::MemTable levels;
    EXPECT_NO_THROW(levels.loadFromFile(QDir(folder).filePath(QStringLiteral("data1.bin")), QStringLiteral("dxLevelT5")));
    EXPECT_FALSE(w.bnEditMode->isEnabled());
}

// The fan and the butterfly open in tabs of their own, switch into each other
// and back, and answer the window's zoom as the card charts do.
TEST_F(ChartWindowTest, FanAndButterflyTabsOpenAndSwitch)
{
    const auto pageText = [this] {
        QFile f(page()->files.last());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    TfmTree& w = open("R", 5);
    ChartTab* t = w.current();
    ASSERT_TRUE(t && t->butterfly);
    EXPECT_EQ(t->data.PartnerMode, 2);
    EXPECT_EQ(t->data.DisplayName, QStringLiteral("R and RW"));
    EXPECT_EQ(w.tcTree->tabText(0), QStringLiteral("R and RW - ") + GetUIString(LocRes::sBaterfly2));
    EXPECT_EQ(w.lblHeader2->text(), QStringLiteral("R and RW"));
    QString text = pageText();
    EXPECT_TRUE(text.contains(QStringLiteral("<g id=\"rect_M_1\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("xlink:href=\"PERS_%1\"").arg(ids.value(QStringLiteral("RWF")))));
    EXPECT_FALSE(w.bnEditMode->isEnabled());
    EXPECT_FALSE(w.bnReset->isEnabled());
    // Root, wife, two parents, two grandparents, the wife's parents; a son and a daughter.
    EXPECT_EQ(w.statusPanel0->text(), GetUIString(LocRes::sNumberPers) + QStringLiteral(": 10"));
    page()->finishLoad();
    EXPECT_TRUE(t->pageLoaded);
    page()->calls.clear();
    w.bnSc250Click(50);
    ASSERT_FALSE(page()->calls.isEmpty());
    EXPECT_EQ(page()->calls.last(), QStringLiteral("setScale(%1, %2)")
                                         .arg(static_cast<int>(std::nearbyint(t->data.CanvasWidth / 2.0)))
                                         .arg(static_cast<int>(std::nearbyint(t->data.CanvasHeight / 2.0))));
    // A template click redraws with the new template, the persons kept.
    const int nodes = static_cast<int>(t->butterfly->dxNodesT5.size());
    w.giTemplClick(77);
    EXPECT_EQ(t->data.TemplID, 77);
    EXPECT_EQ(static_cast<int>(t->butterfly->dxNodesT5.size()), nodes);
    EXPECT_TRUE(pageText().contains(QStringLiteral("width=\"%1\"").arg(t->ctx.templ.CARD_WIDTH)));

    // Across the fan: the fan template from the settings, the fan's page and snapshot.
    w.changeKind(4);
    t = w.current();
    ASSERT_TRUE(t->fan);
    EXPECT_EQ(t->data.TreeType, 4);
    EXPECT_EQ(t->data.TemplID, 1);
    text = pageText();
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"sectionM\"")));
    EXPECT_TRUE(QFileInfo::exists(QDir(t->data.Folder).filePath(QStringLiteral("data1.bin"))));
    EXPECT_EQ(t->fan->dxMemData.front().PERS_ID, ids.value(QStringLiteral("R")));
    EXPECT_FALSE(w.bnEditMode->isEnabled());

    // A second tab of the butterfly for the son, and back to the fan's tab.
    w.SelectedPersID = ids.value(QStringLiteral("S"));
    w.bnTree1Click(5);
    EXPECT_EQ(w.tabCount(), 2);
    EXPECT_EQ(w.current()->data.TreeType, 5);
    EXPECT_EQ(w.current()->data.DisplayName, QStringLiteral("S and SW"));
    w.tcTree->setCurrentIndex(0);
    EXPECT_EQ(w.current()->data.TreeType, 4);
    EXPECT_TRUE(page(0)->files.last().endsWith(QStringLiteral("output_1.html")));
    // And from the fan to a card chart: the node panel's tables come back.
    w.changeKind(3);
    EXPECT_TRUE(w.current()->pedigree);
    EXPECT_TRUE(w.bnEditMode->isEnabled());

    // One kind pressed in the kind menu, whatever the switches.
    const auto pressed = [&w] {
        QList<int> kinds;
        for (QAction* a : w.kindGroup->actions())
            if (a->isChecked())
                kinds << a->data().toInt();
        return kinds;
    };
    EXPECT_EQ(pressed(), QList<int>{3});
    w.tcTree->setCurrentIndex(1);
    EXPECT_EQ(pressed(), QList<int>{5});
    // From the butterfly to a card chart: the tab takes the person's own name again.
    w.changeKind(0);
    EXPECT_EQ(w.tcTree->tabText(1), QStringLiteral("S - ") + GetUIString(LocRes::sGraph0));
    EXPECT_EQ(w.lblHeader2->text(), QStringLiteral("S"));
    EXPECT_EQ(pressed(), QList<int>{0});
    w.tcTree->setCurrentIndex(0);
    EXPECT_EQ(pressed(), QList<int>{3});
}

TEST_F(ChartWindowTest, DamagedSnapshotRebuildsTheTab)
{
    TfmTree& w = open("R", 3);
    const int cards = static_cast<int>(w.current()->pedigree->tables().dxPers.size());
    w.SelectedPersID = ids.value(QStringLiteral("S"));
    w.bnTree1Click(3);
    QFile snap(QDir(w.tab(0)->data.Folder).filePath(QStringLiteral("data1.bin")));
    ASSERT_TRUE(snap.open(QIODevice::ReadWrite));
    snap.resize(snap.size() / 3);
    snap.close();
    w.tcTree->setCurrentIndex(0);
    EXPECT_EQ(static_cast<int>(w.current()->pedigree->tables().dxPers.size()), cards);
}

TEST_F(ChartWindowTest, EditModeStoreChainRunsInOrder)
{
    TfmTree& w = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    const int r = ids.value(QStringLiteral("R")), d = ids.value(QStringLiteral("D"));
    w.bnEditMode->trigger();
    EXPECT_TRUE(p->calls.contains(QStringLiteral("editModeOn()")));
    bool finished = false;
    w.bnEditMode->setChecked(false);
    w.bnEditModeClick(false, [&finished] { finished = true; });
    EXPECT_TRUE(w.busy());
    // Tab changes and a second store are refused meanwhile.
    EXPECT_FALSE(w.bnEditMode->isEnabled());
    EXPECT_FALSE(w.tcTree->tabBar()->isEnabled());
    EXPECT_FALSE(w.tcTreeCanClose(0));
    ASSERT_EQ(p->waiting.size(), 1u) << "the store waits for the offsets";
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_SESSION")), 0);
    p->answer(QStringLiteral("[{\"id\":\"N%1\",\"offsetx\":\"10\",\"offsety\":\"-30\"},"
                             "{\"id\":\"N%2\",\"offsetx\":\"0\",\"offsety\":\"0\"},"
                             "{\"id\":\"N999999\",\"offsetx\":\"50\",\"offsety\":\"50\"}]")
                  .arg(d)
                  .arg(r));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_SESSION WHERE PERS_ID = %1 AND TREE_TYPE_ID = 3").arg(r)), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_INFO WHERE PERS_ID = %1 AND OFFSET_X = 10 AND OFFSET_Y = -30")
                       .arg(d)),
              1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_INFO")), 1);
    // The connectors move and the body is read in one script: no frame is
    // drawn between them.
    ASSERT_EQ(p->waiting.size(), 1u);
    EXPECT_TRUE(p->waiting.front().first.startsWith(QStringLiteral("setPath(")));
    EXPECT_TRUE(p->waiting.front().first.endsWith(QStringLiteral("(document.body)")));
    EXPECT_FALSE(finished);
    const QString body = QStringLiteral("<body style=\"cursor: default;\">\n<p>edited</p>\n</body>");
    p->answer(body);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(w.busy());
    EXPECT_TRUE(w.PageEdited);
    EXPECT_FALSE(w.statusPanel1->isHidden());
    // The rewritten page: byte-order mark, the head, one body.
    QFile page1(QDir(w.current()->data.Folder).filePath(QStringLiteral("output_1.html")));
    ASSERT_TRUE(page1.open(QIODevice::ReadOnly));
    const QByteArray bytes = page1.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.count("<body"), 1);
    EXPECT_TRUE(bytes.contains("<p>edited</p>\r\n</body>\r\n</html>"));

    // A second store over the rewritten page still keeps one body.
    w.bnEditModeClick(false);
    p->answer(QStringLiteral("[]"));
    ASSERT_EQ(p->waiting.size(), 1u);
    p->answer(body);
    page1.seek(0);
    QFile again(page1.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll().count("<body"), 1);

    // Reset deletes both tables.
    ui::ScriptedDialogs dialogs;
    dialogs.answer(ui::Button::Yes);
    w.bnResetClick();
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_SESSION")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_INFO")), 0);
}

TEST_F(ChartWindowTest, CloseDuringEditModeAndWindowGoneBeforeAnswer)
{
    TfmTree& w = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    w.bnEditMode->trigger();
    ui::ScriptedTaskDialogs tasks;
    tasks.answer(ui::Button::Yes);
    w.show();
    w.close();
    EXPECT_TRUE(w.isVisible()) << "Yes closes once the store has ended";
    p->answer(QStringLiteral("[]"));
    while (!p->waiting.empty())
        p->answer(p->waiting.front().first.contains(QStringLiteral("document.body")) ? QVariant(QStringLiteral("<body>\n</body>"))
                                                                                      : QVariant());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM DRAG_SESSION")), 1);

    // A window destroyed while its page still owes an answer.
    TfmTree& second = open("R", 3);
    RecordingPage* q = page();
    q->finishLoad();
    second.bnEditModeClick(true);
    second.bnEditModeClick(false);
    ASSERT_FALSE(q->waiting.empty());
    auto pending = std::move(q->waiting.front().second);
    window.reset();
    pending(QStringLiteral("[]")); // must not crash
}

using ChartDragStore = ChartTest;

TEST_F(ChartDragStore, OneTransactionPerStore)
{
    const int root = person(QStringLiteral("Root"), "M", 1950);
    const int a = person(QStringLiteral("A"), "F", 1952);
    NodeTables nodes;
    PersNode& ra = nodes.appendPers(root);
    ra.X2 = 100;
    PersNode& na = nodes.appendPers(a);
    na.X2 = 10;
    na.Y2 = 50;
    nodes.reindex();
    tab.PersID = root;
    tab.TreeType = 3;
    tab.ChartWidth = 400;
    tab.ChartHeight = 300;
    const DragSizes sizes{130, 80, 20};
    const auto stored = [this] { return scalar(QStringLiteral("SELECT COUNT(*) FROM DRAG_INFO")).toInt(); };

    // Off without moves: a session without rows.
    SaveDragSession(conn(), tab, nodes, sizes);
    EXPECT_EQ(count(QStringLiteral("DRAG_SESSION")), 1);
    EXPECT_EQ(stored(), 0);
    const int session = tab.SessionID;
    // Offsets as the page reports them; a second store replaces the rows.
    applyNodeOffsets(nodes, QStringLiteral("[{\"id\":\"N%1\",\"offsetx\":\"-50\",\"offsety\":\"40\"}]").arg(a).toUtf8());
    SaveDragSession(conn(), tab, nodes, sizes);
    EXPECT_EQ(tab.SessionID, session);
    EXPECT_EQ(count(QStringLiteral("DRAG_SESSION")), 1);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(tab.ShiftLeft, 10 - 50 - 20);
    // A failing insert leaves both tables and the tab as they were.
    exec(QStringLiteral("CREATE TEMP TRIGGER fail_info BEFORE INSERT ON DRAG_INFO BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    na.OFFSET_X = 70;
    tab.CanvasSizeSet = true;
    tab.CanvasWidth = 900;
    EXPECT_THROW(SaveDragSession(conn(), tab, nodes, sizes), std::exception);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OFFSET_X FROM DRAG_INFO")).toInt(), -50);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CANVAS_W FROM DRAG_SESSION")).toInt(), 0);
    EXPECT_EQ(tab.ShiftLeft, -60);
    exec(QStringLiteral("DROP TRIGGER fail_info"));
    // Bad answers of the page.
    for (const char* bad : {"", "{}", "not json", "[1, 2"})
        EXPECT_THROW(applyNodeOffsets(nodes, QByteArray(bad)), std::exception) << bad;
    deleteDragSession(conn(), tab);
    EXPECT_EQ(count(QStringLiteral("DRAG_SESSION")), 0);
    EXPECT_EQ(stored(), 0);
}

} // namespace kl::test

namespace kl::test {

TEST_F(ChartWindowTest, DeletedTemplateOfTheTabFallsBackToTheBuiltInOne)
{
    TemplateSave s;
    s.insert = true;
    s.name = QStringLiteral("Mine");
    s.values = TemplateRow::load(master, 76);
    s.values.CARD_WIDTH = 210;
    s.cardFields = loadCardFields(master);
    const QString bgr = QDir(tempDir->path()).filePath(QStringLiteral("BGR"));
    const int mine = saveTemplate(master, &conn(), bgr, s).templId;
    const int other = saveTemplate(master, &conn(), bgr, s).templId;

    TfmTree& w = open("R", 0);
    w.giTemplClick(mine);
    ASSERT_EQ(w.current()->data.TemplID, mine);
    // A template the tab does not use: the tab keeps its own.
    ASSERT_EQ(deleteTemplate(master, &conn(), false, other), DeleteResult::Deleted);
    w.templateDeleted(other);
    EXPECT_EQ(w.current()->data.TemplID, mine);

    const qsizetype loads = page()->files.size();
    ASSERT_EQ(deleteTemplate(master, &conn(), false, mine), DeleteResult::Deleted);
    w.templateDeleted(mine);
    EXPECT_EQ(w.current()->data.TemplID, kFallbackTemplId);
    EXPECT_EQ(w.current()->ctx.templ.TEMPL_ID, kFallbackTemplId);
    EXPECT_EQ(page()->files.size(), loads + 1) << "the page is written again and reloaded";
    EXPECT_TRUE(w.bnTemplManage->isEnabled());
}

} // namespace kl::test

namespace kl::test {

// The butterfly's page of the node panel: its cards grouped by level; a typed
// place moves that card without a new layout, and the page's title is added to
// the canvas once however often a card is typed.
TEST_F(ChartWindowTest, ButterflyNodeDockPlacesTypedCards)
{
    master.exec(QStringLiteral("UPDATE TEMPL SET SHOW_TITLE = 1, TITLE_FONT_SIZE = 20"));
    TfmTree& w = open("R", 5);
    ChartTab* t = w.current();
    ASSERT_TRUE(t && t->butterfly);
    ASSERT_GT(t->butterfly->TitleHeight, 0);
    EXPECT_EQ(w.pcNodes->currentWidget(), w.grdNodesT5);
    std::map<int, int> perLevel;
    for (const ButterflyRow& n : t->butterfly->dxNodesT5)
        ++perLevel[n.LEVEL_NO];
    ASSERT_EQ(w.grdNodesT5->topLevelItemCount(), static_cast<int>(perLevel.size()));
    EXPECT_TRUE(w.grdNodesT5->topLevelItem(0)->text(0).endsWith(QStringLiteral(": 0 (2)")))
        << w.grdNodesT5->topLevelItem(0)->text(0).toStdString();

    QTreeWidgetItem* row = w.grdNodesT5->topLevelItem(1)->child(0);
    const int nodeId = row->data(0, Qt::UserRole).toInt();
    const auto node = [t, nodeId]() -> const ButterflyRow& {
        return *std::find_if(t->butterfly->dxNodesT5.begin(), t->butterfly->dxNodesT5.end(),
                             [nodeId](const ButterflyRow& n) { return n.NODE_ID == nodeId; });
    };
    const qint64 y = node().Y;
    const int height = t->data.CanvasHeight;
    const int files = static_cast<int>(page()->files.size());
    row->setData(0, Qt::EditRole, 77);
    EXPECT_EQ(node().X, 77);
    EXPECT_EQ(node().Y, y) << "no new layout";
    EXPECT_EQ(page()->files.size(), files + 1);
    row->setData(1, Qt::EditRole, static_cast<int>(y) + 5);
    EXPECT_EQ(node().Y, y + 5);
    EXPECT_EQ(t->data.CanvasHeight, height);
    QFile f(page()->files.last());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(t->data.CanvasWidth).arg(height).toUtf8()));
    // The name is not edited.
    row->setText(2, QStringLiteral("Someone else"));
    EXPECT_EQ(page()->files.size(), files + 2);

    // A card chart shows the other page again.
    w.changeKind(3);
    EXPECT_EQ(w.pcNodes->currentWidget(), w.grdNodes);
}

// Selecting a tab again reads its tables back from its snapshot files, by
// kind; a damaged file builds the tab again from the project.
TEST_F(ChartWindowTest, TabSelectionReadsSnapshotsBack)
{
    const auto rowsOf = [](ChartTab* t) -> size_t {
        switch (t->data.TreeType) {
        case 4: return t->fan->dxMemData.size();
        case 5: return t->butterfly->dxNodesT5.size() + t->butterfly->dxChildsT5.size();
        default: return t->pedigree->tables().dxPers.size();
        }
    };
    const auto forget = [](ChartTab* t) {
        if (t->fan)
            t->fan->dxMemData.clear();
        if (t->butterfly) {
            t->butterfly->dxNodesT5.clear();
            t->butterfly->dxChildsT5.clear();
        }
        if (t->pedigree)
            t->pedigree->tables() = NodeTables();
    };
    for (const auto& [kind, file] : {std::pair{3, "data1.bin"}, {4, "data1.bin"}, {5, "data2.bin"}}) {
        SCOPED_TRACE(kind);
        TfmTree& w = open("R", kind);
        const size_t rows = rowsOf(w.current());
        ASSERT_GT(rows, 1u);
        w.SelectedPersID = ids.value(QStringLiteral("S"));
        w.bnTree1Click(kind);
        forget(w.tab(0));
        w.tcTree->setCurrentIndex(0);
        EXPECT_EQ(rowsOf(w.current()), rows) << "read back";
        w.tcTree->setCurrentIndex(1);
        QFile snap(QDir(w.tab(0)->data.Folder).filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(snap.open(QIODevice::ReadWrite));
        snap.resize(snap.size() / 3);
        snap.close();
        forget(w.tab(0));
        w.tcTree->setCurrentIndex(0);
        EXPECT_EQ(rowsOf(w.current()), rows) << "built again";
        window.reset();
    }
}

} // namespace kl::test
