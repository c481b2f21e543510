#pragma once

#include <QString>
#include <QStringList>

namespace kl {

class Registry;

// The main window's settings values kept under "SOFTWARE\KL\fmMain" (and the
// frame-line values under "SOFTWARE\KL\fmSetup"), with their defaults. Values
// whose controls other windows bring are held here and written back unchanged.
struct MainSettings {
    bool ShowHeader = true;
    bool ShowHeaderTree = false;
    int HeaderImage = 2;
    int HeaderImageTree = 2;
    int TabStyle = 1;
    bool SmallIcons = false;
    QString mFontMain_Name = QStringLiteral("Tahoma");
    int mFontMain_Size = 10;
    bool WordWrap = true;
    int mCurrentPhotoZoom = 30;
    // web site
    QString mFolderSite;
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
    QString mSiteBuildFolder; // empty: the data folder's "site"
    bool mSiteHideLiving = false;
    bool mFTPAllowPlain = false;
    // documents, synchronisation, pictures
    int CreateDocView = 1;
    bool ClickDocView = true;
    int PortNo = 4444;
    QString SyncAddress; // empty: every network interface
    int JpegQuality = 80;
    int pcPlaceObjWidth = 300;
    int FatherAgeMin = 10, FatherAgeMax = 120, MotherAgeMin = 10, MotherAgeMax = 120;
    bool AutoSepar = true;
    bool FirstChar = true;
    bool ConfirmArch = true;
    bool ConfirmAfterExport = true;
    bool ConfirmAfterSiteExport3 = true;
    int TypeMaps = 1;
    // "SOFTWARE\KL\fmSetup": frames of marked picture areas
    int LineType = 0;
    int LineThick = 2;
    bool LineColorAuto = false;
    int LineColor = 255;
    int ShowCaption = 1;
};

// Reads the values of the open "SOFTWARE\KL\fmMain" key (missing values keep
// their defaults). The site folder is kept only while it holds "index.html".
void readMainSettings(const Registry& reg, MainSettings& s);
// Writes them in the order of the close.
void writeMainSettings(Registry& reg, const MainSettings& s);
// Writes only the values named in `names`.
void writeMainSettings(Registry& reg, const MainSettings& s, const QStringList& names);
// `value` when it lies in the sane range of the setting `name` (one table for
// the settings and layout values), else `defaultValue`.
int boundedSetting(const QString& name, int value, int defaultValue);
void readFrameSettings(const Registry& reg, MainSettings& s);
void writeFrameSettings(Registry& reg, const MainSettings& s);

} // namespace kl
