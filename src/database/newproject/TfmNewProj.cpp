/*
 * Runs the dialog that creates a new project (mode 0) or edits the properties of a listed one
 * (mode 1). ShowNewProj builds it and start() fills the fields. The buttons, Escape and the
 * window's close button then go through mayClose(), which may call SaveProject(), and finish()
 * ends the dialog. SaveProject() checks the input and hands over to createProject() for a new
 * project, or updates the PROJ row and the project's own CONFIG for a listed one. Two flags steer
 * closing: modified_ says whether OK must save, changed_ whether the user touched a field;
 * loading_ keeps start()'s own filling out of both.
 */
#include "database/newproject/TfmNewProj.h"

#include "database/newproject/NewProject.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/strings/LanguageCaption.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <exception>

namespace kl {

namespace {

// An empty path stays empty: a slash added to it would turn a relative name into one at the root.
QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// The Windows locale of the localiser's language; 1033 when it has none.
int interfaceLocale()
{
    const int locale = Localizer::instance().localeId();
    return locale > 0 ? locale : 1033;
}

// Neither widget has a parent yet; adding them to the layout makes the new box their owner, and
// the form row that takes the box owns it in turn.
QWidget* withButton(QLineEdit* edit, QToolButton* button)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(button);
    return box;
}

} // namespace

// Drops control characters and those with a meaning in paths, so that the project name can be one
// file name component: "Smith: 1900/50" becomes "Smith 190050". The result can be empty, and dots,
// spaces and brackets stay.
QString projectBaseName(const QString& projectName)
{
    QString out;
    for (const QChar c : projectName) {
        if (c.category() == QChar::Other_Control || QStringLiteral("<>:/\\|?*\"").contains(c))
            continue;
        out += c;
    }
    return out;
}

// The widgets are created without a parent and get one when the layouts take them in. The texts
// are left to setTexts() and the contents to start(), which must run before the dialog is shown.
TfmNewProj::TfmNewProj(const NewProjEnv& env, QWidget* parent)
    : QDialog(parent)
    , edProjName(new QLineEdit)
    , edDBName(new QLineEdit)
    , bnDBName(new QToolButton)
    , edDocPath(new QLineEdit)
    , bnDocPath(new QToolButton)
    , edNotes(new QPlainTextEdit)
    , cbLang(new QComboBox)
    , cbFamWizard(new QCheckBox)
    , bnOk(new QPushButton)
    , bnCancel(new QPushButton)
    , env_(env)
{
    setObjectName(QStringLiteral("fmNewProj"));
    edProjName->setObjectName(QStringLiteral("edProjName"));
    edDBName->setObjectName(QStringLiteral("edDBName"));
    edDocPath->setObjectName(QStringLiteral("edDocPath"));
    edNotes->setObjectName(QStringLiteral("edNotes"));
    cbLang->setObjectName(QStringLiteral("cbLang"));
    cbFamWizard->setObjectName(QStringLiteral("cbFamWizard"));
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnDBName->setText(QStringLiteral("..."));
    bnDocPath->setText(QStringLiteral("..."));

    // Each field's label, captioned by setTexts() in the interface language.
    auto* form = new QFormLayout;
    auto label = [](const char* name, QWidget* buddy) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    // setTexts() finds the labels by row number, so the order of these five rows must match its
    // list of captions.
    form->addRow(label("lblProjName", edProjName), edProjName);
    form->addRow(label("lblDBName", edDBName), withButton(edDBName, bnDBName));
    form->addRow(label("lblDocPath", edDocPath), withButton(edDocPath, bnDocPath));
    form->addRow(label("lblNotes", edNotes), edNotes);
    form->addRow(label("lblLang", cbLang), cbLang);
    form->addRow(cbFamWizard);
    auto* buttons = new QDialogButtonBox;
    bnOk->setDefault(true);
    buttons->addButton(bnOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(bnCancel, QDialogButtonBox::RejectRole);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
    resize(560, 360);

    // The buttons' clicks are connected directly and the button box's accepted and rejected
    // signals are not used, so OK cannot close the dialog without passing mayClose().
    connect(bnOk, &QPushButton::clicked, this, &TfmNewProj::okPressed);
    connect(bnCancel, &QPushButton::clicked, this, &TfmNewProj::cancelPressed);
    connect(bnDBName, &QToolButton::clicked, this, &TfmNewProj::chooseFile);
    connect(bnDocPath, &QToolButton::clicked, this, &TfmNewProj::chooseFolder);
    // A new project's file and folder follow its name while the user types. The loading_ test
    // keeps texts set by start() from triggering this, and in mode 1 the stored paths stay as they
    // are.
    connect(edProjName, &QLineEdit::textChanged, this, [this] {
        fieldChanged();
        if (mode_ == 0 && !loading_)
            proposeNames();
    });
    connect(edDBName, &QLineEdit::textChanged, this, &TfmNewProj::fieldChanged);
    connect(edDocPath, &QLineEdit::textChanged, this, &TfmNewProj::fieldChanged);
    connect(edNotes, &QPlainTextEdit::textChanged, this, &TfmNewProj::fieldChanged);
    connect(cbLang, &QComboBox::currentIndexChanged, this, &TfmNewProj::fieldChanged);
}

void TfmNewProj::setTexts()
{
    auto* form = findChild<QFormLayout*>();
    const LocRes labels[] = {sProjName, sFileName, sDocsFolder, sDescription, sLanguage};
    // Covers the five labelled rows; the wizard check box in the sixth has no label and gets its
    // caption below.
    for (int i = 0; i < 5; ++i)
        if (auto* label = qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole) ? form->itemAt(i, QFormLayout::LabelRole)->widget() : nullptr))
            label->setText(GetUIString(labels[i]));
    cbFamWizard->setText(GetUIString(sOpenFamWizard));
    bnDBName->setToolTip(GetUIString(sCreateFile));
    bnDocPath->setToolTip(GetUIString(sSelectFolder));
    bnCancel->setText(GetUIString(sCancel));
    bnOk->setText(QStringLiteral("OK"));
}

