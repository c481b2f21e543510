// Files of other programs rich in what genealogists value: their attributes,
// own tags, occupations, qualified dates, aliases, children's ties and media
// come in whole and leave once, as they came.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

// Imports a sample file by name, writes the project out under fixed settings and cuts single
// records from the result. It calls the export directly, since the tests also need the list of
// what was left out.
class SourceRich : public ImportFixture {
public:
    // ASSERT cannot be used in a function that returns a value, so a file that does not open is
    // only noted here and callers check the result themselves. The project takes the file's name
    // up to the first dot: "ftm-attributes.ged" goes into "ftm-attributes".
    gedcom::ImportResult importFixture(const char* name)
    {
        QFile f(fixturesDir() + QStringLiteral("/gedcom/") + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return import(f.readAll(), nullptr, QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0));
    }
    // The lines of the file this program writes of the target.
    QStringList exported(QStringList* leftOut = nullptr)
    {
        exchange::ExportOptions o;
        // The counter is raised before use, so a test's first export is "out-1.ged"; the
        // occupation test reads it back under that name.
        o.target = dir->file(QStringLiteral("out-%1.ged").arg(++exports_));
        o.version = QStringLiteral("1.16.0.0");
        // A fixed time and version keep the written file independent of the clock and of the
        // build.
        o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
        o.clearMediaFolder = true;
        o.leftOut = leftOut;
        EXPECT_TRUE(exchange::ExportGedcom(target, o));
        QFile f(o.target);
        f.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(f.readAll());
        // A byte order mark would stay glued to the first line, which would then no longer start
        // with "0 ".
        text.remove(QChar(0xFEFF));
        // Splitting at CR LF also holds the export to that line ending: with plain LF the text
        // would stay one long line and the searches for whole lines would fail. Skipping empty
        // parts drops the piece after the last break.
        return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    // The record among `lines` that holds `line`.
    static QStringList record(const QStringList& lines, const QString& line)
    {
        const int at = static_cast<int>(lines.indexOf(line));
        // An empty list means the line was not found, and callers test for that before looking
        // further.
        if (at < 0)
            return {};
        int start = at;
        // Walks back to the nearest line of level 0, which opens the record, and then collects
        // forward up to the next one. A line that is itself of level 0 is its own start.
        while (start > 0 && !lines.at(start).startsWith(QLatin1String("0 ")))
            --start;
        QStringList out{lines.at(start)};
        for (int i = start + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1String("0 ")); ++i)
            out << lines.at(i);
        return out;
    }
    // GoogleTest makes a new fixture object for each test, so the numbering starts anew in each.
    int exports_ = 0;
};

} // namespace

