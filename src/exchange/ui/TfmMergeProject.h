#pragma once

#include "exchange/copy/CopyJob.h"

#include "exchange/ui/CopyRunner.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kl::db {
class Connection;
}

namespace kl {

// An item of the target list: a ticked project, or 0 for a new one.
struct TProjObj {
    int ProjId = 0;
    QString ProjName;
};

using MergeEnv = CopyEnv;

// The merge dialog: two or more ticked projects go into one of them or into a
// new project. Its logic runs without exec(): fillProjects(), tick, choose the
// target, RunMerge(), waitForRun(), read TargetProjId, NewTarget, cbOpenMode.
class TfmMergeProject : public CopyDialog {
public:
    explicit TfmMergeProject(const MergeEnv& env, QWidget* parent = nullptr);
    ~TfmMergeProject() override;

    // The projects of the master (not examples), nothing ticked, no target chosen.
    void fillProjects();
    // What showing the form does.
    void start();

    QTreeWidget* grdProjects;
    QComboBox* cbTypeMerge;
    QGroupBox* dxLayoutControl1Group1;
    QLineEdit* edProjectName;
    QLineEdit* edProjectFile;
    QToolButton* bnProjectFile;
    QLineEdit* edProjectDocFolder;
    QToolButton* bnProjectDocFolder;
    QPlainTextEdit* edProjectNotes;
    QComboBox* cbProjectLang;
    QCheckBox* cbOpenMode;
    QLabel* lciMergeProgress;
    QProgressBar* pbMerge;
    QPushButton* bnOk;
    QPushButton* bnCancel;

    int TargetProjId = -1;
    bool NewTarget = false;

    void LocalizeCaptions();
    // A project ticked or unticked: the target list is rebuilt, nothing chosen.
    void grdProjectsDBTableView1SELECTPropertiesChange();
    void cbTypeMergePropertiesChange();
    // OK: checks, creates a new target and starts the run; false when refused.
    bool RunMerge();
    // Cancel or the close box: stops a run, else closes.
    void bnCancelClick() { stopOrClose(); }
    // Ticks a project of the table by key (as a click would).
    void tick(int projId, bool on = true);
    // Chooses the target: a ticked project's key, or 0 for a new project.
    void chooseTarget(int projId);

private:
    void setInputsEnabled(bool on) override;
    void runFinished(const copy::JobResult& result) override;

    QList<TProjObj> targets_;
    QLabel* lblProjects_ = nullptr;
    QLabel* lblTarget_ = nullptr;
    QLabel* lblLang_ = nullptr;
    QString runFile_;
    QString runFolder_;
    bool filling_ = false;
};

// Runs the merge dialog modally: the target (-1 none), whether the run made
// it, and whether the user wants it opened.
struct MergeOutcome {
    int projectId = -1;
    bool created = false;
    bool open = false;
};
MergeOutcome ShowMergeProject(QWidget* parent);

} // namespace kl
