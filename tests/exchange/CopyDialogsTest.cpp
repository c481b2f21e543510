/*
 * Drives the copy and merge dialogs against real project files and checks what they propose,
 * refuse, write and leave behind. A test registers projects in the master database, fills a
 * dialog's fields, queues the answers it will need and starts a run. The run goes on beside the
 * test, so waitForRun() comes before the checks on its files and result. Failures and cancels are
 * brought about through testAtStep, where a Gate can hold the worker. The last part measures the
 * list of left-out records on the screen at hand and, in a separate run, on one of known size.
 */
#include "ImportFixture.h"

#include "common/report/TfmTrace.h"
#include "platform/core/Error.h"
#include "common/strings/UIStrings.h"
#include "exchange/ui/CopyProblemsDialog.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "support/InterfaceLanguages.h"
#include "support/ScreenRun.h"
#include "support/CopyFixture.h"
#include "support/Wait.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <condition_variable>
#include <mutex>

namespace kl::test {

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller that
// needs to know whether it exists must ask separately.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CopyDialogs : public ImportFixture {
public:
    // Sets PROJ_PATH to the folder in which the proposed file and documents paths are expected.
    // The base SetUp comes first, since dir and master come from the base class. The two
    // environments hold the address of master, so the dialogs work on the same database the tests
    // query.
    void SetUp() override
    {
        ImportFixture::SetUp();
        projects = dir->file(QStringLiteral("projects"));
        QDir().mkpath(projects);
        master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                    {{{}, projects}});
        copyEnv = {&master, binDir(), 1033};
        mergeEnv = {&master, binDir(), 1033};
    }

    // Registers a project file under a name; returns its PROJ_ID.
    int registerProject(const QString& name, const QString& file, const QString& docs = QString(), int lang = 1)
    {
        // Writes the row without looking at the file, so a test can register a damaged or missing
        // one. PERS_COUNT starts at 0 whatever the file holds.
        master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, GROUP_ID, "
                                   "PERS_COUNT, CREATE_DATE) VALUES (0, ?, ?, ?, 'notes', ?, 0, 0, '2024-05-01T10:00:00')"),
                    {{{}, name}, {{}, file}, {{}, docs}, {{}, lang}});
        return static_cast<int>(master.lastInsertId());
    }
    static void choose(QComboBox* combo, const QString& text)
    {
        // findText gives -1 for a name not in the list, which leaves nothing chosen. The tests
        // call cbProjectPropertiesChange() themselves after this to fill the fields and lists.
        combo->setCurrentIndex(combo->findText(text));
    }
    static void shot(QWidget* w, const char* name, int width, int height)
    {
        w->resize(width, height);
        w->show();
        QCoreApplication::processEvents();
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QString::fromLatin1(name)));
    }
    QStringList messages() const
    {
        // Holds the texts since the last clearAsked(), in the order asked, so comparing the whole
        // list also proves that no further message came.
        QStringList out;
        for (const auto& a : scripted.asked())
            out << a.text;
        return out;
    }
    int persons(const QString& file, const QString& where = QStringLiteral("1"))
    {
        db::Connection c;
        c.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        // The condition is joined into the SQL as it stands; the default 1 is true for each row,
        // so the whole table is counted.
        return c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE ") + where).toInt();
    }

    QString projects;
    CopyEnv copyEnv;
    MergeEnv mergeEnv;
    // Answers are queued before the action that asks for them. scripted serves the message boxes,
    // tasks the task dialogs and modals the dialogs run modally, whose handler gets the open
    // dialog and returns its result.
    ui::ScriptedDialogs scripted;
    ui::ScriptedTaskDialogs tasks;
    ui::ScriptedModals modals;
};

// Holds the worker at a step until the test lets it go.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false;
    // Both flags stay set once they are, so a Gate stops one run; the next run takes a new one.
    bool open = false;
    std::function<void(const QString&)> at(const QString& step)
    {
        // The hook keeps a pointer to this Gate, so the Gate must live until waitForRun() has
        // returned.
        return [this, step](const QString& s) {
            if (s != step)
                return;
            std::unique_lock lock(m);
            reached = true;
            cv.notify_all();
            // Gives the mutex back while waiting, so release() can take it. The condition covers a
            // wake without cause and a release() that came before the worker got here.
            cv.wait(lock, [this] { return open; });
        };
    }
    void waitReached()
    {
        // Without this wait a cancel could come before the worker got to the step, and the test
        // would check another case. The wait has no time limit: a step name that is not announced
        // hangs the test.
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return reached; });
    }
    void release()
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

} // namespace

