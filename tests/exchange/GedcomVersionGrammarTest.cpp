// Lines other programs' files hold that one version's grammar does not
// allow where they stand: each export valid in its version, what the file
// said kept, and the extension tags the export names under URIs of the
// project's own.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "exchange/Gedcom7Terms.h"
#include "support/FileBytes.h"
#include "support/Gedcom7Check.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

QString fixture(const char* name)
{
    return fixturesDir() + QLatin1Char('/') + QString::fromUtf8(name);
}

// The header's SCHMA entries, "_TAG URI" each.
QStringList schemaOf(const QStringList& lines)
{
    QStringList out;
    bool in = false;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("0 ")) && l != QLatin1String("0 HEAD"))
            break;
        if (l.startsWith(QLatin1String("1 ")))
            in = l == QLatin1String("1 SCHMA");
        else if (in && l.startsWith(QLatin1String("2 TAG ")))
            out << l.mid(6);
    }
    return out;
}

class GedcomVersionGrammar : public ImportFixture {};

} // namespace

// A submitter without a name, a name with three slashes, a child's sealing
// without its family, an identifier number without its type, a record kind
// 7.0 does not have, a date 7.0 cannot say
// and an adoption by both parents: the 7.0 file passes both checks, says
// each as 7.0 can, and read again gives the project the same 5.5.1 file.
TEST_F(GedcomVersionGrammar, StrayLinesLeaveValidInBothVersions)
{
    const QString original = fixture("gedcom/grammar-strays.ged");
    ASSERT_TRUE(import(readAll(original)).ok);
    const QString five = exportFile(QStringLiteral("five.ged"), false);
    EXPECT_EQ(gedcomCheckFile(five), QStringList()) << readAll(five).toStdString();
    EXPECT_EQ(gedTagsFaults(original, five), QStringList()) << gedTagsFindings(original, five).toStdString();

    const QString seven = exportFile(QStringLiteral("seven.ged"), false, true);
    const QByteArray bytes = readAll(seven);
    EXPECT_EQ(ged7CheckFindings(seven), QStringList()) << bytes.toStdString();
    EXPECT_EQ(gedcom7Check(bytes), QStringList()) << bytes.toStdString();
    // 7.0 has no Julian date of two years, nor a slash inside a surname.
    const QStringList sevenKnown = {QStringLiteral("INDI.BIRT.DATE"), QStringLiteral("INDI.NAME"),
                                    QStringLiteral("INDI.NAME suffix (NSFX or after the slashes)"),
                                    QStringLiteral("INDI.NAME with a surname")};
    EXPECT_EQ(gedTagsFaults(original, seven), sevenKnown) << gedTagsFindings(original, seven).toStdString();

    QStringList lines = gedcomFileLines(seven);
    lines.removeIf([](const QString& l) { return l.contains(QLatin1String(" _UID ")); });
    struct Said {
        const char* block; // lines that stand together in the 7.0 file
    };
    const Said said[] = {
        {"0 @U2@ SUBM\n1 NAME\n1 ADDR 3 Mill Lane"},
        {"1 _IDNO 12-34-56\n1 IDNO A-77\n2 TYPE Passport"},
        {"1 _SLGC\n2 DATE 5 MAY 1950\n2 TEMP SLAKE"},
        {"1 NAME Jan /van Berg/\n2 GIVN Jan\n2 SURN van/ Berg"},
        {"1 ADOP\n2 DATE 1705\n2 FAMC @F1@\n3 ADOP BOTH"},
        {"2 DATE JULIAN 1 JAN 1701\n3 PHRASE @@#DJULIAN@ 1 JAN 1700/01"},
        {"1 _HANDLE @@janberg"},
        {"0 @C1@ _CSTA\n1 NAME Stillborn"},
    };
    for (const Said& s : said)
        EXPECT_TRUE(holdsBlock(lines, QString::fromUtf8(s.block).split(QLatin1Char('\n')))) << s.block << "\n"
                                                                                           << bytes.toStdString();
    // The moved tags name the 5.5.1 term they stand for; a tag of no
    // standard the project's own.
    const QStringList schema = schemaOf(lines);
    for (const char* tag : {"IDNO", "SLGC"})
        EXPECT_TRUE(schema.contains(QStringLiteral("_%1 https://gedcom.io/terms/v5.5.1/%1").arg(QString::fromLatin1(tag))))
            << tag << "\n" << schema.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(schema.contains(QStringLiteral("_CSTA ") + gedcom7::movedTagUri(u"CSTA"))) << schema.join(QLatin1Char('\n')).toStdString();

    // Read again, the 7.0 file gives the project the same 5.5.1 file, but
    // for the name's inner slash, which 7.0 cannot say, and the submitter's
    // empty name, which 7.0 asks for.
    QString first = withoutStamps(gedcomFileLines(five)).join(QLatin1Char('\n'));
    first.replace(QStringLiteral("1 NAME Jan /van/ Berg/"), QStringLiteral("1 NAME Jan /van Berg/"));
    first.replace(QStringLiteral("0 @U2@ SUBM\n"), QStringLiteral("0 @U2@ SUBM\n1 NAME\n"));
    ASSERT_TRUE(import(bytes, nullptr, QStringLiteral("Again")).ok);
    EXPECT_EQ(withoutStamps(gedcomFileLines(exportFile(QStringLiteral("again.ged"), false))).join(QLatin1Char('\n')).toStdString(),
              first.toStdString());
}

