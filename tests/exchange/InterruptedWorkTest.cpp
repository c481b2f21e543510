// Work killed halfway: an import, a copy or a merge whose process dies at a
// named moment (SIGKILL in a child of the test), then a start on what it
// left: the project list, the open, the message and the folders.
#include "ImportFixture.h"

#include "common/utils/WorkRecord.h"
#include "database/projects/InterruptedWork.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "platform/db/FileCheck.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "support/CopyFixture.h"
#include "support/KillChild.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kl::test {

namespace {

const QStringList kProjectTables = {QStringLiteral("CONFIG"), QStringLiteral("PERS"), QStringLiteral("FAM"),
                                    QStringLiteral("DATES")};

// A GEDCOM file of `persons` persons in pairs of families.
QByteArray manyPersons(int persons)
{
    QByteArray body;
    for (int i = 1; i <= persons; ++i)
        body += QStringLiteral("0 @I%1@ INDI\n1 NAME Given%1 /Surname%2/\n1 SEX %3\n1 BIRT\n2 DATE %4 JAN 1900\n")
                    .arg(i)
                    .arg(i % 7)
                    .arg(i % 2 ? QLatin1Char('M') : QLatin1Char('F'))
                    .arg(1 + i % 28)
                    .toUtf8();
    for (int i = 1; i + 1 <= persons; i += 2)
        body += QStringLiteral("0 @F%1@ FAM\n1 HUSB @I%1@\n1 WIFE @I%2@\n").arg(i).arg(i + 1).toUtf8();
    return ged(body.constData());
}

int personsIn(const QString& file)
{
    db::Connection c;
    c.open(file, db::Connection::Mode::ReadWrite, db::Connection::Journal::Keep);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
}

// The master row's count, the project's own count and whether it opens as
// the program opens a listed project.
struct Listed {
    int rows = 0;
    int count = -1;
    int persons = -1;
    bool opens = false;
};

Listed listed(db::Connection& master, const QString& name)
{
    Listed l;
    db::Statement st(master, QStringLiteral("SELECT PERS_COUNT, FILE_NAME FROM PROJ WHERE PROJ_NAME = ?"));
    st.bind(1, name);
    while (st.step()) {
        ++l.rows;
        l.count = static_cast<int>(st.int64(0));
        const QString file = st.text(1);
        l.opens = db::checkDatabaseFile(file, kProjectTables, true, 60000, db::Depth::Ends).ok();
        if (l.opens)
            l.persons = personsIn(file);
    }
    return l;
}

// The start after the kill: what it says, and that it says it once.
QStringList restart(db::Connection& master)
{
    const QStringList lines = recoverInterruptedWork(master);
    EXPECT_TRUE(recoverInterruptedWork(master).isEmpty()) << "told twice";
    EXPECT_TRUE(entriesUnder(workNotesFolder()).isEmpty());
    return lines;
}

gedcom::ImportOptions i5Options(const QString& folder)
{
    gedcom::ImportOptions o;
    o.fileName = folder + QStringLiteral("/i5.ged");
    o.masterPath = folder + QStringLiteral("/KL.kldb");
    o.templateDir = binDir();
    o.newProject = true;
    o.details.name = QStringLiteral("i5");
    o.details.file = folder + QStringLiteral("/i5.kldb");
    o.details.folder = folder + QStringLiteral("/i5_files");
    o.details.notes = QStringLiteral("Import a GEDCOM file i5.ged");
    o.details.langId = 2;
    return o;
}

// The child's import: dies at the point its environment names.
void killedImport(gedcom::ImportOptions o)
{
    o.afterRecordRow = [](const QString&, const QString& xref) {
        if (xref == QLatin1String("@I150@"))
            dieAt(QStringLiteral("writing"));
    };
    o.atStage = [](gedcom::ImportProgress::Stage s) {
        if (s == gedcom::ImportProgress::Parsing)
            dieAt(QStringLiteral("parsed"));
        if (s == gedcom::ImportProgress::Writing)
            dieAt(QStringLiteral("indexed"));
        if (s == gedcom::ImportProgress::Done)
            dieAt(QStringLiteral("committed"));
    };
    o.afterCommit = [] { dieAt(QStringLiteral("saved")); };
    const gedcom::ImportResult r = gedcom::runGedcomImport(o);
    ADD_FAILURE() << "the import ended: " << r.error.toStdString();
}

} // namespace

