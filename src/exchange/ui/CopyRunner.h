#pragma once

#include "common/utils/WorkRecord.h"
#include "platform/core/CloseRequest.h"
#include "database/newproject/NewProject.h"
#include "exchange/copy/CopyJob.h"

#include <QDialog>
#include <QHash>
#include <QObject>

#include <initializer_list>

#include <atomic>
#include <functional>
#include <memory>

class QCloseEvent;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QProgressBar;
class QVBoxLayout;
class QThread;
class QWidget;

namespace kl::db {
class Connection;
}

namespace kl {

// Runs a copy or merge job on a worker thread for a dialog: the progress
// comes by queued calls into the bar and its caption, the end by `done` on
// the dialog's thread. No events are pumped while it runs.
class CopyRunner : public QObject {
public:
    CopyRunner(QProgressBar* bar, QLabel* caption, QObject* parent = nullptr);
    ~CopyRunner() override;

    void start(copy::JobOptions options, std::function<void(const copy::JobResult&)> done);
    bool running() const { return thread_ != nullptr; }
    // Asks the run to stop; it ends like a failure.
    void cancel() { cancel_ = true; }
    // Waits, processing events, until the run has ended (tests, closing).
    void waitForRun();
    // Asks the run to stop as Cancel does, waits for its thread without
    // processing events, and hands its end to `done` now (a run that
    // committed before it saw the stop ends whole).
    void stopNow();
    // The same without `done`: the owner is going.
    void stopQuietly();

private:
    void finished();

    QProgressBar* bar_;
    QLabel* caption_;
    QThread* thread_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::function<void(const copy::JobResult&)> done_;
    std::shared_ptr<copy::JobResult> result_; // written by the run's thread before it ends
};

// Where the copy and merge dialogs read and register.
struct CopyEnv {
    db::Connection* master = nullptr; // on the main thread
    QString templateDir;
    int localeId = 1033; // the interface language
    // The open program's: its master, the program folder, the interface language.
    static CopyEnv current();
};

// The object names of a dialog's new-project fields.
struct TargetFieldNames {
    const char* name;
    const char* file;
    const char* fileButton;
    const char* folder;
    const char* folderButton;
    const char* notes;
};

// What the copy and merge dialogs share: the new project's fields, the
// progress row and the two buttons, making the new target, their run on a
// worker, the stop that Close, Cancel, Escape and the close box ask for (the
// run then ends like a failure), and the checks of their required fields.
class CopyDialog : public QDialog {
public:
    explicit CopyDialog(const CopyEnv& env, QWidget* parent = nullptr) : QDialog(parent), env_(env) {}
    // A run still going stops; a new project it made and never listed goes
    // before its note does.
    ~CopyDialog() override;
    bool running() const;
    // Waits (processing events) until the run has ended; for tests.
    void waitForRun();
    QString fieldError(const QWidget* field) const { return errors_.value(field); }
    // Test hook, handed to the run (called on the worker at each step).
    std::function<void(const QString& step)> testAtStep;

protected:
    void stopOrClose();
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Marks the empty fields; when one is empty, says which (its caption) and
    // gives it the focus. True when none is empty.
    bool validate(std::initializer_list<QWidget*> fields);
    // The end of a failed run, its target already removed: the dialog closes
    // when a stop was asked on closing; a cancelled run ends silently; else
    // the error report and `failedText`.
    void endFailedRun(const copy::JobResult& r, const QString& failedText);

    // Adds the new project's name, file, documents folder and description
    // rows to `form`, with their choosers.
    void addTargetFields(QFormLayout* form, const TargetFieldNames& names);
    void localizeTargetFields();
    // The details typed into the target fields.
    NewProjectDetails targetDetails(int langId) const;
    // The progress caption and bar under `main`, then the row of the run and
    // close buttons.
    void addRunRow(QVBoxLayout* main, const char* captionName, const char* barName, const char* runName,
                   const char* closeName);
    // Makes the new project under its temporary name, outside the list, with
    // the note of the run (`note`: what it is, from what); false, after saying
    // why, when its file is there or it cannot be made. The run's target
    // file is pendingTarget().buildFile then.
    bool makeTarget(const NewProjectDetails& details, WorkNote note);
    const PendingProject& pendingTarget() const { return pending_; }
    // Starts the run (the master, templates and test hook filled in here)
    // with the inputs disabled and the progress shown under `caption`. A run
    // into an existing project writes its note (`note`) here.
    void startRun(copy::JobOptions options, const QString& caption, const WorkNote& note = {});
    // After a failed run: the project the run made goes (its file and the
    // folder the run made); the run's note with it.
    void dropMadeTarget();
    // After a successful run: a new target comes into the list with its
    // person count, whole; an existing one's count is written. Returns the
    // target's PROJ_ID (`existingId` for an existing one), -1 when the new
    // project could not be put in place (said).
    int storeTarget(int existingId, int persons);

    virtual void setInputsEnabled(bool on) = 0;
    virtual void runFinished(const copy::JobResult& result) = 0;

    CopyEnv env_;
    CopyRunner* runner_ = nullptr; // made with the progress row
    QHash<const QWidget*, QString> errors_;
    bool closeWhenDone_ = false;
    PendingProject pending_;
    std::shared_ptr<WorkRecord> record_;
    QLineEdit* targetName_ = nullptr;
    QLineEdit* targetFile_ = nullptr;
    QToolButton* targetFileButton_ = nullptr;
    QLineEdit* targetFolder_ = nullptr;
    QToolButton* targetFolderButton_ = nullptr;
    QPlainTextEdit* targetNotes_ = nullptr;
    QLabel* progressCaption_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    // A close from outside stops the run as Cancel does and closes the dialog.
    AtCloseRequest atClose_{[this] {
        if (!running())
            return;
        closeWhenDone_ = true;
        runner_->stopNow();
    }};

private:
    QLabel* lblName_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QLabel* lblFolder_ = nullptr;
    QLabel* lblNotes_ = nullptr;
};

// Sets a widget's object name and returns it (the dialogs name each control).
template <class T>
T* copyNamed(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The folder proposed for new projects: the master's "PROJ_PATH", else the data folder.
QString copyProjectsFolder(db::Connection* master);

// The file name without its folder, every occurrence of its extension removed.
QString copyBaseName(const QString& file);

// Shows the end of a run: the success text alone, or the "incomplete" text
// over the list of what could not be copied (CopyProblemsDialog). Returns the
// state of the verification box (when `verification` is not empty).
bool showCopyOutcome(QWidget* parent, const QString& caption, const QString& title, const QString& success,
                     const QString& incomplete, const QList<copy::Problem>& problems, const QString& verification = {});

// A line edit with its "…" button beside it, for the dialogs' file and folder fields.
QWidget* fieldWithButton(QLineEdit* edit, QToolButton* button);

// Marks every empty field (a blank text, a combo box without choice) with
// "Please enter a value" in `errors` and its tool tip; true when none is empty.
bool validateRequired(QHash<const QWidget*, QString>& errors, std::initializer_list<QWidget*> fields);

// Refuses a project file that cannot take part in a run (the open command's
// message) and says so; true when it may.
bool acceptProjectFile(QWidget* parent, const QString& file);

} // namespace kl

namespace kl {
// Installs the backstage's Copy and Merge entries of the main window.
void installCopyMergeDialogs();
} // namespace kl
