#pragma once

#include "database/MainView.h"
#include "mainwindow/MainSettings.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolButton;

namespace kl {

namespace ui {
class Ribbon;
class SideBar;
} // namespace ui
namespace db {
class DatasetModel;
class Query;
} // namespace db
class PersonsModel;
class Backstage;
class PersonsPage;
class FamiliesPage;
class DocumentsPage;
class TasksPage;
class EventsPage;
class FavouritesTree;
class ReferencePage;
class SourcesPanel;
class PlacesPage;
class MainCommands;
class TabBarStyles;
class PersonsGridLayout;
class PageSwitcher;
class MainCaptions;
class RecentProjects;
class ProjectSession;
class MainLifecycle;
class ProjectFileCommands;

// One record page of the main window: its list beside a record panel, split
// so that the panel can stand below or above the list, or be hidden.
class ViewCommands;

struct RecordPage {
    QString table;          // the page's table
    QString key;            // its key field
    QSplitter* splitter = nullptr;
    QTableView* grid = nullptr;
    QWidget* panel = nullptr; // "lcPers", "lcFam", ...
    db::Query* query = nullptr;
    db::DatasetModel* model = nullptr;
    bool lazy = false; // the list is a page's own paged model, not `query`
};

// The main window: ribbon, navigation side bar, header, the pages of the open
// project and the start page. Its settings fields are read by other windows.
class TfmMain : public QMainWindow, public MainView {
    Q_OBJECT
public:
    // Writes what a crash must not lose (the settings, the recent list and
    // the open project) as soon as it changed, not only at exit.
    void storeSessionSettings();
    // Main pages (indexes of pcMain, stored with the settings).
    enum Page { pgStart = 0, pgPers, pgFam, pgEven, pgDoc, pgRefer, pgTodo, pgBackStage };
    // Navigation groups, in the side bar's order.
    enum Group { grpPers = 0, grpFam, grpEven, grpDoc, grpRefer, grpTodo };

    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // --- state ---------------------------------------------------------
    MainSettings settings;
    bool fFirstShown = false;
    bool fHadSettings = false;
    QString fScreenProfile;
    int fProjectID = -1;
    QString fDocPath;
    int fDateFormat = 0, fJulianDate = 0, fDateStrFormat = 0;

    // --- widgets -------------------------------------------------------
    ui::Ribbon* dxRibbon;
    ui::SideBar* dxNavBar;
    QStackedWidget* pcMain;
    QStackedWidget* pcRefer;
    QStackedWidget* pcPers;
    QStackedWidget* pcFam;
    QStackedWidget* pcDoc;
    QStackedWidget* pcPlace;
    QWidget* gbHeader;
    QLabel* lblHeader1;
    QLabel* lblHeader2;
    QLabel* imgLogoHeader;
    QLabel* lblLogo1;
    QLabel* lblLogo2;
    QToolButton* bnNewProjLogo;
    QToolButton* bnOpenProjLogo;
    QToolButton* bnImportLogo;
    QLabel* lblNewLogo;
    QLabel* lblOpenLogo;
    QLabel* lblImportLogo;
    QComboBox* cbLang;
    QTableView* grdPers;          // grdPersDBTableView1
    QLabel* imgReward;            // the reward of the person's selected event
    PersonsModel* persModel;
    PersonsPage* persPage = nullptr;
    FamiliesPage* famPage = nullptr;
    DocumentsPage* docPage = nullptr;
    ReferencePage* referPage = nullptr; // pcRefer but for its places sheet
    SourcesPanel* sourPanel = nullptr;   // the panel of the sources list
    TasksPage* tasksPage = nullptr;
    PlacesPage* placesPage = nullptr; // reference sub-page 3
    EventsPage* evenPage = nullptr;
    // The favourites trees under the persons and families groups.
    FavouritesTree* tlFavPers = nullptr;
    FavouritesTree* tlFavFam = nullptr;
    QListWidget* bvgcRecentProjectsGroup1;
    Backstage* backstage = nullptr; // page 7: the application menu
    QLabel* statusPanels[3];
    QMap<int, RecordPage> pages;   // by key: page * 100 + reference kind (persons: 100)
    QList<QPlainTextEdit*> notesEditors;

