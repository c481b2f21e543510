// What other programs write where this program's reader did not look, and
// what its writer added or dropped: citations below dates, places, notes and
// aliases, certainties below events, sources described in place, causes of
// any event, ordinances, children never defined, names, occupations,
// physical description, record ids, links and transcriptions. Each file is
// written in the style of the program it stands for; each is imported, its
// rows read, exported and the lines read back.
#include "ImportFixture.h"

#include <QImage>
#include <QRegularExpression>

namespace kl::test {

namespace {

class GedcomContent : public ImportFixture {
public:
    // Imports `body` under the usual header and fails the test on an error.
    gedcom::ImportResult load(const char* body, const QString& name = QStringLiteral("Imported"))
    {
        gedcom::ImportResult r = import(ged(body), nullptr, name);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r;
    }
    // Rows of `sql` against the expected ones, one case a line of a table.
    struct RowCase {
        const char* what;
        const char* sql;
        QStringList rows;
    };
    void expectRows(std::initializer_list<RowCase> cases)
    {
        for (const RowCase& c : cases)
            EXPECT_EQ(rows(QString::fromLatin1(c.sql)), c.rows) << c.what;
    }
    static std::string text(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }
};

// scholar-evidence.ged (in the fixtures): a scholar's program
// cites the date, the place and the note of an event and the alias of a name;
// a US desktop program writes the certainty straight below the event; others
// describe a source in place, give causes to any event, record ordinances,
// cite a note record and cite a death's cause apart.
TEST_F(GedcomContent, CitationsCertaintiesAndCausesFindTheirPlace)
{
    QFile file(fixturesDir() + QStringLiteral("/gedcom/scholar-evidence.ged"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const gedcom::ImportResult r = import(file.readAll());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    expectRows({
        {"the birth's date, place and note citations are the birth's",
         "SELECT ES.PAGE FROM PERS_EVEN_SOUR ES JOIN PERS_EVEN E ON E.PERS_EVEN_ID = ES.PERS_EVEN_ID "
         "JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID WHERE T.GED_CODE = 'BIRT' ORDER BY ES.PERS_EVEN_SOUR_ID",
         {QStringLiteral("date p. 1"), QStringLiteral("place p. 2"), QStringLiteral("note p. 3")}},
        {"the death's certainty goes to its citations; the cause's citation is the death's",
         "SELECT ES.PAGE || '|' || COALESCE(ES.QUAY, '') FROM PERS_EVEN_SOUR ES JOIN PERS_EVEN E "
         "ON E.PERS_EVEN_ID = ES.PERS_EVEN_ID JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID WHERE T.GED_CODE = 'DEAT' "
         "ORDER BY ES.PERS_EVEN_SOUR_ID",
         {QStringLiteral("burial p. 9|2"), QStringLiteral("death cert|2")}},
        {"a death's cause in its own field",
         "SELECT V.VALUE_TEXT FROM PERS_EVEN_VALUE V JOIN EVEN_TYPE_FIELD F ON F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID "
         "WHERE F.GED_CODE = 'CAUS'",
         {QStringLiteral("Fever")}},
        // The cause of an event of the writer's own kind stays its line.
        {"other causes describe their event or fact",
         "SELECT REPLACE(NOTES, char(10), '/') FROM PERS_EVEN WHERE NOTES <> '' ORDER BY PERS_EVEN_ID",
         {QStringLiteral("Born at home/breech"), QStringLiteral("Knighted")}},
        {"facts keep their causes as their notes",
         "SELECT T.FACT_TYPE_CODE || '|' || F.VALUE_TEXT || '|' || F.NOTES FROM PERS_FACT F JOIN FACT_TYPE T "
         "ON T.FACT_TYPE_ID = F.FACT_TYPE_ID ORDER BY F.PERS_FACT_ID",
         {QStringLiteral("OCCU|Weaver|mill closed"), QStringLiteral("TITL|Lady|marriage")}},
        {"ordinances are events of types of their own, with their dates",
         "SELECT T.GED_CODE || '|' || T.EVEN_TYPE_NAME || '|' || D.Y1 FROM PERS_EVEN E JOIN EVEN_TYPE T "
         "ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID JOIN DATES D ON D.DATE_ID = E.DATE_ID WHERE T.GED_CODE IN ('BAPL', 'ENDL') "
         "ORDER BY E.PERS_EVEN_ID",
         {QStringLiteral("BAPL|LDS baptism|1850"), QStringLiteral("ENDL|LDS endowment|1851")}},
        {"a source described in place is a source of its own, cited by the person",
         "SELECT S.SOUR_NAME FROM PERS_SOUR PS JOIN SOUR S ON S.SOUR_ID = PS.SOUR_ID WHERE S.SOUR_NAME LIKE 'Footnote%'",
         {QStringLiteral("Footnote: Family Bible, p. 2")}},
        {"the alias's citation is the person's, as the main name's are",
         "SELECT PAGE FROM PERS_SOUR WHERE SOUR_ID = (SELECT SOUR_ID FROM SOUR WHERE SOUR_NAME = 'Parish register')",
         {QStringLiteral("alias p. 4")}},
        {"the main name's alias is the person's", "SELECT ALIA FROM PERS", {QStringLiteral("Addie")}},
    });
    // What has no place is listed as kept for the export: the burial's
    // certainty without a citation, the temple code, the note record's
    // citation.
    const QString listed = r.kept.join(QLatin1Char('\n'));
    for (const QString& what : {QStringLiteral("Tag QUAY"), QStringLiteral("Tag TEMP"), QStringLiteral("Tag SOUR")})
        EXPECT_TRUE(listed.contains(what)) << what.toStdString() << '\n' << listed.toStdString();

    const QStringList lines = exportTarget(QStringLiteral("evidence.ged"));
    const QStringList ada = gedcomRecordHolding(lines, QStringLiteral("1 NAME Ada /Quill/"));
    struct LineCase {
        const char* what;
        QStringList block; // consecutive lines of the person's record
    };
    const LineCase cases[] = {
        {"the alias and its citation, below the main name",
         {QStringLiteral("2 ALIA Addie"), QStringLiteral("2 SOUR @S1@"), QStringLiteral("3 PAGE alias p. 4")}},
        {"the birth's citations", {QStringLiteral("2 SOUR @S1@"), QStringLiteral("3 PAGE note p. 3")}},
        {"the birth's description", {QStringLiteral("2 NOTE Born at home"), QStringLiteral("3 CONT breech")}},
        {"the death's cause", {QStringLiteral("2 CAUS Fever")}},
        {"the death's certainty",
         {QStringLiteral("2 SOUR @S1@"), QStringLiteral("3 PAGE burial p. 9"), QStringLiteral("3 QUAY 2")}},
        {"the occupation with its cause", {QStringLiteral("1 OCCU Weaver")}},
        {"the occupation's cause", {QStringLiteral("2 NOTE mill closed")}},
        {"the title's cause", {QStringLiteral("2 NOTE marriage")}},
        {"the baptism", {QStringLiteral("2 DATE 12 JAN 1850")}},
        {"the endowment", {QStringLiteral("2 DATE 1851")}},
    };
    for (const LineCase& c : cases)
        EXPECT_TRUE(holdsBlock(ada, c.block)) << c.what << '\n' << text(ada);
    for (const char* tag : {"1 BAPL", "1 ENDL"})
        EXPECT_EQ(ada.filter(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(tag)))).size(), 1) << tag;
    const QStringList bible = gedcomRecordHolding(lines, QStringLiteral("1 TITL Footnote: Family Bible, p. 2"));
    ASSERT_FALSE(bible.isEmpty()) << text(lines);
    EXPECT_TRUE(ada.contains(QStringLiteral("1 SOUR ") + bible.first().section(QLatin1Char(' '), 1, 1))) << text(ada);
}

TEST_F(GedcomContent, ChildrenNeverDefinedBecomePlaceholders)
{
    struct Case {
        const char* what;
        const char* body;
        int placeholders;   // persons made
        QStringList links;  // GIVN of each CHILD row's person, in order
    };
    const Case cases[] = {
        {"a child the file never defines",
         "0 @I1@ INDI\n1 NAME Tom /Reed/\n1 SEX M\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I404@\n", 1,
         {QStringLiteral("I404")}},
        {"the same missing child in two families is one person",
         "0 @I1@ INDI\n1 NAME Tom /Reed/\n0 @I2@ INDI\n1 NAME Sue /Reed/\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @X7@\n"
         "0 @F2@ FAM\n1 WIFE @I2@\n1 CHIL @X7@\n1 CHIL @I1@\n",
         1, {QStringLiteral("X7"), QStringLiteral("X7"), QStringLiteral("Tom")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("Kids%1").arg(++n);
        const gedcom::ImportResult r = load(c.body, name);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE NOTES LIKE 'Made by the import%'")).toInt(), c.placeholders)
            << c.what;
        EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN FROM CHILD C JOIN PERS P ON P.PERS_ID = C.PERS_ID ORDER BY C.CHILD_ID")),
                  c.links)
            << c.what;
        // Each made person is named in the finish list.
        EXPECT_EQ(r.lines.filter(QStringLiteral("an empty person was made")).size(), c.placeholders)
            << c.what << '\n' << text(r.lines);
        // The families keep their children in the file written back.
        const QStringList lines = exportTarget(name + QStringLiteral(".out.ged"));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 CHIL @"))).size(), c.links.size()) << c.what;
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 NAME %1( //)?$").arg(c.links.first()))).size(), 1)
            << c.what << '\n' << text(lines);
    }
}

TEST_F(GedcomContent, NamesLeaveAsTheyCame)
{
    // A web service's desktop builder and a US desktop program: notes and
    // citations on main names, suffixes without given names, other names
    // typed, sources titled by NAME.
    load("0 @S1@ SOUR\n1 NAME Hawaii State Archives\n"
         "0 @I1@ INDI\n1 NAME Mary /Lamb/\n2 NOTE Spelled Lambe in the register\n2 SOUR @S1@\n3 PAGE Reg. 12\n"
         "0 @I2@ INDI\n1 NAME /William/ I\n"
         "0 @I3@ INDI\n1 NAME /Keku'i'apoiwa/I\n"
         "0 @I4@ INDI\n1 NAME Henry /Percy/\n1 NAME Hotspur\n2 TYPE aka\n"
         "0 @I5@ INDI\n1 NAME John /Carter/\n1 ALIA Johnny\n");
    expectRows({
        {"no name row repeats a main name",
         "SELECT P.SURN || '|' || N.TYPE_ID || '|' || N.GIVN FROM PERS_NAME N JOIN PERS P ON P.PERS_ID = N.PERS_ID ORDER BY 1",
         {QStringLiteral("Carter|1|Johnny"), QStringLiteral("Percy|1|Hotspur")}},
        {"the main name's note is the person's", "SELECT NOTES FROM PERS WHERE SURN = 'Lamb'",
         {QStringLiteral("Spelled Lambe in the register")}},
        {"a suffix stays a suffix", "SELECT SURN || '|' || COALESCE(GIVN, '') || '|' || NSFX FROM PERS WHERE NSFX <> '' ORDER BY 1",
         {QStringLiteral("Keku'i'apoiwa||I"), QStringLiteral("William||I")}},
        {"the main name's citation is the person's, marked as the name's", "SELECT PAGE || '|' || NAME_CITED FROM PERS_SOUR",
         {QStringLiteral("Reg. 12|1")}},
        {"a source titled by NAME", "SELECT SOUR_NAME FROM SOUR", {QStringLiteral("Hawaii State Archives")}},
    });
    const QStringList lines = exportTarget(QStringLiteral("names.ged"));
    struct LineCase {
        const char* what;
        QStringList block;
    };
    const LineCase cases[] = {
        // Each name as it came, no part added.
        {"the main name's citation, below the name",
         {QStringLiteral("1 NAME Mary /Lamb/"), QStringLiteral("2 SOUR @S1@"), QStringLiteral("3 PAGE Reg. 12")}},
        {"a suffix after the surname", {QStringLiteral("1 NAME /William/ I")}},
        {"the other suffix", {QStringLiteral("1 NAME /Keku'i'apoiwa/I")}},
        {"a NAME typed aka stays a NAME", {QStringLiteral("1 NAME Hotspur"), QStringLiteral("2 TYPE aka")}},
        {"an ALIA stays an ALIA", {QStringLiteral("1 ALIA Johnny")}},
        {"the source's title", {QStringLiteral("1 TITL Hawaii State Archives")}},
    };
    for (const LineCase& c : cases)
        EXPECT_TRUE(holdsBlock(lines, c.block)) << c.what << '\n' << text(lines);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 NAME Mary"))).size(), 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("1 ALIA Hotspur")).isEmpty());
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^2 GIVN I$"))).isEmpty()) << text(lines);
}

TEST_F(GedcomContent, OccupationOnceAndDescriptionAsPlainText)
{
    // A US desktop program's person: an occupation with its citation, an
    // empty one, another with an employer; height and weight of its own.
    load("0 @S1@ SOUR\n1 TITL Census 1900\n"
         "0 @I1@ INDI\n1 NAME Ed /Stone/\n1 OCCU Mason\n2 DATE 1900\n2 SOUR @S1@\n3 PAGE Sheet 4\n"
         "1 OCCU\n1 OCCU Clerk\n2 AGNC City Bank\n"
         "1 _HEIG 5 ft. 7 in.\n1 _WEIG 145 lb. 0 oz.\n");
    expectRows({
        {"each occupation is one fact",
         "SELECT COALESCE(F.VALUE_TEXT, '') FROM PERS_FACT F JOIN FACT_TYPE T ON T.FACT_TYPE_ID = F.FACT_TYPE_ID "
         "WHERE T.FACT_TYPE_CODE = 'OCCU' ORDER BY F.PERS_FACT_ID",
         {QStringLiteral("Mason"), QString(), QStringLiteral("Clerk")}},
        {"only the employer makes an event, which holds it alone",
         "SELECT E.NOTES || '|' || V.VALUE_TEXT || '|' || (SELECT COUNT(*) FROM PERS_EVEN_SOUR S WHERE S.PERS_EVEN_ID = E.PERS_EVEN_ID) "
         "FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID JOIN PERS_EVEN_VALUE V ON V.PERS_EVEN_ID = E.PERS_EVEN_ID "
         "WHERE T.GED_CODE = 'OCCU'",
         {QStringLiteral("Clerk|City Bank|0")}},
        {"one citation", "SELECT COUNT(*) FROM PERS_FACT_SOUR", {QStringLiteral("1")}},
        {"height and weight",
         "SELECT T.FACT_TYPE_CODE || '|' || F.VALUE_TEXT FROM PERS_FACT F JOIN FACT_TYPE T ON T.FACT_TYPE_ID = F.FACT_TYPE_ID "
         "WHERE T.FACT_TYPE_CODE IN ('HEIGHT', 'WEIGHT') ORDER BY 1",
         {QStringLiteral("HEIGHT|5 ft. 7 in."), QStringLiteral("WEIGHT|145 lb. 0 oz.")}},
    });
    const QStringList lines = exportTarget(QStringLiteral("occupation.ged"));
    // The one with an employer leaves with the events, as one line.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 OCCU"))),
              (QStringList{QStringLiteral("1 OCCU Clerk"), QStringLiteral("1 OCCU Mason"), QStringLiteral("1 OCCU")}))
        << text(lines);
    EXPECT_EQ(lines.filter(QStringLiteral("PAGE Sheet 4")).size(), 1);
    for (const char* line : {"2 AGNC City Bank", "1 _HEIG 5 ft. 7 in.", "1 _WEIG 145 lb. 0 oz."})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << '\n' << text(lines);
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("DSCR|DESC>"))).isEmpty()) << text(lines);

