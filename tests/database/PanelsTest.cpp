/*
 * Checks what ReadPersPanel, ReadFamPanel and SilhouetteFor make of rows that the tests write by
 * SQL into a test project. The fixture pins the date clock to noon on 1 June 2024, so ages
 * reckoned against today stay the same on any day the tests run. A typical test stores dates,
 * places and facts through the fixture's helpers, reads the panel struct for one person or family,
 * and compares label texts and tags looked up by label name.
 */
#include "database/panels/FamilyPanel.h"
#include "database/panels/PersonPanel.h"

#include "common/dates/DateClock.h"
#include "common/strings/UIStrings.h"
#include "support/DmTestProject.h"

#include <QDateTime>

namespace kl::test {

namespace {

class Panels : public DmTestProject {
protected:
    void SetUp() override
    {
        DmTestProject::SetUp();
        setDateClock(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    }
    void TearDown() override
    {
        // The clock is set through a free function and is not part of the fixture, so leaving it
        // pinned would carry June 2024 into tests that run later in the same process.
        setDateClock(std::nullopt);
        DmTestProject::TearDown();
    }
    // The day parts and the display text are stored separately, and the UPDATE replaces whatever
    // text addDate left. The caller has to keep the two in agreement.
    int date(const char* text, int y, int m, int d)
    {
        const int id = addDate(y, m, d);
        exec(QStringLiteral("UPDATE DATES SET DATE_STR = ? WHERE DATE_ID = ?"), {{{}, QString::fromUtf8(text)}, {{}, id}});
        return id;
    }
    int place(const char* name)
    {
        exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME, GOOGLE_NAME) VALUES (?, '')"), {{{}, QString::fromUtf8(name)}});
        return static_cast<int>(conn().lastInsertId());
    }
    // The type id is looked up by its code inside the INSERT. A code that FACT_TYPE lacks selects
    // no row, so nothing is stored and no error is raised.
    void fact(int pers, const char* code, const QVariant& text, const QVariant& number = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER) "
                            "SELECT ?, FACT_TYPE_ID, ?, ? FROM FACT_TYPE WHERE FACT_TYPE_CODE = ? LIMIT 1"),
             {{{}, pers}, {{}, text}, {{}, number}, {{}, QString::fromLatin1(code)}});
    }
    // A placeholder can bind a value but not a column name, so the name is spliced into the SQL
    // text.
    void setPers(int pers, const char* column, const QVariant& value)
    {
        exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(QString::fromLatin1(column)),
             {{{}, value}, {{}, pers}});
    }
    // A label missing from the panel yields a default entry, so an empty text does not prove that
    // the label was filled.
    QString text(const PersPanel& p, const char* label) const { return p.labels.value(QString::fromLatin1(label)).text; }
    int tag(const PersPanel& p, const char* label) const { return p.labels.value(QString::fromLatin1(label)).tag; }
};

} // namespace

TEST_F(Panels, BirthRowOfDateAndPlace)
{
    const int d = date("12.05.1900", 1900, 5, 12);
    const int pl = place("Tver");
    struct Case {
        QVariant date, place;
        const char* dateText;
        const char* placeText;
        int placeTag;
    };
    // The comma belongs to the date label and depends on the place alone: an unknown date with a
    // known place gives "?,". The place tag carries the place id, or 0 for none.
    const Case cases[] = {
        {d, pl, "12.05.1900,", "Tver", pl},
        {d, {}, "12.05.1900", "", 0},
        {{}, pl, "?,", "Tver", pl},
        {{}, {}, "?", "", 0},
        {999, 998, "?", "", 0}, // dangling keys read as none
    };
    for (const Case& c : cases) {
        const int p = addPerson(QStringLiteral("P"));
        setPers(p, "BIRTH_DATE_ID", c.date);
        setPers(p, "BIRTH_PLACE_ID", c.place);
        const PersPanel panel = ReadPersPanel(*dm, p, false);
        SCOPED_TRACE(c.dateText);
        EXPECT_EQ(text(panel, "LBL_1_1"), QString::fromUtf8(c.dateText));
        EXPECT_EQ(text(panel, "LBL_1_2"), QString::fromUtf8(c.placeText));
        EXPECT_EQ(tag(panel, "LBL_1_2"), c.placeTag);
    }
}

