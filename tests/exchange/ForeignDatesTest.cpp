// Dates of other programs' files: a dual year keeps its year and its form,
// a date the parts cannot hold whole is kept as its text and listed, a date
// of another calendar leaves with its escape written once; and each comes
// back from the export as it went in.
#include "ImportFixture.h"

#include "common/dates/DateWords.h"
#include "database/dates/RebuildDateStrings.h"
#include "database/datasets/DateSort.h"
#include "exchange/export/ExportGedcom.h"
#include "exchange/export/GedcomValues.h"
#include "support/GedcomCheck.h"
#include "support/InterfaceLanguages.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

class ForeignDates : public ImportFixture {
public:
    QByteArray fixture(const char* name)
    {
        QFile f(fixturesDir() + QStringLiteral("/gedcom/") + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    QString exportTo(const QString& name) { return exportFile(name); }
    // The DATE values of a file's events (not its header's nor its records'
    // change dates), sorted.
    static QStringList dateLines(const QByteArray& bytes)
    {
        QStringList out;
        QString previous;
        for (const QByteArray& line : bytes.split('\n')) {
            const QString l = QString::fromUtf8(line).trimmed();
            if (l.section(QLatin1Char(' '), 1, 1) == QLatin1String("DATE") && !l.startsWith(QLatin1String("1 DATE"))
                && previous != QLatin1String("1 CHAN"))
                out << l.section(QLatin1Char(' '), 2);
            previous = l;
        }
        out.sort();
        return out;
    }
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Each date row the persons' events point at: year, month, day and text.
    QStringList eventDates()
    {
        return rows(QStringLiteral("SELECT P.GIVN, D.Y1, D.M1, D.D1, D.Y2, D.DATE_STR FROM PERS_EVEN E JOIN PERS P ON P.PERS_ID = "
                                   "E.PERS_ID JOIN DATES D ON D.DATE_ID = E.DATE_ID ORDER BY E.PERS_EVEN_ID"));
    }
};

} // namespace

// Old Style and New Style: the later year is the date's, for sorting and
// ages; the date shows and leaves as it was written, and a rebuild of the
// texts in another format keeps it.
TEST_F(ForeignDates, DualYearsKeepTheirYearAndTheirForm)
{
    const QByteArray original = fixture("ansi-dual-dates.ged");
    const gedcom::ImportResult r = import(original);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    struct Case {
        const char* value;  // as the file writes it
        const char* row;    // Y1|M1|D1|Y2 of its row
        const char* shown;  // DATE_STR
    };
    const Case cases[] = {
        {"21 JAN 1652/53", "1653|1|21|-1", "21.01.1652/53"},
        {"3 FEB 1719/20", "1720|2|3|-1", "03.02.1719/20"},
        {"JAN 1655/56", "1656|1|-1|-1", "?.01.1655/56"},
        {"1680/81", "1681|-1|-1|-1", "1680/81"},
        {"ABT 10 MAR 1680/81", "1681|3|10|-1", "about 10.03.1680/81"},
        {"BET 1678/79 AND 1680", "1679|-1|-1|1680", "Between 1678/79 and 1680"},
    };
    const QStringList stored = rows(QStringLiteral("SELECT Y1, M1, D1, Y2, DATE_STR FROM DATES ORDER BY DATE_STR, Y1"));
    for (const Case& c : cases) {
        const QString want = QString::fromLatin1(c.row) + QLatin1Char('|') + QString::fromUtf8(c.shown);
        EXPECT_TRUE(stored.contains(want)) << c.value << "\n" << stored.join(QLatin1Char('\n')).toStdString();
    }
    // The birth the person list sorts and counts ages by.
    EXPECT_EQ(scalar(QStringLiteral("SELECT D.Y1 FROM PERS P JOIN DATES D ON D.DATE_ID = P.BIRTH_DATE_ID WHERE P.GIVN = 'John'")).toInt(),
              1653);
    // Nothing of them is listed: they are held whole.
    EXPECT_EQ(r.lines.filter(QStringLiteral("kept as its text")), QStringList());

    const QByteArray out = readFile(exportTo(QStringLiteral("again.ged")));
    QStringList values;
    for (const Case& c : cases)
        values << QString::fromLatin1(c.value);
    values.sort();
    EXPECT_EQ(dateLines(out), values);
    EXPECT_EQ(gedcomCheck(out), QStringList());

    // The program's own file read again: the same rows, the same file.
    const gedcom::ImportResult second = import(out, nullptr, QStringLiteral("Second"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT Y1, M1, D1, Y2, DATE_STR FROM DATES ORDER BY DATE_STR, Y1")), stored);
    EXPECT_EQ(dateLines(readFile(exportTo(QStringLiteral("third.ged")))), dateLines(out));

    // Other date texts: the dual year stays.
    rebuildDateStrings(target, 4, 0, 1, DateWords());
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE Y1 = 1653 AND M1 = 1")).toString(),
              QStringLiteral("1652/53-01-21"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_STR FROM DATES WHERE Y1 = 1679")).toString(),
              QStringLiteral("Between 1678/79 and 1680"));
}

// Alternatives, a day range, "ON BEF", a span of years in one word and a
// date of the French Republican calendar have no place in a date's parts:
// each is kept as its text and listed with its line; a phrase the file wrote
// as a phrase is not listed. The export writes each as a phrase but the
// calendar date, whose escape it writes once; "@" in a note is doubled.
TEST_F(ForeignDates, DatesThePartsCannotHoldAreKeptAsTextAndListed)
{
    const QByteArray original = fixture("scholar-odd-dates.ged");
    const gedcom::ImportResult r = import(original);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    struct Case {
        const char* value;
        int line;           // of its DATE
        const char* leaves; // its DATE value in the export
        const char* why;    // the reason the list gives
    };
    const char* const range = "a range written with a dash is not read (a range reads \"BET 1880 AND 1885\")";
    const Case cases[] = {
        {"1076 OR 1088", 12, "(1076 OR 1088)", "the word \"OR\" is not read in a date"},
        {"ABT 1066 OR 1094", 14, "(ABT 1066 OR 1094)", "the word \"OR\" is not read in a date"},
        {"ON BEF 969", 19, "(ON BEF 969)", "the word \"ON\" is not read in a date"},
        {"1–3 JULY 1035", 22, "(1–3 JULY 1035)", range},
        {"7 FEB 1425-1426", 24, "(7 FEB 1425-1426)", range},
        {"@#DFRENCH R@ 2 PLUV 1", 29, "@#DFRENCH R@ 2 PLUV 1", "the word \"@#DFRENCH\" is not read in a date"},
        // A citation's date is listed at its own line too.
        {"1530 OR 1531", 37, "(1530 OR 1531)", "the word \"OR\" is not read in a date"},
    };
    const QStringList stored = rows(QStringLiteral("SELECT DATE_STR FROM DATES WHERE Y1 = -1 AND Y2 = -1 AND M1 = -1 AND D1 = -1 "
                                                   "ORDER BY DATE_ID"));
    QStringList listed;
    for (const Case& c : cases) {
        EXPECT_TRUE(stored.contains(QString::fromUtf8(c.value))) << c.value;
        listed << QStringLiteral("Line %1: the date \"%2\" is kept as its text: %3, so it does not sort nor give ages")
                      .arg(c.line)
                      .arg(QString::fromUtf8(c.value), QString::fromUtf8(c.why));
    }
    EXPECT_EQ(r.lines.filter(QStringLiteral("kept as its text")), listed);
    EXPECT_TRUE(stored.contains(QStringLiteral("in the spring of the year")));

    const QByteArray out = readFile(exportTo(QStringLiteral("again.ged")));
    QStringList values;
    for (const Case& c : cases)
        values << QString::fromUtf8(c.leaves);
    values << QStringLiteral("(in the spring of the year)");
    values.sort();
    EXPECT_EQ(dateLines(out), values);
    EXPECT_FALSE(out.contains("@@#D"));
    EXPECT_TRUE(out.contains("1 NOTE Letters addressed to him @@ the Observatoire\r\n"));
    EXPECT_EQ(gedcomCheck(out), QStringList());

    // Read again: the same texts, nothing more listed than the first time.
    const gedcom::ImportResult second = import(out, nullptr, QStringLiteral("Second"));
    ASSERT_TRUE(second.ok);
    QStringList again = rows(QStringLiteral("SELECT DATE_STR FROM DATES WHERE Y1 = -1 AND Y2 = -1 AND M1 = -1 AND D1 = -1"));
    QStringList first = stored;
    again.sort();
    first.sort();
    EXPECT_EQ(again, first);
    // The phrases are phrases now; the calendar date is still listed.
    EXPECT_EQ(second.lines.filter(QStringLiteral("kept as its text")).size(), 1);
    EXPECT_EQ(dateLines(readFile(exportTo(QStringLiteral("third.ged")))), dateLines(out));
}

// Years before the era as an older-history tree writes them: each is a
// date that sorts before the years of the era and gives an age at death,
// its text keeps the era word, and it leaves as the file wrote it.
TEST_F(ForeignDates, YearsBeforeTheEraSortGiveAgesAndLeaveAsTheyCame)
{
    const QByteArray original = fixture("scholar-bc-dates.ged");
    const gedcom::ImportResult r = import(original);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines.filter(QStringLiteral("kept as its text")), QStringList());
    EXPECT_EQ(eventDates(), (QStringList{
                                QStringLiteral("Pythagoras|-570|-1|-1|-1|about 570 BC"),
                                QStringLiteral("Pythagoras|-495|-1|-1|-1|about 495 BC"),
                                QStringLiteral("Hammurabi|-1810|-1|-1|-1|1810 BC"),
                                QStringLiteral("Hammurabi|-1750|-1|-1|-1|1750 BC"),
                                QStringLiteral("Augustus|-63|9|23|-1|23.09.63 B.C."),
                                QStringLiteral("Augustus|14|8|19|-1|19.08.14"),
                                QStringLiteral("Augustus|-27|-1|-1|14|From 27 BC to 14"),
                                QStringLiteral("Zeno|-495|-1|-1|-490|Between 495 B.C. and 490 BC"),
                            }));
    // Ages at death, across the era too (there is no year 0).
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, LIFE_TIME FROM PERS WHERE LIFE_TIME IS NOT NULL ORDER BY PERS_ID")),
              (QStringList{QStringLiteral("Pythagoras|75"), QStringLiteral("Hammurabi|60"), QStringLiteral("Augustus|75")}));
    // The births in the order of their days: the oldest first, the range
    // of a year before the era between them.
    QStringList byDay;
    std::vector<std::pair<qint64, QString>> days;
    db::Statement st(target, QStringLiteral("SELECT P.GIVN, D.STYLE_ID, D.TYPE_ID, D.D1, D.M1, D.Y1, D.D2, D.M2, D.Y2 FROM PERS P "
                                            "JOIN DATES D ON D.DATE_ID = P.BIRTH_DATE_ID"));
    while (st.step()) {
        datasets::DateParts p;
        p.style = st.int64(1);
        p.kind = st.int64(2);
        p.d1 = st.int64(3);
        p.m1 = st.int64(4);
        p.y1 = st.int64(5);
        p.d2 = st.int64(6);
        p.m2 = st.int64(7);
        p.y2 = st.int64(8);
        const auto d = datasets::dateDays(p);
        ASSERT_TRUE(d.has_value()) << st.text(0).toStdString();
        days.emplace_back(d->first, st.text(0));
    }
    std::sort(days.begin(), days.end());
    for (const auto& [day, name] : days)
        byDay << name;
    EXPECT_EQ(byDay, (QStringList{QStringLiteral("Hammurabi"), QStringLiteral("Pythagoras"), QStringLiteral("Zeno"),
                                  QStringLiteral("Augustus")}));

    const QByteArray out = readFile(exportTo(QStringLiteral("again.ged")));
    EXPECT_EQ(dateLines(out), dateLines(original));
    // "B.C." is the grammar's word; "BC" leaves as the file wrote it, and
    // nothing else is out of the grammar.
    const QStringList faults = gedcomCheck(out);
    EXPECT_EQ(faults.size(), 6) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(faults.filter(QRegularExpression(QStringLiteral(" BC[ \"]"))), faults);

    // Other date texts: each year keeps its era word, and the file is the same.
    rebuildDateStrings(target, 4, 0, 1, DateWords());
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_STR FROM DATES WHERE Y1 < -1 ORDER BY DATE_ID")),
              (QStringList{QStringLiteral("about 570 BC"), QStringLiteral("about 495 BC"), QStringLiteral("1810 BC"),
                           QStringLiteral("1750 BC"), QStringLiteral("63-09-23 B.C."), QStringLiteral("From 27 BC to 14"),
                           QStringLiteral("Between 495 B.C. and 490 BC")}));
    EXPECT_EQ(dateLines(readFile(exportTo(QStringLiteral("third.ged")))), dateLines(original));
}

