// A file of another program keeps every word and record on import, and what
// the program writes of it comes back the same; living persons, the family
// row's marriage and divorce, residences and descriptions as a genealogist
// means them.
#include "ImportFixture.h"

#include "database/persons/LivingPersons.h"
#include "exchange/export/ExportGedcom.h"
#include "support/GedcomCheck.h"

#include <QDate>
#include <QRegularExpression>

namespace kl::test {

namespace {

class ForeignGedcom : public ImportFixture {
public:
    // The fixture copied into the test's folder with one of its two media
    // files beside it (the other stays missing).
    gedcom::ImportResult importFixture()
    {
        QFile f(fixturesDir() + QStringLiteral("/gedcom/another-program.ged"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        write(QStringLiteral("letter.pdf"), QByteArrayLiteral("%PDF-1.4\n%%EOF\n"));
        return import(f.readAll());
    }
    qint64 person(const char* givn)
    {
        return scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = ?"), {{{}, QString::fromUtf8(givn)}}).toLongLong();
    }
    QString dateOf(const QVariant& id)
    {
        return scalar(QStringLiteral("SELECT Y1 FROM DATES WHERE DATE_ID = ?"), {{{}, id}}).toString();
    }
    QString placeOf(const QVariant& id)
    {
        return scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}}).toString();
    }
    QString exportTarget(const QString& name) { return exportFile(name); }
};

QString readText(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST_F(ForeignGedcom, KeepsEveryWordAndRecord)
{
    const gedcom::ImportResult r = importFixture();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Given names of several words keep every word.
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, MIDN, SURN FROM PERS ORDER BY PERS_ID")),
              (QStringList{QStringLiteral("George|Henry, Jr.|Walker"), QStringLiteral("Mary|Grace Elizabeth|Holt"),
                           QStringLiteral("Ann||Walker")}));
    const qint64 george = person("George");
    // A name of kind "Other".
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_ID, GIVN FROM PERS_NAME WHERE PERS_ID = %1").arg(george)),
              QStringList{QStringLiteral("6|Georgie")});
    // The residence: an event at the city in its state and country, the
    // street as its address text.
    const QStringList residence = rows(QStringLiteral("SELECT E.NOTES, P.LONG_NAME, PP.LONG_NAME, PPP.LONG_NAME FROM PERS_EVEN E "
                                                      "JOIN PLACE P ON P.PLACE_ID = E.PLACE_ID JOIN PLACE PP ON PP.PLACE_ID = "
                                                      "P.PARENT_ID JOIN PLACE PPP ON PPP.PLACE_ID = PP.PARENT_ID "
                                                      "WHERE E.EVEN_TYPE_ID = 23 AND E.PERS_ID = %1")
                                                   .arg(george));
    EXPECT_EQ(residence, QStringList{QStringLiteral("12 Harbour Street|Springfield|Illinois|USA")});
    // The description and the web address in the fact types of that meaning.
    EXPECT_EQ(rows(QStringLiteral("SELECT T.FACT_TYPE_CODE, COALESCE(F.VALUE_TEXT, F.VALUE_MEMO) FROM PERS_FACT F JOIN FACT_TYPE T "
                                  "ON T.FACT_TYPE_ID = F.FACT_TYPE_ID WHERE F.PERS_ID = %1 ORDER BY T.FACT_TYPE_CODE")
                       .arg(george)),
              (QStringList{QStringLiteral("DSCR|Tall, weathered"), QStringLiteral("OCCU|Cooper"),
                           QStringLiteral("WWW|https://example.org/george")}));
    // The marriage of the person alone stays his.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 83 AND PERS_ID = %1 AND PERS_ID2 IS NULL")
                       .arg(george)),
              QStringList{QStringLiteral("1")});
    // Both media records are documents; the missing file keeps its name
    // and extension, so that it is listed.
    EXPECT_EQ(rows(QStringLiteral("SELECT DOC_NAME, FILE_NAME, FILE_EXT, FILE_PATH <> '' FROM DOC ORDER BY DOC_ID")),
              (QStringList{QStringLiteral("George at the harbour|portrait-missing.jpg|jpg|0"),
                           QStringLiteral("A letter|letter.pdf|pdf|1")}));
    EXPECT_EQ(count(QStringLiteral("PERS_DOC")), 2);
    // The call number, a citation without a quality, the record's own change time.
    EXPECT_EQ(rows(QStringLiteral("SELECT SOUR_NAME, CALL_NUMBER FROM SOUR")),
              QStringList{QStringLiteral("Parish register of Salem|MS-1751-04")});
    EXPECT_EQ(rows(QStringLiteral("SELECT PAGE, QUAY FROM PERS_SOUR")), QStringList{QStringLiteral("p. 12|<null>")});
    EXPECT_EQ(rows(QStringLiteral("SELECT QUAY FROM FAM_SOUR")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT MODIFY_DATE FROM PERS WHERE PERS_ID = %1").arg(george)).toString(),
              QStringLiteral("2001-03-05 10:11:12"));
    // Nothing of it is listed as not imported.
    EXPECT_EQ(r.lines.filter(QStringLiteral("FAMILYTOOL"), Qt::CaseInsensitive), QStringList());
}