// Each item carries the pair LANG_ID, LOCALE_ID. SaveProject() and the properties mode read value
// 0, the choice by interface language reads value 1, so the order in the pair matters.
void TfmNewProj::loadLanguages()
{
    cbLang->clear();
    db::Statement st(*env_.master, QStringLiteral("SELECT LANG_ID, LANG_NAME, LOCALE_ID FROM LANG ORDER BY LANG_ID"));
    while (st.step())
        cbLang->addItem(languageCaption(static_cast<int>(st.int64(2)), st.text(1)), QVariantList{st.int64(0), st.int64(2)});
}

// Fills the dialog for one run. mode_ and loading_ are set before any field is written, because
// the change signals fire at once and their handlers read both.
void TfmNewProj::start(int mode, int projId)
{
    StartWait();
    loading_ = true;
    const QFont& mainFont = mainState().mFontMain;
    QFont f = font();
    f.setFamily(mainFont.family());
    f.setPointSize(mainFont.pointSize());
    setFont(f);
    mode_ = mode;
    projectId_ = projId;
    fileChosen_ = folderChosen_ = false;
    setTexts();
    loadLanguages();
    // For a listed project only the name and the notes can be edited; file, folder and language
    // are shown but locked.
    if (mode == 1) {
        setWindowTitle(GetUIString(sPropProj));
        edDBName->setEnabled(false);
        bnDBName->setEnabled(false);
        edDocPath->setEnabled(false);
        bnDocPath->setEnabled(false);
        cbLang->setEnabled(false);
        cbFamWizard->setChecked(false);
        cbFamWizard->hide();
        db::Statement st(*env_.master, QStringLiteral(
            "SELECT PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID FROM PROJ WHERE PROJ_ID = ?"));
        st.bind(1, projId);
        if (st.step()) {
            edProjName->setText(st.text(0));
            edDBName->setText(st.text(1));
            edDocPath->setText(st.text(2));
            edNotes->setPlainText(st.text(3));
            for (int i = 0; i < cbLang->count(); ++i)
                if (cbLang->itemData(i).toList().value(0).toLongLong() == st.int64(4))
                    cbLang->setCurrentIndex(i);
        }
        // With nothing edited yet, OK closes the dialog without writing to the database.
        modified_ = false;
    } else {
        setWindowTitle(GetUIString(sNewProj));
        cbFamWizard->setChecked(true);
        cbFamWizard->show();
        const int locale = interfaceLocale();
        // Without a language for the interface's locale the first in the list is taken. An empty
        // list gives -1, which validate() later refuses.
        int pick = cbLang->count() > 0 ? 0 : -1;
        for (int i = 0; i < cbLang->count(); ++i)
            if (cbLang->itemData(i).toList().value(1).toInt() == locale) {
                pick = i;
                break;
            }
        cbLang->setCurrentIndex(pick);
        // A new project counts as modified from the start, so that OK creates it in any case;
        // changed_ stays false, so that Cancel on an untouched dialog asks nothing.
        modified_ = true;
    }
    changed_ = false;
    loading_ = false;
    StopWait();
}

