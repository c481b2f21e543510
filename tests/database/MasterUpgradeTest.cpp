/*
 * Turns a freshly made master database back into an older schema, runs upgradeMaster on it and
 * checks the outcome through the schema version, column presence, row values and the picture files
 * on disk. The tests share one sequence: makeOldMaster first, then pictures written into the BLOB
 * columns it has put back, then the upgrade. One test covers the full climb and a repeated run,
 * the other two a last step that cannot finish. In both of those the database has to stay at
 * 180111 with its pictures still in the tables.
 */
#include "database/schema/MasterUpgrade.h"
#include "database/schema/ProjectUpgrade.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// A file that can't be opened gives an empty array, so comparing with a non-empty picture also
// fails when the file is missing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The shipped master turned back into one of 180100, or of 180111: the
// columns the later steps add are dropped and the pictures sit in the tables.
void makeOldMaster(db::Connection& db, int version)
{
    // This part undoes the last step and is needed for both starting versions. The VERSION row
    // goes too, and only the 180111 branch below writes one again, so an older master reaches the
    // upgrade without it.
    db.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'VERSION';"
                           "DELETE FROM TEMPLR_ITEMS WHERE REPORT_CODE IN ('REWARD', 'CEMETERY', 'CHURCH');"
                           "ALTER TABLE TEMPL DROP COLUMN BGR_IMAGE_FILE; ALTER TABLE TEMPL_C DROP COLUMN BGR_IMAGE_FILE;"
                           "ALTER TABLE TEMPL ADD COLUMN BGR_IMAGE BLOB; ALTER TABLE TEMPL ADD COLUMN BGR_IMAGE_EXT TEXT;"
                           "ALTER TABLE TEMPL_C ADD COLUMN BGR_IMAGE BLOB; ALTER TABLE TEMPL_C ADD COLUMN BGR_IMAGE_EXT TEXT;"));
    if (version >= 180111) {
        writeSchemaVersion(db, version);
        return;
    }
    // The values written here differ from those the tests expect afterwards, for example font size
    // 12 against 9 and width 100 against 140. A step that did nothing would therefore show up.
    db.exec(QStringLiteral("ALTER TABLE TEMPLR_STYLE DROP COLUMN TAG_NAME;"
                           "UPDATE TEMPLR_STYLE SET ELEM_CSS = 'old';"
                           "UPDATE TEMPLR_ITEMS SET SECTIONS = 'HEAD_1' WHERE REPORT_CODE = 'PLACE';"
                           "UPDATE CATEGORY SET CAT_NAME = 'x', CAT_NAME_EN = 'x' WHERE CAT_ID = 6;"
                           "UPDATE TEMPL SET CARD_FONT_SIZE = 12, CARD_WIDTH = 100;"));
    // SQLite drops one column per ALTER TABLE, and a column name can't be a bound parameter, so
    // each name is put into its own statement.
    for (const char* c : {"CARD_FRM1_FORM", "CARD_FRM1_RADIUS", "BGR_STYLE", "LINE1_TYPE_A", "LINE1_THICK_A",
                          "LINE1_COLOR_A", "BGR_IMAGE_STYLE", "CARD_OPACITY"})
        db.exec(QStringLiteral("ALTER TABLE TEMPL DROP COLUMN %1").arg(QString::fromLatin1(c)));
    for (const char* c : {"BGR_STYLE", "BGR_IMAGE_STYLE"})
        db.exec(QStringLiteral("ALTER TABLE TEMPL_C DROP COLUMN %1").arg(QString::fromLatin1(c)));
}

// Each test gets its own folder and master, so the schema changes of one don't reach the next.
// Members are destroyed in reverse order: db goes before dir, and so before the folder its file
// was made in.
class MasterUpgrade : public ::testing::Test {
protected:
    void SetUp() override { db.open(test::makeMaster(dir.path())); }

    test::TempDir dir;
    db::Connection db;
};

