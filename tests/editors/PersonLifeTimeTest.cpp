/*
 * Checks how a person's life span is stored, read back, shown and worked out from dates, and when
 * the living mark goes. Some tests call the functions of PersonRules directly; the others drive
 * the person editor from opening through typing to OK and then read the PERS row. A span is one
 * number in LIFE_TIME, whose size carries the unit, with LIFE_TIME_TYPE telling how it was given.
 * A living person stores no span, so the mark has to be unticked before a span can be saved.
 */
#include "PersonEditorFixture.h"

#include "editors/person/PersonRules.h"
#include "support/InterfaceLanguages.h"
#include "support/Screenshot.h"

#include <QAction>

namespace kl::test {

TEST(PersonRules, LifeTimeEncoding)
{
    // Years are stored whole, months as hundredths and days as ten-thousandths, so one number
    // holds both value and unit: 5 months give 5 / 100 = 0.05, 12 days give 12 / 10000 = 0.0012.
    // Units are 1 for years, 2 for months and 3 for days.
    struct Case {
        const char* name;
        bool alive;
        bool empty;
        // Type 0 is a span computed from dates, -1 an exact one, -2 an approximate one; 3, 7 and 8
        // are age bands, stored as their upper bound although value is 0.
        int type, value, unit;
        // A null type beside a number marks a computed span. Both null means that no span is
        // stored: a living person, an empty field, or a type that is not known, such as 12.
        QVariant lifeTime, lifeType;
    };
    const QVariant none;
    const Case cases[] = {
        {"computed months", false, false, 0, 5, 2, 0.05, none},
        {"approximate days", false, false, -2, 12, 3, 0.0012, -2},
        {"exact years", false, false, -1, 42, 1, 42.0, -1},
        {"band 3", false, false, 3, 0, 1, 20.0, 3},
        {"band 7", false, false, 7, 0, 1, 90.0, 7},
        {"band 8", false, false, 8, 0, 1, 150.0, 8},
        {"alive", true, false, -1, 42, 1, none, none},
        {"empty field", false, true, -1, 42, 1, none, none},
        {"unknown type", false, false, 12, 3, 1, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = person::encodeLifeTime(c.alive, c.empty, c.type, c.value, c.unit);
        // Nullness is compared on its own because a null QVariant converts to 0 and could pass for
        // a stored zero.
        EXPECT_EQ(s.lifeTime.isNull(), c.lifeTime.isNull());
        if (!c.lifeTime.isNull()) {
            EXPECT_DOUBLE_EQ(s.lifeTime.toDouble(), c.lifeTime.toDouble());
        }
        EXPECT_EQ(s.lifeTimeType.isNull(), c.lifeType.isNull());
        if (!c.lifeType.isNull()) {
            EXPECT_EQ(s.lifeTimeType.toInt(), c.lifeType.toInt());
        }
    }
    struct Decoded {
        double stored;
        int value, unit;
    };
    // The units must not run into each other: 31 days are 0.0031, still below one month at 0.01,
    // and 12 months are 0.12, which must come back as 12 months and not as a year.
    for (const Decoded& d : {Decoded{0.0001, 1, 3}, Decoded{0.0031, 31, 3}, Decoded{0.01, 1, 2}, Decoded{0.12, 12, 2}, Decoded{0.05, 5, 2},
                             Decoded{49, 49, 1}, Decoded{150, 150, 1}}) {
        const auto r = person::decodeLifeTime(d.stored);
        EXPECT_EQ(r.value, d.value) << d.stored;
        EXPECT_EQ(r.unit, d.unit) << d.stored;
    }
}

// A leading dot is dropped; an extension that is not accepted becomes jpg instead of failing.
TEST(PersonRules, SafeTemporaryExtension)
{
    EXPECT_EQ(person::safeExtension(QStringLiteral(".png")), QStringLiteral("png"));
    EXPECT_EQ(person::safeExtension(QStringLiteral("../x")), QStringLiteral("jpg"));
    EXPECT_EQ(person::safeExtension(QStringLiteral("jpeg12")), QStringLiteral("jpg"));
}

TEST_F(PersonEditorTest, StoredLifeTimeReadsBack)
{
    struct Case {
        const char* name;
        bool bothDates;
        QVariant lifeTime;
        QVariant type;
        QString shown;
        // The index counts from 0 and the stored unit from 1, so days are unit 3 but index 2.
        int unitIndex;    // cbTypeResult, -1 not checked
        const char* item; // checked life item, empty not checked
    };
    // In the first row both dates are stored, so the span follows from them (01.01.1900 to
    // 01.06.1900 is 5 months) and the field is read-only. The others have only a death date and
    // show what LIFE_TIME and LIFE_TIME_TYPE hold.
    const Case cases[] = {
        {"computed months", true, 0.05, {}, QStringLiteral("5 months"), -1, ""},
        {"approximate days", false, 0.0012, -2, QStringLiteral("12"), 2, "bnLife_V2"},
        {"one day", false, 0.0001, -1, QStringLiteral("1"), 2, "bnLife_V1"},
        {"twelve months", false, 0.12, -1, QStringLiteral("12"), 1, "bnLife_V1"},
        {"band 5", false, 60, 5, QStringLiteral("Died in adulthood (from 40 to 60 years old)"), -1, "bnLife_5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 stands for no birth date and is bound as NULL in the update below.
        const int birth = c.bothDates ? addTypedDate(1, 1, 1900, QStringLiteral("01.01.1900")) : 0;
        const int death = addTypedDate(1, 6, 1900, QStringLiteral("01.06.1900"));
        const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
        exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, BIRTH_DATE_ID = ?, DEAD_DATE_ID = ?, LIFE_TIME = ?, LIFE_TIME_TYPE = ? WHERE PERS_ID = ?"),
             {{{}, birth > 0 ? QVariant(birth) : QVariant()}, {{}, death}, {{}, c.lifeTime}, {{}, c.type}, {{}, p}});
        TfmPers& e = open(1, {}, -1, -1, p);
        EXPECT_EQ(e.edLifeTime->text(), c.shown);
        EXPECT_EQ(e.edLifeTime->isReadOnly(), c.bothDates);
        if (c.unitIndex >= 0) {
            EXPECT_EQ(e.cbTypeResult->currentIndex(), c.unitIndex);
        }
        if (*c.item) {
            auto* item = e.findChild<QAction*>(QString::fromLatin1(c.item));
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isChecked());
        }
        // Unchanged: OK saves nothing, the stored value stays.
        const qint64 start = changes();
        EXPECT_TRUE(ok());
        // An equal change count proves that no row was written, not merely that the same value was
        // written again.
        EXPECT_EQ(changes(), start);
    }
}

TEST_F(PersonEditorTest, LifeTimeFromTheDates)
{
    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("Орлов"));
    type(e.edBirthDay, QStringLiteral("12.03.1900"));
    untickLiving(e);
    type(e.edDeadDay, QStringLiteral("01.01.1950"));
    e.lifeTimeFromDates();
    // 49 and not 50: on 01.01.1950 that year's birthday, 12.03, has not come yet.
    EXPECT_EQ(e.edLifeTime->text(), QStringLiteral("49"));
    EXPECT_TRUE(e.edLifeTime->isReadOnly());
    EXPECT_EQ(e.fLifeTimeType, 0);
    ASSERT_TRUE(ok());
    // This works without WHERE while the person is the only one stored; the band below adds a
    // second and selects by surname.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT LIFE_TIME FROM PERS")).toDouble(), 49.0);
    EXPECT_TRUE(value(QStringLiteral("SELECT LIFE_TIME_TYPE FROM PERS")).isNull());

