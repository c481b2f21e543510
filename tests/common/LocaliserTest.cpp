/*
 * Checks how translation files are read and how interface texts are chosen from them. A test
 * builds file bytes in memory, the fixture writes them to a temporary folder and loads them into
 * the one shared Localizer, and GetUIString then reads through whichever language is active,
 * falling back to English. Because that object outlives a test, the fixture clears it afterwards;
 * a language has to be selected after loading before its texts show. The remaining checks cover
 * the table that ties locale numbers to code pages, system locales and names.
 */
#include "common/strings/LocaleTable.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Gives the text as UTF-16 bytes in the machine's own order, two per code unit; the mark FF FE in
// front says little-endian, so the two agree on a little-endian machine. Without the mark the
// bytes serve as a damaged file.
QByteArray utf16(const QString& text, bool bom = true)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

class LocaliserTest : public testing::Test {
protected:
    // The active language and the loaded list belong to the whole process and would otherwise leak
    // into the next test.
    void TearDown() override { Localizer::instance().clear(); }

    // Writes `bytes` as the translation file and loads it.
    bool load(const QByteArray& bytes)
    {
        // The path is the same on each call, so a second load within a test acts as a reload of a
        // changed file.
        const QString path = dir_.file(QStringLiteral("KLLang.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing flushes the buffered bytes; the loader opens the path on its own and could
        // otherwise find less than was written.
        f.close();
        return Localizer::instance().loadFile(path);
    }

    test::TempDir dir_;
};

// Almost every line tests one reading rule: a section that is no language, a comment, an empty
// line, a key in other letter case with spaces around it, a repeated key whose first value wins,
// line-break escapes, a doubled backslash, values too short to have quotes around text, and a key
// the program does not know. The second language lacks sMother on purpose, for the fallback to
// English.
const QString kTwoLanguages = QStringLiteral(
    "[Custom Resource Strings]\r\n"
    "sMother=\"Custom\"\r\n"
    "[1049]\r\n"
    "; comment line\r\n"
    "\r\n"
    "  SMOTHER=\"Мать\"  \r\n"
    "smother=\"Second line loses\"\r\n"
    "sFather=\"Отец\"\r\n"
    "sMale=\"a \\nb\"\r\n"
    "sFemale=\"x\\\\ny\"\r\n"
    "sUnknown=\"a \\Nb\"\r\n"
    "sSon=\"\"\r\n"
    "sDaughter=q\r\n"
    "sNoSuchKey=\"ignored\"\r\n"
    "[1058]\r\n"
    "sFather=\"Батько\"\r\n");

} // namespace

TEST_F(LocaliserTest, NoLanguageReadsEnglish)
{
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Kinloom"));
    // A file that cannot be loaded is reported by the return value alone; the texts stay English.
    EXPECT_FALSE(Localizer::instance().loadFile(dir_.file(QStringLiteral("missing.ini"))));
    EXPECT_EQ(Localizer::instance().languageCount(), 0);
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Kinloom"));
}

TEST_F(LocaliserTest, ListsLanguagesAndTranslatesByKeyIgnoringCase)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    // Two, not three: the custom section is kept in a list of its own.
    ASSERT_EQ(loc.languageCount(), 2);
    EXPECT_EQ(loc.languages()[0].localeId, 1049);
    // Each language by its own name.
    EXPECT_EQ(loc.languages()[0].name, QStringLiteral("Русский (Россия)"));
    EXPECT_EQ(loc.languages()[1].name, QStringLiteral("Українська (Україна)"));
    ASSERT_EQ(loc.customResourceStrings().size(), 1u);
    EXPECT_EQ(loc.customResourceStrings()[0].second, QStringLiteral("Custom"));

    // Loading lists the languages, and this call makes the first of them active.
    loc.setLanguageIndex(0);
    EXPECT_EQ(loc.localeId(), 1049);
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Мать"));
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Отец"));
    // The active section has no such key, so the English text is given.
    EXPECT_EQ(GetUIString(sKinLoom), QStringLiteral("Kinloom"));
}

