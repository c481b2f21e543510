// The template settings dialog's values: the template and the tab's options into the controls, and back.
#include "charts/templates/TreeSetupValueIO.h"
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

// Carries the template settings dialog's values both ways: a TemplateRow and the open tab's
// options go into the controls, and the edited state comes back out. Card templates load through
// loadCardControls and fan templates through loadFanControls; both end in loadTemplatePicture,
// which fills the background state held in fm. currentValues rebuilds a TemplateRow from the
// controls, while applyResults writes the tab's options in place and reports what changed. The
// line table below drives loading and saving alike, so the two directions stay in step for its
// rows.
const std::vector<LineRow>& lineRows()
{
    using T = TfmTreeSetup;
    using R = TemplateRow;
    // Built once, on the first call, and shared by every later one. Each row pairs controls with
    // the columns they edit through member pointers, so a row added here is loaded and saved
    // without further code. A row without a colour needs null for both its colour control and its
    // colour column, as the child mark has.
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

// Fills the option controls from the host's tab. Without a tab the controls keep the state they
// have, and applyResults likewise writes no options then.
void TreeSetupValueIO::loadTabOptions()
{
    const TTabData* t = fm.host().tab;
    if (!t)
        return;
    // The blockers last until the method returns, so checking one of the two order buttons at the
    // end does not set off their handlers. The other controls still emit their signals while they
    // are filled.
    const QSignalBlocker b1(fm.bnParentsUp), b2(fm.bnParentsDown);
    fm.cbShowAdopChilds->setChecked(t->ShowAdopChilds);
    fm.cbShowAdopParents->setChecked(t->ShowAdopParents);
    fm.cbShowFormerSpouse->setChecked(t->ShowFormerSpouse);
    setIndex(fm.cbShowFormerSpouseType, t->ShowFormerSpouseTypeId);
    fm.cbShowNoOfficialSpouse->setChecked(t->ShowNoOfficialSpouse);
    setIndex(fm.cbShowNoOfficialSpouseType, t->ShowNoOfficialSpouseTypeId);
    fm.cbStatCommon->setChecked(t->ShowStatC);
    fm.cbStatLevel->setChecked(t->ShowStatL);
    fm.cbShowEmpty->setChecked(t->ShowEmpty);
    setIndex(fm.cbChildSort, t->ChildOrder);
    fm.cbCollapseStyle->setChecked(t->CollapseStyle);
    setIndex(fm.cbMWLine, t->MWLine);
    fm.cbShowSpouse->setChecked(t->ShowSpouse);
    // Only 2 selects the downward order; any other value, 0 included, shows as upward.
    if (t->OrderType == 2)
        fm.bnParentsDown->setChecked(true);
    else
        fm.bnParentsUp->setChecked(true);
}

// Fills the controls of a card template. Choices kept as numbers map to radio buttons, with one
// button taking every unlisted value: a LAYOUT_FOTO of 1, 2 or 3 checks top, right or bottom, and
// anything else checks left. currentValues holds the reverse mapping, so a new code has to be
// added in both places.
void TreeSetupValueIO::loadCardControls(const TemplateRow& t)
{
    // The fonts are kept in fm rather than in input controls, and currentValues reads them from
    // there. Both are set before the labels are refreshed.
    fm.titleFont = {t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE, t.TitleColor};
    fm.cardFont = {t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE, t.CardColor};
    fm.showFontLabels();
    fm.cbShowTitle->setChecked(t.SHOW_TITLE);
    // The line style, like the shift and radius below, comes from an optional pointer of the host
    // and not from the template row. Styles 0 and 1 check the first two buttons and any other
    // value the third; a null pointer checks the first.
    if (fm.host().lineStyle) {
        const int ls = *fm.host().lineStyle;
        (ls == 0 ? fm.cbLineStyle1 : ls == 1 ? fm.cbLineStyle2 : fm.cbLineStyle3)->setChecked(true);
    } else
        fm.cbLineStyle1->setChecked(true);
    // A null pointer means the host gives no value, so the boxes fall back to 6 and 10.
    fm.edVShiftLine->setValue(fm.host().vShift ? *fm.host().vShift : 6);
    fm.edRadius->setValue(fm.host().radius ? *fm.host().radius : 10);
    (t.CARD_FRAME_TYPE == 1 || (t.CARD_FRM2_STYLE > 0 && !t.HasFrame) ? fm.rbFrameType2 : fm.rbFrameType1)->setChecked(true);
    if (t.CARD_FRAME_TYPE != 1)
        fm.rbFrameType1->setChecked(true);
    setIndex(fm.cbFrameType, t.CARD_FRM1_STYLE);
    fm.edFrameThick->setValue(t.CARD_FRM1_THICK);
    fm.cbFrameColor->setColor(t.CARD_FRM1_COLOR);
    setIndex(fm.cbFrameForm, t.CARD_FRM1_FORM);
    fm.edFrameRadius->setValue(t.CARD_FRM1_RADIUS);
    // The corner radius is offered only for frame form 1. The value is loaded even while the box
    // is hidden, so saving keeps it.
    fm.edFrameRadius->setVisible(t.CARD_FRM1_FORM == 1);
    // Style 0 stands for no graphic frame and leaves the box's selection alone. A style missing
    // from the box gives index -1, which clears the selection, and currentValues then reads it
    // back as 0.
    if (t.CARD_FRM2_STYLE > 0)
        fm.cbFrameTypeGraph->setCurrentIndex(fm.cbFrameTypeGraph->findData(t.CARD_FRM2_STYLE));
    // The column is inverted: 0 means the shadow is shown. currentValues turns it round again when
    // saving.
    fm.cbShowShadow->setChecked(t.SHADOW_SHOW == 0);
    fm.edShadowOffset->setValue(t.SHADOW_OFFSET);
    (t.CARD_BGR_TYPE == 1 ? fm.rbBackgroundCardType2 : t.CARD_BGR_TYPE == 2 ? fm.rbBackgroundCardType3 : fm.rbBackgroundCardType1)
        ->setChecked(true);
    // The colours of all card background types are loaded, not just those of the checked type, so
    // switching type in the dialog shows the template's own values.
    fm.cbCardColor->setColor(t.CARD_BGR_TYPE2_COLOR);
    fm.cbCardColorMen->setColor(t.CARD_BGR_TYPE3_COLM);
    fm.cbCardColorMiss->setColor(t.CARD_BGR_TYPE3_COLF);
    fm.tbOpacity->setValue(t.CARD_OPACITY);
    fm.edCardWidth->setValue(t.CARD_WIDTH);
    fm.edCardHeight->setValue(t.CARD_HEIGHT);
    fm.edCardDelta->setValue(t.CARD_OFFSET);
    fm.edLevelOffset->setValue(t.LEVEL_OFFSET);
    fm.cbShowDeath->setChecked(t.MARK_DEATH);
    fm.cbShowFavorite->setChecked(t.MARK_FAV);
    // Only 1 counts as on. Any other value shows unchecked and is saved as 0.
    fm.cbShowRoot->setChecked(t.SHOW_ROOT == 1);
    fm.cbRootColor->setColor(t.ROOT_COLOR);
    setIndex(fm.cbPhoto, t.SHOW_FOTO);
    (t.LAYOUT_FOTO == 1 ? fm.bnFotoTop : t.LAYOUT_FOTO == 2 ? fm.bnFotoRight : t.LAYOUT_FOTO == 3 ? fm.bnFotoBottom : fm.bnFotoLeft)
        ->setChecked(true);
    setIndex(fm.cbShowPhoto, t.FOTO_CLIP);
    setIndex(fm.cbLineStyle, t.LINE1_STYLE);
    // Each row's member pointers are applied to fm for the control and to the template for its
    // column.
    for (const LineRow& r : lineRows()) {
        setIndex(fm.*r.type, t.*r.typeColumn);
        (fm.*r.size)->setValue(t.*r.sizeColumn);
        // A row without a colour holds null member pointers, which must not be dereferenced.
        if (r.color)
            (fm.*r.color)->setColor(t.*r.colorColumn);
    }
    (t.BGR_TYPE == 1   ? fm.rbBackgroundType2
     : t.BGR_TYPE == 2 ? fm.rbBackgroundType3
     : t.BGR_TYPE == 3 ? fm.rbBackgroundType4
                       : fm.rbBackgroundType1)
        ->setChecked(true);
    fm.cbBackgroundColor1->setColor(t.BGR_TYPE1_COLOR);
    fm.cbBackgroundColor2_1->setColor(t.BGR_TYPE2_COLOR1);
    fm.cbBackgroundColor2_2->setColor(t.BGR_TYPE2_COLOR2);
    loadTemplatePicture(t);
}

// Prepares the picture of a type 3 background. Each early return leaves fm.back and the sample as
// they were, so nothing is half set when the file or its copy is unavailable.
void TreeSetupValueIO::loadTemplatePicture(const TemplateRow& t)
{
    if (t.BGR_TYPE != 3)
        return;
    // The template's picture, copied where the preview page links it; a
    // missing or unreadable one leaves the sample empty.
    const QString file = backgroundFile(QDir(dataDir()).filePath(QStringLiteral("BGR")), t.BGR_IMAGE_FILE);
    // The size check doubles as a test that the file can be read as a picture, before anything is
    // copied.
    if (file.isEmpty() || !pictureSize(file).isValid())
        return;
    const QString copy = fm.copyToPreview(file);
    if (copy.isEmpty())
        return;
    // From here fm.back names the copy made for the preview, not the template's own file.
    // applyResults relies on this and puts the caller's path back.
    fm.back.ImageFile = copy;
    fm.back.ImageStyle = t.BGR_IMAGE_STYLE;
    const QSize size = pictureSize(copy);
    fm.back.ImageW = size.width();
    fm.back.ImageH = size.height();
    fm.back.Enabled = true;
    fm.imgBackgroundSample->setPixmap(
        QPixmap(copy).scaled(fm.imgBackgroundSample->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Fills the controls of a fan template, which uses its own size, colour, frame and line columns in
// place of the card ones. Only background types 1 and 3 have a button of their own here; any other
// value, 2 included, checks the first button.
void TreeSetupValueIO::loadFanControls(const TemplateRow& t)
{
    fm.titleFont = {t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE, t.TitleColor};
    fm.cardFont = {t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE, t.CardColor};
    fm.showFontLabels();
    fm.cbShowTitle->setChecked(t.SHOW_TITLE);
    setIndex(fm.cbTypeT4, t.CIRCLE_TYPE);
    fm.edRadius1->setValue(t.WIDTH_1);
    fm.edRadius2->setValue(t.WIDTH_2);
    fm.edDelta->setValue(t.DELTA);
    fm.edDeltaR->setValue(t.DELTA_R);
    setIndex(fm.cbColorT4, t.CIRCLE_COLOR);
    fm.cbColor1_T4->setColor(t.COLOR_1);
    fm.cbColor2_T4->setColor(t.COLOR_2);
    fm.cbColor3_T4->setColor(t.COLOR_3);
    fm.cbColor4_T4->setColor(t.COLOR_4);
    // The code is read back from the box, so the enabled pickers match what is selected; no
    // selection counts as 0. Code 0 enables no picker, 1 the first, 2 the first two, and 3 or more
    // all four, since the third and fourth go together.
    const int k = code(fm.cbColorT4);
    fm.cbColor1_T4->setEnabled(k >= 1);
    fm.cbColor2_T4->setEnabled(k >= 2);
    fm.cbColor3_T4->setEnabled(k >= 3);
    fm.cbColor4_T4->setEnabled(k >= 3);
    setIndex(fm.cbFrameTypeT4, t.FRAME_STYLE);
    fm.edFrameThickT4->setValue(t.FRAME_THICK);
    fm.cbFrameColorT4->setColor(t.FrameColor);
    setIndex(fm.cbLineTypeT4, t.LINE_TYPE);
    fm.edLineThickT4->setValue(t.LINE_THICK);
    fm.cbLineColorT4->setColor(t.LineColor);
    (t.BGR_TYPE == 1 ? fm.rbBackgroundType2 : t.BGR_TYPE == 3 ? fm.rbBackgroundType4 : fm.rbBackgroundType1)->setChecked(true);
    fm.cbBackgroundColor1->setColor(t.BGR_TYPE1_COLOR);
    loadTemplatePicture(t);
}

// Builds a template from the controls without changing them. It starts from a copy of fm.source(),
// so columns that no control edits keep their stored values.
TemplateRow TreeSetupValueIO::currentValues() const
{
    TemplateRow t = fm.source();
    t.TITLE = fm.edTitle->toPlainText();
    t.FOOTER = fm.edFooter->toPlainText();
    t.SHOW_TITLE = fm.cbShowTitle->isChecked();
    t.TITLE_FONT_NAME = fm.titleFont.name;
    t.TITLE_FONT_SIZE = fm.titleFont.size;
    t.TITLE_FONT_STYLE = fm.titleFont.style;
    t.setTitleColor(fm.titleFont.color);
    t.CARD_FONT_NAME = fm.cardFont.name;
    t.CARD_FONT_SIZE = fm.cardFont.size;
    t.CARD_FONT_STYLE = fm.cardFont.style;
    t.setCardColor(fm.cardFont.color);
    // Reverse of the mapping used on loading; with none of the three buttons checked the type is
    // 0.
    t.BGR_TYPE = fm.rbBackgroundType2->isChecked()   ? 1
                 : fm.rbBackgroundType3->isChecked() ? 2
                 : fm.rbBackgroundType4->isChecked() ? 3
                                                  : 0;
    t.BGR_TYPE1_COLOR = fm.cbBackgroundColor1->color();
    t.BGR_TYPE2_COLOR1 = fm.cbBackgroundColor2_1->color();
    t.BGR_TYPE2_COLOR2 = fm.cbBackgroundColor2_2->color();
    // Kind 4 is the fan chart. It returns early, so the card columns keep the source's values and
    // are not overwritten from controls that loadFanControls never filled.
    if (fm.kind() == 4) {
        t.CIRCLE_TYPE = code(fm.cbTypeT4);
        t.WIDTH_1 = fm.edRadius1->value();
        t.WIDTH_2 = fm.edRadius2->value();
        t.DELTA = fm.edDelta->value();
        t.DELTA_R = fm.edDeltaR->value();
        t.CIRCLE_COLOR = code(fm.cbColorT4);
        t.COLOR_1 = fm.cbColor1_T4->color();
        t.COLOR_2 = fm.cbColor2_T4->color();
        t.COLOR_3 = fm.cbColor3_T4->color();
        t.COLOR_4 = fm.cbColor4_T4->color();
        t.FRAME_STYLE = code(fm.cbFrameTypeT4);
        t.FRAME_THICK = fm.edFrameThickT4->value();
        t.setFrameColor(fm.cbFrameColorT4->color());
        t.LINE_TYPE = code(fm.cbLineTypeT4);
        t.LINE_THICK = fm.edLineThickT4->value();
        t.setLineColor(fm.cbLineColorT4->color());
        return t;
    }
    t.SHOW_FOTO = code(fm.cbPhoto);
    // Same codes as in loadCardControls: 3 bottom, 2 right, 1 top, and 0 for left.
    t.LAYOUT_FOTO = fm.bnFotoBottom->isChecked() ? 3 : fm.bnFotoRight->isChecked() ? 2 : fm.bnFotoTop->isChecked() ? 1 : 0;
    t.FOTO_CLIP = code(fm.cbShowPhoto);
    t.CARD_FRAME_TYPE = fm.rbFrameType2->isChecked() ? 1 : 0;
    t.CARD_FRM1_FORM = code(fm.cbFrameForm);
    t.CARD_FRM1_RADIUS = fm.edFrameRadius->value();
    t.CARD_FRM1_STYLE = code(fm.cbFrameType);
    t.CARD_FRM1_THICK = fm.edFrameThick->value();
    t.CARD_FRM1_COLOR = fm.cbFrameColor->color();
    // With nothing selected there is no item data to read, so the style is 0, the value that
    // loading treats as no graphic frame.
    t.CARD_FRM2_STYLE = fm.cbFrameTypeGraph->currentIndex() < 0 ? 0 : fm.cbFrameTypeGraph->currentData().toInt();
    t.SHADOW_SHOW = fm.cbShowShadow->isChecked() ? 0 : 1;
    t.SHADOW_OFFSET = fm.edShadowOffset->value();
    t.CARD_BGR_TYPE = fm.rbBackgroundCardType2->isChecked() ? 1 : fm.rbBackgroundCardType3->isChecked() ? 2 : 0;
    t.CARD_BGR_TYPE2_COLOR = fm.cbCardColor->color();
    t.CARD_BGR_TYPE3_COLM = fm.cbCardColorMen->color();
    t.CARD_BGR_TYPE3_COLF = fm.cbCardColorMiss->color();
    t.CARD_OPACITY = fm.tbOpacity->value();
    t.CARD_WIDTH = fm.edCardWidth->value();
    t.CARD_HEIGHT = fm.edCardHeight->value();
    t.CARD_OFFSET = fm.edCardDelta->value();
    t.LEVEL_OFFSET = fm.edLevelOffset->value();
    t.MARK_DEATH = fm.cbShowDeath->isChecked();
    t.MARK_FAV = fm.cbShowFavorite->isChecked();
    t.SHOW_ROOT = fm.cbShowRoot->isChecked() ? 1 : 0;
    t.ROOT_COLOR = fm.cbRootColor->color();
    t.LINE1_STYLE = code(fm.cbLineStyle);
    // Mirrors the loading loop over the same table, so each row goes back to the columns it came
    // from.
    for (const LineRow& r : lineRows()) {
        t.*r.typeColumn = code(fm.*r.type);
        t.*r.sizeColumn = (fm.*r.size)->value();
        if (r.color)
            t.*r.colorColumn = (fm.*r.color)->color();
    }
    return t;
}

// Hands the dialog's results to the caller through the reference parameters and writes the options
// straight into the host's tab. The template's columns are not part of this; they come from
// currentValues.
void TreeSetupValueIO::applyResults(TBackData& background, QStringList& newTags, bool& layoutChanged, int& templId)
{
    templId = fm.templId();
    // The background settings are taken over whole, but fm.back.ImageFile may name a copy made for
    // the preview. The caller's path is therefore saved before the assignment and restored after
    // it.
    const QString callerFile = background.ImageFile;
    background = fm.back;
    background.ImageFile = callerFile;
    background.Modified = false;
    TTabData* t = fm.host().tab;
    layoutChanged = false;
    if (t) {
        // The comparison has to come before the writes below, or the tab would already equal the
        // controls and no change would be found. The statistics boxes, ShowEmpty and OrderType are
        // not compared, so changing only those does not set the flag.
        const bool changed = fm.cbShowAdopChilds->isChecked() != t->ShowAdopChilds
                             || fm.cbShowAdopParents->isChecked() != t->ShowAdopParents
                             || fm.cbShowFormerSpouse->isChecked() != t->ShowFormerSpouse
                             || code(fm.cbShowFormerSpouseType) != t->ShowFormerSpouseTypeId
                             || fm.cbShowNoOfficialSpouse->isChecked() != t->ShowNoOfficialSpouse
                             || code(fm.cbShowNoOfficialSpouseType) != t->ShowNoOfficialSpouseTypeId
                             || code(fm.cbChildSort) != t->ChildOrder || code(fm.cbMWLine) != t->MWLine
                             || fm.cbShowSpouse->isChecked() != t->ShowSpouse
                             || fm.cbCollapseStyle->isChecked() != t->CollapseStyle;
        layoutChanged = changed;
        t->ShowAdopChilds = fm.cbShowAdopChilds->isChecked();
        t->ShowAdopParents = fm.cbShowAdopParents->isChecked();
        t->ShowFormerSpouse = fm.cbShowFormerSpouse->isChecked();
        t->ShowFormerSpouseTypeId = code(fm.cbShowFormerSpouseType);
        t->ShowNoOfficialSpouse = fm.cbShowNoOfficialSpouse->isChecked();
        t->ShowNoOfficialSpouseTypeId = code(fm.cbShowNoOfficialSpouseType);
        t->ChildOrder = code(fm.cbChildSort);
        t->MWLine = code(fm.cbMWLine);
        t->ShowSpouse = fm.cbShowSpouse->isChecked();
        t->CollapseStyle = fm.cbCollapseStyle->isChecked();
        t->ShowStatC = fm.cbStatCommon->isChecked();
        t->ShowStatL = fm.cbStatLevel->isChecked();
        t->ShowEmpty = fm.cbShowEmpty->isChecked();
        // The order is written for kinds up to 3 only. If neither button is checked, the stored
        // order stays.
        if (fm.kind() <= 3) {
            if (fm.bnParentsUp->isChecked())
                t->OrderType = 1;
            else if (fm.bnParentsDown->isChecked())
                t->OrderType = 2;
        }
        if (fm.kind() == 5) {
            // The partner check can only raise the flag; a change already found above is kept.
            if (!layoutChanged)
                layoutChanged = fm.partnersChanged();
            // Mode 1 stores the one selected partner and leaves PartnerOrder alone. An empty
            // selection gives an ID of 0.
            if (fm.rbT5_1->isChecked()) {
                t->PartnerMode = 1;
                t->PartnerID = fm.cbSelPartner->currentData().toInt();
            } else if (fm.rbT5_2->isChecked()) {
                // Mode 2 keeps the rows in their current order: IDs 12, 7 and 30 become "12,7,30".
                // PartnerID is left as it was. With neither button checked, no partner value
                // changes.
                QStringList ids;
                for (const TfmTreeSetup::PartnerRow& p : fm.dxPartnersT5)
                    ids << QString::number(p.PERS_ID);
                t->PartnerMode = 2;
                t->PartnerOrder = ids.join(QLatin1Char(','));
            }
        }
    }
    // Runs with or without a tab. Collects tags that were not among the earlier ones, each once
    // and in field order: with 1 and 5 before and fields 5, 8, 8, 9 now, the result is "8", "9".
    // The duplicate check matters because a tag can occur in several rows.
    newTags.clear();
    for (const CardFieldRow& r : fm.dxCardFields)
        if (std::find(fm.tagsBefore().begin(), fm.tagsBefore().end(), r.FIELD_TAG) == fm.tagsBefore().end()
            && !newTags.contains(QString::number(r.FIELD_TAG)))
            newTags << QString::number(r.FIELD_TAG);
}

} // namespace kl::charts
