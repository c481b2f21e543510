// A phone's project received into an existing project, the program killed
// inside the receive's transaction or right after its commit: the next start
// tells from the project itself whether it holds the phone's changes.
#include "common/utils/WorkRecord.h"
#include "database/TdmMain.h"
#include "database/projects/InterruptedWork.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalRunner.h"
#include "support/CopyFixture.h"
#include "support/DataModuleFixture.h"
#include "support/KillChild.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"
#include "sync/ImportMobile.h"

#include <QDialog>
#include <QDir>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::sync;

namespace {

void reopen(db::MemTable& t)
{
    t.close();
    t.open();
}

// The child: receives a small project of another desktop into the target,
// dying at the point its environment names.
void killedReceive(const QString& folder, int target)
{
    test::DataModuleFixture dm{QString(), folder + QStringLiteral("/KL.kldb")};
    ui::ScriptedModals modals;
    for (db::MemTable* t : {&dm->dxProjMob, &dm->dxPersMob, &dm->dxFamMob, &dm->dxChildMob, &dm->dxDatesMob, &dm->dxPlaceMob})
        reopen(*t);
    const QVariant n;
    dm->dxProjMob.appendRecord({12, target, QStringLiteral("PHONE"), QStringLiteral("Mob"), QStringLiteral("desc"),
                                QStringLiteral("EN")});
    dm->dxPersMob.appendRecord({1, n, QStringLiteral("M"), QStringLiteral("Ivan"), QString(), QStringLiteral("Berg"), QString(),
                                true, false, QString(), n, n, n, n, n});
    dm->dxPersMob.appendRecord({2, n, QStringLiteral("F"), QStringLiteral("Anna"), QString(), QStringLiteral("Berg"), QString(),
                                false, false, QString(), n, n, n, n, n});
    MobileImportOptions o;
    o.master = &dm->ADOConnectionM;
    o.templateDir = test::binDir();
    o.projectsFolder = folder;
    o.target = target;
    o.desktopId = QStringLiteral("KL0123456789ABCDEF");
    o.checkpoint = [](const char* step) {
        if (QLatin1String(step) == QLatin1String("families"))
            test::dieAt(QStringLiteral("writing"));
    };
    o.afterCommit = [] { test::dieAt(QStringLiteral("saved")); };
    ImportMobileProject(dm.dm(), dm->ADOConnectionA, o);
    ADD_FAILURE() << "the receive ended";
}

} // namespace

TEST(SyncReceiveKilled, TheNextStartTellsWhetherTheProjectHoldsTheReceive)
{
    if (!test::killPoint().isEmpty())
        return killedReceive(test::killFolder(), qEnvironmentVariableIntValue("KL_TEST_TARGET"));
    struct Case {
        const char* point;
        bool saved;
    };
    const Case cases[] = {{"writing", false}, {"saved", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        test::TempDir dir;
        const QString masterPath = test::makeMaster(dir.path());
        const test::CopySource src = test::makeCopySource(dir.file(QStringLiteral("src")));
        int target = 0;
        int personsBefore = 0;
        {
            db::Connection master;
            master.open(masterPath);
            master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, IS_EXAMPLE, GROUP_ID, "
                                       "PERS_COUNT) VALUES ('Target', ?, '', '', 1, 0, 0, 0)"),
                        {{{}, src.database}});
            target = int(master.lastInsertId());
            db::Connection p;
            p.open(src.database);
            personsBefore = p.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
        }
        const QByteArray hash = test::hashDatabase(src.database);
        test::runKilledChild(QString::fromLatin1(c.point), dir.path(),
                             {{QStringLiteral("KL_TEST_TARGET"), QString::number(target)}});
        if (HasFatalFailure())
            return;
        db::Connection master;
        master.open(masterPath);
        const QString told =
            c.saved ? QStringLiteral("The receipt of Mob from the phone into the project Target was interrupted after it was "
                                     "saved; the project holds all of it. Persons in the project Target now: 2.")
                    : QStringLiteral("The receipt of Mob from the phone into the project Target was interrupted; the project "
                                     "is as it was before. Persons in the project Target now: %1.")
                          .arg(personsBefore);
        EXPECT_EQ(recoverInterruptedWork(master), QStringList{told});
        EXPECT_TRUE(recoverInterruptedWork(master).isEmpty()) << "told twice";
        master.close();
        if (!c.saved) {
            EXPECT_EQ(test::hashDatabase(src.database), hash);
        }
    }
}