TEST_F(CopyDialogs, CopyProposesAFreeTargetAndFillsTheListsOfTheChosenSource)
{
    // Tree has two lines and five persons, as the counts below show; Other gets one line and no
    // persons, so lists left over from the former source would be noticed.
    const CopySource tree = makeCopySource(projects, QStringLiteral("Tree"));
    registerProject(QStringLiteral("Tree"), tree.database, tree.documents);
    const QString elsewhere = dir->file(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QString other = makeProject(elsewhere, QStringLiteral("ru"), QStringLiteral("Other.kldb"));
    {
        db::Connection c;
        c.open(other);
        c.exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Only line')"));
    }
    registerProject(QStringLiteral("Other"), other);

    TfmCopyProject d(copyEnv);
    d.start();
    EXPECT_EQ(d.grdDyna->topLevelItemCount(), 0);
    choose(d.cbProject, QStringLiteral("Tree"));
    d.cbProjectPropertiesChange();
    // The copy's name in the interface language.
    EXPECT_EQ(d.edProjName->text(), QStringLiteral("Tree") + GetUIString(sCopySuffix));
    EXPECT_EQ(GetUIString(sCopySuffix), QStringLiteral("(Copy)"));
    EXPECT_NE(d.findChild<QGroupBox*>(QStringLiteral("gbSource"))->title(),
              d.findChild<QGroupBox*>(QStringLiteral("gbTarget"))->title());
    // The file carries the same mark as the name.
    EXPECT_EQ(d.edDBName->text(), projects + QStringLiteral("/Tree(Copy).kldb"));
    EXPECT_EQ(d.edDocPath->text(), projects + QStringLiteral("/Tree(Copy)_files"));
    EXPECT_EQ(d.edNotes->toPlainText(), GetUIString(sCopyProjNotes) + QStringLiteral(" \"Tree\""));
    EXPECT_EQ(d.grdDyna->topLevelItemCount(), 2);
    EXPECT_EQ(d.grdPers->topLevelItemCount(), 5);
    d.rbType3->setChecked(true);
    d.UpdateModeLayout();
    d.tick(d.grdPers, tree.id.at("wife"));
    shot(&d, "copy-project.png", 760, 914);

    // Further copies are numbered, name and file alike: past a file taken,
    // then past a project of that name.
    QFile taken(projects + QStringLiteral("/Tree(Copy).kldb"));
    // An empty file is enough: the proposal goes by the name being taken, not by what the file
    // holds.
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    d.cbProjectPropertiesChange();
    EXPECT_EQ(d.edProjName->text(), QStringLiteral("Tree(Copy 2)"));
    EXPECT_EQ(d.edDBName->text(), projects + QStringLiteral("/Tree(Copy 2).kldb"));
    EXPECT_EQ(d.edDocPath->text(), projects + QStringLiteral("/Tree(Copy 2)_files"));
    // The row's file lies elsewhere and Tree(Copy 2).kldb does not exist in the projects folder,
    // so it is the name in PROJ alone that moves both name and file on to 3.
    registerProject(QStringLiteral("Tree(Copy 2)"), dir->file(QStringLiteral("elsewhere/Gone.kldb")));
    d.start();
    choose(d.cbProject, QStringLiteral("Tree"));
    d.cbProjectPropertiesChange();
    EXPECT_EQ(d.edProjName->text(), QStringLiteral("Tree(Copy 3)"));
    EXPECT_EQ(d.edDBName->text(), projects + QStringLiteral("/Tree(Copy 3).kldb"));

    // Another source: its own lines, nothing ticked.
    choose(d.cbProject, QStringLiteral("Other"));
    d.cbProjectPropertiesChange();
    EXPECT_EQ(d.edDBName->text(), projects + QStringLiteral("/Other(Copy).kldb"));
    ASSERT_EQ(d.grdDyna->topLevelItemCount(), 1);
    EXPECT_EQ(d.grdDyna->topLevelItem(0)->text(0), QStringLiteral("Only line"));
    EXPECT_EQ(d.grdPers->topLevelItemCount(), 0);
}

// The copy's name and file in each interface language: the same mark on both.
TEST_F(CopyDialogs, CopyNameAndFileInEachLanguage)
{
    const CopySource tree = makeCopySource(projects, QStringLiteral("family"));
    registerProject(QStringLiteral("family"), tree.database, tree.documents);
    inEachLanguage([&](const InterfaceLanguage& language) {
        TfmCopyProject d(copyEnv);
        d.start();
        choose(d.cbProject, QStringLiteral("family"));
        d.cbProjectPropertiesChange();
        const QString mark = GetUIString(sCopySuffix);
        EXPECT_EQ(d.edProjName->text(), QStringLiteral("family") + mark);
        EXPECT_EQ(d.edDBName->text(), projects + QStringLiteral("/family") + mark + QStringLiteral(".kldb"));
        d.resize(760, 614);
        d.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(&d, QStringLiteral("copy-project-") + QLatin1String(language.name)));
    });
}

