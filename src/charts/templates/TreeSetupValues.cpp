// The template settings dialog's values: the template and the tab's options into the controls, and back.
#include "charts/templates/TfmTreeSetup.h"
#include "charts/templates/TfmBackSetup.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/templates/TemplatePreview.h"
#include "charts/templates/TreeSetupParts.h"
#include "charts/window/Background.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "common/strings/FormatText.h"
#include "platform/core/Paths.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/image/DataImage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/OkCancel.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "platform/web/BrowserView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl::charts {

namespace tree_setup {

// One table serves both directions: loadCardControls() walks it to fill the controls and
// currentValues() walks it to read them, so a row added here is loaded and saved without further
// code. The digits in control and column names don't match: cbLineType1 belongs to LINE2_TYPE,
// cbLineType2 to LINE3_TYPE and cbLineType3 to LINE4_TYPE. Pair them by row, not by number. Both
// loops test just the color pointer before using colorColumn, so the two must be set together or
// be null together, as in the lblMarkChild row.
const std::vector<LineRow>& lineRows()
{
    using T = TfmTreeSetup;
    using R = TemplateRow;
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The entries are pointers to members, not to widgets, so the table is independent
    // of a particular dialog.
    static const std::vector<LineRow> rows = {
        {"lblLineChild", &T::cbLineType, "cbLineType", &T::edLineThick, "edLineThick", &T::cbLineColor, "cbLineColor",
         &R::LINE1_TYPE, &R::LINE1_THICK, &R::LINE1_COLOR, true},
        {"lblMarkChild", &T::cbMarkChild, "cbMarkChild", &T::edSizeChild, "edSizeChild", nullptr, nullptr, &R::CHILD_MARK,
         &R::CHILD_SIZE, nullptr, true},
        {"lblLineAdop", &T::cbLineTypeAdop, "cbLineTypeAdop", &T::edLineThickAdop, "edLineThickAdop", &T::cbLineColorAdop,
         "cbLineColorAdop", &R::LINE1_TYPE_A, &R::LINE1_THICK_A, &R::LINE1_COLOR_A, false},
        {"lblLineSpouse", &T::cbLineType1, "cbLineType1", &T::edLineThick1, "edLineThick1", &T::cbLineColor1,
         "cbLineColor1", &R::LINE2_TYPE, &R::LINE2_THICK, &R::LINE2_COLOR, true},
        {"lblLineCivil", &T::cbLineType3, "cbLineType3", &T::edLineThick3, "edLineThick3", &T::cbLineColor3,
         "cbLineColor3", &R::LINE4_TYPE, &R::LINE4_THICK, &R::LINE4_COLOR, false},
        {"lblLineDivorced", &T::cbLineType2, "cbLineType2", &T::edLineThick2, "edLineThick2", &T::cbLineColor2,
         "cbLineColor2", &R::LINE3_TYPE, &R::LINE3_THICK, &R::LINE3_COLOR, false},
        {"lblMarkRazvod", &T::cbMarkRazvod, "cbMarkRazvod", &T::edSizeRazvod, "edSizeRazvod", &T::cbColorRazvod,
         "cbColorRazvod", &R::RAZ_MARK, &R::RAZ_SIZE, &R::RAZ_COLOR, false},
    };
    return rows;
}

} // namespace tree_setup

using namespace tree_setup;

