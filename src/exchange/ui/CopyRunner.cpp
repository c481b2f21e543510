/*
 * Runs a copy or merge job on a worker thread behind a dialog and looks after the project the job
 * writes into. CopyRunner brings progress and the result back to its own thread by queued calls.
 * CopyDialog makes a new target under a build file name in makeTarget(), starts the job in
 * startRun() and settles the target with storeTarget() or dropMadeTarget(). record_ carries the
 * work note an interrupted run leaves to the next start, so it is made before the target is
 * written and given up only once the target is settled.
 */
#include "exchange/ui/CopyRunner.h"

#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/projects/InterruptedWork.h"
#include "exchange/ui/CopyProblemsDialog.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "mainwindow/MainHooks.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/text/Format.h"
#include "platform/ui/TaskDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QProgressBar>
#include <QThread>

namespace kl {

CopyRunner::CopyRunner(QProgressBar* bar, QLabel* caption, QObject* parent) : QObject(parent), bar_(bar), caption_(caption) {}

// The worker uses cancel_ and result_, so it has to end before they go. done_ is not called from
// here, and Qt discards the calls still queued to this object.
CopyRunner::~CopyRunner()
{
    if (thread_) {
        cancel_ = true;
        thread_->wait();
        delete thread_;
    }
}

// Must not be called while a run is on, as thread_ and result_ are overwritten. The job keeps a
// pointer to cancel_, so the runner has to outlive the thread.
void CopyRunner::start(copy::JobOptions o, std::function<void(const copy::JobResult&)> done)
{
    // A cancel left from an earlier run would otherwise stop this one too.
    cancel_ = false;
    done_ = std::move(done);
    o.cancel = &cancel_;
    // Called from the job on the worker thread, where widgets must not be touched; the queued call
    // moves the update to this object's thread.
    o.progress = [this](int position, int maximum, const QString& caption) {
        QMetaObject::invokeMethod(
            this,
            [this, position, maximum, caption] {
                // An update queued before the end may arrive after finished() and must not
                // overwrite the final state of the bar.
                if (!thread_)
                    return;
                // A maximum of 0 is raised to 1, since Qt shows a range of 0 to 0 as a busy bar;
                // the position is cut to the same maximum.
                bar_->setRange(0, std::max(1, maximum));
                bar_->setValue(std::min(position, std::max(1, maximum)));
                if (!caption.isEmpty())
                    caption_->setText(caption);
            },
            Qt::QueuedConnection);
    };
    // The busy bar is wanted here, until the first progress call brings a maximum.
    bar_->setRange(0, 0);
    bar_->setValue(0);
    result_.reset();
    thread_ = QThread::create([this, o] {
        // Stored before the end is announced, so finished() finds the result complete.
        result_ = std::make_shared<copy::JobResult>(copy::runCopyJob(o));
        QMetaObject::invokeMethod(this, [this] { finished(); }, Qt::QueuedConnection);
    });
    thread_->start();
}

// Blocks the caller until the job has ended, then handles the result at once instead of through
// the event loop. done_ still runs, with whatever the job returned.
void CopyRunner::stopNow()
{
    if (!thread_)
        return;
    cancel_ = true;
    finished();
}

void CopyRunner::stopQuietly()
{
    // Without a callback finished() only cleans up, so nothing calls back into the owner.
    done_ = {};
    stopNow();
}

void CopyRunner::finished()
{
    // Already ended by stopNow: the queued call of the thread's end comes after.
    if (!thread_)
        return;
    // The end is announced from inside the thread's function, so the thread may still be running
    // its last steps, and a QThread must not be deleted while it runs.
    thread_->wait();
    delete thread_;
    // Cleared before done_ runs, so that a second finished() returns at the top and the loop in
    // waitForRun() can end.
    thread_ = nullptr;
    const std::shared_ptr<copy::JobResult> result = std::move(result_);
    if (!result)
        return;
    if (result->ok) {
        // Fills the bar even if the last progress call stopped short; a failed or cancelled run
        // leaves it as it was.
        bar_->setRange(0, 1);
        bar_->setValue(1);
    }
    if (done_)
        done_(*result);
}

// Events are processed during the wait because the run's end arrives as a queued call; simply
// blocking this thread would never let it in.
void CopyRunner::waitForRun()
{
    while (thread_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The run is stopped and its thread joined before the build file it writes to is dropped. The
// quiet stop keeps runFinished() from being called on a dialog that is being destroyed.
CopyDialog::~CopyDialog()
{
    if (runner_)
        runner_->stopQuietly();
    // A filled buildFile means that a new target was made and not yet stored.
    if (!pending_.buildFile.isEmpty())
        dropMadeTarget();
}

bool CopyDialog::running() const
{
    return runner_ && runner_->running();
}

void CopyDialog::waitForRun()
{
    if (runner_)
        runner_->waitForRun();
}

// closeWhenDone_ is tested first, so a close asked for during the run closes the dialog whatever
// the error was. A plain cancel leaves it open without a message; other failures show the trace
// and then the given text.
void CopyDialog::endFailedRun(const copy::JobResult& r, const QString& failedText)
{
    if (closeWhenDone_) {
        done(QDialog::Rejected);
        return;
    }
    if (r.cancelled)
        return;
    ShowTrace(r.error, r.stackTrace);
    ui::messageBox(failedText, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None,
                   this);
}

// During a run this only asks the job to stop; the dialog stays open, and another press after the
// run has ended closes it.
void CopyDialog::stopOrClose()
{
    if (running()) {
        runner_->cancel();
        return;
    }
    done(QDialog::Rejected);
}

// Qt calls this for the Escape key, which so follows the same path as the dialog's own close
// button.
void CopyDialog::reject()
{
    stopOrClose();
}

void CopyDialog::closeEvent(QCloseEvent* event)
{
    if (running()) {
        // The window has to stay until the worker has ended; closeWhenDone_ then makes
        // endFailedRun() close it.
        event->ignore();
        closeWhenDone_ = true;
        runner_->cancel();
        return;
    }
    // For a visible dialog the base class calls reject(), which leads through stopOrClose() to
    // done().
    QDialog::closeEvent(event);
}

bool CopyDialog::validate(std::initializer_list<QWidget*> fields)
{
    if (validateRequired(errors_, fields))
        return true;
    // validateRequired() has marked all the fields by now; only the first empty one gets a message
    // and the focus.
    for (QWidget* w : fields) {
        if (errors_.value(w).isEmpty())
            continue;
        // The field's caption is the label that names it.
        QString caption;
        // A label reading "&Name:" appears in the message as "Name", without its shortcut mark and
        // colon; a field that no label names gets the general text.
        for (QLabel* l : findChildren<QLabel*>())
            if (l->buddy() == w)
                caption = l->text().remove(QLatin1Char('&')).trimmed();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        ui::messageBox(caption.isEmpty() ? GetUIString(sRequestField)
                                         : text::Format(GetUIString(sRequestFieldNamed), {caption}),
                       GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::None, this);
        w->setFocus();
        break;
    }
    return false;
}

CopyEnv CopyEnv::current()
{
    CopyEnv env;
    // Stays null without dmMain. copyProjectsFolder() accepts that, but makeTarget(), startRun()
    // and storeTarget() dereference it and need it set.
    env.master = dmMain ? &dmMain->ADOConnectionM : nullptr;
    env.templateDir = programDir();
    // A locale id of 0 or less counts as not set.
    env.localeId = Localizer::instance().localeId() > 0 ? Localizer::instance().localeId() : 1033;
    return env;
}

// The labels and tool tips stay empty until localizeTargetFields() runs. Each label is made the
// buddy of its field, which is how validate() finds the caption of an empty one.
void CopyDialog::addTargetFields(QFormLayout* form, const TargetFieldNames& names)
{
    targetName_ = copyNamed(new QLineEdit, names.name);
    targetFile_ = copyNamed(new QLineEdit, names.file);
    targetFileButton_ = copyNamed(new QToolButton, names.fileButton);
    targetFolder_ = copyNamed(new QLineEdit, names.folder);
    targetFolderButton_ = copyNamed(new QToolButton, names.folderButton);
    targetNotes_ = copyNamed(new QPlainTextEdit, names.notes);
    targetNotes_->setMaximumHeight(80);
    lblName_ = new QLabel;
    lblFile_ = new QLabel;
    lblFolder_ = new QLabel;
    lblNotes_ = new QLabel;
    lblName_->setBuddy(targetName_);
    lblFile_->setBuddy(targetFile_);
    lblFolder_->setBuddy(targetFolder_);
    lblNotes_->setBuddy(targetNotes_);
    form->addRow(lblName_, targetName_);
    form->addRow(lblFile_, fieldWithButton(targetFile_, targetFileButton_));
    form->addRow(lblFolder_, fieldWithButton(targetFolder_, targetFolderButton_));
    form->addRow(lblNotes_, targetNotes_);
    connect(targetFileButton_, &QToolButton::clicked, this, [this] {
        const QString f = ui::dialogs().saveFileName(this, GetUIString(sSaveAs), copyProjectsFolder(env_.master),
                                                     QStringLiteral("kldb (*.kldb)|*.kldb"), QStringLiteral("kldb"));
        if (f.isEmpty())
            return;
        targetFile_->setText(f);
        // Suggested only while no folder is entered: choosing /work/tree.kldb gives
        // /work/tree_files.
        if (targetFolder_->text().isEmpty())
            targetFolder_->setText(QFileInfo(f).path() + QLatin1Char('/') + copyBaseName(f) + QStringLiteral("_files"));
    });
    connect(targetFolderButton_, &QToolButton::clicked, this, [this] {
        const QString f = ui::dialogs().folder(this, GetUIString(sSelectFolder), targetFolder_->text());
        if (!f.isEmpty())
            targetFolder_->setText(f);
    });
}

void CopyDialog::localizeTargetFields()
{
    lblName_->setText(GetUIString(sProjName));
    lblFile_->setText(GetUIString(sFileName));
    lblFolder_->setText(GetUIString(sDocsFolder));
    lblNotes_->setText(GetUIString(sDescription));
    targetFileButton_->setToolTip(GetUIString(sCreateFile));
    targetFolderButton_->setToolTip(GetUIString(sSelectFolder));
}

NewProjectDetails CopyDialog::targetDetails(int langId) const
{
    NewProjectDetails d;
    d.name = targetName_->text().trimmed();
    d.file = targetFile_->text().trimmed();
    d.folder = targetFolder_->text().trimmed();
    // Notes are taken as typed; the name and the paths are trimmed, as a stray blank would become
    // part of them.
    d.notes = targetNotes_->toPlainText();
    d.langId = langId;
    return d;
}

void CopyDialog::addRunRow(QVBoxLayout* main, const char* captionName, const char* barName, const char* runName,
                           const char* closeName)
{
    progressCaption_ = copyNamed(new QLabel, captionName);
    progressCaption_->setTextFormat(Qt::PlainText);
    progressBar_ = copyNamed(new QProgressBar, barName);
    main->addWidget(progressCaption_);
    main->addWidget(progressBar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    runButton_ = copyNamed(new QPushButton, runName);
    closeButton_ = copyNamed(new QPushButton, closeName);
    runButton_->setDefault(true);
    buttons->addWidget(runButton_);
    buttons->addWidget(closeButton_);
    main->addLayout(buttons);
    connect(closeButton_, &QPushButton::clicked, this, [this] { stopOrClose(); });
    // Made last, since it is handed the bar and the caption from above. It is a child of the
    // dialog, so it is deleted after the dialog's destructor has stopped the run.
    runner_ = new CopyRunner(progressBar_, progressCaption_, this);
}

// Makes a new project under the build file name; storeTarget() finishes it after the run. Returns
// false, with the user told, when the wanted file already exists or the project cannot be made.
bool CopyDialog::makeTarget(const NewProjectDetails& details, WorkNote note)
{
    auto warn = [this](const QString& text) {
        ui::messageBox(text, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::None,
                       this);
        return false;
    };
    if (QFileInfo::exists(details.file))
        return warn(GetUIString(sWarnFileExist));
    note.target = details.name;
    note.finalFile = details.file;
    note.buildFile = pendingBuildFile(details.file);
    // Named only when the folder does not exist yet, so that one the user already had is not taken
    // for a folder this run made.
    note.madeFolder = QFileInfo(details.folder).isDir() ? QString() : details.folder;
    // The note comes first: a kill while the file is made leaves it to the next start.
    record_ = std::make_shared<WorkRecord>(note);
    try {
        pending_ = startPendingProject(*env_.master, env_.templateDir, details, note.buildFile);
        return true;
    } catch (const ProjectFileExists& e) {
        // A record_ left here would make startRun() take an existing target for a newly made one
        // and set no mark.
        record_.reset();
        return warn(e.message());
    } catch (const std::exception& e) {
        record_.reset();
        ShowTrace(e);
        return false;
    }
}

void CopyDialog::startRun(copy::JobOptions o, const QString& caption, const WorkNote& note)
{
    o.masterPath = env_.master->path();
    o.templateDir = env_.templateDir;
    o.atStep = testAtStep;
    if (!record_) {
        // An existing target: its commit carries the run's mark.
        WorkNote marked = note;
        marked.mark = newWorkMark();
        o.workMark = marked.mark;
        record_ = std::make_shared<WorkRecord>(marked);
    }
    // The note says from the commit on that the project holds the run whole;
    // before, with the project's keys, how the next start can tell.
    o.began = [record = record_](qint64 keys) {
        // The lambda holds its own share of the record, so the update works whatever becomes of
        // record_ meanwhile. The note is copied, changed and stored whole, which keeps its other
        // fields.
        WorkNote begun = record->note();
        begun.keysBefore = keys;
        record->update(begun);
    };
    o.committed = [record = record_] {
        WorkNote saved = record->note();
        saved.committed = true;
        record->update(saved);
    };
    setInputsEnabled(false);
    progressCaption_->setText(caption);
    progressCaption_->show();
    progressBar_->show();
    // Capturing the bare pointer works because the destructor stops the run quietly, and so no
    // callback reaches a dialog that is gone.
    runner_->start(o, [this](const copy::JobResult& r) { runFinished(r); });
}

void CopyDialog::dropMadeTarget()
{
    dropPendingProject(pending_);
    // Emptied so that the destructor does not drop the same project again.
    pending_ = PendingProject();
    record_.reset();
}

// Settles the target after a run and returns its project id, or -1 when that failed. A new target
// is finished and gets its id here; an existing one keeps existingId and has only its person count
// updated.
int CopyDialog::storeTarget(int existingId, int persons)
{
    int projId = existingId;
    try {
        if (!pending_.buildFile.isEmpty()) {
            projId = finishPendingProject(*env_.master, pending_, persons);
            pending_ = PendingProject();
        } else {
            env_.master->exec(QStringLiteral("UPDATE PROJ SET PERS_COUNT = ? WHERE PROJ_ID = ?"),
                              {{{}, persons}, {{}, projId}});
        }
    } catch (const std::exception& e) {
        ShowTrace(e);
        // Only a new project that could not be finished is dropped; an existing target is left as
        // it is.
        if (!pending_.buildFile.isEmpty()) {
            dropPendingProject(pending_);
            pending_ = PendingProject();
        }
        projId = -1;
    }
    // Reached after success and failure alike, as the target is settled either way.
    record_.reset();
    return projId;
}

// Falls back to dataDir() when the master is null or closed, or when its PROJ_PATH setting is
// missing or blank.
QString copyProjectsFolder(db::Connection* master)
{
    if (master && master->isOpen()) {
        const QString p = master->scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                         {{{}, QStringLiteral("PROJ_PATH")}})
                              .toString()
                              .trimmed();
        if (!p.isEmpty())
            return QDir::fromNativeSeparators(p);
    }
    return dataDir();
}

QString copyBaseName(const QString& file)
{
    const QFileInfo fi(file);
    QString name = fi.fileName();
    // suffix() is the part after the last dot, so "tree.old.kldb" gives "tree.old"; a name without
    // one is kept whole.
    if (!fi.suffix().isEmpty())
        name.remove(QLatin1Char('.') + fi.suffix());
    return name;
}

// Returns whether the check box was ticked. An empty problem list shows the success text in a task
// dialog; otherwise the incomplete text goes above the list.
bool showCopyOutcome(QWidget* parent, const QString& caption, const QString& title, const QString& success,
                     const QString& incomplete, const QList<copy::Problem>& problems, const QString& verification)
{
    if (!problems.isEmpty()) {
        // What was left out, one line a record, in a list that has room.
        CopyProblemsDialog dialog({caption, title, incomplete, verification}, problems, parent);
        ui::execModal(dialog);
        return dialog.verified();
    }
    ui::Task task;
    task.caption = caption;
    task.title = title;
    task.text = success;
    task.icon = ui::Icon::Information;
    task.cancellable = true;
    task.verificationText = verification;
    bool checked = false;
    ui::taskDialog(task, parent, &checked);
    return checked;
}

// The layout makes the edit and the button children of the box, so the caller only has to place
// the box.
QWidget* fieldWithButton(QLineEdit* edit, QToolButton* button)
{
    auto* box = new QWidget;
    // As high as the edit: a box that took a stretched dialog's height would
    // centre the edit far below its label.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(button);
    button->setText(QStringLiteral("…"));
    return box;
}

// Good fields are written as well, which clears the marks of an earlier try. A line edit is empty
// when nothing but blanks is in it, a combo box when no item is chosen; other widgets pass.
bool validateRequired(QHash<const QWidget*, QString>& errors, std::initializer_list<QWidget*> fields)
{
    bool ok = true;
    for (QWidget* w : fields) {
        bool empty = false;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            empty = e->text().trimmed().isEmpty();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            empty = c->currentIndex() < 0;
        const QString error = empty ? GetUIString(sRequestField) : QString();
        errors.insert(w, error);
        w->setToolTip(error);
        w->setProperty("invalid", empty);
        // No early return, so that the remaining fields are marked too.
        ok = ok && !empty;
    }
    return ok;
}

// refuseProjectFile() answers with a reason, and an empty one means the file is accepted.
bool acceptProjectFile(QWidget* parent, const QString& file)
{
    const QString why = copy::refuseProjectFile(file);
    if (why.isEmpty())
        return true;
    ui::messageBox(why, GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, parent);
    return false;
}

void installCopyMergeDialogs()
{
    mainHooks().showCopyProject = [](QWidget* parent, int source) {
        const CopyOutcome o = ShowCopyProject(parent, source);
        // A project id above 0 stands for "created" here; a merge can go into an existing project,
        // so the hook below passes the outcome's own flag.
        return MainHooks::CopyOutcome{o.projectId, o.projectId > 0, o.open};
    };
    mainHooks().showMergeProject = [](QWidget* parent) {
        const MergeOutcome o = ShowMergeProject(parent);
        return MainHooks::CopyOutcome{o.projectId, o.created, o.open};
    };
}

} // namespace kl
