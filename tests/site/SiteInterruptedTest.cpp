// A site build killed halfway (SIGKILL in a child of the test) leaves no
// site folder, and the next start removes what it left and says so once.
#include "SiteFixture.h"

#include "common/utils/WorkRecord.h"
#include "database/projects/InterruptedWork.h"
#include "support/KillChild.h"
#include "support/TempDir.h"

namespace kl::test {

TEST_F(SiteTest, KilledBuildLeavesNoSiteFolderAndIsToldOnce)
{
    for (int i = 0; i < 4; ++i)
        person(QStringLiteral("P%1").arg(i), "M");
    if (!killPoint().isEmpty()) {
        opt.buildFolder = killFolder();
        progress.step = [] { dieAt(QStringLiteral("pages")); };
        opt.atWhole = [] { dieAt(QStringLiteral("whole")); };
        ADD_FAILURE() << "the build ended: " << build().toStdString();
        return;
    }
    // Among its pages, and with every page written before the site gets its name.
    for (const char* point : {"pages", "whole"}) {
        SCOPED_TRACE(point);
        TempDir builds;
        // A whole site of an earlier build stays as it is.
        opt.buildFolder = builds.path();
        opt.clock = [] { return QDateTime(QDate(2024, 2, 3), QTime(13, 0, 0)); };
        ASSERT_EQ(build(), QString());
        const QStringList before = entriesUnder(builds.path());
        runKilledChild(QString::fromLatin1(point), builds.path());
        if (HasFatalFailure())
            return;
        // The killed build's pages lie in a folder that is no site.
        EXPECT_TRUE(QDir(builds.file(QStringLiteral("KL_BUILD_240203-140509"))).exists());
        EXPECT_FALSE(QDir(builds.file(QStringLiteral("KL_SITE_240203-140509"))).exists());

        EXPECT_EQ(recoverInterruptedWork(master),
                  QStringList{QStringLiteral("The site build was interrupted; its unfinished folder was removed.")});
        EXPECT_TRUE(recoverInterruptedWork(master).isEmpty()) << "told twice";
        EXPECT_EQ(entriesUnder(builds.path()), before);
        EXPECT_TRUE(entriesUnder(workNotesFolder()).isEmpty());
    }
}

TEST_F(SiteTest, FinishedBuildLeavesOnlyItsSiteAndNoNote)
{
    person(QStringLiteral("Ivan"), "M");
    ASSERT_EQ(build(), QString());
    EXPECT_EQ(QDir(opt.buildFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("KL_SITE_240203-140509")});
    EXPECT_TRUE(recoverInterruptedWork(master).isEmpty());
}

} // namespace kl::test
