// The GEDCOM 7.0 export: a file valid by the 7.0 grammar (checked by the
// test's own reader of that grammar), that gives back what it was made from,
// read again as 7.0 or written as 5.5.1.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "exchange/Gedcom7Dates.h"
#include "support/Gedcom7Check.h"
#include "support/ProjectFixture.h"
#include "support/TableRows.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList linesOf(const QByteArray& file)
{
    QStringList lines = QString::fromUtf8(file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file)
                            .split(QRegularExpression(QStringLiteral("\r\n|\n")));
    lines.removeAll(QString());
    return lines;
}

// What the 7.0 structures keep, compared at their place.
const QStringList kSevenTags = {QStringLiteral("EXID"), QStringLiteral("TRAN"), QStringLiteral("PHRASE"),
                                QStringLiteral("SDATE"), QStringLiteral("NO"),   QStringLiteral("ALIA"),
                                QStringLiteral("HUSB"), QStringLiteral("WIFE"), QStringLiteral("CHIL")};

// The rows of every table but what each import writes of its own (the
// project's name, the time stamps, the submitter the file names).
std::map<QString, QStringList> projectRows(db::Connection& c)
{
    auto rows = tableRows(c, {QStringLiteral("CREATE_DATE"), QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE")});
    rows.erase(QStringLiteral("SUBMITTER"));
    rows[QStringLiteral("CONFIG")].removeIf([](const QString& r) { return r.contains(QLatin1String("'NAME'")); });
    return rows;
}

// The placed lines of persons and families, without the record numbers
// every export writes (RIN, an identifier of 7.0).
QStringList personLines(const QStringList& lines)
{
    QStringList out = placedLines(lines, kSevenTags);
    for (QString& l : out)
        l.replace(QRegularExpression(QStringLiteral("EXID:\\d+")), QStringLiteral("EXID"));
    out.removeIf([](const QString& l) {
        return !(l.startsWith(QLatin1String("INDI")) || l.startsWith(QLatin1String("FAM")))
               || l.contains(QRegularExpression(QStringLiteral("EXID \\d+$|terms/v7/RIN$")));
    });
    return out;
}

} // namespace

class Gedcom7Export : public ImportFixture {
public:
    QString export7(const QString& name, bool includeMedia = false)
    {
        const QString file = exportFile(name, includeMedia, true);
        EXPECT_EQ(gedcom7Check(readAll(file)), QStringList()) << readAll(file).toStdString();
        // For reading by hand or with other tools: KL_DUMP_GEDCOM=<folder>.
        if (qEnvironmentVariableIsSet("KL_DUMP_GEDCOM")) {
            const QString out = qEnvironmentVariable("KL_DUMP_GEDCOM") + QLatin1Char('/') + QFileInfo(target.path()).baseName()
                                + QLatin1Char('-') + name;
            QFile::remove(out);
            QFile::copy(file, out);
        }
        return file;
    }
};

// Each hand-written 7.0 file read and written again as 7.0: valid, and every
// structure at its place; shared notes as SNOTE records, the pointer to no
// one with its phrase.
TEST_F(Gedcom7Export, SevenFilesComeBackAsSeven)
{
    for (const char* name : {"rules.ged", "shared-notes-void.ged", "structures.ged"}) {
        SCOPED_TRACE(name);
        const QByteArray original = readAll(fixturesDir() + QStringLiteral("/gedcom7/") + QString::fromLatin1(name));
        ASSERT_FALSE(original.isEmpty());
        const gedcom::ImportResult r = import(original, nullptr, QString::fromLatin1(name));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QStringList out = linesOf(readAll(export7(QStringLiteral("out7.ged"))));
        const QStringList in = linesOf(original);
        EXPECT_EQ(personLines(out), personLines(in)) << out.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("2 VERS 7.0")));
    }
}

TEST_F(Gedcom7Export, SharedNotesVoidAndSexAreSevenStructures)
{
    ASSERT_TRUE(import(readAll(fixturesDir() + QStringLiteral("/gedcom7/shared-notes-void.ged"))).ok);
    QStringList out = linesOf(readAll(export7(QStringLiteral("a.ged"))));
    // One shared note, pointed at by its three holders.
    const QStringList notes = out.filter(QRegularExpression(QStringLiteral("^0 @\\w+@ SNOTE ")));
    ASSERT_EQ(notes.size(), 1) << out.join(QLatin1Char('\n')).toStdString();
    const QString xref = notes.front().section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(out.filter(QStringLiteral("1 SNOTE ") + xref).size(), 3);
    EXPECT_EQ(out.filter(QStringLiteral("NOTE The Smith")).size(), 1);
    EXPECT_TRUE(holdsBlock(out, {QStringLiteral("1 HUSB @VOID@"), QStringLiteral("2 PHRASE Unknown father")}))
        << out.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(import(readAll(fixturesDir() + QStringLiteral("/gedcom7/rules.ged")), nullptr, QStringLiteral("Rules")).ok);
    out = linesOf(readAll(export7(QStringLiteral("b.ged"))));
    const QStringList alex = gedcomRecordHolding(out, QStringLiteral("1 NAME Alex /Morgan/"));
    EXPECT_EQ(alex.filter(QRegularExpression(QStringLiteral("^1 SEX "))), QStringList{QStringLiteral("1 SEX X")});
    // "@" doubled only where it opens a payload; no CONC.
    EXPECT_TRUE(alex.contains(QStringLiteral("1 NOTE Mail to a@@b.org"))) << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alex.contains(QStringLiteral("2 CONT @@ not a pointer")));
    EXPECT_TRUE(out.contains(QStringLiteral("1 NOTE @@home")));
    EXPECT_EQ(out.filter(QStringLiteral("CONC")), QStringList());
    EXPECT_TRUE(out.contains(QStringLiteral("2 TAG _OWNTAG https://kinloom.example/gedcom/_OWNTAG")));
}

