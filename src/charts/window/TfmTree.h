#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/butterfly/ButterflyChart.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/export/TfmPrintPreview.h"
#include "charts/templates/ShowTreeSetup.h"
#include "charts/window/ChartSettings.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QProgressBar;
class QSlider;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QStackedWidget;
class QToolButton;
class QFrame;

namespace kl::ui {
class IconGallery;
class Ribbon;
} // namespace kl::ui

namespace kl::charts {

class ChartPage;
class TreeCommands;
class TreeEditing;
class TreeExports;
class TreeRibbon;

// One chart tab: its record, its engine state and its page.
struct ChartTab {
    TTabData data;
    ChartContext ctx;
    std::unique_ptr<PedigreeChart> pedigree;    // kinds 0 to 3
    std::unique_ptr<FanChart> fan;              // kind 4
    std::unique_ptr<ButterflyChart> butterfly;  // kind 5
    ChartPage* page = nullptr;
    bool pageLoaded = false;
    QSize layoutCanvas; // the butterfly's canvas as its last layout left it
    int loadSerial = 0; // answers of an earlier load are dropped
    int placedSerial = 0; // the load whose page was last fitted and scrolled into place

    // Whether the tab's chart has been built, whatever its kind.
    bool built() const;
    // The title height of the tab's last page.
    int titleHeight() const;
    // The engine's caption of the tab's template ("Template: <name>").
    QString caption() const;
};

// The chart window: one tab per chart, the page shown in a browser; zoom,
// templates, kind switch, drag editing, exports and print.
class TfmTree : public QDialog {
    Q_OBJECT
public:
    explicit TfmTree(QWidget* parent = nullptr);
    ~TfmTree() override;

    // Tests replace the browser by a recording page.
    static void setPageFactory(std::function<ChartPage*(QWidget*)> factory);

    // Opens the first chart; false when no tab could be made.
    bool start(int persId, int kind);
    bool NewChartTab(int kind, int persId, const TChartOptions& options);
    void tcTreeChange(int index);
    bool tcTreeCanClose(int index);
    void bnTree1Click(int kind);
    void bnViewPersonClick();
    void bnRefreshClick();
    void changeKind(int kind);
    void giTemplClick(int templId);
    void ApplyScale(int percent);
    void bnSc250Click(int percent);
    void tbScaleChange(int position);
    // The arbitrary zoom: the zoom dialog, preset with the tab's zoom.
    void bnScManualClick();
    void bnSetSizeClick(int w, int h);
    void bnSetupClick();
    void bnTemplManageClick();
    // After the template manager deleted a template: the current tab falls
    // back to the built-in template when it used it.
    void templateDeleted(int templId);
    void bnHideHeaderClick();
    // Edit mode on, or off with the store chain; `done` runs when the chain ends.
    void bnEditModeClick(bool down, std::function<void()> done = {});
    void bnResetClick();
    void bnExportImageClick();
    void bnExportVisioClick();
    // "HTML": the interactive page (`interactive`) or the plain one.
    void bnExportHTMLClick(bool interactive);
    void bnPrintClick();
    // Moves a card to a typed place and redraws (the node grid's X and Y).
    void setCardPlace(int persId, int x2, int y2);
    // The same for a butterfly card (the node grid's page of kind 5).
    void setNodePlace(int nodeId, qint64 x, qint64 y);

    void onPersonLink(int persId, const QPoint& at);

    ChartTab* current() const;
    int tabCount() const;
    ChartTab* tab(int index) const;
    int SelectedPersID = 0;
    int TabCounter = 0;
    bool PageEdited = false;
    // Charts of at least this many cards are written folded (tests fold small ones).
    int foldCardsFrom = kFoldCardsFrom;
    bool busy() const { return chainRunning_; }
    ChartWindowSettings settings;

