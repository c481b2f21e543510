/*
 * Lets the user copy a project, whole or limited to ticked family lines or persons, into a new
 * project file. Choosing a source proposes free target names and fills two grids with its lines
 * and persons. RunCopy checks the input, makes the target under a temporary name and hands the job
 * to the worker, whose end comes back to runFinished. That either enters the copy in the project
 * list or removes what was made. ShowCopyProject gives the order the dialog needs: start, then
 * chooseSource, then the modal loop, and only then reading NewProjId and OpenCopy.
 */
#include "exchange/ui/TfmCopyProject.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/newproject/NewProject.h"
#include "database/schema/ProjectUpgrade.h"
#include "exchange/ui/CopyRunner.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

// Uniform row heights spare the view from measuring each row, which matters for a long list of
// persons. The widget is made without a parent; the stacked widget it is added to takes ownership.
QTreeWidget* grid(const char* name)
{
    auto* g = copyNamed(new QTreeWidget, name);
    g->setRootIsDecorated(false);
    g->setUniformRowHeights(true);
    g->setAlternatingRowColors(true);
    g->header()->setStretchLastSection(true);
    return g;
}

// In the grids this role holds the row's database ID in column 0. In cbProject it holds the
// project's file, because Qt::UserRole itself already carries the PROJ_ID there.
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

// Builds the controls without their texts, which LocalizeCaptions sets when start() runs.
TfmCopyProject::TfmCopyProject(const CopyEnv& env, QWidget* parent) : CopyDialog(env, parent)
{
    setObjectName(QStringLiteral("fmCopyProject"));
    auto* main = new QVBoxLayout(this);

    gbSource_ = copyNamed(new QGroupBox, "gbSource");
    auto* fs = new QFormLayout(gbSource_);
    cbProject = copyNamed(new QComboBox, "cbProject");
    lblProject_ = new QLabel;
    lblProject_->setBuddy(cbProject);
    fs->addRow(lblProject_, cbProject);
    main->addWidget(gbSource_);

    gbMode_ = copyNamed(new QGroupBox, "gbMode");
    auto* fm = new QHBoxLayout(gbMode_);
    rbType1 = copyNamed(new QRadioButton, "rbType1");
    rbType2 = copyNamed(new QRadioButton, "rbType2");
    rbType3 = copyNamed(new QRadioButton, "rbType3");
    // clicked fires for the user's clicks but not for setChecked, so code that checks a button
    // must call UpdateModeLayout itself, as start() does.
    for (QRadioButton* rb : {rbType1, rbType2, rbType3}) {
        fm->addWidget(rb);
        connect(rb, &QRadioButton::clicked, this, [this] { UpdateModeLayout(); });
    }
    fm->addStretch(1);
    main->addWidget(gbMode_);

    dxLayoutControlGroup5 = copyNamed(new QStackedWidget, "dxLayoutControlGroup5");
    grdDyna = grid("grdDyna");
    grdDyna->setColumnCount(1);
    grdPers = grid("grdPers");
    grdPers->setColumnCount(5);
    dxLayoutControlGroup5->addWidget(grdDyna);
    dxLayoutControlGroup5->addWidget(grdPers);
    main->addWidget(dxLayoutControlGroup5, 1);

    gbTarget_ = copyNamed(new QGroupBox, "gbTarget");
    // The base class creates these fields, so the pointers copied below are null if taken before
    // this call.
    addTargetFields(new QFormLayout(gbTarget_), {"edProjName", "edDBName", "bnDBName", "edDocPath", "bnDocPath", "edNotes"});
    edProjName = targetName_;
    edDBName = targetFile_;
    bnDBName = targetFileButton_;
    edDocPath = targetFolder_;
    bnDocPath = targetFolderButton_;
    edNotes = targetNotes_;
    main->addWidget(gbTarget_);

    // This also makes runner_, which RunCopy uses without a null check.
    addRunRow(main, "lciCopyProgress", "pbCopy", "bnStart", "bnClose");
    lciCopyProgress = progressCaption_;
    pbCopy = progressBar_;
    bnStart = runButton_;
    bnClose = closeButton_;
    connect(bnStart, &QPushButton::clicked, this, [this] { RunCopy(); });
    // activated comes only from a choice by the user. Filling the list or setting its index in
    // code does not run the handler, so chooseSource calls it explicitly.
    connect(cbProject, &QComboBox::activated, this, [this] { cbProjectPropertiesChange(); });
    resize(760, 614);
}

TfmCopyProject::~TfmCopyProject() = default;