bool TfmNewProj::runWizard() const
{
    return cbFamWizard->isChecked();
}

// Marks an edit by the user. Texts put in by proposeNames() or the choose dialogs arrive here too
// and count as edits.
void TfmNewProj::fieldChanged()
{
    if (loading_)
        return;
    modified_ = true;
    changed_ = true;
}

// The stored "PROJ_PATH" is used only while it names an existing folder; a missing, empty or
// outdated value leads to the fallback folder. The result ends in a slash unless it is empty, so a
// file name can be appended directly.
QString TfmNewProj::projectsFolder() const
{
    const QVariant path = env_.master->scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                              {{{}, QStringLiteral("PROJ_PATH")}});
    const QString dir = path.toString();
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return withSlash(QDir::fromNativeSeparators(dir));
    return withSlash(env_.fallbackDir);
}

// With the projects folder "/data/" and the name "Smith: 1900" this gives "/data/Smith 1900.kldb"
// and "/data/Smith 1900_files". A path picked in a choose dialog is left alone.
void TfmNewProj::proposeNames()
{
    const QString base = projectsFolder() + projectBaseName(edProjName->text());
    if (!fileChosen_)
        edDBName->setText(base + QStringLiteral(".kldb"));
    if (!folderChosen_)
        edDocPath->setText(base + QStringLiteral("_files"));
}

// Offers the current file name in the projects folder, whatever folder the field shows. A
// cancelled dialog returns an empty name and changes nothing.
void TfmNewProj::chooseFile()
{
    const QVariant path = env_.master->scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                                              {{{}, QStringLiteral("PROJ_PATH")}});
    QString start = path.isNull() ? QString() : withSlash(path.toString());
    if (!edDBName->text().isEmpty())
        start += QFileInfo(edDBName->text()).fileName();
    const QString file = ui::dialogs().saveFileName(this, GetUIString(sSaveAs), start,
                                                    QStringLiteral("Файл kldb (*.kldb)|*.kldb"), QStringLiteral("kldb"));
    if (file.isEmpty())
        return;
    fileChosen_ = true;
    // Picking a file also freezes the documents folder, so that later typing in the name field
    // moves neither of them.
    folderChosen_ = true;
    edDBName->setText(file);
    // An empty folder field is derived from the file, cutting just the last extension:
    // "/data/Smith.v2.kldb" gives "/data/Smith.v2_files".
    if (edDocPath->text().isEmpty()) {
        const QFileInfo info(file);
        edDocPath->setText(withSlash(info.path()) + info.completeBaseName() + QStringLiteral("_files"));
    }
}

void TfmNewProj::chooseFolder()
{
    const QString folder = ui::dialogs().folder(this, GetUIString(sSelectFolder), edDocPath->text());
    if (folder.isEmpty())
        return;
    edDocPath->setText(folder);
    folderChosen_ = true;
}