TEST_F(ForeignGedcom, WhatTheProgramWritesOfItComesBack)
{
    ASSERT_TRUE(importFixture().ok);
    const QString file = exportTarget(QStringLiteral("again.ged"));
    EXPECT_EQ(gedcomCheckFile(file), QStringList());
    const QString text = readText(file);
    // Single blanks, no QUAY made up, each record's own change date, the
    // marriage of one person as an event of his, the names as they came
    // (no part added) and the media records.
    EXPECT_TRUE(text.contains(QStringLiteral("1 NAME George Henry, Jr. /Walker/\r\n2 GIVN George Henry, Jr.\r\n2 SURN Walker\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 NAME Ann /Walker/\r\n1 SEX")));
    EXPECT_FALSE(text.contains(QStringLiteral("  ")));
    EXPECT_FALSE(text.contains(QStringLiteral(" \r\n")));
    EXPECT_EQ(text.count(QStringLiteral("QUAY")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("1 CHAN\r\n2 DATE 5 MAR 2001\r\n3 TIME 10:11:12\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 CHAN\r\n2 DATE 7 APR 2002\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 NAME Georgie /Walker/\r\n2 TYPE Other\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("2 TYPE Marriage\r\n2 DATE 1750\r\n")));
    // The media record whose file was missing at import leaves as the file
    // wrote it, beside the one whose file was copied.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\r\n0 @O[0-9]+@ OBJE\r\n"))), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("2 CALN MS-1751-04")));
    // Nothing was copied: no media folder.
    EXPECT_TRUE(QFileInfo(exchange::gedcomMediaFolder(file)).exists()); // the letter
    const QString bare = dir->file(QStringLiteral("bare.ged"));
    target.exec(QStringLiteral("DELETE FROM DOC"));
    exportTarget(QStringLiteral("bare.ged"));
    EXPECT_FALSE(QFileInfo::exists(exchange::gedcomMediaFolder(bare)));
}

TEST_F(ForeignGedcom, PersonsWhoCannotBeLivingAreNot)
{
    const int year = QDate::currentDate().year();
    struct Case {
        const char* events;
        int living;
    };
    const QByteArray old = QByteArray::number(year - 111), recent = QByteArray::number(year - 109);
    const Case cases[] = {
        {"", 1},
        {"1 DEAT\n", 0},
        {"1 DEAT Y\n", 0},
        {"1 BURI\n2 PLAC Salem\n", 0},
        {"1 CREM\n", 0},
        {"1 BIRT\n2 DATE 1727\n", 0},
        {"1 BIRT\n2 DATE BEF 1850\n", 0},
        {"1 BIRT\n2 DATE abt 1850\n", 0},
        {"1 BIRT\n2 DATE ABT 1850\n", 0},
        {"1 BIRT\n2 DATE AFT 1850\n", 0},
        {"1 BIRT\n2 DATE EST 1850\n", 0},
        {"1 BIRT\n2 DATE BET 1850 AND 1860\n", 0},
        {"1 BIRT\n2 DATE FROM 1850 TO 1860\n", 0},
        {"1 BIRT\n2 DATE ABT 1990\n", 1},
        {"1 CENS\n2 DATE 1880\n", 0},   // first dated long ago, no birth
        {"1 BIRT\n2 DATE 1990\n", 1},
        {"1 BIRT\n2 DATE %RECENT%\n", 1},
        {"1 BIRT\n2 DATE %OLD%\n", 0},
        {"1 BIRT\n2 PLAC Salem\n", 1}, // no date at all
    };
    QByteArray body;
    int n = 0;
    for (const Case& c : cases) {
        QByteArray events(c.events);
        events.replace("%OLD%", old).replace("%RECENT%", recent);
        ++n;
        body += "0 @I" + QByteArray::number(n) + "@ INDI\n1 NAME P" + QByteArray::number(n) + " /X/\n" + events;
    }
    ASSERT_TRUE(import(ged(body.constData())).ok);
    n = 0;
    for (const Case& c : cases) {
        ++n;
        EXPECT_EQ(scalar(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE GIVN = ?"), {{{}, QStringLiteral("P%1").arg(n)}}).toInt(),
                  c.living)
            << c.events;
    }
    // The import checked every person of its new project: opening it asks
    // nothing more.
    EXPECT_TRUE(livingChecked(target));
    // A project imported before: the same rule, once asked for, changes only
    // those persons.
    target.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'LIVING_CHECKED'"));
    target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 1"));
    EXPECT_EQ(countNotLiving(target, year), 14);
    EXPECT_EQ(markNotLiving(target, year), 14);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE IS_LIFE = 1")).toInt(), 5);
    EXPECT_FALSE(livingChecked(target));
    setLivingChecked(target);
    EXPECT_TRUE(livingChecked(target));
    // A project checked before relatives' dates were read is asked once more.
    target.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = '1' WHERE PARAM_NAME = 'LIVING_CHECKED'"));
    EXPECT_FALSE(livingChecked(target));
}

// A medieval king's undated wife, children and grandchildren are not living;
// the undated parents of a man born in 1990 are.
TEST_F(ForeignGedcom, UndatedPersonsAreLivingOnlyWhenTheirRelativesDatesAllowIt)
{
    ASSERT_TRUE(import(ged("0 @K@ INDI\n1 NAME Edward /Plantagenet/\n1 SEX M\n1 BIRT\n2 DATE 17 JUN 1239\n"
                           "0 @Q@ INDI\n1 NAME Eleanor /of Castile/\n1 SEX F\n"
                           "0 @S@ INDI\n1 NAME Edward /of Caernarfon/\n1 SEX M\n"
                           "0 @G@ INDI\n1 NAME Edward /of Windsor/\n1 SEX M\n"
                           "0 @F@ INDI\n1 NAME John /Walker/\n1 SEX M\n"
                           "0 @M@ INDI\n1 NAME Mary /Walker/\n1 SEX F\n"
                           "0 @Y@ INDI\n1 NAME Tom /Walker/\n1 SEX M\n1 BIRT\n2 DATE 1990\n"
                           "0 @F1@ FAM\n1 HUSB @K@\n1 WIFE @Q@\n1 CHIL @S@\n"
                           "0 @F2@ FAM\n1 HUSB @S@\n1 CHIL @G@\n"
                           "0 @F3@ FAM\n1 HUSB @F@\n1 WIFE @M@\n1 CHIL @Y@\n"))
                    .ok);
    QStringList living;
    for (const QString& r : rows(QStringLiteral("SELECT GIVN || ' ' || SURN FROM PERS WHERE IS_LIFE <> 0 ORDER BY PERS_ID")))
        living << r;
    EXPECT_EQ(living, (QStringList{QStringLiteral("John Walker"), QStringLiteral("Mary Walker"), QStringLiteral("Tom Walker")}));
}

// Dates kept as their text only (typed before such texts were read, or
// written so by another program): a qualified date or a range counts by its
// year, as a plain date does.
TEST_F(ForeignGedcom, QualifiedDatesKeptAsTextCountByTheirYear)
{
    const int year = QDate::currentDate().year();
    struct Case {
        const char* text;
        bool onBirth;
        int living;
    };
    const Case cases[] = {
        {"abt 1850", true, 0},         {"Abt. 1850", true, 0},  {"bef 1850", true, 0},
        {"aft 1850", false, 0},        {"between 1840 and 1850", true, 0}, {"from 1840 to 1850", false, 0},
        {"около 1850", true, 0},       {"abt 1990", true, 1},   {"весной", true, 1},
        {"", true, 1},
    };
    QByteArray body;
    for (int n = 1; n <= static_cast<int>(std::size(cases)); ++n)
        body += "0 @I" + QByteArray::number(n) + "@ INDI\n1 NAME P" + QByteArray::number(n) + " /X/\n1 GRAD\n";
    ASSERT_TRUE(import(ged(body.constData())).ok);
    int n = 0;
    for (const Case& c : cases) {
        const QString givn = QStringLiteral("P%1").arg(++n);
        target.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                                   "VALUES (0, 0, -1, -1, -1, -1, -1, -1, -1, -1, ?)"),
                    {{{}, QString::fromUtf8(c.text)}});
        const qint64 date = target.lastInsertId();
        if (c.onBirth)
            target.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE GIVN = ?"), {{{}, date}, {{}, givn}});
        else
            target.exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ? WHERE PERS_ID = (SELECT PERS_ID FROM PERS WHERE GIVN = ?)"),
                        {{{}, date}, {{}, givn}});
    }
    target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 1"));
    EXPECT_EQ(countNotLiving(target, year), 7);
    EXPECT_EQ(markNotLiving(target, year), 7);
    n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(scalar(QStringLiteral("SELECT IS_LIFE FROM PERS WHERE GIVN = ?"), {{{}, QStringLiteral("P%1").arg(++n)}}).toInt(),
                  c.living)
            << c.text;
    // Only the persons from a given one on.
    target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 1"));
    const qint64 fourth = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'P4'")).toLongLong();
    EXPECT_EQ(markNotLiving(target, year, fourth), 4);
}

TEST_F(ForeignGedcom, FamilyRowFollowsItsMarriageAndDivorce)
{
    struct Case {
        const char* events;
        const char* expected; // TYPE_ID|start year|start place|IS_RAZVOD|divorce year
    };
    const Case cases[] = {
        {"", "1|||0|"},
        {"1 MARR\n2 DATE 1751\n2 PLAC Salem\n", "1|1751|Salem|0|"},
        {"1 MARR\n2 PLAC Salem\n", "1||Salem|0|"},
        {"1 _CIVIL\n2 DATE 1920\n", "2|1920||0|"},
        {"1 MARR\n2 DATE 1751\n1 MARR\n2 DATE 1760\n", "1|1751||0|"},
        {"1 MARR\n2 DATE 1751\n1 DIV\n2 DATE 1770\n", "1|1751||1|1770"},
        {"1 EVEN\n2 TYPE Marriage\n2 DATE 1755\n", "1|1755||0|"},
        {"1 ENGA\n2 DATE 1750\n", "1|||0|"},
        {"1 DIV\n", "1|||1|"},
        {"1 DIV Y\n", "1|||1|"},
        {"1 DIV N\n", "1|||0|"},
        {"1 DIV NO\n", "1|||0|"},
        {"1 MARR\n2 DATE 1751\n1 DIV n\n", "1|1751||0|"},
    };
    for (const Case& c : cases) {
        const QByteArray body = QByteArray("0 @I1@ INDI\n1 NAME A /B/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME C /D/\n1 SEX F\n"
                                           "1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n")
                                + c.events;
        ASSERT_TRUE(import(ged(body.constData()), nullptr, QStringLiteral("Fam%1").arg(&c - cases)).ok);
        const QStringList got = rows(QStringLiteral("SELECT F.TYPE_ID, COALESCE(DS.Y1, ''), COALESCE(PS.LONG_NAME, ''), F.IS_RAZVOD, "
                                                    "COALESCE(DR.Y1, '') FROM FAM F LEFT JOIN DATES DS ON DS.DATE_ID = "
                                                    "F.DATE_START_ID LEFT JOIN PLACE PS ON PS.PLACE_ID = F.PLACE_START_ID "
                                                    "LEFT JOIN DATES DR ON DR.DATE_ID = F.DATE_RAZ_ID"));
        EXPECT_EQ(got, QStringList{QString::fromLatin1(c.expected)}) << c.events;
    }
}

// PAF writes "1 DIV N" for a couple not divorced: no divorce, and the
// export says nothing the file did not.
TEST_F(ForeignGedcom, NotDivorcedIsNoDivorce)
{
    QFile f(fixturesDir() + QStringLiteral("/gedcom/paf-not-divorced.ged"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(f.readAll()).ok);
    // Only the third couple, "1 DIV Y", is divorced.
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN, F.IS_RAZVOD FROM FAM F JOIN PERS P ON P.PERS_ID = F.PERS1_ID ORDER BY F.FAM_ID")),
              (QStringList{QStringLiteral("Frederick|0"), QStringLiteral("Christian|0"), QStringLiteral("Harald|1")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE EVEN_TYPE_ID = 85")).toInt(), 1);
    const QString exported = readText(exportTarget(QStringLiteral("not-divorced.ged")));
    QStringList divorces;
    for (const QString& line : exported.split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("1 DIV")))
            divorces << line;
    // The divorce read and, where the file's own lines are kept, "1 DIV N"
    // as it came; never a divorce for a couple the file says is together.
    divorces.removeAll(QStringLiteral("1 DIV N"));
    divorces.removeAll(QStringLiteral("1 DIV no"));
    EXPECT_EQ(divorces.size(), 1) << divorces.join(u'/').toStdString();
}

} // namespace kl::test