    // Our own file brings back the same rows.
    QFile again(dir->file(QStringLiteral("occupation.ged")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(again.readAll(), nullptr, QStringLiteral("Again")).ok);
    EXPECT_EQ(count(QStringLiteral("PERS_FACT")), 5);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 1);
    EXPECT_EQ(count(QStringLiteral("PERS_FACT_SOUR")), 1);
}

TEST_F(GedcomContent, ExportAddsNoFalseIdsAndKeepsLinksAndTranscripts)
{
    // A web service's desktop builder: citations with web links and record
    // ids, media with transcriptions (the picture beside the file).
    QImage census(4, 4, QImage::Format_RGB32);
    census.fill(Qt::gray);
    ASSERT_TRUE(census.save(dir->file(QStringLiteral("census.jpg"))));
    load("0 @S1@ SOUR\n1 TITL 1900 Census\n"
         "0 @M1@ OBJE\n1 FILE census.jpg\n2 FORM jpg\n1 _TEXT Ed Stone, head, 34, mason\n"
         "0 @I1@ INDI\n1 NAME Ed /Stone/\n1 BIRT\n2 DATE 1866\n2 SOUR @S1@\n3 PAGE Sheet 4\n"
         "3 _LINK https://records.example.org/1900/4\n3 FSID K2L9-XQ1\n1 FSID LZ12-ABC\n1 OBJE @M1@\n"
         "0 @I2@ INDI\n1 NAME Ann /Stone/\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n");
    expectRows({
        {"the link and the record id in the citation's note", "SELECT REPLACE(NOTES, char(10), '/') FROM PERS_EVEN_SOUR",
         {QStringLiteral("https://records.example.org/1900/4/FSID K2L9-XQ1")}},
        // The project has no field for a transcription: it is kept as the
        // file's line, and the document's notes stay the file's notes.
        {"the transcription kept as the file wrote it", "SELECT REC_KIND || '|' || HOLDER || '|' || LINES FROM GEDCOM_LINES",
         {QStringLiteral("OBJE||1 _TEXT Ed Stone, head, 34, mason")}},
        {"the person's id at the online tree",
         "SELECT T.FACT_TYPE_NAME || '|' || F.VALUE_TEXT FROM PERS_FACT F JOIN FACT_TYPE T ON T.FACT_TYPE_ID = F.FACT_TYPE_ID",
         {QStringLiteral("FamilySearch ID|LZ12-ABC")}},
    });
    const QStringList lines = exportTarget(QStringLiteral("ids.ged"));
    // Every "_UID" is an id of its own: 32 hexadecimal digits, none twice.
    const QStringList uids = lines.filter(QRegularExpression(QStringLiteral("^\\d _UID ")));
    ASSERT_FALSE(uids.isEmpty());
    QSet<QString> seen;
    for (const QString& l : uids) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d _UID [0-9A-F]{32}$")).match(l).hasMatch()) << l.toStdString();
        EXPECT_FALSE(seen.contains(l.mid(7))) << l.toStdString();
        seen.insert(l.mid(7));
    }
    // The record keys the writer is asked for stay; a family the file gave
    // no children gets no count of none.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 RIN \\d+$"))).size(), 4);
    EXPECT_TRUE(lines.filter(QStringLiteral("1 NCHI")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("_MIDN")).isEmpty()) << text(lines);
    EXPECT_TRUE(holdsBlock(lines, {QStringLiteral("3 PAGE Sheet 4"), QStringLiteral("3 NOTE FSID K2L9-XQ1"),
                                   QStringLiteral("3 _LINK https://records.example.org/1900/4")}))
        << text(lines);
    EXPECT_TRUE(holdsBlock(lines, {QStringLiteral("1 FACT LZ12-ABC"), QStringLiteral("2 TYPE FamilySearch ID")})) << text(lines);

    // Exported twice, the ids are the same: they belong to the records.
    EXPECT_EQ(exportTarget(QStringLiteral("ids-again.ged")).filter(QRegularExpression(QStringLiteral("^\\d _UID "))), uids);
}

} // namespace

} // namespace kl::test
