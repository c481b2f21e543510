#pragma once

#include "exchange/copy/CopyJob.h"

#include <QDialog>
#include <QHash>
#include <QObject>

#include <initializer_list>

#include <atomic>
#include <functional>
#include <memory>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class QProgressBar;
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

private:
    void finished(const std::shared_ptr<copy::JobResult>& result);

    QProgressBar* bar_;
    QLabel* caption_;
    QThread* thread_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::function<void(const copy::JobResult&)> done_;
};

// What the copy and merge dialogs share: their run on a worker, the stop
// that Close, Cancel, Escape and the close box ask for (the run then ends
// like a failure), and the checks of their required fields.
class CopyDialog : public QDialog {
public:
    explicit CopyDialog(QWidget* parent = nullptr) : QDialog(parent) {}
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
    bool validate(std::initializer_list<QWidget*> fields);
    // The end of a failed run, its target already removed: the dialog closes
    // when a stop was asked on closing; a cancelled run ends silently; else
    // the error report and `failedText`.
    void endFailedRun(const copy::JobResult& r, const QString& failedText);

    CopyRunner* runner_ = nullptr; // made by the dialog with its progress bar
    QHash<const QWidget*, QString> errors_;
    bool closeWhenDone_ = false;
};

// The folder proposed for new projects: the master's "PROJ_PATH", else the data folder.
QString copyProjectsFolder(db::Connection* master);

// The file name without its folder, every occurrence of its extension removed.
QString copyBaseName(const QString& file);

// Shows the end of a run: the success text alone, or the "incomplete" text
// with the list of what could not be copied to unfold. Returns the state of
// the verification box (when `verification` is not empty).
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
