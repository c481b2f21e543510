/*
 * Checks personStatistics, statisticsFields and frequencyTable against a project database that the
 * tests fill by hand. SetUp opens a new project in a temporary directory and empties PERS and
 * FACT_TYPE, so expected totals depend on the rows a test writes through person(), family() or
 * direct inserts. Rows of figures are flattened by cells() and compared with lists built by L(), a
 * dash standing for a null figure. The reference year is passed in as 2024, which keeps ages
 * independent of the clock.
 */
#include "database/statistics/PersStatistics.h"

#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Splits at every comma, so an expected cell cannot itself contain one. An empty string gives a
// list of one empty item, not an empty list.
QStringList L(const char* s)
{
    return QString::fromUtf8(s).split(QLatin1Char(','));
}

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captions expected further down, such as Yes, Male and Last Name, are the English
        // ones, matching the "en" given here.
        c.open(makeProject(dir.path(), QStringLiteral("en")));
        c.exec(QStringLiteral("DELETE FROM PERS"));
        c.exec(QStringLiteral("DELETE FROM FACT_TYPE"));
    }
    // A person; `born` 0 leaves the birth date out.
    qint64 person(const QString& sex, bool living, int born, int lifeTime = 0, const QVariant& lifeType = {},
                  const QString& surname = QStringLiteral("Smith"))
    {
        // Stays null when no year is given, so BIRTH_DATE_ID is stored as NULL and the person has
        // no age.
        QVariant birth;
        if (born > 0) {
            // Day and month are fixed at 1, so the age a test expects is the reference year minus
            // born: 2024 - 1980 = 44.
            c.exec(QStringLiteral("INSERT INTO DATES (TYPE_ID, D1, M1, Y1) VALUES (1, 1, 1, ?)"), {{{}, born}});
            // Must be read before the insert into PERS below, which replaces the last inserted id.
            birth = c.lastInsertId();
        }
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, IS_LIFE, BIRTH_DATE_ID, LIFE_TIME, LIFE_TIME_TYPE, SURN) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {{{}, sex}, {{}, living ? 1 : 0}, {{}, birth}, {{}, lifeTime}, {{}, lifeType}, {{}, surname}});
        return c.lastInsertId();
    }
    // Either partner may be a null QVariant, which leaves that side of the family empty. Every
    // child is linked with TYPE_ID 2, the adopted kind, so the averages in these tests rest on
    // adopted links alone.
    void family(const QVariant& husband, const QVariant& wife, const QList<qint64>& children)
    {
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID) VALUES (?, ?)"), {{{}, husband}, {{}, wife}});
        // Kept in a variable because each CHILD insert in the loop changes the connection's last
        // inserted id.
        const qint64 fam = c.lastInsertId();
        for (qint64 ch : children)
            c.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 2)"), {{{}, fam}, {{}, ch}});
    }
    // Order is total, men, women. Null becomes a dash so that a missing figure cannot be mistaken
    // for a real 0; "0,0,-" means two zeros and no women to count.
    static QStringList cells(const StatFigure& f)
    {
        auto t = [](const QVariant& v) { return v.isNull() ? QStringLiteral("-") : v.toString(); };
        return {t(f.total), t(f.men), t(f.women)};
    }
    // The pointer refers into the caller's vector and is valid while that vector lives unchanged.
    // A missing value gives nullptr, which lets the tests use the result directly as a condition.
    const StatValue* find(const std::vector<StatValue>& values, const QString& v)
    {
        for (const StatValue& s : values)
            if (s.value == v)
                return &s;
        return nullptr;
    }
    // Declared before the connection: members are destroyed in reverse order, so the connection
    // goes before the directory holding its project.
    TempDir dir;
    db::Connection c;
};

// The rows come back in a fixed order: people, living people, life expectancy, age, children per
// person. The two "N" people enter the total but neither sex column, hence 8 against 3 and 3.
TEST_F(StatisticsTest, FiveFiguresByHand)
{
    // Year 2024. Living men aged 44 and 33, a living woman of 24, a living "N" of 10.
    const qint64 m1 = person(QStringLiteral("M"), true, 1980);
    const qint64 m2 = person(QStringLiteral("M"), true, 1991);
    // Life types 0, -1 and null count towards life expectancy, type 2 does not. Were the 50 of f3
    // included, the women's figure would be (81 + 50) / 2 = 65.5 instead of 81.
    const qint64 m3 = person(QStringLiteral("M"), false, 1900, 70, 0);
    const qint64 f1 = person(QStringLiteral("F"), true, 2000);
    const qint64 f2 = person(QStringLiteral("F"), false, 1900, 81, -1);
    const qint64 f3 = person(QStringLiteral("F"), false, 1900, 50, 2); // a band: no life expectancy
    const qint64 n1 = person(QStringLiteral("N"), true, 2014);
    const qint64 n2 = person(QStringLiteral("N"), false, 0, 5);
    // m1 and f1 gain two children, m3 and f2 one, and m2, himself a child here, one without a
    // wife. f3 has none but still belongs to the divisor of 3.
    family(m1, f1, {m2, n1});
    family(m3, f2, {f3});
    family(m2, QVariant(), {n2}); // an adopted child counts too
    const auto rows = personStatistics(c, 2024);
    // Fatal on purpose, since the lines below index rows up to 4.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(cells(rows[0]), L("8,3,3"));
    // Living are m1, m2, f1 and n1; n1 shows in the total alone.
    EXPECT_EQ(cells(rows[1]), L("4,2,1"));
    // Life: 70, 81, 5 -> 52; men 70; women 81.
    EXPECT_EQ(cells(rows[2]), L("52,70,81"));
    // Age: (44 + 33 + 24 + 10) / 4 = 27.75 -> 28; men 77 / 2 = 38.5 -> 38 (half to even); women 24.
    EXPECT_EQ(cells(rows[3]), L("28,38,24"));
    // Children: men 2 + 1 + 1 = 4 over 3 men -> 1; women 2 + 1 = 3 over 3 -> 1; 7 / 6 -> 1.
    EXPECT_EQ(cells(rows[4]), L("1,1,1"));
}