// Has to run before the dialog is shown and before chooseSource, since it empties the list and
// drops any choice. Without a master the list stays empty and LangId stays 0.
void TfmCopyProject::start()
{
    OpenCopy = false;
    LocalizeCaptions();
    applyMainFont(this);
    cbProject->clear();
    if (env_.master) {
        db::Statement st(*env_.master, QStringLiteral("SELECT PROJ_ID, PROJ_NAME, FILE_NAME FROM PROJ WHERE IS_EXAMPLE = 0 "
                                                      "ORDER BY PROJ_NAME"));
        while (st.step()) {
            cbProject->addItem(st.text(1), st.int64(0));
            cbProject->setItemData(cbProject->count() - 1, st.text(2), kKeyRole);
        }
    }
    // A combo box selects the first item added to it when it was empty. Resetting the index makes
    // the user choose a source, and validate in RunCopy then catches a missing choice.
    cbProject->setCurrentIndex(-1);
    lciCopyProgress->hide();
    pbCopy->hide();
    rbType1->setChecked(true);
    UpdateModeLayout();
    // The target's language: that of the interface, else the source's.
    LangId = 0;
    // When no LANG row has this locale the result is 0, which fillLists takes as the sign to read
    // the language from the source's CONFIG.
    if (env_.master) {
        LangId = env_.master->scalar(QStringLiteral("SELECT LANG_ID FROM LANG WHERE LOCALE_ID = ?"), {{{}, env_.localeId}})
                     .toInt();
    }
}

void TfmCopyProject::LocalizeCaptions()
{
    setWindowTitle(GetUIString(sCopyProjTitle));
    gbSource_->setTitle(GetUIString(sCopyWhereFrom));
    lblProject_->setText(GetUIString(sProjName));
    gbMode_->setTitle(GetUIString(sCopyMode));
    rbType1->setText(GetUIString(sCopyAllPersons));
    rbType2->setText(GetUIString(sCopySelGenus));
    rbType3->setText(GetUIString(sCopySelPersons));
    grdDyna->setHeaderLabels({GetUIString(sGenusName)});
    grdPers->setHeaderLabels({GetUIString(sPersonName), GetUIString(sDyna), GetUIString(sSex), GetUIString(sBirthDate),
                              GetUIString(sDeathDate)});
    gbTarget_->setTitle(GetUIString(sCopyWhereTo));
    localizeTargetFields();
    bnStart->setText(GetUIString(sStart));
    bnClose->setText(GetUIString(sClose));
}

// The grids are shown only for the two selective modes. The dialog grows by 300 pixels for them
// (614 to 914) and shrinks again for the whole copy, keeping its width.
void TfmCopyProject::UpdateModeLayout()
{
    if (rbType1->isChecked()) {
        dxLayoutControlGroup5->hide();
        resize(width(), 614);
        return;
    }
    dxLayoutControlGroup5->show();
    dxLayoutControlGroup5->setCurrentWidget(rbType2->isChecked() ? grdDyna : grdPers);
    resize(width(), 914);
}

// An ID of zero or less, or one that is not in the list, such as an example project's, leaves the
// dialog without a chosen source.
void TfmCopyProject::chooseSource(int projectId)
{
    const int index = projectId > 0 ? cbProject->findData(projectId) : -1;
    if (index < 0)
        return;
    cbProject->setCurrentIndex(index);
    cbProjectPropertiesChange();
}

QString TfmCopyProject::sourceFile() const
{
    return cbProject->currentIndex() < 0 ? QString() : cbProject->currentData(kKeyRole).toString();
}

