#pragma once

#include "platform/core/CloseRequest.h"
#include "exchange/import/ImportJob.h"
#include "exchange/import/ProjectImport.h"

#include <QTemporaryDir>
#include <QWizard>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QThread;
class QToolButton;
class QTreeWidget;
class QWizardPage;

namespace kl::db {
class Connection;
}

namespace kl {

// Where the wizard reads and registers: the master database (on the main
// thread), its file (the import opens its own connection on it) and the
// folder of the language templates.
struct ImportEnv {
    db::Connection* master = nullptr;
    QString templateDir;
    int localeId = 1033;     // the interface language, choosing the new project's language
    int openProjectId = -1;  // the project open in the main window
};

// The import wizard: a GEDCOM file into a new or an existing project, or a
// project database or archive registered as a project. Its logic runs
// without exec(): start(), fill the fields, goNext()/goBack(), and read
// TargetProjectID and cbOpenProject afterwards.
class TfmImportNew : public QWizard {
    Q_OBJECT
public:
    enum Page { wcpFileSelect, wcpTypeProject, wcpReadyToLoad, wcpFinish };

    explicit TfmImportNew(const ImportEnv& env, QWidget* parent = nullptr);
    ~TfmImportNew() override;

    // Shows the first page with its captions (what the first showing does).
    void start();
    // The Next (Load) and Back buttons; false when the change was refused.
    bool goNext();
    bool goBack();
    // Cancel or the close box: asks sImportText36 before the finish page.
    void cancelPressed();
    // True while a GEDCOM run is going on its worker thread.
    bool running() const { return thread_ != nullptr; }
    // Waits (processing events) until the run ends; for tests and closing.
    void waitForRun();

    int TargetProjectID = 0;
    bool closed() const { return closed_; }
    QString fieldError(const QWidget* field) const;

    // Hooks for tests, handed to the job.
    std::function<void(const QString& tag, const QString& xref)> testAfterRecordRow;
    std::function<void(gedcom::ImportProgress::Stage)> testAtStage;

    QRadioButton* rbType1;
    QRadioButton* rbType2;
    QRadioButton* rbType3;
    QLabel* lblType1;
    QLabel* lblType2;
    QLabel* lblType3;
    QLabel* lblFileName;
    QLineEdit* edFileName;
    QToolButton* bnFileName;
    QLabel* lblDocFolder;
    QLineEdit* edDocFolder;
    QToolButton* bnDocFolder;
    // GEDCOM only: pictures from web addresses (off unless asked for), and
    // one more folder the file's pictures may be taken from.
    QCheckBox* cbDownloadMedia;
    QLabel* lblMediaFolder;
    QLineEdit* edMediaFolder;
    QToolButton* bnMediaFolder;

    QRadioButton* rbNewProject;
    QRadioButton* rbOpenProject;
    QLabel* lblNewProject;
    QLabel* lblOpenProject;
    QStackedWidget* pcProject;
    QLineEdit* edProjName;
    QLineEdit* edDBName;
    QToolButton* bnDBName;
    QLineEdit* edDocPath;
    QToolButton* bnDocPath;
    QPlainTextEdit* edNotes;
    QComboBox* cbLang;
    QTreeWidget* tlOpenProject;
    QCheckBox* cbDelAllData;

    QLabel* lbActionTitle;
    QLabel* lbActionCancel;
    QLabel* lbActionBack;
    QPlainTextEdit* edCheckLoad;
    QLabel* lblLoadItem;
    QProgressBar* pbLoadProgress;

    QLabel* lbFinishText;
    // The code page a GEDCOM file was read in, a few names as read, and
    // another code page to load it in again.
    QLabel* lbCodePage;
    QLabel* lbNamesAsRead;
    QLabel* lblOtherCodePage;
    QComboBox* cbCodePage;
    QPushButton* bnLoadAgain;
    QGroupBox* gbOpenProject;
    QCheckBox* cbOpenProject;
    QPlainTextEdit* edErrors;

    void TranslateCaptions();
    void rbType1Click();
    void rbNewProjectClick();
    void edFileNamePropertiesButtonClick();
    void edDocFolderPropertiesButtonClick();
    void edDBNamePropertiesButtonClick();
    void edDocPathPropertiesButtonClick();
    // The checks and the work of a page change; false refuses it.
    bool wcMainPageChanging(int toPage);
    // Loads the file again into the project the last run filled (emptied
    // first) in the code page chosen in cbCodePage.
    void bnLoadAgainClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    int nextId() const override;
    bool validateCurrentPage() override;

private:
    // The wizard's pages, made by the constructor in this order.
    void buildFilePage();
    void buildProjectPage();
    void buildProgressPage();
    void buildFinishPage();
    int kind() const;
    bool validateFields(std::initializer_list<QWidget*> fields);
    void fillNewProject();
    void fillProjectList();
    void fillSummary();
    QString projectsFolder() const;
    void startGedcomRun();
    // Lists the files the run would copy that did not come with the GEDCOM
    // file and keeps those the user agrees to copy in `o`.
    void outsideExamined(gedcom::ImportOptions o, const QStringList& outside, const QStringList& sites);
    // Asks about the sites the file's pictures would be downloaded from.
    void askSites(gedcom::ImportOptions& o, QStringList sites);
    void askOutsideFiles(gedcom::ImportOptions& o, const QStringList& outside);
    void runFinished(const gedcom::ImportResult& result);
    // Registers another project or unpacks an archive on a thread of its own
    // (with its own master connection); the finish page follows when it ends.
    void runProjectImport();
    void projectRunFinished(const gedcom::ProjectImportResult& result);
    void showFailure(const QString& line, const QStringList& lines);
    void showCodePage(const gedcom::ImportResult& result, bool reloadable);
    void setProgress(const gedcom::ImportProgress& p);
    // Cancels a run and waits for its thread.
    void stopRun();

    ImportEnv env_;
    QHash<const QWidget*, QString> errors_;
    QThread* thread_ = nullptr;
    std::atomic<bool> cancel_{false};
    // A GEDZIP package unpacked once for a run: looked through for files
    // from outside, then read by the import; gone when the run ends.
    std::unique_ptr<QTemporaryDir> package_;
    std::unique_ptr<gedcom::ImportResult> result_;
    bool allowFinish_ = false;
    bool closeWhenDone_ = false;
    bool closed_ = false;
    bool ranGedcom_ = false;
    QString chosenCodePage_; // empty: as the file says
    int reloadProject_ = 0;  // the project a load again fills anew; 0: none
    bool reloading_ = false; // the run going is a load again
    // A close from outside cancels the run and waits for it: the run itself
    // undoes what it wrote and removes what it made.
    AtCloseRequest atClose_{[this] { stopRun(); }};
};

// Runs the wizard modally over `parent`; the imported or registered project
// (-1 none) and whether the user wants it opened.
struct ImportOutcome {
    int projectId = -1;
    bool open = false;
};
ImportOutcome ShowImportWizard(QWidget* parent);

} // namespace kl