TEST_F(SourceRich, AttributesAndOwnTagsAreKeptAsFactsAndEvents)
{
    const gedcom::ImportResult r = importFixture("ftm-attributes.ged");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // None of these is listed: each has its place.
    for (const char* tag : {"SSN", "_DCAUSE", "_MDCL", "_HEIG", "_WEIG", "_MILT", "_FREL", "_MREL", "ALIA"})
        EXPECT_TRUE(r.lines.filter(QStringLiteral("Tag %1 ").arg(QLatin1String(tag))).isEmpty())
            << tag << '\n' << r.lines.join(QLatin1Char('\n')).toStdString();

    struct Case {
        const char* what;
        const char* sql;
        QStringList rows;
    };
    // Some tags get a type under another code: _HEIG is stored as HEIGHT and _WEIG as WEIGHT,
    // while _MDCL keeps its own. The cause of death becomes a value on the existing death event,
    // which is why the next case makes sure there is still just one.
    const Case cases[] = {
        {"the attributes, each as a fact of the type that means it",
         "SELECT T.FACT_TYPE_CODE || '|' || T.FACT_TYPE_NAME || '|' || F.VALUE_TEXT FROM PERS_FACT F JOIN FACT_TYPE T "
         "ON T.FACT_TYPE_ID = F.FACT_TYPE_ID ORDER BY F.PERS_FACT_ID",
         {QStringLiteral("SSN|Social security number|123-45-6789"), QStringLiteral("OCCU|Main occupation|Farmer"),
          QStringLiteral("_MDCL|Medical condition|Asthma"), QStringLiteral("HEIGHT|Height|6 ft"),
          QStringLiteral("WEIGHT|Weight|180 lb")}},
        {"the attribute's citation",
         "SELECT S.PAGE FROM PERS_FACT_SOUR S JOIN PERS_FACT F ON F.PERS_FACT_ID = S.PERS_FACT_ID JOIN FACT_TYPE T "
         "ON T.FACT_TYPE_ID = F.FACT_TYPE_ID WHERE T.FACT_TYPE_CODE = 'SSN'",
         {QStringLiteral("Card 55")}},
        {"the cause of death on the death event",
         "SELECT V.VALUE_TEXT FROM PERS_EVEN_VALUE V JOIN PERS_EVEN E ON E.PERS_EVEN_ID = V.PERS_EVEN_ID "
         "WHERE E.EVEN_TYPE_ID = 69",
         {QStringLiteral("Pneumonia")}},
        {"one death event",
         "SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 69", {QStringLiteral("1")}},
        {"the program's own event, of a type named after its tag",
         "SELECT T.GED_CODE || '|' || T.EVEN_TYPE_NAME || '|' || D.Y1 || '|' || E.NOTES FROM PERS_EVEN E JOIN EVEN_TYPE T "
         "ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID JOIN DATES D ON D.DATE_ID = E.DATE_ID WHERE T.GED_CODE = '_MILT'",
         {QStringLiteral("_MILT|_MILT|1862|Illinois Volunteer Infantry")}},
        {"the step-child's tie",
         "SELECT P.GIVN || '|' || C.TYPE_ID FROM CHILD C JOIN PERS P ON P.PERS_ID = C.PERS_ID ORDER BY P.GIVN",
         {QStringLiteral("Ellen|5"), QStringLiteral("John|1")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rows(QString::fromLatin1(c.sql)), c.rows) << c.what;

    const QStringList lines = exported();
    // The number occurs in one person's record only, so it serves to find that record without
    // knowing its key.
    const QStringList john = record(lines, QStringLiteral("1 SSN 123-45-6789"));
    ASSERT_FALSE(john.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    // The tags must leave as the file had them, not under the codes used inside the project: a
    // fact of type HEIGHT is written as _HEIG again. The cause of death returns as a line of level
    // 1 beside the death event, and the text of _MILT as a NOTE below it.
    for (const char* line : {"1 SSN 123-45-6789", "3 PAGE Card 55", "1 _DCAUSE Pneumonia", "1 _MDCL Asthma",
                             "1 _HEIG 6 ft", "1 _WEIG 180 lb", "1 _MILT",
                             "2 NOTE Illinois Volunteer Infantry",
                             "1 ALIA Johnny Carter"})
        EXPECT_TRUE(john.contains(QString::fromLatin1(line))) << line << '\n' << john.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(john.filter(QRegularExpression(QStringLiteral("^1 DEAT"))).size(), 1);
    EXPECT_TRUE(john.filter(QStringLiteral("_MIDN")).isEmpty()) << john.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("2 PEDI step")).size(), 1);
}

TEST_F(SourceRich, AnOccupationLeavesOnceAndComesBackAsItWas)
{
    const gedcom::ImportResult r = importFixture("ftm-attributes.ged");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Kept as lists and not just checked, because the same counts are compared again after the
    // second import.
    const QStringList facts = rows(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT F JOIN FACT_TYPE T ON T.FACT_TYPE_ID = "
                                                  "F.FACT_TYPE_ID WHERE T.FACT_TYPE_CODE = 'OCCU'"));
    const QStringList events = rows(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = "
                                                   "E.EVEN_TYPE_ID WHERE T.GED_CODE = 'OCCU'"));
    EXPECT_EQ(facts, QStringList{QStringLiteral("1")});
    // One occupation: the fact; no event says it again.
    EXPECT_EQ(events, QStringList{QStringLiteral("0")});
    const QStringList lines = exported();
    // The pattern leaves the value open, so an occupation written a second time with another value
    // or none would also be caught.
    const QStringList occupation = lines.filter(QRegularExpression(QStringLiteral("^1 OCCU")));
    EXPECT_EQ(occupation, QStringList{QStringLiteral("1 OCCU Farmer")});
    const int at = static_cast<int>(lines.indexOf(QStringLiteral("1 OCCU Farmer")));
    ASSERT_GT(at, 0);
    // The line right after the occupation is passed over; the two after it must be its date and
    // its citation, in that order.
    EXPECT_EQ(lines.mid(at + 2, 2), (QStringList{QStringLiteral("2 DATE 1880"), QStringLiteral("2 SOUR @S2@")}));
    EXPECT_EQ(lines.filter(QStringLiteral("3 PAGE Roll 7, line 3")).size(), 1);

    // The program's own file brings back the fact and the event it wrote as one.
    QFile again(dir->file(QStringLiteral("out-1.ged")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(again.readAll(), nullptr, QStringLiteral("Again")).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PERS_FACT F JOIN FACT_TYPE T ON T.FACT_TYPE_ID = F.FACT_TYPE_ID "
                                  "WHERE T.FACT_TYPE_CODE = 'OCCU'")),
              facts);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID "
                                  "WHERE T.GED_CODE = 'OCCU'")),
              events);
}

