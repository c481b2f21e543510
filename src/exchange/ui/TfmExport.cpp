/*
 * Builds the export dialog and runs the chosen writer off the UI thread. A click on Export passes
 * the checks in bnExportClick, then one of three methods gathers its input from the controls and
 * the main database and hands start() a job. start() runs that job on a worker thread with its own
 * read-only connection, and finished() later joins the thread, reports the outcome and emits
 * exportFinished. The two threads share result_, the error strings and leftOut_: the worker writes
 * them, and the window reads them only after the join. A non-null thread_ is the sole sign of a
 * run and is what blocks a second start or a close.
 */
#include "exchange/ui/TfmExport.h"

#include "common/MainState.h"
#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"
#include "common/utils/SystemInfo.h"
#include "database/TdmMain.h"
#include "exchange/export/ExportArchive.h"
#include "exchange/export/ExportGedcom.h"
#include "exchange/export/ExportGedzip.h"
#include "exchange/export/ExportXml.h"
#include "exchange/ui/TfmExportSelectINDI.h"
#include "exchange/ui/TfmSubmitter.h"
#include "mainwindow/MainHooks.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/shell/OpenUrl.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>
#include <QRadioButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace kl {

namespace {

// Gives a readable class name for error boxes, falling back to the raw typeid name when demangling
// fails. The demangler allocates its result with malloc, so it must be released with free; a null
// result is harmless there.
QString typeName(const std::exception& e)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
    std::free(name);
    return out;
}

// Radio buttons exclude each other within one parent, so `parent` also decides the group: the
// three kinds live in gbType and the two scopes in gbPersons, and neither choice disturbs the
// other. The caption is read as UTF-8 because it holds Cyrillic.
QRadioButton* radio(QWidget* parent, const char* name, const char* caption)
{
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption, bool on)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}

// Turns a combo's entries into a lookup by integer value. When a value occurs twice the first
// description wins, as insert() alone would let the last one replace it.
QHash<int, QString> intTexts(const ui::ImageComboItem& item)
{
    QHash<int, QString> out;
    for (const auto& e : item.items())
        if (!out.contains(e.value.toInt()))
            out.insert(e.value.toInt(), e.description);
    return out;
}

} // namespace

