// Of several births or deaths of a person the first record is the person's
// own: removing another leaves the person row alone; removing the first makes
// the next one the person's birth or death; with no death left the person is
// living, with no birth left the row keeps the birth it holds.
#include "database/persons/MainEvents.h"
#include "database/relations/DeleteCascade.h"

#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kl::test {
namespace {

class MainEventsTest : public ::testing::Test {
protected:
    void SetUp() override { c.open(makeProject(dir.path(), QStringLiteral("en"))); }
    qint64 date(int y)
    {
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 1, -1, -1, ?, 1, -1, -1, -1, ?)"),
               {{{}, y}, {{}, QString::number(y)}});
        return c.lastInsertId();
    }
    qint64 event(qint64 pers, int type, qint64 dateId)
    {
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, ?, ?)"),
               {{{}, type}, {{}, pers}, {{}, dateId}});
        return c.lastInsertId();
    }
    // IS_LIFE and the date the person's own column (a fixed name) points at.
    QString mainDateOf(qint64 pers, const char* column)
    {
        return c.scalar(QStringLiteral("SELECT IS_LIFE || '|' || COALESCE(D.DATE_STR, '') FROM PERS P LEFT JOIN DATES D ON "
                                       "D.DATE_ID = P.%1 WHERE P.PERS_ID = ?")
                            .arg(QLatin1String(column)),
                        {{{}, pers}})
            .toString();
    }
    TempDir dir;
    db::Connection c;
};

// Two births or two deaths, the first the person's own: removing one or both
// leaves the person's own date or takes the next event's.
TEST_F(MainEventsTest, RemovingABirthOrDeathKeepsThePersonsOwnOrTakesTheNextOne)
{
    struct Case {
        const char* what;
        int type;           // 67 birth, 69 death
        const char* column; // the person's own date of that kind
        int isLife;
        int remove; // which of the two events (0 first, 1 second; -1 both)
        const char* after;
    };
    const Case cases[] = {
        {"the second death", 69, "DEAD_DATE_ID", 0, 1, "0|1920"},
        {"the first death", 69, "DEAD_DATE_ID", 0, 0, "0|1921"},
        {"both deaths", 69, "DEAD_DATE_ID", 0, -1, "1|"},
        {"the second birth", 67, "BIRTH_DATE_ID", 1, 1, "1|1920"},
        {"the first birth", 67, "BIRTH_DATE_ID", 1, 0, "1|1921"},
        {"both births", 67, "BIRTH_DATE_ID", 1, -1, "1|1920"},
    };
    for (const Case& k : cases) {
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'x', ?)"), {{{}, k.isLife}});
        const qint64 pers = c.lastInsertId();
        const qint64 own = date(1920);
        c.exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(QLatin1String(k.column)),
               {{{}, own}, {{}, pers}});
        const qint64 first = event(pers, k.type, own);
        const qint64 second = event(pers, k.type, date(1921));
        EXPECT_EQ(mainEventOf(c, pers, k.type), first) << k.what;
        EXPECT_TRUE(isMainEvent(c, first, k.type, pers)) << k.what;
        EXPECT_FALSE(isMainEvent(c, second, k.type, pers)) << k.what;
        if (k.remove != 0)
            deleteEventCascade(c, static_cast<int>(second));
        if (k.remove != 1)
            deleteEventCascade(c, static_cast<int>(first));
        EXPECT_EQ(mainDateOf(pers, k.column), QString::fromLatin1(k.after)) << k.what;
    }
}

} // namespace
} // namespace kl::test
