// A DATE value read and written again: the export writes what the import
// read, and reading that gives the same date row.
#include "exchange/export/GedcomValues.h"
#include "exchange/import/GedcomDate.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace kl::test {

namespace {

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// One date of the 5.5.1 grammar: a year (as a dual year where the year
// turned between January and March, or a year before the era with the word
// other programs write after it), a month and day where they are known.
rc::Gen<std::string> oneDate()
{
    return rc::gen::exec([] {
        const bool beforeEra = *rc::gen::inRange(0, 4) == 0;
        const int year = beforeEra ? *rc::gen::inRange(2, 10000) : *rc::gen::inRange(100, 2100);
        const int parts = *rc::gen::inRange(1, 4); // year; month and year; day, month and year
        const int month = *rc::gen::inRange(1, 13);
        const bool dual = !beforeEra && parts > 1 && month <= 3 && *rc::gen::arbitrary<bool>();
        std::string y = std::to_string(year);
        if (beforeEra)
            y += ' ' + *rc::gen::elementOf(std::vector<std::string>{"BC", "B.C.", "BCE", "B.C.E."});
        if (dual) {
            const int next = (year + 1) % 100;
            y += '/' + std::string(next < 10 ? "0" : "") + std::to_string(next);
        }
        if (parts == 1)
            return y;
        const std::string my = std::string(kMonths[month - 1]) + ' ' + y;
        if (parts == 2)
            return my;
        return std::to_string(*rc::gen::inRange(1, 29)) + ' ' + my;
    });
}

// Words of a phrase: no parentheses, no "@", single blanks.
rc::Gen<std::string> phrase()
{
    return rc::gen::map(rc::gen::nonEmpty(rc::gen::container<std::vector<std::string>>(
                            rc::gen::elementOf(std::vector<std::string>{"as", "census", "gives", "it", "Candlemas", "1901",
                                                                        "St.", "Michael's", "day", "o'clock"}))),
                        [](const std::vector<std::string>& words) {
                            std::string out;
                            for (size_t i = 0; i < words.size() && i < 6; ++i)
                                out += (i ? " " : "") + words[i];
                            return out;
                        });
}

// A DATE value as a program writes it: qualified, a range or a period, an
// interpreted date with its phrase.
rc::Gen<std::string> dateValue()
{
    return rc::gen::exec([] {
        const std::string a = *oneDate(), b = *oneDate();
        switch (*rc::gen::inRange(0, 12)) {
        case 0:
            return a;
        case 1:
            return "ABT " + a;
        case 2:
            return "BEF " + a;
        case 3:
            return "AFT " + a;
        case 4:
            return "EST " + a;
        case 5:
            return "CAL " + a;
        case 6:
            return "BET " + a + " AND " + b;
        case 7:
            return "FROM " + a + " TO " + b;
        case 8:
            return "FROM " + a;
        case 9:
            return "TO " + a;
        default:
            return "INT " + a + " (" + *phrase() + ")";
        }
    });
}

exchange::GedcomDateRow rowOf(const TDateStruct& d)
{
    exchange::GedcomDateRow r;
    r.style = d.STYLE_ID;
    r.kind = d.TYPE_ID;
    r.q1 = d.TYPE_D1;
    r.d1 = d.D1;
    r.m1 = d.M1;
    r.y1 = d.Y1;
    r.q2 = d.TYPE_D2;
    r.d2 = d.D2;
    r.m2 = d.M2;
    r.y2 = d.Y2;
    r.text = d.DATE_STR;
    return r;
}

} // namespace

RC_GTEST_PROP(GedcomDateProperty, ReadWriteReadKeepsTheDateAndItsWords, ())
{
    const std::string value = *dateValue();
    const int format = *rc::gen::inRange(0, 9);
    const DateWords words;
    bool kept = false;
    const TDateStruct first = gedcom::parseGedcomDate(QString::fromStdString(value), format, 0, words, &kept);
    RC_ASSERT(!kept);
    const QString written = exchange::DatesToGedcom(rowOf(first));
    // Written back as it came.
    RC_ASSERT(written.toStdString() == value);
    const TDateStruct again = gedcom::parseGedcomDate(written, format, 0, words);
    RC_ASSERT(again == first);
}

// Shrunk counterexamples of the property, kept as fixed cases.
TEST(GedcomDateProperty, FixedCases)
{
    const DateWords words;
    for (const char* value : {"INT 1 JAN 1652/53 (St. Michael's day)", "TO JAN 100", "FROM 1 MAR 1699/00",
                              "BET 100 B.C. AND 50 BC", "FROM 44 BC TO 14", "TO 2 BCE"}) {
        const TDateStruct first = gedcom::parseGedcomDate(QString::fromUtf8(value), 0, 0, words);
        EXPECT_EQ(exchange::DatesToGedcom(rowOf(first)), QString::fromUtf8(value));
    }
}

// A year before the era is a date: its year with its sign, its text with
// the era word as the file wrote it. 1 BC cannot be told from an unknown
// year (-1) and stays text, as does an era word where no year stands.
TEST(GedcomDateProperty, YearsBeforeTheEraAreDates)
{
    struct Case {
        const char* value;
        int y1, m1, y2;
        const char* text; // in the format day.month.year, English words
        const char* leaves;
    };
    const Case cases[] = {
        {"ABT 560 BC", -560, -1, -1, "about 560 BC", "ABT 560 BC"},
        {"510 BC", -510, -1, -1, "510 BC", "510 BC"},
        {"1770 BC", -1770, -1, -1, "1770 BC", "1770 BC"},
        {"abt. 15 mar 44 b.c.", -44, 3, -1, "about 15.03.44 b.c.", "ABT 15 MAR 44 b.c."},
        {"BET 100 B.C. AND 50 BC", -100, -1, -50, "between 100 B.C. and 50 BC", "BET 100 B.C. AND 50 BC"},
        {"FROM 44 BC TO 14", -44, -1, 14, "from 44 BC to 14", "FROM 44 BC TO 14"},
        {"1 BC", -1, -1, -1, "1 BC", "(1 BC)"},
        {"BC", -1, -1, -1, "BC", "(BC)"},
        {"1652/53 BC", -1, -1, -1, "1652/53 BC", "(1652/53 BC)"},
    };
    DateWords words;
    words.about = QStringLiteral("about");
    words.between = QStringLiteral("between");
    words.and_ = QStringLiteral("and");
    words.start = QStringLiteral("from");
    words.end = QStringLiteral("to");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TDateStruct d = gedcom::parseGedcomDate(QString::fromUtf8(c.value), 0, 0, words);
        EXPECT_EQ(d.Y1, c.y1);
        EXPECT_EQ(d.M1, c.m1);
        EXPECT_EQ(d.Y2, c.y2);
        EXPECT_EQ(d.DATE_STR, QString::fromUtf8(c.text));
        EXPECT_EQ(exchange::DatesToGedcom(rowOf(d)), QString::fromUtf8(c.leaves));
    }
    // A year typed with its sign leaves in the grammar's own form.
    exchange::GedcomDateRow typed;
    typed.kind = 1;
    typed.y1 = -900;
    typed.text = QStringLiteral("-900");
    EXPECT_EQ(exchange::DatesToGedcom(typed), QStringLiteral("900 B.C."));
}

} // namespace kl::test
