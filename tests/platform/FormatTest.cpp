/*
 * Checks printf-like formatting and code page conversion against fixed inputs and exact results.
 * Most tests are tables of rows run through one call, with the row's pattern or translation added
 * to any failure message. Format and FormatLocale fill placeholders from typed arguments and throw
 * Error on a mismatch, formatPlaceholders lists a pattern's placeholders, and samePlaceholders
 * compares a translation's with the English ones. The code page test covers encoding, decoding and
 * their differing answers to an unknown name.
 */
#include "platform/core/Error.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::text;

TEST(FormatTest, FillsPlaceholdersInOrder)
{
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    struct Case {
        QLocale locale;
        const char16_t* pattern;
        std::vector<FormatArg> args;
        const char16_t* expected;
    };
    // Without a precision %f gives two decimals, so 2.0 becomes "2.00". %n adds the locale's group
    // separators, and %.3d pads with zeros, 7 giving "007". A surplus argument is ignored, as the
    // "no placeholders" row shows.
    const Case cases[] = {
        {c, u"%s (%d)", {u"Persons", 12}, u"Persons (12)"},
        {c, u"Format %s, %s, Scale %d %%", {u"A4", u"Portrait", 75}, u"Format A4, Portrait, Scale 75 %"},
        {c, u"%.1f Кб", {1.5}, u"1.5 Кб"},
        {ru, u"%.1f Кб", {1.5}, u"1,5 Кб"},
        {c, u"%f", {2.0}, u"2.00"},
        {c, u"%n", {1234567.891}, u"1,234,567.89"},
        {c, u"%.0n", {1234567.0}, u"1,234,567"},
        {c, u"%5d|%-5d|", {42, 42}, u"   42|42   |"},
        {c, u"%.3d", {7}, u"007"},
        {c, u"%d", {-15}, u"-15"},
        {c, u"no placeholders", {1}, u"no placeholders"},
        {c, u"%s", {QString()}, u""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QString::fromUtf16(k.pattern).toStdString());
        QString out;
        // FormatLocale takes its arguments as a braced list here, so each length is spelled out. A
        // row needs one to three arguments, because the default branch reads args[2].
        switch (k.args.size()) {
        case 1:
            out = FormatLocale(k.locale, k.pattern, {k.args[0]});
            break;
        case 2:
            out = FormatLocale(k.locale, k.pattern, {k.args[0], k.args[1]});
            break;
        default:
            out = FormatLocale(k.locale, k.pattern, {k.args[0], k.args[1], k.args[2]});
        }
        EXPECT_EQ(out, QString::fromUtf16(k.expected));
    }
}

TEST(FormatTest, AcceptsEveryIntegerType)
{
    const QList<int> list{1, 2, 3};
    const size_t count = 4;
    // Too large for 32 bits, so narrowing the argument to int would change the printed digits.
    const qint64 big = 5000000000LL;
    EXPECT_EQ(Format(u"%d %d %d %d", {list.size(), count, big, 7u}), QStringLiteral("3 4 5000000000 7"));
}

TEST(FormatTest, MismatchedOrMissingArgumentsThrow)
{
    // Argument kinds are not converted: text that looks like a number is refused for %f, and 1.5
    // is not truncated for %d.
    EXPECT_THROW(Format(u"%d", {u"text"}), Error);
    EXPECT_THROW(Format(u"%s", {5}), Error);
    EXPECT_THROW(Format(u"%f", {u"1.5"}), Error);
    EXPECT_THROW(Format(u"%d", {1.5}), Error);
    EXPECT_THROW(Format(u"%s and %s", {u"one"}), Error);
    EXPECT_THROW(Format(u"100%", {1}), Error);
    EXPECT_THROW(Format(u"%q", {1}), Error);
    // Numbered placeholders are not part of the program's format.
    EXPECT_THROW(Format(u"%s %1", {u"a", u"b"}), Error);
}

