/*
 * A dialog for setting up a report template, with an example report beside the settings. The grids
 * and the style editor change the model in memory, and each change restarts a short timer; when it
 * runs out, the example is built from the unsaved model and loaded into the browser view. The
 * model's report code, record and template have to be set before load, which fills the window and
 * builds the first example. OK writes the model to the master database and closes the window only
 * if that worked.
 */
#include "reports/setup/TfmReportSetup.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"
#include "reports/builders/ReportKinds.h"
#include "reports/builders/ReportQuery.h"
#include "reports/preview/TfmPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kl {

namespace {

// Restoring and both places that save the placement share this key.
const QString kPlacementKey = QStringLiteral("SOFTWARE\\KL\\fmReportSetup");

std::function<QString(LocRes)> uiText()
{
    return [](LocRes key) { return GetUIString(key); };
}

} // namespace

// Without a parent the preview window becomes the parent. The preview is kept by reference, so it
// has to outlive the dialog.
TfmReportSetup::TfmReportSetup(TfmPreview& preview, QWidget* parent)
    : QDialog(parent ? parent : &preview)
    , preview_(preview)
{
    // Failures of the example build and of saving both end here instead of leaving the slot as
    // exceptions.
    reportError = [](const std::exception& e) { ShowTrace(e); };
    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(300);
    connect(refresh_, &QTimer::timeout, this, &TfmReportSetup::buildExample);
    buildUi();
}

TfmReportSetup::~TfmReportSetup() = default;

void TfmReportSetup::buildUi()
{
    setObjectName(QStringLiteral("fmReportSetup"));
    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal, this);
    root->addWidget(split, 1);

    gbSettings = new QGroupBox(split);
    auto* settings = new QVBoxLayout(gbSettings);
    pcSettings = new QTabWidget(gbSettings);
    settings->addWidget(pcSettings);

    auto* content = new QWidget(pcSettings);
    auto* contentLayout = new QVBoxLayout(content);
    auto* gridRow = new QHBoxLayout;
    grdSections = new QTableWidget(0, 2, content);
    grdSections->setObjectName(QStringLiteral("grdSections"));
    grdSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSections->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSections->verticalHeader()->hide();
    grdSections->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdSections->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A grid row number is used directly as an index into model.sections, so the grid must not
    // reorder its rows by itself.
    grdSections->setSortingEnabled(false);
    gridRow->addWidget(grdSections, 1);
    auto* moves = new QVBoxLayout;
    bnUp = new QToolButton(content);
    bnUp->setArrowType(Qt::UpArrow);
    bnDown = new QToolButton(content);
    bnDown->setArrowType(Qt::DownArrow);
    moves->addWidget(bnUp);
    moves->addWidget(bnDown);
    moves->addStretch();
    gridRow->addLayout(moves);
    contentLayout->addLayout(gridRow, 1);
    cbBirthdayShowAll = new QCheckBox(GetUIString(sReportSetupShowDead), content);
    cbEventShowDoc = new QCheckBox(GetUIString(sReportSetupEventDocs), content);
    contentLayout->addWidget(cbBirthdayShowAll);
    contentLayout->addWidget(cbEventShowDoc);
    contentLayout->addStretch(0);
    pcSettings->addTab(content, GetUIString(sReportSetupContent));

    auto* look = new QWidget(pcSettings);
    auto* lookLayout = new QVBoxLayout(look);
    grdStyles = new QTableWidget(0, 2, look);
    grdStyles->setObjectName(QStringLiteral("grdStyles"));
    grdStyles->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStyles->setSelectionMode(QAbstractItemView::SingleSelection);
    // The second column shows a shortened copy of the style; the text itself is edited in edStyle
    // below.
    grdStyles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStyles->verticalHeader()->hide();
    grdStyles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    grdStyles->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    lookLayout->addWidget(grdStyles, 2);
    edStyle = new QPlainTextEdit(look);
    edStyle->setObjectName(QStringLiteral("edStyle"));
    lookLayout->addWidget(edStyle, 1);
    pcSettings->addTab(look, GetUIString(sReportSetupLook));

    gbPreview = new QGroupBox(split);
    auto* previewLayout = new QVBoxLayout(gbPreview);
    wbExample = new web::BrowserView(gbPreview);
    previewLayout->addWidget(wbExample);
    // The group boxes joined the splitter in the order they were created, so 0 is the settings and
    // 1 the example. The starting widths have the same 2 to 3 ratio and add up to 1100, the width
    // ShowReportSetup gives the window.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({440, 660});

    auto* buttons = new QDialogButtonBox(this);
    bnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    // The caption stays empty until LocalizeCaptions runs.
    bnCancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    bnOk->setDefault(true);
    root->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TfmReportSetup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmReportSetup::reject);
    connect(bnUp, &QToolButton::clicked, this, &TfmReportSetup::bnUpClick);
    connect(bnDown, &QToolButton::clicked, this, &TfmReportSetup::bnDownClick);
    // Both check boxes change fields of the preview window at once; the model and its save do not
    // know these settings.
    connect(cbBirthdayShowAll, &QCheckBox::toggled, this, [this](bool on) {
        preview_.BirthdayShowAll = on;
        RefreshExample();
    });
    connect(cbEventShowDoc, &QCheckBox::toggled, this, [this](bool on) {
        preview_.EventShowDoc = on;
        RefreshExample();
    });
    connect(grdStyles, &QTableWidget::currentCellChanged, this, [this](int row) {
        // setPlainText sends textChanged just as typing does. The flag makes that handler return
        // early, otherwise merely selecting a style would write it back and start a new example.
        filling_ = true;
        edStyle->setPlainText(row >= 0 && row < static_cast<int>(model.styles.size()) ? model.styles[row].ELEM_CSS
                                                                                      : QString());
        // Without a current row there is no style to write to, so the emptied editor is also
        // disabled.
        edStyle->setEnabled(row >= 0);
        filling_ = false;
    });
    connect(edStyle, &QPlainTextEdit::textChanged, this, [this] {
        const int row = grdStyles->currentRow();
        if (filling_ || row < 0 || row >= static_cast<int>(model.styles.size()))
            return;
        // The model keeps the text as typed, with its line breaks; the grid cell gets it on one
        // line, so "color: red;", a line break and "margin: 0" show there as "color: red; margin:
        // 0".
        model.styles[row].ELEM_CSS = edStyle->toPlainText();
        if (QTableWidgetItem* item = grdStyles->item(row, 1))
            item->setText(model.styles[row].ELEM_CSS.simplified());
        RefreshExample();
    });
    // The example's body scrolls up and down only, without a frame.
    connect(wbExample, &web::BrowserView::pageLoaded, this, [this] {
        // These settings belong to the loaded document and are gone with the next one, so they are
        // set after every load.
        wbExample->runScript(QStringLiteral("document.body.style.overflowX='hidden';document.body.style.overflowY='auto';"
                                            "document.body.style.borderStyle='none';"));
    });
}

