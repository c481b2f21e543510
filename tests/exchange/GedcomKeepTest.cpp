// What a GEDCOM file holds stays where it belongs through an import and an
// export: family events with their own family, deaths only where the project
// holds one, reference numbers, contacts, standard tags and child ties; what
// has no place is listed.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"
#include "support/GedcomCheck.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

class GedcomKeep : public ImportFixture {
public:
    QStringList exported(const QString& name = QStringLiteral("out.ged")) { return exportTarget(name); }
    static QStringList recordOf(const QStringList& lines, const QString& line) { return gedcomRecordHolding(lines, line); }
    // The family records of the file, each as its lines.
    static QList<QStringList> families(const QStringList& lines)
    {
        QList<QStringList> out;
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("0 @F")) && l.endsWith(QLatin1String(" FAM")))
                out << recordOf(lines, l);
        return out;
    }
    // Whether the finish list names the tag, as lost or as kept for the export.
    static bool listed(const gedcom::ImportResult& r, const QString& tag)
    {
        return !(r.lines + r.kept).filter(QStringLiteral("Tag %1 ").arg(tag)).isEmpty();
    }
};

TEST_F(GedcomKeep, FamilyEventsStayWithTheirOwnFamily)
{
    const gedcom::ImportResult r = import(ged("0 @H@ INDI\n1 NAME Hal /Lone/\n1 SEX M\n"
                                              "0 @F1@ FAM\n1 MARR\n2 DATE ABT 1773\n"
                                              "0 @F2@ FAM\n1 MARR\n2 DATE ABT 1780\n2 PLAC Tarnow\n1 ENGA\n2 DATE 1779\n"
                                              "0 @F3@ FAM\n1 HUSB @H@\n1 MARR\n2 DATE 1790\n"
                                              "0 @F4@ FAM\n1 HUSB @H@\n1 MARR\n2 DATE 1795\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // No event without a person; the spouse-less families keep their
    // marriage in their own row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_ID IS NULL AND PERS_ID2 IS NULL")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE DATE_START_ID IS NOT NULL")).toInt(), 4);
    // The engagement of a family without partners, and the marriage of a
    // second family of the same lone partner, have no event to go to.
    EXPECT_TRUE(listed(r, QStringLiteral("ENGA"))) << r.lines.join(QLatin1Char('\n')).toStdString();

    // Each family record carries its own marriage, once.
    const QList<QStringList> fams = families(exported());
    ASSERT_EQ(fams.size(), 4);
    const QStringList dates{QStringLiteral("2 DATE ABT 1773"), QStringLiteral("2 DATE ABT 1780"), QStringLiteral("2 DATE 1790"),
                            QStringLiteral("2 DATE 1795")};
    for (int i = 0; i < fams.size(); ++i) {
        EXPECT_EQ(fams[i].filter(QStringLiteral("1 MARR")).size(), 1) << fams[i].join(QLatin1Char('\n')).toStdString();
        const int marr = static_cast<int>(fams[i].indexOf(QStringLiteral("1 MARR")));
        const int date = static_cast<int>(fams[i].indexOf(QRegularExpression(QStringLiteral("2 DATE .*")), marr));
        EXPECT_EQ(fams[i].value(date), dates[i]) << fams[i].join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(fams[1].contains(QStringLiteral("2 PLAC Tarnow")));
}

TEST_F(GedcomKeep, DeathLineOnlyForADeathTheProjectHolds)
{
    const gedcom::ImportResult r = import(ged("0 @I1@ INDI\n1 NAME Old /Age/\n1 BIRT\n2 DATE 1700\n"
                                              "0 @I2@ INDI\n1 NAME Gone /Away/\n1 DEAT\n2 DATE 1790\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The living flag says dead, but no death is known.
    target.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0"));
    const QStringList lines = exported();
    EXPECT_TRUE(recordOf(lines, QStringLiteral("1 NAME Old /Age/")).filter(QStringLiteral("1 DEAT")).isEmpty());
    const QStringList gone = recordOf(lines, QStringLiteral("1 NAME Gone /Away/"));
    EXPECT_EQ(gone.filter(QStringLiteral("1 DEAT")).size(), 1);
    EXPECT_TRUE(gone.contains(QStringLiteral("2 DATE 1790")));
}

TEST_F(GedcomKeep, ReferenceNumbersAndContactsAreKeptOrListed)
{
    const gedcom::ImportResult r = import(ged("0 @U@ SUBM\n1 NAME Jan\n1 ADDR Market 1\n2 WWW http://one.example\n"
                                              "1 EMAIL a@example.org\n1 EMAIL b@example.org\n1 FAX +48 12 3\n"
                                              "0 @I1@ INDI\n1 NAME Jan /Kowal/\n1 REFN 101\n"
                                              "0 @I2@ INDI\n1 NAME Ewa /Kowal/\n1 REFN 102\n2 TYPE user\n1 AFN 9X\n"
                                              "0 @F1@ FAM\n1 HUSB @I1@\n1 REFN F1\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN || '|' || F.VALUE_TEXT FROM PERS_FACT F JOIN FACT_TYPE T ON T.FACT_TYPE_ID = "
                                  "F.FACT_TYPE_ID JOIN PERS P ON P.PERS_ID = F.PERS_ID WHERE T.FACT_TYPE_CODE = 'REFN' ORDER BY 1")),
              (QStringList{QStringLiteral("Ewa|102"), QStringLiteral("Jan|101")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT EMAIL || '|' || FAX || '|' || WWW FROM SUBMITTER")),
              QStringList{QStringLiteral("a@example.org|+48 12 3|http://one.example")});
    // What has no place is listed: the second e-mail, the number's type, the
    // family's number, the ancestral file number.
    const QString report = r.lines.join(QLatin1Char('\n'));
    for (const char* tag : {"EMAIL", "TYPE", "REFN", "AFN"})
        EXPECT_TRUE(listed(r, QString::fromLatin1(tag))) << tag << '\n' << report.toStdString();

    // Exported as a reference number of the person, with nothing below it.
    const QStringList lines = exported();
    const QStringList jan = recordOf(lines, QStringLiteral("1 NAME Jan /Kowal/"));
    const int at = static_cast<int>(jan.indexOf(QStringLiteral("1 REFN 101")));
    ASSERT_GE(at, 0) << jan.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(at + 1 == jan.size() || jan.at(at + 1).startsWith(QLatin1String("1 ")));
    // A source gets no number made up from its key; the family's own number
    // comes back as the file's line.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 REFN "))),
              (QStringList{QStringLiteral("1 REFN 101"), QStringLiteral("1 REFN 102"), QStringLiteral("1 REFN F1")}));
}

TEST_F(GedcomKeep, WhatHasNoPlaceIsListed)
{
    struct Case {
        const char* lines; // of the person
        const char* tag;   // listed as not imported
    };
    const Case cases[] = {
        {"1 BIRT\n2 AGE 3\n", "AGE"},
        {"1 BIRT\n2 ADDR 1 Main Street\n", "ADDR"},
        {"1 RESI\n2 FAX 123\n", "FAX"},
        {"1 RESI\n2 EMAIL a@example.org\n2 EMAIL b@example.org\n", "EMAIL"},
        {"1 OCCU Cooper\n2 PHON 123\n", "PHON"},
        {"1 AFN 9X\n", "AFN"},
        {"1 ALIA @I1@\n", "ALIA"},
        {"1 REFN 7\n2 TYPE user\n", "TYPE"},
    };
    for (const Case& c : cases) {
        const QByteArray body = QByteArray("0 @I1@ INDI\n1 NAME Ann /Case/\n") + c.lines;
        const gedcom::ImportResult r = import(ged(body.constData()), nullptr, QStringLiteral("Case%1").arg(&c - cases));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(listed(r, QString::fromLatin1(c.tag))) << c.lines << r.lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(GedcomKeep, StandardTagsBecomeBuiltInTypesAndLeaveUnderTheirTag)
{
    const char* const personTags[] = {"BIRT", "CHR",  "DEAT", "BURI", "CREM", "ADOP", "BAPM", "BARM",
                                      "BASM", "BLES", "CHRA", "CONF", "FCOM", "ORDN", "NATU", "EMIG",
                                      "IMMI", "CENS", "PROB", "WILL", "GRAD", "RETI"};
    const char* const familyTags[] = {"ANUL", "DIV", "DIVF", "ENGA", "MARB", "MARC", "MARR", "MARL", "MARS"};
    QByteArray body = "0 @H@ INDI\n1 NAME Hal /Tag/\n1 SEX M\n1 ALIA Hank /Tagger/\n";
    for (const char* t : personTags)
        body += QByteArray("1 ") + t + "\n2 DATE 1800\n";
    body += "1 EVEN\n2 TYPE Ferry crossing\n2 DATE 1801\n";
    body += "0 @W@ INDI\n1 NAME Wen /Tag/\n1 SEX F\n0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n";
    for (const char* t : familyTags)
        body += QByteArray("1 ") + t + "\n2 DATE 1810\n";
    const gedcom::ImportResult r = import(ged(body.constData()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join(QLatin1Char('\n')).toStdString();

    // Each tag has a built-in type of its own, with a name of words.
    QStringList all;
    for (const char* t : personTags)
        all << QString::fromLatin1(t);
    for (const char* t : familyTags)
        all << QString::fromLatin1(t);
    for (const QString& tag : all) {
        const QStringList types = rows(QStringLiteral("SELECT DISTINCT T.GED_CODE || '|' || T.SYSTEM || '|' || T.EVEN_TYPE_NAME "
                                                      "FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID "
                                                      "WHERE T.GED_CODE = '%1'")
                                           .arg(tag));
        ASSERT_EQ(types.size(), 1) << tag.toStdString();
        const QStringList parts = types.first().split(QLatin1Char('|'));
        EXPECT_EQ(parts.at(1), QStringLiteral("1")) << tag.toStdString();
        EXPECT_NE(parts.at(2), tag) << tag.toStdString();
        EXPECT_TRUE(parts.at(2).contains(QRegularExpression(QStringLiteral("^[A-Z][a-z]")))) << parts.at(2).toStdString();
    }
    // The alias is a name the person is also known by.
    EXPECT_EQ(rows(QStringLiteral("SELECT TYPE_ID || '|' || GIVN || '|' || SURN FROM PERS_NAME")),
              QStringList{QStringLiteral("1|Hank|Tagger")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT GIVN FROM PERS WHERE SURN = 'Tag' AND SEX = 'M'")).toString(), QStringLiteral("Hal"));

    // Exported under its tag, in the record it belongs to.
    const QStringList lines = exported();
    const QStringList hal = recordOf(lines, QStringLiteral("1 NAME Hal /Tag/"));
    const QStringList fam = families(lines).value(0);
    for (const char* t : personTags)
        EXPECT_EQ(hal.filter(QRegularExpression(QStringLiteral("^1 %1$").arg(QLatin1String(t)))).size(), 1) << t;
    for (const char* t : familyTags)
        EXPECT_EQ(fam.filter(QRegularExpression(QStringLiteral("^1 %1$").arg(QLatin1String(t)))).size(), 1) << t;
    EXPECT_TRUE(hal.contains(QStringLiteral("2 TYPE Ferry crossing")));
    EXPECT_TRUE(hal.contains(QStringLiteral("1 NAME Hank /Tagger/")));
    EXPECT_TRUE(hal.contains(QStringLiteral("2 TYPE aka")));
}

TEST_F(GedcomKeep, ChildTiesFromTheFamilysOwnLines)
{
    struct Case {
        const char* name;
        const char* lines; // below the family's CHIL line
        int type;          // CHILD.TYPE_ID
    };
    const Case cases[] = {
        {"Natural", "2 _FREL Natural\n2 _MREL Natural\n", 1},
        {"Foster", "2 _FREL Foster\n2 _MREL Foster\n", 3},
        {"Adopted", "2 _FREL Natural\n2 _MREL Adopted\n", 2},
        {"Pedi", "2 PEDI foster\n", 3},
        {"Step", "2 _FREL Step\n2 _MREL Natural\n", 5},
        // Ties of no birth: not known, kept private, only "related".
        {"Private", "2 _FREL Private\n2 _MREL Private\n", 7},
        {"Unknown", "2 _FREL Unknown\n2 _MREL Natural\n", 6},
        {"Related", "2 _FREL Related\n2 _MREL Related\n", 8},
        {"Plain", "", 1},
    };
    QByteArray body = "0 @H@ INDI\n1 NAME Hal /Tie/\n1 SEX M\n";
    QByteArray fam = "0 @F1@ FAM\n1 HUSB @H@\n";
    for (const Case& c : cases) {
        body += QByteArray("0 @C") + c.name + "@ INDI\n1 NAME " + c.name + " /Tie/\n1 FAMC @F1@\n";
        fam += QByteArray("1 CHIL @C") + c.name + "@\n" + c.lines;
    }
    const gedcom::ImportResult r = import(ged(QByteArray(body + fam).constData()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join(QLatin1Char('\n')).toStdString();
    const QString sql = QStringLiteral("SELECT P.GIVN || '|' || C.TYPE_ID FROM CHILD C JOIN PERS P ON P.PERS_ID = C.PERS_ID "
                                       "ORDER BY P.GIVN");
    QStringList expected;
    for (const Case& c : cases)
        expected << QStringLiteral("%1|%2").arg(QLatin1String(c.name)).arg(c.type);
    expected.sort();
    EXPECT_EQ(rows(sql), expected);
    // The program's own file keeps them.
    const QStringList lines = exported();
    EXPECT_EQ(lines.filter(QStringLiteral("2 PEDI foster")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("2 PEDI adopted")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("2 PEDI step")).size(), 1);
    // None of them leaves as a birth tie: each keeps the word it came with.
    for (const char* word : {"Private", "Unknown", "Related"}) {
        SCOPED_TRACE(word);
        const QStringList person = recordOf(lines, lines.filter(QStringLiteral(" NAME %1 /Tie/").arg(QLatin1String(word))).value(0));
        EXPECT_FALSE(person.filter(QStringLiteral("1 FAMC ")).isEmpty()) << person.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(person.contains(QStringLiteral("2 _FREL %1").arg(QLatin1String(word))));
        EXPECT_TRUE(person.contains(QStringLiteral("2 _MREL %1").arg(QLatin1String(word))));
        EXPECT_TRUE(person.filter(QStringLiteral("PEDI")).isEmpty());
    }
    // The file read back ties each child as before.
    QFile written(dir->file(QStringLiteral("out.ged")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const gedcom::ImportResult again = import(written.readAll(), nullptr, QStringLiteral("Again"));
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(rows(sql), expected);
}

TEST_F(GedcomKeep, AnEventWithTwoTypesIsNamedByTheFirst)
{
    const gedcom::ImportResult r = import(ged("0 @H@ INDI\n1 NAME Hal /Tie/\n1 SEX M\n"
                                              "1 EVEN Haemophilia\n2 TYPE Heredity\n2 TYPE Medical condition\n"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN E JOIN EVEN_TYPE T ON T.EVEN_TYPE_ID = E.EVEN_TYPE_ID "
                                    "WHERE T.EVEN_TYPE_NAME = 'Heredity'")).toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_TYPE WHERE EVEN_TYPE_NAME = 'Medical condition'")).toInt(), 0);
    // The second type has no place: the finish list names its line, kept.
    EXPECT_FALSE(r.kept.filter(QStringLiteral("TYPE (line ")).isEmpty())
        << r.kept.join(QLatin1Char('\n')).toStdString();
}

} // namespace

} // namespace kl::test
