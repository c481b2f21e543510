// GEDCOM 7.0 files, as current programs write them, read by the 7.0 grammar:
// shared notes reach every record that points at them, a pointer to "@VOID@"
// links no one, and the finish list says which version was read.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "exchange/import/Gedcom7Rows.h"
#include "support/ProjectFixture.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

QByteArray fixture(const char* name)
{
    QFile f(fixturesDir() + QStringLiteral("/gedcom7/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class Gedcom7Import : public ImportFixture {};

TEST_F(Gedcom7Import, SharedNotesReachEveryHolderAndVoidLinksNoOne)
{
    const QByteArray file = fixture("shared-notes-void.ged");
    ASSERT_FALSE(file.isEmpty());
    const gedcom::ImportResult r = import(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString note = QStringLiteral("The Smith family Bible records this.");
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SURN, REPLACE(REPLACE(COALESCE(NOTES, ''), char(13), ''), char(10), ' ') FROM PERS "
                                  "ORDER BY PERS_ID")),
              (QStringList{QStringLiteral("John|Smith|") + note, QStringLiteral("Mary|Jones|") + note,
                           QStringLiteral("Ann|Smith|")}));
    // Mary's second family has no husband; her remarriage to John is a
    // family of its own.
    QStringList families = rows(QStringLiteral("SELECT COALESCE(H.GIVN, ''), W.GIVN, REPLACE(REPLACE(COALESCE(F.NOTES, ''), char(13), ''), char(10), ' ') FROM FAM F "
                                               "LEFT JOIN PERS H ON H.PERS_ID = F.PERS1_ID LEFT JOIN PERS W ON W.PERS_ID = F.PERS2_ID"));
    families.sort();
    EXPECT_EQ(families, (QStringList{QStringLiteral("John|Mary|"), QStringLiteral("John|Mary|") + note, QStringLiteral("|Mary|")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN FROM CHILD C JOIN PERS P ON P.PERS_ID = C.PERS_ID")),
              QStringList{QStringLiteral("Ann")});
    // The version read is told on the finish page, apart from the list of
    // what was not imported.
    EXPECT_EQ(r.gedcomVersion, QStringLiteral("7.0"));
    EXPECT_FALSE(r.lines.contains(gedcom::gedcomVersionLine(QStringLiteral("7.0")))) << r.lines.join(QLatin1Char('\n')).toStdString();
    // Nothing is listed as a pointer to a record the file does not define.
    EXPECT_EQ(r.lines.filter(QStringLiteral("VOID")), QStringList()) << r.lines.join(QLatin1Char('\n')).toStdString();

    // Out as 5.5.1: the shared note with each of its holders; three
    // families; no one named VOID.
    const QStringList out = exportTarget(QStringLiteral("out.ged"));
    for (const QString& holder : {QStringLiteral("1 NAME John /Smith/"), QStringLiteral("1 NAME Mary /Jones/")})
        EXPECT_TRUE(holdsBlock(gedcomRecordHolding(out, holder),
                               {QStringLiteral("1 NOTE The Smith family Bible"), QStringLiteral("2 CONT records this.")}))
            << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.filter(QStringLiteral("1 NOTE The Smith family Bible")).size(), 3) << out.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(out.filter(QRegularExpression(QStringLiteral("^0 @\\w+@ FAM$"))).size(), 3);
    EXPECT_EQ(out.filter(QStringLiteral("VOID")), QStringList());
}

// What 7.0 holds and the project has no place for (identifiers of other
// sites, translations, phrases, sort dates, recorded absences, a residence's
// text) comes back at its place in the 5.5.1 export.
TEST_F(Gedcom7Import, StructuresWithoutAPlaceComeBackAtTheirPlace)
{
    const QByteArray file = fixture("structures.ged");
    ASSERT_FALSE(file.isEmpty());
    const gedcom::ImportResult r = import(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(count(QStringLiteral("PERS")), 2);
    QFile out(exportFile(QStringLiteral("out.ged"), false));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    QStringList exported = QString::fromUtf8(out.readAll().mid(3)).split(QStringLiteral("\r\n"));
    const QStringList original = QString::fromUtf8(file).split(QLatin1Char('\n'));
    const QStringList tags = {QStringLiteral("EXID"), QStringLiteral("TRAN"), QStringLiteral("PHRASE"), QStringLiteral("SDATE"),
                              QStringLiteral("NO"), QStringLiteral("ALIA")};
    // 5.5.1 has none of these tags but ALIA: each leaves as its extension
    // ("_EXID"), and none as the tag itself.
    static const QRegularExpression kSeven(QStringLiteral("^(\\d+) (EXID|TRAN|PHRASE|SDATE|NO)( |$)"));
    static const QRegularExpression kMoved(QStringLiteral("^(\\d+) _(EXID|TRAN|PHRASE|SDATE|NO)( |$)"));
    EXPECT_EQ(exported.filter(kSeven), QStringList());
    exported.replaceInStrings(kMoved, QStringLiteral("\\1 \\2\\3"));
    EXPECT_EQ(placedLines(exported, tags), placedLines(original, tags)) << exported.join(QLatin1Char('\n')).toStdString();
}

// The rules 7.0 reads by that 5.5.1 does not: extension tags that the header's
// schema maps to a documented tag are that tag; "@@" is an "@" only at the
// start of a text; CONC joins nothing; a pointer to no one keeps its PHRASE
// at its holder; "SEX X" and a residence's text stay with their person.
TEST_F(Gedcom7Import, TheSevenRulesHoldWhereFiveFiveOneReadsOtherwise)
{
    const QByteArray file = fixture("rules.ged");
    ASSERT_FALSE(file.isEmpty());
    const gedcom::ImportResult r = import(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const auto flat = [](const char* column) {
        return QStringLiteral("REPLACE(REPLACE(COALESCE(%1, ''), char(13), ''), char(10), '/')").arg(QLatin1String(column));
    };
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SEX, %1 FROM PERS ORDER BY PERS_ID").arg(flat("NOTES"))),
              (QStringList{QStringLiteral("Alex|N|Mail to a@@b.org/@ not a pointer"), QStringLiteral("Beth|F|@home")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM FAM").arg(flat("NOTES"))), QStringList{QStringLiteral("First line")});
    // No one is the husband, and no one was made for him.
    EXPECT_EQ(count(QStringLiteral("PERS")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE PERS1_ID > 0 AND PERS2_ID > 0")).toInt(), 0);
    EXPECT_EQ(r.lines.filter(QStringLiteral("VOID")), QStringList()) << r.lines.join(QLatin1Char('\n')).toStdString();

    // The kept lines: the pointer to no one with its phrase, the sex, the
    // continuation 7.0 does not have, the extension tag no schema entry maps.
    const QString kept = rows(QStringLiteral("SELECT LINES FROM GEDCOM_LINES")).join(QLatin1Char('\n'));
    for (const char* line : {"1 HUSB @VOID:0@\n2 PHRASE Unknown father", "1 SEX X", "2 CONC no join", "1 _OWNTAG own text"})
        EXPECT_TRUE(kept.contains(QString::fromUtf8(line))) << line << "\n" << kept.toStdString();

    // Out as 5.5.1: the mapped tag as the documented one, the residence with
    // its text, the person's own lines at their place; 5.5.1 has no one to
    // point at.
    QFile out(exportFile(QStringLiteral("out.ged"), false));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QStringList exported = QString::fromUtf8(out.readAll().mid(3)).split(QStringLiteral("\r\n"));
    const QStringList alex = gedcomRecordHolding(exported, QStringLiteral("1 NAME Alex /Morgan/"));
    const qsizetype baptism = alex.indexOf(QStringLiteral("1 BAPM"));
    ASSERT_GE(baptism, 0) << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alex.mid(baptism + 1, 3).contains(QStringLiteral("2 DATE 1 MAY 1901"))) << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(exported.filter(QStringLiteral("_BAPT")), QStringList());
    // One sex line, which a 5.5.1 reader takes as unknown and which comes
    // back as X.
    EXPECT_EQ(alex.filter(QRegularExpression(QStringLiteral("^1 SEX "))), QStringList{QStringLiteral("1 SEX X")})
        << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alex.contains(QStringLiteral("1 _OWNTAG own text"))) << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(alex.filter(QStringLiteral("12 Market Street")).size(), 1) << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(exported.filter(QStringLiteral("VOID")), QStringList());
    EXPECT_EQ(exported.filter(QStringLiteral("Unknown father")), QStringList());

    // Read again and written again: still the one line.
    QFile again(exportFile(QStringLiteral("out.ged"), false));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const gedcom::ImportResult back = import(again.readAll(), nullptr, QStringLiteral("Again"));
    ASSERT_TRUE(back.ok) << back.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT SEX FROM PERS WHERE GIVN = 'Alex'")), QStringList{QStringLiteral("N")});
    QFile twice(exportFile(QStringLiteral("twice.ged"), false));
    ASSERT_TRUE(twice.open(QIODevice::ReadOnly));
    const QStringList alexAgain = gedcomRecordHolding(QString::fromUtf8(twice.readAll().mid(3)).split(QStringLiteral("\r\n")),
                                                      QStringLiteral("1 NAME Alex /Morgan/"));
    EXPECT_EQ(alexAgain.filter(QRegularExpression(QStringLiteral("^1 SEX "))), QStringList{QStringLiteral("1 SEX X")})
        << alexAgain.join(QLatin1Char('\n')).toStdString();
}

// A 5.5.1 file is read as before: its "2 VERS" says nothing of 7.0.
TEST(Gedcom7Version, ReadFromTheGedcStructureOnly)
{
    using gedcom::GedcomRow;
    const auto header = [](const char* sourVers, const char* gedcVers) {
        static QString texts[2];
        texts[0] = QString::fromLatin1(sourVers);
        texts[1] = QString::fromLatin1(gedcVers);
        return std::vector<GedcomRow>{{1, 0, u"HEAD", {}, {}}, {2, 1, u"SOUR", {}, u"X"}, {3, 2, u"VERS", {}, texts[0]},
                                      {4, 1, u"GEDC", {}, {}}, {5, 2, u"VERS", {}, texts[1]}};
    };
    struct Case {
        const char* sour;
        const char* gedc;
        bool seven;
    };
    for (const Case& c : {Case{"7.0", "5.5.1", false}, Case{"1", "7.0", true}, Case{"1", "7.0.14", true},
                          Case{"1", "7.01", false}, Case{"1", "5.5", false}}) {
        SCOPED_TRACE(c.gedc);
        EXPECT_EQ(gedcom::isGedcom7(gedcom::declaredGedcomVersion(header(c.sour, c.gedc))), c.seven);
    }
}

// A residence that 7.0 says by its text alone (no date, place or address)
// is a residence of the person, its text kept.
TEST_F(Gedcom7Import, AResidenceSaidByItsTextAloneIsKept)
{
    const QByteArray file = fixture("round-trip.ged");
    ASSERT_FALSE(file.isEmpty());
    ASSERT_TRUE(import(file).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN, E.NOTES FROM PERS_EVEN E JOIN PERS P ON P.PERS_ID = E.PERS_ID "
                                  "WHERE E.NOTES LIKE '%Harbour%'")),
              QStringList{QStringLiteral("Alex|Flat 4, Harbour Road")});
}

// Hostile family records of a 7.0 file around the rule that a couple's
// second family keeps its own events: the import finishes, and every
// marriage line leaves the 7.0 export as often as it came, with its date.
TEST_F(Gedcom7Import, HostileCouplesLoseAndInventNoMarriage)
{
    const QByteArray head = "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 NAME A /B/\n0 @I2@ INDI\n1 NAME C /D/\n";
    struct Case {
        const char* what;
        QByteArray families;
    };
    const Case cases[] = {
        {"one person as both partners, twice",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I1@\n1 MARR\n2 DATE 1901\n0 @F2@ FAM\n1 HUSB @I1@\n1 WIFE @I1@\n1 MARR\n2 DATE 1902\n"},
        {"no one on both sides, twice",
         "0 @F1@ FAM\n1 HUSB @VOID@\n1 WIFE @VOID@\n1 MARR\n2 DATE 1901\n0 @F2@ FAM\n1 HUSB @VOID@\n1 WIFE @VOID@\n1 MARR\n2 DATE 1902\n"},
        {"partners the file does not define",
         "0 @F1@ FAM\n1 HUSB @X9@\n1 WIFE @I2@\n1 MARR\n2 DATE 1901\n0 @F2@ FAM\n1 HUSB @X9@\n1 WIFE @I2@\n1 MARR\n2 DATE 1902\n"},
        {"the couple named in another case and with a second husband line",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1901\n0 @F2@ FAM\n1 HUSB @i1@\n1 HUSB @I2@\n1 WIFE @i2@\n"
         "1 MARR\n2 DATE 1902\n1 DIV\n2 DATE 1903\n"},
        {"the second record before the partners' lines",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1901\n0 @F2@ FAM\n1 MARR\n2 DATE 1902\n1 HUSB @I1@\n1 WIFE @I2@\n"},
        {"a family defined twice",
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1901\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1902\n"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = head + c.families + "0 TRLR\n";
        const gedcom::ImportResult r = import(file, nullptr, QStringLiteral("Hostile%1").arg(++round));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        QFile out(exportFile(QStringLiteral("out7.ged"), false, true));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QStringList exported = QString::fromUtf8(out.readAll()).split(QStringLiteral("\r\n"));
        const QStringList original = QString::fromUtf8(file).split(QLatin1Char('\n'));
        // A family defined twice is the second definition, as every record.
        const QStringList kept = QString::fromUtf8(c.what) == QLatin1String("a family defined twice")
                                     ? QStringList{QStringLiteral("2 DATE 1902")}
                                     : original.filter(QRegularExpression(QStringLiteral("^2 DATE 19")));
        EXPECT_EQ(exported.filter(QRegularExpression(QStringLiteral("^2 DATE 19"))), kept) << exported.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace kl::test