    QMainWindow* inner;
    ui::Ribbon* ribbon;
    QTabWidget* tcTree;
    QDockWidget* dpNodes;
    QDockWidget* dpTrees;
    QStackedWidget* pcNodes; // page 0: the cards of kinds 0 to 3; page 1: the butterfly's
    QTreeWidget* grdNodes;   // cards grouped by level: X and Y editable
    QTreeWidget* grdNodesT5; // the butterfly's ancestors and couple, grouped by level
    QTableWidget* grdTrees;
    ui::IconGallery* giTempl;
    QFrame* gbHeader;
    QLabel* lblHeader1;
    QLabel* lblHeader2;
    QLabel* lblInfoText;
    QLabel* imgLogoHeader;
    QToolButton* bnHideHeader;
    QLabel* statusPanel0;
    QLabel* statusPanel1;
    QLabel* statusPanel2;
    QProgressBar* pbMain; // shown while a butterfly's persons are read
    QToolButton* bnScaleStatus;
    QSlider* tbScale;
    QMenu* pmPerson;
    QMenu* pmTree;
    QMenu* pmScale;
    QWidget* canvasBox;
    QAction *bnClose, *bnRefresh, *bnViewPerson, *bnTemplManage, *bnEditMode, *bnReset, *bnScale100, *bnSetup;
    QAction *bnExportImage, *bnExportVisio, *bnExportHTML, *bnExportHTML2, *bnPrint, *bnScManual, *bnScPageWidth;
    QActionGroup* zoomGroup;
    QActionGroup* kindGroup;
    std::vector<QAction*> treeButtons; // bnTree1..bnTree6 by kind

    // The exports' writers; `done` gets success or the reason of a failure.
    void exportSvg(const QString& fileName, std::function<void(bool ok, const QString& error)> done);
    void exportBitmap(int kind, const QString& fileName, std::function<void(bool ok, const QString& error)> done);
    // The print picture of the current tab: its pages are drawn on demand
    // from the chart's drawing; without a drawing `done` gets the reason.
    void printSource(std::function<void(PrintSource source, const QString& error)> done);

    // --- what the window's parts (ribbon, commands, exports, editing) share ---
    // A store, export or print chain holds the window: its commands are
    // disabled until it ends, and a close asked meanwhile waits for it.
    void setChainRunning(bool running);
    void LocalizeCaptions();
    // The window's title and icon name its current chart.
    void showWindowTitle();
    void FillTemplateGallery(int templId, int kind);
    bool buildTab(ChartTab& t, bool withData);
    void renderTab(ChartTab& t);
    // Writes the tab's page (and, with `snapshots`, its snapshot files) by its kind.
    void writeTabPage(ChartTab& t, bool snapshots);
    void showTemplateCaption(const ChartTab& t);
    // A redraw of the tab (template, settings) opens where the user was: the
    // position is kept for the next load.
    void keepScroll(const ChartTab& t);
    // A tab being made or replaced: the tab bar's change is not a user's.
    bool buildingTab() const { return buildingTab_; }
    // Whether the tab is still one of the window's.
    bool holdsTab(const ChartTab* t) const;
    // The current tab `old` gives its place to `fresh` (a change of kind).
    void replaceCurrentTab(ChartTab* old, std::unique_ptr<ChartTab> fresh);
    void showHeaderPicture(int headerImage);
    void showHeaderLogo(int kind);
    void setZoomControls(int scale);
    void showZoom(int zoom);
    QPointer<QAction> zoomBeforeMenu; // pressed when the zoom menu opened

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The centre of the root's card in page pixels at the tab's zoom; none
    // outside the card charts or without the card.
    static std::optional<QPoint> rootOnPage(const ChartTab& t);
    void onPageLoaded(ChartTab* t);
    void fillNodeGrids();
    void updateStatus(ChartTab& t);
    void FormClose();
    ChartTab* tabOfPage(ChartPage* page) const;
    ChartPage* newPage();

    std::unique_ptr<TreeRibbon> ribbon_;
    std::unique_ptr<TreeCommands> commands_;
    std::unique_ptr<TreeExports> exports_;
    std::unique_ptr<TreeEditing> editing_;
    QPoint scrollPos_;
    std::optional<QPoint> scrollRoot_; // the root's place when scrollPos_ was kept
    std::vector<std::unique_ptr<ChartTab>> tabs_;
    bool buildingTab_ = false;
    bool chainRunning_ = false;
    bool closeAfterChain_ = false;
    bool closed_ = false;
    int lastKind_ = -1;
};

// Opens the chart window for a person and chart kind (0 to 5); true only when
// the window closed with OK (no command does).
bool ShowTree(int persId, int kind);

// The kinds whose engine is built into this program.
bool chartKindAvailable(int kind);
// The card charts (kinds 0 to 3): drag editing, the node and branch panels.
bool cardChartKind(int kind);

} // namespace kl::charts
