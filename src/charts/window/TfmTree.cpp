/*
 * Runs the chart window, in which a tab pairs a chart object with a page showing the HTML drawn
 * from it. NewChartTab sets up a tab's data, buildTab fills the chart object from the databases,
 * writeTabPage draws it into the tab's folder, and the page load ends in onPageLoaded, which fits
 * and scrolls the page. Switching tabs goes through tcTreeChange, which reads saved tables back
 * before it loads the page again. The flags buildingTab_, chainRunning_ and closeAfterChain_ keep
 * building, storing and closing from getting in each other's way. Zoom, editing and export
 * commands are passed on to helper objects.
 */
#include "charts/window/TfmTree.h"
#include "charts/window/TreeCommands.h"
#include "charts/window/TreeEditing.h"
#include "charts/window/TreeExports.h"
#include "charts/window/TreeRibbon.h"

#include "charts/engine/NodeSnapshots.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/engine/TemplateRow.h"
#include "charts/export/ChartCommand.h"
#include "charts/window/Background.h"
#include "charts/window/ChartPage.h"
#include "charts/window/DragStore.h"
#include "charts/window/PageFit.h"
#include "charts/window/PageLink.h"
#include "charts/window/TfmScale.h"
#include "charts/window/TreeWindowParts.h"
#include "charts/templates/ShowTreeSetup.h"
#include "charts/templates/TemplateStore.h"
#include "charts/templates/TfmTempl.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/ui/BrowserStart.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/FolderUtils.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "editors/person/ShowPers.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/text/ScriptCall.h"
#include "platform/shell/BrowserKind.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kl::charts {

namespace {

// The static is created on the first call, so a factory can be set before any window exists,
// whatever the order of static initialisation. While it is empty, newPage falls back to
// makeBrowserChartPage.
std::function<ChartPage*(QWidget*)>& pageFactory()
{
    static std::function<ChartPage*(QWidget*)> factory;
    return factory;
}

constexpr int kHelpContext = 1034;

// Scrolls a person's card (a card chart's card group, else the person's link:
// the butterfly's card, the fan's sector) to the middle of the view; to (x, y)
// when the page has none or holds it folded (a folded card draws nothing yet
// and has no place the page could tell).
const char* const kScrollToCard =
    "(function (id, x, y) { var e = document.getElementById('N' + id);"
    " if (e && e.hasAttribute('data-card')) { window.scrollTo(x, y); return; }"
    " if (!e) { var a = document.getElementsByTagName('a');"
    "  for (var i = 0; i < a.length && !e; ++i)"
    "   if ((a[i].getAttribute('xlink:href') || a[i].getAttribute('href')) === 'PERS_' + id) e = a[i]; }"
    " if (!e) { window.scrollTo(x, y); return; }"
    " var r = e.getBoundingClientRect(), d = document.documentElement;"
    " window.scrollTo(Math.round(window.scrollX + r.left + (r.width - d.clientWidth) / 2),"
    "  Math.round(window.scrollY + r.top + (r.height - d.clientHeight) / 2)); })";

// Scrolls to (x, y), unless the root's card (its middle at (cx, cy), w by h,
// page pixels) would then be out of view: then the card comes to the middle.
const char* const kScrollKeepingRoot =
    "(function (x, y, cx, cy, w, h) { window.scrollTo(x, y); var d = document.documentElement;"
    " var l = cx - w / 2 - window.scrollX, t = cy - h / 2 - window.scrollY;"
    " if (l >= 0 && t >= 0 && l + w <= d.clientWidth && t + h <= d.clientHeight) return;"
    " window.scrollTo(Math.round(cx - d.clientWidth / 2), Math.round(cy - d.clientHeight / 2)); })";

} // namespace

namespace tree_window {

QAction* command(QWidget* owner, const char* name, const QStringList& icons, const char* mark,
                 const QKeySequence& key)
{
    QAction* a = chartCommand(owner, name, icons, mark);
    // An empty key leaves the action as chartCommand made it.
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

QString kindName(int kind)
{
    // The names the main window's chart menu gives the kinds.
    static const LocRes keys[] = {LocRes::sGraph0, LocRes::sGraph1, LocRes::sGraph2,
                                  LocRes::sGraph3, LocRes::sPieChat2, LocRes::sBaterfly2};
    return kind >= 0 && kind <= 5 ? GetUIString(keys[kind]) : QString();
}

// A tab's text: an ampersand of a name is shown as it stands, not taken as
// the mark of a shortcut key.
QString tabCaption(const QString& displayName, int kind)
{
    // "A & B" becomes "A && B" followed by the kind. The replacement covers the kind's name as
    // well, and showWindowTitle turns the doubled marks back.
    return QString(displayName.simplified() + QStringLiteral(" - ") + kindName(kind))
        .replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QIcon kindIcon(int kind)
{
    static const char* marks[] = {"A", "A+", "R", "T", "F", "B"};
    static const QColor colours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0x2e, 0x7d, 0x32), QColor(0x6a, 0x1b, 0x9a),
                                     QColor(0x15, 0x65, 0xc0), QColor(0xe6, 0x51, 0x00), QColor(0xad, 0x14, 0x57)};
    // An unknown kind takes the badge of kind 3, which keeps the index inside both tables.
    const int k = kind >= 0 && kind <= 5 ? kind : 3;
    return ui::badgeIcon(QString::fromLatin1(marks[k]), colours[k]);
}

// Both accessors give null while their database is closed, so callers test the pointer and need
// not ask the connection again.
db::Connection* project() { return dmMain && dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr; }
db::Connection* master() { return dmMain && dmMain->ADOConnectionM.isOpen() ? &dmMain->ADOConnectionM : nullptr; }

bool russianUi()
{
    // Decides which name columns the template gallery reads: CAT_NAME and TEMPL_NAME for these two
    // codes, the _EN columns for the rest.
    const QString lang = GetLangCode();
    return lang == QLatin1String("RU") || lang == QLatin1String("UA");
}

} // namespace tree_window

using namespace tree_window;

bool chartKindAvailable(int kind) { return kind >= 0 && kind <= 5; }

// Kinds 0 to 3 share PedigreeChart and its tables; 4 is drawn by FanChart and 5 by ButterflyChart.
bool cardChartKind(int kind) { return kind >= 0 && kind <= 3; }

