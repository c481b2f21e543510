// A copy or merge running when the program is asked to close from outside.
// The real program runs in a child process of the test (CloseFromOutside.h).
#include "CloseFromOutside.h"

#include "common/utils/WorkRecord.h"
#include "database/TdmMain.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "support/KillChild.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/types.h>

namespace kl::test {

namespace {

// The child: the program with the projects A and B runs a copy of A or a
// merge of both into a new project, held inside its transaction until the
// program is asked to close.
void childCopiesUntilClosed()
{
    ParentInstallation installation;
    std::unique_ptr<CopyDialog> dialog;
    const int status = runProgramThen([&] {
        const CopyEnv env{&dmMain->ADOConnectionM, programDir(), 1033};
        const QString projects = qEnvironmentVariable("KL_TEST_PROJECTS");
        auto hold = [](const QString& step) {
            if (step == QLatin1String("persons"))
                holdUntilCloseRequest();
        };
        if (qEnvironmentVariable("KL_TEST_RUN") == QLatin1String("copy")) {
            auto* d = new TfmCopyProject(env);
            dialog.reset(d);
            d->start();
            d->cbProject->setCurrentIndex(d->cbProject->findText(QStringLiteral("A")));
            d->cbProjectPropertiesChange();
            d->edProjName->setText(QStringLiteral("A(Copy)"));
            d->edDBName->setText(projects + QStringLiteral("/A(Copy).kldb"));
            d->edDocPath->setText(projects + QStringLiteral("/A(Copy)_files"));
            d->testAtStep = hold;
            ASSERT_TRUE(d->RunCopy());
        } else {
            auto* m = new TfmMergeProject(env);
            dialog.reset(m);
            m->start();
            m->fillProjects();
            for (const char* name : {"A", "B"})
                m->tick(dmMain->ADOConnectionM.scalar(QStringLiteral("SELECT PROJ_ID FROM PROJ WHERE PROJ_NAME = ?"),
                                                      {{{}, QString::fromLatin1(name)}})
                            .toInt(),
                        true);
            m->chooseTarget(0);
            m->edProjectName->setText(QStringLiteral("AB"));
            m->cbProjectLang->setCurrentIndex(m->cbProjectLang->findData(2));
            m->edProjectFile->setText(projects + QStringLiteral("/AB.kldb"));
            m->edProjectDocFolder->setText(projects + QStringLiteral("/AB_files"));
            m->testAtStep = hold;
            ASSERT_TRUE(m->RunMerge());
        }
        dialog->show();
    });
    EXPECT_EQ(status, 0);
}

} // namespace

// A copy or a merge into a new project when the program is asked to close:
// it stops as Cancel stops it, and nothing of the new project stays (no
// file, no documents folder, no note, nothing in the list); the next start
// has nothing to tell.
TEST(CloseFromOutside, ACopyOrMergeStopsAsCancelDoesAndLeavesNothing)
{
    if (closeScenario() == QLatin1String("copy"))
        return childCopiesUntilClosed();
    for (const char* run : {"copy", "merge"}) {
        SCOPED_TRACE(run);
        MainWindowEnv env;
        const int a = env.addProject(QStringLiteral("A"), {}, 3);
        env.addProject(QStringLiteral("B"), {}, 2);
        openAtStart(env, a);
        const QString projects = env.dataDir() + QStringLiteral("projects");
        ASSERT_TRUE(QDir().mkpath(projects));
        const ChildEnd end = runClosedChild(
            env, QStringLiteral("copy"), [](qint64 pid) { ::kill(static_cast<pid_t>(pid), SIGTERM); },
            {{QStringLiteral("KL_TEST_RUN"), QString::fromLatin1(run)}, {QStringLiteral("KL_TEST_PROJECTS"), projects}});
        EXPECT_EQ(end.status, QProcess::NormalExit) << end.output.toStdString();
        EXPECT_EQ(end.code, 0) << end.output.toStdString();
        EXPECT_EQ(entriesUnder(projects), QStringList());
        EXPECT_EQ(entriesUnder(workNotesFolder()), QStringList());
        {
            db::Connection master;
            master.open(env.masterPath(), db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
            EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt(), 2);
        }
        env.start();
        EXPECT_TRUE(env.dialogs.asked().empty()) << env.dialogs.asked().front().text.toStdString();
        env.close();
    }
}

} // namespace kl::test