TEST_F(LocaliserTest, ValuesAreDecoded)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    Localizer::instance().setLanguageByLocale(1049);
    // The file holds a space before the \n escape. The escape becomes CR LF and that space is
    // dropped.
    EXPECT_EQ(GetUIString(sMale), QStringLiteral("a\r\nb"));
    // A doubled backslash stands for one backslash, so the n after it stays a letter and no line
    // break appears.
    EXPECT_EQ(GetUIString(sFemale), QStringLiteral("x\\ny"));
    // The escape works with a capital N as well.
    EXPECT_EQ(GetUIString(sUnknown), QStringLiteral("a\r\nb"));
    // Too short to hold text between its quotes: empty, not English.
    EXPECT_EQ(GetUIString(sSon), QString());
    EXPECT_EQ(GetUIString(sDaughter), QString());
}

TEST_F(LocaliserTest, SwitchingToALanguageLackingAKeyGivesEnglish)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    loc.setLanguageIndex(0);
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Мать"));
    // Position 1 is 1058, which has sFather but no sMother. The text must come from English, not
    // from the language active before.
    loc.setLanguageIndex(1);
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Mother"));
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Батько"));
    loc.setNoLanguage();
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Father"));
}

// A text in another language than the interface's (a project's): the
// language of that code, English where it lacks the key or is not in the file.
TEST_F(LocaliserTest, TextsInALanguageOtherThanTheInterfaces)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    loc.setLanguageByLocale(1058);
    // The two-letter code picks the section without switching: RU reads 1049 while 1058 is active.
    EXPECT_EQ(GetUIStringIn(sFather, QStringLiteral("RU")), QStringLiteral("Отец"));
    EXPECT_EQ(GetUIStringIn(sMother, QStringLiteral("UA")), QStringLiteral("Mother"));
    EXPECT_EQ(GetUIStringIn(sFather, QStringLiteral("EN")), QStringLiteral("Father"));
    EXPECT_EQ(GetUIStringIn(sFather, QStringLiteral("DE")), QStringLiteral("Father"));
    // The interface keeps its own language.
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Батько"));
}

TEST_F(LocaliserTest, PositionsAndLocalesChooseTheLanguage)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    // Positions past the end are pulled back to the last language, here from 7 to 1, while
    // negative ones mean no language, reported as index -1 and locale 0.
    loc.setLanguageIndex(7);
    EXPECT_EQ(loc.languageIndex(), 1);
    loc.setLanguageIndex(-5);
    EXPECT_EQ(loc.languageIndex(), -1);
    EXPECT_EQ(loc.localeId(), 0);
    loc.setLanguageByLocale(1058);
    EXPECT_EQ(loc.languageIndex(), 1);
    // The file has no 1031, so the choice ends with no language; the earlier 1058 does not stay.
    loc.setLanguageByLocale(1031);
    EXPECT_EQ(loc.languageIndex(), -1);
}

TEST_F(LocaliserTest, StartLanguageFromStoredIndexOrSystem)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    // The stored number counts from one, with zero for English: 2 gives position 1, which is 1058.
    // A stored number wins over the system locale given second.
    loc.applyStartLanguage(2, 1049);
    EXPECT_EQ(loc.localeId(), 1058);
    // A stored zero is a choice too, so the system's 1049 is not used although the file has it.
    loc.applyStartLanguage(0, 1049);
    EXPECT_EQ(loc.languageIndex(), -1);
    // A stored index beyond a shorter file selects its last language.
    loc.applyStartLanguage(9, 1033);
    EXPECT_EQ(loc.languageIndex(), 1);
    // With nothing stored the system locale decides, if the file has that language. Neither 1033
    // nor 1031 is in this file, so both leave English.
    loc.applyStartLanguage(std::nullopt, 1049);
    EXPECT_EQ(loc.localeId(), 1049);
    loc.applyStartLanguage(std::nullopt, 1033);
    EXPECT_EQ(loc.languageIndex(), -1);
    loc.applyStartLanguage(std::nullopt, 1031);
    EXPECT_EQ(loc.languageIndex(), -1);
}