// Both grids are emptied first, so rows of the previous source cannot remain when no project is
// chosen or the new one cannot be read.
void TfmCopyProject::cbProjectPropertiesChange()
{
    SourceProjId = cbProject->currentIndex() < 0 ? -1 : cbProject->currentData().toInt();
    grdDyna->clear();
    grdPers->clear();
    if (SourceProjId < 0)
        return;
    const QString folder = copyProjectsFolder(env_.master);
    const QString base = copyBaseName(sourceFile());
    // The copy's name and its file carry the same mark, "(Copy)", then
    // "(Copy 2)", "(Copy 3)" ... for the first one that no project, file or
    // folder has yet.
    const QString suffix = GetUIString(sCopySuffix);
    // For a suffix ending in "(Copy)", n = 1 gives it unchanged; n = 2 chops the bracket, adds "
    // 2" and closes it again, giving "(Copy 2)". A suffix without a closing bracket just gets the
    // number appended.
    auto numbered = [&suffix](int n) {
        if (n < 2)
            return suffix;
        const QString number = QLatin1Char(' ') + QString::number(n);
        return suffix.endsWith(QLatin1Char(')')) ? QString(suffix.chopped(1) + number + QLatin1Char(')')) : QString(suffix + number);
    };
    auto projectNamed = [this](const QString& name) {
        return env_.master
            && env_.master->scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ WHERE PROJ_NAME = ?"), {{{}, name}}).toInt() > 0;
    };
    QString name, db, docs;
    // The three are tested together so that they share one number: if only the "_files" folder of
    // the first try exists, the name and the file move on to 2 as well.
    for (int n = 1;; ++n) {
        name = cbProject->currentText() + numbered(n);
        db = folder + QLatin1Char('/') + base + numbered(n) + QStringLiteral(".kldb");
        docs = folder + QLatin1Char('/') + base + numbered(n) + QStringLiteral("_files");
        if (!QFileInfo::exists(db) && !QFileInfo::exists(docs) && !projectNamed(name))
            break;
    }
    edProjName->setText(name);
    edDBName->setText(db);
    edDocPath->setText(docs);
    edNotes->setPlainText(GetUIString(sCopyProjNotes) + QStringLiteral(" \"") + cbProject->currentText() + QLatin1Char('"'));
    fillLists();
}

// The family lines and persons of the chosen source, checked and brought up to date first.
void TfmCopyProject::fillLists()
{
    const QString file = sourceFile();
    // A refused file leaves the grids empty, while the choice and the proposed names stay. RunCopy
    // tests the file again.
    if (!acceptProjectFile(this, file))
        return;
    try {
        db::Connection c;
        // Opened for writing because the structure update on the next line may change the file.
        // The queries below rely on the updated structure.
        c.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
        UpdateDBStructure(c);
        QHash<qint64, QString> lines;
        {
            // Read before the persons, whose rows look up their line's name in the map filled
            // here.
            db::Statement st(c, QStringLiteral("SELECT DYNASTY_ID, DYNASTY_NAME FROM DYNASTY ORDER BY DYNASTY_NAME"));
            while (st.step()) {
                auto* item = new QTreeWidgetItem(QStringList{st.text(1)});
                item->setCheckState(0, Qt::Unchecked);
                item->setData(0, kKeyRole, st.int64(0));
                grdDyna->addTopLevelItem(item);
                lines.insert(st.int64(0), st.text(1));
            }
        }
        if (LangId <= 0)
            LangId = c.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'")).toInt();
        // The left joins keep persons who have no birth or death date; those columns are then
        // blank.
        db::Statement st(c, QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, P.DYNASTY_ID, P.SEX, B.DATE_STR, D.DATE_STR "
                                           "FROM PERS P LEFT JOIN DATES B ON B.DATE_ID = P.BIRTH_DATE_ID LEFT JOIN DATES D "
                                           "ON D.DATE_ID = P.DEAD_DATE_ID ORDER BY P.DISPLAY_NAME"));
        QList<QTreeWidgetItem*> items;
        while (st.step()) {
            const QString sex = st.text(3).trimmed().toUpper();
            // A null, non-positive or unknown line ID gives an empty line name, and a sex other
            // than M or F an empty cell.
            auto* item = new QTreeWidgetItem(QStringList{
                st.text(1), st.isNull(2) || st.int64(2) <= 0 ? QString() : lines.value(st.int64(2)),
                sex == QLatin1String("M") ? GetUIString(sMale) : sex == QLatin1String("F") ? GetUIString(sFemale) : QString(),
                st.text(4), st.text(5)});
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kKeyRole, st.int64(0));
            items << item;
        }
        // Adding the rows in one call avoids a view update for each person.
        grdPers->addTopLevelItems(items);
        grdPers->header()->resizeSections(QHeaderView::ResizeToContents);
    } catch (const std::exception& e) {
        // The failure may come after some rows were added, so both grids are cleared rather than
        // offering part of a source for ticking.
        ShowTrace(e);
        grdDyna->clear();
        grdPers->clear();
    }
}