// Stretched far past its fields' height, in every mode and in both dialogs,
// each label of the new project's fields stands beside its field.
TEST_F(CopyDialogs, LabelsStayBesideTheirFieldsInAStretchedDialog)
{
    const CopySource tree = makeCopySource(projects, QStringLiteral("Tree"));
    const int id = registerProject(QStringLiteral("Tree"), tree.database, tree.documents);
    TfmCopyProject copy(copyEnv);
    copy.start();
    copy.chooseSource(id);
    EXPECT_EQ(copy.cbProject->currentText(), QStringLiteral("Tree"));
    TfmMergeProject merge(mergeEnv);
    merge.start();
    merge.fillProjects();
    merge.tick(id);
    struct Case {
        const char* name;
        QDialog* dialog;
        // Puts the dialog into the layout to be measured; it runs just before the dialog is shown
        // at its stretched size.
        std::function<void()> mode;
    };
    const Case cases[] = {
        {"copy, all persons", &copy, [&] { copy.rbType1->setChecked(true); copy.UpdateModeLayout(); }},
        {"copy, chosen persons", &copy, [&] { copy.rbType3->setChecked(true); copy.UpdateModeLayout(); }},
        {"merge", &merge, [&] { merge.chooseTarget(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.mode();
        shot(c.dialog, c.dialog == &copy ? "copy-project-stretched.png" : "merge-project-stretched.png", 1100, 1150);
        int checked = 0;
        for (QLabel* label : c.dialog->findChildren<QLabel*>()) {
            // A label is measured if its buddy is a visible line edit. Fields hidden in this mode,
            // list boxes and labels without a field are passed over.
            QWidget* field = label->buddy();
            if (!field || !field->isVisible() || !qobject_cast<QLineEdit*>(field))
                continue;
            // Label and field can sit in different containers, so both are brought into the
            // dialog's coordinates before their heights are compared. The label's middle must lie
            // between the field's top and bottom edge.
            const int labelMid = label->mapTo(c.dialog, label->rect().center()).y();
            const QRect fieldRect(field->mapTo(c.dialog, QPoint(0, 0)), field->size());
            EXPECT_TRUE(labelMid >= fieldRect.top() && labelMid <= fieldRect.bottom())
                << label->text().toStdString() << " at " << labelMid << ", its field " << fieldRect.top() << "-"
                << fieldRect.bottom();
            ++checked;
        }
        // Without a lower bound the loop would pass when it found no label to measure.
        EXPECT_GE(checked, 3);
    }
}

TEST_F(CopyDialogs, RefusalsMakeNothing)
{
    const CopySource tree = makeCopySource(projects, QStringLiteral("Tree"));
    const int treeId = registerProject(QStringLiteral("Tree"), tree.database, tree.documents);
    const int otherId = registerProject(QStringLiteral("Other"), makeProject(projects, QStringLiteral("ru"), QStringLiteral("Other.kldb")));
    const int before = projCount();
    const QByteArray treeHash = hashDatabase(tree.database);

    TfmCopyProject d(copyEnv);
    d.start();
    choose(d.cbProject, QStringLiteral("Tree"));
    d.cbProjectPropertiesChange();
    d.edProjName->setText(QStringLiteral("   "));
    scripted.answer(ui::Button::Ok);
    EXPECT_FALSE(d.RunCopy());
    EXPECT_EQ(d.fieldError(d.edProjName), GetUIString(sRequestField));
    // The message names the empty field.
    const QString nameMissing = text::Format(GetUIString(sRequestFieldNamed), {GetUIString(sProjName)});
    d.edProjName->setText(QStringLiteral("Copy"));
    scripted.answer(ui::Button::Ok);
    // Chosen lines with no line ticked, then chosen persons with nobody ticked: each of the two
    // modes refuses with its own message.
    d.rbType2->setChecked(true);
    EXPECT_FALSE(d.RunCopy());
    scripted.answer(ui::Button::Ok);
    d.rbType3->setChecked(true);
    EXPECT_FALSE(d.RunCopy());
    // Back to the mode that needs no ticks, so that the existing file is the one thing left to
    // refuse.
    d.rbType1->setChecked(true);
    QFile existing(d.edDBName->text());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("user data");
    existing.close();
    scripted.answer(ui::Button::Ok);
    EXPECT_FALSE(d.RunCopy());
    EXPECT_EQ(messages(),
              (QStringList{nameMissing, GetUIString(sCopyNoGenus), GetUIString(sCopyNoPersons), GetUIString(sWarnFileExist)}));
    EXPECT_EQ(readAll(d.edDBName->text()), QByteArray("user data"));

    // The merge: one tick; a new project without a language; an existing file.
    scripted.clearAsked();
    TfmMergeProject m(mergeEnv);
    m.start();
    m.fillProjects();
    // One project is too few for a merge; with the second tick below, the refusals move on to the
    // missing language and then to the file.
    m.tick(treeId);
    scripted.answer(ui::Button::Ok);
    EXPECT_FALSE(m.RunMerge());
    m.tick(otherId);
    // 0 stands for a new project and brings up the group with its fields; another number is the
    // PROJ_ID of a ticked project.
    m.chooseTarget(0);
    EXPECT_TRUE(m.dxLayoutControl1Group1->isVisibleTo(&m));
    m.edProjectName->setText(QStringLiteral("Merged"));
    scripted.answer(ui::Button::Ok);
    EXPECT_FALSE(m.RunMerge());
    EXPECT_EQ(m.fieldError(m.cbProjectLang), GetUIString(sRequestField));
    // A dialog that was not shown cannot have the focus, so the focus is asked for only when it is
    // visible.
    EXPECT_TRUE(m.cbProjectLang->hasFocus() || !m.isVisible());
    m.cbProjectLang->setCurrentIndex(0);
    m.edProjectFile->setText(d.edDBName->text());
    scripted.answer(ui::Button::Ok);
    EXPECT_FALSE(m.RunMerge());
    EXPECT_EQ(messages(), (QStringList{GetUIString(sMergeFewProjects),
                                       text::Format(GetUIString(sRequestFieldNamed), {GetUIString(sLanguage)}),
                                       GetUIString(sWarnFileExist)}));
    // Unticking the chosen target rebuilds the list with nothing chosen.
    m.chooseTarget(otherId);
    m.tick(otherId, false);
    EXPECT_EQ(m.cbTypeMerge->currentIndex(), -1);
    // The entry for a new project and the one for Tree, which is still ticked.
    EXPECT_EQ(m.cbTypeMerge->count(), 2);

    EXPECT_EQ(projCount(), before);
    EXPECT_EQ(hashDatabase(tree.database), treeHash);
    EXPECT_EQ(readAll(d.edDBName->text()), QByteArray("user data"));
}

// Each bad source is tried in a merge into a good project and, except for the target itself, in a
// copy as well. The message must name the file, and neither the target's database, its documents
// folder nor the number of projects may change.
TEST_F(CopyDialogs, HostileSourcesAreRefusedNamingTheFile)
{
    const QString targetFile = makeProject(projects, QStringLiteral("ru"), QStringLiteral("Target.kldb"));
    const QString targetDocs = projects + QStringLiteral("/Target_files");
    QDir().mkpath(targetDocs);
    const int targetId = registerProject(QStringLiteral("Target"), targetFile, targetDocs);
    const QByteArray targetHash = hashDatabase(targetFile);
    struct Case {
        const char* name;
        std::function<QString()> make;
        LocRes message;
    };
    auto writeText = [&](const QString& name, const QByteArray& bytes) {
        const QString p = dir->file(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    };
    const std::vector<Case> cases{
        {"text", [&] { return writeText(QStringLiteral(".kldb"), "plain text, not a project\n"); }, sProjectDamaged},
        {"truncated",
         [&] {
             const QString full = makeProject(dir->path(), QStringLiteral("ru"), QStringLiteral("full.kldb"));
             QFile f(full);
             f.open(QIODevice::ReadWrite);
             // Cut to half its size, the file still begins as a project does, so the damage cannot
             // be seen from its start.
             f.resize(f.size() / 2);
             return full;
         },
         sProjectDamaged},
        {"without PERS",
         [&] {
             const QString p = makeProject(dir->path(), QStringLiteral("ru"), QStringLiteral("nopers.kldb"));
             // A sound database that lacks one table: SQLite can open it, and the refusal has to
             // come from looking for what a project holds.
             db::Connection c;
             c.open(p);
             c.exec(QStringLiteral("DROP TABLE PERS"));
             return p;
         },
         sProjectDamaged},
        {"the target itself", [&] { return targetFile; }, sCopySameFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.make();
        // Raw bytes and not hashDatabase, because some of these files cannot be read as a
        // database.
        const QByteArray fileBefore = readAll(file);
        const int sourceId = registerProject(QString::fromLatin1(c.name), file);
        const int before = projCount();
        const QString expected = text::Format(GetUIString(c.message), {QDir::toNativeSeparators(file)});
        scripted.clearAsked();
        // The target itself is a sound project and could be copied; it is refused as a source for
        // a merge into itself. In that case it stands in PROJ twice, under two ids with one file.
        if (c.message != sCopySameFile) {
            TfmCopyProject d(copyEnv);
            d.start();
            choose(d.cbProject, QString::fromLatin1(c.name));
            scripted.answer(ui::Button::Ok); // the lists cannot be read
            d.cbProjectPropertiesChange();
            scripted.answer(ui::Button::Ok);
            EXPECT_FALSE(d.RunCopy());
            // Once when the lists are filled and once when the run is asked for, the same text
            // both times.
            EXPECT_EQ(messages(), (QStringList{expected, expected}));
            EXPECT_FALSE(QFileInfo::exists(d.edDBName->text()));
        }
        scripted.clearAsked();
        TfmMergeProject m(mergeEnv);
        m.start();
        m.fillProjects();
        m.tick(targetId);
        m.tick(sourceId);
        m.chooseTarget(targetId);
        scripted.answer(ui::Button::Ok);
        EXPECT_FALSE(m.RunMerge());
        EXPECT_EQ(messages(), QStringList{expected});
        EXPECT_EQ(projCount(), before);
        EXPECT_EQ(hashDatabase(targetFile), targetHash);
        EXPECT_TRUE(QDir(targetDocs).isEmpty());
        if (c.message != sCopySameFile) {
            EXPECT_EQ(readAll(file), fileBefore);
        }
    }
}

TEST_F(CopyDialogs, CopyOfChosenLinesOpensOnRequest)
{
    const CopySource tree = makeCopySource(projects, QStringLiteral("Tree"));
    registerProject(QStringLiteral("Tree"), tree.database, tree.documents);
    TfmCopyProject d(copyEnv);
    d.start();
    choose(d.cbProject, QStringLiteral("Tree"));
    d.cbProjectPropertiesChange();
    d.rbType2->setChecked(true);
    // lineA brings three persons, the number expected below both in PROJ and in the new file.
    d.tick(d.grdDyna, tree.id.at("lineA"));
    // The missing document file is listed; the user asks for the copy.
    QString told;
    int listed = 0;
    // The handler runs while the outcome dialog is open and writes to locals of the test by
    // reference, so waitForRun() must return before the test reads them.
    modals.push([&](QDialog& dialog) {
        auto* outcome = dynamic_cast<CopyProblemsDialog*>(&dialog);
        // A list without the check box would have a null pointer here; it is reported as a failure
        // instead of being followed.
        if (!outcome || !outcome->cbVerification) {
            ADD_FAILURE() << "not the problem list with its check box";
            return int(QDialog::Rejected);
        }
        told = outcome->findChild<QLabel*>(QStringLiteral("lbText"))->text();
        listed = outcome->lvProblems->rowCount();
        outcome->cbVerification->setChecked(true);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(d.RunCopy());
    // RunCopy() returns true for a started run, not a finished one. While the run goes on the
    // start button is off, so no second run can be begun with it.
    EXPECT_FALSE(d.bnStart->isEnabled());
    d.waitForRun();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_GT(d.NewProjId, 0);
    EXPECT_TRUE(d.OpenCopy);
    EXPECT_TRUE(tasks.askedTasks().empty());
    EXPECT_EQ(told, GetUIString(sCopyIncomplete)); // the missing document file
    EXPECT_GT(listed, 0);
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, d.NewProjId}}).toInt(), 3);
    EXPECT_EQ(persons(d.edDBName->text()), 3);
    EXPECT_EQ(modals.shown(), 1);
}

TEST_F(CopyDialogs, FailedOrCancelledCopyLeavesNothingAndMayBeRetried)
{
    const CopySource tree = makeCopySource(projects, QStringLiteral("Tree"));
    registerProject(QStringLiteral("Tree"), tree.database, tree.documents);
    const int before = projCount();
    TfmCopyProject d(copyEnv);
    d.start();
    choose(d.cbProject, QStringLiteral("Tree"));
    d.cbProjectPropertiesChange();
    const QString file = d.edDBName->text();
    const QString docs = d.edDocPath->text();
    auto nothingLeft = [&] {
        EXPECT_EQ(projCount(), before);
        // SQLite keeps its journal, or its write-ahead log and shared memory file, beside the
        // database under these endings; removing the database alone could leave them behind.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(file + QString::fromLatin1(suffix))) << suffix;
        EXPECT_FALSE(QFileInfo::exists(docs));
        EXPECT_NE(d.result(), QDialog::Accepted);
    };

    // A failure in the persons step: the error report, then the message.
    d.testAtStep = [](const QString& step) {
        // Thrown in the middle of the run, so what was made before this step has to be taken back.
        if (step == QLatin1String("persons"))
            throw Error(QStringLiteral("injected failure"));
    };
    modals.push([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TfmTrace*>(&dialog), nullptr);
        return int(QDialog::Rejected);
    });
    scripted.answer(ui::Button::Ok);
    ASSERT_TRUE(d.RunCopy());
    d.waitForRun();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_EQ(messages(), QStringList{GetUIString(sCopyProjFailed)});
    nothingLeft();
    EXPECT_TRUE(d.bnStart->isEnabled());

    // A cancel while the worker waits in the persons step: no report, no message.
    Gate gate;
    // The same dialog runs again with the same paths, which works because the failed run left them
    // free.
    d.testAtStep = gate.at(QStringLiteral("persons"));
    ASSERT_TRUE(d.RunCopy());
    gate.waitReached();
    // The order matters: the worker stands in the step, the cancel is asked for, and then the
    // worker is let go, so it goes on with the cancel already waiting for it.
    d.bnCloseClick();
    gate.release();
    d.waitForRun();
    EXPECT_EQ(modals.shown(), 1);
    EXPECT_EQ(messages().size(), 1);
    nothingLeft();

    // A retry succeeds (and lists the missing document file).
    d.testAtStep = {};
    modals.push([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<CopyProblemsDialog*>(&dialog), nullptr);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(d.RunCopy());
    d.waitForRun();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(persons(file), 5);
    // The handler accepted without ticking the box, so the copy is not to be opened.
    EXPECT_FALSE(d.OpenCopy);
}

TEST_F(CopyDialogs, MergeIntoOneOfThemOrANewProject)
{
    // Makes a project with the given people and a documents folder and registers it; the
    // connection closes with the lambda, before a dialog opens the file.
    auto source = [&](const QString& name, const QStringList& people) {
        const QString file = makeProject(projects, QStringLiteral("ru"), name + QStringLiteral(".kldb"));
        QDir().mkpath(projects + QLatin1Char('/') + name + QStringLiteral("_files"));
        db::Connection c;
        c.open(file);
        for (const QString& p : people)
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, GIVN, DISPLAY_NAME) VALUES ('M', ?, ?)"), {{{}, p}, {{}, p}});
        return registerProject(name, file, projects + QLatin1Char('/') + name + QStringLiteral("_files"));
    };
    const int a = source(QStringLiteral("A"), {QStringLiteral("Ann"), QStringLiteral("Same")});
    const int b = source(QStringLiteral("B"), {QStringLiteral("Bob")});
    const int c = source(QStringLiteral("C"), {QStringLiteral("Same"), QStringLiteral("Cid")});
    auto fileOf = [&](int id) {
        return master.scalar(QStringLiteral("SELECT FILE_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}}).toString();
    };

    {
        // Two ticked, one the target: only the other's rows come.
        TfmMergeProject m(mergeEnv);
        m.start();
        m.fillProjects();
        m.tick(a);
        m.tick(b);
        m.chooseTarget(a);
        tasks.answer(ui::Button::Ok);
        ASSERT_TRUE(m.RunMerge());
        m.waitForRun();
        EXPECT_EQ(m.result(), QDialog::Accepted);
        EXPECT_EQ(m.TargetProjId, a);
        EXPECT_FALSE(m.NewTarget);
        // Ann and Same of A, and Bob from B. Had A been read as a source too, its two persons
        // would be there twice, giving 5.
        EXPECT_EQ(persons(fileOf(a)), 3);
        EXPECT_EQ(tasks.askedTasks().back().text, GetUIString(sMergeDone));
    }
    {
        // Three into a new project: all of them, a person of two sources twice.
        TfmMergeProject m(mergeEnv);
        m.start();
        m.fillProjects();
        for (int id : {a, b, c})
            m.tick(id);
        m.chooseTarget(0);
        m.edProjectName->setText(QStringLiteral("All"));
        m.cbProjectLang->setCurrentIndex(m.cbProjectLang->findData(2));
        m.edProjectFile->setText(projects + QStringLiteral("/All.kldb"));
        m.edProjectDocFolder->setText(projects + QStringLiteral("/All_files"));
        shot(&m, "merge-projects.png", 860, 620);
        tasks.answer(ui::Button::Ok);
        ASSERT_TRUE(m.RunMerge());
        m.waitForRun();
        ASSERT_TRUE(m.NewTarget);
        // A holds three persons by now (Ann, Same, and Bob from the merge above), B one and C two:
        // 3 + 1 + 2 = 6. The blocks of this test share these files, so their order counts.
        EXPECT_EQ(persons(fileOf(m.TargetProjId)), 6);
        EXPECT_EQ(persons(fileOf(m.TargetProjId), QStringLiteral("GIVN = 'Same'")), 2); // one of A, one of C
        db::Connection t;
        t.open(fileOf(m.TargetProjId), db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        EXPECT_EQ(t.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'")).toInt(), 2);
    }
    {
        // A failure: a new target goes whole; an existing one stays as it was.
        const QByteArray hashA = hashDatabase(fileOf(a));
        const int before = projCount();
        for (const bool intoNew : {true, false}) {
            SCOPED_TRACE(intoNew ? "new" : "existing");
            TfmMergeProject m(mergeEnv);
            m.start();
            m.fillProjects();
            m.tick(a);
            m.tick(c);
            if (intoNew) {
                m.chooseTarget(0);
                m.edProjectName->setText(QStringLiteral("Failing"));
                m.cbProjectLang->setCurrentIndex(0);
                m.edProjectFile->setText(projects + QStringLiteral("/Failing.kldb"));
                m.edProjectDocFolder->setText(projects + QStringLiteral("/Failing_files"));
            } else {
                m.chooseTarget(a);
            }
            m.testAtStep = [](const QString& step) {
                if (step == QLatin1String("events"))
                    throw Error(QStringLiteral("injected"));
            };
            modals.push([](QDialog&) { return int(QDialog::Rejected); });
            scripted.answer(ui::Button::Ok);
            ASSERT_TRUE(m.RunMerge());
            m.waitForRun();
            EXPECT_NE(m.result(), QDialog::Accepted);
            EXPECT_EQ(scripted.asked().back().text, GetUIString(sMergeFailed));
            EXPECT_EQ(projCount(), before);
            EXPECT_FALSE(QFileInfo::exists(projects + QStringLiteral("/Failing.kldb")));
            EXPECT_FALSE(QFileInfo::exists(projects + QStringLiteral("/Failing_files")));
            // The hash was taken after the first merge had changed A, so it stands for A just
            // before the failing runs. With the new target A is a mere source and must be
            // unchanged as well; with the existing one it is the target, and its rows must have
            // been rolled back.
            EXPECT_EQ(hashDatabase(fileOf(a)), hashA);
        }
    }
    {
        // A cancel ends like a failure without the report.
        const int shownBefore = modals.shown();
        TfmMergeProject m(mergeEnv);
        m.start();
        m.fillProjects();
        m.tick(b);
        m.tick(c);
        m.chooseTarget(b);
        Gate gate;
        m.testAtStep = gate.at(QStringLiteral("persons"));
        ASSERT_TRUE(m.RunMerge());
        gate.waitReached();
        m.bnCancelClick();
        gate.release();
        m.waitForRun();
        EXPECT_NE(m.result(), QDialog::Accepted);
        // modals has counted the reports of the failing runs too, so the number is compared with
        // the one before this run.
        EXPECT_EQ(modals.shown(), shownBefore);
        // Bob alone: B was the target, and nothing of C stayed after the cancel.
        EXPECT_EQ(persons(fileOf(b)), 1);
    }
}

} // namespace kl::test

namespace kl::test {

namespace {

// Shows the outcome of a run that left `count` records out and checks its
// dialog on the screen it gets: no taller than two fifths of the screen, the
// list inside it above OK, one line a record, as many rows as fit shown.
// Returns the rows shown in full.
int checkProblemDialog(int count, const char* screenshot)
{
    QList<copy::Problem> problems;
    // Each third record is a DOC without its file, the others are a PLACE without a parent. Number
    // 1 is a PLACE, which is why the first row is expected to read sCopyNoParent.
    for (int i = 1; i <= count; ++i)
        problems.append({i % 3 ? QStringLiteral("PLACE") : QStringLiteral("DOC"), i,
                         GetUIString(i % 3 ? sCopyNoParent : sCopyNoFile)});
    ui::ScriptedModals modals;
    // Stays -1 if the handler does not run, a value that fails the callers' checks on the number
    // of rows.
    int rows = -1;
    modals.push([&](QDialog& d) -> int {
        auto* w = dynamic_cast<CopyProblemsDialog*>(&d);
        if (!w) {
            ADD_FAILURE() << "not the problem list";
            return 0;
        }
        w->show();
        // The shown dialog lays itself out within the limit.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        const int screen = w->screen()->availableGeometry().height();
        // The size may settle after the dialog is shown, so it is waited for. With 1080 pixels
        // free for windows the limit is 1080 * 2 / 5 = 432.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->height() <= screen * 2 / 5; }, kl::test::kWaitMs)) << "screen " << screen;
        EXPECT_EQ(w->heightLimit(), screen * 2 / 5);
        QTableWidget* list = w->lvProblems;
        EXPECT_EQ(list->rowCount(), count);
        const QRect inDialog(list->mapTo(w, QPoint(0, 0)), list->size());
        const QRect ok(w->bnOk->mapTo(w, QPoint(0, 0)), w->bnOk->size());
        EXPECT_TRUE(w->rect().contains(inDialog)) << "the list leaves the dialog";
        EXPECT_LT(inDialog.bottom(), ok.top()) << "the list runs under OK";
        EXPECT_TRUE(w->rect().contains(ok));
        // One line a record: every row as tall as one line of text.
        const int line = list->verticalHeader()->defaultSectionSize();
        rows = 0;
        for (int r = 0; r < count; ++r) {
            EXPECT_EQ(list->rowHeight(r), line);
            // A row counts if its cell in column 2 lies wholly in the viewport; a row cut off at
            // the edge does not.
            if (list->viewport()->rect().contains(list->visualRect(list->model()->index(r, 2))))
                ++rows;
        }
        EXPECT_EQ(list->item(0, 2)->text(), GetUIString(sCopyNoParent));
        // Rows beyond what the list shows scroll; a list that fits shows them all.
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, rows < count);
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + QLatin1String(screenshot)));
        return int(QDialog::Accepted);
    });
    showCopyOutcome(nullptr, GetUIString(sInfo), GetUIString(sCopyProjTitle), GetUIString(sCopyProjDone),
                    GetUIString(sCopyIncomplete), problems);
    EXPECT_EQ(modals.shown(), 1);
    return rows;
}

} // namespace

// The records a copy left out are listed one a line in a dialog that grows
// with the list up to two fifths of the screen; a longer list scrolls inside
// it, above OK. On a 1080-pixel screen (a run of this test on such a screen)
// forty records show more than ten rows at once.
TEST(CopyOutcome, ProblemListGrowsUpToTwoFifthsOfTheScreen)
{
    // The run started at the end of this test comes in here with the variable set; returning keeps
    // it from starting a further run.
    if (qEnvironmentVariableIsSet("KL_TEST_TALL_SCREEN")) {
        // Some of the 1080 pixels may go to panels, hence 1000: two fifths of that are 400, the
        // least height limit with which the row count is checked.
        ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().height(), 1000);
        EXPECT_GT(checkProblemDialog(40, "copy-problem-list.png"), 10);
        EXPECT_EQ(checkProblemDialog(3, "copy-problem-list-short.png"), 3);
        return;
    }
    // This screen, whatever its size: bounded, and a long list scrolls.
    const int shown = checkProblemDialog(900, "copy-problem-list-long.png");
    // 900 rows are more than two fifths of a screen can show, so the list has to scroll. The size
    // of this screen is not known, which rules out a fixed number of rows: some must be seen, but
    // not the whole list.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 900);
    // The same on a full-HD screen, in a run of its own.
    runOnScreen(QSize(1920, 1080), "KL_TEST_TALL_SCREEN", QStringLiteral("CopyOutcome.ProblemListGrowsUpToTwoFifthsOfTheScreen"),
                120000);
}

} // namespace kl::test
