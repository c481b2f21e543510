/*
 * Drives project creation through the dialog and through createProject directly, then checks the
 * result in three places: the PROJ rows of the master database, the files on disk and the CONFIG
 * rows inside the new project. The fixture's master database and folders are shared by all steps
 * of a test, so loops over cases clear rows and recorded questions between passes. Answers to
 * message boxes and modal windows are queued before the call that opens them. Failure cases
 * compare the state before and after, then correct the input and press OK again on the same
 * dialog.
 */
#include "common/report/TfmTrace.h"
#include "common/strings/UIStrings.h"
#include "database/newproject/NewProject.h"
#include "database/newproject/TfmNewProj.h"
#include "database/projects/InterruptedWork.h"
#include "common/utils/WorkRecord.h"
#include "database/schema/ProjectUpgrade.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "support/InterfaceLanguages.h"
#include "support/KillChild.h"
#include "support/ProjectFixture.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Googletest builds a new fixture for each test, so rows and files never pass from one test to
// another. Within a test they stay, and cases run in a loop must clear up after themselves.
class NewProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        master.open(test::makeMaster(dir.file(QStringLiteral("master"))));
        projects = dir.file(QStringLiteral("projects"));
        fallback = dir.file(QStringLiteral("data"));
        QDir().mkpath(projects);
        QDir().mkpath(fallback);
        // This row is what makes the dialog propose paths under projects. The third member of
        // env() is the folder it falls back to when the row is missing or names no existing
        // folder.
        master.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"), {{{}, projects}});
    }

    // The environment holds a pointer to the fixture's master connection, so a dialog made from it
    // must not outlive the fixture. The tests keep their dialogs as locals.
    NewProjEnv env() { return {&master, test::binDir(), fallback}; }

    int projCount() { return master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt(); }

    // Starts a new-project dialog and types a name.
    std::unique_ptr<TfmNewProj> typed(const QString& name)
    {
        // start(0, 0) prepares a project that does not exist yet, while start(1, id) loads a
        // listed one. The name goes in after start, and setting it also fills the file and
        // documents fields, which is why callers can read a proposal at once.
        auto dlg = std::make_unique<TfmNewProj>(env());
        dlg->start(0, 0);
        dlg->edProjName->setText(name);
        dlg->edNotes->setPlainText(QStringLiteral("Заметки"));
        return dlg;
    }

    // Members are destroyed in reverse order, so master is closed before the folder that holds its
    // file goes away. Keep dir first.
    test::TempDir dir;
    db::Connection master;
    QString projects;
    QString fallback;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedModals modals;
};

TEST_F(NewProject, ProposesFileAndFolderFromTheName)
{
    // The colon, slash and question mark are dropped and not replaced, while the space stays:
    // "Ivanov: family/tree?" gives "Ivanov familytree". The file and the folder share that base
    // and differ only in their endings.
    auto dlg = typed(QStringLiteral("Ivanov: family/tree?"));
    EXPECT_EQ(dlg->edDBName->text(), projects + QStringLiteral("/Ivanov familytree.kldb"));
    EXPECT_EQ(dlg->edDocPath->text(), projects + QStringLiteral("/Ivanov familytree_files"));
    // Covers the characters the typed name lacks: angle brackets, double quote, bar, asterisk,
    // backslash and a tab. Only the eight letters remain.
    EXPECT_EQ(projectBaseName(QStringLiteral("a<b>c\"d|e*f\\g\th")), QStringLiteral("abcdefgh"));

    // A projects folder that does not exist, or none: the data folder.
    for (const char* sql : {"UPDATE CONFIG SET PARAM_VALUE = '/no/such/folder' WHERE PARAM_NAME = 'PROJ_PATH'",
                            "DELETE FROM CONFIG WHERE PARAM_NAME = 'PROJ_PATH'"}) {
        // The order of the two statements matters. The update needs the row that SetUp inserted;
        // after the delete it would change nothing, and the missing folder would go untested.
        master.exec(QString::fromLatin1(sql));
        auto other = typed(QStringLiteral("Петровы"));
        EXPECT_EQ(other->edDBName->text(), fallback + QStringLiteral("/Петровы.kldb")) << sql;
    }
}