// Goes through all top-level rows; an ID that is not in the grid changes nothing.
void TfmCopyProject::tick(QTreeWidget* grid, qint64 id, bool on)
{
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        if (grid->topLevelItem(i)->data(0, kKeyRole).toLongLong() == id)
            grid->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

static QSet<qint64> ticked(QTreeWidget* grid)
{
    QSet<qint64> out;
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        if (grid->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.insert(grid->topLevelItem(i)->data(0, kKeyRole).toLongLong());
    return out;
}

// True means only that the run has started; its result arrives later in runFinished. The checks
// come before makeTarget, so a refused input leaves nothing on disk.
bool TfmCopyProject::RunCopy()
{
    if (runner_->running())
        return false;
    if (!validate({cbProject, edProjName, edDBName, edDocPath}))
        return false;
    // Ticks are read from both grids whatever the mode, as a hidden grid keeps its ticks. The mode
    // set in the options tells the job which selection counts.
    const QSet<qint64> lines = ticked(grdDyna);
    const QSet<qint64> persons = ticked(grdPers);
    auto refuse = [this](LocRes text) {
        ui::messageBox(GetUIString(text), GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::None, this);
        return false;
    };
    if (rbType2->isChecked() && lines.isEmpty())
        return refuse(sCopyNoGenus);
    if (rbType3->isChecked() && persons.isEmpty())
        return refuse(sCopyNoPersons);
    const QString source = sourceFile();
    if (!acceptProjectFile(this, source) || !env_.master)
        return false;
    const NewProjectDetails details = targetDetails(LangId);
    WorkNote note;
    note.kind = QStringLiteral("copy");
    note.subject = cbProject->currentText();
    // Must succeed before the options are filled, because the build file's path is known only from
    // then on.
    if (!makeTarget(details, note))
        return false;

    copy::JobOptions o;
    // The run writes to the temporary file, not to the name typed by the user; storeTarget puts it
    // in place after success.
    o.targetFile = pendingTarget().buildFile;
    o.docFolder = details.folder;
    o.newTarget = true;
    o.sources << copy::JobSource{SourceProjId, cbProject->currentText(), source, {}};
    o.variant = copy::Variant::Copy;
    o.mode = rbType2->isChecked() ? copy::Mode::Lines : rbType3->isChecked() ? copy::Mode::Persons : copy::Mode::AllPersons;
    o.lines = lines;
    o.persons = persons;
    // No note is passed here, since makeTarget was already given the one for this run.
    startRun(o, GetUIString(sCopyProjTitle));
    return true;
}

void TfmCopyProject::runFinished(const copy::JobResult& r)
{
    setInputsEnabled(true);
    if (r.ok) {
        // The -1 says that there is no existing project to update, so the copy is entered as a new
        // one.
        NewProjId = storeTarget(-1, r.persons);
        // storeTarget has already told the user why. The dialog stays open with its fields, and
        // NewProjId is not positive, so the caller gets no project.
        if (NewProjId <= 0) {
            setInputsEnabled(true);
            return;
        }
        // A stop asked for on closing can come after the run has committed. The copy is then kept,
        // but the dialog closes without the outcome message and OpenCopy stays false.
        if (closeWhenDone_) {
            done(QDialog::Accepted);
            return;
        }
        // The returned state of the "open the copy" box becomes OpenCopy, which ShowCopyProject
        // passes on.
        OpenCopy = showCopyOutcome(this, GetUIString(sInfo), GetUIString(sCopyProjTitle), GetUIString(sCopyProjDone),
                                   GetUIString(sCopyIncomplete), r.problems, GetUIString(sCopyOpenCopy));
        done(QDialog::Accepted);
        return;
    }
    // Nothing of the new project stays: its file and the folder this run made.
    dropMadeTarget();
    NewProjId = -1;
    lciCopyProgress->hide();
    pbCopy->hide();
    // Comes last because it expects the target to be gone already and may close the dialog.
    endFailedRun(r, GetUIString(sCopyProjFailed));
}

void TfmCopyProject::setInputsEnabled(bool on)
{
    // bnClose is left out on purpose: it must stay usable during a run, as it is how the user asks
    // for the stop.
    for (QWidget* w : std::initializer_list<QWidget*>{gbSource_, gbMode_, dxLayoutControlGroup5, gbTarget_, bnStart})
        w->setEnabled(on);
}



CopyOutcome ShowCopyProject(QWidget* parent, int source)
{
    TfmCopyProject form(CopyEnv::current(), parent);
    form.start();
    form.chooseSource(source);
    CopyOutcome out;
    // Both conditions are needed: a dismissed dialog or a copy that was not listed returns the
    // outcome as it was constructed.
    if (ui::execModal(form) == QDialog::Accepted && form.NewProjId > 0) {
        out.projectId = form.NewProjId;
        out.open = form.OpenCopy;
    }
    return out;
}

} // namespace kl
