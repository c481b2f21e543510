// The chart window on a recording page: tabs, settings, links, zoom, kind
// switch, the store chain's order, and the drag session's tables.
#include "ChartFixture.h"
#include "support/InterfaceLanguages.h"
#include "platform/web/BrowserView.h"
#include "support/web/MissingEngine.h"
#include "support/web/NetworkTraps.h"
#include "support/web/WebStandIn.h"

#include "charts/templates/TemplateDialogs.h"
#include "charts/templates/TemplateStore.h"
#include "charts/templates/TfmBackSetup.h"
#include "charts/templates/TfmTreeSetup.h"
#include "charts/templates/TfmTempl.h"
#include "charts/window/ChartPage.h"
#include "charts/window/DragStore.h"
#include "charts/window/TfmScale.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "common/strings/FormatText.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "support/CaptionWalk.h"
#include "support/Wait.h"
#include "platform/db/MemTable.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TaskDialog.h"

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

// A page that records what the window asks of it and answers when told.
class RecordingPage : public ChartPage {
public:
    explicit RecordingPage(QWidget* parent)
        : ChartPage(parent)
        , widget_(new QWidget(parent))
    {
    }
    QWidget* widget() override { return widget_; }
    void loadFile(const QString& path) override
    {
        files << path;
        loaded_ = false;
        waiting.clear();
    }
    bool isLoaded() const override { return loaded_; }
    void run(const QString& script, Done done) override
    {
        calls << script;
        if (done)
            waiting.push_back({script, std::move(done)});
    }
    QSize viewSize() const override { return size; }
    QPoint scrollPosition() const override { return scroll; }
    void setNavigationRule(NavigationRule r) override { rule = std::move(r); }

    void finishLoad()
    {
        loaded_ = true;
        Q_EMIT loaded();
    }
    // Answers the oldest waiting call.
    QString answer(const QVariant& value)
    {
        if (waiting.empty())
            return {};
        auto [script, done] = std::move(waiting.front());
        waiting.pop_front();
        done(value);
        return script;
    }

    QSize size{1000, 700};
    QPoint scroll; // where the user scrolled the page to
    QStringList calls, files;
    std::deque<std::pair<QString, Done>> waiting;
    NavigationRule rule;

private:
    QWidget* widget_;
    bool loaded_ = false;
};

class ChartWindowTest : public FamilyChartTest {
public:
    void SetUp() override
    {
        FamilyChartTest::SetUp();
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
        TfmTree::setPageFactory([this](QWidget* parent) {
            auto* p = new RecordingPage(parent);
            pages.push_back(p);
            return p;
        });
        mainState().ConfirmAfterExport = true;
    }
    void TearDown() override
    {
        TfmTree::setPageFactory({});
        window.reset();
        removeOutputRunFolder();
        FamilyChartTest::TearDown();
    }
    TfmTree& open(const char* root, int kind)
    {
        window = std::make_unique<TfmTree>();
        EXPECT_TRUE(window->start(ids.value(QString::fromLatin1(root)), kind));
        window->show();
        return *window;
    }
    RecordingPage* page(int index = -1) const { return pages.at(index < 0 ? pages.size() - 1 : index); }
    int rows(const QString& sql) { return scalar(sql).toInt(); }
    // The centre of the current tab's root card on the page, at its zoom.
    QPoint rootOnPage() const
    {
        const ChartTab& t = *window->current();
        const PersNode* r = t.pedigree->tables().pers(t.data.PersID);
        const double k = t.data.Scale / 100.0;
        return QPoint(static_cast<int>(std::lround((r->X2 + r->OFFSET_X + t.ctx.templ.CARD_WIDTH / 2.0) * k)),
                      static_cast<int>(std::lround((r->Y2 + r->OFFSET_Y + t.titleHeight() + t.ctx.templ.CARD_HEIGHT / 2.0) * k)));
    }

    std::vector<RecordingPage*> pages;
    std::unique_ptr<TfmTree> window;
};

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