// A tab has a slot for each of the three chart classes, and only the one matching TreeType counts.
// A tab with a pedigree whose TreeType is 4 is therefore not built until it has a fan. caption and
// titleHeight choose in the same way and give an empty text or 0 when that object does not exist.
bool ChartTab::built() const
{
    switch (data.TreeType) {
    case 4: return fan != nullptr;
    case 5: return butterfly != nullptr;
    default: return pedigree != nullptr;
    }
}

QString ChartTab::caption() const
{
    switch (data.TreeType) {
    case 4: return fan ? fan->caption : QString();
    case 5: return butterfly ? butterfly->caption : QString();
    default: return pedigree ? pedigree->caption : QString();
    }
}

int ChartTab::titleHeight() const
{
    switch (data.TreeType) {
    case 4: return fan ? fan->TitleHeight : 0;
    case 5: return butterfly ? butterfly->TitleHeight : 0;
    default: return pedigree ? pedigree->TitleHeight : 0;
    }
}

// Affects only pages made after this call; existing tabs keep theirs.
void TfmTree::setPageFactory(std::function<ChartPage*(QWidget*)> factory) { pageFactory() = std::move(factory); }

TfmTree::TfmTree(QWidget* parent)
    : QDialog(parent)
    , ribbon_(std::make_unique<TreeRibbon>(*this))
    , commands_(std::make_unique<TreeCommands>(*this))
    , exports_(std::make_unique<TreeExports>(*this))
    , editing_(std::make_unique<TreeEditing>(*this))
{
    setObjectName(QStringLiteral("fmTree"));
    // A window of its own, not a dialog over the main window: the task bar
    // lists it under its chart's name, so that a minimised chart window,
    // which holds the program while it is open, is found again.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    ribbon_->buildUi();
    LocalizeCaptions();
}

void TfmTree::showWindowTitle()
{
    // The current chart's tab caption (person and kind) before the window's name.
    const int index = tcTree->currentIndex();
    // The tab text carries doubled ampersands, which a window title would show as they are.
    // Without a tab the index is -1, and the title is the window's name alone.
    const QString chart = index >= 0 ? QString(tcTree->tabText(index)).replace(QStringLiteral("&&"), QStringLiteral("&")) : QString();
    const QString name = GetUIString(LocRes::sViewTree);
    setWindowTitle(chart.isEmpty() ? name : chart + QStringLiteral(" - ") + name);
    setWindowIcon(index >= 0 ? tcTree->tabIcon(index) : kindIcon(3));
}

TfmTree::~TfmTree()
{
    // Pages go with their widgets; answers arriving later find no window.
    tabs_.clear();
}

// The page's signals are tied to the page, not to a tab record. tabOfPage looks the record up when
// the signal arrives, so a load that ends after its record has gone finds none and is dropped.
ChartPage* TfmTree::newPage()
{
    ChartPage* page = pageFactory() ? pageFactory()(tcTree) : makeBrowserChartPage(tcTree);
    page->setParent(this);
    QPointer<TfmTree> self(this);
    // Only Proceed lets the page navigate. A person link is cancelled as a navigation and becomes
    // a call of onPersonLink. The rule holds the window through a QPointer, because the page may
    // still ask while the window is being destroyed.
    page->setNavigationRule([self](const QUrl& url) {
        const PageLink link = classifyPageLink(url);
        if (link.action == PageLink::Person && self) {
            // Taken now, since the pointer may have moved on by the time the timer fires.
            const QPoint at = QCursor::pos();
            // Leave the navigation first; the menu opens from the event loop.
            QTimer::singleShot(0, self, [self, id = link.persId, at] {
                if (self)
                    self->onPersonLink(id, at);
            });
        }
        return link.action == PageLink::Proceed;
    });
    connect(page, &ChartPage::loaded, this, [this, page] {
        if (ChartTab* t = tabOfPage(page))
            onPageLoaded(t);
    });
    connect(page, &ChartPage::menuRequested, this, [this](const QPoint& at) { pmTree->popup(at); });
    return page;
}


bool TfmTree::start(int persId, int kind)
{
    const MainState& ms = mainState();
    gbHeader->setVisible(ms.ShowHeaderTree);
    showHeaderPicture(ms.HeaderImageTree);
    // Read before the gallery and the tab are made, because both take their template from these
    // settings.
    settings = readChartSettings(master(), kind);
    FillTemplateGallery(settings.options.TemplID, kind);
    return NewChartTab(kind, persId, settings.options);
}

// Refills the gallery with one group per template category, then ticks templId. Kind 4 reads
// TEMPL_C and the other kinds TEMPL, so the gallery must be filled again whenever the window
// crosses between the fan and another kind; tcTreeChange does this. Without a master database the
// gallery stays empty.
void TfmTree::FillTemplateGallery(int templId, int kind)
{
    giTempl->beginUpdate();
    giTempl->clearGroups();
    db::Connection* m = master();
    if (m) {
        const bool ru = russianUi();
        const bool fan = kind == 4;
        if (fan && !m->tableExists(QStringLiteral("TEMPL_C"))) {
            // This early way out has to end the update as well, or the gallery would stay inside
            // beginUpdate.
            giTempl->endUpdate();
            return;
        }
        const QString table = fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
        db::Statement cats(*m, QStringLiteral("SELECT DISTINCT %1 AS CAT_NAME, C.SORT_NO FROM %2 AS T INNER JOIN CATEGORY "
                                              "AS C ON T.CAT_ID = C.CAT_ID ORDER BY C.SORT_NO")
                                   .arg(ru ? QStringLiteral("C.CAT_NAME") : QStringLiteral("C.CAT_NAME_EN"), table));
        QStringList headers;
        while (cats.step()) {
            // headers mirrors the gallery's groups: the position of a name in this list is the
            // group number later passed to addItem. Both must grow together.
            headers << cats.text(0);
            giTempl->addGroup(cats.text(0));
        }
        // A table without the picture column selects NULL in its place, so the column numbers read
        // below stay the same and the item merely gets no picture data.
        const bool hasImage = m->columnExists(table, QStringLiteral("TEMPL_IMAGE"));
        db::Statement rows(*m, QStringLiteral("SELECT T.TEMPL_ID, %1, %2, %3 FROM %4 AS T INNER JOIN CATEGORY AS C ON "
                                              "T.CAT_ID = C.CAT_ID ORDER BY %5")
                                   .arg(ru ? QStringLiteral("T.TEMPL_NAME") : QStringLiteral("T.TEMPL_NAME_EN"),
                                        ru ? QStringLiteral("C.CAT_NAME") : QStringLiteral("C.CAT_NAME_EN"),
                                        hasImage ? QStringLiteral("T.TEMPL_IMAGE") : QStringLiteral("NULL"), table,
                                        templateListOrder(*m, fan)));
        // Rows that match no category before the first match go to the last group: with three
        // headers that is group 2. With no headers it is -1, and such rows are skipped.
        int group = static_cast<int>(headers.size()) - 1;
        while (rows.step()) {
            // The last group of the row's category; else the previous row's.
            const int match = static_cast<int>(headers.lastIndexOf(rows.text(2)));
            if (match >= 0)
                group = match;
            if (group < 0)
                continue;
            ui::IconGallery::Item item;
            item.tag = static_cast<int>(rows.int64(0));
            item.caption = rows.text(1);
            item.encoded = rows.value(3).toByteArray();
            item.icon = ui::badgeIcon(QStringLiteral("T"), QColor(0x3a, 0x6e, 0xa5), {QSize(60, 40)});
            giTempl->addItem(group, item);
        }
    }
    giTempl->endUpdate();
    // Only a finished gallery can select: its rows are laid out at the end of the update.
    giTempl->checkTag(templId);
}

