/*
 * Loads the events of one person from a project database into a list and checks each line's names,
 * places, dates and relation wording. The fixture writes a family whose events reach a person in
 * different ways: as first or second party of the event, or as a member with a role. The tests
 * then load the list for several members of that family, with and without the births of their
 * children. The last test compares one reused loader with fresh loads for a row of persons.
 */
#include "common/dates/PersChrone.h"
#include "database/dates/LoadPersChronoEvents.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// A small family: a father and a mother, married, with a daughter, a son and a
// child of unknown sex; the mother also witnessed a stranger's death.
class Chronology : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.open(test::makeProject(dir.path()));
        father = person("Иван", "M");
        mother = person("Мария", "F");
        daughter = person("Анна", "F");
        // The trailing blank is deliberate: the wording must still treat him as a son, while
        // OTHER_SEX keeps the value as stored.
        son = person("Пётр", "M ");
        child = person("Дитя", "N");
        stranger = person("Чужой", "M");
        // The three places cover the choice of name: GOOGLE_NAME missing, only blanks, and filled.
        // Only the filled one replaces LONG_NAME.
        const int place1 = place("Москва, Россия", QVariant());
        const int place2 = place("Тула", QStringLiteral("  "));
        const int place3 = place("Tula", QStringLiteral("Тула, Россия"));

        // The father is the first party and the mother the second, so loading the mother has to
        // swap the sides. The date runs from 1849 to 1852, with -1 for the unknown days and
        // months.
        marriage = event(83, father, mother, date(1, 2, -1, -1, 1849, -1, -1, 1852), place1);
        for (const auto& [kid, year] : {std::pair{daughter, 1855}, std::pair{son, 1857}, std::pair{child, 1860}}) {
            const int birth = event(67, kid, QVariant(), date(1, 1, 1, 1, year), place2);
            // Roles 1, 2 and 3 are the child, the mother and the father. The births belong to the
            // child, so the parents can be found only through these rows.
            member(birth, kid, 1);
            member(birth, mother, 2);
            member(birth, father, 3);
        }
        // A date of 0 is stored as NULL, which gives the mother an undated event for the sorting
        // check.
        motherBirth = event(67, mother, QVariant(), 0, place3);
        death = event(69, stranger, QVariant(), date(1, 1, -1, -1, 1870), 0);
        // The mother is tied to this event only by role 7, as a witness; the stranger is not
        // related to her.
        member(death, mother, 7);
    }

    int person(const char* name, const char* sex)
    {
        conn.exec(QStringLiteral("INSERT INTO PERS (DISPLAY_NAME, SEX) VALUES (?, ?)"),
                  {{{}, QString::fromUtf8(name)}, {{}, QString::fromUtf8(sex)}});
        return static_cast<int>(conn.lastInsertId());
    }
    int place(const char* longName, const QVariant& googleName)
    {
        conn.exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME, GOOGLE_NAME) VALUES (?, ?)"),
                  {{{}, QString::fromUtf8(longName)}, {{}, googleName}});
        return static_cast<int>(conn.lastInsertId());
    }
    // Mind the order of the first two arguments: q goes to TYPE_D1 and kind to TYPE_ID. The second
    // qualifier is fixed at 1, and day, month and year of the second date default to -1.
    int date(int q, int kind, int d1, int m1, int y1, int d2 = -1, int m2 = -1, int y2 = -1)
    {
        conn.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                 "DATE_STR) VALUES (0, ?, ?, ?, ?, ?, 1, ?, ?, ?, 'text')"),
                  {{{}, kind}, {{}, q}, {{}, d1}, {{}, m1}, {{}, y1}, {{}, d2}, {{}, m2}, {{}, y2}});
        return static_cast<int>(conn.lastInsertId());
    }
    // Date and place ids of 0 are written as NULL, so the rows refer to nothing instead of to a
    // row 0.
    int event(int type, int pers, const QVariant& pers2, int dateId, int placeId)
    {
        conn.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES) "
                                 "VALUES (?, ?, ?, ?, ?, 'n')"),
                  {{{}, type},
                   {{}, pers},
                   {{}, pers2},
                   {{}, dateId ? QVariant(dateId) : QVariant()},
                   {{}, placeId ? QVariant(placeId) : QVariant()}});
        return static_cast<int>(conn.lastInsertId());
    }
    void member(int evenId, int pers, int role)
    {
        conn.exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                  {{{}, evenId}, {{}, role}, {{}, pers}});
    }
    // The pointer refers to an element of the list and must not be used after lines are added or
    // sorted. An event that was not loaded gives nullptr.
    const TPersChrone* find(const PersChroneList& list, int evenId)
    {
        for (const auto& l : list.lines())
            if (l.PERS_EVEN_ID == evenId)
                return &l;
        return nullptr;
    }
    QStringList typeNames(const PersChroneList& list)
    {
        QStringList names;
        for (const auto& l : list.lines())
            names << l.EVEN_TYPE_NAME;
        return names;
    }

    test::TempDir dir;
    db::Connection conn;
    int father = 0, mother = 0, daughter = 0, son = 0, child = 0, stranger = 0;
    int marriage = 0, motherBirth = 0, death = 0;
};

