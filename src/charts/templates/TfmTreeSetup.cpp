/*
 * Runs the dialog that edits a chart template or copies one, with a live preview beside the
 * settings tabs. load() fills the controls from the master database and sets loaded_ at its end;
 * until then change handlers do nothing. An edit goes through onChanged(), which updates the
 * enabled state and starts a short timer whose end draws a sample page into the browser view.
 * While a page is still loading, a further redraw waits for pageLoaded. On acceptance done()
 * validates and saves before the dialog may close, and ShowTreeSetup() then hands the results to
 * the caller. Building the pages and moving values to and from the controls is delegated to two
 * helper objects.
 */
#include "charts/templates/TfmTreeSetup.h"
#include "charts/templates/TreeSetupPageBuilder.h"
#include "charts/templates/TreeSetupValueIO.h"
#include "charts/templates/TfmBackSetup.h"

#include "charts/engine/ChartContext.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/templates/TemplatePreview.h"
#include "charts/templates/TreeSetupParts.h"
#include "charts/window/Background.h"
#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/ui/BrowserStart.h"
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

#include <QApplication>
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

// Null when the data module is missing or the connection is closed, so a caller tests the result
// before using it.
db::Connection* masterDb() { return dmMain && dmMain->ADOConnectionM.isOpen() ? &dmMain->ADOConnectionM : nullptr; }
db::Connection* projectDb() { return dmMain && dmMain->ADOConnection.isOpen() ? &dmMain->ADOConnection : nullptr; }

// A theme icon, or a drawn mark where the desktop's theme has none.
QIcon icon(const char* name)
{
    static const std::pair<const char*, const char*> marks[] = {
        {"go-up", "\u2191"},       {"go-down", "\u2193"},       {"go-previous", "\u2190"},  {"go-next", "\u2192"},
        {"list-add", "+"},         {"list-remove", "\u2212"},   {"document-open", "\u2026"}, {"transform-move", "\u2725"},
    };
    // A name that is not in the table keeps the question mark as its drawn fallback.
    QString mark = QStringLiteral("?");
    for (const auto& [theme, m] : marks)
        if (qstrcmp(theme, name) == 0)
            mark = QString::fromUtf8(m);
    return ui::themedIcon({QString::fromLatin1(name)}, ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5)));
}

void fillCodes(QComboBox* box, const QStringList& texts)
{
    // The stored code is the position in the list and travels as item data, so the order of the
    // texts must match the codes. A third text "Dotted" appears as "2 - Dotted" and carries 2.
    box->clear();
    for (int i = 0; i < texts.size(); ++i)
        box->addItem(QStringLiteral("%1 - %2").arg(i).arg(texts.at(i)), i);
}

// The order matters: passed to fillCodes(), solid becomes code 0 and dot-dash code 3.
QStringList dashTexts() { return {S(LocRes::sSolid), S(LocRes::sDot), S(LocRes::sDotted), S(LocRes::sDotDash)}; }

QSpinBox* spin(QWidget* parent, const char* name, int min, int max)
{
    auto* s = named(new QSpinBox(parent), name);
    s->setRange(min, max);
    return s;
}

QComboBox* combo(QWidget* parent, const char* name) { return named(new QComboBox(parent), name); }

ColorPicker* picker(QWidget* parent, const char* name) { return named(new ColorPicker(parent), name); }

// findData() gives -1 for an unknown code; the maximum turns that into 0, so the first entry is
// selected instead of none.
void setIndex(QComboBox* box, int code) { box->setCurrentIndex(std::max(0, box->findData(code))); }
// An empty box, or one with no selection, reads as code 0.
int code(const QComboBox* box) { return box->currentIndex() < 0 ? 0 : box->currentData().toInt(); }

QString fieldCaption(int tag)
{
    // A negative tag marks an empty row, which has no field caption to look up.
    if (tag < 0)
        return GetUIString(LocRes::sEmptyRow);
    QString caption;
    CardFieldCaption(tag, caption);
    return caption;
}

} // namespace tree_setup

using namespace tree_setup;

namespace {

// Where the dialog keeps its place and size.
const char kPlacementKey[] = "SOFTWARE\\KL\\fmTreeSetup";

// The card texts of the preview's sample persons: each field shows its own name.
std::vector<std::pair<int, QString>> previewSampleTexts()
{
    // Pairs a card field tag with the string that names it. Tags are not continuous, so the table
    // is keyed by tag and not by position.
    const std::pair<int, LocRes> keys[] = {
        {1, LocRes::sFullName},       {0, LocRes::sRelationDegree}, {2, LocRes::sSurName2},
        {3, LocRes::sSurnameBirth2},  {4, LocRes::sName2},          {5, LocRes::sMiddleName2},
        {7, LocRes::sSex},            {9, LocRes::sNotAlive},       {11, LocRes::sDatesLife},
        {12, LocRes::sYearsLife},     {14, LocRes::sBirthDate},     {15, LocRes::sBirthYear},
        {16, LocRes::sBirthPlace},    {19, LocRes::sDeathDate},     {20, LocRes::sDeathYear},
        {21, LocRes::sDeathCaus},     {22, LocRes::sDeathPlace},    {23, LocRes::sFuneralPlace},
        {24, LocRes::sLifeExpShort},  {25, LocRes::sNamePrefix2},   {26, LocRes::sNameSuffix2},
        {27, LocRes::sDyna},          {28, LocRes::sFactResi},      {29, LocRes::sMainOccu},
        {30, LocRes::sPhone},         {32, LocRes::sFavorite},
    };
    std::vector<std::pair<int, QString>> out;
    for (const auto& [tag, key] : keys)
        out.emplace_back(tag, GetUIString(key));
    // These four tags get literal or computed text, as they take nothing from the string table.
    out.emplace_back(8, QStringLiteral("1"));
    out.emplace_back(31, QStringLiteral("Email"));
    // The clock is read once for both values, so the date and the time cannot fall on different
    // sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    out.emplace_back(34, QLocale().toString(now.date(), QLocale::ShortFormat));
    out.emplace_back(35, QLocale().toString(now.time(), QLocale::ShortFormat));
    return out;
}

} // namespace