// Creates the controls with built-in captions that LocalizeCaptions replaces later. Defaults are
// GEDCOM, all persons, private data and media included, and living persons not hidden.
TfmExport::TfmExport(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExport"));
    setWindowTitle(QStringLiteral("Экспорт"));

    gbType = new QGroupBox(QStringLiteral("Тип экспорта"), this);
    gbType->setObjectName(QStringLiteral("gbType"));
    rbType1 = radio(gbType, "rbType1", "Экспорт в GecCom файл");
    rbType2 = radio(gbType, "rbType2", "Экспорт в XML файл");
    rbType3 = radio(gbType, "rbType3", "Экспорт в архивный файл");
    lblType1 = new QLabel(gbType);
    lblType2 = new QLabel(gbType);
    lblType3 = new QLabel(gbType);
    auto* typeLayout = new QGridLayout(gbType);
    int row = 0;
    for (auto [r, l] : {std::pair{rbType1, lblType1}, std::pair{rbType2, lblType2}, std::pair{rbType3, lblType3}}) {
        QFont bold = r->font();
        bold.setBold(true);
        r->setFont(bold);
        l->setWordWrap(true);
        typeLayout->addWidget(r, row, 0);
        // The increment sits in the second call so that the radio and its label share a row and
        // the next pair moves down one.
        typeLayout->addWidget(l, row++, 1);
    }
    typeLayout->setColumnStretch(1, 1);
    rbType1->setChecked(true);

    gbOptions = new QGroupBox(QStringLiteral("Параметры экспорта"), this);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    edFileName = new QLineEdit(gbOptions);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    browse_ = edFileName->addAction(ui::fromTheme({QStringLiteral("document-save-as"), QStringLiteral("document-open")}),
                                    QLineEdit::TrailingPosition);
    browse_->setObjectName(QStringLiteral("edFileNameButton"));
    // The error mark is an action inside the line edit, hidden until a check of the file name
    // fails.
    fileError_ = edFileName->addAction(ui::fromTheme({QStringLiteral("dialog-error")}), QLineEdit::LeadingPosition);
    fileError_->setVisible(false);
    edNotes = new QPlainTextEdit(gbOptions);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setMaximumHeight(110);
    lblFileName = new QLabel(QStringLiteral("Имя файла:"), gbOptions);
    lblDescription = new QLabel(QStringLiteral("Описание:"), gbOptions);

    gbPersons = new QGroupBox(QStringLiteral("Персоны для экспорта"), gbOptions);
    gbPersons->setObjectName(QStringLiteral("gbPersons"));
    rbAll = radio(gbPersons, "rbAll", "Все персоны");
    rbSelect = radio(gbPersons, "rbSelect", "Выделенные персоны");
    rbAll->setChecked(true);
    bnSelect = new QPushButton(QStringLiteral("Выбрать..."), gbPersons);
    bnSelect->setObjectName(QStringLiteral("bnSelect"));
    // Matches rbAll being checked above; rbAllClick enables it once the selected scope is clicked.
    bnSelect->setEnabled(false);
    auto* personsLayout = new QHBoxLayout(gbPersons);
    personsLayout->addWidget(rbAll);
    personsLayout->addWidget(rbSelect);
    personsLayout->addStretch(1);
    personsLayout->addWidget(bnSelect);

    gbInnerOptions = new QGroupBox(QStringLiteral("Параметры экспорта"), gbOptions);
    gbInnerOptions->setObjectName(QStringLiteral("gbInnerOptions"));
    cbHideLiving = check(gbInnerOptions, "cbHideLiving", "Скрыть данные и имена всех живущих людей", false);
    cbIncludePrivate =
        check(gbInnerOptions, "cbIncludePrivate", "Добавить людей и события, которые отмечены как конфиденциальные", true);
    cbIncludeMedia = check(gbInnerOptions, "cbIncludeMedia", "Включить медиа файлы", true);
    lblGedcomVersion = new QLabel(QStringLiteral("Версия GEDCOM:"), gbInnerOptions);
    cbGedcomVersion = new QComboBox(gbInnerOptions);
    cbGedcomVersion->setObjectName(QStringLiteral("cbGedcomVersion"));
    cbGedcomVersion->addItems({QStringLiteral("GEDCOM 5.5.1"), QStringLiteral("GEDCOM 7.0")});
    lblGedcomVersion->setBuddy(cbGedcomVersion);
    bnAuthor = new QPushButton(QStringLiteral("Сведения об авторе..."), gbInnerOptions);
    bnAuthor->setObjectName(QStringLiteral("bnAuthor"));
    auto* innerLayout = new QVBoxLayout(gbInnerOptions);
    innerLayout->addWidget(cbHideLiving);
    innerLayout->addWidget(cbIncludePrivate);
    innerLayout->addWidget(cbIncludeMedia);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(lblGedcomVersion);
    versionRow->addWidget(cbGedcomVersion);
    versionRow->addStretch(1);
    innerLayout->addLayout(versionRow);
    auto* authorRow = new QHBoxLayout;
    authorRow->addWidget(bnAuthor);
    authorRow->addStretch(1);
    innerLayout->addLayout(authorRow);

    auto* optionsLayout = new QVBoxLayout(gbOptions);
    optionsLayout->addWidget(lblFileName);
    optionsLayout->addWidget(edFileName);
    optionsLayout->addWidget(lblDescription);
    optionsLayout->addWidget(edNotes);
    optionsLayout->addWidget(gbPersons);
    optionsLayout->addWidget(gbInnerOptions);
    optionsLayout->addStretch(1);

    pbExportProgress = new QProgressBar(this);
    pbExportProgress->setObjectName(QStringLiteral("pbExportProgress"));
    pbExportProgress->setVisible(false);
    bnExport = new QPushButton(QStringLiteral("Экспорт"), this);
    bnExport->setObjectName(QStringLiteral("bnExport"));
    bnExport->setDefault(true);
    bnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnExport);
    buttons->addWidget(bnClose);

    auto* top = new QVBoxLayout(this);
    top->addWidget(gbType);
    top->addWidget(gbOptions, 1);
    top->addWidget(pbExportProgress);
    top->addLayout(buttons);

    // These react to clicked, not toggled: setChecked() from code runs none of them, so code that
    // switches the kind must call rbType1Click itself. Clicking the kind already checked fires
    // again and empties the file name.
    connect(rbType1, &QRadioButton::clicked, this, [this] { rbType1Click(1); });
    connect(rbType2, &QRadioButton::clicked, this, [this] { rbType1Click(2); });
    connect(rbType3, &QRadioButton::clicked, this, [this] { rbType1Click(3); });
    connect(rbAll, &QRadioButton::clicked, this, [this] { rbAllClick(1); });
    connect(rbSelect, &QRadioButton::clicked, this, [this] { rbAllClick(2); });
    connect(bnSelect, &QPushButton::clicked, this, &TfmExport::bnSelectClick);
    connect(bnAuthor, &QPushButton::clicked, this, &TfmExport::bnAuthorClick);
    connect(browse_, &QAction::triggered, this, &TfmExport::edFileNamePropertiesButtonClick);
    connect(bnExport, &QPushButton::clicked, this, &TfmExport::bnExportClick);
    connect(bnClose, &QPushButton::clicked, this, &QDialog::close);
    // Typing rechecks the name only while the error is showing, so the mark goes away with the
    // first visible character but never appears before a check has failed.
    connect(edFileName, &QLineEdit::textChanged, this, [this] {
        if (fileError_->isVisible())
            edFileNamePropertiesValidate();
    });
    // The setChecked() above emits no click, so the filter, extension and enabled states for
    // GEDCOM are set by hand here.
    rbType1Click(1);
}

