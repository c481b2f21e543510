// Sending a desktop project: the messages as a client reads them, to
// accepted clients with a target only, paced.
#include "support/SyncTestUi.h"

#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "support/DataModuleFixture.h"
#include "support/ProjectFixture.h"
#include "support/SyncTestClient.h"
#include "sync/SendProject.h"
#include "sync/SyncServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::sync;
using kl::test::SyncTestClient;

namespace {

// One man, living, born on date 3 in place 2, with notes that hold a line
// break and both separators.
int onePersonProject(db::Connection& master, const QString& folder)
{
    const QString file = test::makeProject(folder);
    db::Connection p;
    p.open(file);
    // Emptied first, so the counts in the messages are known: one person, no families, no
    // children.
    p.exec(QStringLiteral("DELETE FROM CHILD; DELETE FROM FAM; DELETE FROM PERS;"));
    // OR REPLACE, because the project file may already hold a row with this number. The person
    // below points to date 3, so the row is expected in INIT_BD, after a running number:
    // 1#3#0#0#0#1#2#1900 and so on.
    p.exec(QStringLiteral("INSERT OR REPLACE INTO DATES (DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                          "DATE_STR) VALUES (3, 0, 0, 0, 1, 2, 1900, 0, 0, 0, 0, '01.02.1900')"));
    p.exec(QStringLiteral("INSERT OR REPLACE INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE, "
                          "LONGITUDE, NOTES) VALUES (2, 1, 1, 'Town', 'Town, Region', 55.755826, 37.6173, NULL)"));
    // The note a\r\nb|c#d is expected on the wire as ab¦c＃d. A raw line break would end the
    // message early and a raw separator would split the field, so the break is dropped and the
    // separators become look-alike characters.
    p.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, IS_PRIVATE, "
                          "FAVORITE, NOTES) VALUES (1, 'M', 'Иванов', 'Иван', 1, 3, 2, 0, 0, ?)"),
           {{{}, QStringLiteral("a\r\nb|c#d")}});
    master.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, IS_EXAMPLE, GROUP_ID, "
                               "PERS_COUNT) VALUES ('Семья', ?, '', ?, 1, 0, 0, 1)"),
                {{{}, file}, {{}, QStringLiteral("line 1\nline 2")}});
    // Asked of the master connection, which ran the insert; the project file has a connection of
    // its own.
    return int(master.lastInsertId());
}

} // namespace