ChartTab* TfmTree::current() const
{
    const int i = tcTree->currentIndex();
    return tab(i);
}

int TfmTree::tabCount() const { return tcTree->count(); }

// Finds the record by the page's widget and not by position, so the order of tabs_ need not follow
// the tab bar. An index outside the bar, such as the -1 of an empty one, gives null.
ChartTab* TfmTree::tab(int index) const
{
    if (index < 0 || index >= tcTree->count())
        return nullptr;
    QWidget* w = tcTree->widget(index);
    for (const auto& t : tabs_)
        if (t->page && t->page->widget() == w)
            return t.get();
    return nullptr;
}

ChartTab* TfmTree::tabOfPage(ChartPage* page) const
{
    for (const auto& t : tabs_)
        if (t->page == page)
            return t.get();
    return nullptr;
}

// Brings the chart object for the tab's TreeType up to date. With withData the object is made anew
// and reads the project; without it an existing object is kept, and only template, layout and
// background are renewed. It returns false for an unknown kind or a closed project. No page is
// drawn here: writeTabPage or renderTab has to follow.
bool TfmTree::buildTab(ChartTab& t, bool withData)
{
    TTabData& d = t.data;
    // Filled on every call, since a connection may have closed or a setting changed since the last
    // build.
    t.ctx.project = project();
    t.ctx.master = master();
    // The context points into the tab itself. Tabs live behind unique_ptr, so this address holds
    // when tabs_ grows or another entry is erased.
    t.ctx.tab = &d;
    t.ctx.dates = mainState().fDateCache.get();
    t.ctx.language = t.ctx.master ? GetProjectLangCode(*t.ctx.master) : QStringLiteral("EN");
    t.ctx.LineStyle = settings.LineStyle;
    t.ctx.VShift = settings.VShift;
    t.ctx.Radius = settings.Radius;
    t.ctx.foldCardsFrom = foldCardsFrom;
    if (!chartKindAvailable(d.TreeType) || !t.ctx.project)
        return false;
    const QString bgrFolder = QDir(dataDir()).filePath(QStringLiteral("BGR"));
    if (d.TreeType == 4) {
        // The fan draws with a fan template (TEMPL_C), which also holds its background.
        if (t.ctx.master) {
            try {
                t.ctx.templ = TemplateRow::loadFan(*t.ctx.master, d.TemplID);
            } catch (const Error&) {
                // The fallback number is stored in the tab, so the later gallery tick shows the
                // template really used. If this one cannot be loaded either, the error goes on to
                // the caller.
                d.TemplID = 1;
                t.ctx.templ = TemplateRow::loadFan(*t.ctx.master, d.TemplID);
            }
        }
        // A change of template alone keeps the fan's data; only a missing fan or a request for
        // data builds it again.
        if (!t.fan || withData) {
            t.fan = std::make_unique<FanChart>(t.ctx);
            t.fan->BuildFanChart();
        }
        // Set before the background is loaded, whose title height depends on the number of title
        // lines. It runs for a kept fan too, because the lines come from the template.
        t.fan->TitleLines = t.ctx.templ.titleLines();
        LoadBackground(d, t.ctx.templ, *t.ctx.project, bgrFolder,
                       GetTitleHeight(false, t.ctx.templ.SHOW_TITLE, t.ctx.templ.TITLE_FONT_SIZE,
                                      static_cast<int>(t.fan->TitleLines.size())));
        return true;
    }
    if (t.ctx.master) {
        try {
            t.ctx.templ = TemplateRow::load(*t.ctx.master, d.TemplID);
        } catch (const Error&) {
            // A template that went away: the built-in one.
            d.TemplID = 76;
            t.ctx.templ = TemplateRow::load(*t.ctx.master, d.TemplID);
        }
        t.ctx.cardFields = loadCardFields(*t.ctx.master);
    }
    if (d.TreeType == 5) {
        if (!t.butterfly || withData) {
            // A new butterfly shows every partner in the stored order; a
            // rebuild keeps the partner the user chose in the settings.
            if (!t.butterfly) {
                d.PartnerMode = 2;
                d.PartnerID = -1;
            }
            t.butterfly = std::make_unique<ButterflyChart>(t.ctx);
            // The bar runs over the persons of the three tables as their data is read.
            ButterflyChart* chart = t.butterfly.get();
            // The total is counted again at each call, so the maximum follows the tables: 40
            // nodes, 10 children and 25 families make 75. It is kept at 1 or more because
            // QProgressBar shows a busy indicator for a range of 0 to 0. The value is capped at
            // the maximum. The event processing at the end holds back mouse and key input only, so
            // timers and other signals can still run in the middle of a build.
            chart->progress = [this, chart](qint64 done) {
                const qint64 total = qint64(chart->dxNodesT5.size()) + qint64(chart->dxChildsT5.size())
                                     + qint64(chart->dxFamsT5.size());
                pbMain->setMaximum(static_cast<int>(std::clamp<qint64>(total, 1, std::numeric_limits<int>::max())));
                pbMain->setValue(static_cast<int>(std::min<qint64>(done, pbMain->maximum())));
                pbMain->show();
                // The bar is drawn; the user's input waits for the end of the build.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            };
            // Hides the bar when the block is left, also when the build throws.
            struct HideBar {
                QProgressBar* bar;
                ~HideBar() { bar->hide(); }
            } hide{pbMain};
            t.butterfly->BuildButterfly();
            // The callback holds plain pointers to the chart and the window and is meant for this
            // build alone; cleared, it cannot move the bar during later work on the chart.
            chart->progress = nullptr;
        }
        // Runs for kept data too, so a new template or setting is laid out without reading the
        // project again.
        t.butterfly->LayoutTreeT5();
        LoadBackground(d, t.ctx.templ, *t.ctx.project, bgrFolder,
                       GetTitleHeight(false, t.ctx.templ.SHOW_TITLE, t.ctx.templ.TITLE_FONT_SIZE,
                                      static_cast<int>(t.butterfly->TitleLines.size())));
        return true;
    }
    if (!t.pedigree || withData)
        t.pedigree = std::make_unique<PedigreeChart>(t.ctx);
    // Branches are loaded together with the data only; a redraw works on those already in the
    // chart's tables.
    if (withData)
        t.pedigree->LoadBranches();
    t.pedigree->BuildPedigree(d.TemplID, d.PersID, withData);
    LoadBackground(d, t.ctx.templ, *t.ctx.project, bgrFolder, t.pedigree->TitleHeight);
    return true;
}

// Draws the tab's page and, with snapshots, also saves the tables for tcTreeChange to read back
// later. The chart object is used without a test, so buildTab must have returned true before. The
// order differs by kind: the pedigree is saved before it is drawn, the fan and the butterfly
// after.
void TfmTree::writeTabPage(ChartTab& t, bool snapshots)
{
    const TTabData& d = t.data;
    switch (d.TreeType) {
    case 4:
        // Saved as drawn: the page leaves out an outermost ring without persons.
        t.fan->RenderFanChart(d.TemplID);
        if (snapshots)
            saveFanSnapshot(t.fan->dxMemData, d.Folder);
        break;
    case 5:
        // A page adds its title to the canvas: every page starts from a fresh layout.
        t.butterfly->LayoutTreeT5();
        // Taken between layout and drawing, while the canvas does not yet contain the title.
        t.layoutCanvas = QSize(d.CanvasWidth, d.CanvasHeight);
        t.butterfly->RenderButterfly(d.TemplID);
        if (snapshots)
            saveButterflySnapshots(*t.butterfly, t.ctx.cardFields, d.Folder);
        break;
    default:
        if (snapshots)
            saveSnapshots(t.pedigree->tables(), t.ctx.cardFields, d.Folder);
        t.pedigree->RenderPedigree(d.TemplID);
        break;
    }
    showTemplateCaption(t);
}

void TfmTree::showTemplateCaption(const ChartTab& t)
{
    // The engine's "Template: <name>", named as the gallery beside it names
    // the template; before a first drawing the group's own caption.
    const QString caption = t.caption();
    ribbon->group(QStringLiteral("grTemplate"))
        ->setCaption(caption.isEmpty() ? GetUIString(LocRes::sChartTemplate) : caption);
}

// Draws again from the tables in memory and leaves the saved snapshots as they are. loadSerial
// counts the loads asked for; onPageLoaded copies it to placedSerial, so the two differ while a
// requested page has not been placed.
void TfmTree::renderTab(ChartTab& t)
{
    writeTabPage(t, false);
    ++t.loadSerial;
    t.page->loadFile(QDir(t.data.Folder).filePath(QStringLiteral("output_1.html")));
}

// Makes the record, its folder and its page, builds the chart, and only then adds the tab to the
// bar and selects it. A folder that cannot be made is reported to the user and gives false; an
// error while building is passed on as an exception.
bool TfmTree::NewChartTab(int kind, int persId, const TChartOptions& options)
{
    // Raised before anything can fail, so a folder number is not used twice in one window and
    // FormClose can walk from 1 to TabCounter.
    ++TabCounter;
    auto t = std::make_unique<ChartTab>();
    TTabData& d = t->data;
    try {
        d.Folder = chartTabFolder(TabCounter);
    } catch (const Error& e) {
        ui::messageBox(e.message(), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, this);
        return false;
    }
    {
        // A new tab starts outside edit mode. The signals are blocked so that this change made by
        // code is not taken for the user leaving that mode.
        QSignalBlocker block(bnEditMode);
        bnEditMode->setChecked(false);
    }
    d.TreeType = kind;
    d.TemplID = options.TemplID;
    d.PersID = persId;
    d.Scale = options.Scale;
    d.SizeLineIndex = -1;
    d.applyOptions(options);
    ui::WaitScope wait;
    if (db::Connection* p = project()) {
        db::Statement who(*p, QStringLiteral("SELECT DISPLAY_NAME, SEX FROM PERS WHERE PERS_ID = ?"));
        who.bind(1, persId);
        if (who.step()) {
            d.DisplayName = who.text(0);
            d.Sex = who.text(1);
        }
        // Looks for a stored session of the same person and kind. Its canvas size goes along with
        // the id, and an id above 0 makes updateStatus show statusPanel1.
        const DragSessionRow s = findDragSession(*p, persId, kind);
        d.SessionID = s.id;
        d.SessionCanvasW = s.canvasW;
        d.SessionCanvasH = s.canvasH;
    }
    if (db::Connection* m = master(); m && mainState().fProjectID > 0) {
        const QVariant file = m->scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"),
                                        {{{}, mainState().fProjectID}});
        d.ProjectFile = file.isValid() && !file.isNull() ? file.toString() : QStringLiteral("-");
    }
    t->page = newPage();
    // The reference stays valid after the next line: push_back moves the pointer, not the ChartTab
    // it points to.
    ChartTab& tab = *t;
    tabs_.push_back(std::move(t));
    setZoomControls(d.Scale);
    bool built = false;
    try {
        built = buildTab(tab, true);
        if (built)
            writeTabPage(tab, true);
    } catch (...) {
        // The record is in tabs_ but the tab bar has no entry for it yet, so only the list needs
        // putting back before the error goes on.
        tabs_.pop_back();
        throw;
    }
    // Set before addTab, because the first page added to an empty QTabWidget already changes the
    // current index. While it is set, tcTreeChange leaves the freshly built tables alone and reads
    // no snapshots.
    buildingTab_ = true;
    const int index = tcTree->addTab(tab.page->widget(), kindIcon(kind), tabCaption(d.DisplayName, kind));
    tcTree->setTabToolTip(index, ui::plainToolTip(d.DisplayName));
    // The tab's own selection loads no snapshots: the tables are fresh.
    tcTree->setCurrentIndex(index);
    tcTreeChange(index);
    buildingTab_ = false;
    updateStatus(tab);
    return true;
}

