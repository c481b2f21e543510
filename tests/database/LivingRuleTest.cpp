#include "database/persons/LivingPersons.h"

#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace kl::test {
namespace {

class LivingRuleTest : public ::testing::Test {
protected:
    void SetUp() override { c.open(makeProject(dir.path(), QStringLiteral("en"))); }
    qint64 date(int y, const QString& text = {})
    {
        c.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                              "VALUES (0, 1, 2, -1, -1, ?, 1, -1, -1, -1, ?)"),
               {{{}, y}, {{}, text}});
        return c.lastInsertId();
    }
    qint64 living(const QVariant& birthDate = {})
    {
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE, BIRTH_DATE_ID) VALUES ('M', 'x', -1, ?)"),
               {{{}, birthDate}});
        return c.lastInsertId();
    }
    void event(qint64 pers, int type, const QVariant& dateId = {})
    {
        c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, ?, ?)"),
               {{{}, type}, {{}, pers}, {{}, dateId}});
    }
    bool isLiving(qint64 pers) { return c.scalar(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, pers}}).toInt() != 0; }
    TempDir dir;
    db::Connection c;
};

// One person at a time: the one saved, never the others the rule would catch.
TEST_F(LivingRuleTest, OnePersonByTheDatesAndEventsSaved)
{
    const int year = 2026;
    struct Case {
        const char* what;
        std::function<qint64()> make;
        bool livingAfter;
    };
    const Case cases[] = {
        {"born abt 1850, typed as text only", [&] { return living(date(-1, QStringLiteral("abt 1850"))); }, false},
        {"born 1850", [&] { return living(date(1850)); }, false},
        {"born 1915, 111 years ago", [&] { return living(date(1915)); }, false},
        {"born 1916, 110 years ago", [&] { return living(date(1916)); }, true},
        {"born 1990", [&] { return living(date(1990)); }, true},
        {"no dates", [&] { return living(); }, true},
        {"a death without a date", [&] { const qint64 p = living(date(1990)); event(p, 69); return p; }, false},
        {"a burial", [&] { const qint64 p = living(); event(p, 58, date(2001)); return p; }, false},
        {"a marriage in 1880", [&] { const qint64 p = living(); event(p, 83, date(1880)); return p; }, false},
    };
    for (const Case& k : cases) {
        const qint64 other = living(date(1700));
        const qint64 p = k.make();
        EXPECT_EQ(markPersonNotLiving(c, p, year), !k.livingAfter) << k.what;
        EXPECT_EQ(isLiving(p), k.livingAfter) << k.what;
        EXPECT_TRUE(isLiving(other)) << k.what;
        // Run again: nothing left to change.
        EXPECT_FALSE(markPersonNotLiving(c, p, year)) << k.what;
    }
    EXPECT_FALSE(markPersonNotLiving(c, 0, year));
}

} // namespace
} // namespace kl::test