TEST_F(NewProject, ChosenFileIsKeptWhenTheNameChanges)
{
    // Built by hand because typed() would set a name before the file is chosen, and here the
    // choice must come first.
    auto dlg = std::make_unique<TfmNewProj>(env());
    dlg->start(0, 0);
    const QString chosen = dir.file(QStringLiteral("elsewhere/tree.kldb"));
    // Queued before chooseFile(), which takes this path as the user's selection.
    dialogs.answer(chosen);
    dlg->chooseFile();
    dlg->edProjName->setText(QStringLiteral("Later"));
    EXPECT_EQ(dlg->edDBName->text(), chosen);
    // The folder follows the chosen file and not the later name: elsewhere/tree.kldb gives
    // elsewhere/tree_files, although the name is now "Later".
    EXPECT_EQ(dlg->edDocPath->text(), dir.file(QStringLiteral("elsewhere/tree_files")));
}

TEST_F(NewProject, SavingCreatesTheProjectCompleteAndCurrent)
{
    auto dlg = typed(QStringLiteral("Ивановы"));
    dlg->okPressed();
    ASSERT_TRUE(dlg->confirmed());
    EXPECT_TRUE(dlg->runWizard());
    const QString file = projects + QStringLiteral("/Ивановы.kldb");
    // One count over all the columns: a single wrong value turns the 1 into 0. The test picks no
    // language, so LANG_ID = 2 is the dialog's own preselection. The id comes from the dialog,
    // which ties projectId() to the stored row.
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ WHERE PROJ_ID = ? AND PROJ_NAME = 'Ивановы' AND FILE_NAME = ? "
                                           "AND DOC_PATH = ? AND NOTES = 'Заметки' AND IS_EXAMPLE = 0 AND GROUP_ID = 0 "
                                           "AND PERS_COUNT = 0 AND LANG_ID = 2 AND CREATE_DATE IS NOT NULL"),
                            {{{}, dlg->projectId()}, {{}, file}, {{}, QString(projects + QStringLiteral("/Ивановы_files"))}}).toInt(), 1);
    EXPECT_TRUE(QFileInfo(projects + QStringLiteral("/Ивановы_files")).isDir());
    // The project and its documents are the owner's only.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The mask 0x7077 keeps Qt's owner, group and other bits and drops 0x0700, the rights of the
    // current user, which would repeat the owner's. A folder also needs the execute bit to be
    // entered, so 0x7000 is expected here against 0x6000 for the file.
    EXPECT_EQ(QFile::permissions(projects + QStringLiteral("/Ивановы_files")) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A separate connection reads what really reached the file, independent of the one that
    // created it.
    db::Connection project;
    project.open(file);
    EXPECT_EQ(readSchemaVersion(project), kProjectVersion);
    EXPECT_EQ(project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NAME'")).toString(), QStringLiteral("Ивановы"));
    EXPECT_EQ(project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NOTES'")).toString(), QStringLiteral("Заметки"));
    EXPECT_EQ(project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'")).toString(), QStringLiteral("2"));
    EXPECT_EQ(project.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // A new project must already be current. This connection has only read so far, so a change
    // count of zero after upgradeProject means that no step found a row to correct.
    ProjectUpgradeOptions options;
    options.master = &master;
    options.templateDir = test::binDir();
    upgradeProject(project, options);
    EXPECT_EQ(project.totalChanges(), 0);
}

// The program killed while it makes a project: nothing under the chosen
// name, nothing in the list; the next start removes the temporary file and
// the documents folder made for it, silently, and the name can be taken.
TEST_F(NewProject, KilledCreationLeavesNothingAfterTheNextStart)
{
    // Parent and child build the same details and differ only in the folder, so the last creation
    // below takes exactly the names that the killed one wanted.
    const auto details = [](const QString& folder) {
        return NewProjectDetails{QStringLiteral("Killed"), folder + QStringLiteral("/Killed.kldb"),
                                 folder + QStringLiteral("/Killed_files"), {}, 2};
    };
    // The body serves two processes. In the child killPoint() is set, and it dies inside the
    // callback that createProject runs. The parent skips this branch, starts the child and
    // examines what it left. Reaching the failure line means the callback never ended the process.
    if (!test::killPoint().isEmpty()) {
        createProject(master, test::binDir(), details(test::killFolder()), [] { test::dieAt(QStringLiteral("made")); });
        ADD_FAILURE() << "not killed";
        return;
    }
    test::runKilledChild(QStringLiteral("made"), projects);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself before it judges leftovers of a run that went wrong.
    if (HasFatalFailure())
        return;
    const QStringList left = test::entriesUnder(projects);
    // Exactly two entries: the documents folder under its final name and the database still under
    // a temporary one. Killed.kldb itself must not be there yet.
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("Killed_files")));
    // value(0) gives an empty string when no name matches, so a missing temporary file shows as a
    // failed check and not as an access past the end of the list.
    EXPECT_TRUE(isPendingBuildFile(projects + QLatin1Char('/') + left.filter(QStringLiteral(".kl-part")).value(0)));
    EXPECT_EQ(projCount(), 0);
    // An empty list means there is nothing to tell the user. The notes folder is checked too,
    // since a note left behind would be handled again at the next start.
    EXPECT_EQ(recoverInterruptedWork(master), QStringList());
    EXPECT_TRUE(test::entriesUnder(projects).isEmpty());
    EXPECT_TRUE(test::entriesUnder(workNotesFolder()).isEmpty());
    const NewProjectMade made = createProject(master, test::binDir(), details(projects));
    EXPECT_GT(made.projId, 0);
    EXPECT_EQ(test::entriesUnder(projects), QStringList({QStringLiteral("Killed.kldb"), QStringLiteral("Killed_files")}));
}

TEST_F(NewProject, CancelThenYesSavesAndConfirms)
{
    auto dlg = typed(QStringLiteral("Сидоровы"));
    // Cancelling with a typed name asks whether to save, so the answer has to be waiting. Yes
    // takes the same route as OK and ends confirmed, with a project id.
    dialogs.answer(ui::Button::Yes);
    dlg->cancelPressed();
    EXPECT_TRUE(dlg->confirmed());
    EXPECT_GT(dlg->projectId(), 0);
    EXPECT_TRUE(QFile::exists(projects + QStringLiteral("/Сидоровы.kldb")));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, GetUIString(sWarnSaveChanges));
}

TEST_F(NewProject, CancelThenNoLeavesNothing)
{
    auto dlg = typed(QStringLiteral("Никто"));
    // With No the dialog ends unconfirmed, and neither a row nor a file may appear, although both
    // paths had been proposed.
    dialogs.answer(ui::Button::No);
    dlg->cancelPressed();
    EXPECT_FALSE(dlg->confirmed());
    EXPECT_EQ(projCount(), 0);
    EXPECT_FALSE(QFile::exists(projects + QStringLiteral("/Никто.kldb")));
}

TEST_F(NewProject, PropertiesRewriteTheRegistrationAndTheProjectTexts)
{
    auto created = typed(QStringLiteral("Old name"));
    created->okPressed();
    // Fatal, because the rest needs a valid id and an existing file.
    ASSERT_TRUE(created->confirmed());
    const int id = created->projectId();

    TfmNewProj dlg(env());
    dlg.start(1, id);
    // The file and the language are fixed once a project exists, so only the texts can be edited.
    // Loading them into the fields must not count as a change, or closing the untouched dialog
    // would ask to save.
    EXPECT_FALSE(dlg.edDBName->isEnabled());
    EXPECT_FALSE(dlg.cbLang->isEnabled());
    EXPECT_FALSE(dlg.isModified());
    EXPECT_EQ(dlg.edProjName->text(), QStringLiteral("Old name"));
    dlg.edProjName->setText(QStringLiteral("New name"));
    dlg.edNotes->setPlainText(QStringLiteral("New notes"));
    dlg.okPressed();
    EXPECT_TRUE(dlg.confirmed());
    // Both columns are joined so that one comparison covers them. In SQL a NULL in either would
    // make the whole result NULL and fail the check.
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT PROJ_NAME || '|' || NOTES FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}}).toString(),
              QStringLiteral("New name|New notes"));
    db::Connection project;
    // Renaming a project does not rename its file, so it is still found under the old name. Its
    // own CONFIG must carry the new texts as well as the master's row.
    project.open(projects + QStringLiteral("/Old name.kldb"), db::Connection::Mode::ReadOnly);
    EXPECT_EQ(project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NAME'")).toString(), QStringLiteral("New name"));
    EXPECT_EQ(project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'NOTES'")).toString(), QStringLiteral("New notes"));
}

TEST_F(NewProject, BadInputIsToldAndLeavesNothingBehind)
{
    // One fault for each case: spoil introduces it into a dialog that was valid, and mend removes
    // just that fault, so a later success shows nothing else was broken. How the fault is told
    // depends on report and message together.
    struct Case {
        const char* what;
        std::function<void(TfmNewProj&)> spoil;
        std::function<void(TfmNewProj&)> mend;
        std::function<QString(TfmNewProj&)> message; // empty: no message box, a field error
        bool report = false;                          // told in the error report, not a message box
    };
    const QString plainFile = dir.file(QStringLiteral("in_the_way"));
    const Case cases[] = {
        {"missing template",
         [&](TfmNewProj&) { master.exec(QStringLiteral("UPDATE LANG SET FILE_DB = 'KL_XX.kldb' WHERE LANG_ID = 2")); },
         [&](TfmNewProj&) { master.exec(QStringLiteral("UPDATE LANG SET FILE_DB = 'KL_EN.kldb' WHERE LANG_ID = 2")); },
         [&](TfmNewProj&) { return GetUIString(sWarnProj6).replace(QStringLiteral("%s"), QDir::toNativeSeparators(test::binDir() + QStringLiteral("KL_XX.kldb"))); },
         true},
        {"uncreatable folder",
         [&](TfmNewProj& d) {
             // The file object closes at the end of the lambda and leaves an empty plain file, so
             // a folder of that name cannot be made.
             QFile f(plainFile);
             f.open(QIODevice::WriteOnly);
             d.edDocPath->setText(plainFile);
         },
         [&](TfmNewProj& d) { d.edDocPath->setText(plainFile + QStringLiteral("_files")); },
         [&](TfmNewProj&) { return GetUIString(sWarnProj5).replace(QStringLiteral("%s"), QDir::toNativeSeparators(plainFile)); },
         true},
        {"database error",
         [&](TfmNewProj&) {
             // The temporary trigger exists only on this connection and makes SQLite refuse the
             // insert with a known text. Whatever was created on disk by then must be gone again
             // afterwards.
             master.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_proj BEFORE INSERT ON PROJ "
                                        "BEGIN SELECT RAISE(ABORT, 'no new projects'); END"));
         },
         [&](TfmNewProj&) { master.exec(QStringLiteral("DROP TRIGGER refuse_proj")); },
         [&](TfmNewProj&) { return QStringLiteral("no new projects"); },
         true},
        {"existing file",
         [&](TfmNewProj& d) {
             // The file now exists before OK is pressed, so the later comparison demands that it
             // is still there: a refusal must not delete what it found.
             QFile f(d.edDBName->text());
             f.open(QIODevice::WriteOnly);
         },
         [&](TfmNewProj& d) { QFile::remove(d.edDBName->text()); },
         [&](TfmNewProj&) { return GetUIString(sWarnFileExist); }},
        {"bar in the path",
         [&](TfmNewProj& d) { d.edDBName->setText(projects + QStringLiteral("/a|b.kldb")); },
         [&](TfmNewProj& d) { d.edDBName->setText(projects + QStringLiteral("/ab.kldb")); },
         [&](TfmNewProj&) { return GetUIString(sNotValidFilename); }},
        {"empty name",
         [&](TfmNewProj& d) { d.edDocPath->setText(QStringLiteral("   ")); },
         [&](TfmNewProj& d) { d.edDocPath->setText(projects + QStringLiteral("/docs")); },
         nullptr},
    };
    // The number gives each case its own name, "Case 1", "Case 2" and so on. The mended half of a
    // case leaves its project file on disk, and a repeated name would meet it.
    int n = 0;
    for (const Case& c : cases) {
        auto dlg = typed(QStringLiteral("Case %1").arg(++n));
        c.spoil(*dlg);
        // Read after spoil, which may have changed the fields or created something at these paths.
        // What existed at this point is the state that a failed OK must preserve.
        const QString file = dlg->edDBName->text();
        const QString folder = dlg->edDocPath->text();
        const bool fileWasThere = QFile::exists(file);
        const bool folderWasThere = QFileInfo::exists(folder);
        dialogs.clearAsked();
        QStringList reported;
        if (c.report)
            modals.push([&reported](QDialog& d) {
                // Takes the place of the user at the error report: it copies the text while the
                // window exists and answers Rejected. The cast relies on the report being the next
                // modal window to open.
                reported << static_cast<TfmTrace&>(d).message();
                return static_cast<int>(QDialog::Rejected);
            });
        else if (c.message)
            dialogs.answer(ui::Button::Ok);
        dlg->okPressed();
        EXPECT_FALSE(dlg->confirmed()) << c.what;
        // A handler still waiting would mean the report never opened.
        EXPECT_EQ(modals.pending(), 0) << c.what;
        if (c.report) {
            EXPECT_TRUE(dialogs.asked().empty()) << c.what;
            ASSERT_EQ(reported.size(), 1) << c.what;
            // The report may say more around the message, so containing it is enough. A message
            // box must match its text exactly.
            EXPECT_TRUE(reported[0].contains(c.message(*dlg))) << c.what << ": " << reported[0].toStdString();
        } else if (c.message) {
            ASSERT_EQ(dialogs.asked().size(), 1u) << c.what;
            EXPECT_EQ(dialogs.asked()[0].text, c.message(*dlg)) << c.what;
        } else {
            // Three spaces count as an empty field: no box opens, and the error is attached to the
            // field itself.
            EXPECT_TRUE(dialogs.asked().empty()) << c.what;
            EXPECT_EQ(dlg->fieldError(dlg->edDocPath), GetUIString(sRequestField)) << c.what;
        }
        EXPECT_EQ(projCount(), 0) << c.what;
        EXPECT_EQ(QFile::exists(file), fileWasThere) << c.what;
        EXPECT_EQ(QFileInfo::exists(folder), folderWasThere) << c.what;
        // The same dialog is used again, so a failed attempt must leave it able to succeed without
        // being reopened.
        c.mend(*dlg);
        dlg->okPressed();
        EXPECT_TRUE(dlg->confirmed()) << c.what;
        EXPECT_EQ(projCount(), 1) << c.what;
        // The counts of 0 and 1 above hold for the next case only if the list is empty again.
        master.exec(QStringLiteral("DELETE FROM PROJ"));
    }
}