TEST(SyncSend, ClientsWithATargetReceiveTheProjectPaced)
{
    // Declared before the data module, so it is destroyed after it and the folder outlives the
    // open databases.
    QTemporaryDir dir;
    test::DataModuleFixture dm(QString(), test::makeMaster(dir.path()));
    const int projId = onePersonProject(dm->ADOConnectionM, dir.path());
    test::SyncTestUi ui;
    SyncServer server(dm.dm(), ui);
    ui.server = &server;
    server.start(QStringLiteral("127.0.0.1"), 0);
    // Each client from its own address, as two phones are.
    int clients = 0;
    // Waiting for the reply before returning makes the acceptances happen one after another, so
    // the first caller becomes client 1 and the second client 2, the keys used in targets below.
    // The checks are EXPECT because ASSERT cannot be used in a lambda that returns a value.
    auto accept = [&](const QString& init) {
        auto c = std::make_unique<SyncTestClient>();
        EXPECT_TRUE(c->connectTo(server.port(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.%1").arg(2 + clients++)));
        c->sendLine(init);
        EXPECT_FALSE(c->waitLine().isNull());
        return c;
    };
    auto a = accept(QStringLiteral("INIT|C1|Tel|1|5#Fam#n#RU#10#"));
    auto b = accept(QStringLiteral("INIT|C2|Pad|0|"));
    SyncTestClient stranger; // connected, never accepted
    ASSERT_TRUE(stranger.connectTo(server.port()));

    const ProjectForMobile m = buildProjectForMobile(dm->ADOConnectionM, dm->ADOConnectionA, projId);
    const QString id = desktopId(dm->ADOConnectionM);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KL[0-9A-F]{16}$")).match(id).hasMatch());
    // Asked twice, because a phone can recognise the desktop only if its id does not change
    // between calls.
    EXPECT_EQ(desktopId(dm->ADOConnectionM), id);
    std::map<int, QByteArray> targets;
    targets[1] = initProjLine(QStringLiteral("C1"), id, 5, m.projectRecord);
    targets[2] = initProjLine(QStringLiteral("C2"), id, 0, m.projectRecord);
    // No accepted client has number 3, as the stranger never sent INIT, so this line must reach
    // nobody.
    targets[3] = initProjLine(QStringLiteral("X"), id, 0, m.projectRecord);
    int steps = 0;
    bool finished = false;
    // The lines the first client held at each step: paced, a data line leaves
    // only after the step before it, so at step k it holds at most the
    // INIT_PROJ line and k - 1 data lines, never all of them at once.
    QList<QByteArray> lines;
    QList<qsizetype> heldAtStep;
    // Both callbacks hold references to locals of this test, so the test has to wait for the
    // second one before it returns. Each step adds only the lines that came since the last look,
    // and notes the running total.
    server.sendProject(targets, m.data, 500, [&] {
        ++steps;
        lines += a->pendingLines();
        heldAtStep << lines.size();
    }, [&] { finished = true; });
    // The last line may arrive after the last step was counted, so the client is read here too.
    // Having at least eight lines also makes the indexing below valid.
    ASSERT_TRUE(test::pumpUntil([&] {
        lines += a->pendingLines();
        return lines.size() >= 8;
    }));
    ASSERT_TRUE(test::pumpUntil([&] { return finished; }, 60000));
    // One step for INIT_PROJ and one for each of the seven data lines.
    EXPECT_EQ(steps, 8);
    const QString record = QString::number(projId) + QStringLiteral("#Семья#line 1line 2#RU");
    EXPECT_EQ(lines[0], (QStringLiteral("INIT_PROJ|C1|") + id + QStringLiteral("|5|") + record).toUtf8());
    EXPECT_EQ(lines[1], QStringLiteral("INIT_PERS|ALL|1|1#M#Иванов#Иван###True#3#2###False#False#ab¦c＃d#|").toUtf8());
    // A table without rows still sends its line, with count 0, so the phone can rely on eight
    // lines for any project.
    EXPECT_EQ(lines[2], QByteArray("INIT_FAM|ALL|0|"));
    EXPECT_EQ(lines[3], QByteArray("INIT_CHILD|ALL|0|"));
    EXPECT_EQ(lines[4], QByteArray("INIT_BD|ALL|1|1#3#0#0#0#1#2#1900#0#0#0#0#01.02.1900#|"));
    EXPECT_EQ(lines[5], QByteArray("INIT_DD|ALL|0|"));
    // Compared only up to the whole degrees of the latitude 55.755826; the digits after them are
    // not pinned here.
    EXPECT_TRUE(lines[6].startsWith("INIT_BPLACE|ALL|1|1#2#1#1#Town#Town, Region#55")) << lines[6].toStdString();
    EXPECT_EQ(lines[7], QByteArray("INIT_DPLACE|ALL|0|"));
    ASSERT_EQ(lines.size(), 8);
    ASSERT_EQ(heldAtStep.size(), 8);
    for (qsizetype k = 0; k < heldAtStep.size(); ++k)
        EXPECT_LE(heldAtStep[k], k + 1) << "step " << k + 1;
    // The second client gets its own INIT_PROJ asking for a new project, then the same data.
    const QList<QByteArray> other = b->receiveProject(1000);
    ASSERT_EQ(other.size(), 8);
    EXPECT_EQ(other[0], (QStringLiteral("INIT_PROJ|C2|") + id + QStringLiteral("|0|") + record).toUtf8());
    // Only the first line is addressed to one client; the other seven are marked ALL and must be
    // identical.
    EXPECT_EQ(other.mid(1), lines.mid(1));
    EXPECT_TRUE(stranger.pendingLines().isEmpty());
    EXPECT_TRUE(stranger.received().isEmpty());
}

TEST(SyncSend, MissingProjectFileIsAnError)
{
    QTemporaryDir dir;
    test::DataModuleFixture dm(QString(), test::makeMaster(dir.path()));
    // The row itself exists, so the first failure below comes from the absent file; id + 100 then
    // covers a project without a row.
    dm->ADOConnectionM.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, LANG_ID, IS_EXAMPLE, GROUP_ID, "
                                           "PERS_COUNT) VALUES ('Gone', ?, '', 1, 0, 0, 0)"),
                            db::Params{{QString(), QVariant(dir.path() + QStringLiteral("/missing.kldb"))}});
    const int id = int(dm->ADOConnectionM.lastInsertId());
    EXPECT_THROW(buildProjectForMobile(dm->ADOConnectionM, dm->ADOConnectionA, id), Error);
    EXPECT_THROW(buildProjectForMobile(dm->ADOConnectionM, dm->ADOConnectionA, id + 100), Error);
    // Opening an SQLite database can create the file, which would turn a lost project into an
    // empty one, so the failed build must leave nothing behind.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing.kldb")));
}