// The worker uses this object's members, so they must outlive it; destroying a QThread that still
// runs would also abort the program. The wait lasts until the writer returns, since nothing here
// cancels it.
TfmExport::~TfmExport()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

// Handed to atClose_ to block until the writer is done. It leaves thread_ set, so finished() still
// does the cleanup and reporting if its queued call is delivered. The worker's progress calls are
// queued and await no reply, so this wait cannot deadlock on them.
void TfmExport::waitForThread()
{
    if (thread_)
        thread_->wait();
}

// Replaces the captions set by the constructor with those of the UI language. It leaves the
// checked kind, the file name and the save filter as they are.
void TfmExport::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sExport));
    bnExport->setText(GetUIString(LocRes::sExport));
    gbType->setTitle(GetUIString(LocRes::sExportType));
    gbOptions->setTitle(GetUIString(LocRes::sExportOptions));
    gbInnerOptions->setTitle(GetUIString(LocRes::sExportOptions));
    rbType1->setText(GetUIString(LocRes::sExportType1));
    rbType2->setText(GetUIString(LocRes::sExportType2));
    rbType3->setText(GetUIString(LocRes::sExportType3));
    lblType1->setText(GetUIString(LocRes::sExportCaptionType1));
    lblType2->setText(GetUIString(LocRes::sExportCaptionType2));
    lblType3->setText(GetUIString(LocRes::sExportCaptionType3));
    lblFileName->setText(GetUIString(LocRes::sFileName));
    lblDescription->setText(GetUIString(LocRes::sDescription));
    gbPersons->setTitle(GetUIString(LocRes::sPersonsForExport));
    rbAll->setText(GetUIString(LocRes::sAllPersons));
    rbSelect->setText(GetUIString(LocRes::sSelectedPersons));
    bnSelect->setText(GetUIString(LocRes::sSelect) + QStringLiteral("..."));
    cbHideLiving->setText(GetUIString(LocRes::sExportText1));
    cbIncludePrivate->setText(GetUIString(LocRes::sExportText2));
    cbIncludeMedia->setText(GetUIString(LocRes::sExportText3));
    lblGedcomVersion->setText(GetUIString(LocRes::sExportGedcomVersion));
    bnAuthor->setText(GetUIString(LocRes::sAboutAuthor) + QStringLiteral("..."));
    bnClose->setText(GetUIString(LocRes::sClose));
    fileError_->setToolTip(GetUIString(LocRes::sRequestField));
    applyMainFont(this);
    // The kind radios keep their bold style in the main font.
    for (QRadioButton* r : {rbType1, rbType2, rbType3}) {
        QFont f = font();
        f.setBold(true);
        r->setFont(f);
    }
}