TEST_F(LocaliserTest, NotifiesOncePerChange)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    QSignalSpy spy(&loc, &Localizer::translated);
    loc.setLanguageIndex(0);
    EXPECT_EQ(spy.count(), 1);
    // Selecting the language that is already active sends no signal, so listeners do not redraw
    // for nothing.
    loc.setLanguageIndex(0);
    EXPECT_EQ(spy.count(), 1);
    loc.setLanguageIndex(1);
    EXPECT_EQ(spy.count(), 2);
    loc.setNoLanguage();
    EXPECT_EQ(spy.count(), 3);
    // Clearing the list with no language active changes nothing.
    loc.clear();
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(LocaliserTest, ReloadKeepsTheActiveLocaleAndItsNewTexts)
{
    ASSERT_TRUE(load(utf16(kTwoLanguages)));
    auto& loc = Localizer::instance();
    loc.setLanguageByLocale(1058);
    // The reloaded file has 1058 in first place, so the active index moves from 1 to 0: the locale
    // number is what is kept, not the position.
    ASSERT_TRUE(load(utf16(QStringLiteral("[1058]\r\nsFather=\"Тато\"\r\n"))));
    EXPECT_EQ(loc.languageIndex(), 0);
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Тато"));
    // Now the active locale is gone from the file. No language is chosen in its stead, although
    // 1049 is there.
    ASSERT_TRUE(load(utf16(QStringLiteral("[1049]\r\nsFather=\"Отец\"\r\n"))));
    EXPECT_EQ(loc.languageIndex(), -1);
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Father"));
}

TEST_F(LocaliserTest, AnsiFileIsDecodedPerSectionCodePage)
{
    // There is no byte order mark, so the bytes are read as ANSI, each section by the code page of
    // its own locale number: 1251 for 1049 and 1252 for 1031. One code page for the whole file
    // would garble one of the two names.
    QByteArray bytes = "[1049]\r\nsMother=\"" + text::encodeCodePage(QStringLiteral("Мать"), "CP1251")
        + "\"\r\n[1031]\r\nsMother=\"" + text::encodeCodePage(QStringLiteral("Müller"), "CP1252") + "\"\r\n";
    ASSERT_TRUE(load(bytes));
    auto& loc = Localizer::instance();
    loc.setLanguageByLocale(1049);
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Мать"));
    loc.setLanguageByLocale(1031);
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Müller"));
    EXPECT_EQ(loc.languages()[1].name, QStringLiteral("Deutsch (Deutschland)"));
}

TEST_F(LocaliserTest, OnlyCustomSectionOrUnknownLocales)
{
    ASSERT_TRUE(load(utf16(QStringLiteral("[Custom Resource Strings]\r\nsMother=\"x\"\r\n"))));
    EXPECT_EQ(Localizer::instance().languageCount(), 0);
    // A section name that is not a number is passed over, but any number counts as a language:
    // 99999 is listed, under the placeholder name.
    ASSERT_TRUE(load(utf16(QStringLiteral("[abc]\r\nsMother=\"x\"\r\n[99999]\r\nsMother=\"y\"\r\n"))));
    ASSERT_EQ(Localizer::instance().languageCount(), 1);
    EXPECT_EQ(Localizer::instance().languages()[0].name, QStringLiteral("<unknown>"));
}

// Damaged files never crash; what they fail to translate reads English.
TEST_F(LocaliserTest, DamagedFiles)
{
    const QByteArray good = utf16(QStringLiteral("[1049]\r\nsMother=\"Мать\"\r\nsFather=\"Отец\"\r\n"));
    struct Case {
        // A language count of -1 or a null text means that the case makes no claim about it.
        const char* name;
        QByteArray bytes;
        int languages;
        const char16_t* mother;
        const char16_t* father;
    };
    QByteArray random;
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same "random" bytes on
    // each run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        random.append(static_cast<char>(seed >> 16));
    }
    // The cuts are made on bytes. Dropping the last byte halves the final line feed and loses no
    // text. The search for "s\0F" needs its explicit length because of the zero byte; it finds the
    // start of sFather, so the file ends after sMother.
    const Case cases[] = {
        {"empty", QByteArray(), 0, u"Mother", u"Father"},
        {"lone BOM", QByteArray("\xFF\xFE", 2), 0, u"Mother", u"Father"},
        {"UTF-16 cut mid-character", good.left(good.size() - 1), 1, u"Мать", u"Отец"},
        {"cut mid-section", good.left(good.indexOf(QByteArray("s\0F", 3))), 1, u"Мать", u"Father"},
        {"UTF-16LE without BOM", good.mid(2), 0, u"Mother", u"Father"},
        {"non-numeric section", utf16(QStringLiteral("[abc]\r\nsMother=\"x\"\r\n")), 0, u"Mother", u"Father"},
        {"random bytes", random, -1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Localizer::instance().clear();
        // The result is ignored because some of these files may be refused; what counts is the
        // state afterwards.
        load(c.bytes);
        auto& loc = Localizer::instance();
        if (c.languages >= 0) {
            EXPECT_EQ(loc.languageCount(), c.languages);
        }
        // Each language found is made active and read once, which also covers whatever sections
        // the random bytes might form.
        for (int i = 0; i < loc.languageCount(); ++i) {
            loc.setLanguageIndex(i);
            EXPECT_FALSE(GetUIString(sKinLoom).isNull());
        }
        // With an empty list this leaves no language active, and the English texts are expected.
        loc.setLanguageIndex(0);
        if (c.mother) {
            EXPECT_EQ(GetUIString(sMother), QString::fromUtf16(c.mother));
        }
        if (c.father) {
            EXPECT_EQ(GetUIString(sFather), QString::fromUtf16(c.father));
        }
    }
}