// A date of another calendar as the export writes it.
TEST(GedcomCalendarEscapes, AreWrittenOnce)
{
    struct Case {
        const char* text;
        int style;
        const char* leaves;
    };
    const Case cases[] = {
        {"@#DFRENCH R@ 2 PLUV 1", 0, "@#DFRENCH R@ 2 PLUV 1"},
        {"@#DFRENCH R@ VEND 12", 0, "@#DFRENCH R@ VEND 12"},
        {"ABT @#DHEBREW@ 5750", 0, "ABT @#DHEBREW@ 5750"},
        {"@#DHEBREW@ 1 TSH 5750", 0, "@#DHEBREW@ 1 TSH 5750"},
        {"@#DJULIAN@ 5 MAR 1700 OR 1701", 1, "(@@#DJULIAN@@ 5 MAR 1700 OR 1701)"},
        {"@#DFRENCH R@ 2 JAN 1", 0, "(@@#DFRENCH R@@ 2 JAN 1)"},
        {"@#DFRENCH R@", 0, "(@@#DFRENCH R@@)"},
        {"mail @ home", 0, "(mail @@ home)"},
    };
    for (const Case& c : cases) {
        exchange::GedcomDateRow row;
        row.style = c.style;
        row.kind = 1;
        row.text = QString::fromUtf8(c.text);
        EXPECT_EQ(exchange::DatesToGedcom(row), QString::fromUtf8(c.leaves)) << c.text;
    }
}