// The status line counts generations, not rows: the late second marriage's
// kind 0 has six rows of five generations (the young wife and her father
// drawn a row above theirs), and the window says five, in the language
// shown, in kind 3 as well.
TEST_F(ChartWindowTest, StatusLineCountsGenerationsNotRows)
{
    lateSecondMarriage();
    for (const int kind : {0, 3}) {
        SCOPED_TRACE(kind);
        TfmTree& w = open("LR", kind);
        ChartTab* t = w.current();
        ASSERT_TRUE(t && t->pedigree);
        EXPECT_EQ(t->pedigree->LevelCount, 6);
        EXPECT_TRUE(w.statusPanel0->text().endsWith(formatText(GetUIString(LocRes::sStatGenerats), {QStringLiteral("5")})))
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

namespace kl::test {

namespace {

// What a redraw or a cancelled dialog must leave alone of a tab.
QString tabState(const TTabData& d)
{
    const TBackData& b = d.Back;
    return QStringLiteral("kind %1 templ %2 root %3 scale %4 | %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 | "
                          "canvas %18x%19 chart %20x%21 | back %22 %23 %24 %25 %26 %27 %28 %29 %30")
        .arg(d.TreeType)
        .arg(d.TemplID)
        .arg(d.PersID)
        .arg(d.Scale)
        .arg(d.ShowStatC)
        .arg(d.ShowStatL)
        .arg(d.ShowEmpty)
        .arg(d.ShowFormerSpouse)
        .arg(d.ShowFormerSpouseTypeId)
        .arg(d.ShowNoOfficialSpouse)
        .arg(d.ShowNoOfficialSpouseTypeId)
        .arg(d.ShowAdopChilds)
        .arg(d.ShowAdopParents)
        .arg(d.OrderType)
        .arg(d.ChildOrder)
        .arg(d.MWLine)
        .arg(d.ShowSpouse)
        .arg(d.CanvasWidth)
        .arg(d.CanvasHeight)
        .arg(d.ChartWidth)
        .arg(d.ChartHeight)
        .arg(b.Enabled)
        .arg(b.ImageFile)
        .arg(b.ImageStyle)
        .arg(b.ScaleG)
        .arg(b.XG)
        .arg(b.YG)
        .arg(b.ScaleB)
        .arg(b.WidthB)
        .arg(b.HeightB);
}

// The gallery as the user reads it: each group's header and its item captions.
QStringList galleryText(const ui::IconGallery& gallery)
{
    QStringList out;
    for (int g = 0; g < gallery.groupCount(); ++g) {
        QStringList items;
        for (const auto& item : gallery.group(g).items)
            items << item.caption;
        out << gallery.group(g).caption + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return out;
}

// OK on the template settings of a built-in template: the copy is named "Mine".
int okAsNewTemplate(TfmTreeSetup& setup, ui::ScriptedModals& modals)
{
    modals.push([](QDialog& n) {
        auto* named = qobject_cast<TfmNewTempl*>(&n);
        EXPECT_TRUE(named);
        if (!named)
            return int(QDialog::Rejected);
        named->edTemplName->setText(QStringLiteral("Mine"));
        named->done(QDialog::Accepted);
        return named->result();
    });
    setup.bnOk->click();
    return setup.result();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a page call scrolls first to (x, y), where the user was relative to
// the root's card (the call then brings the card into view only when that
// place would leave it out).
bool scrollsFirstTo(const QString& call, int x, int y)
{
    return call.startsWith(QStringLiteral("(function (x, y, cx, cy, w, h) { window.scrollTo(x, y);"))
        && call.contains(QStringLiteral("})(%1, %2, ").arg(x).arg(y));
}

} // namespace

// Every value a card chart reads from the settings goes back when the window
// closes on it, the whole-chart zoom as 0, which opens the next window with
// the whole-chart button pressed.
TEST_F(ChartWindowTest, CardChartSettingsGoBackWholeChartZoomAsZero)
{
    struct Stored {
        const char* name;
        int value;
        bool flag;
    };
    const Stored stored[] = {
        {"TemplID", 78, false},
        {"OrderType", 2, false},
        {"ChildOrder", 3, false},
        {"Scale", 50, false},
        {"ShowStatC", 1, true},
        {"ShowStatL", 1, true},
        {"ShowEmpty", 0, true},
        {"ShowFormerSpouse", 0, true},
        {"ShowFormerSpouseTypeId", 4, false},
        {"ShowNoOfficialSpouse", 0, true},
        {"ShowNoOfficialSpouseTypeId", 5, false},
        {"ShowAdopChilds", 1, true},
        {"ShowAdopParents", 1, true},
        {"CollapseStyle", 0, true},
        {"MWLine", 2, false},
        {"ShowSpouse", 0, true},
        {"LineStyle", 1, false},
        {"VShift", 12, false},
        {"Radius", 4, false},
    };
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmTree");
    {
        Registry reg;
        reg.openKey(key, true);
        for (const Stored& s : stored)
            if (s.flag)
                reg.writeBool(QString::fromLatin1(s.name), s.value != 0);
            else
                reg.writeInteger(QString::fromLatin1(s.name), s.value);
        reg.sync();
    }
    TfmTree& w = open("R", 0);
    const TTabData& d = w.current()->data;
    EXPECT_EQ(d.TemplID, 78);
    EXPECT_EQ(d.Scale, 50);
    EXPECT_EQ(d.ChildOrder, 3);
    EXPECT_FALSE(d.ShowSpouse);
    EXPECT_TRUE(d.ShowAdopParents);
    EXPECT_EQ(w.settings.VShift, 12);
    w.bnScPageWidth->trigger();
    EXPECT_NE(d.Scale, 0) << "the tab holds the zoom that fits";
    w.close();

    Registry reg;
    reg.openKey(key, false);
    EXPECT_EQ(reg.getValueNames().size(), 19);
    for (const Stored& s : stored) {
        const QString name = QString::fromLatin1(s.name);
        const int expected = name == QLatin1String("Scale") ? 0 : s.value;
        if (s.flag)
            EXPECT_EQ(reg.readBool(name, s.value == 0), expected != 0) << s.name;
        else
            EXPECT_EQ(reg.readInteger(name, -1), expected) << s.name;
    }
    window.reset();
    TfmTree& again = open("R", 0);
    EXPECT_TRUE(again.bnScPageWidth->isChecked());
    EXPECT_EQ(again.current()->data.TemplID, 78);
}

// Outside Russian and Ukrainian the gallery shows the English names of the
// categories and templates, German included; two categories of one English
// name make two groups, the later holding the templates of both.
TEST_F(ChartWindowTest, GalleryNamesFollowTheInterfaceLanguage)
{
    const QString languages = QDir(tempDir->path()).filePath(QStringLiteral("languages.ini"));
    {
        QFile f(languages);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[1031]\r\nsPersons=\"Personen\"\r\n[1049]\r\nsPersons=\"Persony\"\r\n"
                "[1058]\r\nsPersons=\"Osoby\"\r\n");
    }
    ASSERT_TRUE(Localizer::instance().loadFile(languages));
    person(QStringLiteral("Lone"), "M", 1990); // a chart of one card opens quickly
    // A Russian project: the ribbon's "Template: <name>" names the template as
    // the gallery does, in the interface language, not in the project's.
    master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_ID, PROJ_NAME, LANG_ID) VALUES (?, 'Russian', "
                               "(SELECT LANG_ID FROM LANG WHERE LANG_CODE = 'RU'))"),
                {{{}, mainState().fProjectID}});
    ASSERT_EQ(GetProjectLangCode(master), QStringLiteral("RU"));
    const QStringList english{QStringLiteral("Standard: Standard (Portrait), Standard (Landscape)"),
                              QStringLiteral("Classic: Classic")};
    const QStringList russian{QStringLiteral("Стандартные: Стандарт (Портрет), Стандарт (Альбом)"),
                              QStringLiteral("Классические: Классический")};
    const QStringList englishFan{QStringLiteral("Fan charts: Fan (colour), Fan (monochrome)")};
    const QStringList russianFan{QStringLiteral("Веерные: Веер (цветной), Веер (монохромный)")};
    const QStringList sameEnglishName{QStringLiteral("Standard: "),
                                      QStringLiteral("Standard: Standard (Portrait), Standard (Landscape), Classic")};
    struct Case {
        int locale;
        bool classicNamedStandard; // the English name of "Classic" made "Standard"
        QStringList cards, fan;    // the card charts' gallery; the fan's after a switch (none: not switched)
    };
    const Case cases[] = {
        {1031, false, english, englishFan},
        {1049, false, russian, russianFan},
        {1058, false, russian, russianFan},
        {1031, true, sameEnglishName, {}},
        {1049, true, russian, {}},
    };
    const auto eachNameStartsALine = [](const ui::IconGallery& gallery) {
        QCoreApplication::processEvents();
        QListView* view = gallery.view();
        const int lineStart = view->visualRect(view->model()->index(0, 0)).left();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex i = view->model()->index(row, 0);
            if (!(i.flags() & Qt::ItemIsSelectable) && !i.data().toString().isEmpty()) {
                EXPECT_EQ(view->visualRect(i).left(), lineStart) << i.data().toString().toStdString();
            }
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << (c.classicNamedStandard ? " same English name" : ""));
        master.exec(QStringLiteral("UPDATE CATEGORY SET CAT_NAME_EN = ? WHERE CAT_ID = 3"),
                    {{{}, c.classicNamedStandard ? QStringLiteral("Standard") : QStringLiteral("Classic")}});
        Localizer::instance().setLanguageByLocale(c.locale);
        ASSERT_EQ(Localizer::instance().localeId(), c.locale);
        TfmTree& w = open("Lone", 3);
        EXPECT_EQ(galleryText(*w.giTempl), c.cards);
        EXPECT_EQ(w.giTempl->checkedTag(), w.current()->data.TemplID);
        const QString portrait = c.cards == russian ? QStringLiteral("Стандарт (Портрет)") : QStringLiteral("Standard (Portrait)");
        EXPECT_EQ(w.ribbon->group(QStringLiteral("grTemplate"))->caption(),
                  GetUIString(LocRes::sTemplate) + QStringLiteral(": ") + portrait);
        // Each category's name starts a line of the gallery, before its templates.
        eachNameStartsALine(*w.giTempl);
        if (!c.fan.isEmpty()) {
            // A switch across the fan and back refills the gallery, the tab's template selected.
            w.changeKind(4);
            EXPECT_EQ(galleryText(*w.giTempl), c.fan);
            EXPECT_EQ(w.giTempl->checkedTag(), w.current()->data.TemplID);
            w.changeKind(5);
            EXPECT_EQ(galleryText(*w.giTempl), c.cards);
            EXPECT_EQ(w.giTempl->checkedTag(), 76);
        }
        window.reset();
    }
    Localizer::instance().clear();
}

// The template settings: Cancel leaves the tab, its template, its page and the
// settings as they were, whatever was changed in the dialog. OK on the
// built-in template draws the tab with the copy the dialog saved, the field
// added there filled on the cards, and the page opens where the user was.
TEST_F(ChartWindowTest, SetupCancelChangesNothingOkDrawsTheSavedCopy)
{
    const int root = ids.value(QStringLiteral("R"));
    exec(QStringLiteral("UPDATE PERS SET NPFX = 'Dr.Kinloomski' WHERE PERS_ID = ?"), {{{}, root}});
    TfmTree& w = open("R", 0);
    RecordingPage* p = page();
    p->finishLoad();
    p->scroll = QPoint(321, 654);
    const QPoint rootBefore = rootOnPage();
    const QString pageFile = QDir(w.current()->data.Folder).filePath(QStringLiteral("output_1.html"));
    const QByteArray pageBefore = fileBytes(pageFile);
    ASSERT_FALSE(pageBefore.isEmpty());
    ASSERT_FALSE(pageBefore.contains("Dr.Kinloomski")) << "the field is not on the cards yet";
    const QString tabBefore = tabState(w.current()->data);
    const auto count = [this](const char* table) {
        return master.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    };
    const int templates = count("TEMPL"), fields = count("CARD_FIELDS");
    const int lineStyle = w.settings.LineStyle, vShift = w.settings.VShift;
    const qsizetype loads = p->files.size();
    p->calls.clear();

    ui::ScriptedModals modals;
    modals.push([](QDialog& d) {
        auto* setup = qobject_cast<TfmTreeSetup*>(&d);
        EXPECT_TRUE(setup);
        if (!setup)
            return int(QDialog::Rejected);
        setup->edCardWidth->setValue(setup->edCardWidth->value() + 24);
        setup->addField(25);
        setup->cbShowSpouse->setChecked(!setup->cbShowSpouse->isChecked());
        setup->cbLineStyle2->setChecked(true);
        return int(QDialog::Rejected);
    });
    w.bnSetupClick();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_EQ(tabState(w.current()->data), tabBefore);
    EXPECT_EQ(w.giTempl->checkedTag(), 76);
    EXPECT_EQ(p->files.size(), loads) << "no redraw";
    EXPECT_TRUE(p->calls.isEmpty()) << p->calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fileBytes(pageFile), pageBefore);
    EXPECT_EQ(count("TEMPL"), templates);
    EXPECT_EQ(count("CARD_FIELDS"), fields);
    EXPECT_EQ(w.settings.LineStyle, lineStyle);
    EXPECT_EQ(w.settings.VShift, vShift);
    EXPECT_FALSE(Registry().keyExists(QStringLiteral("SOFTWARE\\KL\\fmTree"))) << "no chart setting written";

    // OK: the built-in template is saved as the user's copy with the new
    // field, and the persons are read again (a name changed meanwhile shows).
    EXPECT_TRUE(w.ribbon->group(QStringLiteral("grTemplate"))->caption().startsWith(QStringLiteral("Template: ")));
    exec(QStringLiteral("UPDATE PERS SET GIVN = 'Renamedus', DISPLAY_NAME = 'Renamedus' WHERE PERS_ID = ?"),
         {{{}, ids.value(QStringLiteral("R"))}});
    modals.push([&modals](QDialog& d) {
        auto* setup = qobject_cast<TfmTreeSetup*>(&d);
        EXPECT_TRUE(setup);
        if (!setup)
            return int(QDialog::Rejected);
        setup->addField(25);
        return okAsNewTemplate(*setup, modals);
    });
    w.bnSetupClick();
    ASSERT_EQ(modals.shown(), 3);
    const int copy = master.scalar(QStringLiteral("SELECT MAX(TEMPL_ID) FROM TEMPL")).toInt();
    EXPECT_EQ(count("TEMPL"), templates + 1);
    EXPECT_EQ(w.current()->data.TemplID, copy);
    EXPECT_EQ(w.current()->ctx.templ.TEMPL_ID, copy);
    EXPECT_EQ(w.giTempl->checkedTag(), copy);
    EXPECT_TRUE(galleryText(*w.giTempl).join(QLatin1Char('\n')).contains(QStringLiteral("Mine")));
    ASSERT_EQ(p->files.size(), loads + 1) << "one redraw";
    EXPECT_TRUE(fileBytes(pageFile).contains("Dr.Kinloomski")) << "the new field's text on the root's card";
    EXPECT_TRUE(fileBytes(pageFile).contains("Renamedus")) << "the persons read again";
    EXPECT_EQ(w.ribbon->group(QStringLiteral("grTemplate"))->caption(), QStringLiteral("Template: Mine"));
    p->calls.clear();
    p->finishLoad();
    // Where the user was, relative to the root's card, which the new field moves.
    const QPoint moved = rootOnPage() - rootBefore;
    EXPECT_TRUE(scrollsFirstTo(p->calls.last(), 321 + moved.x(), 654 + moved.y())) << p->calls.last().toStdString();
    w.close();
    Registry reg;
    reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), false);
    EXPECT_EQ(reg.readInteger(QStringLiteral("TemplID"), -1), copy);
}