void TfmTree::updateStatus(ChartTab& t)
{
    // Kind and object are both tested, because a tab can hold a chart object of another kind than
    // the one it shows. For the fan the panel is cleared.
    if (t.butterfly && t.data.TreeType == 5) {
        statusPanel0->setText(QStringLiteral("%1: %2")
                                  .arg(GetUIString(LocRes::sNumberPers))
                                  .arg(t.butterfly->personCount()));
    } else if (t.pedigree && cardChartKind(t.data.TreeType)) {
        statusPanel0->setText(QStringLiteral("%1: %2, %3: %4, %5")
                                  .arg(GetUIString(LocRes::sNumberPers))
                                  .arg(t.pedigree->tables().dxPers.size())
                                  .arg(GetUIString(LocRes::sFactNFam))
                                  .arg(t.pedigree->tables().dxFam.size())
                                  .arg(formatText(GetUIString(LocRes::sStatGenerats),
                                                  {QString::number(t.pedigree->GenerationCount)})));
    } else {
        statusPanel0->clear();
    }
    statusPanel1->setVisible(t.data.SessionID > 0);
}

// Makes the window follow the tab at this index: the tables come back from the snapshots, the page
// is loaded again, and then header, grids, gallery, zoom and status are set from the tab's data.
// The grids and the status read the tables, so the snapshots have to come first. An index without
// a record does nothing, and neither does a call while a store is running.
void TfmTree::tcTreeChange(int index)
{
    ChartTab* t = tab(index);
    if (!t)
        return;
    if (chainRunning_)
        return;
    const int kind = t->data.TreeType;
    // True only when one of the two kinds is the fan: from 4 to 5 yes, from 0 to 5 no. On the
    // first call lastKind_ is still negative and the answer is no, since start has already filled
    // the gallery.
    const bool acrossFan = lastKind_ >= 0 && ((lastKind_ == 4) != (kind == 4));
    lastKind_ = kind;
    // Checking a kind only presses it (the switch runs on a click), and lets
    // the group release the others: blocking its signals would keep two pressed.
    for (QAction* a : kindGroup->actions())
        if (a->data().toInt() == kind)
            a->setChecked(true);
    // The coming load then counts as a first one, so onPageLoaded goes to the root's card, and
    // keepScroll takes no position from a page that is still loading.
    t->pageLoaded = false;
    // data1.bin stands for the whole set of snapshots. Without it, or in the middle of a build,
    // the tables in memory are used as they are.
    if (t->built() && !buildingTab_ && QFileInfo::exists(QDir(t->data.Folder).filePath(QStringLiteral("data1.bin")))) {
        try {
            if (kind == 5)
                loadButterflySnapshots(*t->butterfly, t->data.Folder, t->data.PersID);
            else if (kind == 4)
                loadFanSnapshot(t->fan->dxMemData, t->data.Folder);
            else
                loadSnapshots(t->pedigree->tables(), t->ctx.cardFields, t->data.Folder);
        } catch (const Error&) {
            // A damaged snapshot: the tab is built again from the project.
            guarded([&] {
                // A read that failed may have left the tables half filled, so they are read from
                // the project again and the snapshots are saved anew.
                if (buildTab(*t, true))
                    writeTabPage(*t, true);
            });
        }
    }
    ++t->loadSerial;
    t->page->loadFile(QDir(t->data.Folder).filePath(QStringLiteral("output_1.html")));
    {
        QSignalBlocker block(bnEditMode);
        bnEditMode->setChecked(false);
    }
    lblInfoText->hide();
    ribbon->group(QStringLiteral("grCanvas"))->hide();
    lblHeader2->setText(t->data.DisplayName);
    lblHeader1->setText(kindName(kind));
    showHeaderLogo(kind);
    const bool pedigree = cardChartKind(kind);
    bnEditMode->setEnabled(pedigree);
    bnReset->setEnabled(pedigree);
    // The butterfly has cards to list but no branches, and the fan has neither. The panels are
    // only hidden here, not opened.
    if (pedigree || kind == 5) {
        fillNodeGrids();
        if (!pedigree)
            dpTrees->hide();
    } else {
        dpNodes->hide();
        dpTrees->hide();
    }
    // Filling the gallery also ticks the template; within the same template table the tick alone
    // is enough.
    if (acrossFan) {
        FillTemplateGallery(t->data.TemplID, kind);
    } else {
        giTempl->checkTag(t->data.TemplID);
    }
    setZoomControls(t->data.Scale);
    updateStatus(*t);
    showTemplateCaption(*t);
    showWindowTitle();
}