// Separates "nothing to count" from zero. With no people the total is 0 while both sex cells are
// null, and an average without a divisor is null throughout.
TEST_F(StatisticsTest, EmptyCellsWhereNobodyCounts)
{
    auto rows = personStatistics(c, 2024);
    EXPECT_EQ(cells(rows[0]), L("0,-,-"));
    EXPECT_EQ(cells(rows[2]), L("-,-,-"));
    EXPECT_EQ(cells(rows[4]), L("-,-,-"));
    person(QStringLiteral("M"), true, 2019);
    person(QStringLiteral("M"), true, 2020);
    rows = personStatistics(c, 2024);
    EXPECT_EQ(cells(rows[0]), L("2,2,-"));
    // Ages 5 and 4: 4.5 -> 4.
    EXPECT_EQ(cells(rows[3]), L("4,4,-"));
    // Two childless men give a true average of 0, because there is now a divisor; the women's cell
    // stays null.
    EXPECT_EQ(cells(rows[4]), L("0,0,-"));
}

TEST_F(StatisticsTest, FrequencyTables)
{
    // Two Cyrillic spellings differing in case must fall into one group, which SQLite's built-in
    // case folding, limited to ASCII, would not achieve.
    person(QStringLiteral("M"), true, 0, 0, {}, QStringLiteral("Иванов"));
    person(QStringLiteral("M"), false, 0, 0, {}, QStringLiteral("ИВАНОВ"));
    person(QStringLiteral("F"), true, 0, 0, {}, QString());
    person(QStringLiteral("N"), true, 0, 0, {}, QStringLiteral("Smith"));
    c.exec(QStringLiteral("ALTER TABLE PERS ADD COLUMN COL_901 TEXT"));
    // Two of the four people get a value and two keep NULL, so "blue" and "<Not specified>" tie at
    // 2 and the checks below also fix the order of the tie.
    c.exec(QStringLiteral("UPDATE PERS SET COL_901 = 'blue' WHERE PERS_ID IN (SELECT PERS_ID FROM PERS LIMIT 2)"));
    // Eyes has a real column in PERS. Bad and Missing name none, and Hidden has SHOW_IN_STAT 0, so
    // these three must not be offered. Hobby has no column either but SHOW_IN_TBL 0, and its
    // values come from PERS_FACT.
    c.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_NAME, SHOW_IN_TBL, SHOW_IN_STAT, "
                          "ACTIVE) VALUES ('Eyes', 'TEXT', 'COL_901', 1, 1, 1), "
                          "('Bad', 'TEXT', 'SURN FROM PERS; --', 1, 1, 1), "
                          "('Missing', 'TEXT', 'COL_902', 1, 1, 1), "
                          "('Hobby', 'TEXT', 'COL_903', 0, 1, 1), ('Hidden', 'TEXT', 'COL_904', 0, 0, 1)"));
    // Looked up by name because one statement inserted five rows, and the last inserted id would
    // belong to Hidden.
    const qint64 hobby = c.scalar(QStringLiteral("SELECT FACT_TYPE_ID FROM FACT_TYPE WHERE FACT_TYPE_NAME = 'Hobby'"))
                             .toLongLong();
    for (const char* v : {"chess", "Chess", "golf"})
        c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (1, ?, ?)"),
               {{{}, hobby}, {{}, QString::fromUtf8(v)}});

    const auto fields = statisticsFields(c);
    QStringList names;
    for (const StatField& f : fields)
        names << f.displayName;
    EXPECT_EQ(names, L("Sex,Family line,Last Name,First Name,Middle Name,Alive,Eyes,Hobby"));
    auto field = [&](const QString& name) {
        for (const StatField& f : fields)
            if (f.displayName == name)
                return f;
        return StatField{};
    };
    const auto life = frequencyTable(c, field(QStringLiteral("Alive")));
    ASSERT_EQ(life.size(), 2u);
    EXPECT_EQ(life[0].value, QStringLiteral("Yes"));
    EXPECT_EQ(life[0].count, 3);
    EXPECT_EQ(life[1].value, QStringLiteral("No"));
    const auto sex = frequencyTable(c, field(QStringLiteral("Sex")));
    ASSERT_EQ(sex.size(), 3u);
    EXPECT_EQ(sex[0].value, QStringLiteral("Male"));
    EXPECT_EQ(sex[0].count, 2);
    EXPECT_TRUE(find(sex, QStringLiteral("Female")));
    EXPECT_TRUE(find(sex, QStringLiteral("not defined")));
    const auto surnames = frequencyTable(c, field(QStringLiteral("Last Name")));
    ASSERT_EQ(surnames.size(), 3u);
    EXPECT_EQ(surnames[0].count, 2); // "Иванов" and "ИВАНОВ" are one
    // Each spelling occurs once, so either may label the group; upper-casing accepts both.
    EXPECT_EQ(surnames[0].value.toUpper(), QStringLiteral("ИВАНОВ"));
    ASSERT_TRUE(find(surnames, QStringLiteral("<Not specified>")));
    const auto eyes = frequencyTable(c, field(QStringLiteral("Eyes")));
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_EQ(eyes[0].value, QStringLiteral("<Not specified>"));
    EXPECT_EQ(eyes[1].value, QStringLiteral("blue"));
    const auto hobbies = frequencyTable(c, field(QStringLiteral("Hobby")));
    ASSERT_EQ(hobbies.size(), 2u);
    EXPECT_EQ(hobbies[0].count, 2);
    // A field naming no column of PERS is refused, and the table is untouched.
    StatField bad{QStringLiteral("SURN FROM PERS; --"), QStringLiteral("Bad"), QStringLiteral("TEXT"), true, 5};
    EXPECT_TRUE(frequencyTable(c, bad).empty());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt(), 4);
}