// A 5.5.1 file of another program through a project, 7.0 and a project
// again: every table as the same trip through 5.5.1 leaves it.
TEST_F(Gedcom7Export, FiveFiveOneThroughSevenKeepsEveryTable)
{
    for (const char* name : {"ansi-dual-dates.ged", "paf-qualifiers.ged", "ftm-style.ged", "scholar-odd-dates.ged",
                             "another-program.ged", "paf-style.ged"}) {
        SCOPED_TRACE(name);
        const QByteArray original = readAll(fixturesDir() + QStringLiteral("/gedcom/") + QString::fromLatin1(name));
        ASSERT_FALSE(original.isEmpty());
        ASSERT_TRUE(import(original, nullptr, QStringLiteral("First") + QString::fromLatin1(name)).ok);
        const QByteArray five = readAll(exportFile(QStringLiteral("five.ged"), false));
        const QByteArray seven = readAll(export7(QStringLiteral("seven.ged")));
        ASSERT_TRUE(import(five, nullptr, QStringLiteral("Five") + QString::fromLatin1(name)).ok);
        const auto first = projectRows(target);
        const gedcom::ImportResult again = import(seven, nullptr, QStringLiteral("Seven") + QString::fromLatin1(name));
        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(rowChanges(first, projectRows(target)), QStringList()) << seven.toStdString();
    }
}

// Dates: 7.0 has calendar words, no dual years and phrases apart; each comes
// back as the 5.5.1 form it was made from.
TEST(Gedcom7Dates, FiveFiveOneFormsAndBack)
{
    struct Case {
        const char* in;
        const char* value;
        const char* phrase;
    };
    for (const Case& c : {Case{"ABT 1900", "ABT 1900", ""}, Case{"@#DJULIAN@ 1 JAN 1700", "JULIAN 1 JAN 1700", ""},
                          Case{"BET @#DJULIAN@ 1700 AND @#DJULIAN@ 1701", "BET JULIAN 1700 AND JULIAN 1701", ""},
                          Case{"@#DFRENCH R@ 2 PLUV 1", "FRENCH_R 2 PLUV 1", ""},
                          Case{"@#DHEBREW@ 5 TSH 5700", "HEBREW 5 TSH 5700", ""},
                          Case{"11 FEB 1652/53", "11 FEB 1653", "11 FEB 1652/53"}, Case{"1699/00", "1700", "1699/00"},
                          Case{"(in the war)", "", "in the war"}, Case{"INT 1900 (about then)", "1900", "about then"},
                          Case{"100 B.C.", "100 BCE", ""}, Case{"@#DROMAN@ 12", "", "@#DROMAN@ 12"},
                          Case{"sometime", "", "sometime"}}) {
        SCOPED_TRACE(c.in);
        const gedcom7::Date7 d = gedcom7::dateToGedcom7(QString::fromUtf8(c.in));
        EXPECT_EQ(d.value, QString::fromUtf8(c.value));
        EXPECT_EQ(d.phrase, QString::fromUtf8(c.phrase));
        EXPECT_TRUE(gedcom7::isGedcom7DateValue(d.value));
        bool taken = false;
        const QString back = gedcom7::dateFromGedcom7(d.value, d.phrase, taken);
        EXPECT_EQ(taken, !d.phrase.isEmpty());
        if (QString::fromUtf8(c.in) != QStringLiteral("sometime") && !QString::fromUtf8(c.in).contains(QLatin1String("ROMAN"))) {
            EXPECT_EQ(back, QString::fromUtf8(c.in));
        }
    }
}

// The check itself finds what 7.0 does not allow.
TEST(Gedcom7Grammar, FindsWhatSevenDoesNotAllow)
{
    const QByteArray head = "0 HEAD\n1 GEDC\n2 VERS 7.0\n";
    EXPECT_EQ(gedcom7Check(head + "0 @I1@ INDI\n1 SEX X\n1 NAME A /B/\n0 TRLR\n"), QStringList());
    for (const char* bad : {"0 @I1@ INDI\n1 NOTE a\n2 CONC b\n", "0 @I1@ INDI\n1 NOTE @x\n", "0 @I1@ INDI\n1 _X y\n",
                            "0 @I1@ INDI\n1 FAMC @I1@\n", "0 @I1@ INDI\n1 BIRT\n2 DATE 1652/53\n", "0 @I1@ INDI\n1 SEX N\n",
                            "0 @I1@ INDI\n1 BIRT text\n", "0 @I1@ INDI\n1 PAGE 1\n", "0 @I1@ INDI\n1 ALIA Bob\n",
                            "0 @O1@ OBJE\n1 FILE a b.jpg\n2 FORM jpg\n", "0 @I1@ INDI\n1 BIRT\n3 DATE 1900\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(gedcom7Check(head + bad + "0 TRLR\n"), QStringList());
    }
    EXPECT_NE(gedcom7Check("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n0 TRLR\n"), QStringList());
}

} // namespace kl::test