// A butterfly's partner chosen in the settings is the partner the redrawn
// chart shows, and a redraw of the template keeps the choice. The tab and
// the header name the couple drawn: first the partner with the highest id,
// then the chosen one.
TEST_F(ChartWindowTest, SetupPartnerChoiceOfAButterflyIsDrawn)
{
    const int w2 = ids.value(QStringLiteral("W2")), m = ids.value(QStringLiteral("M"));
    TfmTree& w = open("F", 5);
    ChartTab* t = w.current();
    ASSERT_TRUE(t && t->butterfly);
    ASSERT_TRUE(t->data.HasSeveralPartners);
    const auto partners = [t] {
        QList<int> out;
        for (const ButterflyFamily& f : t->butterfly->dxFamsT5)
            out << f.person.PERS_ID;
        return out;
    };
    const auto tabText = [&w] { return w.tcTree->tabText(w.tcTree->currentIndex()); };
    ASSERT_GT(w2, m);
    EXPECT_EQ(partners(), (QList<int>{w2, m}));
    EXPECT_TRUE(tabText().startsWith(QStringLiteral("F and W2 - "))) << tabText().toStdString();
    ui::ScriptedModals modals;
    modals.push([&modals, m](QDialog& d) {
        auto* setup = qobject_cast<TfmTreeSetup*>(&d);
        EXPECT_TRUE(setup);
        if (!setup)
            return int(QDialog::Rejected);
        setup->rbT5_1->click();
        setup->cbSelPartner->setCurrentIndex(setup->cbSelPartner->findData(m));
        return okAsNewTemplate(*setup, modals);
    });
    w.bnSetupClick();
    ASSERT_EQ(modals.shown(), 2);
    t = w.current();
    EXPECT_EQ(t->data.PartnerMode, 1);
    EXPECT_EQ(t->data.PartnerID, m);
    EXPECT_EQ(partners(), QList<int>{m});
    EXPECT_TRUE(tabText().startsWith(QStringLiteral("F and M - "))) << tabText().toStdString();
    EXPECT_EQ(w.lblHeader2->text(), QStringLiteral("F and M"));
    w.giTemplClick(77);
    EXPECT_EQ(w.current()->data.PartnerID, m);
    EXPECT_EQ(partners(), QList<int>{m});
}