TEST(FormatTest, PlaceholderSequence)
{
    EXPECT_EQ(formatPlaceholders(u"Format %s, %s, Scale %d %%"),
              (QStringList{QStringLiteral("%s"), QStringLiteral("%s"), QStringLiteral("%d")}));
    // An entry keeps the precision as written, while "%%" yields no entry at all.
    EXPECT_EQ(formatPlaceholders(u"%.1f Кб"), QStringList{QStringLiteral("%.1f")});
    EXPECT_TRUE(formatPlaceholders(u"100 %%").isEmpty());
}

TEST(CodePageTest, RoundTripsAndReplacesWhatACodePageLacks)
{
    const QString text = QStringLiteral("Привет, мир");
    const QByteArray cp1251 = encodeCodePage(text, "CP1251");
    EXPECT_EQ(cp1251.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xCF);
    EXPECT_EQ(decodeCodePage(cp1251, "CP1251"), text);
    // Characters outside the code page become one "?" each, the rest survives.
    EXPECT_EQ(encodeCodePage(QStringLiteral("a€日本b"), "CP1251"), QByteArray("a\x88??b"));
    EXPECT_EQ(encodeCodePage(QStringLiteral("Ωx"), "CP1252"), QByteArray("?x"));
    // Bytes undefined in a code page are rejected.
    EXPECT_FALSE(decodeCodePage(QByteArray("\x98"), "CP1251").has_value());
    // An unknown code page gives an empty optional when decoding but an Error when encoding, so
    // callers must handle the two differently.
    EXPECT_FALSE(decodeCodePage(QByteArray("x"), "NO-SUCH-CODEPAGE").has_value());
    EXPECT_THROW(encodeCodePage(QStringLiteral("x"), "NO-SUCH-CODEPAGE"), Error);
    EXPECT_EQ(codePageName(1251), QByteArray("CP1251"));
}

TEST(FormatTest, TranslatedPatternsMustKeepThePlaceholderKinds)
{
    struct Case {
        const char* english;
        const char* translation;
        bool accepted;
    };
    // Kinds must match in order, so swapping %s and %d is refused. Width does not count, and %u or
    // %x may stand for %d, as %n may for %.2f.
    const Case cases[] = {
        {"Create date: %s, persons: %d", "Дата: %s, персон: %d", true},
        {"Create date: %s, persons: %d", "%d", false},
        {"Create date: %s, persons: %d", "персон: %d, дата: %s", false},
        {"Version %s", "Версия %-12s", true},
        {"%.2f km", "%n км", true},
        {"%d of %d", "%u из %x", true},
        {"Done", "Готово", true},
        {"Done", "Готово %s", false},
        {"100% done", "100 % готово", true},
        {"Found %d", "Найдено %d %", false},
        {"%s", "", false},
        // Plural forms: each form keeps the placeholders, their number may differ.
        {"%s person|%s persons", "%s персона|%s персоны|%s персон", true},
        {"%s person|%s persons", "%s персона|персоны|%s персон", false},
        {"%s person|%s persons", "%d персона|%d персоны", false},
        {"Files|*.doc|Pictures|*.png", "Файлы|*.doc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation);
        EXPECT_EQ(samePlaceholders(QString::fromUtf8(c.english), QString::fromUtf8(c.translation)), c.accepted);
    }
}

TEST(FormatTest, WidthsAndPrecisionsAreCapped)
{
    // The width is cut to 256, so a single digit comes out as 256 characters. The next width does
    // not even fit 64 bits and must end at the same cap instead of wrapping.
    EXPECT_EQ(Format(u"%999999999d", {7}).size(), 256);
    EXPECT_EQ(Format(u"%99999999999999999999s", {QStringLiteral("x")}).size(), 256);
    EXPECT_LE(Format(u"%.99999f", {1.5}).size(), 40);
    EXPECT_EQ(Format(u"%5d|%-3s|", {7, QStringLiteral("a")}), QStringLiteral("    7|a  |"));
}
