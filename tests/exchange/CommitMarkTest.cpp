// Work that changes an existing project, killed right after its commit and
// before its note says so: the next start reads the commit from the project
// itself and tells that the project holds all of it, also where the work's
// commit leaves the project's keys as they were ("Load again" numbers the
// emptied tables from 1 again).
#include "ImportFixture.h"

#include "common/utils/WorkRecord.h"
#include "database/projects/InterruptedWork.h"
#include "support/CopyFixture.h"
#include "support/KillChild.h"

namespace kl::test {

namespace {

const QByteArray kTwo = "0 @I1@ INDI\n1 NAME Kept /One/\n0 @I2@ INDI\n1 NAME Kept /Two/\n";

gedcom::ImportOptions keptOptions(const QString& folder)
{
    // The child takes the same options and changes what a load into an existing project needs, so
    // both runs agree on file and paths.
    gedcom::ImportOptions o;
    o.fileName = folder + QStringLiteral("/Kept.ged");
    o.masterPath = folder + QStringLiteral("/KL.kldb");
    o.templateDir = binDir();
    o.newProject = true;
    o.details.name = QStringLiteral("Kept");
    o.details.file = folder + QStringLiteral("/Kept.kldb");
    o.details.folder = folder + QStringLiteral("/Kept_files");
    o.details.langId = 2;
    return o;
}

} // namespace

// The test body runs in two processes. The parent imports a project, then has the test started
// again with a kill point set; that child loads the same file into the project and dies at the
// point, and the parent checks what the next start tells.
TEST(CommitMark, LoadAgainKilledAfterItsCommitIsToldAsSaved)
{
    struct Case {
        const char* point;
        bool saved;
    };
    // Inside the transaction; right after the commit.
    const Case cases[] = {{"writing", false}, {"saved", true}};
    if (!killPoint().isEmpty()) {
        gedcom::ImportOptions o = keptOptions(killFolder());
        o.newProject = false;
        o.targetProjectId = qEnvironmentVariableIntValue("KL_TEST_TARGET");
        o.clearTarget = true;
        o.restartNumbers = true;
        // @I2@ is the second of two records, so the child dies with the import under way and
        // nothing committed. Both hooks are set in either run; the point's name picks the one that
        // kills.
        o.afterRecordRow = [](const QString&, const QString& xref) {
            if (xref == QLatin1String("@I2@"))
                dieAt(QStringLiteral("writing"));
        };
        o.afterCommit = [] { dieAt(QStringLiteral("saved")); };
        const gedcom::ImportResult r = gedcom::runGedcomImport(o);
        ADD_FAILURE() << "the import ended: " << r.error.toStdString();
        return;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        TempDir dir;
        const QString masterPath = makeMaster(dir.path());
        {
            QFile f(dir.file(QStringLiteral("Kept.ged")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ged(kTwo.constData()));
        }
        const gedcom::ImportResult made = gedcom::runGedcomImport(keptOptions(dir.path()));
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        const QByteArray hash = hashDatabase(dir.file(QStringLiteral("Kept.kldb")));

        runKilledChild(QString::fromLatin1(c.point), dir.path(),
                       {{QStringLiteral("KL_TEST_TARGET"), QString::number(made.projectId)}});
        // A failed ASSERT inside the helper leaves just the helper, so it has to be looked at
        // here.
        if (HasFatalFailure())
            return;

        db::Connection master;
        master.open(masterPath);
        // Both outcomes count 2 persons, because the file loaded again holds the same two; the
        // count cannot tell them apart, so the wording must.
        const QString told = c.saved ? QStringLiteral("The import of Kept.ged into the project Kept was interrupted after "
                                                      "it was saved; the project holds all of it. Persons in the project "
                                                      "Kept now: 2.")
                                     : QStringLiteral("The import of Kept.ged into the project Kept was interrupted; the "
                                                      "project is as it was before. Persons in the project Kept now: 2.");
        EXPECT_EQ(recoverInterruptedWork(master), QStringList{told});
        // The first call has used up the note of the work.
        EXPECT_TRUE(recoverInterruptedWork(master).isEmpty()) << "told twice";
        master.close();
        if (!c.saved) {
            // Checked after the recovery, and just for the kill inside the transaction: after the
            // commit the tables were emptied and filled anew, so the same hash is not promised.
            EXPECT_EQ(hashDatabase(dir.file(QStringLiteral("Kept.kldb"))), hash);
        }
    }
}

} // namespace kl::test