// The export's own extension tags are named by URIs the project stands
// behind: no example domain, the same URI for a tag in every export, and a
// file's own declared URI kept. Files that earlier exports wrote (their
// URIs under the example domain) read as the project's own.
TEST_F(GedcomVersionGrammar, ExtensionTagsHaveTheProjectsOwnUris)
{
    const QByteArray file = ged("1 SCHMA\n2 TAG _SKYPEID http://xmlns.com/foaf/0.1/skypeID\n"
                                "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 _SKYPEID ann.lee\n1 _HAIR Red\n1 HEAL Good\n");
    ASSERT_TRUE(import(file).ok);
    const QStringList a = schemaOf(gedcomFileLines(exportFile(QStringLiteral("a.ged"), false, true)));
    const QStringList b = schemaOf(gedcomFileLines(exportFile(QStringLiteral("b.ged"), false, true)));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.contains(QStringLiteral("_SKYPEID http://xmlns.com/foaf/0.1/skypeID"))) << a.join(QLatin1Char('\n')).toStdString();
    static const QRegularExpression kOwn(
        QStringLiteral("^_[A-Z0-9_]+ urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> uris;
    for (const QString& entry : a) {
        EXPECT_FALSE(entry.contains(QLatin1String("example"))) << entry.toStdString();
        if (!entry.startsWith(QLatin1String("_SKYPEID"))) {
            EXPECT_TRUE(kOwn.match(entry).hasMatch()) << entry.toStdString();
            uris.insert(entry.section(QLatin1Char(' '), 1));
        }
    }
    EXPECT_EQ(uris.size(), a.size() - 1) << "two tags share a URI: " << a.join(QLatin1Char('\n')).toStdString();
    for (const char* tag : {"_HAIR", "_HEAL"})
        EXPECT_FALSE(a.filter(QRegularExpression(QStringLiteral("^%1 ").arg(QString::fromLatin1(tag)))).isEmpty())
            << tag << "\n" << a.join(QLatin1Char('\n')).toStdString();

    // The 7.0 file read again: the moved tag is its own again, and the
    // project's own URIs are not kept as the file's.
    ASSERT_TRUE(import(readAll(dir->file(QStringLiteral("a.ged"))), nullptr, QStringLiteral("Again")).ok);
    QStringList five = gedcomFileLines(exportFile(QStringLiteral("five.ged"), false));
    EXPECT_TRUE(five.contains(QStringLiteral("1 HEAL Good"))) << five.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(schemaOf(gedcomFileLines(exportFile(QStringLiteral("c.ged"), false, true))), a);

    // A file an earlier export wrote.
    const QByteArray earlier = "0 HEAD\n1 GEDC\n2 VERS 7.0\n1 SCHMA\n2 TAG _HAIR https://kinloom.example/gedcom/_HAIR\n"
                               "2 TAG _HEAL https://kinloom.example/gedcom/tag/HEAL\n0 @I1@ INDI\n1 NAME Bo /Ek/\n"
                               "1 _HAIR Grey\n1 _HEAL Poor\n0 TRLR\n";
    ASSERT_TRUE(import(earlier, nullptr, QStringLiteral("Earlier")).ok);
    five = gedcomFileLines(exportFile(QStringLiteral("earlier.ged"), false));
    EXPECT_TRUE(five.contains(QStringLiteral("1 HEAL Poor"))) << five.join(QLatin1Char('\n')).toStdString();
    const QStringList seven = schemaOf(gedcomFileLines(exportFile(QStringLiteral("earlier7.ged"), false, true)));
    EXPECT_TRUE(seven.filter(QStringLiteral("kinloom.example")).isEmpty()) << seven.join(QLatin1Char('\n')).toStdString();
}

} // namespace kl::test
