// Single values the import reads from a file's words (coordinates), and the
// digest it keeps beside a name or event written as the file wrote it.
#include "database/schema/GedcomNames.h"
#include "exchange/import/ImportValues.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <cstring>
#include <optional>

using namespace kl;
using gedcom::ImportValues;

namespace {

// The reading of a coordinate through the locale's number reader alone: a
// hemisphere letter, then whatever QString::toDouble takes.
std::optional<double> throughToDouble(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    double sign = 1.0;
    const QChar h = t.front().toUpper();
    if (h == QLatin1Char('N') || h == QLatin1Char('E')) {
        t.remove(0, 1);
    } else if (h == QLatin1Char('S') || h == QLatin1Char('W')) {
        sign = -1.0;
        t.remove(0, 1);
    }
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return sign * v;
}

// The same value to the bit (a negative zero is not a zero).
bool sameReading(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

} // namespace

TEST(ImportReadings, CoordinatesTable)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"N55.7558", 55.7558},
        {"E37.6173", 37.6173},
        {"W0.5", -0.5},
        {"s33.9", -33.9},
        {"  N 51.5  ", 51.5},
        {"-0.125", -0.125},
        {"+12.5", 12.5},
        {"0.1", 0.1},
        {"180", 180.0},
        {"N007.5", 7.5},  // leading zeros: the general reader
        {"1e2", 100.0},   // an exponent: the general reader
        {"12.", 12.0},    // no digits after the point: the general reader
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"N", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"12.5.3", std::nullopt},
        {"1,5", std::nullopt},
        {"fifty", std::nullopt},
        {"N55.7558x", std::nullopt},
        {"NaN", std::nullopt},
        {"0x1A", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const std::optional<double> got = ImportValues::gedcomCoordinate(text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.text;
        }
        EXPECT_TRUE(sameReading(got, throughToDouble(text))) << c.text;
    }
    // Digits of another script and a value longer than any coordinate are
    // read as the locale's number reader reads them.
    const QStringList others{QStringLiteral("\u0661\u0662.\u0665"), QStringLiteral("1") + QString(60, QLatin1Char('0')) + QStringLiteral(".5"),
                             QStringLiteral("0.") + QString(60, QLatin1Char('3')), QStringLiteral("-0"), QStringLiteral("S-0.0")};
    for (const QString& text : others)
        EXPECT_TRUE(sameReading(ImportValues::gedcomCoordinate(text), throughToDouble(text))) << qPrintable(text);
}

// Every text, plain decimal or not, reads to the same value to the bit as
// the locale's number reader gives it.
RC_GTEST_PROP(ImportReadings, CoordinatesReadAsTheNumberReaderDoes, ())
{
    const auto plain = rc::gen::map(
        rc::gen::tuple(rc::gen::element(std::string(), std::string("-"), std::string("+"), std::string("N"), std::string("W ")),
                       rc::gen::container<std::string>(rc::gen::inRange('0', static_cast<char>('9' + 1))),
                       rc::gen::element(std::string(), std::string(".")),
                       rc::gen::container<std::string>(rc::gen::inRange('0', static_cast<char>('9' + 1)))),
        [](const std::tuple<std::string, std::string, std::string, std::string>& t) {
            return std::get<0>(t) + std::get<1>(t) + std::get<2>(t) + std::get<3>(t);
        });
    const auto loose = rc::gen::container<std::string>(rc::gen::elementOf(std::string("0123456789.-+eENSW x")));
    const std::string text = *rc::gen::oneOf(plain, loose);
    const QString q = QString::fromStdString(text);
    RC_ASSERT(sameReading(ImportValues::gedcomCoordinate(q), throughToDouble(q)));
}

// The digest kept with a name or event as the file wrote it: stored in
// projects, so its value never changes (SHA-1 of each value's UTF-8 length,
// a colon and the value; null and empty alike).
TEST(ImportReadings, KeptFormDigestValues)
{
    struct Case {
        QVariantList fields;
        const char* digest;
    };
    const Case cases[] = {
        {{}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {{QVariant(), QStringLiteral("Иванов"), QStringLiteral("Иван"), QString(), QVariant(), 3},
         "8b4754394eed52172251f60c85e90a26102e0d67"},
        {{QStringLiteral("12:x"), QString(), QStringLiteral("a")}, "5ccfee0450b69cf5359444dcbc4f891a3c1f906a"},
        {{5, 2.5}, "e421c22bbb048834f0c2631c09ac53ef248e5171"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameFieldsDigest(c.fields), QString::fromLatin1(c.digest)) << c.digest;
}