// Both helpers get a reference to a dialog that is still under construction. They are created in
// the initializer list because buildUi() already calls the page builder. The dialog holds no
// template yet; load() has to follow.
TfmTreeSetup::TfmTreeSetup(TreeSetupHost& host, int mode, int kind, QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , mode_(mode)
    , kind_(kind)
    , pageBuilder_(std::make_unique<TreeSetupPageBuilder>(*this))
    , valueIO_(std::make_unique<TreeSetupValueIO>(*this))
{
    setObjectName(QStringLiteral("TfmTreeSetup"));
    redrawTimer_ = new QTimer(this);
    // Single shot with 300 ms: starting a running timer begins the wait anew. Changes at 0, 100
    // and 250 ms therefore give one redraw at about 550 ms.
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(300);
    connect(redrawTimer_, &QTimer::timeout, this, &TfmTreeSetup::redrawNow);
    // The preview folder: no fallback, the dialog cannot show its preview elsewhere.
    previewFolder_ = outputSubFolder(QStringLiteral("setup"));
    buildUi();
    // Runs after buildUi(), because the captions belong to widgets created there.
    LocalizeCaptions();
    applyMainFont(this);
}

// Defined here, where the included headers make both helper classes complete, as unique_ptr needs
// in order to delete them.
TfmTreeSetup::~TfmTreeSetup() = default;

void TfmTreeSetup::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    pages = new QTabWidget(split);
    pages->setObjectName(QStringLiteral("pcSetup"));
    // The order of the tabs is fixed: other methods address them by index. 0 is general, 1 card
    // view, 2 card content, 3 background, 4 lines and 5 sectors. A page inserted in between would
    // shift the indexes in applyKindVisibility() and FormCloseQuery().
    pages->addTab(buildGeneralPage(), QString());
    pages->addTab(buildCardViewPage(), QString());
    pages->addTab(buildCardContentPage(), QString());
    pages->addTab(buildBackgroundPage(), QString());
    pages->addTab(buildLinesPage(), QString());
    pages->addTab(buildSectorPage(), QString());
    auto* previewBox = new QGroupBox(split);
    previewBox->setObjectName(QStringLiteral("gbExample"));
    auto* previewLayout = new QVBoxLayout(previewBox);
    WebBrowser = new web::BrowserView(previewBox);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setMinimumSize(420, 360);
    previewLayout->addWidget(WebBrowser);
    // The order of these two calls puts the settings on the left and the preview on the right; the
    // stretch factors below give spare width to the preview alone.
    split->addWidget(pages);
    split->addWidget(previewBox);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    auto buttons = ui::addOkCancel(this, layout);
    bnOk = buttons.ok;
    bnCancel = buttons.cancel;
    // A finished page is fitted first and only then counts as ready. One flag stands for all the
    // redraws asked for meanwhile, so ten requests during loading cost one extra drawing. The flag
    // is cleared before the call, because that drawing starts a new load.
    connect(WebBrowser, &web::BrowserView::pageLoaded, this, [this] {
        FitPreviewToBrowser();
        previewReady_ = true;
        if (redrawAfterLoad_) {
            redrawAfterLoad_ = false;
            redrawNow();
        }
    });
    resize(1180, 720);
}

// Fills the dialog in a fixed order: lists first, then the values that select entries in them,
// then the grid, and the first preview last. Throws when the master database is not open, so the
// caller must not show the dialog in that case.
void TfmTreeSetup::load(int templId, int sourceTemplId, const TBackData& background)
{
    ui::WaitScope wait;
    back = background;
    db::Connection* m = masterDb();
    if (!m)
        throw Error(QStringLiteral("The master database is not open."));
    cbCategory->clear();
    for (const auto& [id, name] : templateCategories())
        cbCategory->addItem(name, id);
    const bool fan = kind_ == 4;
    // Mode 1 reads the template being edited; any other mode reads the one to be copied.
    const int id = mode_ == 1 ? templId : sourceTemplId;
    source_ = fan ? TemplateRow::loadFan(*m, id) : TemplateRow::load(*m, id);
    // The frame list of the graphic frames.
    {
        // Keeps the refill from announcing a new selection before the template's own frame is set.
        QSignalBlocker block(cbFrameTypeGraph);
        cbFrameTypeGraph->clear();
        // Frame names are stored in Russian and in English; Ukrainian reads the Russian one, as the
        // category names do.
        const QString lang = GetLangCode();
        const bool russian = lang == QLatin1String("RU") || lang == QLatin1String("UA");
        // Both queries put the name in the second column, so the loop below reads either language
        // the same way.
        db::Statement st(*m, russian ? QStringLiteral("SELECT FRAME_ID, FRAME_NAME, FRAME_IMAGE FROM FRAME ORDER BY FRAME_ID")
                                     : QStringLiteral("SELECT FRAME_ID, FRAME_NAME_EN, FRAME_IMAGE FROM FRAME ORDER BY FRAME_ID"));
        while (st.step()) {
            const QImage img = image::decodeDataImage(st.blob(2));
            // A picture that cannot be decoded costs only the icon; the frame can still be chosen.
            // The item data holds the FRAME_ID that frameRow() looks up later.
            cbFrameTypeGraph->addItem(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)), st.text(1),
                                      static_cast<int>(st.int64(0)));
        }
    }
    // Card fields.
    dxCardFields.clear();
    // Keeps the tags as they were on opening, in their order. Edits to the grid change
    // dxCardFields and leave this list alone.
    tagsBefore_.clear();
    for (const TField& f : loadCardFields(*m)) {
        CardFieldRow r;
        // Every negative tag is folded into -1, the one mark for an empty row used in the grid.
        r.FIELD_TAG = f.TagId < 0 ? -1 : f.TagId;
        r.FIELD_NAME = fieldCaption(r.FIELD_TAG);
        r.PREF = f.Pref;
        r.SUFX = f.Sufx;
        r.SHOW_FOR_SEX = f.ShowSex;
        r.SHOW_FOR_LIFE = f.ShowLife;
        // An empty row never carries the new-line flag, whatever the database holds.
        r.NEW_STR = f.TagId >= 0 && f.NewStr;
        r.FONT_STYLE = f.FontStyle;
        r.FONT_CROSS = f.FontCross;
        r.FONT_UNDERLINE = f.FontUnderline;
        r.FONT_COLOR = f.FontColor;
        dxCardFields.push_back(r);
        tagsBefore_.push_back(r.FIELD_TAG);
    }
    if (mode_ == 1) {
        // A built-in template cannot be overwritten: its name and category are locked and the
        // button reads as "save as". FormCloseQuery() asks for a new name, and collectSave() then
        // inserts a row.
        templId_ = templId;
        isMain_ = source_.IS_MAIN;
        edTemplName->setText(source_.name(GetLangCode()));
        setIndex(cbCategory, source_.CAT_ID);
        edTemplName->setEnabled(!isMain_);
        cbCategory->setEnabled(!isMain_);
        bnOk->setText(isMain_ ? S(LocRes::sSaveAs) : S(LocRes::sSave));
    } else {
        // A copy has no id until saveCommon() stores the one it was given. It starts in the user
        // category, not in that of its source.
        templId_ = -1;
        isMain_ = false;
        edTemplName->setText(S(LocRes::sCopy) + QStringLiteral(" ") + source_.name(GetLangCode()));
        setIndex(cbCategory, kUserCategory);
        bnOk->setText(S(LocRes::sSave));
    }
    pages->setCurrentIndex(0);
    applyKindVisibility();
    loadTabOptions();
    if (kind_ == 5 && host_.tab && host_.tab->HasSeveralPartners)
        fillPartners();
    {
        // Setting the texts must not count as an edit by the user.
        const QSignalBlocker block(edTitle);
        edTitle->setPlainText(source_.TITLE);
        const QSignalBlocker block2(edFooter);
        edFooter->setPlainText(source_.FOOTER);
    }
    if (fan) {
        // The sample persons are built once here and reused by every fan preview.
        fanSample_ = FillFanSample();
        loadFanControls(source_);
    } else {
        loadCardControls(source_);
    }
    refillFieldGrid();
    // Must be set before the next two calls matter: redrawNow() returns at once while it is false.
    // Everything that fills controls stands above, so that onChanged() and FitCardSize() stay idle
    // during the fill.
    loaded_ = true;
    updateEnabling();
    redrawNow();
}