// Anything other than XML or archive counts as GEDCOM, so there is always a valid kind.
int TfmExport::kind() const
{
    return rbType3->isChecked() ? 3 : rbType2->isChecked() ? 2 : 1;
}

// Takes the kind from `tag`, not from the radios, and does not check one. It always drops the file
// name, so a path ending in .ged is not carried over to a zip.
void TfmExport::rbType1Click(int tag)
{
    switch (tag) {
    case 2:
        filter_ = GetUIString(LocRes::sFileXMLFilter);
        defaultExt_ = QStringLiteral("xml");
        break;
    case 3:
        filter_ = GetUIString(LocRes::sFileZipFilter);
        defaultExt_ = QStringLiteral("zip");
        break;
    default:
        filter_ = GetUIString(LocRes::sFileGedcomFilter);
        defaultExt_ = QStringLiteral("ged");
        break;
    }
    edFileName->clear();
    // Must follow clear(): clearing a name of blanks while the error shows triggers the recheck,
    // which would put the mark back on.
    fileError_->setVisible(false);
    // The archive takes whole project files, so the description, persons and options do not apply
    // and are hidden. Their values are kept and return with the other kinds.
    const bool full = tag != 3;
    lblDescription->setVisible(full);
    edNotes->setVisible(full);
    gbPersons->setVisible(full);
    gbInnerOptions->setVisible(full);
    // The XML file mirrors the project: it neither hides living persons nor copies media.
    cbHideLiving->setEnabled(tag == 1);
    cbIncludeMedia->setEnabled(tag == 1);
    lblGedcomVersion->setEnabled(tag == 1);
    cbGedcomVersion->setEnabled(tag == 1);
    // Keeps a window the user has widened but never goes below 525: a width of 700 stays 700 and
    // 400 becomes 525. The height is reset for the kind, 272 for the archive and 772 otherwise.
    resize(width() > 0 ? std::max(width(), 525) : 525, full ? 772 : 272);
}

void TfmExport::rbAllClick(int tag)
{
    bnSelect->setEnabled(tag == 2);
}

// The list belongs to the dialog, so a choice survives switching between all and selected persons;
// collectOptions reads it only while rbSelect is checked.
void TfmExport::bnSelectClick()
{
    SelectExportPersons(dxPersonSelect, this);
}

void TfmExport::bnAuthorClick()
{
    ShowSubmitter(this);
}

// An empty path means the user cancelled, and the name already typed is kept. Setting a new one
// goes through textChanged and so clears a shown error.
void TfmExport::edFileNamePropertiesButtonClick()
{
    const QString path = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), edFileName->text().trimmed(),
                                                    filter_, defaultExt_);
    if (!path.isEmpty())
        edFileName->setText(path);
}

// A name of three spaces fails just as an empty one does. Only blankness is tested; whether the
// path can be written shows up when the writer runs.
bool TfmExport::edFileNamePropertiesValidate()
{
    const bool ok = !edFileName->text().trimmed().isEmpty();
    fileError_->setVisible(!ok);
    fileError_->setToolTip(GetUIString(LocRes::sRequestField));
    return ok;
}

bool TfmExport::fileNameErrorShown() const
{
    return fileError_->isVisible();
}

// Trims as the validation does, so the name that was checked is the one written.
QString TfmExport::target() const
{
    return edFileName->text().trimmed();
}

// Disabling edFileName also puts its browse button out of use. Disabling bnClose alone does not
// keep the window open; closeEvent and reject handle the other ways to close it.
void TfmExport::SetControlsEnabled(bool enabled)
{
    gbType->setEnabled(enabled);
    edFileName->setEnabled(enabled);
    edNotes->setEnabled(enabled);
    gbPersons->setEnabled(enabled);
    gbInnerOptions->setEnabled(enabled);
    bnExport->setEnabled(enabled);
    bnClose->setEnabled(enabled);
}