// A dual year however the text writes it leaves in GEDCOM's one form, the
// old year and the new one's last two digits.
TEST(GedcomDualYears, LeaveInGedcomsForm)
{
    struct Case {
        const char* text;
        int kind, d1, m1, y1, y2;
        const char* leaves;
    };
    const Case cases[] = {
        {"21.01.1652/53", 1, 21, 1, 1653, -1, "21 JAN 1652/53"},
        {"21.01.1652/3", 1, 21, 1, 1653, -1, "21 JAN 1652/53"},
        {"21.01.1652/1653", 1, 21, 1, 1653, -1, "21 JAN 1652/53"},
        {"1699/1700", 1, -1, -1, 1700, -1, "1699/00"},
        {"Between 1700/1 and 1702/03", 2, -1, -1, 1701, 1703, "BET 1700/01 AND 1702/03"},
        {"12/05/1900", 1, 12, 5, 1900, -1, "12 MAY 1900"},
    };
    for (const Case& c : cases) {
        exchange::GedcomDateRow row;
        row.kind = c.kind;
        row.d1 = c.d1;
        row.m1 = c.m1;
        row.y1 = c.y1;
        row.y2 = c.y2;
        row.text = QString::fromUtf8(c.text);
        EXPECT_EQ(exchange::DatesToGedcom(row), QString::fromUtf8(c.leaves)) << c.text;
    }
}

