#pragma once

#include "charts/engine/ChartTypes.h"
#include "charts/engine/TemplateRow.h"
#include "charts/engine/fan/FanGeometry.h"
#include "charts/templates/ShowTreeSetup.h"
#include "charts/templates/TemplateDialogs.h"
#include "charts/templates/TemplateStore.h"

#include <QDialog>

#include <functional>
#include <random>
#include <vector>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace kl::web {
class BrowserView;
}

namespace kl::charts {

class TreeSetupPageBuilder;
class TreeSetupValueIO;

// One row of the card-field grid.
struct CardFieldRow {
    QString FIELD_NAME;
    int FIELD_TAG = -1;
    QString PREF, SUFX;
    int SHOW_FOR_SEX = 0, SHOW_FOR_LIFE = 0;
    bool NEW_STR = false;
    int FONT_STYLE = 0;
    bool FONT_CROSS = false, FONT_UNDERLINE = false;
    int FONT_COLOR = 0;
};

// The template settings dialog: a chart template and the tab's display options
// with a live preview of a sample family. Its logic runs without exec():
// tests fill the controls and call the handlers.
class TfmTreeSetup : public QDialog {
    Q_OBJECT
public:
    TfmTreeSetup(TreeSetupHost& host, int mode, int kind, QWidget* parent = nullptr);
    ~TfmTreeSetup() override;

    // Loads the template (edit: `templId`; copy: `sourceTemplId`) and the tab's options.
    void load(int templId, int sourceTemplId, const TBackData& background);
    void LocalizeCaptions();

    // The dialog's values as a save writes them.
    TemplateSave collectSave() const;
    TemplateRow currentValues() const;
    std::vector<TField> cardFieldList() const;

    // OK: checks, asks for a new template's name where needed, saves; true when it may close.
    bool FormCloseQuery();
    bool SaveTemplate();
    bool SaveFanTemplate();

    // Preview.
    void RedrawCardPreview();
    void RedrawFanPreview();
    void FitCardSize();
    void FitPreviewToBrowser();
    void schedulePreview();

    // Card fields.
    void addField(int tag);
    void removeFieldTag(int tag);
    void bnDelFieldClick();
    void moveField(int delta);
    void editFieldFont(int row);
    // Background picture.
    void bnOpenImageClick();
    // Chooses a picture file (after the file dialog); false with an error shown.
    bool choosePicture(const QString& file);
    // The background placement dialog; on OK it has changed the record.
    void bnBackSetupClick();

    // After OK: the results for the caller.
    void applyResults(TBackData& background, QStringList& newTags, bool& layoutChanged, int& templId);

    int mode() const { return mode_; }
    int kind() const { return kind_; }
    int templId() const { return templId_; }
    bool isBuiltIn() const { return isMain_; }
    const QString& previewFolder() const { return previewFolder_; }
    const QString& previewPath() const { return previewPath_; }
    int previewRedraws() const { return redraws_; }
    bool previewReady() const { return previewReady_; }

    std::vector<CardFieldRow> dxCardFields;
    TBackData back;
    TemplateFont titleFont, cardFont;