TEST(LocaleTableTest, MapsIdsLocalesAndCodePages)
{
    EXPECT_EQ(LocaleTable::ansiCodePage(1049), 1251);
    EXPECT_EQ(LocaleTable::ansiCodePage(1058), 1251);
    EXPECT_EQ(LocaleTable::ansiCodePage(1031), 1252);
    EXPECT_EQ(LocaleTable::ansiCodePage(1045), 1250);
    // An unknown locale number falls back to 1252.
    EXPECT_EQ(LocaleTable::ansiCodePage(4242), 1252);
    // The language decides, not the country: Russian as used in Belarus still gives 1049. A
    // language outside the table gives 1033, English.
    EXPECT_EQ(LocaleTable::localeId(QLocale(QLocale::Russian, QLocale::Belarus)), 1049);
    EXPECT_EQ(LocaleTable::localeId(QLocale(QLocale::Ukrainian, QLocale::Ukraine)), 1058);
    EXPECT_EQ(LocaleTable::localeId(QLocale(QLocale::English, QLocale::UnitedStates)), 1033);
    EXPECT_EQ(LocaleTable::localeId(QLocale(QLocale::Swahili, QLocale::Kenya)), 1033);
    EXPECT_EQ(LocaleTable::displayName(4242), QStringLiteral("<unknown>"));
}

// A translation is a format pattern: one whose placeholders differ from the
// English text's is ignored (the English text stands), so it cannot throw or
// misfill where the program formats it.
TEST_F(LocaliserTest, TranslationsWithOtherPlaceholdersKeepTheEnglishText)
{
    // sProjectDescr has too few placeholders, sWarnOpenProject does not match the English ones,
    // and sFather has one where English has none. sVersionNo differs in width alone and is
    // accepted.
    ASSERT_TRUE(load(utf16(QStringLiteral("[1049]\r\n"
                                          "sProjectDescr=\"%d\"\r\n"
                                          "sWarnOpenProject=\"Файл %s %s не найден\"\r\n"
                                          "sVersionNo=\"Версия %10s\"\r\n"
                                          "sFather=\"Отец %d\"\r\n"
                                          "sMother=\"Мать\"\r\n"))));
    Localizer::instance().setLanguageIndex(0);
    EXPECT_EQ(GetUIString(sProjectDescr), UIStringTable::instance().englishText(sProjectDescr));
    EXPECT_EQ(GetUIString(sWarnOpenProject), UIStringTable::instance().englishText(sWarnOpenProject));
    EXPECT_EQ(GetUIString(sFather), QStringLiteral("Father"));
    // A width of its own is the translator's choice.
    EXPECT_EQ(GetUIString(sVersionNo), QStringLiteral("Версия %10s"));
    EXPECT_EQ(GetUIString(sMother), QStringLiteral("Мать"));
    // These are the arguments of the English pattern. Had the lone "%d" been accepted, the first
    // argument, a string, would have met a number placeholder.
    EXPECT_NO_THROW(text::Format(GetUIString(sProjectDescr), {QStringLiteral("07.03.2024"), 3, QStringLiteral("f"),
                                                              QStringLiteral("\r\n"), QStringLiteral("n")}));
}
