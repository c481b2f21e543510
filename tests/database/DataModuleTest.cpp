/*
 * Exercises the data module on real database files: key lookup after inserts, separation of the
 * project, second and master connections, picture commands and the busy cursor. The fixture opens
 * a project and a master database and creates FAM in the first and PROJ in the second. Most tests
 * insert rows through a connection or a command and then ask a GetMaxID variant which key
 * resulted. The cursor tests need no database and work on the application's override cursor.
 */
#include "database/TdmMain.h"
#include "platform/core/Error.h"
#include "platform/ui/Dialogs.h"
#include "support/DataModuleFixture.h"
#include "support/TempDir.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace kl;

namespace {

const QString kFamSchema = QStringLiteral(
    "CREATE TABLE FAM (FAM_ID INTEGER PRIMARY KEY AUTOINCREMENT, PERS1_ID INTEGER, PERS2_ID INTEGER)");
const QString kProjSchema =
    QStringLiteral("CREATE TABLE PROJ (PROJ_ID INTEGER PRIMARY KEY AUTOINCREMENT, PROJ_NAME TEXT)");

class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two tables live in different files on purpose: a lookup sent to the wrong connection
        // finds no table.
        dm.dm().ADOConnection.exec(kFamSchema);
        dm.dm().ADOConnectionM.exec(kProjSchema);
    }

    void insertFam(db::Connection& c, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (?)"), {{{}, i}});
    }

    // Declared before dm, whose initializer takes both file paths from it; being destroyed in
    // reverse order, the module goes before the folder.
    test::TempDir dir;
    test::DataModuleFixture dm{dir.file(QStringLiteral("project.kldb")), dir.file(QStringLiteral("KL.kldb"))};
};

TEST_F(DataModuleTest, FixtureInstallsTheGlobalModule)
{
    EXPECT_EQ(dmMain, &dm.dm());
    EXPECT_TRUE(dmMain->ADOConnection.isOpen());
    EXPECT_TRUE(dmMain->ADOConnectionM.isOpen());
    // The second project connection stays closed until a test calls connectSecond.
    EXPECT_FALSE(dmMain->ADOConnectionA.isOpen());
}

// Zero stands for no row at all, since the generated keys start at 1.
TEST_F(DataModuleTest, GetMaxIdIsZeroOnAnEmptyTableAndTheNewKeyAfterAnInsert)
{
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 0);

    dm->cmdQuery.setCommandText(QStringLiteral("INSERT INTO FAM (PERS1_ID) VALUES (1)"));
    dm->cmdQuery.execute();
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 1);
    // Names are matched without regard to case, as the ported SQL writes them.
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("fam"), QStringLiteral("fam_id")), 1);
}

TEST_F(DataModuleTest, GetMaxIdReturnsTheInsertedKeyAfterHigherRowsWereDeleted)
{
    insertFam(dm->ADOConnection, 5);
    // Leaves keys 1 and 2. AUTOINCREMENT still remembers 5, so the next insert gets 6 and does not
    // fill the gap at 3.
    dm->ADOConnection.exec(QStringLiteral("DELETE FROM FAM WHERE FAM_ID >= 3"));
    insertFam(dm->ADOConnection);
    const int mine = static_cast<int>(dm->ADOConnection.lastInsertId());
    EXPECT_EQ(mine, 6); // keys are never reused
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), mine);

    // The inserted row is deleted again: the lookup falls back to the largest key.
    dm->ADOConnection.exec(QStringLiteral("DELETE FROM FAM WHERE FAM_ID = 6"));
    // The connection's last inserted id is still 6, but that row is gone, so the id cannot be
    // trusted without looking; the largest remaining key is 2.
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 2);
}

TEST_F(DataModuleTest, GetMaxIdIgnoresRowsThatAnotherConnectionInsertedLater)
{
    insertFam(dm->ADOConnection);
    db::Connection other;
    other.open(dm->ADOConnection.path());
    // The other connection adds keys 2 to 4 to the same file. A plain maximum would return 4, and
    // the caller would attach its data to a row that it did not insert.
    insertFam(other, 3);
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 1);
}