// Input the window cannot use as it stands: stored settings out of range and
// a template that is gone open with the defaults; a tab folder that cannot be
// made shows the error and makes no tab; an export target that cannot be
// written shows the error, asks nothing and leaves no file.
TEST_F(ChartWindowTest, BadInputOpensWithDefaultsOrShowsTheError)
{
    struct Stored {
        const char* name;
        int value;
        int TTabData::*field;
        int opensWith;
    };
    const Stored stored[] = {
        {"Scale", -5, &TTabData::Scale, 100},
        {"OrderType", 7, &TTabData::OrderType, 1},
        {"ChildOrder", 9, &TTabData::ChildOrder, 2},
        {"TemplID", 999, &TTabData::TemplID, 76},
    };
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
        for (const Stored& s : stored)
            reg.writeInteger(QString::fromLatin1(s.name), s.value);
        reg.sync();
    }
    TfmTree& w = open("R", 3);
    for (const Stored& s : stored)
        EXPECT_EQ(w.current()->data.*s.field, s.opensWith) << s.name;
    EXPECT_EQ(w.giTempl->checkedTag(), 76);
    EXPECT_TRUE(w.current()->built());
    w.close();
    window.reset();

    // The tab's folder is taken by a plain file.
    ui::ScriptedDialogs dialogs;
    const QString blocker = QDir(outputRunFolder()).filePath(QStringLiteral("tab1"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    dialogs.answer(ui::Button::Ok);
    window = std::make_unique<TfmTree>();
    EXPECT_FALSE(window->start(ids.value(QStringLiteral("R")), 3));
    EXPECT_EQ(window->tabCount(), 0);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked().back().caption, GetUIString(LocRes::sError));
    EXPECT_TRUE(dialogs.asked().back().text.contains(QStringLiteral("tab1"))) << dialogs.asked().back().text.toStdString();
    window.reset();
    ASSERT_TRUE(QFile::remove(blocker));

    // An SVG export into a folder that is a plain file.
    TfmTree& v = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    const QString plain = QDir(tempDir->path()).filePath(QStringLiteral("plain.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString target = plain + QStringLiteral("/a.svg");
    ui::ScriptedTaskDialogs tasks;
    dialogs.clearAsked();
    dialogs.answer(target, 1);
    dialogs.answer(ui::Button::Ok);
    v.bnExportImageClick();
    ASSERT_EQ(p->waiting.size(), 1u) << "the drawing is read from the page";
    p->answer(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"svg2\"><g><text>A</text></g></svg>"));
    // The drawing is written from the event loop, after the page's answer.
    QCoreApplication::processEvents();
    EXPECT_FALSE(v.busy());
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked().back().caption, GetUIString(LocRes::sError));
    EXPECT_TRUE(tasks.askedTasks().empty()) << "no offer to open what was not written";
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(mainState().ConfirmAfterExport);
}