// Text of blanks alone counts as missing. The errors are rebuilt on each call, and the first of
// them does not stop the check, so all gaps are marked together.
bool TfmNewProj::validate()
{
    errors_.clear();
    const QString required = GetUIString(sRequestField);
    for (QLineEdit* edit : {edProjName, edDBName, edDocPath})
        if (edit->text().trimmed().isEmpty())
            errors_.insert(edit, required);
    if (cbLang->currentIndex() < 0)
        errors_.insert(cbLang, required);
    // The valid fields are written too: an empty tooltip and a false property take away the mark
    // of an earlier attempt.
    for (QWidget* w : std::initializer_list<QWidget*>{edProjName, edDBName, edDocPath, cbLang}) {
        w->setToolTip(errors_.value(w));
        w->setProperty("invalid", errors_.contains(w));
    }
    return errors_.isEmpty();
}

// Used for a listed project, whose file exists; a new one gets these values inside
// createProject(). The project file has its own connection and transaction, apart from the
// master's.
void TfmNewProj::writeProjectConfig(const QString& file, int lang)
{
    db::Connection project;
    project.open(file);
    db::Transaction tr(project);
    const QString sql = QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = ?");
    project.exec(sql, {{{}, edProjName->text()}, {{}, QStringLiteral("NAME")}});
    project.exec(sql, {{{}, edNotes->toPlainText()}, {{}, QStringLiteral("NOTES")}});
    project.exec(sql, {{{}, QString::number(lang)}, {{}, QStringLiteral("LANG")}});
    tr.commit();
}

// Returns false, with the dialog left open, when the file is already there. A file that appears
// after this test is caught by createProject(), whose exception SaveProject() reports. projectId_
// changes only after the project has been created.
bool TfmNewProj::saveNew(const QString& file, const QString& folder, int lang)
{
    if (QFileInfo::exists(file)) {
        ui::messageBox(GetUIString(sWarnFileExist), GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::None, this);
        return false;
    }
    NewProjectDetails details;
    details.name = edProjName->text();
    details.file = file;
    details.folder = folder;
    details.notes = edNotes->toPlainText();
    details.langId = lang;
    projectId_ = createProject(*env_.master, env_.templateDir, details).projId;
    return true;
}

// The master's transaction stays open while the project file is written, so that a file that
// cannot be opened or updated also undoes the PROJ row. The exception goes on to SaveProject().
bool TfmNewProj::saveProperties(const QString& file, const QString& folder, int lang)
{
    db::Connection& master = *env_.master;
    db::Transaction tr(master);
    try {
        master.exec(QStringLiteral("UPDATE PROJ SET PROJ_NAME = ?, FILE_NAME = ?, DOC_PATH = ?, NOTES = ?, LANG_ID = ? "
                                   "WHERE PROJ_ID = ?"),
                    {{{}, edProjName->text()}, {{}, file}, {{}, folder}, {{}, edNotes->toPlainText()}, {{}, lang},
                     {{}, projectId_}});
        writeProjectConfig(file, lang);
        tr.commit();
        return true;
    } catch (...) {
        tr.rollback();
        throw;
    }
}