TEST(InterruptedImport, NewProjectKilledAtAnyMomentLeavesNothingAndIsToldOnce)
{
    if (!killPoint().isEmpty())
        return killedImport(i5Options(killFolder()));
    // Before the target is made, inside its transaction, with the indexes
    // built, and after its commit before it comes into the list.
    for (const char* point : {"parsed", "writing", "indexed", "committed"}) {
        SCOPED_TRACE(point);
        TempDir dir;
        const QString masterPath = makeMaster(dir.path());
        QFile f(dir.file(QStringLiteral("i5.ged")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(manyPersons(300));
        f.close();
        const QStringList before = entriesUnder(dir.path());
        runKilledChild(QString::fromLatin1(point), dir.path());
        if (::testing::Test::HasFatalFailure())
            return;

        db::Connection master;
        master.open(masterPath);
        const int projects = master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt();
        EXPECT_EQ(restart(master),
                  QStringList{QStringLiteral("The import of i5.ged was interrupted; nothing of it was kept.")});
        EXPECT_EQ(listed(master, QStringLiteral("i5")).rows, 0);
        EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt(), projects);
        master.close();
        // No project file under either name, no documents folder, no journal.
        EXPECT_EQ(entriesUnder(dir.path()), before);
    }
}

TEST(InterruptedImport, ExistingProjectKeepsItsStateAndItsCount)
{
    struct Case {
        const char* point;
        bool saved;
    };
    // Inside the transaction; right after the commit, before the note says
    // so; once the note says so.
    const Case cases[] = {{"writing", false}, {"saved", true}, {"committed", true}};
    if (!killPoint().isEmpty()) {
        gedcom::ImportOptions o = i5Options(killFolder());
        o.newProject = false;
        o.targetProjectId = qEnvironmentVariableIntValue("KL_TEST_TARGET");
        return killedImport(o);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        TempDir dir;
        const QString masterPath = makeMaster(dir.path());
        // The project "Kept" of two persons, imported whole and listed.
        {
            QFile small(dir.file(QStringLiteral("Kept.ged")));
            ASSERT_TRUE(small.open(QIODevice::WriteOnly));
            small.write(ged("0 @I1@ INDI\n1 NAME Kept /One/\n0 @I2@ INDI\n1 NAME Kept /Two/\n"));
        }
        gedcom::ImportOptions first = i5Options(dir.path());
        first.fileName = dir.file(QStringLiteral("Kept.ged"));
        first.details.name = QStringLiteral("Kept");
        first.details.file = dir.file(QStringLiteral("Kept.kldb"));
        first.details.folder = dir.file(QStringLiteral("Kept_files"));
        const gedcom::ImportResult made = gedcom::runGedcomImport(first);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        QFile f(dir.file(QStringLiteral("i5.ged")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(manyPersons(300));
        f.close();
        const QByteArray hash = hashDatabase(first.details.file);

        runKilledChild(QString::fromLatin1(c.point), dir.path(),
                       {{QStringLiteral("KL_TEST_TARGET"), QString::number(made.projectId)}});
        if (::testing::Test::HasFatalFailure())
            return;

        db::Connection master;
        master.open(masterPath);
        const QString told = c.saved ? QStringLiteral("The import of i5.ged into the project Kept was interrupted after it "
                                                      "was saved; the project holds all of it. Persons in the project Kept "
                                                      "now: 302.")
                                     : QStringLiteral("The import of i5.ged into the project Kept was interrupted; the "
                                                      "project is as it was before. Persons in the project Kept now: 2.");
        EXPECT_EQ(restart(master), QStringList{told});
        // The run's scratch folder among the project's documents went at the
        // start, before the project is opened.
        EXPECT_EQ(QDir(first.details.folder).entryList({QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
        const Listed kept = listed(master, QStringLiteral("Kept"));
        EXPECT_EQ(kept.rows, 1);
        EXPECT_TRUE(kept.opens);
        EXPECT_EQ(kept.persons, c.saved ? 302 : 2);
        // The list's count is the project's own.
        EXPECT_EQ(kept.count, kept.persons);
        if (!c.saved) {
            EXPECT_EQ(hashDatabase(first.details.file), hash);
        }
        master.close();
    }
}

namespace {

// Two listed projects "A" (2 persons) and "B" (1 person) with their counts,
// under `folder`/projects, and the master.
struct MergeFixture {
    explicit MergeFixture(const QString& folder) : projects(folder + QStringLiteral("/projects"))
    {
        QDir().mkpath(projects);
        masterPath = makeMaster(folder);
        db::Connection master;
        master.open(masterPath);
        master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                    {{{}, projects}});
        add(master, QStringLiteral("A"), {QStringLiteral("Ann"), QStringLiteral("Al")});
        add(master, QStringLiteral("B"), {QStringLiteral("Bob")});
    }
    void add(db::Connection& master, const QString& name, const QStringList& people)
    {
        const QString file = makeProject(projects, QStringLiteral("ru"), name + QStringLiteral(".kldb"));
        const QString docs = projects + QLatin1Char('/') + name + QStringLiteral("_files");
        QDir().mkpath(docs);
        db::Connection c;
        c.open(file);
        for (const QString& p : people)
            c.exec(QStringLiteral("INSERT INTO PERS (SEX, GIVN, DISPLAY_NAME) VALUES ('M', ?, ?)"), {{{}, p}, {{}, p}});
        c.close();
        master.exec(QStringLiteral("INSERT INTO PROJ (IS_EXAMPLE, PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, GROUP_ID, "
                                   "PERS_COUNT, CREATE_DATE) VALUES (0, ?, ?, ?, '', 1, 0, ?, now())"),
                    {{{}, name}, {{}, file}, {{}, docs}, {{}, int(people.size())}});
    }
    int id(db::Connection& master, const QString& name) const
    {
        return master.scalar(QStringLiteral("SELECT PROJ_ID FROM PROJ WHERE PROJ_NAME = ?"), {{{}, name}}).toInt();
    }
    QString projects;
    QString masterPath;
};

// The kinds of run the child makes through the copy and merge dialogs.
enum class Run { CopyNew, MergeNew, MergeExisting };

Run runOf(const QString& name)
{
    return name == QLatin1String("copy") ? Run::CopyNew : name == QLatin1String("merge-new") ? Run::MergeNew : Run::MergeExisting;
}

// The child: runs the dialog, which dies at the step named.
void killedCopyOrMerge(Run run, const QString& folder)
{
    db::Connection master;
    master.open(folder + QStringLiteral("/KL.kldb"));
    ui::ScriptedDialogs scripted;
    ui::ScriptedTaskDialogs tasks;
    const CopyEnv env{&master, binDir(), 1033};
    const QString projects = folder + QStringLiteral("/projects");
    auto die = [](const QString& step) { dieAt(step); };
    if (run == Run::CopyNew) {
        TfmCopyProject d(env);
        d.start();
        d.cbProject->setCurrentIndex(d.cbProject->findText(QStringLiteral("A")));
        d.cbProjectPropertiesChange();
        d.edProjName->setText(QStringLiteral("s3(Copy)"));
        d.edDBName->setText(projects + QStringLiteral("/s3(Copy).kldb"));
        d.edDocPath->setText(projects + QStringLiteral("/s3(Copy)_files"));
        d.testAtStep = die;
        ASSERT_TRUE(d.RunCopy());
        d.waitForRun();
    } else {
        TfmMergeProject m(env);
        m.start();
        m.fillProjects();
        const int a = master.scalar(QStringLiteral("SELECT PROJ_ID FROM PROJ WHERE PROJ_NAME = 'A'")).toInt();
        const int b = master.scalar(QStringLiteral("SELECT PROJ_ID FROM PROJ WHERE PROJ_NAME = 'B'")).toInt();
        m.tick(a, true);
        m.tick(b, true);
        if (run == Run::MergeNew) {
            m.chooseTarget(0);
            m.edProjectName->setText(QStringLiteral("MergeA"));
            m.cbProjectLang->setCurrentIndex(m.cbProjectLang->findData(2));
            m.edProjectFile->setText(projects + QStringLiteral("/MergeA.kldb"));
            m.edProjectDocFolder->setText(projects + QStringLiteral("/MergeA_files"));
        } else {
            m.chooseTarget(a);
        }
        m.testAtStep = die;
        ASSERT_TRUE(m.RunMerge());
        m.waitForRun();
    }
    ADD_FAILURE() << "the run ended";
}

} // namespace

TEST(InterruptedCopyAndMerge, KilledRunsLeaveWholeProjectsWithTheirCounts)
{
    struct Case {
        const char* run;
        const char* point; // "persons": inside the target's transaction; "committed": right after its commit
        const char* told;
        int personsOfA;    // A afterwards
    };
    const Case cases[] = {
        {"copy", "persons", "The copy of the project A was interrupted; nothing of it was kept.", 2},
        {"copy", "committed", "The copy of the project A was interrupted; nothing of it was kept.", 2},
        {"merge-new", "persons", "The merge of B, A into a new project was interrupted; nothing of it was kept.", 2},
        {"merge-new", "committed", "The merge of B, A into a new project was interrupted; nothing of it was kept.", 2},
        {"merge-into-A", "persons",
         "The merge of B into the project A was interrupted; the project is as it was before. Persons in the project A now: 2.",
         2},
        {"merge-into-A", "saved",
         "The merge of B into the project A was interrupted after it was saved; the project holds all of it. Persons in the "
         "project A now: 3.",
         3},
        {"merge-into-A", "committed",
         "The merge of B into the project A was interrupted after it was saved; the project holds all of it. Persons in the "
         "project A now: 3.",
         3},
    };
    if (!killPoint().isEmpty())
        return killedCopyOrMerge(runOf(qEnvironmentVariable("KL_TEST_RUN")), killFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.run) + " at " + c.point);
        TempDir dir;
        MergeFixture f(dir.path());
        const QStringList before = entriesUnder(dir.path());
        const QByteArray hashA = hashDatabase(f.projects + QStringLiteral("/A.kldb"));
        runKilledChild(QString::fromLatin1(c.point), dir.path(),
                       {{QStringLiteral("KL_TEST_RUN"), QString::fromLatin1(c.run)}});
        if (::testing::Test::HasFatalFailure())
            return;

        db::Connection master;
        master.open(f.masterPath);
        const QStringList told = restart(master);
        // The sources' order is the list's: what the dialog names is checked as a set.
        ASSERT_EQ(told.size(), 1);
        if (QLatin1String(c.run) == QLatin1String("merge-new"))
            EXPECT_TRUE(told.front() == QString::fromUtf8(c.told)
                        || told.front() == QString::fromUtf8(c.told).replace(QStringLiteral("B, A"), QStringLiteral("A, B")))
                << told.front().toStdString();
        else
            EXPECT_EQ(told.front(), QString::fromUtf8(c.told));
        // Nothing half made in the list; the target's count is the project's own.
        EXPECT_EQ(listed(master, QStringLiteral("s3(Copy)")).rows, 0);
        EXPECT_EQ(listed(master, QStringLiteral("MergeA")).rows, 0);
        const Listed a = listed(master, QStringLiteral("A"));
        EXPECT_TRUE(a.opens);
        EXPECT_EQ(a.persons, c.personsOfA);
        EXPECT_EQ(a.count, c.personsOfA);
        if (c.personsOfA == 2) {
            EXPECT_EQ(hashDatabase(f.projects + QStringLiteral("/A.kldb")), hashA);
        }
        master.close();
        // No file or folder of a new target under any name; the sources keep
        // only the log SQLite recovers at their next open.
        QStringList after = entriesUnder(dir.path());
        after.removeIf([](const QString& e) { return e.endsWith(QLatin1String("-wal")) || e.endsWith(QLatin1String("-shm")); });
        EXPECT_EQ(after, before);
    }
}

// A note rewritten as the work goes on: killed when the new note is written
// beside the old one, the old one is still there, whole, and told.
TEST(InterruptedWorkNote, AKillWhileTheNoteIsRewrittenKeepsTheOldNote)
{
    if (!killPoint().isEmpty()) {
        WorkNote n;
        n.kind = QStringLiteral("pdf");
        n.subject = QStringLiteral("first.pdf");
        WorkRecord record(n);
        WorkRecord::setBeforeRename([] { dieAt(QStringLiteral("renaming")); });
        n.subject = QStringLiteral("second.pdf");
        record.update(n);
        ADD_FAILURE() << "not killed";
        return;
    }
    TempDir dir;
    runKilledChild(QStringLiteral("renaming"), dir.path());
    if (::testing::Test::HasFatalFailure())
        return;
    const QList<WorkNote> notes = takeInterruptedWork();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.front().subject, QStringLiteral("first.pdf"));
    EXPECT_TRUE(entriesUnder(workNotesFolder()).isEmpty());
}

} // namespace kl::test
