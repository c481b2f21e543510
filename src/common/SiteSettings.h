#pragma once

#include <QString>

#include <functional>

namespace kl {

// The web-site settings of the main window, as the site tab reads and changes
// them; the main window copies them back into its settings when it closes.
struct SiteSettings {
    QString mFolderSite;
    // The built-in value stands for "no name chosen": the site tab shows the
    // default of the interface language instead.
    QString mSiteName = QStringLiteral("Мой семейный сайт");
    int mTypeMainPage = 0;
    bool mShowPagePers = true, mShowPageFam = true, mShowPageEven = true;
    bool mShowPageDoc = true, mShowPageTree = true, mShowPageInfo = true;
    QString mListSectionPers = QStringLiteral("11111");
    QString mShowTrees = QStringLiteral("0000");
    QString mListSectionFam = QStringLiteral("111");
    QString mListSectionEven = QStringLiteral("111");
    int mCountColDoc = 0;
    int mAlignDoc = 0;
    QString mCustomLogoFileName;
    QString mFTPServer, mFTPLogin, mFTPPassword, mFTPFolder, mFTPPort, mEmailSite, mToFolderSite;
    QString mSiteBuildFolder;
    bool mSiteHideLiving = false;
    bool mFTPAllowPlain = false;
    bool ConfirmAfterSiteExport3 = true;
    // The main window that filled these from its settings (null: none yet).
    const void* loadedBy = nullptr;
    // Writes these into the main window's stored settings now (installed by
    // that window): a build keeps the choices it was started with even when
    // the program does not reach its close.
    std::function<void()> store;
};

// The one instance (kept beside MainState: only the site tab and the main
// window's settings code read it).
SiteSettings& siteSettings();

} // namespace kl