TEST_F(Chronology, MothersLinesWithChildBirths)
{
    PersChroneList list;
    loadPersChronoEvents(conn, list, mother, 1, true);
    // The six are the marriage, her own birth, the three births of her children and the death she
    // witnessed.
    ASSERT_EQ(list.size(), 6u);
    const QStringList names = typeNames(list);
    // Worded in the project's language: English when no translation is loaded,
    // the translation file's words for a Russian project.
    for (const char* wording : {"Birth of a daughter", "Birth of a son", "Birth of a child"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(wording))) << wording;

    const TPersChrone* m = find(list, marriage);
    ASSERT_NE(m, nullptr);
    // The row holds the father as PERS_ID, but the line is told from the mother's side, so he
    // becomes the other person.
    EXPECT_EQ(m->PERS_ID, mother);
    EXPECT_EQ(m->OTHER_PERS_ID, father);
    EXPECT_EQ(m->OTHER_NAME, QString::fromUtf8("Иван"));
    EXPECT_EQ(m->DISPLAY_NAME, QString::fromUtf8("Мария"));
    EXPECT_EQ(m->PLACE_NAME, QString::fromUtf8("Москва, Россия"));
    EXPECT_EQ(m->TYPE_ID, 2);
    EXPECT_EQ(m->Y1, 1849);
    EXPECT_EQ(m->Y2, 1852);
    EXPECT_EQ(m->DATE_STR, QStringLiteral("text"));
    // Kind 1 is the person's own chronology, which needs no relation wording.
    EXPECT_TRUE(m->RELATION_TEXT.isEmpty());

    for (const auto& l : list.lines()) {
        // Leaves just the births of the children; the mother's own birth has the same type and is
        // checked further down.
        if (l.EVEN_TYPE_ID != 67 || l.PERS_ID == mother)
            continue;
        // In a child's birth both ids name the child, not the mother for whom the list was loaded.
        EXPECT_EQ(l.OTHER_PERS_ID, l.PERS_ID);
        EXPECT_EQ(l.PLACE_NAME, QString::fromUtf8("Тула")); // blank GOOGLE_NAME
        EXPECT_TRUE(l.RELATION_TEXT.isEmpty());
        if (l.PERS_ID == son) {
            EXPECT_EQ(l.OTHER_SEX, QStringLiteral("M "));
        }
    }
    const TPersChrone* own = find(list, motherBirth);
    ASSERT_NE(own, nullptr);
    // A NULL date arrives as id 0 with no text, not as a skipped line.
    EXPECT_EQ(own->DATE_ID, 0);
    EXPECT_TRUE(own->DATE_STR.isEmpty());
    EXPECT_EQ(own->PLACE_NAME, QString::fromUtf8("Тула, Россия"));
    const TPersChrone* witnessed = find(list, death);
    ASSERT_NE(witnessed, nullptr);
    // The line belongs to the witness and not to the person who died, and no other person is
    // named.
    EXPECT_EQ(witnessed->PERS_ID, mother);
    EXPECT_EQ(witnessed->OTHER_PERS_ID, 0);
    EXPECT_TRUE(witnessed->PLACE_NAME.isEmpty());

    // Loading again adds nothing.
    loadPersChronoEvents(conn, list, mother, 1, true);
    EXPECT_EQ(list.size(), 6u);

    // Undated lines first, then by date.
    list.sort();
    // After the undated birth come the marriage of 1849, the births of 1855, 1857 and 1860, and
    // the death of 1870 at index 5.
    EXPECT_EQ(list[0].PERS_EVEN_ID, motherBirth);
    EXPECT_EQ(list[1].PERS_EVEN_ID, marriage);
    EXPECT_EQ(list[5].PERS_EVEN_ID, death);
}

