#pragma once

#include "database/statistics/PersStatistics.h"
#include "mainwindow/MainHooks.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace kl {

class TfmMain;

// The site templates of "KL.ini" offered for the interface language `langCode`:
// names for the template box and their files, in the file's order. A listed
// template whose file is missing below "<programDir>/TEMPLATES" is skipped.
struct SiteTemplates {
    QStringList names;
    QStringList files;
};
SiteTemplates readSiteTemplates(const QString& programDir, const QString& langCode);

// The main window's application menu (page 7 of pcMain): the tabs "Инфо",
// "Синхронизация", "Создать сайт" and "Открыть" over a stack of pages, then
// the six command buttons. It also holds the project commands that its buttons
// and the start page run.
class Backstage : public QWidget {
    Q_OBJECT
public:
    enum Tab { tabInfo = 0, tabSync, tabSite, tabOpen };
    enum Location { locRecent = 0, locAll, locExamples };

    Backstage(TfmMain& window, QWidget* page);

    // --- tabs and panes -------------------------------------------------
    QListWidget* tabList;                 // the tab strip
    QStackedWidget* tabPages;
    QListWidget* bvgcLocations;
    QStackedWidget* locationPanes;        // gbRecentPane, gbAllProjectPane, gbExamplePane
    QListWidget* galleryAll;              // dxRibbonBackstageViewGalleryGroup1
    QListWidget* examplesPolitic;         // bvgcExamplePoliticGroup1
    QListWidget* examplesWriters;         // bvgcExamplePoliticGroup2
    QStackedWidget* infoPanes;            // gbSubmitter, gbStatistic
    QComboBox* cbSiteTempl;
    QStringList fSiteTemplateFiles;

    // --- author ----------------------------------------------------------
    QList<QLineEdit*> submEdits;          // edSubmName ... edSubmLang, in field order
    QPlainTextEdit* edSubmNotes;
    QLabel* imgAvatar;
    QByteArray avatarBytes;               // empty while the silhouette shows

    // --- statistics ------------------------------------------------------
    QTableWidget* grdPersonCommon;
    QTableWidget* grdPersStat;
    QComboBox* cbFields;
    bool statisticsShown = false;         // dxStatFields open

    int currentTab() const;
    // The project highlighted in the all-projects gallery, -1 none.
    int highlightedProject() const;
    void setCurrentTab(int tab);
    int checkedLocation() const;          // -1 when none
    void checkLocation(int location);     // -1 unchecks all

    // --- handlers --------------------------------------------------------
    void dxRibbonBackstageViewPopup();
    void dxRibbonBackstageViewCloseUp();
    void dxRibbonBackstageViewTabChanged(int tab);
    void bvgcLocationsItemClick(int location);
    void dxRibbonBackstageViewGalleryControl1DblClick();
    void bvgcRecentProjectsItemClick(int projectId);
    void bnClearResentClick();
    void bnOpenProjLogoClick();
    void bnPropertyProjectClick();
    void bnAuthorClick(int tag);
    void bnSaveSubmClick();
    void bnLoadAvatarImageClick();
    void ShowStatistics();
    void cbFieldsPropertiesEditValueChanged();
    // Project commands.
    void bnNewProjClick();
    void bnCloseProjClick();
    void bnDelProjectClick();
    // Captions from the string table (after a language switch too).
    void localize();

    // The full description of a project row (sProjectDescr); empty when the row is gone.
    static QString projectDescription(int projectId);
    // Opens a project from a gallery and closes the backstage.
    void openFromGallery(int projectId);
    // Adds an all-projects item for the project unless one has its id.
    void addGalleryItem(int projectId);
    // Stops the synchronisation server when it listens.
    void StopSyncServer();
    SyncTab* syncTab() const { return syncTab_.get(); }
    SiteTab* siteTab() const { return siteTab_.get(); }
    // Cancels and awaits a running site build (the project or window closes).
    void StopSiteBuild();

private:
    void fitTabList();
    // Tells the user which files a project delete left in its documents folder.
    static void showKeptFiles(const QStringList& kept);
    void buildInfo(QWidget* page);
    void buildOpen(QWidget* page);
    void buildShells(QWidget* sync, QWidget* site);
    void fillAllProjects();
    void fillExamples();
    void refreshDescriptions(QListWidget* list);
    void showAvatar();
    void close();

    TfmMain& w_;
    QList<QToolButton*> buttons_;
    QList<QToolButton*> infoButtons_;
    QLabel* statFieldsLabel_ = nullptr;
    QPushButton* bnSaveSubm_ = nullptr;
    QPushButton* bnLoadAvatar_ = nullptr;
    QPushButton* bnPrintStat_ = nullptr;
    QPushButton* bnClearResent_ = nullptr;
    QList<QPushButton*> allButtons_;      // open, properties, delete, merge, copy
    QList<QLabel*> submLabels_;
    QLabel* lblExamples1_ = nullptr;
    QLabel* lblExamples2_ = nullptr;
    QLabel* syncLabel_ = nullptr;
    QWidget* syncPage_ = nullptr;
    std::unique_ptr<SyncTab> syncTab_;
    QWidget* sitePage_ = nullptr;
    std::unique_ptr<SiteTab> siteTab_;
    std::vector<StatField> fieldStore_;
    bool navWasVisible_ = true;
    bool headerWasVisible_ = true;
};

} // namespace kl
