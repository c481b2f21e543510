#include "database/persons/LivingPersons.h"

#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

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
    qint64 family(const QVariant& husband, const QVariant& wife)
    {
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID) VALUES (?, ?)"), {{{}, husband}, {{}, wife}});
        return c.lastInsertId();
    }
    void child(qint64 fam, qint64 pers, int tie = 1)
    {
        c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, ?)"), {{{}, fam}, {{}, pers}, {{}, tie}});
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

// Persons without dates of their own, in generations with and without
// dates: each is living unless a relative's date puts their birth more than
// 110 years back.
TEST_F(LivingRuleTest, RelativesDatesDecideForPersonsWithoutDates)
{
    const int year = 2026; // the oldest living person was born in 1916
    std::map<std::string, std::pair<qint64, bool>> who; // name: id, living afterwards
    auto add = [&](const char* name, bool livingAfter, const QVariant& birth = {}) {
        const qint64 id = living(birth);
        who[name] = {id, livingAfter};
        return id;
    };
    // A medieval king with a date, his wife, children and grandchildren without.
    const qint64 king = add("king born 1239", false, date(1239));
    const qint64 queen = add("his undated wife", false);
    const qint64 royal = family(king, queen);
    const qint64 prince = add("their undated son", false);
    child(royal, prince);
    const qint64 princeFam = family(prince, QVariant());
    child(princeFam, add("undated grandson", false));
    // Undated ancestors of a man born in 1990: parents, grandparents ... stay
    // living until a generation lies far enough back.
    qint64 below = add("born 1990", true, date(1990));
    const char* upward[] = {"parent of 1990", "grandparent of 1990", "3rd up", "4th up", "5th up", "6th up", "7th up"};
    for (int g = 0; g < 7; ++g) {
        // 1990 - 12 per generation: 1978, 1966, ... 1918 for the 6th, 1906 for the 7th.
        const qint64 parent = add(upward[g], g < 6);
        child(family(parent, QVariant()), below);
        below = parent;
    }
    // A child born in 1880: the undated mother was born by 1868.
    const qint64 mother = add("mother of a child born 1880", false);
    child(family(QVariant(), mother), add("born 1880", false, date(1880)));
    // A father dead in 1890: his undated child was born by 1891.
    const qint64 father = add("father dead 1890", false);
    event(father, 69, date(1890));
    child(family(father, QVariant()), add("child of the father dead 1890", false));
    // A parent born in 1850: a child born 1930 at the latest may be living.
    const qint64 old = add("born 1850", false, date(1850));
    child(family(old, QVariant()), add("undated child of 1850", true));
    // Partners within 50 years: of a wife born 1860 (by 1910), of one born 1870 (by 1920).
    family(add("husband of 1860", false), add("wife born 1860", false, date(1860)));
    family(add("husband of 1870", true), add("wife born 1870", false, date(1870)));
    // A step or adopted child's tie says nothing of the parent's age.
    const qint64 stepFather = add("stepfather of a child born 1880", true);
    child(family(stepFather, QVariant()), add("stepchild born 1880", false, date(1880)), 5);
    // Nobody with a date anywhere near.
    const qint64 lonely = add("undated with undated relatives", true);
    child(family(lonely, add("undated partner", true)), add("undated child", true));

    qint64 expectedDead = 0;
    for (const auto& [name, p] : who)
        expectedDead += p.second ? 0 : 1;
    EXPECT_EQ(countNotLiving(c, year), expectedDead);
    EXPECT_EQ(markNotLiving(c, year), expectedDead);
    for (const auto& [name, p] : who)
        EXPECT_EQ(isLiving(p.first), p.second) << name;
    // Run again: nothing left to change.
    EXPECT_EQ(countNotLiving(c, year), 0);
    EXPECT_EQ(markNotLiving(c, year), 0);
}

// An import into a project marks only its own persons: the ones before stay.
TEST_F(LivingRuleTest, RelativesRuleMarksOnlyFromTheFirstImportedPerson)
{
    const qint64 before = living();
    const qint64 imported = living();
    const qint64 fam = family(QVariant(), imported);
    child(fam, living(date(1700)));
    const qint64 fam2 = family(before, QVariant());
    child(fam2, living(date(1700)));
    markNotLiving(c, 2026, imported);
    EXPECT_TRUE(isLiving(before));
    EXPECT_FALSE(isLiving(imported));
}