    QAction* action(const QString& name) const;
    QStringList actionNames() const;

    // --- life cycle ----------------------------------------------------
    void FormShow();
    void FormActivate();
    // Saves everything and releases the project; never refuses.
    void FormClose();
    // A request to close from outside (a logout, `kill`): running work is
    // cancelled as its Cancel does, every event loop ends, and the program's
    // close follows without a question (runProgram).
    void closeOnRequest();
    // The display is gone under the program (a logout that ends the X server
    // first): the same answers and the close, at once, with no event loop.
    void closeWithoutDisplay();
    bool isClosed() const;

    // --- projects ------------------------------------------------------
    void OpenProject(int projectId, bool showInfoTab);
    void CloseProject();
    void ApplyProjectLocale(int projectId);
    void SetPersGridColumn(const QString& fieldName, int index, int width, bool visible);
    void UpdateProjectPersonCount(int projectId);
    void UpdateNavBarCounts();

    // --- what the data module's handlers write ---------------------------
    void setNavGroupCaption(NavGroup group, const QString& caption) override;
    int persEvenColumnSet() const override;
    // The events panel of the persons page reports its tab's column set.
    void setPersEvenColumnSet(int set) { persEvenColumnSet_ = set; }
    void setRewardImage(const QByteArray& picture) override;
    void reloadList(NavGroup group, int key) override;
    // The documents page's part (its page does the work).
    QString docTypeFilter() const override;
    bool docPageShown() const override;
    void setDocHeader(const QString& text) override;
    void showDocPreview(const DocPreview& preview) override;
    QSize docPreviewBound() const override;
    void docListReloaded() override;
    void setReferencePicture(RefPicture control, const QByteArray& bytes, bool fallback) override;
    void setBattleCommands(const BattleCommands& commands) override;
    void setHeaderText(const QString& text) override;
    void setNewPlaceCommands(const NewPlaceCommands& commands) override;
    void setPlacePicture(const QByteArray& picture) override;
    bool placeMapReady() const override;
    void placeMapCall(const QString& script) override;
    // Makes a command built by a page known by its name (action()).
    void registerAction(QAction* action);
    // Opens a project as the recent list does: count, open, language, persons page.
    void openFromRecent(int projectId);
    // The Import command: the import wizard, then the imported project listed and opened.
    void bnImportClick();
    // The backstage's Copy and Merge buttons: run their dialogs, list a created
    // project, open the project the user asked for or the open one merged into.
    void bnCopyProjectsClick();
    void bnMergeProjectsClick();

    // --- pages ---------------------------------------------------------
    void SwitchMainPage(int page);
    void SwitchReferencePage(int kind);
    void UpdateRibbonForPage(int page, int kind, int view);
    void dxNavBarActiveGroupChanged();
    void dxNavBarItemSOURClick(int kind);
    // The header's page name and reference kind in the interface language.
    void localizeHeader();
    void showBackstage();
    // The current record's key on a page (persons: PERS_ID), -1 when none.
    int currentRecordId(int page, int kind = 9) const;
    bool locateRecord(int page, int kind, int id);

    // --- appearance and language ----------------------------------------
    void LocalizeCaptions();
    void ApplyMainFont();
    void ApplyWordWrap(bool wrap);
    void applyHeaderAndTabs();
    // Centres the start page's panel, buttons and their texts in the page.
    void layoutStartPage();
    // Record-page tab bars follow the tab style ("TabStyle"): a page registers
    // each bar once (a destroyed bar drops out by itself), and ApplyTabStyle
    // shows every registered bar's tabs with text and icon, text only or icon
    // only. Tabs set through ui::setStyledTab keep their full caption.
    void registerTabBar(QTabBar* bar);
    void ApplyTabStyle();
    QList<QTabBar*> registeredTabBars() const;
    // Copies the settings that windows below the main window read into mainState().
    void syncMainState();
    // The map provider ("TypeMaps"): the map view command only while there are maps.
    void applyMapProvider();
    void bnSetupClick();

