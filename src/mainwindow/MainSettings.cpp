#include "mainwindow/MainSettings.h"

#include "platform/settings/Registry.h"

#include <QFileInfo>

namespace kl {

namespace {
#define KL_S(name) QStringLiteral(#name)
} // namespace

void readMainSettings(const Registry& reg, MainSettings& s)
{
    s.ShowHeader = reg.readBool(KL_S(ShowHeader), s.ShowHeader);
    s.ShowHeaderTree = reg.readBool(KL_S(ShowHeaderTree), s.ShowHeaderTree);
    s.HeaderImage = reg.readInteger(KL_S(HeaderImage), s.HeaderImage);
    s.HeaderImageTree = reg.readInteger(KL_S(HeaderImageTree), s.HeaderImageTree);
    s.TabStyle = reg.readInteger(KL_S(TabStyle), s.TabStyle);
    s.SmallIcons = reg.readBool(KL_S(SmallIcons), s.SmallIcons);
    s.mFontMain_Name = reg.readString(KL_S(mFontMain_Name), s.mFontMain_Name);
    s.mFontMain_Size = reg.readInteger(KL_S(mFontMain_Size), s.mFontMain_Size);
    s.WordWrap = reg.readBool(KL_S(WordWrap), s.WordWrap);
    s.mCurrentPhotoZoom = reg.readInteger(KL_S(mCurrentPhotoZoom), s.mCurrentPhotoZoom);
    s.mFolderSite = reg.readString(KL_S(mFolderSite), s.mFolderSite);
    if (!s.mFolderSite.isEmpty() && !QFileInfo::exists(s.mFolderSite + QStringLiteral("/index.html")))
        s.mFolderSite.clear();
    s.mSiteName = reg.readString(KL_S(mSiteName), s.mSiteName);
    s.mTypeMainPage = reg.readInteger(KL_S(mTypeMainPage), s.mTypeMainPage);
    s.mShowPagePers = reg.readBool(KL_S(mShowPagePers), s.mShowPagePers);
    s.mShowPageFam = reg.readBool(KL_S(mShowPageFam), s.mShowPageFam);
    s.mShowPageEven = reg.readBool(KL_S(mShowPageEven), s.mShowPageEven);
    s.mShowPageDoc = reg.readBool(KL_S(mShowPageDoc), s.mShowPageDoc);
    s.mShowPageTree = reg.readBool(KL_S(mShowPageTree), s.mShowPageTree);
    s.mShowPageInfo = reg.readBool(KL_S(mShowPageInfo), s.mShowPageInfo);
    s.mListSectionPers = reg.readString(KL_S(mListSectionPers), s.mListSectionPers);
    s.mShowTrees = reg.readString(KL_S(mShowTrees), s.mShowTrees);
    s.mListSectionFam = reg.readString(KL_S(mListSectionFam), s.mListSectionFam);
    s.mListSectionEven = reg.readString(KL_S(mListSectionEven), s.mListSectionEven);
    s.mCountColDoc = reg.readInteger(KL_S(mCountColDoc), s.mCountColDoc);
    s.mAlignDoc = reg.readInteger(KL_S(mAlignDoc), s.mAlignDoc);
    s.mCustomLogoFileName = reg.readString(KL_S(mCustomLogoFileName), s.mCustomLogoFileName);
    s.mFTPServer = reg.readString(KL_S(mFTPServer), s.mFTPServer);
    s.mFTPLogin = reg.readString(KL_S(mFTPLogin), s.mFTPLogin);
    s.mFTPPassword = reg.readString(KL_S(mFTPPassword), s.mFTPPassword);
    s.mFTPFolder = reg.readString(KL_S(mFTPFolder), s.mFTPFolder);
    // A missing port empties the port edit.
    s.mFTPPort = reg.readString(KL_S(mFTPPort), QString());
    s.mEmailSite = reg.readString(KL_S(mEmailSite), s.mEmailSite);
    s.mToFolderSite = reg.readString(KL_S(mToFolderSite), s.mToFolderSite);
    s.CreateDocView = reg.readInteger(KL_S(CreateDocView), s.CreateDocView);
    s.ClickDocView = reg.readBool(KL_S(ClickDocView), s.ClickDocView);
    s.PortNo = reg.readInteger(KL_S(PortNo), s.PortNo);
    s.JpegQuality = reg.readInteger(KL_S(JpegQuality), s.JpegQuality);
    s.pcPlaceObjWidth = reg.readInteger(KL_S(pcPlaceObjWidth), s.pcPlaceObjWidth);
    s.FatherAgeMin = reg.readInteger(KL_S(FatherAgeMin), s.FatherAgeMin);
    s.FatherAgeMax = reg.readInteger(KL_S(FatherAgeMax), s.FatherAgeMax);
    s.MotherAgeMin = reg.readInteger(KL_S(MotherAgeMin), s.MotherAgeMin);
    s.MotherAgeMax = reg.readInteger(KL_S(MotherAgeMax), s.MotherAgeMax);
    s.AutoSepar = reg.readBool(KL_S(AutoSepar), s.AutoSepar);
    s.FirstChar = reg.readBool(KL_S(FirstChar), s.FirstChar);
    s.ConfirmArch = reg.readBool(KL_S(ConfirmArch), s.ConfirmArch);
    s.ConfirmAfterExport = reg.readBool(KL_S(ConfirmAfterExport), s.ConfirmAfterExport);
    s.ConfirmAfterSiteExport3 = reg.readBool(KL_S(ConfirmAfterSiteExport3), s.ConfirmAfterSiteExport3);
    s.TypeMaps = reg.readInteger(KL_S(TypeMaps), s.TypeMaps);
}

void writeMainSettings(Registry& reg, const MainSettings& s)
{
    reg.writeInteger(KL_S(PortNo), s.PortNo);
    reg.writeInteger(KL_S(CreateDocView), s.CreateDocView);
    reg.writeBool(KL_S(ClickDocView), s.ClickDocView);
    reg.writeBool(KL_S(ShowHeader), s.ShowHeader);
    reg.writeBool(KL_S(ShowHeaderTree), s.ShowHeaderTree);
    reg.writeInteger(KL_S(HeaderImage), s.HeaderImage);
    reg.writeInteger(KL_S(HeaderImageTree), s.HeaderImageTree);
    reg.writeInteger(KL_S(TabStyle), s.TabStyle);
    reg.writeString(KL_S(mFontMain_Name), s.mFontMain_Name);
    reg.writeInteger(KL_S(mFontMain_Size), s.mFontMain_Size);
    reg.writeBool(KL_S(WordWrap), s.WordWrap);
    reg.writeInteger(KL_S(mCurrentPhotoZoom), s.mCurrentPhotoZoom);
    reg.writeBool(KL_S(SmallIcons), s.SmallIcons);
    reg.writeString(KL_S(mFolderSite), s.mFolderSite);
    reg.writeString(KL_S(mSiteName), s.mSiteName);
    reg.writeInteger(KL_S(mTypeMainPage), s.mTypeMainPage);
    reg.writeBool(KL_S(mShowPagePers), s.mShowPagePers);
    reg.writeBool(KL_S(mShowPageFam), s.mShowPageFam);
    reg.writeBool(KL_S(mShowPageEven), s.mShowPageEven);
    reg.writeBool(KL_S(mShowPageDoc), s.mShowPageDoc);
    reg.writeBool(KL_S(mShowPageTree), s.mShowPageTree);
    reg.writeBool(KL_S(mShowPageInfo), s.mShowPageInfo);
    reg.writeString(KL_S(mListSectionPers), s.mListSectionPers);
    reg.writeString(KL_S(mShowTrees), s.mShowTrees);
    reg.writeString(KL_S(mListSectionFam), s.mListSectionFam);
    reg.writeString(KL_S(mListSectionEven), s.mListSectionEven);
    reg.writeInteger(KL_S(mCountColDoc), s.mCountColDoc);
    reg.writeInteger(KL_S(mAlignDoc), s.mAlignDoc);
    reg.writeString(KL_S(mCustomLogoFileName), s.mCustomLogoFileName);
    reg.writeString(KL_S(mFTPServer), s.mFTPServer);
    reg.writeString(KL_S(mFTPLogin), s.mFTPLogin);
    reg.writeString(KL_S(mFTPPassword), s.mFTPPassword);
    reg.writeString(KL_S(mFTPFolder), s.mFTPFolder);
    reg.writeString(KL_S(mFTPPort), s.mFTPPort);
    reg.writeString(KL_S(mEmailSite), s.mEmailSite);
    reg.writeString(KL_S(mToFolderSite), s.mToFolderSite);
    reg.writeInteger(KL_S(FatherAgeMin), s.FatherAgeMin);
    reg.writeInteger(KL_S(FatherAgeMax), s.FatherAgeMax);
    reg.writeInteger(KL_S(MotherAgeMin), s.MotherAgeMin);
    reg.writeInteger(KL_S(MotherAgeMax), s.MotherAgeMax);
    reg.writeBool(KL_S(AutoSepar), s.AutoSepar);
    reg.writeBool(KL_S(FirstChar), s.FirstChar);
    reg.writeBool(KL_S(ConfirmArch), s.ConfirmArch);
    reg.writeBool(KL_S(ConfirmAfterExport), s.ConfirmAfterExport);
    reg.writeBool(KL_S(ConfirmAfterSiteExport3), s.ConfirmAfterSiteExport3);
    reg.writeInteger(KL_S(JpegQuality), s.JpegQuality);
    reg.writeInteger(KL_S(pcPlaceObjWidth), s.pcPlaceObjWidth);
    reg.writeInteger(KL_S(TypeMaps), s.TypeMaps);
}

void readFrameSettings(const Registry& reg, MainSettings& s)
{
    s.LineType = reg.readInteger(KL_S(LineType), s.LineType);
    s.LineThick = reg.readInteger(KL_S(LineThick), s.LineThick);
    s.LineColorAuto = reg.readBool(KL_S(LineColorAuto), s.LineColorAuto);
    s.LineColor = reg.readInteger(KL_S(LineColor), s.LineColor);
    s.ShowCaption = reg.readInteger(KL_S(ShowCaption), s.ShowCaption);
}

void writeFrameSettings(Registry& reg, const MainSettings& s)
{
    reg.writeInteger(KL_S(LineType), s.LineType);
    reg.writeInteger(KL_S(LineThick), s.LineThick);
    reg.writeBool(KL_S(LineColorAuto), s.LineColorAuto);
    reg.writeInteger(KL_S(LineColor), s.LineColor);
    reg.writeInteger(KL_S(ShowCaption), s.ShowCaption);
}

} // namespace kl
