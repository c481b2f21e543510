#include "HeldLinesCheck.h"
#include "ImportFixture.h"
#include "support/GedcomCheck.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

QByteArray ged7(const char* body)
{
    return QByteArray("0 HEAD\n1 GEDC\n2 VERS 7.0\n") + body + "0 TRLR\n";
}

// The tags of a file's lines that 7.0 has and 5.5.1 has not.
QStringList sevenOnlyTags(const QStringList& lines)
{
    static const QRegularExpression kTag(QStringLiteral("^\\d+ (?:@[^@]+@ )?(CREA|CROP|EXID|HEIGHT|INIL|LEFT|MIME|NO|PHRASE|SCHMA|"
                                                        "SDATE|SNOTE|TAG|TOP|TRAN|UID|WIDTH)( |$)"));
    return lines.filter(kTag);
}

} // namespace

// A 7.0 file's lines of tags 5.5.1 does not have, kept by the project, leave
// a 5.5.1 export as extension lines of their own at their place, and the
// file passes the 5.5.1 check; a 7.0 export writes them as the file did.
TEST_F(ImportFixture, SevenOnlyLinesLeaveA551FileAsExtensions)
{
    struct Case {
        const char* name;
        const char* lines; // below a person
        const char* as551; // the line expected in the 5.5.1 export
        const char* as7;   // and in the 7.0 export
    };
    const Case cases[] = {
        {"a negative event", "1 NO MARR\n", "1 _NO MARR", "1 NO MARR"},
        {"an external id", "1 EXID 12-34\n2 TYPE https://www.example.com/ids\n", "1 _EXID 12-34", "1 EXID 12-34"},
        {"a unique id", "1 UID 0f6d4f6e-6a2e-4c39-9d4b-1c1c1d1e1f20\n", "1 _UID 0f6d4f6e-6a2e-4c39-9d4b-1c1c1d1e1f20",
         "1 UID 0f6d4f6e-6a2e-4c39-9d4b-1c1c1d1e1f20"},
        {"a creation date", "1 CREA\n2 DATE 1 JAN 2020\n", "1 _CREA", "1 CREA"},
        {"a name's translation", "1 NAME Ivan /Petrov/\n2 TRAN Иван /Петров/\n3 LANG ru\n", "2 _TRAN Иван /Петров/",
         "2 TRAN Иван /Петров/"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = ged7(QByteArray(QByteArray("0 @I1@ INDI\n1 NAME Ann /Seven/\n") + c.lines).constData());
        ASSERT_TRUE(import(file, nullptr, QStringLiteral("Seven%1").arg(++run)).ok);
        const QString old = exportFile(QStringLiteral("old.ged"), false, false);
        const QStringList lines551 = gedcomFileLines(old);
        EXPECT_TRUE(lines551.contains(QString::fromUtf8(c.as551))) << lines551.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(sevenOnlyTags(lines551), QStringList());
        EXPECT_EQ(gedcomCheckFile(old), QStringList());
        const QStringList lines7 = gedcomFileLines(exportFile(QStringLiteral("new.ged"), false, true));
        EXPECT_TRUE(lines7.contains(QString::fromUtf8(c.as7))) << lines7.join(QLatin1Char('\n')).toStdString();
    }
}

// The extension tags a 7.0 file declared keep the URIs it gave them in a 7.0
// export; a 5.5.1 export writes no 7.0 schema.
TEST_F(ImportFixture, DeclaredExtensionsKeepTheirUris)
{
    const QByteArray file = "0 HEAD\n1 GEDC\n2 VERS 7.0\n1 SCHMA\n2 TAG _SKYPEID http://xmlns.com/foaf/0.1/skypeID\n"
                            "0 @I1@ INDI\n1 NAME Bob /Smith/\n1 _SKYPEID bob.smith\n0 TRLR\n";
    ASSERT_TRUE(import(file).ok);
    const QString seven = exportFile(QStringLiteral("new.ged"), false, true);
    const QStringList lines7 = gedcomFileLines(seven);
    EXPECT_TRUE(lines7.contains(QStringLiteral("2 TAG _SKYPEID http://xmlns.com/foaf/0.1/skypeID")))
        << lines7.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines7.filter(QRegularExpression(QStringLiteral("^2 TAG _SKYPEID "))).size(), 1);
    EXPECT_EQ(lines7.filter(QRegularExpression(QStringLiteral("^1 SCHMA"))).size(), 1);
    EXPECT_TRUE(lines7.contains(QStringLiteral("1 _SKYPEID bob.smith")));
    EXPECT_EQ(ged7CheckFindings(seven), QStringList());
    const QString old = exportFile(QStringLiteral("old.ged"), false, false);
    const QStringList lines551 = gedcomFileLines(old);
    EXPECT_EQ(lines551.filter(QRegularExpression(QStringLiteral("SCHMA|http://xmlns"))), QStringList());
    EXPECT_TRUE(lines551.contains(QStringLiteral("1 _SKYPEID bob.smith")));
    EXPECT_EQ(gedcomCheckFile(old), QStringList());
}

} // namespace kl::test