    // The settings dialog changes PERS's columns: the grid lets go of PERS
    // first (returns the current PERS_ID, 0 when none) and is rebuilt with the
    // project's fact columns afterwards, back on that person.
    int closePersonsGrid();
    void reopenPersonsGrid(int persId);
    // The open project's rows were rewritten from outside (a mobile client):
    // date cache, name index, lists and counts are read again in place,
    // leaving the current page as it is.
    void reloadProjectData();
    bool personsGridOpen() const;
    // A fact column's caption in the persons grid.
    void setFactCaption(const QString& column, const QString& caption);
    void cbLangChange(int index);
    void ShowHelp(QWidget* form, int helpContext);
    // Adds files to the open project's documents in album `albumId` (see
    // kl::AddDocumentFiles), under a cancellable progress dialog shown past a
    // second; appends each new DOC_ID as decimal text to `result` when given.
    // Cancel keeps the files already added. Raises on failure, having undone
    // the call's rows and copies; the caller brackets it with the wait cursor.
    void AddDocumentFiles(const QStringList& files, int albumId, QStringList* result = nullptr);
    void bnExitClick();

    // Shows the error report of an exception nothing caught, and returns.
    void AppExceptionHandler(const QString& message, const QString& trace);

    bool startupDone() const;
    // Layout values of the pages' own controls, read at start and written back at close.
    QVariant heldValue(const QString& name, const QVariant& fallback = QVariant()) const
    {
        return heldLayout_.value(name, fallback);
    }
    bool hasHeldValue(const QString& name) const { return heldLayout_.contains(name); }
    void setHeldValue(const QString& name, const QVariant& value) { heldLayout_.insert(name, value); }
    // Shows the page the stored layout names: the side bar's group follows it
    // without running the group's own change.
    void showStoredPage(int page);
    // The page shown before the backstage opened; the language the user chose
    // for the next start, when one is kept; the persons page's header.
    int pageBeforeBackstage() const;
    std::optional<int> keptLanguageIndex() const;
    void updatePersonsHeader();

Q_SIGNALS:
    // The first showing's start-up sequence has run.
    void startupFinished();

public:
    // Counts of LocalizeCaptions runs (tests check it runs once at start).
    int localizeRuns() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFrame();
    void buildNavBar();
    void buildFavourites();
    void buildPages();
    void buildStartPage(QWidget* page);
    void buildBackstage(QWidget* page);
    void buildPersonsPage(QWidget* page);
    RecordPage& addRecordPage(int key, QWidget* parent, const QString& gridName, const QString& panelName,
                              const QString& table, const QString& keyField);

    // The window's parts, each with its own job; the window's members of the
    // same names hand over to them.
    std::unique_ptr<MainCommands> commands_;
    std::unique_ptr<TabBarStyles> tabBars_;
    std::unique_ptr<PersonsGridLayout> grid_;
    std::unique_ptr<PageSwitcher> pageSwitch_;
    std::unique_ptr<MainCaptions> captions_;
    std::unique_ptr<RecentProjects> recent_;
    std::unique_ptr<ProjectSession> session_;
    std::unique_ptr<MainLifecycle> lifecycle_;
    std::unique_ptr<ProjectFileCommands> fileCommands_;

    bool groupChangeDetached_ = false;
    // COLUMN_SET of the selected event tab of the person page (none yet: 0).
    int persEvenColumnSet_ = 0;
    // Layout values whose controls arrive with later windows: held and written back unchanged.
    QMap<QString, QVariant> heldLayout_;
};

// The one main window (nullptr while none exists).
extern TfmMain* fmMain;

} // namespace kl