namespace {

// Hides a control with its form row, so that no empty row stays behind.
void showRow(QWidget* w, bool on)
{
    // Looks for the control in the form layout of its direct parent and hides the whole row, label
    // included. The control must have a parent. If that parent has no form layout, or the control
    // sits deeper than a row, only the control itself is hidden.
    if (auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout())) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(w, &row, &role);
        if (row >= 0) {
            form->setRowVisible(row, on);
            return;
        }
    }
    w->setVisible(on);
}

} // namespace

// Decides what a chart kind can show: 4 is the fan, 5 the butterfly, and other kinds use the full
// card settings. It needs the pages built and depends on the tab order set in buildUi().
void TfmTreeSetup::applyKindVisibility()
{
    const bool fan = kind_ == 4;
    const bool butterfly = kind_ == 5;
    // The fan has no cards and no connecting lines, so it swaps those three pages for the sector
    // page.
    pages->setTabVisible(1, !fan);
    pages->setTabVisible(2, !fan);
    pages->setTabVisible(4, !fan);
    pages->setTabVisible(5, fan);
    for (QWidget* w : std::initializer_list<QWidget*>{cbChildSort, cbShowAdopChilds, cbStatCommon, cbStatLevel, cbShowEmpty,
                                                      rbBackgroundType3, cbBackgroundColor2_1, cbBackgroundColor2_2})
        showRow(w, !fan);
    // These rows vanish for the butterfly as well, while the rows above vanish for the fan alone.
    for (QWidget* w : std::initializer_list<QWidget*>{cbShowAdopParents, cbShowFormerSpouse, cbShowNoOfficialSpouse})
        showRow(w, !fan && !butterfly);
    // The button lies inside a container, and that container is what occupies the form row.
    showRow(bnParentsUp->parentWidget(), !fan && !butterfly);
    // The butterfly keeps the two statistics boxes visible but locked.
    cbStatCommon->setEnabled(!butterfly);
    cbStatLevel->setEnabled(!butterfly);
    showRow(pnPartnersT5, butterfly && host_.tab && host_.tab->HasSeveralPartners);
}

// Builds the partner list of the chart's root person, puts it in the order last used, and fills
// both the combo box and the grid from it. Without a tab or an open project the list is left empty
// and the controls are not touched.
void TfmTreeSetup::fillPartners()
{
    dxPartnersT5.clear();
    const TTabData* t = host_.tab;
    if (!t || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    db::Connection& c = dmMain->ADOConnection;
    QString sex;
    {
        db::Statement st(c, QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, t->PersID);
        if (st.step())
            sex = st.text(0);
    }
    // A root of neither sex has no partner list.
    if (sex == QLatin1String("M") || sex == QLatin1String("F")) {
        // In FAM a man stands in PERS1_ID and a woman in PERS2_ID, so the root's sex decides which
        // column is matched and which one gives the partner. Both queries run from the highest
        // partner id down.
        const bool man = sex == QLatin1String("M");
        db::Statement st(c, man ? QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME FROM FAM AS F INNER JOIN PERS AS P "
                                                 "ON F.PERS2_ID = P.PERS_ID WHERE F.PERS1_ID = ? ORDER BY F.PERS2_ID DESC")
                                : QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME FROM FAM AS F INNER JOIN PERS AS P "
                                                 "ON F.PERS1_ID = P.PERS_ID WHERE F.PERS2_ID = ? ORDER BY F.PERS1_ID DESC"));
        st.bind(1, t->PersID);
        while (st.step())
            dxPartnersT5.push_back({static_cast<int>(st.int64(0)), st.text(1), 0});
    }
    // All partners: the order the chart was drawn in; partners it did not
    // list follow in the query's order.
    const QStringList order = t->PartnerOrder.split(QLatin1Char(','), Qt::SkipEmptyParts);
    int next = 1;
    for (PartnerRow& p : dxPartnersT5) {
        // Partners in the stored order take its positions; the others are numbered past its end.
        // With the order "7,3" and the query giving 9, 7, 5, 3, the numbers are 3, 1, 5, 2, which
        // sorts to 7, 3, 9, 5. Outside mode 2 no position is found and the query's order stays.
        const qsizetype at = t->PartnerMode == 2 ? order.indexOf(QString::number(p.PERS_ID)) : -1;
        p.SORT_NO = at >= 0 ? static_cast<int>(at) + 1 : static_cast<int>(order.size()) + next;
        ++next;
    }
    std::stable_sort(dxPartnersT5.begin(), dxPartnersT5.end(),
                     [](const PartnerRow& a, const PartnerRow& b) { return a.SORT_NO < b.SORT_NO; });
    // The numbers can have gaps, as 4 in the example above, so they are made consecutive from 1.
    for (std::size_t i = 0; i < dxPartnersT5.size(); ++i)
        dxPartnersT5[i].SORT_NO = static_cast<int>(i) + 1;
    {
        const QSignalBlocker block(cbSelPartner);
        cbSelPartner->clear();
        for (const PartnerRow& p : dxPartnersT5)
            cbSelPartner->addItem(p.PERS_NAME, p.PERS_ID);
        // The last partner is the default; in mode 1 the chart's own partner replaces it if the
        // list still holds that id. With an empty list the index is -1, which means no selection.
        cbSelPartner->setCurrentIndex(cbSelPartner->count() - 1);
        if (t->PartnerMode == 1)
            if (const int i = cbSelPartner->findData(t->PartnerID); i >= 0)
                cbSelPartner->setCurrentIndex(i);
    }
    refillPartnerGrid(0);
    if (t->PartnerMode == 1)
        rbT5_1->setChecked(true);
    else if (t->PartnerMode == 2)
        rbT5_2->setChecked(true);
    updatePartnerEnabling();
    // Cleared last, so that nothing done while filling counts as a change of the order by the
    // user.
    partnersChanged_ = false;
}

// Redraws the names from dxPartnersT5, whose order is the truth; the table owns the items and
// drops the ones they replace. A row outside the list leaves the selection as it is.
void TfmTreeSetup::refillPartnerGrid(int current)
{
    grdPartnerT5->setRowCount(static_cast<int>(dxPartnersT5.size()));
    for (int i = 0; i < grdPartnerT5->rowCount(); ++i) {
        auto* item = new QTableWidgetItem(dxPartnersT5[static_cast<std::size_t>(i)].PERS_NAME);
        grdPartnerT5->setItem(i, 0, item);
    }
    if (current >= 0 && current < grdPartnerT5->rowCount())
        grdPartnerT5->setCurrentCell(current, 0);
}