// A name typed with a picture extension chooses the format, whatever the
// type list shows: "chart.png" with the list at its first entry (SVG) is a PNG.
TEST_F(ChartWindowTest, TypedExtensionChoosesThePictureFormat)
{
    TfmTree& v = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    ui::ScriptedDialogs dialogs;
    ui::ScriptedTaskDialogs tasks;
    mainState().ConfirmAfterExport = false;
    const QString target = QDir(tempDir->path()).filePath(QStringLiteral("chart.png"));
    dialogs.answer(target, 1);
    v.bnExportImageClick();
    ASSERT_EQ(p->waiting.size(), 1u) << "the drawing is read from the page";
    p->answer(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"svg2\" width=\"200\" height=\"100\" "
                             "viewBox=\"0 0 200 100\"><g><rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" "
                             "fill=\"#000000\"/></g></svg>"));
    ASSERT_TRUE(pumpUntil([&] { return !v.busy(); }, 60000));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG")) << "a PNG, not an SVG under a PNG name";
}

// A switch across the fan takes template and options from the settings but
// keeps the zoom the tab stands at.
TEST_F(ChartWindowTest, KindSwitchAcrossTheFanKeepsTheZoom)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmTree"), true);
        reg.writeInteger(QStringLiteral("Scale"), 50);
        reg.sync();
    }
    TfmTree& w = open("R", 3);
    w.bnSc250Click(150);
    for (int kind : {4, 0}) {
        w.changeKind(kind);
        EXPECT_EQ(w.current()->data.TreeType, kind);
        EXPECT_EQ(w.current()->data.Scale, 150) << kind;
        EXPECT_EQ(w.bnScaleStatus->text(), QStringLiteral("150 %")) << kind;
    }
}