// Each date kept as its text is listed with the reason that applies to it,
// in the interface's language: a word the reader does not know, a range
// written with a dash, an order it does not read, and only a text without
// any number "has no day, month or year".
TEST_F(ForeignDates, EachDateKeptAsTextIsListedWithItsOwnReason)
{
    const QByteArray file = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Anna /Miller/\n1 BIRT\n2 DATE Before 1951\n"
                            "0 @I2@ INDI\n1 NAME Ivan /Koval/\n1 BIRT\n2 DATE about 1790\n"
                            "0 @I3@ INDI\n1 NAME Olga /Koval/\n1 BIRT\n2 DATE 1987-2020\n"
                            "0 @I4@ INDI\n1 NAME Petro /Koval/\n1 BIRT\n2 DATE May 04, 1880\n"
                            "0 @I5@ INDI\n1 NAME Maria /Koval/\n1 BIRT\n2 DATE Unknown\n0 TRLR\n";
    struct Case {
        InterfaceLanguage language;
        QStringList reasons; // in the file's order
    };
    const Case cases[] = {
        {kEnglish,
         {QStringLiteral("Line 8: the date \"Before 1951\" is kept as its text: the word \"Before\" is not read in a date, "
                         "so it does not sort nor give ages"),
          QStringLiteral("Line 12: the date \"about 1790\" is kept as its text: the word \"about\" is not read in a date, "
                         "so it does not sort nor give ages"),
          QStringLiteral("Line 16: the date \"1987-2020\" is kept as its text: a range written with a dash is not read "
                         "(a range reads \"BET 1880 AND 1885\"), so it does not sort nor give ages"),
          QStringLiteral("Line 20: the date \"May 04, 1880\" is kept as its text: its day, month and year are not in an "
                         "order that is read (day, month, year), so it does not sort nor give ages"),
          QStringLiteral("Line 24: the date \"Unknown\" is kept as its text: it has no day, month or year, so it does not "
                         "sort nor give ages")}},
        {kUkrainian,
         {QStringLiteral("Рядок 8: дату \"Before 1951\" збережено як текст: слово \"Before\" у даті не читається, тому вона "
                         "не сортується і не дає віку"),
          QStringLiteral("Рядок 12: дату \"about 1790\" збережено як текст: слово \"about\" у даті не читається, тому вона "
                         "не сортується і не дає віку"),
          QStringLiteral("Рядок 16: дату \"1987-2020\" збережено як текст: діапазон через тире не читається (діапазон "
                         "записується \"BET 1880 AND 1885\"), тому вона не сортується і не дає віку"),
          QStringLiteral("Рядок 20: дату \"May 04, 1880\" збережено як текст: день, місяць і рік стоять не в тому порядку, "
                         "що читається (день, місяць, рік), тому вона не сортується і не дає віку"),
          QStringLiteral("Рядок 24: дату \"Unknown\" збережено як текст: у неї немає дня, місяця й року, тому вона не "
                         "сортується і не дає віку")}},
    };
    ShippedLanguages languages;
    ASSERT_TRUE(languages.loaded());
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.name);
        ShippedLanguages::use(c.language.locale);
        const gedcom::ImportResult r = import(file, nullptr, QStringLiteral("Run%1").arg(++run));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QStringList listed;
        for (const QString& line : r.lines)
            if (line.contains(QLatin1String("1951")) || line.contains(QLatin1String("1790"))
                || line.contains(QLatin1String("2020")) || line.contains(QLatin1String("1880"))
                || line.contains(QLatin1String("Unknown")))
                listed << line;
        EXPECT_EQ(listed, c.reasons);
    }
}

} // namespace kl::test
