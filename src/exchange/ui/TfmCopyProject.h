#pragma once

#include "exchange/copy/CopyJob.h"

#include "exchange/ui/CopyRunner.h"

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

// The copy dialog: a project, or its chosen family lines or persons, becomes
// a new project with its documents. Its logic runs without exec(): fill the
// fields, RunCopy(), waitForRun(), read NewProjId and OpenCopy.
class TfmCopyProject : public CopyDialog {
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
    // Chooses a listed project as the source, as a pick in the combo does;
    // nothing for a project not listed.
    void chooseSource(int projectId);
    // Start: checks, creates the target and starts the run; false when refused.
    bool RunCopy();
    // Close or the close box: stops a run, else closes.
    void bnCloseClick() { stopOrClose(); }
    // Ticks a family line or a person of the lists by key.
    void tick(QTreeWidget* grid, qint64 id, bool on = true);

private:
    void setInputsEnabled(bool on) override;
    void runFinished(const copy::JobResult& result) override;
    QString sourceFile() const;
    void fillLists();

    QGroupBox* gbSource_ = nullptr;
    QGroupBox* gbMode_ = nullptr;
    QGroupBox* gbTarget_ = nullptr;
    QLabel* lblProject_ = nullptr;
};

// Runs the copy dialog modally: the new project (-1 none) and whether the
// user wants it opened.
struct CopyOutcome {
    int projectId = -1;
    bool open = false;
};
// `source`: the project offered as the copy's source (-1 none).
CopyOutcome ShowCopyProject(QWidget* parent, int source = -1);

} // namespace kl
