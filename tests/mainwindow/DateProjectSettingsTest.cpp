/*
 * Checks that LoadProjectDateSettings brings the date settings of a project from CONFIG into a
 * MainState and ties a date cache to the project connection. The test prepares one valid, one
 * unreadable and one absent setting, loads them into a state that holds other values, and compares
 * both the state and the table. It then saves a date in a transaction that is rolled back, and
 * loads a second time to show that neither the cache nor the settings rows are doubled.
 */
#include "common/MainState.h"
#include "common/dates/DateCache.h"
#include "common/dates/TDateStruct.h"
#include "database/dates/SaveDateEdit.h"
#include "mainwindow/ProjectDates.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Reads the stored value past the loader, so the table can be compared with the state.
QVariant setting(db::Connection& conn, const char* name)
{
    return conn.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = ?"),
                       {{{}, QString::fromLatin1(name)}});
}

TEST(LoadProjectDateSettings, ReadsOrInsertsTheSettingsAndFillsTheCache)
{
    test::TempDir dir;
    db::Connection conn;
    conn.open(test::makeProject(dir.path()));
    conn.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME IN ('DATE_FORMAT', 'JULIAN_DATE', 'DATE_STR_FORMAT')"));
    conn.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('DATE_FORMAT', '4'), "
                             "('JULIAN_DATE', 'x')"));
    conn.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                             "VALUES (1, 1, 2, 3, 4, 1900, -1, -1, -1, -1, 't')"));
    const int id = static_cast<int>(conn.lastInsertId());

    MainState state;
    // Start values other than 0 prove that the zeros below were written by the load: 'x' reads as
    // 0 but stays 'x' in the table, while the absent setting becomes 0 and is inserted.
    state.fJulianDate = 2;
    state.fDateStrFormat = 2;
    LoadProjectDateSettings(conn, state);
    EXPECT_EQ(state.fDateFormat, 4);
    EXPECT_EQ(state.fJulianDate, 0);
    EXPECT_EQ(state.fDateStrFormat, 0);
    EXPECT_EQ(setting(conn, "DATE_STR_FORMAT").toString(), QStringLiteral("0"));
    EXPECT_EQ(setting(conn, "JULIAN_DATE").toString(), QStringLiteral("x"));
    ASSERT_TRUE(state.fDateCache);
    ASSERT_EQ(state.fDateCache->size(), 1u);
    EXPECT_EQ(*state.fDateCache->find(id), (TDateNode{id, 1, 1, 2, 3, 4, 1900, -1, -1, -1, -1}));

    // The cache follows the project connection, rollbacks included.
    {
        // There is no commit, so the end of the scope rolls the insert back and the cache goes
        // from 1 to 2 entries and back to 1.
        db::Transaction tr(conn);
        TDateStruct rec;
        rec.DATE_ID = -1;
        rec.TypedText = QStringLiteral("1950");
        saveDateRecord(conn, nullptr, rec, true, state.fDateFormat);
        EXPECT_EQ(state.fDateCache->size(), 2u);
    }
    EXPECT_EQ(state.fDateCache->size(), 1u);

    // Opening again keeps one cache and one binding.
    const auto cache = state.fDateCache;
    LoadProjectDateSettings(conn, state);
    EXPECT_EQ(state.fDateCache, cache);
    EXPECT_EQ(state.fDateCache->size(), 1u);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM CONFIG WHERE PARAM_NAME = 'DATE_STR_FORMAT'")).toInt(), 1);
}

} // namespace