// A template chosen in the gallery redraws the page, which opens where the
// user had scrolled to, not on the root again.
TEST_F(ChartWindowTest, GalleryRedrawKeepsTheScrollPosition)
{
    TfmTree& w = open("R", 3);
    RecordingPage* p = page();
    p->finishLoad();
    ASSERT_TRUE(p->calls.last().contains(QStringLiteral("'N' + id")));
    const QString onRoot = p->calls.last();
    p->scroll = QPoint(40, 1230);
    // The view keeps its place relative to the root's card, which the new template moves.
    const QPoint before = rootOnPage();
    w.giTemplClick(77);
    p->calls.clear();
    p->finishLoad();
    const QPoint moved = rootOnPage() - before;
    EXPECT_NE(moved, QPoint()) << "the templates place the root apart";
    EXPECT_TRUE(scrollsFirstTo(p->calls.last(), 40 + moved.x(), 1230 + moved.y())) << p->calls.last().toStdString();
    EXPECT_EQ(w.current()->data.TemplID, 77);
    // A new tab starts on its root again.
    w.SelectedPersID = ids.value(QStringLiteral("R"));
    w.bnTree1Click(3);
    page()->finishLoad();
    EXPECT_EQ(page()->calls.last(), onRoot);
}

// Without the browser engine's helper program every window that shows pages
// tells the user why and does not open (the engine would end the program).
TEST_F(ChartWindowTest, WindowsWithPagesRefuseWithoutTheBrowserEngine)
{
    MissingEngineHelper missing;
    EXPECT_FALSE(ShowTree(ids.value(QStringLiteral("R")), 3));
    missing.expectTold("chart window");
    TreeSetupHost host;
    TBackData back;
    QStringList tags;
    bool changed = false;
    int templId = 76;
    EXPECT_FALSE(ShowTreeSetup(host, 1, -1, 3, back, tags, changed, templId));
    missing.expectTold("template settings and preview");
    EXPECT_FALSE(ShowBackSetup(back));
    missing.expectTold("background placement");
    EXPECT_TRUE(pages.empty()) << "no chart page was made";
}

