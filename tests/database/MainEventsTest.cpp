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
    QString deathOf(qint64 pers)
    {
        return c.scalar(QStringLiteral("SELECT IS_LIFE || '|' || COALESCE(D.DATE_STR, '') FROM PERS P LEFT JOIN DATES D ON "
                                       "D.DATE_ID = P.DEAD_DATE_ID WHERE P.PERS_ID = ?"),
                        {{{}, pers}})
            .toString();
    }
    QString birthOf(qint64 pers)
    {
        return c.scalar(QStringLiteral("SELECT COALESCE(D.DATE_STR, '') FROM PERS P LEFT JOIN DATES D ON "
                                       "D.DATE_ID = P.BIRTH_DATE_ID WHERE P.PERS_ID = ?"),
                        {{{}, pers}})
            .toString();
    }
    TempDir dir;
    db::Connection c;
};

TEST_F(MainEventsTest, RemovingADeathKeepsThePersonsOwnOrTakesTheNextOne)
{
    struct Case {
        const char* what;
        int remove; // which of the two deaths (0 first, 1 second; -1 both)
        const char* after;
    };
    const Case cases[] = {
        {"the second", 1, "0|1920"},
        {"the first", 0, "0|1921"},
        {"both", -1, "1|"},
    };
    for (const Case& k : cases) {
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'x', 0)"));
        const qint64 pers = c.lastInsertId();
        const qint64 first = event(pers, 69, date(1920));
        const qint64 second = event(pers, 69, date(1921));
        c.exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = (SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?) WHERE PERS_ID = ?"),
               {{{}, first}, {{}, pers}});
        EXPECT_EQ(mainEventOf(c, pers, 69), first) << k.what;
        EXPECT_TRUE(isMainEvent(c, first, 69, pers)) << k.what;
        EXPECT_FALSE(isMainEvent(c, second, 69, pers)) << k.what;
        if (k.remove != 0)
            deleteEventCascade(c, static_cast<int>(second));
        if (k.remove != 1)
            deleteEventCascade(c, static_cast<int>(first));
        EXPECT_EQ(deathOf(pers), QString::fromLatin1(k.after)) << k.what;
    }
}

TEST_F(MainEventsTest, RemovingTheFirstBirthMakesTheNextOneThePersons)
{
    struct Case {
        const char* what;
        int remove; // which of the two births (0 first, 1 second; -1 both)
        const char* after;
    };
    const Case cases[] = {
        {"the second", 1, "1850"},
        {"the first", 0, "1851"},
        {"both", -1, "1850"},
    };
    for (const Case& k : cases) {
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'x', 1)"));
        const qint64 pers = c.lastInsertId();
        const qint64 own = date(1850);
        c.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, own}, {{}, pers}});
        const qint64 first = event(pers, 67, own);
        const qint64 second = event(pers, 67, date(1851));
        if (k.remove != 0)
            deleteEventCascade(c, static_cast<int>(second));
        if (k.remove != 1)
            deleteEventCascade(c, static_cast<int>(first));
        EXPECT_EQ(birthOf(pers), QString::fromLatin1(k.after)) << k.what;
    }
}

} // namespace
} // namespace kl::test
