// The open project keeps SQLite's locks whatever the program does beside it.
// After a GEDCOM import into a new project that the window opens, a copy and a
// merge of the open project, a backup and the checks of its file, another
// program (the sqlite3 tool) reads and writes the project: the program's
// write-ahead log stays where it is, the tool sees the program's latest edit
// and the program sees the tool's.
#include "ImportCommandRun.h"
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "exchange/copy/CopyJob.h"
#include "exchange/ui/CopyProblemsDialog.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/backstage/ArchiveCopy.h"
#include "platform/db/Connection.h"
#include "platform/db/FileCheck.h"
#include "platform/ui/ModalRunner.h"
#include "support/HeldLocks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>


using namespace kl;
using kl::test::MainWindowEnv;
using kl::test::deletedDescriptors;
using kl::test::locksOf;
using kl::test::sqliteTool;

namespace {

// The program edits its open project, then the tool reads and writes it; the
// locks, the log and both edits stay.
void expectHeld(const char* after)
{
    SCOPED_TRACE(after);
    db::Connection& c = dmMain->ADOConnection;
    ASSERT_TRUE(c.isOpen());
    const QString file = c.path();
    const QString mark = QStringLiteral("program after %1").arg(QString::fromLatin1(after));
    const QString tool = QStringLiteral("tool after %1").arg(QString::fromLatin1(after));
    c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', ?, 1)"), {{{}, mark}});
    ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(locksOf(file).isEmpty()) << "no lock held before the tool";

    int exit = 0;
    const QString out = sqliteTool(file,
                                   QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE DISPLAY_NAME = '%1'; "
                                                  "INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('F', '%2', 1);")
                                       .arg(mark, tool),
                                   &exit);
    EXPECT_EQ(exit, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(mark)) << out.toStdString();

    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal"))) << "the tool removed the program's log";
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral("-shm")));
    EXPECT_TRUE(deletedDescriptors(file).isEmpty()) << deletedDescriptors(file).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(locksOf(file).isEmpty()) << "no lock held after the tool";
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE DISPLAY_NAME = ?"), {{{}, tool}}).toInt(), 1);
    // The program's next edit lands in the file the tool sees.
    const QString second = mark + QStringLiteral(" 2");
    c.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ? WHERE DISPLAY_NAME = ?"), {{{}, second}, {{}, mark}});
    EXPECT_TRUE(sqliteTool(file, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE DISPLAY_NAME = '%1';").arg(second), &exit)
                    .startsWith(QStringLiteral("1")));
}

void answerOutcome(MainWindowEnv& env, ui::ScriptedModals& modals)
{
    env.tasks.answer(ui::Button::Ok, false);
    modals.push([](QDialog& dialog) {
        if (auto* list = dynamic_cast<CopyProblemsDialog*>(&dialog); list && list->cbVerification)
            list->cbVerification->setChecked(false);
        return int(QDialog::Accepted);
    });
}

} // namespace

TEST(HeldProject, LocksStayThroughImportCopyMergeBackupAndChecks)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int plain = env.addProject(QStringLiteral("Plain"), QString(), 2);
    const QString ged = env.dataDir() + QStringLiteral("Smiths.ged");
    {
        QFile f(ged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX M\n0 @I2@ INDI\n1 NAME Mary /Smith/\n"
                "1 SEX F\n0 @I3@ INDI\n1 NAME Ann /Smith/\n1 SEX F\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"
                "0 TRLR\n");
    }
    mainHooks().showImport = [&](QWidget*) { return kl::test::runImportWizard(env, ged); };
    TfmMain* w = env.start();
    w->bnImportClick();
    const int imported = mainState().fProjectID;
    ASSERT_GT(imported, 0);
    ASSERT_EQ(dmMain->ADOConnection.path(), QFileInfo(env.projectFile(imported)).absoluteFilePath());
    expectHeld("import and open");

    // A copy of the open project into a new one that is not opened; the
    // dialog takes the open project as its source without a word.
    env.dialogs.clearAsked();
    {
        CopyEnv ce{&dmMain->ADOConnectionM, env.programDir(), 1033};
        TfmCopyProject d(ce, w);
        d.start();
        d.chooseSource(imported);
        ASSERT_EQ(d.SourceProjId, imported);
        EXPECT_GT(d.grdPers->topLevelItemCount(), 0);
        answerOutcome(env, modals);
        EXPECT_TRUE(d.RunCopy());
        d.waitForRun();
        EXPECT_GT(d.NewProjId, 0);
        for (const auto& asked : env.dialogs.asked())
            ADD_FAILURE() << "the copy said: " << asked.text.toStdString();
    }
    EXPECT_EQ(mainState().fProjectID, imported);
    expectHeld("copy");

    // A merge of the open project and another into a new one.
    env.dialogs.clearAsked();
    {
        MergeEnv me{&dmMain->ADOConnectionM, env.programDir(), 1033};
        TfmMergeProject m(me, w);
        m.start();
        m.fillProjects();
        m.tick(plain);
        m.tick(imported);
        m.chooseTarget(0);
        m.edProjectName->setText(QStringLiteral("Both"));
        m.cbProjectLang->setCurrentIndex(m.cbProjectLang->findData(2));
        m.edProjectFile->setText(env.dataDir() + QStringLiteral("Both.kldb"));
        m.edProjectDocFolder->setText(env.dataDir() + QStringLiteral("Both_files"));
        m.cbOpenMode->setChecked(false);
        answerOutcome(env, modals);
        EXPECT_TRUE(m.RunMerge());
        m.waitForRun();
        EXPECT_GT(m.TargetProjId, 0);
        for (const auto& asked : env.dialogs.asked())
            ADD_FAILURE() << "the merge said: " << asked.text.toStdString();
    }
    EXPECT_EQ(mainState().fProjectID, imported);
    expectHeld("merge");

    // The backup: an archive of the open project.
    const QString zip = env.dataDir() + QStringLiteral("backup.zip");
    env.dialogs.answer(zip);
    MakeArchiveCopy(*w, imported);
    EXPECT_GT(QFileInfo(zip).size(), 0);
    expectHeld("backup");

    // The checks of the file: the open command's, the copy's, another connection's.
    const QString file = dmMain->ADOConnection.path();
    EXPECT_TRUE(db::checkDatabaseFile(file, {QStringLiteral("PERS"), QStringLiteral("FAM")}, true, 60000, db::Depth::Ends).ok());
    EXPECT_TRUE(db::checkDatabaseFile(file, {}, true).ok());
    EXPECT_EQ(copy::refuseProjectFile(file), QString());
    {
        db::Connection other;
        other.open(file, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        EXPECT_GT(other.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt(), 0);
    }
    expectHeld("checks");

    mainHooks().showImport = nullptr;
    env.close();
}