// A dense tree, as old royal houses have: few couples per generation, each
// with many children, so that every person reaches the first generation by
// many paths; a few parent-child pairs whose dates cannot be (a child born
// before a parent, or a few years after). A person's own birth decides for
// them whatever their relatives' dates say; an undated person between dates
// that contradict each other stays living.
TEST_F(LivingRuleTest, OwnDatesDecideInADenseTreeWithImpossiblePairs)
{
    const int year = 2026; // born in 1916 or later: may be living
    struct Person {
        qint64 id;
        int born; // 0: no date of their own
        bool buried;
    };
    std::vector<std::vector<Person>> generations;
    std::vector<qint64> couples; // the families of the last generation
    for (int g = 0; g < 12; ++g) {
        std::vector<Person> gen;
        const int count = g == 0 ? 4 : 12;
        for (int k = 0; k < count; ++k) {
            // 1600, 1635, ... 1985, a year or two apart within a generation.
            const int born = 1600 + 35 * g + k % 3;
            // Every fifth person of the middle generations has no date.
            const bool undated = g > 1 && g < 9 && k % 5 == 2;
            const bool buried = born < 1880 && k % 2 == 0 && !undated;
            const qint64 id = living(undated ? QVariant() : QVariant(date(born)));
            if (buried)
                event(id, 58);
            gen.push_back({id, undated ? 0 : born, buried});
        }
        // Each child's parents are one of the two or three couples of the
        // generation before.
        if (g > 0)
            for (int k = 0; k < count; ++k)
                child(couples[size_t(k) % couples.size()], gen[size_t(k)].id);
        couples.clear();
        for (size_t k = 0; k + 1 < std::min<size_t>(gen.size(), 6); k += 2)
            couples.push_back(family(gen[k].id, gen[k + 1].id));
        generations.push_back(gen);
    }
    // Impossible pairs: a person born 1985 with a child born in 1850, one
    // born 1950 with a child born in 1955, one born 1948 whose parent was
    // born in 1960.
    const auto& last = generations[11];
    const auto& before = generations[10];
    const qint64 oldChild = living(date(1850));
    child(family(last[7].id, QVariant()), oldChild);
    const qint64 youngChild = living(date(1955));
    child(family(QVariant(), before[9].id), youngChild);
    const qint64 lateParent = living(date(1960));
    child(family(lateParent, QVariant()), before[10].id);
    // An undated person whose parent was born in 1700 and whose child in
    // 1990: no year fits, so nothing can be said.
    const qint64 between = living();
    child(family(living(date(1700)), QVariant()), between);
    const qint64 grandchild = living(date(1990));
    child(family(between, QVariant()), grandchild);
    // An undated person whose only relatives lie far back stays judged by them.
    const qint64 undatedOld = generations[3][2].id;

    markNotLiving(c, year);
    int livingDated = 0;
    for (const auto& gen : generations)
        for (const Person& p : gen) {
            if (p.born == 0)
                continue;
            const bool expected = p.born >= year - kLongestLife && !p.buried;
            livingDated += expected ? 1 : 0;
            EXPECT_EQ(isLiving(p.id), expected) << "born " << p.born;
        }
    EXPECT_EQ(livingDated, 32); // born 1916-1917, 1950-1952, 1985-1987
    EXPECT_FALSE(isLiving(oldChild));
    EXPECT_TRUE(isLiving(youngChild));
    EXPECT_TRUE(isLiving(lateParent));
    EXPECT_TRUE(isLiving(between));
    EXPECT_TRUE(isLiving(grandchild));
    EXPECT_FALSE(isLiving(undatedOld));
    // The whole rule and the one for a single person agree on every dated person.
    EXPECT_EQ(markNotLiving(c, year), 0);
    for (const auto& gen : generations)
        for (const Person& p : gen)
            EXPECT_FALSE(markPersonNotLiving(c, p.id, year));
}

} // namespace
} // namespace kl::test
