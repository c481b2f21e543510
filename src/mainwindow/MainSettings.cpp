/*
 * Maps stored names to MainSettings members through tables, so that one pair of templates reads
 * and writes all the values. readAll sends integers through boundedSetting, which MainLayout also
 * uses for its layout values. The functions work on a key the caller has already opened. A new
 * setting needs a member with a default and a table row, and an integer normally a row in kRanges
 * as well.
 */
#include "mainwindow/MainSettings.h"

#include "platform/settings/Registry.h"

#include <QFileInfo>

#include <variant>

namespace kl {

namespace {

// One stored value: its name under the key and the member that holds it.
struct Setting {
    const char* name;
    // The alternative held here selects the registry type: int, bool or string. A member of
    // another type needs a new alternative and a branch in both readAll and writeAll.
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
    {"mSiteBuildFolder", &MainSettings::mSiteBuildFolder},
    {"mSiteHideLiving", &MainSettings::mSiteHideLiving},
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
    {"mFTPAllowPlain", &MainSettings::mFTPAllowPlain},
    {"mFTPFolder", &MainSettings::mFTPFolder},
    {"mFTPPort", &MainSettings::mFTPPort},
    {"mEmailSite", &MainSettings::mEmailSite},
    {"mToFolderSite", &MainSettings::mToFolderSite},
    {"CreateDocView", &MainSettings::CreateDocView},
    {"ClickDocView", &MainSettings::ClickDocView},
    {"PortNo", &MainSettings::PortNo},
    {"SyncAddress", &MainSettings::SyncAddress},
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

// Sane ranges of the numeric values (main window, frames and layout): a stored
// value outside its range reads as the default and is written back corrected,
// so that a damaged or hand-edited settings file cannot make the window
// unusable for good (a 500-point font, a negative width, a quality of 900).
struct SettingRange {
    const char* name;
    // Both bounds are themselves accepted.
    int min;
    int max;
};

// Names must match the stored ones exactly, including case. An integer setting without a row here
// is accepted unchecked, unless its name ends in "_Height" or "_Width".
const SettingRange kRanges[] = {
    {"HeaderImage", 0, 2},
    {"HeaderImageTree", 0, 2},
    {"TabStyle", 0, 2},
    {"mFontMain_Size", 6, 48},
    {"mCurrentPhotoZoom", 1, 1000},
    {"mTypeMainPage", 0, 1},
    {"mCountColDoc", 0, 10},
    {"mAlignDoc", 0, 1},
    {"CreateDocView", 0, 1},
    {"PortNo", 1, 65535},
    {"JpegQuality", 1, 100},
    {"pcPlaceObjWidth", 0, 4000},
    {"FatherAgeMin", 0, 150},
    {"FatherAgeMax", 1, 200},
    {"MotherAgeMin", 0, 150},
    {"MotherAgeMax", 1, 200},
    {"TypeMaps", 0, 2},
    {"LineType", 0, 10},
    {"LineThick", 1, 50},
    {"LineColor", 0, 0xFFFFFF},
    {"ShowCaption", 0, 10},
    // layout
    {"dxNavBar.Width", 0, 4000},
    {"gbPersList_Width", 0, 4000},
    {"gbFamsList_Width", 0, 4000},
    {"tlEventCat_Width", 0, 4000},
    {"gbPersList_Align", 0, 5},
    {"gbFamsList_Align", 0, 5},
    {"GalleryColCount", 0, 100},
    {"pcMain.ActivePageIndex", 0, 7},
    {"pcRefer.ActivePageIndex", 0, 8},
};

// The member's current value serves as the default, both for a missing value and for an integer
// out of range. On a fresh MainSettings a stored "JpegQuality" of 900 therefore reads as 80. On an
// object already in use, the value it has at that moment is kept instead.
template <size_t N>
void readAll(const Registry& reg, MainSettings& s, const Setting (&table)[N])
{
    for (const Setting& e : table) {
        const QString name = QString::fromLatin1(e.name);
        // The lambda is compiled once for each member type; if constexpr drops the branches whose
        // registry call would not fit that type.
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(s.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    s.*member = reg.readBool(name, s.*member);
                else if constexpr (std::is_same_v<T, int>)
                    s.*member = boundedSetting(name, reg.readInteger(name, s.*member), s.*member);
                else
                    s.*member = reg.readString(name, s.*member);
            },
            e.member);
    }
}

// An empty `only` means no filter, so the whole table is written. Names in `only` that are not in
// the table have no effect.
template <size_t N>
void writeAll(Registry& reg, const MainSettings& s, const Setting (&table)[N], const QStringList& only = {})
{
    for (const Setting& e : table) {
        const QString name = QString::fromLatin1(e.name);
        if (!only.isEmpty() && !only.contains(name))
            continue;
        // Here `s` is const, so the member type carries const too. It has to be removed before the
        // comparison, or bool and int members would fall through to the string branch.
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

// Looks for a row in kRanges first, then applies the common 0 to 4000 limit by name ending, and
// returns any other value unchanged. "PortNo" with 70000 gives the default, as does
// "lcPers_Height" with 5000, while "LanguageIndex" would pass as it is. The default itself is not
// checked, so callers must pass a usable one.
int boundedSetting(const QString& name, int value, int defaultValue)
{
    // A row found here decides alone, so a name such as "gbPersList_Width" never reaches the rule
    // for endings.
    for (const SettingRange& r : kRanges)
        if (name == QLatin1String(r.name))
            return value < r.min || value > r.max ? defaultValue : value;
    // Heights of the record panels: any "<panel>_Height".
    if (name.endsWith(QLatin1String("_Height")) || name.endsWith(QLatin1String("_Width")))
        return value < 0 || value > 4000 ? defaultValue : value;
    return value;
}

// Call it on the object whose present values should stand in for missing ones; the port is the
// exception.
void readMainSettings(const Registry& reg, MainSettings& s)
{
    // A missing port empties the port edit.
    s.mFTPPort.clear();
    // Has to follow the clearing of the port, since readAll would otherwise keep the old port as
    // the default. The site folder is checked afterwards because it is only known then.
    readAll(reg, s, kMainSettings);
    // A site folder without its start page is forgotten.
    if (!s.mFolderSite.isEmpty() && !QFileInfo::exists(s.mFolderSite + QStringLiteral("/index.html")))
        s.mFolderSite.clear();
}

// Writes each value of the table, including defaults and values corrected while reading.
void writeMainSettings(Registry& reg, const MainSettings& s)
{
    writeAll(reg, s, kMainSettings);
}

// For saving a few values at once without touching the others. An empty `names` writes them all,
// as in the overload above.
void writeMainSettings(Registry& reg, const MainSettings& s, const QStringList& names)
{
    writeAll(reg, s, kMainSettings, names);
}

// Follows the same rules as the main settings: "LineThick" of 0 is outside 1 to 50 and reads as 2
// on a fresh object.
void readFrameSettings(const Registry& reg, MainSettings& s)
{
    readAll(reg, s, kFrameSettings);
}

// Expects the frame key to be open, not the main window's; the names carry no prefix that would
// tell the two apart.
void writeFrameSettings(Registry& reg, const MainSettings& s)
{
    writeAll(reg, s, kFrameSettings);
}

} // namespace kl
