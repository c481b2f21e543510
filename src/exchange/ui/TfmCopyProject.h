#pragma once

#include "exchange/copy/CopyJob.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace kl::db {
class Connection;
}

namespace kl {

class CopyRunner;

// Where the copy dialog reads and registers.
struct CopyEnv {
    db::Connection* master = nullptr; // on the main thread
    QString templateDir;
    int localeId = 1033; // the interface language
};

// The copy dialog: a project, or its chosen family lines or persons, becomes
// a new project with its documents. Its logic runs without exec(): fill the
// fields, RunCopy(), waitForRun(), read NewProjId and OpenCopy.
class TfmCopyProject : public QDialog {
public:
    explicit TfmCopyProject(const CopyEnv& env, QWidget* parent = nullptr);
    ~TfmCopyProject() override;

    // What showing the form does: captions, the source list, mode "all persons".
    void start();

    QComboBox* cbProject;
    QRadioButton* rbType1;
    QRadioButton* rbType2;
    QRadioButton* rbType3;
    QStackedWidget* dxLayoutControlGroup5;
    QTreeWidget* grdDyna;
    QTreeWidget* grdPers;
    QLineEdit* edProjName;
    QLineEdit* edDBName;
    QToolButton* bnDBName;
    QLineEdit* edDocPath;
    QToolButton* bnDocPath;
    QPlainTextEdit* edNotes;
    QLabel* lciCopyProgress;
    QProgressBar* pbCopy;
    QPushButton* bnStart;
    QPushButton* bnClose;

    int LangId = 0;
    int SourceProjId = -1;
    int NewProjId = -1;
    bool OpenCopy = false;

    void LocalizeCaptions();
    void UpdateModeLayout();
    void cbProjectPropertiesChange();
    void edDBNamePropertiesButtonClick();
    void edDocPathPropertiesButtonClick();
    // Start: checks, creates the target and starts the run; false when refused.
    bool RunCopy();
    bool running() const;
    void waitForRun();
    // Close or the close box: stops a run, else closes.
    void bnCloseClick();
    QString fieldError(const QWidget* field) const { return errors_.value(field); }
    // Ticks a family line or a person of the lists by key.
    void tick(QTreeWidget* grid, qint64 id, bool on = true);

    // Test hook, handed to the run (called on the worker at each step).
    std::function<void(const QString& step)> testAtStep;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool validate(std::initializer_list<QWidget*> fields);
    void setInputsEnabled(bool on);
    QString sourceFile() const;
    void fillLists();
    void runFinished(const copy::JobResult& result);

    CopyEnv env_;
    CopyRunner* runner_ = nullptr;
    QHash<const QWidget*, QString> errors_;
    QGroupBox* gbSource_ = nullptr;
    QGroupBox* gbMode_ = nullptr;
    QGroupBox* gbTarget_ = nullptr;
    QLabel* lblProject_ = nullptr;
    QLabel* lblName_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QLabel* lblFolder_ = nullptr;
    QLabel* lblNotes_ = nullptr;
    bool madeFolder_ = false;
    bool closeWhenDone_ = false;
};

// Runs the copy dialog modally: the new project (-1 none) and whether the
// user wants it opened.
struct CopyOutcome {
    int projectId = -1;
    bool open = false;
};
CopyOutcome ShowCopyProject(QWidget* parent);

} // namespace kl