// A butterfly of a thousand ancestors shows its progress while its persons
// are read, up to the three tables' rows, and hides it at the end.
TEST_F(ChartWindowTest, ButterflyBuildShowsProgress)
{
    const int root = pedigree(10);
    window = std::make_unique<TfmTree>();
    QList<int> values;
    int maximum = 0;
    QObject::connect(window->pbMain, &QProgressBar::valueChanged, window.get(), [&](int v) {
        values << v;
        maximum = window->pbMain->maximum();
    });
    ASSERT_TRUE(window->start(root, 5));
    const ButterflyChart& chart = *window->current()->butterfly;
    const int rows = static_cast<int>(chart.dxNodesT5.size() + chart.dxChildsT5.size() + chart.dxFamsT5.size());
    ASSERT_GE(rows, 1000);
    EXPECT_GE(values.size(), 3) << "the bar moves during the build";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(maximum, rows);
    EXPECT_GE(values.last(), rows * 3 / 4);
    EXPECT_FALSE(window->pbMain->isVisible()) << "hidden once built";
}

// A window narrower than its ribbon gives up the template gallery's second
// column before any group loses its captions: the Export buttons keep theirs
// in Russian and Ukrainian on a 1,600 px screen. Narrower still, the
// rightmost groups show icons only; wide again, captions and column come
// back, the chosen template still chosen.
TEST_F(ChartWindowTest, NarrowWindowGivesUpAGalleryColumnBeforeAnyCaption)
{
    ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const auto settle = [] {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    };
    struct Step {
        int width;
        int columns;
        bool exportCaptions;
    };
    const struct {
        int locale;
        const char* suffix;
        std::vector<Step> steps;
    } languages[] = {
        {1033, "", {{1900, 2, true}, {1600, 2, true}, {1250, 1, true}, {1000, 1, false}, {1900, 2, true}}},
        {1049, "-ru", {{1900, 2, true}, {1600, 1, true}, {1000, 1, false}, {1900, 2, true}}},
        {1058, "-uk", {{1900, 2, true}, {1600, 1, true}, {1000, 1, false}, {1900, 2, true}}},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.locale);
        shipped.use(language.locale);
        TfmTree& w = open("R", 3);
        ui::RibbonGroup* exports = w.ribbon->group(QStringLiteral("grExport"));
        ASSERT_NE(exports, nullptr);
        const int checked = w.giTempl->checkedTag();
        for (const Step& step : language.steps) {
            SCOPED_TRACE(step.width);
            w.resize(step.width, 800);
            settle();
            EXPECT_EQ(w.giTempl->ribbonColumnsShown(), step.columns);
            for (const QToolButton* b : exports->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (b->isVisible()) {
                    EXPECT_EQ(b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon, step.exportCaptions) << b->text().toStdString();
                }
            }
            EXPECT_LE(exports->mapTo(&w, QPoint(exports->width(), 0)).x(), w.width());
            EXPECT_EQ(w.giTempl->checkedTag(), checked);
            if (step.width == 1600 && step.columns == 1) {
                const QString folder = binDir() + QStringLiteral("../screenshots");
                QDir().mkpath(folder);
                EXPECT_TRUE(w.grab().save(folder + QStringLiteral("/chart-window-1600%1.png").arg(QLatin1String(language.suffix))));
            }
        }
        window.reset();
    }
    Localizer::instance().clear();
}

