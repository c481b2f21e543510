#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kl::db {
class Connection;
}

namespace kl {

// Where the dialog reads and writes: the master database (PROJ, LANG,
// CONFIG "PROJ_PATH"), the folder holding the language templates, and the
// folder proposed for new projects when "PROJ_PATH" is unusable.
struct NewProjEnv {
    db::Connection* master = nullptr;
    QString templateDir;
    QString fallbackDir;
};

// Creates a project, or edits the properties of one. Every step of its logic
// is callable without exec(): start(), set the fields, then okPressed() or
// cancelPressed(), and read confirmed(), projectId() and runWizard().
class TfmNewProj : public QDialog {
    Q_OBJECT
public:
    explicit TfmNewProj(const NewProjEnv& env, QWidget* parent = nullptr);

    // Mode 0 new project, 1 properties of `projId`.
    void start(int mode, int projId);

    // The buttons and the close box; each closes the dialog when it may.
    void okPressed();
    void cancelPressed();
    void chooseFile();
    void chooseFolder();

    // Saves; false when validation or the save failed (the user was told).
    bool SaveProject();

    bool confirmed() const { return confirmed_; }
    int projectId() const { return projectId_; }
    bool runWizard() const;
    bool isModified() const { return modified_; }
    // The error shown at a field after the last validation, or empty.
    QString fieldError(const QWidget* field) const { return errors_.value(field); }

    QLineEdit* edProjName;
    QLineEdit* edDBName;
    QToolButton* bnDBName;
    QLineEdit* edDocPath;
    QToolButton* bnDocPath;
    QPlainTextEdit* edNotes;
    QComboBox* cbLang;
    QCheckBox* cbFamWizard;
    QPushButton* bnOk;
    QPushButton* bnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void setTexts();
    void loadLanguages();
    void proposeNames();
    QString projectsFolder() const;
    bool validate();
    bool saveNew(const QString& file, const QString& folder, int lang);
    bool saveProperties(const QString& file, const QString& folder, int lang);
    void writeProjectConfig(const QString& file, int lang);
    void fieldChanged();
    bool mayClose(bool ok);
    void finish(bool ok);

    NewProjEnv env_;
    int mode_ = 0;
    int projectId_ = 0;
    bool fileChosen_ = false;
    bool folderChosen_ = false;
    bool modified_ = false;
    bool changed_ = false;
    bool loading_ = false;
    bool confirmed_ = false;
    bool finished_ = false;
    QHash<const QWidget*, QString> errors_;
};

// The base name proposed for a project's file and folder: the name without
// < > : / \ | ? *, the double quote and control characters.
QString projectBaseName(const QString& projectName);

// Opens the dialog on dmMain's master connection; true when the user confirmed
// (also after Cancel then Yes and a successful save). Then projId holds the
// project's key and runWizard whether to start the family wizard.
bool ShowNewProj(int mode, int& projId, bool& runWizard);

} // namespace kl