// Copies the tab's display options into the controls that applyResults() later compares with the
// same tab fields. If this step is left out, the comparison there sees the controls' initial
// states as user changes and writes them into the tab.
void TfmTreeSetup::loadTabOptions()
{
    const TTabData* t = host_.tab;
    // Without a tab the controls keep the state they already have, and applyResults() skips its
    // tab part in the same case.
    if (!t)
        return;
    // The blockers last until the method returns, so checking one of the two direction buttons
    // below doesn't run the handlers that answer a user's click.
    const QSignalBlocker b1(bnParentsUp), b2(bnParentsDown);
    cbShowAdopChilds->setChecked(t->ShowAdopChilds);
    cbShowAdopParents->setChecked(t->ShowAdopParents);
    cbShowFormerSpouse->setChecked(t->ShowFormerSpouse);
    setIndex(cbShowFormerSpouseType, t->ShowFormerSpouseTypeId);
    cbShowNoOfficialSpouse->setChecked(t->ShowNoOfficialSpouse);
    setIndex(cbShowNoOfficialSpouseType, t->ShowNoOfficialSpouseTypeId);
    cbStatCommon->setChecked(t->ShowStatC);
    cbStatLevel->setChecked(t->ShowStatL);
    cbShowEmpty->setChecked(t->ShowEmpty);
    setIndex(cbChildSort, t->ChildOrder);
    cbCollapseStyle->setChecked(t->CollapseStyle);
    setIndex(cbMWLine, t->MWLine);
    cbShowSpouse->setChecked(t->ShowSpouse);
    // Just the value 2 selects the downward button. Other values, an unset 0 included, show as
    // upward, and applyResults() stores that as 1.
    if (t->OrderType == 2)
        bnParentsDown->setChecked(true);
    else
        bnParentsUp->setChecked(true);
}

// Fills the controls of the card-based charts; loadFanControls() is the counterpart for kind 4.
// Its mappings from numbers to buttons must stay the inverse of those in currentValues(), or
// opening and accepting the dialog would alter the template.
void TfmTreeSetup::loadCardControls(const TemplateRow& t)
{
    // The fonts live in titleFont and cardFont rather than in a control. They must be set before
    // showFontLabels(), and currentValues() reads them back from there.
    titleFont = {t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE, t.TitleColor};
    cardFont = {t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE, t.CardColor};
    showFontLabels();
    cbShowTitle->setChecked(t.SHOW_TITLE);
    // Line style, vertical shift and radius come from the host through pointers that may be null,
    // not from the template row, and currentValues() doesn't return them. Style 0 picks the first
    // button, 1 the second and any other number the third.
    if (host_.lineStyle) {
        const int ls = *host_.lineStyle;
        (ls == 0 ? cbLineStyle1 : ls == 1 ? cbLineStyle2 : cbLineStyle3)->setChecked(true);
    } else
        cbLineStyle1->setChecked(true);
    // A null pointer means the host supplies no value, so 6 and 10 stand in. A supplied 0 is kept,
    // because the pointer is tested and not the number.
    edVShiftLine->setValue(host_.vShift ? *host_.vShift : 6);
    edRadius->setValue(host_.radius ? *host_.radius : 10);
    (t.CARD_FRAME_TYPE == 1 || (t.CARD_FRM2_STYLE > 0 && !t.HasFrame) ? rbFrameType2 : rbFrameType1)->setChecked(true);
    if (t.CARD_FRAME_TYPE != 1)
        rbFrameType1->setChecked(true);
    setIndex(cbFrameType, t.CARD_FRM1_STYLE);
    edFrameThick->setValue(t.CARD_FRM1_THICK);
    cbFrameColor->setColor(t.CARD_FRM1_COLOR);
    setIndex(cbFrameForm, t.CARD_FRM1_FORM);
    edFrameRadius->setValue(t.CARD_FRM1_RADIUS);
    // The corner radius matters just for form 1, so the field is hidden for other forms. Its value
    // is still loaded above and saved by currentValues().
    edFrameRadius->setVisible(t.CARD_FRM1_FORM == 1);
    // The style is looked up by item data, since an item's position need not equal its style
    // number. A style that isn't in the list gives index -1, which clears the selection, and
    // currentValues() then stores 0.
    if (t.CARD_FRM2_STYLE > 0)
        cbFrameTypeGraph->setCurrentIndex(cbFrameTypeGraph->findData(t.CARD_FRM2_STYLE));
    // The column is inverted: 0 means the shadow is shown. currentValues() turns it round again
    // when saving.
    cbShowShadow->setChecked(t.SHADOW_SHOW == 0);
    edShadowOffset->setValue(t.SHADOW_OFFSET);
    (t.CARD_BGR_TYPE == 1 ? rbBackgroundCardType2 : t.CARD_BGR_TYPE == 2 ? rbBackgroundCardType3 : rbBackgroundCardType1)
        ->setChecked(true);
    // All three card colours are loaded whichever background type is selected, so switching the
    // type in the dialog brings up the template's own colours.
    cbCardColor->setColor(t.CARD_BGR_TYPE2_COLOR);
    cbCardColorMen->setColor(t.CARD_BGR_TYPE3_COLM);
    cbCardColorMiss->setColor(t.CARD_BGR_TYPE3_COLF);
    tbOpacity->setValue(t.CARD_OPACITY);
    edCardWidth->setValue(t.CARD_WIDTH);
    edCardHeight->setValue(t.CARD_HEIGHT);
    edCardDelta->setValue(t.CARD_OFFSET);
    edLevelOffset->setValue(t.LEVEL_OFFSET);
    cbShowDeath->setChecked(t.MARK_DEATH);
    cbShowFavorite->setChecked(t.MARK_FAV);
    cbShowRoot->setChecked(t.SHOW_ROOT == 1);
    cbRootColor->setColor(t.ROOT_COLOR);
    setIndex(cbPhoto, t.SHOW_FOTO);
    (t.LAYOUT_FOTO == 1 ? bnFotoTop : t.LAYOUT_FOTO == 2 ? bnFotoRight : t.LAYOUT_FOTO == 3 ? bnFotoBottom : bnFotoLeft)
        ->setChecked(true);
    setIndex(cbShowPhoto, t.FOTO_CLIP);
    setIndex(cbLineStyle, t.LINE1_STYLE);
    // The type, size and colour controls are reached through the member pointers in lineRows().
    // Rows without a colour control skip the last assignment, where a null member pointer would be
    // dereferenced.
    for (const LineRow& r : lineRows()) {
        setIndex(this->*r.type, t.*r.typeColumn);
        (this->*r.size)->setValue(t.*r.sizeColumn);
        if (r.color)
            (this->*r.color)->setColor(t.*r.colorColumn);
    }
    (t.BGR_TYPE == 1   ? rbBackgroundType2
     : t.BGR_TYPE == 2 ? rbBackgroundType3
     : t.BGR_TYPE == 3 ? rbBackgroundType4
                       : rbBackgroundType1)
        ->setChecked(true);
    cbBackgroundColor1->setColor(t.BGR_TYPE1_COLOR);
    cbBackgroundColor2_1->setColor(t.BGR_TYPE2_COLOR1);
    cbBackgroundColor2_2->setColor(t.BGR_TYPE2_COLOR2);
    // Comes last because it may return early; by then the other controls have been filled.
    loadTemplatePicture(t);
}