void TfmTreeSetup::updatePartnerEnabling()
{
    // With neither button checked, both the combo box and the ordering controls stay locked.
    const bool one = rbT5_1->isChecked(), all = rbT5_2->isChecked();
    cbSelPartner->setEnabled(one);
    for (QWidget* w : std::initializer_list<QWidget*>{grdPartnerT5, bnPartnerT5Up, bnPartnerT5Down})
        w->setEnabled(all);
}

// Moves the selected partner by delta rows: -1 swaps row 2 with row 1. At either end, or with no
// selection, nothing happens. The sort numbers are rewritten to position plus one, and the
// selection follows the partner.
void TfmTreeSetup::movePartner(int delta)
{
    const int row = grdPartnerT5->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(dxPartnersT5.size()))
        return;
    std::swap(dxPartnersT5[static_cast<std::size_t>(row)], dxPartnersT5[static_cast<std::size_t>(other)]);
    for (std::size_t i = 0; i < dxPartnersT5.size(); ++i)
        dxPartnersT5[i].SORT_NO = static_cast<int>(i) + 1;
    refillPartnerGrid(other);
    partnersChanged_ = true;
}

void TfmTreeSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing places the window; later ones keep what the user has done. done()
    // reads the same flag, so a dialog that was never shown does not store its place.
    if (placed_)
        return;
    placed_ = true;
    // The stored place and size; a first opening fits the screen.
    if (!Registry::restorePlacement(this, QString::fromLatin1(kPlacementKey))) {
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            // On a low screen the dialog takes the full free height, and the second resize caps
            // both sides. From 1180 by 720, a free area of 1366 by 728 gives 1180 by 728, while
            // 1920 by 1040 leaves the size unchanged.
            if (area.height() <= 768)
                resize(width(), std::min(768, area.height()));
            resize(std::min(width(), area.width()), std::min(height(), area.height()));
        }
    }
}