// Returns true only when the project was written; after false the dialog stays open with its
// input. Errors from the two save methods are reported here and do not leave this method.
bool TfmNewProj::SaveProject()
{
    if (!validate())
        return false;
    const QString file = edDBName->text().trimmed();
    // The whole path is tested, so slashes and colons must be allowed here, unlike in
    // projectBaseName().
    for (const QChar c : QStringLiteral("<>[]|\""))
        if (file.contains(c)) {
            ui::messageBox(GetUIString(sNotValidFilename), GetUIString(sWarning), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Warning, ui::Button::None, this);
            return false;
        }
    const QString folder = edDocPath->text().trimmed();
    // validate() has made sure that a language is selected, so the item's data holds its LANG_ID.
    const int lang = cbLang->currentData().toList().value(0).toInt();
    // A documents folder beside projects is refused before anything is made;
    // a project that has one keeps it while the folder stays as it was.
    const QString stored = mode_ == 0 ? QString()
                                      : env_.master->scalar(QStringLiteral("SELECT DOC_PATH FROM PROJ WHERE PROJ_ID = ?"),
                                                            {{{}, projectId_}})
                                            .toString();
    if (mode_ == 0 || folder != stored) {
        if (const QString problem = documentFolderProblem(*env_.master, folder, file); !problem.isEmpty()) {
            ui::messageBox(problem, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                           ui::Button::None, this);
            return false;
        }
    }
    StartWait();
    bool ok = false;
    // The exception is kept and not handled in the catch block, so that StopWait() runs once on
    // both paths before a message opens.
    std::exception_ptr failure;
    try {
        ok = mode_ == 0 ? saveNew(file, folder, lang) : saveProperties(file, folder, lang);
    } catch (...) {
        failure = std::current_exception();
    }
    // The wait cursor ends before the user is told.
    StopWait();
    if (failure) {
        try {
            // Thrown again to sort it by type. Handlers are tried in order, so the one for an
            // existing file stands first and gives a plain warning where the others show a trace.
            std::rethrow_exception(failure);
        } catch (const ProjectFileExists& e) {
            ui::messageBox(e.message(), GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                           ui::Button::None, this);
        } catch (const std::exception& e) {
            ShowTrace(e);
        } catch (...) {
            ShowTrace(QStringLiteral("Unknown error"), currentStackTrace(1));
        }
    }
    if (ok)
        modified_ = false;
    return ok;
}

// Tells whether the dialog may end, saving first where needed. For OK that means nothing to save
// or a successful save; for Cancel it means no edits, the answer No, or Yes with a successful
// save.
bool TfmNewProj::mayClose(bool ok)
{
    if (ok)
        return !modified_ || SaveProject();
    // modified_ is true for a new project from the start and would make Cancel ask every time, so
    // changed_ decides there.
    const bool ask = mode_ == 1 ? modified_ : changed_;
    if (!ask)
        return true;
    const ui::Button answer = ui::messageBox(GetUIString(sWarnSaveChanges), GetUIString(sConfirmation),
                                             ui::Button::Yes | ui::Button::No | ui::Button::Cancel, ui::Icon::Question,
                                             ui::Button::Yes, this);
    if (answer == ui::Button::Yes) {
        if (!SaveProject())
            return false;
        // Saved: the project exists and is handed to the caller like after OK.
        confirmed_ = true;
        return true;
    }
    // No closes without saving; Cancel keeps the dialog open.
    return answer == ui::Button::No;
}

// confirmed_ is set here but not cleared: after Cancel answered with Yes it is already true, and
// the dialog must still report Accepted.
void TfmNewProj::finish(bool ok)
{
    if (ok)
        confirmed_ = true;
    // Set before done(), so that a reject or close event arriving from then on passes straight
    // through and does not ask again.
    finished_ = true;
    done(confirmed_ ? QDialog::Accepted : QDialog::Rejected);
}

void TfmNewProj::okPressed()
{
    if (mayClose(true))
        finish(true);
}

void TfmNewProj::cancelPressed()
{
    if (mayClose(false))
        finish(false);
}

// Escape arrives here. It is treated like the Cancel button until finish() has run.
void TfmNewProj::reject()
{
    if (finished_) {
        QDialog::reject();
        return;
    }
    cancelPressed();
}

// The close is refused first and the question asked after; if the user agrees, finish() ends the
// dialog through done().
void TfmNewProj::closeEvent(QCloseEvent* event)
{
    if (finished_) {
        event->accept();
        return;
    }
    event->ignore();
    cancelPressed();
}

// projId names the project to edit in mode 1 and receives the saved project's id on success. On
// false both references keep their values. Throws when the data module does not exist, since the
// master connection comes from it.
bool ShowNewProj(int mode, int& projId, bool& runWizard)
{
    if (!dmMain)
        throw Error(QStringLiteral("The data module is not created"));
    NewProjEnv env{&dmMain->ADOConnectionM, programDir(), dataDir()};
    TfmNewProj dialog(env);
    dialog.start(mode, projId);
    ui::execModal(dialog);
    if (!dialog.confirmed())
        return false;
    projId = dialog.projectId();
    runWizard = dialog.runWizard();
    return true;
}

} // namespace kl
