// The program asked to close from outside while it works (a logout, a
// shutdown, `kill`, the X server ended under it): the work stops and clears
// what it made, the settings are written and the program ends with status 0.
// The real program runs in a child process of the test (CloseFromOutside.h).
#include "CloseFromOutside.h"

#include "common/utils/WorkRecord.h"
#include "database/TdmMain.h"
#include "exchange/ui/TfmImportNew.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "support/KillChild.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace kl::test {

namespace {

const QString kMain = QStringLiteral("SOFTWARE\\KL\\fmMain");

// A GEDCOM file of `persons` persons.
QByteArray manyPersons(int persons)
{
    QByteArray body = "0 HEAD\n1 CHAR UTF-8\n";
    for (int i = 1; i <= persons; ++i)
        body += QStringLiteral("0 @I%1@ INDI\n1 NAME Given%1 /Surname%2/\n1 SEX %3\n")
                    .arg(i)
                    .arg(i % 7)
                    .arg(i % 2 ? QLatin1Char('M') : QLatin1Char('F'))
                    .toUtf8();
    return body + "0 TRLR\n";
}

// The child: the program with its last project open runs the import wizard
// into a new project; the import waits in the middle of its rows until the
// program is asked to close.
void childImportsUntilClosed()
{
    ParentInstallation installation;
    std::unique_ptr<TfmImportNew> wizard;
    const int status = runProgramThen([&] {
        ImportEnv e;
        e.master = &dmMain->ADOConnectionM;
        e.templateDir = programDir();
        wizard = std::make_unique<TfmImportNew>(e);
        wizard->start();
        wizard->edFileName->setText(qEnvironmentVariable("KL_TEST_GED"));
        wizard->testAfterRecordRow = [](const QString&, const QString& xref) {
            if (xref == QLatin1String("@I150@"))
                holdUntilCloseRequest();
        };
        ASSERT_TRUE(wizard->goNext());
        ASSERT_TRUE(wizard->goNext());
        wizard->goNext();
    });
    EXPECT_EQ(status, 0);
}

} // namespace

TEST(CloseFromOutside, AnImportStopsAndLeavesNothingWhenTheDisplayGoesOrASignalComes)
{
    if (closeScenario() == QLatin1String("import"))
        return childImportsUntilClosed();
    struct Case {
        const char* what;
        int signal; // 0: the X server ends under the program
    };
    const Case cases[] = {{"the X server ended", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowEnv env;
        const int kept = env.addProject(QStringLiteral("Kept"), {}, 2);
        openAtStart(env, kept);
        const QString projects = env.dataDir() + QStringLiteral("projects");
        ASSERT_TRUE(QDir().mkpath(projects));
        {
            db::Connection master;
            master.open(env.masterPath());
            master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                        {{{}, projects}});
        }
        const QString ged = env.homeDir() + QStringLiteral("Big.ged");
        {
            QFile f(ged);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(manyPersons(400));
        }
        QList<QPair<QString, QString>> more{{QStringLiteral("KL_TEST_GED"), ged}};
        std::optional<OwnXServer> x;
        if (c.signal == 0) {
            x.emplace();
            ASSERT_TRUE(x->running());
            more << qMakePair(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
                 << qMakePair(QStringLiteral("DISPLAY"), x->display());
        }
        const ChildEnd end = runClosedChild(
            env, QStringLiteral("import"),
            [&](qint64 pid) {
                if (c.signal == 0)
                    x->end();
                else
                    ::kill(static_cast<pid_t>(pid), c.signal);
            },
            more);
        EXPECT_EQ(end.status, QProcess::NormalExit) << end.output.toStdString();
        EXPECT_EQ(end.code, 0) << end.output.toStdString();
        // The program saw its display go, and closed as asked.
        if (c.signal == 0) {
            EXPECT_TRUE(end.output.contains("The X11 connection broke")) << end.output.toStdString();
        }
        // No worker was left running when the program ended.
        EXPECT_FALSE(end.output.contains("Destroyed while thread")) << end.output.toStdString();
        // Nothing of the import stays: no project file under any name, no
        // documents folder, no note of the work.
        EXPECT_EQ(entriesUnder(projects), QStringList());
        EXPECT_EQ(entriesUnder(workNotesFolder()), QStringList());
        {
            db::Connection master;
            master.open(env.masterPath(), db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
            EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ")).toInt(), 1);
        }
        // The close's settings were written and the project closed.
        EXPECT_EQ(env.reg(kMain, QStringLiteral("klFilePath")).toString(), env.programDir());
        EXPECT_EQ(env.reg(kMain, QStringLiteral("fProjectID")).toInt(), kept);
        EXPECT_FALSE(QFile::exists(env.projectFile(kept) + QStringLiteral("-wal")));
    }
}

} // namespace kl::test