// Sets the captions buildUi left open; the tabs and check boxes already got theirs there.
void TfmReportSetup::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sReportSetup));
    // An ampersand in a Qt button text marks a shortcut letter and would not be shown as such, so
    // it is taken out.
    bnCancel->setText(GetUIString(LocRes::sCancel).remove(QLatin1Char('&')));
    gbSettings->setTitle(GetUIString(LocRes::sDisplayedInfo));
    gbPreview->setTitle(GetUIString(LocRes::sPreview));
    grdSections->setHorizontalHeaderLabels({GetUIString(LocRes::sReportSection), GetUIString(LocRes::sDisplayAs)});
    grdStyles->setHorizontalHeaderLabels({GetUIString(LocRes::sElement), GetUIString(LocRes::sStyle)});
    bnUp->setToolTip(GetUIString(LocRes::sUp));
    bnDown->setToolTip(GetUIString(LocRes::sDown));
}

QString TfmReportSetup::GetSectionName(const QString& code) const
{
    return ReportSetupModel::GetSectionName(model.ReportCode, code, uiText());
}

void TfmReportSetup::load()
{
    model.load(dmMain->ADOConnectionM, GetLangCode(), uiText());
    fillStyles();
    fillSections();
    const QString& code = model.ReportCode;
    const bool birthdays = code == QLatin1String("PERS_BIRTHDAY");
    const bool book = code == QLatin1String("PERS_BOOK");
    // For these two report codes the section grid and its move buttons are hidden; the sections
    // are still loaded and saved with the template.
    grdSections->setVisible(!birthdays && !book);
    bnUp->setVisible(!birthdays && !book);
    bnDown->setVisible(!birthdays && !book);
    cbBirthdayShowAll->setVisible(birthdays);
    cbEventShowDoc->setVisible(code == QLatin1String("PERS"));
    {
        // setChecked would send toggled, whose handlers write to the preview and start the timer.
        // Here the boxes only take over what the preview already holds.
        const QSignalBlocker b1(cbBirthdayShowAll);
        const QSignalBlocker b2(cbEventShowDoc);
        cbBirthdayShowAll->setChecked(preview_.BirthdayShowAll);
        cbEventShowDoc->setChecked(preview_.EventShowDoc);
    }
    // Called directly and not through the timer, so ShowReportSetup starts the dialog with the
    // first example already requested.
    buildExample();
}