// Documents are copied under names others choose: a documents folder beside
// projects could put a stranger's log or journal next to one. The dialog
// says so and makes nothing; so does the headless creation.
TEST_F(NewProject, DocumentsFolderBesideProjectsIsRefused)
{
    const QString other = dir.file(QStringLiteral("other"));
    const QString sides = dir.file(QStringLiteral("sides"));
    const QString elsewhere = dir.file(QStringLiteral("elsewhere"));
    QDir().mkpath(other);
    QDir().mkpath(sides);
    QDir().mkpath(elsewhere);
    QDir().mkpath(dir.file(QStringLiteral("listed")));
    // Only the name matters, as the file is empty. The capital extension checks that letter case
    // does not hide a project.
    QFile(other + QStringLiteral("/Other.KLDB")).open(QIODevice::WriteOnly);
    QFile(sides + QStringLiteral("/Gone.kldb-shm")).open(QIODevice::WriteOnly);
    // Listed.kldb is never created and its folder is empty, so the refusal of that folder can come
    // only from this row.
    master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, GROUP_ID, PERS_COUNT) "
                               "VALUES (0, 'Listed', ?, ?, 2, 0, 0)"),
                {{{}, dir.file(QStringLiteral("listed/Listed.kldb"))}, {{}, dir.file(QStringLiteral("listed/Listed_files"))}});
    struct Case {
        const char* what;
        QString folder;
        QString file; // empty: the one proposed
    };
    // Each folder is refused for its own reason. The second is the first written as
    // projects/../projects/., so comparing the paths as plain text would not catch it.
    const Case cases[] = {
        {"the projects folder", projects, {}},
        {"the projects folder by another way", projects + QStringLiteral("/../projects/."), {}},
        {"the project file's own folder", elsewhere, elsewhere + QStringLiteral("/Tree.kldb")},
        {"a folder holding another project", other, {}},
        {"a folder holding a side file", sides, {}},
        {"the folder of a listed project", dir.file(QStringLiteral("listed")), {}},
    };
    const int listed = projCount();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = typed(QStringLiteral("Case %1").arg(++n));
        if (!c.file.isEmpty())
            dlg->edDBName->setText(c.file);
        // Set last, so the case's folder is what gets tested whatever the name and file changes
        // put into the field.
        dlg->edDocPath->setText(c.folder);
        const QString file = dlg->edDBName->text();
        const QString refused = text::Format(GetUIString(sDocFolderHoldsProject), {QDir::toNativeSeparators(c.folder)});
        // The same text is expected three times: from the check itself, in the dialog's message
        // box and as the error thrown by createProject. It quotes the folder as it was typed, not
        // in a resolved form.
        EXPECT_EQ(documentFolderProblem(master, c.folder, file), refused);
        dialogs.clearAsked();
        dialogs.answer(ui::Button::Ok);
        dlg->okPressed();
        EXPECT_FALSE(dlg->confirmed());
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].text, refused);
        EXPECT_EQ(projCount(), listed);
        EXPECT_FALSE(QFile::exists(file));
        // Made without a window, the same.
        NewProjectDetails details{QStringLiteral("Headless"), file, c.folder, {}, 2};
        try {
            createProject(master, test::binDir(), details);
            ADD_FAILURE() << "created";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), refused);
        }
        EXPECT_EQ(projCount(), listed);
        EXPECT_FALSE(QFile::exists(file));
        // A folder of its own is taken.
        dlg->edDocPath->setText(c.folder + QStringLiteral("/Case_files"));
        // The new folder lies inside the refused one and is accepted, so the rule looks at the
        // folder itself and not at its parents. An empty string means no objection.
        EXPECT_TRUE(documentFolderProblem(master, dlg->edDocPath->text(), file).isEmpty());
        dlg->okPressed();
        EXPECT_TRUE(dlg->confirmed());
        EXPECT_EQ(projCount(), listed + 1);
        // Keeps the 'Listed' row, which the last case depends on, and brings the count back to its
        // starting value.
        master.exec(QStringLiteral("DELETE FROM PROJ WHERE PROJ_NAME <> 'Listed'"));
    }
}

} // namespace