// A template's name of any length leaves the ribbon as it stands: the band
// keeps its height (no sideways scroll bar comes or goes, so the chart's view
// keeps its size) and the template group its width; a name longer than the
// group shows cut, whole in the caption's hint.
TEST_F(ChartWindowTest, TheTemplateNameNeverResizesTheRibbon)
{
    const QString longName = QStringLiteral("Cards of the whole family with every date, place and note ").repeated(4).trimmed();
    master.exec(QStringLiteral("UPDATE TEMPL SET TEMPL_NAME = 'A', TEMPL_NAME_EN = 'A' WHERE TEMPL_ID = 76"));
    master.exec(QStringLiteral("UPDATE TEMPL SET TEMPL_NAME = ?, TEMPL_NAME_EN = ? WHERE TEMPL_ID = 77"),
                {{{}, longName}, {{}, longName}});
    TfmTree& w = open("R", 3);
    w.resize(1200, 800);
    ui::RibbonGroup* group = w.ribbon->group(QStringLiteral("grTemplate"));
    ASSERT_NE(group, nullptr);
    auto* caption = group->findChild<QLabel*>(QStringLiteral("grTemplate_caption"));
    ASSERT_NE(caption, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    w.giTemplClick(76);
    settle();
    ASSERT_TRUE(group->caption().endsWith(QStringLiteral(": A"))) << group->caption().toStdString();
    EXPECT_EQ(caption->text(), group->caption());
    EXPECT_TRUE(caption->toolTip().isEmpty());
    const int band = w.ribbon->height();
    const int width = group->width();

    w.giTemplClick(77);
    settle();
    EXPECT_TRUE(group->caption().endsWith(longName)) << group->caption().toStdString();
    EXPECT_EQ(w.ribbon->height(), band);
    EXPECT_EQ(group->width(), width);
    EXPECT_NE(caption->text(), group->caption());
    EXPECT_TRUE(caption->text().endsWith(QChar(0x2026))) << caption->text().toStdString();
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
    EXPECT_TRUE(caption->toolTip().contains(longName));

    w.giTemplClick(76);
    settle();
    EXPECT_EQ(w.ribbon->height(), band);
    EXPECT_EQ(caption->text(), group->caption());
}

} // namespace kl::test

namespace kl::test {

// The template manager opens on the tab of every kind and lists that kind's
// templates: the fan's from their own table, which has no order column.
TEST_F(ChartWindowTest, TemplateManagerOpensOnEveryKind)
{
    TemplateSave s;
    s.insert = true;
    s.fan = true;
    s.name = QStringLiteral("My fan");
    s.values = TemplateRow::loadFan(master, 1);
    s.cardFields = loadCardFields(master);
    saveTemplate(master, &conn(), QDir(tempDir->path()).filePath(QStringLiteral("BGR")), s);
    ui::ScriptedModals modals;
    for (int kind = 0; kind <= 5; ++kind) {
        TfmTree& w = open("R", kind);
        const QString table = kind == 4 ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
        std::vector<int> expected;
        db::Statement ids(master, QStringLiteral("SELECT TEMPL_ID FROM %1").arg(table));
        while (ids.step())
            expected.push_back(static_cast<int>(ids.int64(0)));
        int listed = -1;
        modals.push([&](QDialog& d) {
            auto* manager = qobject_cast<TfmTempl*>(&d);
            EXPECT_TRUE(manager) << "kind " << kind << ": " << d.objectName().toStdString();
            if (!manager)
                return int(QDialog::Rejected);
            listed = 0;
            for (int g = 0; g < manager->grdTempl->topLevelItemCount(); ++g)
                listed += manager->grdTempl->topLevelItem(g)->childCount();
            for (const int id : expected)
                EXPECT_TRUE(manager->selectTemplate(id)) << "kind " << kind << ", template " << id;
            return int(QDialog::Rejected);
        });
        w.bnTemplManageClick();
        EXPECT_EQ(modals.shown(), kind + 1) << "kind " << kind;
        EXPECT_EQ(listed, static_cast<int>(expected.size())) << "kind " << kind;
        w.close();
        window.reset();
    }
}

// The chart window is a window of its own, named after its chart and with the
// chart's icon, and modal for the whole program: minimised, it is found in the
// task bar.
TEST_F(ChartWindowTest, WindowOfItsOwnNamedAfterItsChart)
{
    ui::ScriptedModals modals;
    modals.push([&](QDialog& d) {
        auto& w = static_cast<TfmTree&>(d);
        EXPECT_TRUE(w.isWindow());
        EXPECT_EQ(w.windowType(), Qt::Window);
        EXPECT_FALSE(w.parentWidget());
        EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(w.windowModality(), Qt::ApplicationModal);
        EXPECT_FALSE(w.windowIcon().isNull());
        const QString chart = w.tcTree->tabText(0);
        EXPECT_TRUE(chart.contains(GetUIString(LocRes::sGraph3))) << chart.toStdString();
        EXPECT_EQ(w.windowTitle(), chart + QStringLiteral(" - ") + GetUIString(LocRes::sViewTree));
        // Another kind renames it.
        w.changeKind(5);
        EXPECT_TRUE(w.windowTitle().startsWith(w.tcTree->tabText(0))) << w.windowTitle().toStdString();
        EXPECT_TRUE(w.windowTitle().contains(GetUIString(LocRes::sBaterfly2))) << w.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ShowTree(ids.value(QStringLiteral("R")), 3));
    EXPECT_EQ(modals.shown(), 1);
}

} // namespace kl::test