    QTabWidget* pages;
    web::BrowserView* WebBrowser = nullptr;
    QPushButton* bnOk;
    QPushButton* bnCancel;
    // General
    QLineEdit* edTemplName;
    QComboBox* cbCategory;
    QCheckBox* cbShowTitle;
    QPlainTextEdit* edTitle;
    QPushButton* lblFontTitle;
    QPlainTextEdit* edFooter;
    QToolButton* bnParentsUp;
    QToolButton* bnParentsDown;
    QCheckBox *cbShowAdopChilds, *cbShowAdopParents, *cbShowFormerSpouse, *cbShowNoOfficialSpouse;
    QComboBox *cbShowFormerSpouseType, *cbShowNoOfficialSpouseType, *cbChildSort, *cbMWLine;
    QCheckBox *cbStatCommon, *cbStatLevel, *cbShowSpouse;
    // The butterfly's partners: one chosen, or all in the user's order.
    QWidget* pnPartnersT5;
    QRadioButton *rbT5_1, *rbT5_2;
    QComboBox* cbSelPartner;
    QTableWidget* grdPartnerT5;
    QToolButton *bnPartnerT5Up, *bnPartnerT5Down;
    struct PartnerRow {
        int PERS_ID = 0;
        QString PERS_NAME;
        int SORT_NO = 0;
    };
    std::vector<PartnerRow> dxPartnersT5;
    bool partnersChanged() const { return partnersChanged_; }
    // Moves the current partner of the list one place up (-1) or down (1).
    void movePartner(int delta);
    // Card view
    QRadioButton *rbFrameType1, *rbFrameType2;
    QComboBox *cbFrameType, *cbFrameForm, *cbFrameTypeGraph;
    QSpinBox *edFrameThick, *edFrameRadius, *edShadowOffset;
    ColorPicker* cbFrameColor;
    QCheckBox* cbShowShadow;
    QRadioButton *rbBackgroundCardType1, *rbBackgroundCardType2, *rbBackgroundCardType3;
    ColorPicker *cbCardColor, *cbCardColorMen, *cbCardColorMiss;
    QSlider* tbOpacity;
    QSpinBox *edCardWidth, *edCardHeight, *edCardDelta, *edLevelOffset;
    QPushButton* lblFontCard;
    QCheckBox *cbShowDeath, *cbShowFavorite, *cbShowRoot, *cbCollapseStyle;
    ColorPicker* cbRootColor;
    // Card content
    QTableWidget* grdCardField;
    QToolButton* bnAddField;
    QMenu* pmFields;
    QToolButton *bnDelField, *bnUpField, *bnDownField;
    QComboBox *cbPhoto, *cbShowPhoto;
    QToolButton *bnFotoLeft, *bnFotoTop, *bnFotoRight, *bnFotoBottom;
    QCheckBox* cbShowEmpty;
    // Background
    QRadioButton *rbBackgroundType1, *rbBackgroundType2, *rbBackgroundType3, *rbBackgroundType4;
    ColorPicker *cbBackgroundColor1, *cbBackgroundColor2_1, *cbBackgroundColor2_2;
    QLabel* imgBackgroundSample;
    QPushButton *bnOpenImage, *bnBackSetup;
    // Lines
    QRadioButton *cbLineStyle1, *cbLineStyle2, *cbLineStyle3;
    QSpinBox *edVShiftLine, *edRadius;
    QComboBox *cbLineStyle, *cbLineType, *cbMarkChild, *cbLineTypeAdop, *cbLineType1, *cbLineType2, *cbLineType3,
        *cbMarkRazvod;
    QSpinBox *edLineThick, *edSizeChild, *edLineThickAdop, *edLineThick1, *edLineThick2, *edLineThick3, *edSizeRazvod;
    ColorPicker *cbLineColor, *cbLineColorAdop, *cbLineColor1, *cbLineColor2, *cbLineColor3, *cbColorRazvod;
    // Sector (fan)
    QComboBox *cbTypeT4, *cbColorT4, *cbFrameTypeT4, *cbLineTypeT4;
    QSpinBox *edRadius1, *edRadius2, *edDelta, *edDeltaR, *edFrameThickT4, *edLineThickT4;
    ColorPicker *cbColor1_T4, *cbColor2_T4, *cbColor3_T4, *cbColor4_T4, *cbFrameColorT4, *cbLineColorT4;
    QPushButton* lblFontCardSection;

    // --- what the page builder and the value reader and writer work on
    // besides the named controls ---
    // The caller's tab, line settings and save hook.
    TreeSetupHost& host() const { return host_; }
    // The template as read when the dialog opened, and the card fields it showed then.
    const TemplateRow& source() const { return source_; }
    const std::vector<int>& tagsBefore() const { return tagsBefore_; }
    // The values are in the controls: later changes are the user's.
    bool loaded() const { return loaded_; }
    void markPartnersChanged() { partnersChanged_ = true; }
    // Copies a picture where the preview pages link it; empty when it cannot.
    QString copyToPreview(const QString& file);
    void updatePartnerEnabling();
    void rebuildFieldMenu();
    void fanColorKindChanged(int kind);
    void showFontLabels();
    // A value changed (once the values are loaded): the controls enabled to
    // match and the preview redrawn soon.
    void onChanged();

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    QWidget* buildGeneralPage();
    QWidget* buildCardViewPage();
    QWidget* buildCardContentPage();
    QWidget* buildBackgroundPage();
    QWidget* buildLinesPage();
    QWidget* buildSectorPage();
    void loadCardControls(const TemplateRow& t);
    void loadFanControls(const TemplateRow& t);
    void loadTabOptions();
    void applyKindVisibility();
    void fillPartners();
    void refillPartnerGrid(int current);
    void refillFieldGrid();
    void updateEnabling();
    bool saveCommon(bool fan);
    void redrawNow();
    TemplateRow frameRow(int frameId) const;

    TreeSetupHost& host_;
    int mode_;
    int kind_;
    int templId_ = -1;
    bool isMain_ = false;
    QString newName_;
    int newCategory_ = 0;
    TemplateRow source_;
    std::vector<int> tagsBefore_;
    std::vector<FanNode> fanSample_;
    QString previewFolder_;
    QString previewPath_;
    QTimer* redrawTimer_;
    bool loaded_ = false;
    bool previewReady_ = true;
    bool redrawAfterLoad_ = false;
    int redraws_ = 0;
    // The width the card preview drew its cards at (they grow to fit their texts).
    int previewCardWidth_ = 0;
    bool partnersChanged_ = false;
    bool placed_ = false;
    std::mt19937 random_{12345};
    std::unique_ptr<TreeSetupPageBuilder> pageBuilder_;
    std::unique_ptr<TreeSetupValueIO> valueIO_;
};

} // namespace kl::charts