namespace {

// Every field of the dialog has its label, in each language of the
// translation file; a picture of each for the README.
TEST_F(NewProject, FieldsAreLabelledInEveryLanguage)
{
    test::ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    // The project languages as the list names them: each in its own words
    // and, where the interface speaks another, in the interface's.
    struct Lang {
        int locale;
        const char* shot;
        const char* projName;
        const char* russian;
        const char* english;
    };
    // Under 1049 only English gets a translation in brackets, and under locale 0 only Russian
    // does. Under 1058 the interface speaks neither project language, so both do.
    const Lang langs[] = {{0, "new-project.png", "Project name", "Русский (Russian)", "English"},
                          {1049, "new-project-ru.png", "Название проекта", "Русский", "English (Английский)"},
                          {1058, "new-project-uk.png", "Назва проєкту", "Русский (Російська)", "English (Англійська)"}};
    for (const Lang& l : langs) {
        SCOPED_TRACE(l.locale);
        // The language is switched before the dialog is built, so its labels and list are filled
        // in that language.
        shipped.use(l.locale);
        auto dlg = typed(QStringLiteral("Smith family"));
        dlg->resize(560, 360);
        // The two arrays are paired by index and the loop bound is written out, so a new field
        // needs an entry in both and a higher bound.
        const char* const fields[] = {"edProjName", "edDBName", "edDocPath", "edNotes", "cbLang"};
        const LocRes keys[] = {sProjName, sFileName, sDocsFolder, sDescription, sLanguage};
        for (int i = 0; i < 5; ++i) {
            auto* field = dlg->findChild<QWidget*>(QString::fromLatin1(fields[i]));
            ASSERT_NE(field, nullptr);
            QLabel* label = nullptr;
            // A label belongs to a field through its buddy, not its position. A field without one
            // leaves the pointer null and fails by name below.
            for (QLabel* candidate : dlg->findChildren<QLabel*>())
                if (candidate->buddy() == field)
                    label = candidate;
            ASSERT_NE(label, nullptr) << fields[i];
            EXPECT_EQ(label->text(), GetUIString(keys[i])) << fields[i];
        }
        // The loop compares the label with GetUIString on both sides and would pass even if a
        // translation were missing. This literal shows that the language really changed.
        EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lblProjName"))->text(), QString::fromUtf8(l.projName));
        auto* list = dlg->findChild<QComboBox*>(QStringLiteral("cbLang"));
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        EXPECT_EQ(items, QStringList({QString::fromUtf8(l.russian), QString::fromUtf8(l.english)}));
        dlg->show();
        // Lets Qt handle the pending show, layout and paint events before the picture is taken.
        QApplication::processEvents();
        EXPECT_TRUE(test::saveScreenshot(dlg.get(), QString::fromLatin1(l.shot)));
        dlg->hide();
    }
}

} // namespace