// Puts the template's picture into the dialog's own background record, back, and into the sample
// label. Each early return leaves back and the sample as they were, so neither ever holds a
// half-loaded picture.
void TfmTreeSetup::loadTemplatePicture(const TemplateRow& t)
{
    if (t.BGR_TYPE != 3)
        return;
    // The template's picture, copied where the preview page links it; a
    // missing or unreadable one leaves the sample empty.
    const QString file = backgroundFile(QDir(dataDir()).filePath(QStringLiteral("BGR")), t.BGR_IMAGE_FILE);
    // An empty path means the name was refused or no such file exists; an invalid size means the
    // file couldn't be read as a picture. Both are tested before anything is copied.
    if (file.isEmpty() || !pictureSize(file).isValid())
        return;
    const QString copy = copyToPreview(file);
    if (copy.isEmpty())
        return;
    // This is the path of the preview copy, not of the template's file. applyResults() therefore
    // doesn't pass it on to the caller.
    back.ImageFile = copy;
    back.ImageStyle = t.BGR_IMAGE_STYLE;
    const QSize size = pictureSize(copy);
    back.ImageW = size.width();
    back.ImageH = size.height();
    back.Enabled = true;
    // The aspect ratio is kept, so the pixmap may be smaller than the label in one direction: an
    // 800 by 400 picture in a 200 by 200 label becomes 200 by 100.
    imgBackgroundSample->setPixmap(
        QPixmap(copy).scaled(imgBackgroundSample->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Fills the controls of the fan chart, kind 4. The title, the fonts and the page background share
// their controls with loadCardControls(), while the rest have their own, mostly marked T4.
void TfmTreeSetup::loadFanControls(const TemplateRow& t)
{
    titleFont = {t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE, t.TitleColor};
    cardFont = {t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE, t.CardColor};
    showFontLabels();
    cbShowTitle->setChecked(t.SHOW_TITLE);
    setIndex(cbTypeT4, t.CIRCLE_TYPE);
    edRadius1->setValue(t.WIDTH_1);
    edRadius2->setValue(t.WIDTH_2);
    edDelta->setValue(t.DELTA);
    edDeltaR->setValue(t.DELTA_R);
    setIndex(cbColorT4, t.CIRCLE_COLOR);
    cbColor1_T4->setColor(t.COLOR_1);
    cbColor2_T4->setColor(t.COLOR_2);
    cbColor3_T4->setColor(t.COLOR_3);
    cbColor4_T4->setColor(t.COLOR_4);
    // The number of usable colours follows the colouring mode as the combo now holds it: mode 0
    // enables none, 1 the first and 2 the first two. Disabled pickers keep their colours, and
    // currentValues() saves them all the same.
    const int k = code(cbColorT4);
    cbColor1_T4->setEnabled(k >= 1);
    cbColor2_T4->setEnabled(k >= 2);
    cbColor3_T4->setEnabled(k >= 3);
    cbColor4_T4->setEnabled(k >= 3);
    setIndex(cbFrameTypeT4, t.FRAME_STYLE);
    edFrameThickT4->setValue(t.FRAME_THICK);
    cbFrameColorT4->setColor(t.FrameColor);
    setIndex(cbLineTypeT4, t.LINE_TYPE);
    edLineThickT4->setValue(t.LINE_THICK);
    cbLineColorT4->setColor(t.LineColor);
    (t.BGR_TYPE == 1 ? rbBackgroundType2 : t.BGR_TYPE == 3 ? rbBackgroundType4 : rbBackgroundType1)->setChecked(true);
    cbBackgroundColor1->setColor(t.BGR_TYPE1_COLOR);
    loadTemplatePicture(t);
}

// Builds a template row from the controls without changing the dialog or the stored template, so
// it can be called repeatedly while the user is editing. The matching load method must have run
// first, since control values overwrite the columns taken from source_.
TemplateRow TfmTreeSetup::currentValues() const
{
    // Starting from the source row preserves the columns that have no control here, and for a fan
    // chart the card columns too.
    TemplateRow t = source_;
    t.TITLE = edTitle->toPlainText();
    t.FOOTER = edFooter->toPlainText();
    t.SHOW_TITLE = cbShowTitle->isChecked();
    t.TITLE_FONT_NAME = titleFont.name;
    t.TITLE_FONT_SIZE = titleFont.size;
    t.TITLE_FONT_STYLE = titleFont.style;
    t.setTitleColor(titleFont.color);
    t.CARD_FONT_NAME = cardFont.name;
    t.CARD_FONT_SIZE = cardFont.size;
    t.CARD_FONT_STYLE = cardFont.style;
    t.setCardColor(cardFont.color);
    // The inverse of the button choice made on loading: the second button gives 1, the third 2,
    // the fourth 3, and the first or none gives 0.
    t.BGR_TYPE = rbBackgroundType2->isChecked()   ? 1
                 : rbBackgroundType3->isChecked() ? 2
                 : rbBackgroundType4->isChecked() ? 3
                                                  : 0;
    t.BGR_TYPE1_COLOR = cbBackgroundColor1->color();
    t.BGR_TYPE2_COLOR1 = cbBackgroundColor2_1->color();
    t.BGR_TYPE2_COLOR2 = cbBackgroundColor2_2->color();
    // A fan chart returns from inside this block, so the card controls, which loadFanControls()
    // doesn't fill, can't overwrite the card columns.
    if (kind_ == 4) {
        t.CIRCLE_TYPE = code(cbTypeT4);
        t.WIDTH_1 = edRadius1->value();
        t.WIDTH_2 = edRadius2->value();
        t.DELTA = edDelta->value();
        t.DELTA_R = edDeltaR->value();
        t.CIRCLE_COLOR = code(cbColorT4);
        t.COLOR_1 = cbColor1_T4->color();
        t.COLOR_2 = cbColor2_T4->color();
        t.COLOR_3 = cbColor3_T4->color();
        t.COLOR_4 = cbColor4_T4->color();
        t.FRAME_STYLE = code(cbFrameTypeT4);
        t.FRAME_THICK = edFrameThickT4->value();
        t.setFrameColor(cbFrameColorT4->color());
        t.LINE_TYPE = code(cbLineTypeT4);
        t.LINE_THICK = edLineThickT4->value();
        t.setLineColor(cbLineColorT4->color());
        return t;
    }
    t.SHOW_FOTO = code(cbPhoto);
    // Matches the loading order: 0 left, 1 top, 2 right, 3 bottom. Left is also the result if no
    // button is checked.
    t.LAYOUT_FOTO = bnFotoBottom->isChecked() ? 3 : bnFotoRight->isChecked() ? 2 : bnFotoTop->isChecked() ? 1 : 0;
    t.FOTO_CLIP = code(cbShowPhoto);
    t.CARD_FRAME_TYPE = rbFrameType2->isChecked() ? 1 : 0;
    t.CARD_FRM1_FORM = code(cbFrameForm);
    t.CARD_FRM1_RADIUS = edFrameRadius->value();
    t.CARD_FRM1_STYLE = code(cbFrameType);
    t.CARD_FRM1_THICK = edFrameThick->value();
    t.CARD_FRM1_COLOR = cbFrameColor->color();
    // A combo without a selection has index -1 and is stored as 0, which loadCardControls() treats
    // as no style to look up.
    t.CARD_FRM2_STYLE = cbFrameTypeGraph->currentIndex() < 0 ? 0 : cbFrameTypeGraph->currentData().toInt();
    t.SHADOW_SHOW = cbShowShadow->isChecked() ? 0 : 1;
    t.SHADOW_OFFSET = edShadowOffset->value();
    t.CARD_BGR_TYPE = rbBackgroundCardType2->isChecked() ? 1 : rbBackgroundCardType3->isChecked() ? 2 : 0;
    t.CARD_BGR_TYPE2_COLOR = cbCardColor->color();
    t.CARD_BGR_TYPE3_COLM = cbCardColorMen->color();
    t.CARD_BGR_TYPE3_COLF = cbCardColorMiss->color();
    t.CARD_OPACITY = tbOpacity->value();
    t.CARD_WIDTH = edCardWidth->value();
    t.CARD_HEIGHT = edCardHeight->value();
    t.CARD_OFFSET = edCardDelta->value();
    t.LEVEL_OFFSET = edLevelOffset->value();
    t.MARK_DEATH = cbShowDeath->isChecked();
    t.MARK_FAV = cbShowFavorite->isChecked();
    t.SHOW_ROOT = cbShowRoot->isChecked() ? 1 : 0;
    t.ROOT_COLOR = cbRootColor->color();
    t.LINE1_STYLE = code(cbLineStyle);
    // Writes through the same rows that were used for loading, so each control returns to the
    // column it came from. A null colour pointer again marks a row without a colour.
    for (const LineRow& r : lineRows()) {
        t.*r.typeColumn = code(this->*r.type);
        t.*r.sizeColumn = (this->*r.size)->value();
        if (r.color)
            t.*r.colorColumn = (this->*r.color)->color();
    }
    return t;
}

// Hands the accepted dialog's results to the caller: the background, the chosen template id, the
// tab's options, whether the layout must be redone, and the newly added card fields. The tab is
// changed in place, so a second call would find no differences left in the options compared below.
void TfmTreeSetup::applyResults(TBackData& background, QStringList& newTags, bool& layoutChanged, int& templId)
{
    templId = templId_;
    // The dialog's record may point at the preview copy. The caller's own path is saved before the
    // whole record is overwritten and put back afterwards, while the picture's size, style and
    // enabled state come from the dialog.
    const QString callerFile = background.ImageFile;
    background = back;
    background.ImageFile = callerFile;
    background.Modified = false;
    TTabData* t = host_.tab;
    // Set before the tab is tested, so the caller gets a definite false when there is no tab.
    layoutChanged = false;
    if (t) {
        // The comparison has to come before the assignments below, which make the controls and the
        // tab equal. The two statistics options and ShowEmpty are stored further down without
        // raising the flag.
        const bool changed = cbShowAdopChilds->isChecked() != t->ShowAdopChilds
                             || cbShowAdopParents->isChecked() != t->ShowAdopParents
                             || cbShowFormerSpouse->isChecked() != t->ShowFormerSpouse
                             || code(cbShowFormerSpouseType) != t->ShowFormerSpouseTypeId
                             || cbShowNoOfficialSpouse->isChecked() != t->ShowNoOfficialSpouse
                             || code(cbShowNoOfficialSpouseType) != t->ShowNoOfficialSpouseTypeId
                             || code(cbChildSort) != t->ChildOrder || code(cbMWLine) != t->MWLine
                             || cbShowSpouse->isChecked() != t->ShowSpouse
                             || cbCollapseStyle->isChecked() != t->CollapseStyle;
        layoutChanged = changed;
        t->ShowAdopChilds = cbShowAdopChilds->isChecked();
        t->ShowAdopParents = cbShowAdopParents->isChecked();
        t->ShowFormerSpouse = cbShowFormerSpouse->isChecked();
        t->ShowFormerSpouseTypeId = code(cbShowFormerSpouseType);
        t->ShowNoOfficialSpouse = cbShowNoOfficialSpouse->isChecked();
        t->ShowNoOfficialSpouseTypeId = code(cbShowNoOfficialSpouseType);
        t->ChildOrder = code(cbChildSort);
        t->MWLine = code(cbMWLine);
        t->ShowSpouse = cbShowSpouse->isChecked();
        t->CollapseStyle = cbCollapseStyle->isChecked();
        t->ShowStatC = cbStatCommon->isChecked();
        t->ShowStatL = cbStatLevel->isChecked();
        t->ShowEmpty = cbShowEmpty->isChecked();
        // The direction is written just for kinds up to 3. Other kinds keep the tab's OrderType,
        // whatever the two buttons show.
        if (kind_ <= 3) {
            if (bnParentsUp->isChecked())
                t->OrderType = 1;
            else if (bnParentsDown->isChecked())
                t->OrderType = 2;
        }
        // For kind 5 a changed partner list also counts as a layout change, but it can't cancel
        // one already found.
        if (kind_ == 5) {
            if (!layoutChanged)
                layoutChanged = partnersChanged_;
            // One chosen partner: the id is the combo item's data, and with nothing selected the
            // empty data converts to 0. PartnerOrder is left alone in this mode.
            if (rbT5_1->isChecked()) {
                t->PartnerMode = 1;
                t->PartnerID = cbSelPartner->currentData().toInt();
            } else if (rbT5_2->isChecked()) {
                // Several partners: the ids are joined in the order of the rows, so rows 12, 7 and
                // 31 give "12,7,31". An empty list gives an empty string.
                QStringList ids;
                for (const PartnerRow& p : dxPartnersT5)
                    ids << QString::number(p.PERS_ID);
                t->PartnerMode = 2;
                t->PartnerOrder = ids.join(QLatin1Char(','));
            }
        }
    }
    // Collects the tags that weren't there before, once each and in row order. With 1 and 2 before
    // and rows 2, 5, 5, 7 now, the result is "5" and "7". Removed tags aren't reported, and
    // whatever the caller's list held is dropped.
    newTags.clear();
    for (const CardFieldRow& r : dxCardFields)
        if (std::find(tagsBefore_.begin(), tagsBefore_.end(), r.FIELD_TAG) == tagsBefore_.end()
            && !newTags.contains(QString::number(r.FIELD_TAG)))
            newTags << QString::number(r.FIELD_TAG);
}

} // namespace kl::charts
