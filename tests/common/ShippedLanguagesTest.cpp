/*
 * Holds the shipped translation file against the table of English texts, and the words for kin
 * against fixed lists. Some tests read the file as a plain ini file and look at each line; others
 * load it into the Localizer and ask for texts as the program does. The Localizer is a single
 * object shared by the whole process, so a language chosen in one test would carry into the next
 * if TearDown did not clear it.
 */
#include "common/names/KinshipWords.h"
#include "common/strings/Localizer.h"
#include "common/strings/TranslationFile.h"
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Format.h"
#include "support/InterfaceLanguages.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kl;

// The Russian and Ukrainian sections of the shipped translation file must give
// every named string a translation that fits where the English one is used:
// the same placeholders in the same order (a mismatch throws at run time), the
// same line breaks and the blanks at either end that composed texts rely on.
namespace {

QString shippedFile()
{
    // The environment variable comes first; without it the file is looked for in a bin folder next
    // to the one that holds the test program.
    QString bin = qEnvironmentVariable("KL_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return bin + QStringLiteral("/KLLang.ini");
}

ini::IniFile readShipped()
{
    QFile f(shippedFile());
    // A file that cannot be opened reads as an empty one, so the test stops at the missing section
    // with a message that gives the path.
    if (!f.open(QIODevice::ReadOnly))
        return ini::IniFile::parse(QString());
    return ini::IniFile::decode(f.readAll(), {});
}

// The placeholders of a text in order, "%%" included.
QStringList placeholderSequence(const QString& text)
{
    QStringList list;
    qsizetype i = 0;
    while (i < text.size()) {
        // The doubled sign must be taken as a pair before the parser is asked. In "%%d" the d is
        // plain text, but a scan that went on from the second sign would find "%d".
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'%') {
            list << QStringLiteral("%%");
            i += 2;
            continue;
        }
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        // One placeholder: the format routine's own parser names its extent.
        const QStringList one = text::formatPlaceholders(QStringView(text).mid(i));
        if (one.isEmpty()) {
            // A sign with no placeholder from here on is plain text; stepping over it keeps the
            // loop moving.
            ++i;
            continue;
        }
        list << one.first();
        i += one.first().size();
    }
    return list;
}

// Emptiness is tested first, as front() and back() must not be called on an empty string.
bool startsBlank(const QString& s) { return !s.isEmpty() && s.front().isSpace(); }
bool endsBlank(const QString& s) { return !s.isEmpty() && s.back().isSpace(); }

class ShippedLanguagesTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops halfway still leaves English for the
    // next.
    void TearDown() override { Localizer::instance().clear(); }
};

// The parameter is a locale number, which is also the name of the section in the file. The base is
// already a googletest fixture, so only the parameter interface is added.
class ShippedLanguageSectionTest : public ShippedLanguagesTest, public testing::WithParamInterface<int> {};

} // namespace

TEST_F(ShippedLanguagesTest, PlaceholderSequenceKeepsOrderAndPercentSigns)
{
    EXPECT_EQ(placeholderSequence(QStringLiteral("Format %s, %s, Scale %d %%")),
              (QStringList{QStringLiteral("%s"), QStringLiteral("%s"), QStringLiteral("%d"),
                           QStringLiteral("%%")}));
    // A placeholder is kept with its precision, so a translation that turned "%.1f" into "%f"
    // would count as different.
    EXPECT_EQ(placeholderSequence(QStringLiteral("%.1f of %d")),
              (QStringList{QStringLiteral("%.1f"), QStringLiteral("%d")}));
    EXPECT_NE(placeholderSequence(QStringLiteral("%d %s")), placeholderSequence(QStringLiteral("%s %d")));
    EXPECT_TRUE(placeholderSequence(QStringLiteral("no placeholders")).isEmpty());
}

