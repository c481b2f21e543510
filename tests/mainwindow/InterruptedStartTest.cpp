// The start after a program was killed while it made a project: what the
// killed run left is gone before the list is shown, the list holds no
// unfinished project, and one message says what became of the work, once.
#include "MainWindowEnv.h"

#include "common/utils/WorkRecord.h"
#include "database/newproject/NewProject.h"
#include "platform/db/Connection.h"
#include "support/KillChild.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::test;

TEST(InterruptedWorkAtStart, KilledImportIsClearedAndToldOnce)
{
    if (!killPoint().isEmpty()) {
        // A program importing into a new project: its note written, its file
        // under the temporary name half made, its documents folder made.
        const QString finalFile = killFolder() + QStringLiteral("/i5.kldb");
        WorkNote note;
        note.kind = QStringLiteral("import");
        note.subject = QStringLiteral("i5.ged");
        note.target = QStringLiteral("i5");
        note.finalFile = finalFile;
        note.buildFile = pendingBuildFile(finalFile);
        note.madeFolder = killFolder() + QStringLiteral("/i5_files");
        WorkRecord record(note);
        QDir().mkpath(note.madeFolder);
        QFile build(note.buildFile);
        ASSERT_TRUE(build.open(QIODevice::WriteOnly));
        build.write(QByteArray("SQLite format 3\0", 16));
        build.close();
        QFile journal(note.buildFile + QStringLiteral("-journal"));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.close();
        dieAt(QStringLiteral("importing"));
        ADD_FAILURE() << "not killed";
        return;
    }
    MainWindowEnv env;
    const int kept = env.addProject(QStringLiteral("Kept"), {}, 2);
    const QString folder = env.dataDir() + QStringLiteral("projects");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    runKilledChild(QStringLiteral("importing"), folder);
    if (HasFatalFailure())
        return;
    ASSERT_NE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    env.dialogs.answer(ui::Button::Ok); // the word on what was interrupted
    TfmMain* w = env.start();
    ASSERT_TRUE(w);
    QStringList told;
    for (const auto& a : env.dialogs.asked())
        told << a.text;
    EXPECT_EQ(told, QStringList{QStringLiteral("The import of i5.ged was interrupted; nothing of it was kept.")});
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    {
        db::Connection master;
        master.open(env.masterPath(), db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
        EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM PROJ WHERE PROJ_NAME = 'i5'")).toInt(), 0);
        EXPECT_EQ(master.scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, kept}}).toString(),
                  QStringLiteral("Kept"));
    }
    env.close();
    // The next start says nothing more.
    const size_t asked = env.dialogs.asked().size();
    env.start();
    EXPECT_EQ(env.dialogs.asked().size(), asked);
    env.close();
}
