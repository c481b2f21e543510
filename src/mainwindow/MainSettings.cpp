#include "mainwindow/MainSettings.h"

#include "platform/settings/Registry.h"

#include <QFileInfo>

#include <variant>

namespace kl {

namespace {

// One stored value: its name under the key and the member that holds it.
struct Setting {
    const char* name;
    std::variant<int MainSettings::*, bool MainSettings::*, QString MainSettings::*> member;
};

// The values of "SOFTWARE\KL\fmMain"; each is read at start and written at close.
const Setting kMainSettings[] = {
    {"ShowHeader", &MainSettings::ShowHeader},
    {"ShowHeaderTree", &MainSettings::ShowHeaderTree},
    {"HeaderImage", &MainSettings::HeaderImage},
    {"HeaderImageTree", &MainSettings::HeaderImageTree},
    {"TabStyle", &MainSettings::TabStyle},
    {"SmallIcons", &MainSettings::SmallIcons},
    {"mFontMain_Name", &MainSettings::mFontMain_Name},
    {"mFontMain_Size", &MainSettings::mFontMain_Size},
    {"WordWrap", &MainSettings::WordWrap},
    {"mCurrentPhotoZoom", &MainSettings::mCurrentPhotoZoom},
    {"mFolderSite", &MainSettings::mFolderSite},
    {"mSiteName", &MainSettings::mSiteName},
    {"mTypeMainPage", &MainSettings::mTypeMainPage},
    {"mShowPagePers", &MainSettings::mShowPagePers},
    {"mShowPageFam", &MainSettings::mShowPageFam},
    {"mShowPageEven", &MainSettings::mShowPageEven},
    {"mShowPageDoc", &MainSettings::mShowPageDoc},
    {"mShowPageTree", &MainSettings::mShowPageTree},
    {"mShowPageInfo", &MainSettings::mShowPageInfo},
    {"mListSectionPers", &MainSettings::mListSectionPers},
    {"mShowTrees", &MainSettings::mShowTrees},
    {"mListSectionFam", &MainSettings::mListSectionFam},
    {"mListSectionEven", &MainSettings::mListSectionEven},
    {"mCountColDoc", &MainSettings::mCountColDoc},
    {"mAlignDoc", &MainSettings::mAlignDoc},
    {"mCustomLogoFileName", &MainSettings::mCustomLogoFileName},
    {"mFTPServer", &MainSettings::mFTPServer},
    {"mFTPLogin", &MainSettings::mFTPLogin},
    {"mFTPPassword", &MainSettings::mFTPPassword},
    {"mFTPFolder", &MainSettings::mFTPFolder},
    {"mFTPPort", &MainSettings::mFTPPort},
    {"mEmailSite", &MainSettings::mEmailSite},
    {"mToFolderSite", &MainSettings::mToFolderSite},
    {"CreateDocView", &MainSettings::CreateDocView},
    {"ClickDocView", &MainSettings::ClickDocView},
    {"PortNo", &MainSettings::PortNo},
    {"JpegQuality", &MainSettings::JpegQuality},
    {"pcPlaceObjWidth", &MainSettings::pcPlaceObjWidth},
    {"FatherAgeMin", &MainSettings::FatherAgeMin},
    {"FatherAgeMax", &MainSettings::FatherAgeMax},
    {"MotherAgeMin", &MainSettings::MotherAgeMin},
    {"MotherAgeMax", &MainSettings::MotherAgeMax},
    {"AutoSepar", &MainSettings::AutoSepar},
    {"FirstChar", &MainSettings::FirstChar},
    {"ConfirmArch", &MainSettings::ConfirmArch},
    {"ConfirmAfterExport", &MainSettings::ConfirmAfterExport},
    {"ConfirmAfterSiteExport3", &MainSettings::ConfirmAfterSiteExport3},
    {"TypeMaps", &MainSettings::TypeMaps},
};

// The frame values of the settings dialog's key.
const Setting kFrameSettings[] = {
    {"LineType", &MainSettings::LineType},
    {"LineThick", &MainSettings::LineThick},
    {"LineColorAuto", &MainSettings::LineColorAuto},
    {"LineColor", &MainSettings::LineColor},
    {"ShowCaption", &MainSettings::ShowCaption},
};

template <size_t N>
void readAll(const Registry& reg, MainSettings& s, const Setting (&table)[N])
{
    for (const Setting& e : table) {
        const QString name = QString::fromLatin1(e.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    s.*member = reg.readBool(name, s.*member);
                else if constexpr (std::is_same_v<T, int>)
                    s.*member = reg.readInteger(name, s.*member);
                else
                    s.*member = reg.readString(name, s.*member);
            },
            e.member);
    }
}

template <size_t N>
void writeAll(Registry& reg, const MainSettings& s, const Setting (&table)[N])
{
    for (const Setting& e : table) {
        const QString name = QString::fromLatin1(e.name);
        std::visit(
            [&](auto member) {
                using T = std::remove_cv_t<std::remove_reference_t<decltype(s.*member)>>;
                if constexpr (std::is_same_v<T, bool>)
                    reg.writeBool(name, s.*member);
                else if constexpr (std::is_same_v<T, int>)
                    reg.writeInteger(name, s.*member);
                else
                    reg.writeString(name, s.*member);
            },
            e.member);
    }
}

} // namespace

void readMainSettings(const Registry& reg, MainSettings& s)
{
    // A missing port empties the port edit.
    s.mFTPPort.clear();
    readAll(reg, s, kMainSettings);
    // A site folder without its start page is forgotten.
    if (!s.mFolderSite.isEmpty() && !QFileInfo::exists(s.mFolderSite + QStringLiteral("/index.html")))
        s.mFolderSite.clear();
}

void writeMainSettings(Registry& reg, const MainSettings& s)
{
    writeAll(reg, s, kMainSettings);
}

void readFrameSettings(const Registry& reg, MainSettings& s)
{
    readAll(reg, s, kFrameSettings);
}

void writeFrameSettings(Registry& reg, const MainSettings& s)
{
    writeAll(reg, s, kFrameSettings);
}

} // namespace kl