TEST_P(ShippedLanguageSectionTest, TranslatesEveryKeyOnceAndKeepsTheShapeOfTheText)
{
    const QString sectionName = QString::number(GetParam());
    const ini::IniFile file = readShipped();
    const ini::IniFile::Section* section = file.section(sectionName);
    ASSERT_NE(section, nullptr) << "no section " << sectionName.toStdString() << " in "
                                << shippedFile().toStdString();

    const auto& table = UIStringTable::instance();
    // Counts the lines for each entry of the table. The loop at the end wants exactly 1: 0 is a
    // missing translation, 2 a key given twice.
    QHash<int, int> linesPerEntry;
    for (const auto& [key, value] : ini::IniFile::entries(*section)) {
        SCOPED_TRACE(key.toStdString());
        const int index = table.indexOfKey(key);
        if (index < 0) {
            ADD_FAILURE() << "unknown key";
            continue;
        }
        ++linesPerEntry[index];
        // The length test rules out a lone quote, which would both start and end the value. An
        // ASSERT ends the whole test here, so decodeValue is not given a value without its quotes.
        ASSERT_TRUE(value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            << "value not in quotes";
        const QString text = TranslationFile::decodeValue(value);
        const QString english = table.englishText(index);
        EXPECT_FALSE(text.isEmpty());
        // Plural forms ("|"-separated) may differ in number: each keeps the placeholders.
        const QStringList englishForms = english.split(u'|');
        // A bar alone does not make plural forms: each English part must also hold the same
        // placeholders, and at least one. "%d day|%d days" qualifies, and a translation with three
        // forms then passes if each holds "%d". Other texts with bars are compared whole.
        const bool pluralForms = englishForms.size() > 1 && !placeholderSequence(englishForms.front()).isEmpty()
            && std::all_of(englishForms.begin(), englishForms.end(), [&](const QString& form) {
                   return placeholderSequence(form) == placeholderSequence(englishForms.front());
               });
        if (pluralForms) {
            for (const QString& form : text.split(u'|'))
                EXPECT_EQ(placeholderSequence(form).join(u' ').toStdString(),
                          placeholderSequence(english.section(u'|', 0, 0)).join(u' ').toStdString());
        } else {
            EXPECT_EQ(placeholderSequence(text).join(u' ').toStdString(),
                      placeholderSequence(english).join(u' ').toStdString());
        }
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), english.count(QStringLiteral("\r\n")));
        // Each CR LF holds one line feed, so equal counts mean that none stands alone. "a\r\nb\nc"
        // has two line feeds but one pair and fails.
        EXPECT_EQ(text.count(u'\n'), text.count(QStringLiteral("\r\n"))) << "bare line feed";
        EXPECT_EQ(startsBlank(text), startsBlank(english)) << "leading blank";
        EXPECT_EQ(endsBlank(text), endsBlank(english)) << "trailing blank";
    }
    for (int i = 0; i < table.count(); ++i)
        EXPECT_EQ(linesPerEntry.value(i), 1) << table.keyName(i).toStdString();
}

// The localiser must pick up every line of the section, so that no entry stays English.
TEST_P(ShippedLanguageSectionTest, ActiveLanguageTranslatesEveryEntry)
{
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    loc.setLanguageByLocale(GetParam());
    // Stops here if the language was not taken up, instead of reporting every entry as
    // untranslated.
    ASSERT_EQ(loc.localeId(), GetParam());

    const auto& table = UIStringTable::instance();
    for (int i = 0; i < table.count(); ++i)
        EXPECT_TRUE(table.hasTranslation(i)) << table.keyName(i).toStdString();
    EXPECT_EQ(GetUIString(sKinLoom), GetParam() == 1058 ? QStringLiteral("Кінлум") : QStringLiteral("Кинлум"));
    EXPECT_TRUE(GetUIString(sSiteMessage1).contains(QStringLiteral("\r\n")));
}

// Runs each of the two parameterised tests once for Russian (1049) and once for Ukrainian (1058).
// The check of sKinLoom knows just these two, so another number here needs its word there.
INSTANTIATE_TEST_SUITE_P(RussianAndUkrainian, ShippedLanguageSectionTest, testing::Values(1049, 1058));