    // A band: its upper bound and number.
    TfmPers& b = open(0, QStringLiteral("M"));
    type(b.edSurn, QStringLiteral("Сомов"));
    b.cbIsLife->click();
    b.findChild<QAction*>(QStringLiteral("bnLife_7"))->trigger();
    EXPECT_EQ(b.edLifeTime->text(), QStringLiteral("Died of old age (from 75 to 90 years old)"));
    ASSERT_TRUE(ok());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT LIFE_TIME FROM PERS WHERE SURN = 'Сомов'")).toDouble(), 90.0);
    EXPECT_EQ(value(QStringLiteral("SELECT LIFE_TIME_TYPE FROM PERS WHERE SURN = 'Сомов'")).toInt(), 7);
}

} // namespace kl::test

namespace kl::test {

// The unit beside the life span agrees with its number in the interface's
// language ("91 рік", "2 роки", "25 років"), as a number typed or computed
// from the dates changes.
TEST_F(PersonEditorTest, LifeSpanUnitAgreesWithItsNumber)
{
    struct Case {
        InterfaceLanguage language;
        const char* died; // the death date typed after a birth on 12.03.1900
        const char* unit; // the years' word shown
    };
    // The spans are 91, 2 and 25 years for Ukrainian, 91, 24 and 11 for Russian, 1 and 91 for
    // English. In the first two languages the last digits decide, so 91 takes the form of 1 while
    // 11 does not; English keeps the singular for 1 alone.
    const Case cases[] = {
        {kUkrainian, "01.06.1991", "рік"},   {kUkrainian, "01.06.1902", "роки"}, {kUkrainian, "01.06.1925", "років"},
        {kRussian, "01.06.1991", "год"},     {kRussian, "01.06.1924", "года"},   {kRussian, "01.06.1911", "лет"},
        {kEnglish, "01.06.1901", "year"},    {kEnglish, "01.06.1991", "years"},
    };
    ShippedLanguages languages;
    ASSERT_TRUE(languages.loaded());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language.name << ' ' << c.died);
        ShippedLanguages::use(c.language.locale);
        TfmPers& e = open(0, QStringLiteral("M"));
        type(e.edSurn, QStringLiteral("Орлов"));
        type(e.edBirthDay, QStringLiteral("12.03.1900"));
        untickLiving(e);
        type(e.edDeadDay, QString::fromLatin1(c.died));
        e.lifeTimeFromDates();
        EXPECT_EQ(e.cbTypeResult->currentText(), QString::fromUtf8(c.unit)) << e.edLifeTime->text().toStdString();
        // Index 1 is the months entry. It is not the one selected, but its text must be free of
        // '|' too.
        EXPECT_FALSE(e.cbTypeResult->itemText(1).contains(QLatin1Char('|')));
        // A picture is saved only for the 91-year row of a language that has a locale.
        if (QLatin1String(c.died) == QLatin1String("01.06.1991") && c.language.locale) {
            e.resize(1000, 760);
            EXPECT_TRUE(saveScreenshot(&e, QStringLiteral("person-editor-life-span%1.png")
                                               .arg(QString::fromStdString(c.language.suffix()))));
        }
        // The editor is let go before the next row changes the language; e must not be used after
        // this.
        editor.reset();
    }
}

} // namespace kl::test

