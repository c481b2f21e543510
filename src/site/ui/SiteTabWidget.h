#pragma once

#include "mainwindow/MainHooks.h"
#include "site/ui/CheckList.h"
#include "site/ui/SitePublisher.h"
#include "site/ui/TfmExportSiteSetup.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kl {
class TfmMain;
namespace web {
class BrowserView;
}
} // namespace kl

namespace kl::site {

class SiteBuildRunner;


// The backstage site tab: settings, a cancellable build on a worker thread,
// the preview and the publishing page.
class SiteTabWidget : public QWidget, public SiteTab {
    Q_OBJECT
public:
    SiteTabWidget(TfmMain& window, QWidget* page, QComboBox* templates, const QStringList* templateFiles);
    ~SiteTabWidget() override;

    // SiteTab
    void shown() override;
    void stop() override;

    // Settings page.
    QComboBox* cbSiteTempl;
    QLineEdit* edSiteName;
    QLabel* imgLogoSite;
    QPushButton* bnLogoSite;
    QPushButton* bnLogoReset;
    QCheckBox* cbShowPageMain;
    QCheckBox* cbShowPagePers;
    QCheckBox* cbShowPageFam;
    QCheckBox* cbShowPageEven;
    QCheckBox* cbShowPageDoc;
    QCheckBox* cbShowPageTree;
    QCheckBox* cbShowPageInfo;
    CheckList* cbListSectionPers;
    CheckList* cbListSectionFam;
    CheckList* cbListSectionEven;
    CheckList* cbShowTrees;
    QComboBox* cbTempl;
    QComboBox* cbTypeMainPage;
    QPushButton* bnSetupMainPage;
    QComboBox* cbCountColDoc;
    QComboBox* cbAlignDoc;
    QLineEdit* edSiteBuildFolder;
    QCheckBox* cbSiteHideLiving;
    QPushButton* cbCreateSite;
    QPushButton* bnCancelSite;
    QProgressBar* pbWwwProgress;
    QLabel* lblStatus;
    // Preview page.
    QPushButton* bnOpenBrowser;
    QToolButton* bnPrevPage;
    QToolButton* bnNextPage;
    QWidget* wpPreview;
    web::BrowserView* wvbPreview = nullptr;
    // Publishing page.
    QLineEdit* edSiteFolder;
    QPushButton* bnOpenFolder;
    QPushButton* bnUploadOnSite;

    QStackedWidget* pages;
    QToolButton* bnSite[3];

    HomePageSettings home;

    void bnSite1Click(int page);
    void cbShowPageMainClick();
    void cbTypeMainPagePropertiesChange();
    void bnSetupMainPageClick();
    void bnLogoSiteClick();
    void bnLogoResetClick();
    // Validates and starts the build; false when nothing was started.
    bool cbCreateSiteClick();
    void bnOpenBrowserClick();
    // Gives "Open in browser" the default browser's icon once the desktop has
    // named it (asked off the window's thread).
    void showBrowserIcon();
    void bnOpenFolderClick();
    void bnUploadOnSiteClick();
    void localize() override;
    // The progress maximum of a build with the chosen charts.
    int progressMaximum() const;

    SiteBuildRunner& runner() { return *runner_; }
    // The options a build would get now.
    SiteOptions currentOptions() const;

protected:
    // Each showing of the tab (also when the backstage reopens on it) starts
    // on the settings page.
    void showEvent(QShowEvent* event) override;

private:
    void startOnSettings();
    void buildSettingsPage(QWidget* page);
    void buildPreviewPage(QWidget* page);
    void buildPublishPage(QWidget* page);
    void loadSettings();
    void storeSettings();
    void setBuilding(bool on);
    void buildFinished(const SiteResult& result);
    void buildFailed(const QString& message, const QString& trace);
    void buildCancelled();
    void preview();
    void fillChartTemplates();
    QString siteIndex() const;

    TfmMain& w_;
    const QStringList* templateFiles_;
    SiteBuildRunner* runner_;
    std::unique_ptr<SitePublisher> publisher_;
    QString logoFile_;
    bool loaded_ = false;
};

// Installs the site tab into the main window's hooks.
void installSiteTab();

} // namespace kl::site