// The last tab cannot be closed, nor can any while a store is running. The record is looked up
// before removeTab, because afterwards the index means another tab or none.
bool TfmTree::tcTreeCanClose(int index)
{
    if (tcTree->count() <= 1 || chainRunning_)
        return false;
    ChartTab* t = tab(index);
    QWidget* w = tcTree->widget(index);
    tcTree->removeTab(index);
    if (t) {
        for (auto it = tabs_.begin(); it != tabs_.end(); ++it)
            if (it->get() == t) {
                // The folder stays until the window closes.
                tabs_.erase(it);
                break;
            }
    }
    // QTabWidget::removeTab takes the page widget out without deleting it, so that is done here,
    // once control is back in the event loop.
    w->deleteLater();
    return true;
}

namespace {

// One card of a node grid: its id, its place and its name.
struct NodeGridRow {
    // PERS_ID in the pedigree grid, NODE_ID in the butterfly grid.
    int id;
    // The variant's type decides which editor Qt opens for the cell; an int gives a spin box.
    QVariant x, y;
    QString name;
};

// A place as the grid's spin editor holds it.
int toSpinValue(qint64 v)
{
    // A plain cast could turn a large place into a wrong one: 3000000000 becomes 2147483647 here.
    return static_cast<int>(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// One group row per level, its cards in table order under it.
void fillNodeGrid(QTreeWidget* grid, const std::map<int, std::vector<NodeGridRow>>& levels)
{
    grid->clear();
    const QString level = GetUIString(LocRes::sLevel);
    // The map runs in ascending order of its keys, so the groups appear by level number, negative
    // ones first.
    for (const auto& [no, cards] : levels) {
        auto* group = new QTreeWidgetItem(grid);
        // Five cards on level 2 read as the level word followed by ": 2 (5)".
        group->setText(0, QStringLiteral("%1: %2 (%3)").arg(level).arg(no).arg(cards.size()));
        // Without the selectable and editable flags a group row serves as a heading only.
        group->setFlags(Qt::ItemIsEnabled);
        grid->setFirstColumnSpanned(grid->indexOfTopLevelItem(group), QModelIndex(), true);
        for (const NodeGridRow& n : cards) {
            auto* row = new QTreeWidgetItem(group);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            // The id is kept beside the visible text, since the columns themselves show only place
            // and name.
            row->setData(0, Qt::UserRole, n.id);
            row->setData(0, Qt::EditRole, n.x);
            row->setData(1, Qt::EditRole, n.y);
            row->setText(2, n.name);
            row->setToolTip(2, ui::plainToolTip(n.name));
        }
    }
    grid->expandAll();
    for (int c = 0; c < 2; ++c)
        grid->resizeColumnToContents(c);
}

} // namespace

// Fills the grid that fits the current tab from the tables in memory. All three grids are emptied
// first, so the ones not in use keep no rows of another tab. Their signals are blocked meanwhile,
// because filling a cell would otherwise look like an edit by the user.
void TfmTree::fillNodeGrids()
{
    ChartTab* t = current();
    QSignalBlocker b1(grdNodes), b2(grdTrees), b3(grdNodesT5);
    grdNodes->clear();
    grdNodesT5->clear();
    grdTrees->setRowCount(0);
    if (t && t->data.TreeType == 5 && t->butterfly) {
        std::map<int, std::vector<NodeGridRow>> levels;
        for (const ButterflyRow& n : t->butterfly->dxNodesT5)
            levels[n.LEVEL_NO].push_back({n.NODE_ID, toSpinValue(n.X), toSpinValue(n.Y), n.person.PERSON_NAME});
        fillNodeGrid(grdNodesT5, levels);
        pcNodes->setCurrentWidget(grdNodesT5);
        return;
    }
    pcNodes->setCurrentWidget(grdNodes);
    if (!t || !t->pedigree)
        return;
    const NodeTables& nodes = t->pedigree->tables();
    std::map<int, std::vector<NodeGridRow>> levels;
    for (const PersNode& n : nodes.dxPers)
        levels[n.LEVEL].push_back({n.PERS_ID, n.X2, n.Y2, n.PERSON_NAME});
    fillNodeGrid(grdNodes, levels);
    grdTrees->setRowCount(static_cast<int>(nodes.dxTree.size()));
    // Row i of the grid shows dxTree[i]; the two orders have to stay the same.
    for (int i = 0; i < static_cast<int>(nodes.dxTree.size()); ++i) {
        const TreeRow& r = nodes.dxTree[i];
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(r.SHOW_PARENT ? Qt::Checked : Qt::Unchecked);
        grdTrees->setItem(i, 0, check);
        auto* name = new QTableWidgetItem(r.PERS_NAME);
        name->setFlags(Qt::ItemIsEnabled);
        grdTrees->setItem(i, 1, name);
    }
    grdTrees->resizeColumnsToContents();
}

// Fits and scrolls a page that has just finished loading. A page of a tab in the background is
// ignored, because tcTreeChange loads it again when its tab is selected. The calls to the page
// must keep their order: size and zoom first, then the scroll position that depends on them.
void TfmTree::onPageLoaded(ChartTab* t)
{
    if (t != current() || !t->built())
        return;
    PageFitInput in;
    in.view = t->page->viewSize();
    in.titleHeight = t->titleHeight();
    in.wholeChart = bnScPageWidth->isChecked();
    // Has to be read before pageLoaded is set at the end of this method.
    in.firstLoad = !t->pageLoaded;
    in.pedigree = cardChartKind(t->data.TreeType);
    if (const PersNode* root = in.pedigree ? t->pedigree->tables().pers(t->data.PersID) : nullptr) {
        in.rootFound = true;
        // The card's left and top edge in chart units; title, background shift and zoom are not
        // yet part of it.
        in.rootX = root->X2 + root->OFFSET_X;
        in.rootY = root->Y2 + root->OFFSET_Y;
    }
    in.cardWidth = t->ctx.templ.CARD_WIDTH;
    in.cardHeight = t->ctx.templ.CARD_HEIGHT;
    const PageFitResult r = fitLoadedPage(t->data, in);
    if (r.scrollSet)
        scrollPos_ = QPoint(r.scrollX, r.scrollY);
    for (const QString& call : r.calls)
        t->page->run(call);
    // The place is taken once the page has its final size and zoom: a first
    // load of any kind goes to the root's card as the page shows it, a
    // redraw back to where the user was.
    if (in.firstLoad) {
        // Without the card, the root's place in the tables, else the page's origin.
        const QPoint fallback = r.scrollSet ? scrollPos_ : QPoint();
        // Forgets the root place of an earlier page, so that two different charts are not compared
        // at a later load.
        scrollRoot_.reset();
        t->page->run(text::scriptCall(QString::fromLatin1(kScrollToCard), {t->data.PersID, fallback.x(), fallback.y()}));
    } else {
        // A new template moves the cards: the view keeps its place relative
        // to the root's card, and shows the card wherever the new layout put it.
        const std::optional<QPoint> root = rootOnPage(*t);
        // If the root's card moves from x 400 to 460 while the view stood at 100, the view goes to
        // 160 and the card keeps its place on the screen. Without an earlier root place the
        // position is used as it is.
        if (root && scrollRoot_)
            scrollPos_ += *root - *scrollRoot_;
        scrollRoot_ = root;
        if (root) {
            // rootOnPage has already applied the zoom, but the template's card size has not: a
            // card 200 wide is 100 page pixels at 50 %.
            const double k = t->data.Scale / 100.0;
            t->page->run(text::scriptCall(QString::fromLatin1(kScrollKeepingRoot),
                                          {scrollPos_.x(), scrollPos_.y(), root->x(), root->y(),
                                           static_cast<int>(std::lround(t->ctx.templ.CARD_WIDTH * k)),
                                           static_cast<int>(std::lround(t->ctx.templ.CARD_HEIGHT * k))}));
        } else {
            t->page->run(QStringLiteral("window.scrollTo(%1, %2)").arg(scrollPos_.x()).arg(scrollPos_.y()));
        }
    }
    if (r.showSize)
        statusPanel2->setText(QStringLiteral("%1 x %2 px").arg(r.sizeW).arg(r.sizeH));
    // Set only after the scroll calls have been sent, so keepScroll and resizeEvent leave the page
    // alone until then.
    t->pageLoaded = true;
    t->placedSerial = t->loadSerial;
    // Comes after pageLoaded is set, as resizeEvent too asks for this fit only on a loaded page.
    if (in.wholeChart)
        ApplyScale(0);
}


// A running store puts the close off, edit mode asks first, and otherwise FormClose does the last
// work. Answering Yes starts the store; when it ends, setChainRunning calls close again, and this
// second pass finds edit mode off and asks nothing. No closes without storing, and Cancel keeps
// the window and edit mode as they are.
void TfmTree::closeEvent(QCloseEvent* event)
{
    if (chainRunning_) {
        // The store is under way: close once it has ended.
        closeAfterChain_ = true;
        event->ignore();
        return;
    }
    if (bnEditMode->isChecked()) {
        ui::Task task;
        task.caption = GetUIString(LocRes::sConfirmation);
        task.title = GetUIString(LocRes::sEnableDisignMode);
        task.text = GetUIString(LocRes::sConfirmTreeExit);
        task.buttons = ui::Button::Yes | ui::Button::No | ui::Button::Cancel;
        task.icon = ui::Icon::Information;
        const ui::Button answer = ui::taskDialog(task, this);
        if (answer == ui::Button::Cancel) {
            event->ignore();
            return;
        }
        {
            QSignalBlocker block(bnEditMode);
            bnEditMode->setChecked(false);
        }
        if (answer == ui::Button::Yes) {
            // Set before the call, so that a store which ends before bnEditModeClick returns
            // already finds the wish to close.
            closeAfterChain_ = true;
            bnEditModeClick(false);
            if (chainRunning_) {
                event->ignore();
                return;
            }
            // Nothing to store (no page): close at once.
            closeAfterChain_ = false;
        }
    }
    FormClose();
    QDialog::closeEvent(event);
}

// Saves the current tab's branches and settings and removes the window's folders. closed_ makes a
// second call do nothing, so a repeated close event neither writes nor deletes again.
void TfmTree::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    ChartTab* t = current();
    guarded([&] {
        // Branches belong to the card charts alone, and writing them needs the project to be open
        // still.
        if (t && t->pedigree && cardChartKind(t->data.TreeType) && project())
            writeBranches(*project(), t->data.PersID, t->pedigree->tables().dxTree);
    });
    guarded([&] {
        if (t)
            writeChartSettings(t->data, settings, bnScPageWidth->isChecked());
    });
    // The window's own tab folders go; other programs' and windows' stay.
    for (int n = 1; n <= TabCounter; ++n) {
        const QString folder = QDir(outputRunFolder()).filePath(QStringLiteral("tab%1").arg(n));
        if (QFileInfo::exists(folder))
            DeleteFolder(folder);
    }
}

void TfmTree::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ChartTab* t = current();
    // Before the first load ends there is nothing to fit; onPageLoaded then does it with the size
    // the view has by that time.
    if (t && t->pageLoaded && bnScPageWidth->isChecked())
        ApplyScale(0);
}