TEST_F(Chronology, FathersMarriageAsAParentsLine)
{
    PersChroneList list;
    loadPersChronoEvents(conn, list, father, 2, false);
    // With the births switched off, his member rows in the children's births add nothing, and only
    // the marriage is left.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].PERS_EVEN_ID, marriage);
    EXPECT_EQ(list[0].RELATION_TEXT, QStringLiteral("of the father"));
    EXPECT_EQ(list[0].OTHER_PERS_ID, mother);
    EXPECT_EQ(list[0].OTHER_NAME, QString::fromUtf8("Мария"));
    EXPECT_EQ(list[0].RELATION_KIND, 2);

    // With child births the father finds them through his own role.
    PersChroneList withBirths;
    loadPersChronoEvents(conn, withBirths, father, 5, true);
    // The marriage plus the three births, found through role 3 and not through the mother's role
    // 2.
    EXPECT_EQ(withBirths.size(), 4u);
    // Kind 5 words the relation by the sex of the loaded person, so the father is called a son
    // here; the child of unknown sex below gets the neutral wording.
    EXPECT_EQ(find(withBirths, marriage)->RELATION_TEXT, QStringLiteral("of a son"));

    // A child of unknown sex loaded as a child.
    PersChroneList kid;
    loadPersChronoEvents(conn, kid, child, 5, false);
    // The child is both the owner and a member of this birth, yet it gives one line, not two.
    ASSERT_EQ(kid.size(), 1u);
    EXPECT_EQ(kid[0].RELATION_TEXT, QStringLiteral("of a child"));
    EXPECT_EQ(kid[0].PERS_ID, child);
}

// One loader serving many persons in a row (as a writer of one page per person
// does) gives each the lines a fresh load gives: nothing of the previous
// person's bindings (the mother's role, the births switch) carries over.
TEST_F(Chronology, OneLoaderForManyPersonsMatchesFreshLoads)
{
    // Flattens each line into one string, so two lists can be compared in content and order, and a
    // failure prints readable text. The two texts go into a single arg call, so a percent sign in
    // the first cannot be taken for a placeholder.
    auto summary = [](const PersChroneList& list) {
        QStringList out;
        for (const auto& l : list.lines())
            out << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(l.PERS_EVEN_ID)
                       .arg(l.PERS_ID)
                       .arg(l.OTHER_PERS_ID)
                       .arg(l.EVEN_TYPE_NAME, l.RELATION_TEXT);
        return out;
    };
    struct Case {
        int pers;
        int kind;
        bool births;
    };
    // Neighbouring cases change the parent's role, the kind or the births switch. The mother
    // returns after the others to show that her first answer can be repeated, and the last id has
    // no person behind it.
    const Case cases[] = {{mother, 1, true}, {father, 1, true}, {mother, 4, false}, {child, 5, false},
                          {father, 2, true}, {stranger, 1, true}, {mother, 1, true}, {999999, 1, true}};
    PersChronoLoader loader(conn);
    for (const Case& c : cases) {
        // New lists for each case, so that only the loader is carried over from one person to the
        // next.
        PersChroneList reused, fresh;
        loader.load(reused, c.pers, c.kind, c.births);
        loadPersChronoEvents(conn, fresh, c.pers, c.kind, c.births);
        EXPECT_EQ(summary(reused), summary(fresh)) << c.pers << " " << c.kind << " " << c.births;
    }
}

} // namespace