TEST_F(DataModuleTest, GetMaxIdAfterARolledBackInsertFallsBackToTheLargestKey)
{
    insertFam(dm->ADOConnection, 2);
    {
        // Never committed, so leaving the block rolls the insert back. Key 3 was handed out but
        // has no row, and the lookup must answer 2.
        db::Transaction t(dm->ADOConnection);
        insertFam(dm->ADOConnection);
    }
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 2);
}

TEST_F(DataModuleTest, GetMaxIdRefusesNamesOutsideTheSchema)
{
    // Table and column names cannot be bound as parameters, so they have to match the schema
    // before they go into the SQL text. The last two pairs carry extra SQL and must be refused in
    // the same way as a misspelt name.
    const std::pair<const char*, const char*> cases[] = {
        {"FAM", "NO_SUCH_ID"},
        {"NO_SUCH_TABLE", "FAM_ID"},
        {"FAM; DROP TABLE FAM", "FAM_ID"},
        {"FAM", "FAM_ID) FROM FAM; --"},
    };
    for (const auto& [table, key] : cases) {
        SCOPED_TRACE(table);
        EXPECT_THROW(dm->GetMaxID(QString::fromLatin1(table), QString::fromLatin1(key)), Error);
    }
    // Shows that the refused text was not run before the error was raised.
    EXPECT_TRUE(dm->ADOConnection.tableExists(QStringLiteral("FAM")));
}

TEST_F(DataModuleTest, KeyLookupsWorkEachOnTheirOwnConnection)
{
    // Opens the third connection on its own file. The row counts 4, 2 and 1 differ, so an answer
    // taken from the wrong database shows up.
    dm.connectSecond(dir.file(QStringLiteral("second.kldb")));
    dm->ADOConnectionA.exec(kFamSchema);

    insertFam(dm->ADOConnection, 4);
    insertFam(dm->ADOConnectionA, 2);
    dm->cmdQueryM.setCommandText(QStringLiteral("INSERT INTO PROJ (PROJ_NAME) VALUES (:NAME)"));
    dm->cmdQueryM.setParam(QStringLiteral("NAME"), QStringLiteral("Семья"));
    dm->cmdQueryM.execute();

    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 4);
    EXPECT_EQ(dm->GetMaxIDA(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 2);
    EXPECT_EQ(dm->GetMaxIDM(QStringLiteral("PROJ"), QStringLiteral("PROJ_ID")), 1);
    // The project has no PROJ table: the master's is not reached through it.
    EXPECT_THROW(dm->GetMaxID(QStringLiteral("PROJ"), QStringLiteral("PROJ_ID")), Error);
}

