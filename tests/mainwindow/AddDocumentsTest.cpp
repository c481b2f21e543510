// The main window's entry for adding document files.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// The documents folder is put into the master database before the window starts, because the path
// in mainState() is expected as soon as the project is open. The ids in the result list then lead
// back to the DOC rows.
TEST(MainAddDocuments, FilesGoToTheProjectsDocumentsFolderAndTheirIdsComeBack)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Smith family"));
    {
        // This connection ends with the block, before the window opens the same database.
        db::Connection m;
        m.open(env.masterPath());
        m.exec(QStringLiteral("UPDATE PROJ SET DOC_PATH = ? WHERE PROJ_ID = ?"),
               {{{}, QString(env.dataDir() + QStringLiteral("Smith family_files"))}, {{}, id}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    ASSERT_FALSE(mainState().fProjectDocPath.isEmpty());
    const QString src = env.homeDir() + QStringLiteral("scans/");
    ASSERT_TRUE(test::writeBytes(src + QStringLiteral("letter.txt"), "Dear Maria"));
    ASSERT_TRUE(test::writeBytes(src + QStringLiteral("notes.txt"), "notes"));

    QStringList result{QStringLiteral("7")}; // the list is never cleared
    w->AddDocumentFiles({src + QStringLiteral("letter.txt"), src + QStringLiteral("notes.txt")}, 1, &result);
    // One entry was there and two files were added, so 1 + 2 = 3. The ids follow the order of the
    // files: result[1] is letter.txt.
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0], QStringLiteral("7"));
    db::Connection& c = dmMain->ADOConnection;
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT FILE_PATH FROM DOC WHERE DOC_ID = ?"), {{{}, result[1].toInt()}}).toString(),
              QDir(mainState().fProjectDocPath).filePath(QStringLiteral("letter.txt")));
    EXPECT_TRUE(QFileInfo::exists(QDir(mainState().fProjectDocPath).filePath(QStringLiteral("notes.txt"))));

    // without a result list the rows are still written; a failure raises and writes nothing
    w->AddDocumentFiles({src + QStringLiteral("letter.txt")}, 1);
    // The first call already made a row for letter.txt, so adding it again leaves 2 rows, not 3.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC")).toInt(), 2);
    EXPECT_THROW(w->AddDocumentFiles({src + QStringLiteral("missing.txt")}, 1, &result), Error);
    EXPECT_EQ(result.size(), 3);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM DOC")).toInt(), 2);
}
