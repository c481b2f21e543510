#pragma once

#include "platform/ui/BlobItem.h"
#include "platform/ui/ButtonItem.h"
#include "platform/ui/CheckBoxItem.h"
#include "platform/ui/GridStyle.h"
#include "platform/ui/HyperLinkItem.h"
#include "platform/ui/ImageComboItem.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/LookupItem.h"
#include "platform/ui/OpenFileDialog.h"
#include "platform/ui/Picture.h"
#include "platform/ui/TextItem.h"
#include "platform/ui/TrackBarItem.h"

#include <functional>

namespace kl {

struct DmMemTables;

// The data module's shared look: the in-cell editors that grids and editors
// share, the grid styles, the numbered icon lists, the stock pictures and the
// picture-open dialog.
struct DmRepository {
    explicit DmRepository(DmMemTables& tables);
    DmRepository(const DmRepository&) = delete;
    DmRepository& operator=(const DmRepository&) = delete;

    // ---- image lists (numbered icons) ----
    ui::ImageList il16{QSize(16, 16)};
    ui::ImageList il32{QSize(32, 32)};
    ui::ImageList ilToolbarsSmall{QSize(16, 16)};
    ui::ImageList ilPlaceType{QSize(16, 16)};
    ui::ImageList ilNotif{QSize(96, 96)}; // empty; filled with the pictures of reminder alerts

    // ---- pictures ----
    // Silhouettes for a person without a photo.
    ui::Picture cxImageCollectionMen, cxImageCollectionMiss, cxImageCollectionGrandMen, cxImageCollectionGrandMiss,
        cxImageCollectionBoy, cxImageCollectionGirl;
    // The program's logo (Russian, English) and its page-header form.
    ui::Picture cxImageCollectionLogo, cxImageCollectionLogoEn, cxImageCollectionLogoHeadRU,
        cxImageCollectionLogoHeadEN;
    ui::Picture cxImageCollectionHeader1, cxImageCollectionHeader8;
    ui::Picture cxImageCollectionPlc;      // the place-field marker
    ui::Picture cxImageCollectionFavorite; // the favourite mark
    // Shown for a record of that kind without a picture of its own.
    ui::Picture cxImageCollectionGerb, cxImageCollectionPlace, cxImageCollectionPersEven, cxImageCollectionSour,
        cxImageCollectionRepo, cxImageCollectionReward, cxImageCollectionCemetery, cxImageCollectionChurch,
        cxImageCollectionBattle;
    // Previews of the chart template kinds (the collection icTempl).
    ui::Picture icTemplItem1, icTemplItem2, icTemplItem3;
    // Item `index` (0 to 2) of icTempl; a null picture outside.
    const ui::Picture& icTemplItem(int index) const;

    // ---- grid styles ----
    ui::GridStyle stUnreadStyle;
    ui::GridStyle stDateOut, stDateOutHighPriority;
    ui::GridStyle stDeferred, stDeferredHighPriority;
    ui::GridStyle stWaiting, stWaitingHighPriority;
    ui::GridStyle stCompleted;
    ui::GridStyle stEmail;
    ui::GridStyle stFavorite;
    ui::GridStyle stRazvod;
    ui::GridStyle stGridContent, stGridSelect;
    ui::GridStyle stGroupViewSelect, stGroupView;
    ui::GridStyle stCardSelect;
    // The main window's font routine: the size of the divorce, favourite and task styles.
    void setGridStyleFontSize(int pointSize);

    // ---- edit repository ----
    ui::ImageComboItem edrepTaskPriority;
    ui::ImageComboItem edrepTaskStatus;
    ui::TrackBarItem edrepTaskCompleted;
    ui::LookupItem edrepMainDates;  // list dsDates: DATE_ID -> DATE_STR
    ui::LookupItem edrepMainPlaces; // list dsPlaceList: PLACE_ID -> PLACE_NAME
    ui::CheckBoxItem edrepCheckBoxItem;
    ui::ButtonItem edrepMainClearPers;
    ui::ButtonItem edrepMainNewPers; // button 0 create, 1 select
    ui::TextItem edrepTextItem;
    ui::TextItem edrepTextItemRO;
    ui::HyperLinkItem edrepHyperLinkItem;
    ui::LookupItem edrepSex; // list dxSex: SEX_CODE -> SEX_NAME
    ui::ImageComboItem edrepNameTypes;
    ui::BlobItem edrepBlobItem;
    ui::ImageComboItem edrepFieldTypes;
    ui::ButtonItem edrepLatLng;
    ui::LookupItem edrepPlaceType; // list dsPlaceType: PLACE_TYPE_ID -> TYPE_NAME
    ui::ButtonItem edrepMainPlace;
    ui::ButtonItem edrepMainDate;
    ui::LookupItem edrepDynasty; // list dsDyna: DYNASTY_ID -> DYNASTY_NAME
    ui::LookupItem edrepCountry; // list dsCountry: COUNTRY_ID -> COUNTRY_NAME
    // Coded values, filled from the project's dictionary when a project opens.
    ui::ImageComboItem edrepBattleType, edrepChurchState, edrepCemeteryType, edrepCemeteryKind, edrepRewardKind,
        edrepRewardStatus, edrepRewardLevel, edrepSchoolType, edrepDeseaseKind, edrepFamType, edrepChildType,
        edrepSourCitatQuay, edrepResn, edrepSourType, edrepOrgType, edrepMiliRankCategory, edrepChurchRankLevel,
        edrepMiliRankType, edrepChurchRankType;
    // The coded item of a dictionary type (DICT_VAL.DICT_TYPE 1 to 21); nullptr for another number.
    ui::ImageComboItem* dictionaryItem(int dictType);
    static constexpr int kDictionaryTypes = 21;

    // The picture-open dialog of the editors.
    ui::OpenFileDialog OpenPictureDialog;

    // Re-captions the module's texts from the named interface strings:
    // `uiString` returns the text of a key such as "sMale" in the active language.
    void localizeRepository(const std::function<QString(const QString& key)>& uiString);

private:
    void setUpStyles();
    void setUpItems();
    void setUpPictures();

    DmMemTables& tables_;
};

} // namespace kl