void TfmTreeSetup::fanColorKindChanged(int kind)
{
    // One row for each colour kind, one column for each picker.
    static const int presets[4][4] = {{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                                      {0xB8824D, 0x4463D8, 0xFFFFFF, 0xFFFFFF},
                                      {0xB8824D, 0x97A776, 0x72C4EE, 0x4463D8}};
    // A kind outside the table, such as -1 from an empty selection, changes nothing.
    if (kind < 0 || kind > 3)
        return;
    ColorPicker* pickers[] = {cbColor1_T4, cbColor2_T4, cbColor3_T4, cbColor4_T4};
    // All four pickers take the preset, which replaces colours chosen earlier, but only those the
    // kind uses are unlocked: none for 0, the first for 1, the first two for 2 and all for 3.
    for (int i = 0; i < 4; ++i) {
        pickers[i]->setColor(presets[kind][i]);
        pickers[i]->setEnabled(kind == 3 || (kind == 2 && i < 2) || (kind == 1 && i == 0));
    }
    onChanged();
}

void TfmTreeSetup::showFontLabels()
{
    // The two card labels both show the one card font, so a change to it appears on both pages'
    // labels at once; the title label has its own font.
    for (QPushButton* l : {lblFontTitle, lblFontCard, lblFontCardSection}) {
        const TemplateFont& f = l == lblFontTitle ? titleFont : cardFont;
        l->setText(f.text());
        l->setStyleSheet(QStringLiteral("color: %1; text-align: left; padding: 3px 6px;").arg(storedToColor(f.color).name()));
    }
}

// Builds the add menu with one checkable entry for each offered tag. The entries start unticked;
// refillFieldGrid() sets the ticks from the grid's rows.
void TfmTreeSetup::rebuildFieldMenu()
{
    pmFields->clear();
    // Not checkable, unlike the fields, because a card may hold several empty rows.
    QAction* empty = pmFields->addAction(S(LocRes::sEmptyRow));
    empty->setObjectName(QStringLiteral("F_X"));
    connect(empty, &QAction::triggered, this, [this] { addField(-1); });
    pmFields->addSeparator();
    QMenu* more = nullptr;
    for (int tag = 0; tag <= 35; ++tag) {
        // These tags get no entry in the menu.
        if (tag == 6 || tag == 10 || tag == 13 || tag == 18 || tag == 33)
            continue;
        // From this tag on, entries go into the submenu, since more is set and stays set for the
        // rest of the loop.
        if (tag == 25) {
            more = pmFields->addMenu(S(LocRes::sMore2));
            more->setObjectName(QStringLiteral("F_MORE"));
        }
        QMenu* into = more ? more : pmFields;
        QAction* a = into->addAction(fieldCaption(tag));
        // refillFieldGrid() reads the tag back from this name by dropping its first two
        // characters: "F_12" gives 12. The prefix must keep that length.
        a->setObjectName(QStringLiteral("F_%1").arg(tag));
        a->setCheckable(true);
        // toggled also fires when code changes the tick, so whoever syncs the ticks has to block
        // the action's signals.
        connect(a, &QAction::toggled, this, [this, tag](bool on) {
            if (on)
                addField(tag);
            else
                removeFieldTag(tag);
        });
        if (tag == 5 || tag == 9 || tag == 12 || tag == 17 || tag == 32)
            into->addSeparator();
    }
}

// Rebuilds the whole grid from dxCardFields, which is the real list; the grid only displays it. It
// must run after each insertion, removal or move, because the handlers in the cells hold a row
// number and would otherwise point at another field.
void TfmTreeSetup::refillFieldGrid()
{
    // Filling the cells must not be taken for typing by the user.
    const QSignalBlocker block(grdCardField);
    const int current = std::max(0, grdCardField->currentRow());
    grdCardField->setRowCount(static_cast<int>(dxCardFields.size()));
    const QStringList sexes{S(LocRes::sAllPersons), S(LocRes::sMen), S(LocRes::sWomen)};
    const QStringList lives{S(LocRes::sAllPersons), S(LocRes::sAlive), S(LocRes::sNotAlive)};
    for (int i = 0; i < static_cast<int>(dxCardFields.size()); ++i) {
        const CardFieldRow& f = dxCardFields[static_cast<size_t>(i)];
        auto* name = new QTableWidgetItem(f.FIELD_NAME);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grdCardField->setItem(i, 0, name);
        grdCardField->setItem(i, 1, new QTableWidgetItem(f.PREF));
        grdCardField->setItem(i, 2, new QTableWidgetItem(f.SUFX));
        for (int c = 3; c <= 4; ++c) {
            auto* box = new QComboBox(grdCardField);
            // The position in each list is the stored code: 0 for everyone, 1 for men or the
            // living, 2 for women or the dead.
            box->addItems(c == 3 ? sexes : lives);
            box->setCurrentIndex(c == 3 ? f.SHOW_FOR_SEX : f.SHOW_FOR_LIFE);
            // Connected after the index is set, so the initial value is not reported as a change.
            // The row number is fixed at this moment; the test below ignores a late signal from a
            // row that is gone.
            connect(box, &QComboBox::currentIndexChanged, this, [this, i, c](int v) {
                if (i >= static_cast<int>(dxCardFields.size()))
                    return;
                (c == 3 ? dxCardFields[static_cast<size_t>(i)].SHOW_FOR_SEX
                        : dxCardFields[static_cast<size_t>(i)].SHOW_FOR_LIFE) = v;
                onChanged();
            });
            grdCardField->setCellWidget(i, c, box);
        }
        auto* newLine = new QTableWidgetItem;
        if (f.FIELD_TAG >= 0) {
            newLine->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            newLine->setCheckState(f.NEW_STR ? Qt::Checked : Qt::Unchecked);
        } else {
            // An empty row gets no check box, in line with its new-line flag always being off.
            newLine->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        grdCardField->setItem(i, 5, newLine);
        if (f.FIELD_TAG >= 0) {
            auto* font = new QPushButton(S(LocRes::sFont), grdCardField);
            QFont ff = font->font();
            // The style is a code: 1 is italic, 2 bold, 3 both, and other values plain. The button
            // thus previews the field's font.
            ff.setItalic(f.FONT_STYLE == 1 || f.FONT_STYLE == 3);
            ff.setBold(f.FONT_STYLE == 2 || f.FONT_STYLE == 3);
            ff.setStrikeOut(f.FONT_CROSS);
            ff.setUnderline(f.FONT_UNDERLINE);
            font->setFont(ff);
            font->setStyleSheet(QStringLiteral("color: %1;").arg(storedToColor(f.FONT_COLOR).name()));
            connect(font, &QPushButton::clicked, this, [this, i] { editFieldFont(i); });
            grdCardField->setCellWidget(i, 6, font);
        } else {
            // Grid rows are reused, so a row that showed a field before may still hold its font
            // button.
            grdCardField->removeCellWidget(i, 6);
            auto* none = new QTableWidgetItem;
            none->setFlags(Qt::ItemIsEnabled);
            grdCardField->setItem(i, 6, none);
        }
    }
    grdCardField->resizeColumnsToContents();
    grdCardField->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Keeps the selection near its old place. If row 5 was current and four rows are left, row 3
    // is selected.
    if (!dxCardFields.empty())
        grdCardField->selectRow(std::min(current, static_cast<int>(dxCardFields.size()) - 1));
    // The add menu ticks the tags the grid holds.
    for (QAction* a : pmFields->findChildren<QAction*>()) {
        if (!a->isCheckable())
            continue;
        const int tag = a->objectName().mid(2).toInt();
        // Without this, setting a tick would call addField() or removeFieldTag(), which would
        // change the list and enter this method again.
        const QSignalBlocker b(a);
        a->setChecked(std::any_of(dxCardFields.begin(), dxCardFields.end(),
                                  [tag](const CardFieldRow& r) { return r.FIELD_TAG == tag; }));
    }
}

// Appends a row, with -1 for an empty one. A field starts on a new line by default; an empty row
// does not carry that flag. The list is complete before the grid, the card size and the preview
// are brought up to date from it.
void TfmTreeSetup::addField(int tag)
{
    CardFieldRow r;
    r.FIELD_TAG = tag;
    r.FIELD_NAME = tag < 0 ? S(LocRes::sEmptyRow) : fieldCaption(tag);
    r.NEW_STR = tag >= 0;
    dxCardFields.push_back(r);
    refillFieldGrid();
    grdCardField->selectRow(static_cast<int>(dxCardFields.size()) - 1);
    FitCardSize();
    onChanged();
}

// Removes all rows with this tag at once and without asking, as the menu entry can be ticked
// again.
void TfmTreeSetup::removeFieldTag(int tag)
{
    dxCardFields.erase(std::remove_if(dxCardFields.begin(), dxCardFields.end(),
                                      [tag](const CardFieldRow& r) { return r.FIELD_TAG == tag; }),
                       dxCardFields.end());
    refillFieldGrid();
    FitCardSize();
    onChanged();
}

void TfmTreeSetup::bnDelFieldClick()
{
    const int row = grdCardField->currentRow();
    if (dxCardFields.empty() || row < 0 || row >= static_cast<int>(dxCardFields.size()))
        return;
    // The default answer is No, so pressing Enter by habit does not delete the field.
    if (ui::messageBox(formatText(S(LocRes::sWarnEvenType4), {dxCardFields[static_cast<size_t>(row)].FIELD_NAME}),
                       S(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No,
                       this)
        != ui::Button::Yes)
        return;
    // Deletes by position and not by tag, so of several empty rows only the selected one goes. The
    // refill then also clears the field's tick in the menu.
    dxCardFields.erase(dxCardFields.begin() + row);
    refillFieldGrid();
    if (!dxCardFields.empty())
        grdCardField->selectRow(0);
    onChanged();
}

// Swaps the selected row with its neighbour; a move past either end, or without a selection, is
// ignored.
void TfmTreeSetup::moveField(int delta)
{
    const int row = grdCardField->currentRow();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(dxCardFields.size()))
        return;
    std::swap(dxCardFields[static_cast<size_t>(row)], dxCardFields[static_cast<size_t>(other)]);
    // The flag is switched off again for an empty row in either position, to keep the rule that
    // load() and addField() follow.
    for (CardFieldRow* r : {&dxCardFields[static_cast<size_t>(row)], &dxCardFields[static_cast<size_t>(other)]})
        if (r->FIELD_TAG < 0)
            r->NEW_STR = false;
    refillFieldGrid();
    // The refill restores the old row number, which now holds the neighbour, so the moved field is
    // selected explicitly.
    grdCardField->selectRow(other);
    onChanged();
}

void TfmTreeSetup::editFieldFont(int row)
{
    if (row < 0 || row >= static_cast<int>(dxCardFields.size()))
        return;
    CardFieldRow& f = dxCardFields[static_cast<size_t>(row)];
    if (!ShowFontSetup(f.FONT_STYLE, f.FONT_CROSS, f.FONT_UNDERLINE, f.FONT_COLOR))
        return;
    refillFieldGrid();
    onChanged();
}

// Turns the grid's rows into the engine's field list in display order. Saving, the preview and the
// size calculation all take it from here, so they work on the same fields.
std::vector<TField> TfmTreeSetup::cardFieldList() const
{
    std::vector<TField> out;
    for (const CardFieldRow& r : dxCardFields) {
        TField f;
        f.TagId = r.FIELD_TAG < 0 ? -1 : r.FIELD_TAG;
        f.Pref = r.PREF;
        f.Sufx = r.SUFX;
        f.NewStr = r.NEW_STR;
        f.ShowSex = r.SHOW_FOR_SEX;
        f.ShowLife = r.SHOW_FOR_LIFE;
        f.FontStyle = r.FONT_STYLE;
        f.FontColor = r.FONT_COLOR;
        f.FontCross = r.FONT_CROSS;
        f.FontUnderline = r.FONT_UNDERLINE;
        out.push_back(f);
    }
    // Runs after the loop, because it works on the complete list.
    numberCardLines(out);
    return out;
}

TemplateRow TfmTreeSetup::frameRow(int frameId) const
{
    TemplateRow t;
    db::Connection* m = masterDb();
    // With no database, no id or no such frame the default row is returned. HasFrame is set only
    // after a row was found, so it tells the two cases apart.
    if (!m || frameId <= 0)
        return t;
    // The indexes used below follow the order of these columns; a new column belongs at the end.
    db::Statement st(*m, QStringLiteral("SELECT SVG_CODE, STYLE_CODE, SOUR_W, SOUR_H, OFFSET_INRECT_X, OFFSET_INRECT_Y, "
                                        "INRECT_W, INRECT_H, OFFSET_PHOTO_X, OFFSET_PHOTO_Y, OFFSET_LINE_X, "
                                        "OFFSET_LINE_Y FROM FRAME WHERE FRAME_ID = ?"));
    st.bind(1, frameId);
    if (!st.step())
        return t;
    t.HasFrame = true;
    t.SVG_CODE = st.text(0);
    t.STYLE_CODE = st.text(1);
    t.SOUR_W = static_cast<int>(st.int64(2));
    t.SOUR_H = static_cast<int>(st.int64(3));
    t.OFFSET_INRECT_X = st.real(4);
    t.OFFSET_INRECT_Y = st.real(5);
    t.INRECT_W = st.real(6);
    t.INRECT_H = st.real(7);
    t.OFFSET_PHOTO_X = static_cast<int>(st.int64(8));
    t.OFFSET_PHOTO_Y = static_cast<int>(st.int64(9));
    t.OFFSET_LINE_X = static_cast<int>(st.int64(10));
    t.OFFSET_LINE_Y = static_cast<int>(st.int64(11));
    return t;
}

// Gathers all that saveTemplate() writes. A copy, or an edited built-in template, becomes a new
// row; any other template is updated under its own id.
TemplateSave TfmTreeSetup::collectSave() const
{
    TemplateSave s;
    s.fan = kind_ == 4;
    s.values = currentValues();
    s.BGR_IMAGE_STYLE = back.ImageStyle;
    s.back = back;
    s.cardFields = cardFieldList();
    s.persId = host_.tab ? host_.tab->PersID : 0;
    s.kind = kind_;
    if (mode_ == 0 || isMain_) {
        s.insert = true;
        // For a built-in template the name and category come from the question asked in
        // FormCloseQuery(), which must have run before.
        s.name = isMain_ ? newName_ : edTemplName->text();
        s.catId = isMain_ ? newCategory_ : code(cbCategory);
        s.thumbnail = [&] {
            QFile f(s.fan ? QStringLiteral(":/db/templ_c.png") : QStringLiteral(":/db/templ_76.png"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // If the bundled picture cannot be read, the thumbnail of the fallback template is taken
        // from the table of the same family.
        if (s.thumbnail.isEmpty() && masterDb())
            s.thumbnail = masterDb()
                              ->scalar(QStringLiteral("SELECT TEMPL_IMAGE FROM %1 WHERE TEMPL_ID = ?")
                                           .arg(s.fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL")),
                                       {{{}, kFallbackTemplId}})
                              .toByteArray();
    } else {
        s.templId = templId_;
        s.name = edTemplName->text();
        s.catId = code(cbCategory);
    }
    return s;
}

// Checks the input and then saves; false keeps the dialog open. Since the save is the last step, a
// failed write also leaves the user's settings on screen.
bool TfmTreeSetup::FormCloseQuery()
{
    // A picture background needs a file that still exists now, not only a name that was chosen
    // earlier.
    if (rbBackgroundType4->isChecked() && (back.ImageFile.isEmpty() || !QFileInfo(back.ImageFile).isFile())) {
        ui::messageBox(S(LocRes::sSelectBackImage), S(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, this);
        pages->setCurrentIndex(3);
        return false;
    }
    // The name field is locked for a built-in template, so the new name is asked for here, and the
    // blank test below applies to the other cases only. Cancelling the question cancels the save.
    if (mode_ == 1 && isMain_) {
        TfmNewTempl dialog(templateCategories(), kUserCategory, this);
        if (ui::execModal(dialog) != QDialog::Accepted)
            return false;
        newName_ = dialog.name();
        newCategory_ = dialog.category();
    } else if (edTemplName->text().simplified().isEmpty()) {
        // A blank name would leave the template nameless in every list.
        ui::messageBox(S(LocRes::sRequestField), S(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, this);
        pages->setCurrentIndex(0);
        edTemplName->setFocus();
        return false;
    }
    return kind_ == 4 ? SaveFanTemplate() : SaveTemplate();
}

bool TfmTreeSetup::saveCommon(bool fan)
{
    db::Connection* m = masterDb();
    if (!m)
        return false;
    ui::WaitScope wait;
    // An exception ends here as a message and a false result, so it does not pass through the
    // dialog's event handling.
    try {
        const TemplateSave s = collectSave();
        const SavedTemplate saved = saveTemplate(*m, projectDb(), QDir(dataDir()).filePath(QStringLiteral("BGR")), s);
        templId_ = saved.templId;
        // The window's settings change only once the rows are committed.
        if (!fan) {
            // The second and third buttons give 1 and 2, and anything else 0; RedrawCardPreview()
            // uses the same codes. The host's pointers are optional, hence the tests.
            if (host_.lineStyle)
                *host_.lineStyle = cbLineStyle2->isChecked() ? 1 : cbLineStyle3->isChecked() ? 2 : 0;
            if (host_.vShift)
                *host_.vShift = edVShiftLine->value();
            if (host_.radius)
                *host_.radius = edRadius->value();
        }
        if (host_.saved)
            host_.saved(saved.templId, s.insert);
        return true;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
}

bool TfmTreeSetup::SaveTemplate() { return saveCommon(false); }

bool TfmTreeSetup::SaveFanTemplate() { return saveCommon(true); }

// QDialog sends both accept and reject through here, which makes it the one place to stop a close.
// Only acceptance is checked and saved. Returning early leaves the dialog open, and the place is
// stored for either way of closing.
void TfmTreeSetup::done(int result)
{
    if (result == QDialog::Accepted && !FormCloseQuery())
        return;
    if (placed_)
        Registry::savePlacement(this, QString::fromLatin1(kPlacementKey));
    QDialog::done(result);
}

void TfmTreeSetup::onChanged()
{
    // While load() fills the controls, their signals arrive here too and must cause no drawing.
    if (!loaded_)
        return;
    updateEnabling();
    schedulePreview();
}

// Derives the enabled state from the buttons alone, so it can be called at any time and as often
// as needed.
void TfmTreeSetup::updateEnabling()
{
    const bool picture = rbBackgroundType4->isChecked();
    bnOpenImage->setEnabled(picture);
    bnBackSetup->setEnabled(picture);
    tbOpacity->setEnabled(!rbBackgroundCardType1->isChecked());
    // The corner radius applies only to the line style with code 2.
    edRadius->setEnabled(code(cbLineStyle) == 2);
    const bool bySettings = cbLineStyle1->isChecked();
    for (ColorPicker* p : {cbLineColor, cbLineColor1, cbLineColor2, cbLineColor3})
        p->setEnabled(bySettings);
    cbCardColor->setEnabled(rbBackgroundCardType2->isChecked());
    cbCardColorMen->setEnabled(rbBackgroundCardType3->isChecked());
    cbCardColorMiss->setEnabled(rbBackgroundCardType3->isChecked());
    cbFrameTypeGraph->setEnabled(rbFrameType2->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{cbFrameType, edFrameThick, cbFrameColor, cbFrameForm, edFrameRadius})
        w->setEnabled(rbFrameType1->isChecked());
}

void TfmTreeSetup::schedulePreview()
{
    // Every change restarts the pause; the last state is always drawn.
    redrawTimer_->start();
}

void TfmTreeSetup::redrawNow()
{
    if (!loaded_)
        return;
    // A page is still loading: note the request and let pageLoaded repeat it, so that loads do not
    // overlap.
    if (!previewReady_) {
        redrawAfterLoad_ = true;
        return;
    }
    if (kind_ == 4)
        RedrawFanPreview();
    else
        RedrawCardPreview();
}

void TfmTreeSetup::RedrawCardPreview()
{
    if (!loaded_)
        return;
    CardPreviewInput in;
    in.t = currentValues();
    // Type 1 is the graphic frame. The current values name only its id, so the drawing and its
    // measures are read from FRAME.
    if (in.t.CARD_FRAME_TYPE == 1) {
        const TemplateRow frame = frameRow(in.t.CARD_FRM2_STYLE);
        // A graphic frame with none chosen previews as a simple frame.
        in.graphicFrame = frame.HasFrame && frame.SOUR_W > 0 && frame.SOUR_H > 0;
        if (in.graphicFrame) {
            // Only the frame's own fields are copied, because frameRow() leaves the rest at
            // defaults, which would overwrite the user's settings.
            in.t.SVG_CODE = frame.SVG_CODE;
            in.t.STYLE_CODE = frame.STYLE_CODE;
            in.t.SOUR_W = frame.SOUR_W;
            in.t.SOUR_H = frame.SOUR_H;
            in.t.OFFSET_INRECT_X = frame.OFFSET_INRECT_X;
            in.t.OFFSET_INRECT_Y = frame.OFFSET_INRECT_Y;
            in.t.INRECT_W = frame.INRECT_W;
            in.t.INRECT_H = frame.INRECT_H;
            in.t.OFFSET_PHOTO_X = frame.OFFSET_PHOTO_X;
            in.t.OFFSET_PHOTO_Y = frame.OFFSET_PHOTO_Y;
            in.t.OFFSET_LINE_X = frame.OFFSET_LINE_X;
            in.t.OFFSET_LINE_Y = frame.OFFSET_LINE_Y;
        }
    }
    // Parents are drawn above unless the other button is checked, so having neither checked also
    // means above.
    in.parentsUp = !bnParentsDown->isChecked();
    in.lineColors = cbLineStyle2->isChecked() ? 1 : cbLineStyle3->isChecked() ? 2 : 0;
    in.radius = edRadius->value();
    in.fields = cardFieldList();
    in.back = back;
    // The sample image on the background page doubles as the sign that a picture is available.
    in.hasPicture = !imgBackgroundSample->pixmap().isNull();
    in.header = S(LocRes::sTableHeader);
    in.favoriteCaption = S(LocRes::sFavorite);
    in.sampleTexts = previewSampleTexts();
    // Stored before the page loads, because FitPreviewToBrowser() needs this width as soon as
    // pageLoaded arrives.
    previewCardWidth_ = PreviewCardSize(in).width();
    const QStringList page = charts::RedrawCardPreview(in, random_);
    previewPath_ = savePreviewPage(previewFolder_, page);
    ++redraws_;
    // Reset before the load starts, so that a redraw requested from now on is postponed until this
    // page is in.
    previewReady_ = false;
    WebBrowser->reloadUrl(QUrl::fromLocalFile(previewPath_));
}

void TfmTreeSetup::RedrawFanPreview()
{
    if (!loaded_)
        return;
    db::Connection* project = projectDb();
    // The fan is drawn by the real chart class, which works on the project; without one the
    // previous preview stays.
    if (!project)
        return;
    // A temporary tab stands in for the chart's own. It holds a copy of the background, so the
    // placement made for the sample does not reach back. It must outlive the chart object, which
    // refers to it through the context.
    TTabData tab;
    tab.Folder = previewFolder_;
    tab.TreeType = 4;
    tab.Back = back;
    tab.Back.Enabled = rbBackgroundType4->isChecked() && !imgBackgroundSample->pixmap().isNull();
    ChartContext ctx;
    ctx.project = project;
    ctx.templ = currentValues();
    ctx.tab = &tab;
    FanChart fan(ctx);
    fan.dxMemData = fanSample_;
    if (cbShowTitle->isChecked())
        fan.TitleLines = {S(LocRes::sTableHeader)};
    fan.TitleMargin = kFanPreviewTitleMargin;
    if (tab.Back.Enabled) {
        // The picture is placed around the sample's fan as the chart places it
        // around its own (a placement made for the chart would not fit the
        // sample): the fan's size comes from a first drawing.
        tab.Back.Enabled = false;
        fan.RenderFanChart(templId_);
        tab.Back.Enabled = true;
        placeOnBackground(tab.Back, QSize(tab.Back.ImageW, tab.Back.ImageH), tab.ChartWidth, tab.ChartHeight,
                          fan.TitleHeight, std::nullopt);
    }
    fan.RenderFanChart(templId_);
    previewPath_ = savePreviewPage(previewFolder_, fan.PageLines);
    ++redraws_;
    previewReady_ = false;
    WebBrowser->reloadUrl(QUrl::fromLocalFile(previewPath_));
}

// Computes the width the sample needs and lets the page scale itself to the view. Cards of 200
// with a gap of 30 need 430; a fan with radius 100 and delta 20 needs (400 + 20) * 2 = 840.
void TfmTreeSetup::FitPreviewToBrowser()
{
    const bool fan = kind_ == 4;
    // The width of the last drawn card, or the entered width as long as no card has been drawn.
    const int cardWidth = previewCardWidth_ > 0 ? previewCardWidth_ : edCardWidth->value();
    const int dw = fan ? (4 * edRadius1->value() + edDelta->value()) * 2 : 2 * cardWidth + edCardDelta->value();
    const int oy = fan ? GetPreviewTitleHeight(cbShowTitle->isChecked(), titleFont.size, true) : 0;
    // An empty result means there is no script to run.
    if (const auto call = charts::FitPreviewToBrowser(WebBrowser->size(), dw, oy))
        WebBrowser->runScript(*call);
}

void TfmTreeSetup::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // While a page is loading nothing is fitted here; the pageLoaded handler does it with the new
    // size.
    if (previewReady_ && loaded_)
        FitPreviewToBrowser();
}

// Sets the card's width and height to what its fields, photo and frame need. It does nothing
// during loading, which keeps the stored size, nor for the fan, which has no cards.
void TfmTreeSetup::FitCardSize()
{
    if (!loaded_ || kind_ == 4)
        return;
    // The frame measures stay 0 for a simple frame, or when no graphic frame is selected.
    int sourW = 0, sourH = 0, ox = 0, oy = 0;
    const bool graphic = rbFrameType2->isChecked();
    if (graphic && cbFrameTypeGraph->currentIndex() >= 0) {
        const TemplateRow f = frameRow(cbFrameTypeGraph->currentData().toInt());
        sourW = f.SOUR_W;
        sourH = f.SOUR_H;
        ox = f.OFFSET_PHOTO_X;
        oy = f.OFFSET_PHOTO_Y;
    }
    std::vector<TField> fields = cardFieldList();
    // The photo's place as a code: 1 top, 2 right, 3 bottom, and 0 when none of these is checked.
    const int layout = bnFotoBottom->isChecked() ? 3 : bnFotoRight->isChecked() ? 2 : bnFotoTop->isChecked() ? 1 : 0;
    const QSize size = charts::FitCardSize(cardFont.size, fields, code(cbPhoto), layout, graphic, edFrameThick->value(),
                                           sourW, sourH, ox, oy);
    // The new numbers must not start another round of change handling; addField() and
    // removeFieldTag() report the change themselves afterwards.
    const QSignalBlocker bw(edCardWidth), bh(edCardHeight);
    edCardWidth->setValue(size.width());
    edCardHeight->setValue(size.height());
}

// Copies the picture under its own file name and returns the new path, or an empty string on
// failure. Another picture of the same name is replaced.
QString TfmTreeSetup::copyToPreview(const QString& file)
{
    // The preview pages link their background as the chart pages do: "images/<name>".
    const QString images = QDir(previewFolder_).filePath(QStringLiteral("images"));
    if (!QDir().mkpath(images))
        return QString();
    const QString target = QDir(images).filePath(QFileInfo(file).fileName());
    // If the user picks the copy itself, the removal below would delete the source before it could
    // be copied.
    if (QFileInfo(file).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return target;
    // QFile::copy() refuses to overwrite, so an older copy has to go first.
    QFile::remove(target);
    return QFile::copy(file, target) ? target : QString();
}

// Takes over a new background picture. The size and the copy are both tested before anything in
// the dialog changes, so a failure leaves the previous background complete.
bool TfmTreeSetup::choosePicture(const QString& file)
{
    // An unreadable or empty picture cannot be placed: the background stays.
    const QSize size = pictureSize(file);
    if (!size.isValid()) {
        ui::messageBox(formatText(S(LocRes::sPictureUnreadable), {QDir::toNativeSeparators(file)}), S(LocRes::sError),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
        return false;
    }
    const QString target = copyToPreview(file);
    if (target.isEmpty()) {
        ui::messageBox(formatText(S(LocRes::sPictureUnreadable), {QDir::toNativeSeparators(file)}), S(LocRes::sError),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
        return false;
    }
    back.Enabled = true;
    // From here on the background refers to the copy in the preview folder, not to the file the
    // user picked.
    back.ImageFile = target;
    int chartW = host_.chartW, chartH = host_.chartH;
    // Without a size from the host it is worked out from the tab. A width of 1000 with a right
    // shift of 40 and a left shift of -20 gives 1060.
    if (host_.tab && chartW <= 0) {
        chartW = host_.tab->ChartWidth + host_.tab->ShiftRight - host_.tab->ShiftLeft;
        chartH = host_.tab->ChartHeight + host_.tab->ShiftBottom;
    }
    placeOnBackground(back, size, chartW, chartH, host_.titleHeight, std::nullopt);
    // Set before onChanged(), since both preview methods test this image to see whether there is a
    // picture to draw.
    imgBackgroundSample->setPixmap(
        QPixmap(target).scaled(imgBackgroundSample->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    onChanged();
    return true;
}

void TfmTreeSetup::bnOpenImageClick()
{
    const QString file = ui::dialogs().openFileName(this, QStringLiteral("Выбор фона"), QString(),
                                                    QStringLiteral("Images|*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
    if (!file.isEmpty())
        choosePicture(file);
}

void TfmTreeSetup::bnBackSetupClick()
{
    if (back.ImageFile.isEmpty()) {
        ui::messageBox(S(LocRes::sSelectBackImage), S(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::None, this);
        return;
    }
    // The setup works on a copy, so cancelling it leaves the background as it was.
    TBackData copy = back;
    if (!ShowBackSetup(copy))
        return;
    // Compared before the copy is taken over, as afterwards both styles would be equal.
    const bool styleChanged = copy.ImageStyle != back.ImageStyle;
    const QString file = back.ImageFile;
    back = copy;
    // The picture file is not a matter of this setup; the path from before is put back whatever
    // the copy holds.
    back.ImageFile = file;
    if (styleChanged)
        onChanged();
}

// Runs the dialog from start to end. templId goes in as the template to edit and is passed to
// applyResults() for the result. False means that the user cancelled or the browser engine is not
// available; background and templId are then unchanged, while the two change reports are already
// reset.
bool ShowTreeSetup(TreeSetupHost& host, int mode, int sourceTemplId, int kind, TBackData& background,
                   QStringList& newTags, bool& layoutChanged, int& templId)
{
    newTags.clear();
    layoutChanged = false;
    // Tested before the dialog exists, because its constructor creates a browser view.
    if (!browserEngineReady(QApplication::activeWindow()))
        return false;
    TfmTreeSetup dialog(host, mode, kind);
    dialog.load(templId, sourceTemplId, background);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    // Acceptance implies that the template has been saved, as done() does not close otherwise; the
    // dialog therefore holds the final id here.
    dialog.applyResults(background, newTags, layoutChanged, templId);
    return true;
}

void TfmTreeSetup::loadTabOptions()
{
    valueIO_->loadTabOptions();
}

void TfmTreeSetup::loadCardControls(const TemplateRow& t)
{
    valueIO_->loadCardControls(t);
}

void TfmTreeSetup::loadFanControls(const TemplateRow& t)
{
    valueIO_->loadFanControls(t);
}

// Reads the controls as they stand. Both the previews and collectSave() use it, so what is saved
// matches what is shown.
TemplateRow TfmTreeSetup::currentValues() const
{
    return valueIO_->currentValues();
}

void TfmTreeSetup::applyResults(TBackData& background, QStringList& newTags, bool& layoutChanged, int& templId)
{
    valueIO_->applyResults(background, newTags, layoutChanged, templId);
}

// This and the other page methods are called once, from buildUi(), which fixes the tab order by
// the order of its calls.
QWidget* TfmTreeSetup::buildGeneralPage()
{
    return pageBuilder_->buildGeneralPage();
}

QWidget* TfmTreeSetup::buildCardViewPage()
{
    return pageBuilder_->buildCardViewPage();
}

QWidget* TfmTreeSetup::buildCardContentPage()
{
    return pageBuilder_->buildCardContentPage();
}

QWidget* TfmTreeSetup::buildBackgroundPage()
{
    return pageBuilder_->buildBackgroundPage();
}

QWidget* TfmTreeSetup::buildLinesPage()
{
    return pageBuilder_->buildLinesPage();
}

QWidget* TfmTreeSetup::buildSectorPage()
{
    return pageBuilder_->buildSectorPage();
}

// Needs the widgets of all pages, so it cannot be called before buildUi() has finished.
void TfmTreeSetup::LocalizeCaptions()
{
    pageBuilder_->LocalizeCaptions();
}

} // namespace kl::charts