TEST_F(MasterUpgrade, FromTheOldestMovesBackgroundsIntoFiles)
{
    makeOldMaster(db, kBaseVersion);
    // The explicit lengths are needed because both pictures contain zero bytes; without them
    // QByteArray would stop at the first one. Here 6 + 4 + 1 + 8 = 19 bytes, and 8 + 2 + 4 = 14
    // for the other.
    const QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00 picture", 19);
    const QByteArray png("\x89PNG\r\n\x1A\n\x00\x00 fan", 14);
    db.exec(QStringLiteral("UPDATE TEMPL SET BGR_TYPE = 3, BGR_IMAGE = ?, BGR_IMAGE_EXT = '.jpg' WHERE TEMPL_ID = 77"),
            {{{}, jpeg}});
    db.exec(QStringLiteral("UPDATE TEMPL_C SET BGR_TYPE = 3, BGR_IMAGE = ?, BGR_IMAGE_EXT = '.png' WHERE TEMPL_ID = 1"),
            {{{}, png}});
    const QString bgr = dir.file(QStringLiteral("BGR"));

    EXPECT_TRUE(upgradeMaster(db, bgr));
    EXPECT_EQ(readSchemaVersion(db), kMasterVersion);
    // The file name is built from a prefix for the table, the TEMPL_ID and the stored extension:
    // T_ with 77 and .jpg gives T_77_BGR.jpg, while TEMPL_C uses T4_. The prefixes keep equal ids
    // of the two tables apart.
    EXPECT_EQ(readAll(bgr + QStringLiteral("/T_77_BGR.jpg")), jpeg);
    EXPECT_EQ(readAll(bgr + QStringLiteral("/T4_1_BGR.png")), png);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BGR_IMAGE_FILE FROM TEMPL WHERE TEMPL_ID = 77")).toString(), QStringLiteral("T_77_BGR.jpg"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BGR_IMAGE_FILE FROM TEMPL_C WHERE TEMPL_ID = 1")).toString(), QStringLiteral("T4_1_BGR.png"));
    // A template without a picture gets neither a file name nor a file, so the folder holds
    // exactly the two pictures set above.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT BGR_IMAGE_FILE FROM TEMPL WHERE TEMPL_ID = 76")).isNull());
    EXPECT_EQ(QDir(bgr).entryList(QDir::Files).size(), 2);
    for (const char* t : {"TEMPL", "TEMPL_C"}) {
        EXPECT_FALSE(db.columnExists(QString::fromLatin1(t), QStringLiteral("BGR_IMAGE"))) << t;
        EXPECT_FALSE(db.columnExists(QString::fromLatin1(t), QStringLiteral("BGR_IMAGE_EXT"))) << t;
    }
    // The values of the earlier steps.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPL WHERE IS_MAIN <> 0 AND CARD_FONT_SIZE <> 9")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPL WHERE TEMPL_ID IN (76, 77, 78) AND CARD_WIDTH = 140")).toInt(), 3);
    // Counts the rows that break the rule, so 0 means none does. IS NOT also compares NULL
    // colours, where <> would yield NULL and skip the row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPL WHERE CARD_OPACITY <> 100 OR LINE1_COLOR_A IS NOT LINE1_COLOR "
                                       "OR LINE1_THICK_A <> 2")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT BGR_IMAGE_STYLE FROM TEMPL WHERE TEMPL_ID = 77")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT CAT_NAME_EN FROM CATEGORY WHERE CAT_ID = 6")).toString(), QStringLiteral("My templates"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TAG_NAME || '|' || ELEM_CSS FROM TEMPLR_STYLE WHERE ELEM_ID = 9")).toString(),
              QStringLiteral(".st2|border:solid windowtext 1pt; vertical-align:top"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT SECTIONS FROM TEMPLR_ITEMS WHERE REPORT_CODE = 'PLACE'")).toString(),
              QStringLiteral("HEAD_1;NAME_1;EVEN_1;DOCS_1;NOTE_1"));
    // makeOldMaster deleted the rows of these three reports, so finding 3 means the upgrade
    // inserted them again.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPLR_ITEMS WHERE TEMPLR_ID = 1 AND SECTIONS = 'HEAD_1;EVEN_1;NOTE_1' "
                                       "AND REPORT_CODE IN ('REWARD', 'CEMETERY', 'CHURCH')")).toInt(), 3);

    // A second run reports success but must change no row; totalChanges would grow with any
    // insert, update or delete.
    const qint64 before = db.totalChanges();
    EXPECT_TRUE(upgradeMaster(db, bgr));
    EXPECT_EQ(db.totalChanges(), before);
}

TEST_F(MasterUpgrade, WithoutAFolderForBackgroundsTheLastStepWaits)
{
    makeOldMaster(db, 180111);
    db.exec(QStringLiteral("UPDATE TEMPL SET BGR_IMAGE = x'0102', BGR_IMAGE_EXT = '.jpg' WHERE TEMPL_ID = 76"));
    // A plain file takes the folder's path, so the folder can't be created. The upgrade then
    // returns false instead of throwing, and leaves rows, version and columns as they were.
    const QString bgr = dir.file(QStringLiteral("BGR"));
    {
        QFile plain(bgr);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const qint64 before = db.totalChanges();
    EXPECT_FALSE(upgradeMaster(db, bgr));
    EXPECT_EQ(db.totalChanges(), before);
    EXPECT_EQ(readSchemaVersion(db), 180111);
    EXPECT_TRUE(db.columnExists(QStringLiteral("TEMPL"), QStringLiteral("BGR_IMAGE")));
}

TEST_F(MasterUpgrade, AnExtensionLeadingOutOfTheFolderFailsTheStep)
{
    makeOldMaster(db, 180111);
    // Appended to a name like T_76_BGR, this extension gives BGR/T_76_BGR/../../evil, which
    // resolves to a file beside BGR and not in it.
    db.exec(QStringLiteral("UPDATE TEMPL SET BGR_IMAGE = x'0102', BGR_IMAGE_EXT = '/../../evil' WHERE TEMPL_ID = 76"));
    const QString bgr = dir.file(QStringLiteral("BGR"));
    try {
        upgradeMaster(db, bgr);
        // FAIL returns from the test, so the checks below run only after the expected Error, whose
        // message must name the step's version.
        FAIL() << "the step should fail";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("180112"))) << e.message().toStdString();
    }
    EXPECT_EQ(readSchemaVersion(db), 180111);
    EXPECT_TRUE(db.columnExists(QStringLiteral("TEMPL"), QStringLiteral("BGR_IMAGE")));
    // The new column must be absent as well as the old one present: a failed step leaves no
    // half-changed schema behind.
    EXPECT_FALSE(db.columnExists(QStringLiteral("TEMPL"), QStringLiteral("BGR_IMAGE_FILE")));
    EXPECT_TRUE(QDir(bgr).entryList(QDir::Files).isEmpty());
}

} // namespace