// A group of spellings that differ only in case is labelled with its most
// frequent spelling, whichever sorts first; facts alike.
TEST_F(StatisticsTest, AGroupIsLabelledWithItsMostFrequentSpelling)
{
    // JOHN sorts before John but occurs once against three times. The other group holds ЁЛКИН
    // twice and two spellings once each, so both groups reach 4.
    for (const char* surname : {"JOHN", "John", "John", "John", "Ёлкин", "ЁЛКИН", "ЁЛКИН", "ёлкин"})
        person(QStringLiteral("M"), true, 0, 0, {}, QString::fromUtf8(surname));
    c.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_NAME, SHOW_IN_TBL, SHOW_IN_STAT, "
                          "ACTIVE) VALUES ('Hobby', 'TEXT', 'COL_903', 0, 1, 1)"));
    const qint64 hobby = c.lastInsertId();
    for (const char* v : {"chess", "Chess", "Chess", "golf"})
        c.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (1, ?, ?)"),
               {{{}, hobby}, {{}, QString::fromUtf8(v)}});
    // Built by hand: true with -1 describes a column of PERS, while the Hobby field below uses
    // false with its FACT_TYPE_ID.
    const auto surnames =
        frequencyTable(c, StatField{QStringLiteral("SURN"), QStringLiteral("Last Name"), QStringLiteral("TEXT"), true, -1});
    ASSERT_EQ(surnames.size(), 2u);
    EXPECT_EQ(surnames[0].value, QStringLiteral("John"));
    EXPECT_EQ(surnames[0].count, 4);
    EXPECT_EQ(surnames[1].value, QStringLiteral("ЁЛКИН"));
    EXPECT_EQ(surnames[1].count, 4);
    const auto hobbies =
        frequencyTable(c, StatField{QStringLiteral("COL_903"), QStringLiteral("Hobby"), QStringLiteral("TEXT"), false, static_cast<int>(hobby)});
    ASSERT_EQ(hobbies.size(), 2u);
    EXPECT_EQ(hobbies[0].value, QStringLiteral("Chess"));
    EXPECT_EQ(hobbies[0].count, 3);
    EXPECT_EQ(hobbies[1].value, QStringLiteral("golf"));
}

// SQLite lets the column hold numbers and text side by side. 2 and 'TRUE' read as Yes, 0 and
// 'FALSE' as No, and 'maybe' as not specified.
TEST_F(StatisticsTest, BooleansReadAsStored)
{
    c.exec(QStringLiteral("INSERT INTO PERS (SEX, IS_LIFE) VALUES ('M', 2), ('M', 'TRUE'), ('F', 'FALSE'), ('F', 0), "
                          "('F', 'maybe')"));
    const auto v = frequencyTable(c, StatField{QStringLiteral("IS_LIFE"), {}, QStringLiteral("BOOL")});
    // Counts are summed per caption, so the test holds whether or not differently stored values
    // with one caption share a row.
    int yes = 0, no = 0, unknown = 0;
    for (const StatValue& s : v) {
        if (s.value == QStringLiteral("Yes"))
            yes += s.count;
        else if (s.value == QStringLiteral("No"))
            no += s.count;
        else if (s.value == QStringLiteral("Not specified"))
            unknown += s.count;
    }
    EXPECT_EQ(yes, 2);
    EXPECT_EQ(no, 2);
    EXPECT_EQ(unknown, 1);
}

} // namespace
} // namespace kl::test