// Runs on the UI thread and returns a value the worker can use without touching widgets or dmMain.
exchange::ExportOptions TfmExport::collectOptions() const
{
    exchange::ExportOptions o;
    o.target = target();
    o.description = edNotes->toPlainText();
    // With all persons chosen `persons` keeps its default. An empty selection would still be set
    // here; bnExportClick refuses that case beforehand.
    if (rbSelect->isChecked()) {
        QSet<qint64> ids;
        for (const ExportPerson& p : dxPersonSelect)
            ids.insert(p.id);
        o.persons = ids;
    }
    // The check boxes keep their ticks when disabled, so the kind is tested as well: media ticked
    // under GEDCOM and then a switch to XML gives includeMedia false. Private data is taken as
    // ticked for both kinds.
    const bool gedcom = kind() == 1;
    o.hideLiving = gedcom && cbHideLiving->isChecked();
    o.includePrivate = cbIncludePrivate->isChecked();
    o.includeMedia = gedcom && cbIncludeMedia->isChecked();
    // Index 1 is the second entry of the combo, GEDCOM 7.0; reordering the entries would change
    // what is written.
    o.gedcom7 = gedcom && cbGedcomVersion->currentIndex() == 1;
    o.docFolder = mainState().fProjectDocPath;
    o.version = GetVersionInfoValue(QStringLiteral("ProductVersion"));
    // Taken once at the start, so the whole run works with one moment.
    o.now = dateClockNow();
    // The language name stays empty when the database is closed, the project has no matching
    // language row or the name is null.
    if (dmMain && dmMain->ADOConnectionM.isOpen()) {
        db::Statement s(dmMain->ADOConnectionM, QStringLiteral("SELECT L.LANG_NAME FROM PROJ AS P INNER JOIN LANG AS L "
                                                               "ON P.LANG_ID = L.LANG_ID WHERE P.PROJ_ID = ?"));
        s.bind(1, mainState().fProjectID);
        if (s.step() && !s.isNull(0))
            o.languageName = s.text(0);
    }
    // The display texts are copied out now because dmMain belongs to the UI side. As in intTexts,
    // the first description of a repeated value wins; source types are keyed by string instead of
    // number.
    if (dmMain) {
        o.resnTexts = intTexts(dmMain->edrepResn);
        o.famTypeTexts = intTexts(dmMain->edrepFamType);
        for (const auto& e : dmMain->edrepSourType.items())
            if (!o.sourTypeTexts.contains(e.value.toString()))
                o.sourTypeTexts.insert(e.value.toString(), e.description);
    }
    return o;
}