TEST_F(Panels, DeathCommaOnSmallScreensCaptionsAndHiddenRows)
{
    const int d = date("01.02.1950", 1950, 2, 1);
    const int pl = place("Kazan");
    const int p = addPerson(QStringLiteral("W"), QStringLiteral("F"), false);
    setPers(p, "DEAD_DATE_ID", d);
    setPers(p, "DEAD_PLACE_ID", pl);
    setPers(p, "DYNASTY_ID", 4242);
    // A residence fact with a null text and the number 0 has nothing to show, so its row stays
    // hidden.
    fact(p, "RESI", {}, 0);
    fact(p, "PHON_M", QStringLiteral("+7 900"));
    EXPECT_EQ(text(ReadPersPanel(*dm, p, false), "LBL_4_1"), QStringLiteral("01.02.1950,"));
    // The third argument selects the small layout, which drops the comma even though a place of
    // death is set.
    const PersPanel small = ReadPersPanel(*dm, p, true);
    EXPECT_EQ(text(small, "LBL_4_1"), QStringLiteral("01.02.1950"));
    EXPECT_EQ(text(small, "LBL_9_1"), QStringLiteral("?")); // no burial
    EXPECT_EQ(small.bornCaption, GetUIString(sBornFemale));
    EXPECT_FALSE(small.showDynasty);
    EXPECT_FALSE(small.showResidence);
    EXPECT_TRUE(small.showPhone);
    EXPECT_EQ(text(small, "LBL_7_1"), QStringLiteral("+7 900"));
    EXPECT_TRUE(small.age.isNull());

    // Sex "N" takes the male caption.
    const int n = addPerson(QStringLiteral("N"), QStringLiteral("N"));
    EXPECT_EQ(ReadPersPanel(*dm, n, false).diedCaption, GetUIString(sDiedMale));
    EXPECT_FALSE(ReadPersPanel(*dm, 123456, false).found);
}

TEST_F(Panels, AgeOfTheLivingLifeTimeOfTheDead)
{
    const int born = date("20.12.2000", 2000, 12, 20);
    const int a = addPerson(QStringLiteral("A"), QStringLiteral("M"), true, born);
    // 2024 - 2000 is 24, but the birthday on 20 December is still ahead on 1 June, which leaves
    // 23.
    EXPECT_EQ(text(ReadPersPanel(*dm, a, false), "LBL_3_1"), QStringLiteral("23"));
    const int dead = addPerson(QStringLiteral("D"), QStringLiteral("M"), false, born);
    // The digits after the point are months, not a fraction of a year: 0.05 reads as 5 months.
    setPers(dead, "LIFE_TIME", 0.05);
    setPers(dead, "LIFE_TIME_TYPE", 0);
    const PersPanel pd = ReadPersPanel(*dm, dead, false);
    EXPECT_TRUE(pd.age.isNull());
    EXPECT_EQ(text(pd, "LBL_5_1"), QStringLiteral("5 months"));
}

TEST_F(Panels, Silhouettes)
{
    struct Case {
        const char* sex;
        bool living;
        QVariant value;
        const ui::Picture* expected;
    };
    // 15 is still a boy and 16 a man; 60.5 keeps the adult picture and 61 gets the old one. A null
    // or negative age falls back to the adult picture.
    const Case cases[] = {
        {"M", true, 15, &dm->cxImageCollectionBoy},      {"M", true, 16, &dm->cxImageCollectionMen},
        {"M", false, 60.4, &dm->cxImageCollectionMen},   {"M", false, 60.5, &dm->cxImageCollectionMen},
        {"M", false, 61, &dm->cxImageCollectionGrandMen}, {"N", true, 30, &dm->cxImageCollectionMen},
        {"F", true, 70, &dm->cxImageCollectionGrandMiss}, {"F", true, {}, &dm->cxImageCollectionMiss},
        {"F", true, -3, &dm->cxImageCollectionMiss},      {"F", true, 3, &dm->cxImageCollectionGirl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sex) + " " + c.value.toString().toStdString());
        const QString sex = QString::fromLatin1(c.sex);
        // Addresses are compared, so the function must return a reference to the member of dm
        // itself, not to a copy. The value goes in as age for the living and as life time for the
        // dead.
        EXPECT_EQ(&SilhouetteFor(*dm, sex, c.living, c.living ? c.value : QVariant(), c.living ? QVariant() : c.value),
                  c.expected);
    }
}

TEST_F(Panels, FamilyWithoutWifeAndDivorceItems)
{
    const int b = date("03.03.1901", 1901, 3, 3);
    const int man = addPerson(QStringLiteral("Ivan"), QStringLiteral("M"), false, b);
    const int fam = addFamily(man, QVariant());
    // A divorce date is stored without the divorce flag being set, and the panel must then show
    // neither the divorce nor its date.
    exec(QStringLiteral("UPDATE FAM SET DATE_RAZ_ID = ? WHERE FAM_ID = ?"), {{{}, b}, {{}, fam}});
    const FamPanel p = ReadFamPanel(*dm, fam);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.header, QStringLiteral("Ivan - <") + GetUIString(sSpouse2NotAsgnd) + QLatin1Char('>'));
    EXPECT_EQ(p.wife.persId, 0);
    EXPECT_EQ(p.husband.lifeLine.right(4), QStringLiteral(" - ?"));
    EXPECT_FALSE(p.divorced);
    EXPECT_TRUE(p.divDate.text.isEmpty());

    // Five months old on the pinned day, so the whole-year age is 0 and the line stays empty.
    const int baby = addPerson(QStringLiteral("Baby"), QStringLiteral("F"), true, date("01.01.2024", 2024, 1, 1));
    const int fam2 = addFamily(QVariant(), baby);
    const FamPanel p2 = ReadFamPanel(*dm, fam2);
    EXPECT_TRUE(p2.wife.ageLine.isEmpty()); // age 0
    EXPECT_EQ(p2.husband.persId, 0);
}

} // namespace kl::test