TEST_F(SourceRich, QualifiersWithAFullStopAreRead)
{
    const gedcom::ImportResult r = importFixture("paf-qualifiers.ged");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // TYPE_ID is 1 for a single date and 2 for a range, and TYPE_D1 holds the qualifier. Matched
    // by year with the export below, ABT is 2, BEF 3, AFT 4, EST 5 and CAL 6. The christening,
    // "CHR|2|1|1885", is the range from 1885 to 1886.
    EXPECT_EQ(rows(QStringLiteral("SELECT T.GED_CODE || '|' || D.TYPE_ID || '|' || D.TYPE_D1 || '|' || D.Y1 FROM PERS_EVEN E "
                                  "JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID JOIN DATES D ON D.DATE_ID = E.DATE_ID "
                                  "ORDER BY E.PERS_EVEN_ID")),
              (QStringList{QStringLiteral("BIRT|1|2|1956"), QStringLiteral("RESI|1|4|1939"), QStringLiteral("BIRT|1|3|1881"),
                           QStringLiteral("DEAT|1|5|1950"), QStringLiteral("BIRT|1|6|1885"), QStringLiteral("CHR|2|1|1885"),
                           QStringLiteral("MARR|1|2|1920")}));
    const QStringList lines = exported();
    // Whole lines are counted, so a qualifier written with its full stop would not match: the
    // dates leave in the standard spelling.
    for (const char* date : {"2 DATE ABT 1956", "2 DATE AFT 1939", "2 DATE BEF 1881", "2 DATE EST 1950", "2 DATE CAL 1885",
                             "2 DATE BET 1885 AND 1886", "2 DATE ABT 1920"})
        EXPECT_EQ(lines.count(QString::fromLatin1(date)), 1) << date;
}

// Tags whose lines the project keeps for the export are listed apart from
// those truly dropped (a record without a cross-reference), each once with
// its count.
TEST_F(SourceRich, TagsNotImportedAreListedOncePerTagWithTheirCount)
{
    const gedcom::ImportResult r =
        import(ged("0 @I1@ INDI\n1 NAME A /One/\n1 _XYZ a\n1 BIRT\n2 _XYZ b\n0 @I2@ INDI\n1 NAME B /Two/\n1 _XYZ c\n"
                   "1 _ONCE d\n0 @F1@ FAM\n1 HUSB @I1@\n1 _XYZ e\n0 _LOOSE x\n1 _XYZ f\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("Tag _LOOSE (line 16, 1 time) was not imported")}));
    EXPECT_EQ(r.kept, (QStringList{QStringLiteral("Tag _XYZ (line 6, 4 times) kept as the file wrote it; the export writes it back"),
                                   QStringLiteral("Tag _ONCE (line 12, 1 time) kept as the file wrote it; the export writes it back")}));
}

// The project's documents whose files are missing are left out and listed;
// what the file wrote of them leaves as it wrote it (FORM, which 5.5.1 asks
// for, from the file's name).
TEST_F(SourceRich, MediaNotFoundIsLeftOutAndListed)
{
    // Two ways to attach a picture: the first is described inside the person's record, the second
    // is a record of its own that the person points to. Neither file exists.
    const gedcom::ImportResult r =
        import(ged("0 @I1@ INDI\n1 NAME A /One/\n1 OBJE\n2 FILE Papa.jpg\n2 TITL Papa\n1 OBJE @O1@\n0 @O1@ OBJE\n1 FILE "
                   "Mama.jpg\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // A missing file does not keep the import from creating the document; only the export leaves
    // it out.
    EXPECT_EQ(count(QStringLiteral("DOC")), 2);
    QStringList leftOut;
    const QStringList lines = exported(&leftOut);
    // FORM belongs to the file and so stands one level below FILE, ahead of the title. Its value
    // is the ending of the name, "jpg" from "Papa.jpg".
    EXPECT_TRUE(holdsBlock(lines, {QStringLiteral("1 OBJE"), QStringLiteral("2 FILE Papa.jpg"), QStringLiteral("3 FORM jpg"),
                                   QStringLiteral("2 TITL Papa")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(holdsBlock(lines, {QStringLiteral("1 OBJE @O1@"), QStringLiteral("0 @O1@ OBJE"), QStringLiteral("1 FILE Mama.jpg"),
                                   QStringLiteral("2 FORM jpg")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The embedded object, the pointer and the record it points to make three. A fourth would mean
    // that a document was written both from the project and from the kept lines.
    EXPECT_EQ(lines.filter(QStringLiteral("OBJE")).size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // One entry for each picture, so the user learns of both and of neither twice.
    EXPECT_EQ(leftOut.size(), 2) << leftOut.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(leftOut.filter(QStringLiteral("Papa.jpg")).size(), 1);
    EXPECT_EQ(leftOut.filter(QStringLiteral("Mama.jpg")).size(), 1);
}

TEST_F(SourceRich, ACitationWithoutCertaintyWritesNone)
{
    const gedcom::ImportResult r = importFixture("ftm-attributes.ged");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The one QUAY of the file, and no other.
    EXPECT_EQ(rows(QStringLiteral("SELECT QUAY FROM PERS_EVEN_SOUR WHERE QUAY IS NOT NULL")), QStringList{QStringLiteral("1")});
    // The level is left open so that a certainty added to a citation anywhere in the file would
    // show up. A citation without one must stay NULL in the database and must not leave with a
    // default value.
    EXPECT_EQ(exported().filter(QRegularExpression(QStringLiteral("^\\d QUAY"))), QStringList{QStringLiteral("3 QUAY 1")});
}

} // namespace kl::test