TEST_F(DataModuleTest, OpeningAnotherProjectLeavesTheMasterConnectionAlone)
{
    dm->cmdQueryM.setCommandText(QStringLiteral("INSERT INTO PROJ (PROJ_NAME) VALUES ('a')"));
    dm->cmdQueryM.execute();
    insertFam(dm->ADOConnection, 3);
    const QString masterPath = dm->ADOConnectionM.path();
    // The generation is compared as well as the path, because a connection that was closed and
    // opened again on the same file would still show the same path.
    const quint64 masterGeneration = dm->ADOConnectionM.generation();

    const QString second = dir.file(QStringLiteral("second-project.kldb"));
    {
        // Lives in its own block so that it is gone before the module connects to the file it has
        // just prepared.
        db::Connection c;
        c.open(second, db::Connection::Mode::Create);
        c.exec(kFamSchema);
    }
    TdmMain::connectTo(dm->ADOConnection, second);

    EXPECT_EQ(dm->ADOConnection.path(), second);
    // The new file has an empty FAM, so 0 also proves that the last key of the previous project,
    // 3, is not carried over.
    EXPECT_EQ(dm->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID")), 0);
    EXPECT_EQ(dm->ADOConnectionM.path(), masterPath);
    EXPECT_EQ(dm->ADOConnectionM.generation(), masterGeneration);
    EXPECT_EQ(dm->GetMaxIDM(QStringLiteral("PROJ"), QStringLiteral("PROJ_ID")), 1);
    dm->qryQueryM->setSql(QStringLiteral("SELECT PROJ_NAME FROM PROJ"));
    dm->qryQueryM->open();
    EXPECT_EQ(dm->qryQueryM->fieldByName(QStringLiteral("PROJ_NAME")).asString(), QStringLiteral("a"));
    // The scratch query of the project follows the new file.
    dm->qryQuery->setSql(QStringLiteral("SELECT COUNT(*) AS N FROM FAM"));
    dm->qryQuery->open();
    EXPECT_EQ(dm->qryQuery->fieldByName(QStringLiteral("N")).asInteger(), 0);
}

TEST_F(DataModuleTest, PictureCommandsWriteBlobsAsParameters)
{
    dm->ADOConnection.exec(QStringLiteral(
        "CREATE TABLE PERS_AVAT (PERS_AVAT_ID INTEGER PRIMARY KEY AUTOINCREMENT, PERS_ID INTEGER, IMAGE_FOTO BLOB)"));
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end. Zeros and quotes would also spoil the statement if the picture were pasted
    // into the SQL text.
    const QByteArray jpeg("\xff\xd8\xff\x00'quoted'\x00\xff\xd9", 14);
    dm->cmdAddFotoAvat.setParam(QStringLiteral("PERS_ID"), 7);
    dm->cmdAddFotoAvat.setParam(QStringLiteral("IMAGE_FOTO"), jpeg);
    dm->cmdAddFotoAvat.execute();
    const int id = dm->GetMaxID(QStringLiteral("PERS_AVAT"), QStringLiteral("PERS_AVAT_ID"));
    EXPECT_EQ(dm->ADOConnection
                  .scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT WHERE PERS_AVAT_ID = ?"), {{{}, id}})
                  .toByteArray(),
              jpeg);

    const QByteArray replaced("\x01\x02", 2);
    dm->cmdEditFotoAvat.setParam(QStringLiteral("IMAGE_FOTO"), replaced);
    dm->cmdEditFotoAvat.setParam(QStringLiteral("PERS_AVAT_ID"), id);
    // The return value is the number of changed rows, so 1 shows that the key parameter matched
    // the row just added.
    EXPECT_EQ(dm->cmdEditFotoAvat.execute(), 1);
    EXPECT_EQ(dm->ADOConnection.scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PERS_AVAT")).toByteArray(), replaced);
}

// ---- busy cursor ---------------------------------------------------------------------------

Qt::CursorShape overrideShape()
{
    // Without an override cursor there is no shape to report; BitmapCursor stands in for that, as
    // no test here sets it.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BitmapCursor;
}

// Qt keeps override cursors on a stack, so each one that is set must be removed once. The waits
// are counted: the inner StopWait keeps the busy cursor, and only the outer one uncovers the cross
// beneath. A surplus StopWait must not remove that cross, which belongs to someone else.
TEST(BusyCursorTest, NestedWaitRestoresTheOriginalCursorExactlyOnce)
{
    // A cursor set by someone else before the work began must survive it.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));

    StartWait();
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    StartWait();
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    StopWait();
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    StopWait();
    EXPECT_EQ(overrideShape(), Qt::CrossCursor);
    StopWait(); // surplus: ignored
    EXPECT_EQ(overrideShape(), Qt::CrossCursor);

    // The level did not go negative: one StartWait shows the busy cursor again.
    StartWait();
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    StopWait();
    EXPECT_EQ(overrideShape(), Qt::CrossCursor);

    QGuiApplication::restoreOverrideCursor();
    // After the test's own cursor is removed nothing is left, so the waits took off exactly what
    // they had put on.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