// Every tie of a child has its own words in each shipped language.
TEST_F(ShippedLanguagesTest, EveryChildTieHasItsWords)
{
    kl::test::inEachLanguage([](const kl::test::InterfaceLanguage& language) {
        QStringList names;
        // The loops count on the tie constants being consecutive numbers from kTieNatural to
        // kTieRelated.
        for (int tie = kTieNatural; tie <= kTieRelated; ++tie) {
            ASSERT_TRUE(childTieName(tie).has_value());
            names << GetUIString(*childTieName(tie));
        }
        // The natural child's words are put in by hand, because childTieWord has none for that
        // tie, as the last check shows. They take part in the comparison so that an adopted son,
        // say, is not simply called a son.
        QStringList words{GetUIString(sSon), GetUIString(sDaughter1), GetUIString(sChild)};
        // A tie not known, private or "related" has one word, whatever the sex.
        for (int tie = kTieAdopted; tie <= kTieRelated; ++tie)
            for (const char* sex : {"M", "F", "N"}) {
                // The later ties are asked for once, with "N". Their one word would otherwise
                // enter the list three times and fail the count below.
                if (tie > kTieStep && *sex != 'N')
                    continue;
                ASSERT_TRUE(childTieWord(tie, QString::fromLatin1(sex)).has_value());
                words << GetUIString(*childTieWord(tie, QString::fromLatin1(sex)));
            }
        for (const QStringList& list : {names, words})
            for (const QString& w : list) {
                EXPECT_FALSE(w.isEmpty());
                // Names and words are separate lists: a text may stand in both, but just once in
                // each.
                EXPECT_EQ(list.count(w), 1) << w.toStdString() << " stands for two ties";
                // Locale 0 is English. In the other two languages a Latin letter points to a text
                // left untranslated.
                if (language.locale != 0) {
                    EXPECT_FALSE(w.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << w.toStdString();
                }
            }
        // The valid ties have no neighbours: 0 and the number after the last one give no value.
        EXPECT_FALSE(childTieName(0).has_value());
        EXPECT_FALSE(childTieName(kTieRelated + 1).has_value());
        EXPECT_FALSE(childTieWord(kTieNatural, QStringLiteral("M")).has_value());
    });
}

TEST_F(ShippedLanguagesTest, RussianReadsTheFixedCaptions)
{
    auto& loc = Localizer::instance();
    ASSERT_TRUE(loc.loadFile(shippedFile()));
    loc.setLanguageByLocale(1049);
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Кинлум"));
    EXPECT_EQ(GetUIString(sError), QStringLiteral("Ошибка"));
    EXPECT_EQ(GetUIString(sFeedback), QStringLiteral("Обратная связь"));
    EXPECT_EQ(GetUIString(sViewColorTheme5), QStringLiteral("Пурпурный"));
    // Qt takes a single "&" in a caption as the mark of a shortcut key; the doubled one shows as
    // one sign.
    EXPECT_EQ(GetUIString(sFotoDocs), QStringLiteral("Фото && документы"));
}

namespace {

// The words of generations 1 to 4 and the numbered form from 5 on, of one
// language: ancestors man, woman, descendants man, woman.
struct Language {
    int locale; // 0: English
    // Indexed by generation less one, then by column: 0 and 1 are the man and woman among
    // ancestors, 2 and 3 among descendants.
    const char* words[4][4];
    const char* numbered[4]; // "%1" stands for the number of "greats"
};

// English stands first and is checked with no translation file loaded; the other rows hold the
// locale numbers passed to the Localizer.
const Language kLanguages[] = {
    {0,
     {{"Father", "Mother", "Son", "Daughter"},
      {"Grandfather", "Grandmother", "Grandson", "Granddaughter"},
      {"Great-grandfather", "Great-grandmother", "Great-grandson", "Great-granddaughter"},
      {"Great-great-grandfather", "Great-great-grandmother", "Great-great-grandson", "Great-great-granddaughter"}},
     {"Great (%1) grandfather", "Great (%1) grandmother", "Great (%1) grandson", "Great (%1) granddaughter"}},
    {1049,
     {{"Отец", "Мать", "Сын", "Дочь"},
      {"Дедушка", "Бабушка", "Внук", "Внучка"},
      {"Прадедушка", "Прабабушка", "Правнук", "Правнучка"},
      {"Прапрадедушка", "Прапрабабушка", "Праправнук", "Праправнучка"}},
     {"Пра (%1) дедушка", "Пра (%1) бабушка", "Пра (%1) внук", "Пра (%1) внучка"}},
    {1058,
     {{"Батько", "Мати", "Син", "Донька"},
      {"Дідусь", "Бабуся", "Внук", "Внучка"},
      {"Прадідусь", "Прабабуся", "Правнук", "Правнучка"},
      {"Прапрадідусь", "Прапрабабуся", "Праправнук", "Праправнучка"}},
     {"Пра (%1) дідусь", "Пра (%1) бабуся", "Пра (%1) внук", "Пра (%1) внучка"}},
};

} // namespace

// Twelve generations up and down, both sexes, in each language: one "great"
// per generation past the grandparents, the same capitals and hyphens on
// both sides of the line.
TEST_F(ShippedLanguagesTest, TwelveGenerationsUpAndDownInEachLanguage)
{
    for (const Language& lang : kLanguages) {
        // Clears the language of the round before, so each round starts from the English texts.
        Localizer::instance().clear();
        if (lang.locale != 0) {
            ASSERT_TRUE(Localizer::instance().loadFile(shippedFile()));
            Localizer::instance().setLanguageByLocale(lang.locale);
        }
        for (int g = 1; g <= 12; ++g) {
            for (int column = 0; column < 4; ++column) {
                const bool up = column < 2;
                const QString sex = column % 2 == 0 ? QStringLiteral("M") : QStringLiteral("F");
                // The number is the count of "greats", two less than the generation, since parents
                // and grandparents have none. Generation 4 is still written out with two of them;
                // generation 5 gives 5 - 2 = 3, "Great (3) grandfather".
                const QString expected = g <= 4 ? QString::fromUtf8(lang.words[g - 1][column])
                                                : QString::fromUtf8(lang.numbered[column]).arg(g - 2);
                // Ancestors are positive and descendants negative: generation 3 in column 3 asks
                // for -3 with "F" and expects "Great-granddaughter".
                EXPECT_EQ(lineageWord(up ? g : -g, sex), expected)
                    << lang.locale << " generation " << g << " column " << column;
            }
        }
        // Nobody of the line, or a person of neither sex, has no word.
        EXPECT_EQ(lineageWord(0, QStringLiteral("M")), QString());
        EXPECT_EQ(lineageWord(3, QStringLiteral("N")), QString());
        EXPECT_EQ(lineageWord(-3, QString()), QString());
    }
}

TEST_F(ShippedLanguagesTest, PartnersOfChildrenAndGrandchildren)
{
    // English is in force until the file is loaded further down. The sex is the partner's, not the
    // descendant's: "M" at -2 is a granddaughter's husband, as the Russian words in the last check
    // say.
    EXPECT_EQ(descendantPartnerWord(-1, QStringLiteral("M")), QStringLiteral("Son-in-law"));
    EXPECT_EQ(descendantPartnerWord(-1, QStringLiteral("F")), QStringLiteral("Daughter-in-law"));
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("M")), QStringLiteral("Grandson-in-law"));
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("F")), QStringLiteral("Granddaughter-in-law"));
    // Partners have words for two generations down only; from great-grandchildren the answer is
    // empty, as it is for a partner of neither sex.
    EXPECT_EQ(descendantPartnerWord(-3, QStringLiteral("F")), QString());
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("N")), QString());
    ASSERT_TRUE(Localizer::instance().loadFile(shippedFile()));
    Localizer::instance().setLanguageByLocale(1049);
    EXPECT_EQ(descendantPartnerWord(-2, QStringLiteral("M")), QStringLiteral("Муж внучки"));
}