void TfmTree::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed even when no help service is set, so it does not travel on to the parent.
    if (event->key() == Qt::Key_F1) {
        if (editorServices().showHelp)
            editorServices().showHelp(kHelpContext);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Brackets a store that ends later than the call that began it. True locks the commands, the
// gallery and the tab bar, so the chart cannot change underneath it; false frees them and carries
// out a close that was asked for meanwhile. Each true needs its false, or the wait cursor and the
// lock remain.
void TfmTree::setChainRunning(bool running)
{
    chainRunning_ = running;
    for (QAction* a : {bnEditMode, bnReset, bnExportImage, bnExportVisio, bnExportHTML, bnExportHTML2, bnPrint, bnSetup})
        a->setEnabled(!running);
    giTempl->setEnabled(!running);
    tcTree->tabBar()->setEnabled(!running);
    if (running) {
        ui::WaitCursor::start();
        return;
    }
    ui::WaitCursor::stop();
    if (closeAfterChain_) {
        // Cleared before close, which runs closeEvent at once. Edit mode is switched off for the
        // same reason: closeEvent would otherwise ask its question again.
        closeAfterChain_ = false;
        bnEditMode->setChecked(false);
        close();
    }
}
// To be called before a redraw, while the old page is shown and the tables still hold the old
// layout. Scroll position and root place must belong to the same layout, because onPageLoaded
// works with the difference between the old and the new root place. If the page is not loaded, the
// earlier values stay.
void TfmTree::keepScroll(const ChartTab& t)
{
    if (t.pageLoaded && t.page) {
        scrollPos_ = t.page->scrollPosition();
        scrollRoot_ = rootOnPage(t);
    }
}
// Gives the middle of the root's card in page pixels. With X2 100, offset 20 and a card 200 wide
// the middle is at 220, which a zoom of 50 % makes 110. The fan and the butterfly give no value,
// and neither does a root that is not in the tables.
std::optional<QPoint> TfmTree::rootOnPage(const ChartTab& t)
{
    const PersNode* root = cardChartKind(t.data.TreeType) && t.pedigree ? t.pedigree->tables().pers(t.data.PersID) : nullptr;
    if (!root)
        return std::nullopt;
    double x = root->X2 + root->OFFSET_X + t.ctx.templ.CARD_WIDTH / 2.0;
    double y = root->Y2 + root->OFFSET_Y + t.titleHeight() + t.ctx.templ.CARD_HEIGHT / 2.0;
    // The background's shift is in chart units, so it is added before the zoom: with XG 30 the 220
    // above becomes 250, and 125 on the page.
    if (t.data.Back.Enabled) {
        x += t.data.Back.XG;
        y += t.data.Back.YG;
    }
    return QPoint(static_cast<int>(std::lround(x * t.data.Scale / 100.0)),
                  static_cast<int>(std::lround(y * t.data.Scale / 100.0)));
}

// Compares addresses only and does not look into t, so it may be asked about a record that has
// already been deleted.
bool TfmTree::holdsTab(const ChartTab* t) const
{
    return std::any_of(tabs_.begin(), tabs_.end(), [t](const std::unique_ptr<ChartTab>& tab) { return tab.get() == t; });
}

// Puts a newly built record in the place of the current tab's. old has to be the current tab,
// because caption and icon are set at the current index. fresh must already hold the page shown
// there, since tcTreeChange finds the record through the page's widget. If old is no longer in the
// list, nothing changes and fresh is dropped.
void TfmTree::replaceCurrentTab(ChartTab* old, std::unique_ptr<ChartTab> fresh)
{
    for (auto& slot : tabs_)
        if (slot.get() == old) {
            // The old record goes once the tab shows the new one.
            std::unique_ptr<ChartTab> previous = std::move(slot);
            slot = std::move(fresh);
            const int index = tcTree->currentIndex();
            tcTree->setTabText(index, tabCaption(slot->data.DisplayName, slot->data.TreeType));
            tcTree->setTabIcon(index, kindIcon(slot->data.TreeType));
            // The new record's tables were just built, so tcTreeChange must not read snapshots
            // over them.
            buildingTab_ = true;
            tcTreeChange(index);
            buildingTab_ = false;
            break;
        }
}

void TfmTree::LocalizeCaptions() { ribbon_->LocalizeCaptions(); }
void TfmTree::ApplyScale(int percent) { commands_->ApplyScale(percent); }
void TfmTree::bnSc250Click(int percent) { commands_->bnSc250Click(percent); }
void TfmTree::tbScaleChange(int position) { commands_->tbScaleChange(position); }
void TfmTree::bnScManualClick() { commands_->bnScManualClick(); }
void TfmTree::setZoomControls(int scale) { commands_->setZoomControls(scale); }
void TfmTree::showZoom(int zoom) { commands_->showZoom(zoom); }
void TfmTree::bnSetSizeClick(int w, int h) { commands_->bnSetSizeClick(w, h); }
void TfmTree::onPersonLink(int persId, const QPoint& at) { commands_->onPersonLink(persId, at); }
void TfmTree::bnViewPersonClick() { commands_->bnViewPersonClick(); }
void TfmTree::bnRefreshClick() { commands_->bnRefreshClick(); }
void TfmTree::bnTree1Click(int kind) { commands_->bnTree1Click(kind); }
void TfmTree::changeKind(int kind) { commands_->changeKind(kind); }
void TfmTree::giTemplClick(int templId) { commands_->giTemplClick(templId); }
void TfmTree::bnSetupClick() { commands_->bnSetupClick(); }
void TfmTree::bnTemplManageClick() { commands_->bnTemplManageClick(); }
void TfmTree::templateDeleted(int templId) { commands_->templateDeleted(templId); }
void TfmTree::bnHideHeaderClick() { commands_->bnHideHeaderClick(); }
void TfmTree::showHeaderPicture(int headerImage) { commands_->showHeaderPicture(headerImage); }
void TfmTree::showHeaderLogo(int kind) { commands_->showHeaderLogo(kind); }
// The callback is handed on and not called here; the helper decides when it runs. The same holds
// for the export and print methods below.
void TfmTree::bnEditModeClick(bool down, std::function<void()> done) { editing_->bnEditModeClick(down, std::move(done)); }
void TfmTree::bnResetClick() { editing_->bnResetClick(); }
void TfmTree::setCardPlace(int persId, int x2, int y2) { editing_->setCardPlace(persId, x2, y2); }
void TfmTree::setNodePlace(int nodeId, qint64 x, qint64 y) { editing_->setNodePlace(nodeId, x, y); }
void TfmTree::bnExportImageClick() { exports_->bnExportImageClick(); }
void TfmTree::bnExportVisioClick() { exports_->bnExportVisioClick(); }
void TfmTree::bnExportHTMLClick(bool interactive) { exports_->bnExportHTMLClick(interactive); }
void TfmTree::bnPrintClick() { exports_->bnPrintClick(); }
void TfmTree::exportSvg(const QString& fileName, std::function<void(bool ok, const QString& error)> done)
{
    exports_->exportSvg(fileName, std::move(done));
}
void TfmTree::exportBitmap(int kind, const QString& fileName, std::function<void(bool ok, const QString& error)> done)
{
    exports_->exportBitmap(kind, fileName, std::move(done));
}
void TfmTree::printSource(std::function<void(PrintSource source, const QString& error)> done)
{
    exports_->printSource(std::move(done));
}

// Runs the window until it is closed. It lives on the stack, so it ends with this function, and an
// answer that arrives later must check that it still exists, as newPage does with its QPointer.
// False also comes back when the browser engine is not ready or the first tab could not be opened.
bool ShowTree(int persId, int kind)
{
    if (!browserEngineReady(QApplication::activeWindow()))
        return false;
    TfmTree window;
    if (!window.start(persId, kind))
        return false;
    // Set before execModal shows the window, so that it opens maximised.
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    // Modal for the whole program: it draws from the open project.
    window.setWindowModality(Qt::ApplicationModal);
    return ui::execModal(window) == QDialog::Accepted;
}

} // namespace kl::charts