void TfmReportSetup::fillStyles()
{
    filling_ = true;
    grdStyles->setRowCount(static_cast<int>(model.styles.size()));
    for (int i = 0; i < static_cast<int>(model.styles.size()); ++i) {
        grdStyles->setItem(i, 0, new QTableWidgetItem(model.styles[i].ELEM_NAME));
        grdStyles->setItem(i, 1, new QTableWidgetItem(model.styles[i].ELEM_CSS.simplified()));
    }
    filling_ = false;
    // Making the first row current runs the handler from buildUi, which puts that row's style into
    // the editor.
    if (!model.styles.empty())
        grdStyles->setCurrentCell(0, 0);
}

// Rebuilds all rows and their editors from the model. It has to run after every change of the row
// order, because each editor remembers the index of its row, not its section.
void TfmReportSetup::fillSections()
{
    // -1, no current row, becomes 0, so a first fill selects the top row.
    const int current = std::max(grdSections->currentRow(), 0);
    grdSections->setRowCount(static_cast<int>(model.sections.size()));
    for (int i = 0; i < static_cast<int>(model.sections.size()); ++i) {
        const SetupSection& s = model.sections[i];
        auto* name = new QTableWidgetItem(s.SECTION_NAME.isEmpty() ? s.SECTION_CODE : s.SECTION_NAME);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grdSections->setItem(i, 0, name);
        const std::vector<ViewChoice> list = ReportSetupModel::choices(ReportSetupModel::viewList(model.ReportCode, s.SECTION_CODE));
        if (list.empty()) {
            auto* spin = new QSpinBox(grdSections);
            spin->setRange(-1, 99);
            // Qt shows this text at the minimum of the range, so -1 appears blank and stands for a
            // section without a flag.
            spin->setSpecialValueText(QStringLiteral(" "));
            spin->setValue(s.VIEW_ID.value_or(-1));
            // Connected after setValue, so filling the grid does not start a build.
            connect(spin, &QSpinBox::valueChanged, this, [this, i](int v) {
                model.sections[i].VIEW_ID = v < 0 ? std::nullopt : std::optional<int>(v);
                RefreshExample();
            });
            grdSections->setCellWidget(i, 1, spin);
            continue;
        }
        auto* combo = new QComboBox(grdSections);
        for (const ViewChoice& c : list)
            combo->addItem(c.text, c.value);
        // findData gives -1 for a flag the list does not offer, say 7 in a list of 0 to 2. The box
        // then shows nothing, and the model keeps the 7 until the user picks an entry.
        combo->setCurrentIndex(s.VIEW_ID ? combo->findData(*s.VIEW_ID) : -1);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i, combo](int index) {
            if (index >= 0)
                model.sections[i].VIEW_ID = combo->itemData(index).toInt();
            RefreshExample();
        });
        grdSections->setCellWidget(i, 1, combo);
    }
    // The earlier row is kept as far as the list allows: row 5 of a list that now has 3 sections
    // becomes row 2.
    if (!model.sections.empty())
        grdSections->setCurrentCell(std::min(current, static_cast<int>(model.sections.size()) - 1), 0);
}

// Starting a running timer begins its 300 ms anew, so letters typed 100 ms apart lead to one
// build, 300 ms after the last.
void TfmReportSetup::RefreshExample()
{
    refresh_->start();
}

