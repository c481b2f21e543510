/*
 * Builds the look that grids and editors share: icon lists, stock pictures, grid styles, in-cell
 * editor items and the picture-open dialog, all set up once by the constructor. Items receive
 * pointers to the icon list and the sex table, and some button icons are callbacks that capture
 * this object, so the repository must outlive the use of its items, and the tables must outlive
 * the repository. Captions set at construction are starting values that localizeRepository
 * replaces later. It addresses entries and buttons by position, so the order in which they are
 * added is a contract between the two methods.
 */
#include "database/DmRepository.h"

#include "database/DmMemTables.h"
#include "database/repository/DmImages.h"
#include "platform/ui/ThemeIcon.h"

#include <QApplication>

// Qt resources of a static library are registered by name, outside any namespace.
static void initPictureResources()
{
    // A linker can leave out the self-registration of resources in a static library; without this
    // call the ":/pictures/" paths might find nothing.
    Q_INIT_RESOURCE(pictures);
}

namespace kl {

namespace {

// icTemplItem returns a reference, so its out-of-range case needs an object that outlives the
// call. This one is created on first use and lives until the program ends.
const ui::Picture& nullPicture()
{
    static const ui::Picture p;
    return p;
}

// The text colour comes either as a fixed colour or as a palette role; callers that give a role
// pass {} for the colour, which is an invalid QColor. A null family leaves hasFont false, marking
// a style without a font of its own.
ui::GridStyle style(const char* family, bool bold, QColor text, QPalette::ColorRole role = QPalette::NoRole)
{
    ui::GridStyle s;
    s.hasFont = family != nullptr;
    if (family)
        s.fontFamily = QString::fromLatin1(family);
    s.bold = bold;
    s.textColor = text;
    s.textRole = role;
    return s;
}

} // namespace

DmRepository::DmRepository(DmMemTables& tables)
    : tables_(tables)
{
    // Has to come before setUpPictures, which names files inside these resources.
    initPictureResources();
    fillIl16(il16);
    fillIl32(il32);
    fillToolbarsSmall(ilToolbarsSmall);
    fillPlaceTypeImages(ilPlaceType);
    setUpPictures();
    setUpStyles();
    setUpItems();

    OpenPictureDialog.title = QStringLiteral("Выбрать изображение");
    // Captions and patterns alternate, parted by "|", and ";" separates the patterns within one
    // entry. A new format needs its own pair and also a place in the first entry, which covers all
    // the listed formats together.
    OpenPictureDialog.filter = QStringLiteral(
        "All (*.png;*.jpg;*.jpeg;*.bmp)|*.png;*.jpg;*.jpeg;*.bmp|Portable Network Graphics (*.png)|*.png|"
        "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
}

void DmRepository::setUpPictures()
{
    // Turns "men.svg" into ":/pictures/men.svg" and states the size explicitly, since a vector
    // image can be drawn at any size.
    auto pic = [](const char* file, int w, int h) {
        return ui::Picture(QStringLiteral(":/pictures/") + QString::fromLatin1(file), QSize(w, h));
    };
    // The six silhouettes share one size, so exchanging one for another leaves the layout as it
    // is.
    cxImageCollectionMen = pic("men.svg", 240, 320);
    cxImageCollectionMiss = pic("miss.svg", 240, 320);
    cxImageCollectionGrandMen = pic("grandmen.svg", 240, 320);
    cxImageCollectionGrandMiss = pic("grandmiss.svg", 240, 320);
    cxImageCollectionBoy = pic("boy.svg", 240, 320);
    cxImageCollectionGirl = pic("girl.svg", 240, 320);
    cxImageCollectionLogo = pic("logo.svg", 320, 57);
    cxImageCollectionLogoEn = pic("logo_en.svg", 320, 57);
    cxImageCollectionLogoHeadRU = pic("logo_head_ru.svg", 270, 57);
    cxImageCollectionLogoHeadEN = pic("logo_head_en.svg", 270, 57);
    cxImageCollectionHeader1 = pic("header1.svg", 1920, 75);
    cxImageCollectionHeader8 = pic("header8.svg", 1920, 75);
    cxImageCollectionPlc = pic("plc.svg", 13, 13);
    cxImageCollectionFavorite = pic("favorite.svg", 16, 16);
    cxImageCollectionGerb = pic("gerb.svg", 262, 280);
    cxImageCollectionPlace = pic("place.svg", 280, 279);
    cxImageCollectionPersEven = pic("pers_even.svg", 280, 280);
    cxImageCollectionSour = pic("sour.svg", 280, 279);
    cxImageCollectionRepo = pic("repo.svg", 271, 280);
    cxImageCollectionReward = pic("reward.svg", 158, 280);
    cxImageCollectionCemetery = pic("cemetery.svg", 225, 280);
    cxImageCollectionChurch = pic("church.svg", 195, 280);
    cxImageCollectionBattle = pic("battle.svg", 280, 280);
    icTemplItem1 = pic("templ1.svg", 100, 65);
    icTemplItem2 = pic("templ2.svg", 100, 65);
    icTemplItem3 = pic("templ3.svg", 100, 65);
}

// The index counts from 0 while the fields count from 1: index 0 gives icTemplItem1 and 2 gives
// icTemplItem3; -1 or 3 gives the shared null picture. A reference to a member is valid as long as
// the repository lives.
const ui::Picture& DmRepository::icTemplItem(int index) const
{
    switch (index) {
    case 0: return icTemplItem1;
    case 1: return icTemplItem2;
    case 2: return icTemplItem3;
    default: return nullPicture();
    }
}

void DmRepository::setUpStyles()
{
    // Each of these colours serves one task state, and the high-priority variant of a state
    // differs from the plain one in being bold.
    const QColor red(214, 5, 5), greyBlue(135, 146, 159), orange(228, 124, 2);
    stUnreadStyle = style("Segoe UI", true, {}, QPalette::WindowText);
    stDateOut = style("Segoe UI", false, red);
    stDateOutHighPriority = style("Segoe UI", true, red);
    stDeferred = style("Segoe UI", false, greyBlue);
    stDeferredHighPriority = style("Segoe UI", true, greyBlue);
    stWaiting = style("Segoe UI", false, orange);
    stWaitingHighPriority = style("Segoe UI", true, orange);
    stCompleted = style("Segoe UI", false, greyBlue);
    // Strike-out, underline and background are not parameters of style() and are set afterwards.
    // Completed tasks share their colour with deferred ones, so the strike-out is what tells them
    // apart.
    stCompleted.strikeOut = true;
    stEmail = style("Tahoma", false, {}, QPalette::Highlight);
    stEmail.underline = true;
    stFavorite = style("Tahoma", true, {}, QPalette::Highlight);
    // Carries a colour but no font; hasFont stays false until setGridStyleFontSize turns it on.
    stRazvod = style(nullptr, false, QColor(244, 146, 55));
    stGridContent = style("Tahoma", false, {}, QPalette::WindowText);
    stGridSelect = style("Tahoma", true, {});
    // The two group styles do not go through style() and set nothing but a background, leaving the
    // rest at the GridStyle defaults.
    stGroupViewSelect.background = QColor(253, 227, 200);
    stGroupView.background = QColor(240, 241, 242);
    stCardSelect = style("Tahoma", true, {});
    stCardSelect.background = QColor(205, 230, 247);
}

// Applies one size to nine styles and passes it on unchecked, so the caller must give a valid
// point size. The unread, e-mail, grid, group and card styles are not touched.
void DmRepository::setGridStyleFontSize(int pointSize)
{
    // The list holds pointers, so the members themselves change and not copies. A new style that
    // should follow the main window's font has to be added here.
    for (ui::GridStyle* s : {&stRazvod, &stFavorite, &stCompleted, &stWaitingHighPriority, &stWaiting,
                             &stDeferredHighPriority, &stDeferred, &stDateOutHighPriority, &stDateOut}) {
        // A style without a font of its own gets one now, so that the size applies.
        s->hasFont = true;
        s->fontPointSize = pointSize;
    }
}

// Meant to run once, from the constructor: addItem and addButton append, so a second run would
// double the entries and buttons. Object names repeat the member names.
void DmRepository::setUpItems()
{
    edrepTaskPriority.setObjectName(QStringLiteral("edrepTaskPriority"));
    edrepTaskStatus.setObjectName(QStringLiteral("edrepTaskStatus"));
    edrepTaskStatus.setImmediateDropDown(true);
    edrepTaskStatus.setImmediatePost(true);

    edrepTaskCompleted.setObjectName(QStringLiteral("edrepTaskCompleted"));
    edrepTaskCompleted.setRange(0, 100);
    edrepTaskCompleted.setShowTicks(false);
    edrepTaskCompleted.setShowPositionHint(true);

    // The key field is matched with the cell's value and the list field supplies the text shown.
    // Country and sex are the two lookups here that can be edited.
    auto lookup = [](ui::LookupItem& item, const char* name, const char* key, const char* list, bool readOnly) {
        item.setObjectName(QString::fromLatin1(name));
        item.setKeyField(QString::fromLatin1(key));
        item.setListField(QString::fromLatin1(list));
        item.setShowHeader(false);
        item.setReadOnly(readOnly);
    };
    // The list datasets of these lookups are the shared datasets; TdmMain attaches them.
    lookup(edrepMainDates, "edrepMainDates", "DATE_ID", "DATE_STR", true);
    lookup(edrepMainPlaces, "edrepMainPlaces", "PLACE_ID", "PLACE_NAME", true);
    lookup(edrepPlaceType, "edrepPlaceType", "PLACE_TYPE_ID", "TYPE_NAME", true);
    lookup(edrepDynasty, "edrepDynasty", "DYNASTY_ID", "DYNASTY_NAME", true);
    lookup(edrepCountry, "edrepCountry", "COUNTRY_ID", "COUNTRY_NAME", false);
    lookup(edrepSex, "edrepSex", "SEX_CODE", "SEX_NAME", false);
    // The sex list can be attached right away, because its table belongs to the DmMemTables passed
    // in and was filled and opened by that object's constructor.
    edrepSex.setListDataset(&tables_.dxSex);

    edrepCheckBoxItem.setObjectName(QStringLiteral("edrepCheckBoxItem"));
    edrepTextItem.setObjectName(QStringLiteral("edrepTextItem"));
    edrepTextItemRO.setObjectName(QStringLiteral("edrepTextItemRO"));
    edrepTextItemRO.setReadOnly(true);
    edrepHyperLinkItem.setObjectName(QStringLiteral("edrepHyperLinkItem"));
    edrepHyperLinkItem.setReadOnly(true);
    edrepBlobItem.setObjectName(QStringLiteral("edrepBlobItem"));
    edrepBlobItem.setReadOnly(true);

    // For cells whose value is changed through the buttons and not by typing.
    auto buttons = [](ui::ButtonItem& item, const char* name) {
        item.setObjectName(QString::fromLatin1(name));
        item.setReadOnly(true);
        item.setHideCursor(true);
    };
    buttons(edrepMainClearPers, "edrepMainClearPers");
    // Yields a function that looks the icon up when it is called, so nothing is fetched from the
    // theme here. The lambda keeps the bare character pointer, so the name must be a string
    // literal or live equally long.
    const auto themed = [](const char* name) {
        return [name] { return ui::fromTheme({QString::fromLatin1(name)}); };
    };
    // Captures this object and renders the picture on each call. That is sound because the
    // repository cannot be copied and the callback reads the member in place.
    const auto marker = [this] { return QIcon(cxImageCollectionPlc.pixmap()); };
    edrepMainClearPers.addButton(QStringLiteral("Очистить данные"), themed("edit-clear"));
    buttons(edrepMainNewPers, "edrepMainNewPers");
    // The order of the two buttons is fixed: localizeRepository sets the hint of button 0 to the
    // text for creating and of button 1 to the text for selecting.
    edrepMainNewPers.addButton(QStringLiteral("Создать"), [this] { return il16.icon(0); });
    edrepMainNewPers.addButton(QStringLiteral("Выбрать"), themed("edit-find"));
    buttons(edrepLatLng, "edrepLatLng");
    // Undoes the hidden cursor that buttons() has just set; the item remains read-only.
    edrepLatLng.setHideCursor(false);
    edrepLatLng.addButton(QStringLiteral("Редактор координаты"), marker);
    // The place and date items skip buttons(), so they keep the default read-only and cursor
    // settings of ButtonItem.
    edrepMainPlace.setObjectName(QStringLiteral("edrepMainPlace"));
    edrepMainPlace.addButton(QStringLiteral("Select place"), marker);
    edrepMainDate.setObjectName(QStringLiteral("edrepMainDate"));
    edrepMainDate.addButton(QStringLiteral("Open date editor"), [this] { return il16.icon(31); });

    edrepNameTypes.setObjectName(QStringLiteral("edrepNameTypes"));
    // The order must match nameKeys in localizeRepository, which pairs by index: MIDN is entry 2
    // and gets "sMiddleName2". An entry inserted in one list alone would shift the captions after
    // it.
    const char* const nameTypes[][2] = {{"SURN", "Фамилия"},
                                        {"GIVN", "Имя"},
                                        {"MIDN", "Отчество"},
                                        {"MAR_SURN", "Фамилия при рождении"},
                                        {"NPFX", "Префикс имени"},
                                        {"NSFX", "Суффикс имени"},
                                        {"SPFX", "Префикс фамилии"},
                                        {"NICK", "Прозвище"},
                                        {"ALIA", "Альтернативное имя"}};
    for (const auto& t : nameTypes)
        edrepNameTypes.addItem(QString::fromLatin1(t[0]), QString::fromUtf8(t[1]));

    edrepFieldTypes.setObjectName(QStringLiteral("edrepFieldTypes"));
    edrepFieldTypes.setImageAlignRight(true);
    // Each kind serves as its own caption until localization. The order is tied to fieldKeys in
    // localizeRepository, where URL and EMAIL, entries 6 and 7, meet the null keys.
    for (const char* kind : {"TEXT", "MEMO", "BOOL", "INTEGER", "NUMBER", "PLACE", "URL", "EMAIL", "DATE", "DICT"})
        edrepFieldTypes.addItem(QString::fromLatin1(kind), QString::fromLatin1(kind));

    // The coded items by dictionary type: name, read-only, icon on the right.
    struct Coded {
        ui::ImageComboItem* item;
        const char* name;
        bool readOnly;
        bool iconRight;
    };
    // Listed in the same order as in dictionaryItem, though the loop below would work with any
    // order. The entries get no values here; those come when a project opens.
    const Coded coded[] = {
        {&edrepBattleType, "edrepBattleType", true, true},
        {&edrepChurchState, "edrepChurchState", true, true},
        {&edrepCemeteryType, "edrepCemeteryType", true, true},
        {&edrepCemeteryKind, "edrepCemeteryKind", true, true},
        {&edrepRewardKind, "edrepRewardKind", true, true},
        {&edrepRewardStatus, "edrepRewardStatus", true, false},
        {&edrepRewardLevel, "edrepRewardLevel", true, false},
        {&edrepSchoolType, "edrepSchoolType", false, true},
        {&edrepDeseaseKind, "edrepDeseaseKind", false, true},
        {&edrepFamType, "edrepFamType", true, false},
        {&edrepChildType, "edrepChildType", true, false},
        {&edrepSourCitatQuay, "edrepSourCitatQuay", true, false},
        {&edrepResn, "edrepResn", true, false},
        {&edrepTaskPriority, "edrepTaskPriority", false, false},
        {&edrepTaskStatus, "edrepTaskStatus", false, false},
        {&edrepSourType, "edrepSourType", true, false},
        {&edrepOrgType, "edrepOrgType", false, true},
        {&edrepMiliRankCategory, "edrepMiliRankCategory", false, true},
        {&edrepChurchRankLevel, "edrepChurchRankLevel", false, true},
        {&edrepMiliRankType, "edrepMiliRankType", false, true},
        {&edrepChurchRankType, "edrepChurchRankType", false, true},
    };
    // Catches a forgotten or surplus entry at compile time, but not a wrong order or a repeated
    // item. A new dictionary type means raising kDictionaryTypes and extending both this table and
    // the array in dictionaryItem, where a missing entry would silently become a null pointer.
    static_assert(std::size(coded) == kDictionaryTypes);
    for (const Coded& c : coded) {
        c.item->setObjectName(QString::fromLatin1(c.name));
        c.item->setReadOnly(c.readOnly);
        c.item->setImageAlignRight(c.iconRight);
        // All coded items draw from the one 16-pixel list, so the image numbers of their entries
        // refer to il16.
        c.item->setImages(&il16);
    }
    edrepFamType.setShowErrorIcon(true);
    edrepSourCitatQuay.setShowErrorIcon(true);
    // With descriptions off, the icon alone has to tell the values apart.
    edrepResn.setShowDescriptions(false);
}

// The position in the array is the meaning of the number, so entries must not be reordered. Types
// count from 1: type 10 reads items[9], edrepFamType, while 0 and 22 give nullptr, which callers
// have to check for.
ui::ImageComboItem* DmRepository::dictionaryItem(int dictType)
{
    ui::ImageComboItem* const items[kDictionaryTypes] = {
        &edrepBattleType,   &edrepChurchState,  &edrepCemeteryType,     &edrepCemeteryKind,    &edrepRewardKind,
        &edrepRewardStatus, &edrepRewardLevel,  &edrepSchoolType,       &edrepDeseaseKind,     &edrepFamType,
        &edrepChildType,    &edrepSourCitatQuay, &edrepResn,            &edrepTaskPriority,    &edrepTaskStatus,
        &edrepSourType,     &edrepOrgType,      &edrepMiliRankCategory, &edrepChurchRankLevel, &edrepMiliRankType,
        &edrepChurchRankType};
    // The range test comes first, so the array is not read outside its bounds.
    return dictType >= 1 && dictType <= kDictionaryTypes ? items[dictType - 1] : nullptr;
}

// Overwrites captions in place and adds nothing, so it can run again at each change of language.
// `uiString` is called directly and must not be empty, as an empty std::function throws; it is not
// kept after the return.
void DmRepository::localizeRepository(const std::function<QString(const QString& key)>& uiString)
{
    auto s = [&uiString](const char* key) { return uiString(QString::fromLatin1(key)); };

    // Field kinds: URL and EMAIL keep their texts in every language.
    const char* const fieldKeys[] = {"sTypeText", "sFieldTypeMemo", "sTypeBool", "sTypeInt", "sTypeFloat",
                                     "sPlace",    nullptr,          nullptr,     "sDate",    "sReference"};
    // A null key still takes up its index, which keeps the later ones aligned: "sDate" at index 8
    // reaches the DATE entry.
    for (int i = 0; i < static_cast<int>(std::size(fieldKeys)); ++i)
        if (fieldKeys[i])
            edrepFieldTypes.setDescription(i, s(fieldKeys[i]));

    const char* const nameKeys[] = {"sSurName2",    "sName2",          "sMiddleName2", "sSurnameBirth2", "sNamePrefix2",
                                    "sNameSuffix2", "sSurNamePrefix2", "sNickName",    "sAltName2"};
    for (int i = 0; i < static_cast<int>(std::size(nameKeys)); ++i)
        edrepNameTypes.setDescription(i, s(nameKeys[i]));

    // Hints are addressed by button number, counted from 0 in the order of the addButton calls in
    // setUpItems.
    edrepMainPlace.setHint(0, s("sSelectPlace"));
    edrepMainDate.setHint(0, s("sSelectDate"));
    edrepMainNewPers.setHint(0, s("sCreate"));
    edrepMainNewPers.setHint(1, s("sSelect"));
    edrepLatLng.setHint(0, s("sEditorCoordinate"));

    // The sex names live in the table and not in the lookup item, so they are renamed there, by
    // code.
    tables_.setSexName(QStringLiteral("M"), s("sMale"));
    tables_.setSexName(QStringLiteral("F"), s("sFemale"));
    tables_.setSexName(QStringLiteral("N"), s("sUnknown"));

    OpenPictureDialog.title = s("sSelectImage");
}

} // namespace kl
