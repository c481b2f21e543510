// The strict GEDCOM check itself: a small good file passes, and each hand-made
// fault is reported.
#include "support/GedcomCheck.h"

#include <gtest/gtest.h>

using kl::test::gedcomCheck;
using kl::test::isGedcomDateValue;

namespace {

// The baseline for the whole check: the helpers below copy it and alter a line, so each fault case
// differs from a passing file by one edit. They look lines up by their full text, and a line
// changed here must be changed in the cases that name it. The records also point at one another
// both ways, as FAMS with HUSB and FAMC with CHIL do, so the pointer cases have a link to break.
const char* const kGood[] = {
    "0 HEAD", "1 SOUR KINLOOM", "1 SUBM @SUBM1@", "1 GEDC", "2 VERS 5.5.1", "2 FORM LINEAGE-LINKED", "1 CHAR UTF-8",
    "0 @SUBM1@ SUBM", "1 NAME unknown",
    "0 @I1@ INDI", "1 NAME Ivan /Smirnov/", "1 BIRT", "2 DATE ABT @#DJULIAN@ 1900", "2 PLAC Moscow", "3 MAP",
    "4 LATI N55.7558", "4 LONG E37.6173", "1 OBJE", "2 FILE f.ged_files/a.jpg", "3 FORM jpg", "1 NOTE a@@b",
    "1 _UID 17", "1 FAMS @F1@",
    "0 @I2@ INDI", "1 NAME Anna /Smirnova/", "1 FAMC @F1@", "2 PEDI adopted",
    "0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@", "1 MARR", "2 DATE BET 1850 AND 5 JUN 1860", "1 SOUR @S1@",
    "0 @S1@ SOUR", "1 TITL Register",
    "0 TRLR"};

// Every line gets the terminator, the last one too. The defaults are the form that passes; the
// byte-order mark and line end cases change just one of them.
QByteArray build(const std::vector<QByteArray>& lines, const QByteArray& end = "\r\n", bool bom = true)
{
    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QByteArray& l : lines)
        out += l + end;
    return out;
}

// Builds a new vector on each call, so an edit made for one case can't reach another.
std::vector<QByteArray> good()
{
    std::vector<QByteArray> v;
    for (const char* l : kGood)
        v.emplace_back(l);
    return v;
}

// Swaps every line equal to `from`. With no match the good file comes back unchanged, and its case
// in EachFaultIsRejected then fails for want of a fault.
std::vector<QByteArray> replaced(const char* from, const QByteArray& to)
{
    auto v = good();
    for (QByteArray& l : v)
        if (l == from)
            l = to;
    return v;
}

std::vector<QByteArray> inserted(const char* after, const char* line)
{
    auto v = good();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == after) {
            // The new line lands directly below its anchor, so its level has to fit there: "1
            // CAPTIVE" goes between "1 NAME Ivan /Smirnov/" and "1 BIRT". Only the first match is
            // used.
            v.insert(v.begin() + static_cast<long>(i) + 1, QByteArray(line));
            break;
        }
    return v;
}

std::vector<QByteArray> removed(const char* line)
{
    auto v = good();
    v.erase(std::remove(v.begin(), v.end(), QByteArray(line)), v.end());
    return v;
}

} // namespace

// The fault cases rest on this test: if the good file had a fault of its own, they would pass
// whatever their edit did.
TEST(GedcomCheck, GoodFilePasses)
{
    const QStringList faults = gedcomCheck(build(good()));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(GedcomCheck, EachFaultIsRejected)
{
    struct Case {
        const char* what;
        QByteArray file;
    };
    // The long title is 7 bytes of "1 TITL " plus 250 of "x", 257 before the line end. In "HEAD
    // not first", index 7 is "0 @SUBM1@ SUBM", which changes places with "0 HEAD".
    const std::vector<Case> cases{
        {"no byte-order mark", build(good(), "\r\n", false)},
        {"LF line ends", build(good(), "\n")},
        {"bad line grammar", build(replaced("1 NAME unknown", "1NAME unknown"))},
        {"level jump", build(replaced("1 GEDC", "3 GEDC"))},
        {"line over 255 bytes", build(replaced("1 TITL Register", QByteArray("1 TITL ").append(QByteArray(250, 'x'))))},
        {"HEAD not first", [] { auto v = good(); std::swap(v[0], v[7]); return build(v); }()},
        {"no TRLR", build(removed("0 TRLR"))},
        {"no SUBM in HEAD", build(removed("1 SUBM @SUBM1@"))},
        {"wrong version", build(replaced("2 VERS 5.5.1", "2 VERS 5.5"))},
        {"wrong form", build(replaced("2 FORM LINEAGE-LINKED", "2 FORM EVENT"))},
        {"wrong charset", build(replaced("1 CHAR UTF-8", "1 CHAR ANSEL"))},
        {"duplicate xref", build(replaced("0 @S1@ SOUR", "0 @I2@ SOUR"))},
        {"dangling pointer", build(replaced("1 SOUR @S1@", "1 SOUR @S9@"))},
        {"pointer to the wrong kind", build(replaced("1 CHIL @I2@", "1 CHIL @F1@"))},
        {"FAMS without HUSB", build(replaced("1 HUSB @I1@", "1 _X @I1@"))},
        {"FAMC without CHIL", build(removed("1 CHIL @I2@"))},
        {"CHIL without FAMC", build(removed("1 FAMC @F1@"))},
        {"unknown INDI tag", build(inserted("1 NAME Ivan /Smirnov/", "1 CAPTIVE"))},
        {"unknown FAM tag", build(inserted("1 HUSB @I1@", "1 WEDD"))},
        {"OBJE without FILE", build(removed("2 FILE f.ged_files/a.jpg"))},
        {"FORM beside FILE", build(replaced("3 FORM jpg", "2 FORM jpg"))},
        {"lone @", build(replaced("1 NOTE a@@b", "1 NOTE a@b"))},
        {"bad date", build(replaced("2 DATE ABT @#DJULIAN@ 1900", "2 DATE @#DJULIAN@ ABT 1900"))},
        {"latitude without hemisphere", build(replaced("4 LATI N55.7558", "4 LATI 55.7558"))},
        {"longitude with a comma", build(replaced("4 LONG E37.6173", "4 LONG E37,6173"))},
        {"empty file", QByteArray()},
    };
    // Any reported fault satisfies a case; `what` only labels a failure.
    for (const Case& c : cases)
        EXPECT_FALSE(gedcomCheck(c.file).isEmpty()) << c.what;
}

TEST(GedcomCheck, DateGrammar)
{
    // A calendar escape follows its keyword, and each half of a BET range carries its own. Free
    // text counts only in parentheses.
    for (const char* ok : {"1900", "MAY 1900", "12 MAY 1881", "ABT 1900", "EST 1900", "CAL 12 MAY 1881", "BEF 1850",
                           "AFT MAR 1900", "BET @#DJULIAN@ 1850 AND @#DJULIAN@ 5 JUN 1860", "FROM 1900 TO 1910",
                           "TO 1910", "FROM 1900", "(весна 1900)", "INT 1900 (about then)", "1699/00"})
        EXPECT_TRUE(isGedcomDateValue(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"", "0", "32 MAY 1900", "MAY", "12 MAY", "ABT", "BET 1850", "1900 MAY", "ABT  1900",
                            "@#DJULIAN@ BET 1850 AND 1860", "весна 1900", "5 JUN 1860 AND", "FROM TO 1900", "12345"})
        EXPECT_FALSE(isGedcomDateValue(QString::fromUtf8(bad))) << bad;
}