void TfmReportSetup::buildExample()
{
    // A build may wait in an error report's event loop, where the timer can
    // fire again: that ask is kept for after this build.
    if (building_) {
        again_ = true;
        return;
    }
    // A code without a builder has no example; the settings can be edited and saved all the same.
    const ReportKind* kind = findReportKind(model.ReportCode);
    if (!kind || !kind->builder)
        return;
    building_ = true;
    // Counts the builds begun, failed ones included.
    ++builds_;
    try {
        ReportRequest request;
        request.code = model.ReportCode;
        request.recordId = model.RecordId;
        // Sections and styles come from the model and not from the database, so the example shows
        // edits that are not saved yet.
        request.sections = model.sectionText();
        for (const SetupStyle& s : model.styles)
            request.styles.push_back({s.TAG_NAME, s.ELEM_CSS});
        // For these two codes the request also carries the person's sex. It is read from the main
        // database, while the template lives in the one behind ADOConnectionM.
        if (model.ReportCode == QLatin1String("PERS1") || model.ReportCode == QLatin1String("PERS2")) {
            ReportQuery sex(dmMain->ADOConnection, QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"));
            sex.run({{{}, model.RecordId}});
            request.sex = sex.text("SEX");
        }
        ReportSections sections;
        // The builder is called right here, not on a worker thread as in the preview's
        // BuildReport, so the dialog waits until the file is written.
        const QString path = kind->builder(preview_.reportContext(), request, sections);
        wbExample->loadUrl(QUrl::fromLocalFile(path));
    } catch (const std::exception& e) {
        reportError(e);
    }
    // Cleared only after the error report has returned, so a timer that fires during it still
    // finds the build marked as running.
    building_ = false;
    if (again_) {
        // Cleared before asking again, so any number of asks during one build lead to a single
        // further one. Going through the timer also avoids calling this method from within itself.
        again_ = false;
        RefreshExample();
    }
}

void TfmReportSetup::bnUpClick()
{
    const int row = grdSections->currentRow();
    if (!model.moveUp(row))
        return;
    // The rows have changed places, so the editors are made anew with the right indexes;
    // fillSections leaves the old row number selected.
    fillSections();
    // The selection follows the moved section, so repeated clicks carry the same one further up.
    grdSections->setCurrentCell(row - 1, 0);
    RefreshExample();
}

void TfmReportSetup::bnDownClick()
{
    const int row = grdSections->currentRow();
    if (!model.moveDown(row))
        return;
    fillSections();
    // As in bnUpClick the moved section stays selected, here one row lower.
    grdSections->setCurrentCell(row + 1, 0);
    RefreshExample();
}

// Returns false once the error has been reported, so the caller only has to decide whether to
// close.
bool TfmReportSetup::SaveTemplate()
{
    try {
        model.save(dmMain->ADOConnectionM);
        return true;
    } catch (const std::exception& e) {
        reportError(e);
        return false;
    }
}

void TfmReportSetup::accept()
{
    // After a failed save the dialog stays open with the edits still in the model, and OK can be
    // tried again.
    if (SaveTemplate())
        QDialog::accept();
}

void TfmReportSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get further show events, for example when it is restored after being minimized;
    // the placement is applied on the first only, so a later one does not undo the user's moving
    // and sizing.
    if (placed_)
        return;
    placed_ = true;
    Registry::restorePlacement(this, kPlacementKey);
    // A placement saved on a larger screen may not fit this one. Width and height are checked
    // separately against the primary screen's free area, and only the one that is too large is
    // changed.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (width() > area.width())
            resize(area.right(), height());
        if (height() > area.height())
            resize(width(), area.bottom());
    }
}

void TfmReportSetup::closeEvent(QCloseEvent* event)
{
    writePlacement();
    QDialog::closeEvent(event);
}

void TfmReportSetup::writePlacement()
{
    Registry::savePlacement(this, kPlacementKey);
}

// Runs the setup modally and returns true only when OK saved the template. The three model fields
// come before load, which reads by them, and the size set here is a starting value: showEvent
// restores the stored placement after it.
bool ShowReportSetup(TfmPreview& preview, const QString& code, int recordId, int templId)
{
    TfmReportSetup dialog(preview);
    dialog.model.TemplID = templId;
    dialog.model.RecordId = recordId;
    dialog.model.ReportCode = code;
    dialog.LocalizeCaptions();
    dialog.resize(1100, 700);
    dialog.load();
    const bool ok = ui::execModal(dialog) == QDialog::Accepted;
    // Saved here as well as in closeEvent, so the placement is kept whichever way the dialog ends.
    Registry::savePlacement(&dialog, kPlacementKey);
    return ok;
}

} // namespace kl