// A return from the checks emits nothing, since no run was begun. After them, a declined or failed
// start emits exportFinished(false), and a started one leaves the signal to finished().
void TfmExport::bnExportClick()
{
    if (running())
        return;
    if (!edFileNamePropertiesValidate()) {
        edFileName->setFocus();
        return;
    }
    // The archive is exempt because its persons group is hidden: a leftover "selected" scope with
    // no persons must not block it.
    if (kind() != 3 && rbSelect->isChecked() && dxPersonSelect.empty()) {
        ui::messageBox(GetUIString(LocRes::sExportText7), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, this);
        rbSelect->setFocus();
        return;
    }
    // Catches only what fails while preparing on this thread, such as reading the database. Errors
    // of the writer itself are caught in the worker and shown by finished().
    try {
        const bool started = kind() == 1 ? ExportGedcom() : kind() == 2 ? ExportXml() : ExportArchive();
        if (!started)
            Q_EMIT exportFinished(false);
    } catch (const std::exception& e) {
        ui::messageBox(text::Format(GetUIString(LocRes::sErrorExport), {typeName(e), messageOf(e)}),
                       GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
        Q_EMIT exportFinished(false);
    }
}

// Settles the media folder question before any thread starts, as the worker cannot ask. The folder
// is marked for clearing only after an explicit Yes; No is the default and gives up the export.
bool TfmExport::ExportGedcom()
{
    exchange::ExportOptions o = collectOptions();
    // A GEDZIP package carries its media inside: no folder beside it.
    if (o.includeMedia && !exchange::isGedzipTarget(o.target)) {
        const QString folder = exchange::gedcomMediaFolder(o.target);
        if (QFileInfo::exists(folder)) {
            const ui::Button answer = ui::messageBox(text::Format(GetUIString(LocRes::sWarnExport1), {folder}),
                                                     GetUIString(LocRes::sConfirmation),
                                                     ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this);
            if (answer != ui::Button::Yes)
                return false;
            o.clearMediaFolder = true;
        }
    }
    start([this, o](db::Connection& c, const exchange::ExportProgress& progress) {
        // The captured options are const inside the lambda, so a copy takes the progress callback
        // and the address of leftOut_. The worker fills that list directly, which is why
        // finished() reads it only after the join.
        exchange::ExportOptions run = o;
        run.progress = progress;
        run.leftOut = &leftOut_;
        return exchange::ExportGedcom(c, run);
    });
    return true;
}

bool TfmExport::ExportXml()
{
    const exchange::ExportOptions o = collectOptions();
    start([o](db::Connection& c, const exchange::ExportProgress& progress) {
        exchange::ExportOptions run = o;
        run.progress = progress;
        return exchange::ExportXml(c, run);
    });
    return true;
}

// Plans the archive on the UI thread so that the size note can be shown before the run. A closed
// database or no file list ends it with false, and nothing is written.
bool TfmExport::ExportArchive()
{
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return false;
    const auto files = projectFiles(dmMain->ADOConnectionM, mainState().fProjectID, programDir());
    if (!files)
        return false;
    const exchange::ArchivePlan plan = exchange::planArchive(*files);
    if (plan.warn()) {
        // The size note only informs: the archive is made whatever the answer.
        ui::Task task;
        task.caption = GetUIString(LocRes::sInfo);
        task.title = GetUIString(LocRes::sNewRepo);
        task.text = GetUIString(LocRes::sWarnCreateArch);
        task.buttons = static_cast<int>(ui::Button::Ok);
        task.defaultButton = ui::Button::Ok;
        task.icon = ui::Icon::Information;
        task.expandCaption = GetUIString(LocRes::sMore);
        task.expandedText = exchange::archiveMoreText(plan);
        ui::taskDialog(task, this);
    }
    // Copied out of the line edit here because the job must not read a widget from the worker.
    const QString target = this->target();
    start([plan, target](db::Connection& c, const exchange::ExportProgress& progress) {
        exchange::ExportArchive(c, plan, target, progress);
        // The writer's failures arrive as exceptions, so getting this far counts as success.
        return true;
    });
    return true;
}

// The common launch for all three kinds. Callers must make sure no run is active, since thread_ is
// overwritten; bnExportClick does so.
void TfmExport::start(const Job& job)
{
    // The target and database path are read before the thread exists, and the result fields are
    // reset so that an error or list from an earlier run cannot show up in this one.
    target_ = target();
    const QString project = dmMain ? dmMain->ADOConnection.path() : QString();
    result_ = false;
    leftOut_.clear();
    errorType_.clear();
    errorMessage_.clear();
    // Paired with StopWait, which finished() calls on both its error and its normal path.
    StartWait();
    SetControlsEnabled(false);
    pbExportProgress->setVisible(true);
    pbExportProgress->setRange(0, 100);
    pbExportProgress->setValue(0);

    // Shared because std::function copies the callback: every copy must measure from the same last
    // update. Once the thread runs, only the worker uses it.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    const exchange::ExportProgress progress = [this, timer](qint64 done, qint64 total) {
        // Throttled: at most about twenty updates a second reach the window.
        if (done != total && done != 0 && timer->elapsed() < 50)
            return;
        // The first and last reports always pass, so the bar can reach its end. In between, with a
        // report every 20 ms, those at 20 and 40 ms are dropped and the one at 60 ms goes through
        // and restarts the count.
        timer->restart();
        // Called on the worker, while widgets may be touched only on the UI thread; the queued
        // call crosses over without holding up the writer.
        QMetaObject::invokeMethod(this, [this, done, total] { setProgress(done, total); }, Qt::QueuedConnection);
    };
    // No exception may leave the thread function, as that would terminate the program. Both
    // handlers store a type name, which is how finished() recognises a failure. The connection is
    // opened and closed within the worker.
    thread_ = QThread::create([this, job, project, progress] {
        try {
            db::Connection c;
            c.open(project, db::Connection::Mode::ReadOnly);
            result_ = job(c, progress);
        } catch (const std::exception& e) {
            errorType_ = typeName(e);
            errorMessage_ = messageOf(e);
        } catch (...) {
            errorType_ = QStringLiteral("unknown");
            errorMessage_ = QStringLiteral("unknown error");
        }
    });
    // Connected before start() so that even a very short run cannot end unnoticed. Queued delivery
    // makes finished() run on the UI thread.
    connect(thread_, &QThread::finished, this, &TfmExport::finished, Qt::QueuedConnection);
    thread_->start();
}