namespace kl::test {

// A birth typed further back than anyone lives unticks "living" at once, as
// the save decides; a recent one leaves it ticked.
TEST_F(PersonEditorTest, BirthLongAgoUnticksLivingAsTheSaveDoes)
{
    struct Case {
        const char* birth;
        bool living;
    };
    // Counted back from today, because a fixed date would one day be too long ago for a living
    // person.
    const QString recent = QStringLiteral("12.03.%1").arg(QDate::currentDate().year() - 50);
    const Case cases[] = {{"12.03.1890", false}, {"1890", false}, {nullptr, true}};
    for (const Case& c : cases) {
        const QString birth = c.birth ? QString::fromLatin1(c.birth) : recent;
        SCOPED_TRACE(birth.toStdString());
        TfmPers& e = open(0, QStringLiteral("M"));
        type(e.edSurn, QStringLiteral("Орлов"));
        // The birth text doubles as the given name, so people saved in earlier rounds are not
        // namesakes of this one.
        type(e.edGivn, birth);
        ASSERT_TRUE(e.cbIsLife->isChecked());
        type(e.edBirthDay, birth);
        Q_EMIT e.edBirthDay->editingFinished(); // the field left, as by Tab
        // Checked before OK, so the change comes from leaving the field and not from the save.
        EXPECT_EQ(e.cbIsLife->isChecked(), c.living);
        ASSERT_TRUE(ok());
        EXPECT_EQ(value(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE PERS_ID = ?"), {{{}, e.fPersId}}).toInt(),
                  c.living ? 1 : 0);
    }
}

} // namespace kl::test
