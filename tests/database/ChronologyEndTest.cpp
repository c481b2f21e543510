/*
 * Checks how a chronology finds its end from a person's living flag, death date, recorded life
 * span and burial. Each case inserts a new person and, where wanted, a burial event into one
 * project database, then compares the resulting date id and number of years.
 */
#include "database/dates/ChronologyEnd.h"

#include "database/persons/LivingPersons.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Where a chronology stops telling a person's age.
TEST(ChronologyEndTest, DeathLifeSpanBurialOrTheLongestLife)
{
    TempDir dir;
    db::Connection c;
    c.open(makeProject(dir.path(), QStringLiteral("en")));
    c.exec(QStringLiteral("INSERT INTO DATES (DATE_ID, TYPE_ID, D1, M1, Y1) VALUES (1, 1, 1, 1, 1850), (2, 1, 1, 1, 1900), "
                          "(3, 1, 5, 5, 1901)"));
    struct Case {
        const char* what;
        const char* pers; // IS_LIFE, DEAD_DATE_ID, LIFE_TIME
        int burialDate;   // 0: no burial
        int deathDateId, lifeYears;
    };
    // The order of the cases follows the precedence. A known life span beats the burial date, and
    // 61.5 is rounded to 62 years; 0.05 counts as no span, so the burial date 3 is used. A living
    // person has no end, even with a burial recorded.
    const Case cases[] = {
        {"death date", "0, 2, 50", 3, 2, 50},
        {"life span only", "0, NULL, 61.5", 3, 0, 62},
        {"not living, burial only", "0, NULL, NULL", 3, 3, 0},
        {"not living, a life under a year", "0, NULL, 0.05", 3, 3, 0},
        {"not living, nothing known", "0, NULL, NULL", 0, 0, kLongestLife},
        {"living: no end", "-1, NULL, NULL", 3, 0, 0},
    };
    for (const Case& k : cases) {
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, BIRTH_DATE_ID, IS_LIFE, DEAD_DATE_ID, LIFE_TIME) VALUES ('M', 1, %1)")
                   .arg(QLatin1String(k.pers)));
        // Read before the burial insert, which would replace the last inserted id.
        const qint64 p = c.lastInsertId();
        if (k.burialDate)
            c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (58, ?, ?)"),
                   {{{}, p}, {{}, k.burialDate}});
        const ChronologyEnd end = chronologyEnd(c, static_cast<int>(p));
        EXPECT_EQ(end.deathDateId, k.deathDateId) << k.what;
        EXPECT_EQ(end.lifeYears, k.lifeYears) << k.what;
    }
}

} // namespace
} // namespace kl::test