// Ignores an unknown total, which would divide by zero. Multiplying first in 64 bits keeps the
// precision: 37 of 150 gives 3700 / 150 = 24, while dividing first would give 0.
void TfmExport::setProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    pbExportProgress->setValue(static_cast<int>(done * 100 / total));
}

void TfmExport::finished()
{
    if (!thread_)
        return;
    // The signal is sent just before the thread really ends, so it is joined before being deleted.
    // The join also makes the worker's results visible here, and the null pointer turns running()
    // off.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // The type decides, not the message, because an exception may carry an empty text.
    if (!errorType_.isEmpty()) {
        SetControlsEnabled(true);
        StopWait();
        ui::messageBox(text::Format(GetUIString(LocRes::sErrorExport), {errorType_, errorMessage_}),
                       GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, this);
        Q_EMIT exportFinished(false);
        return;
    }
    // A writer that returned false without throwing gets no box here; only exportFinished(false)
    // reports it.
    if (result_) {
        pbExportProgress->setValue(pbExportProgress->maximum());
        ui::Task task;
        task.caption = GetUIString(LocRes::sConfirmation);
        task.title = text::Format(GetUIString(LocRes::sExportSucsess), {target_});
        task.text = GetUIString(LocRes::sExportSucsess2);
        if (!leftOut_.isEmpty()) {
            // The count, and the documents in a list that scrolls: a box of
            // every name would grow past the screen and hide its buttons.
            task.icon = ui::Icon::Warning;
            task.text = text::Format(GetUIString(LocRes::sExportMediaLeftOutCount), {static_cast<int>(leftOut_.size())})
                        + QStringLiteral("\n\n") + task.text;
            task.expandCaption = GetUIString(LocRes::sList);
            task.expandedText = leftOut_.join(QLatin1Char('\n'));
            task.expandedOpen = true;
        }
        task.buttons = ui::Button::Yes | ui::Button::No;
        task.defaultButton = ui::Button::Yes;
        if (leftOut_.isEmpty())
            task.icon = ui::Icon::Information;
        task.buttonTexts = {{ui::Button::Yes, GetUIString(LocRes::sYes)}, {ui::Button::No, GetUIString(LocRes::sNo)}};
        // Opens the folder holding the file, not the file itself: for /data/tree.ged it opens
        // /data. target_ is used as it was saved at the start.
        if (ui::taskDialog(task, this) == ui::Button::Yes)
            shell::openUrl(QUrl::fromLocalFile(QFileInfo(target_).absolutePath()));
    }
    SetControlsEnabled(true);
    StopWait();
    Q_EMIT exportFinished(result_);
}

// Covers the window's close box and bnClose, which both go through close().
void TfmExport::closeEvent(QCloseEvent* event)
{
    if (running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape calls reject() without a close event, so it needs its own guard against leaving during a
// run.
void TfmExport::reject()
{
    if (!running())
        QDialog::reject();
}

// The dialog lives on the stack, so its chosen persons and options are gone once it closes.
void ShowExport(QWidget* parent)
{
    TfmExport dialog(parent);
    dialog.LocalizeCaptions();
    ui::execModal(dialog);
}

// Registers the dialog as a callback, so the caller of the hook needs no knowledge of TfmExport.
// It replaces a handler set earlier.
void installExportDialog()
{
    mainHooks().showExport = [](QWidget* parent) { ShowExport(parent); };
}

} // namespace kl
