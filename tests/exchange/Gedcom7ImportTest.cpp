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
    const QString version = gedcom::gedcomVersionLine(QStringLiteral("7.0"));
    EXPECT_TRUE(r.lines.contains(version)) << r.lines.join(QLatin1Char('\n')).toStdString();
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
    const QStringList exported = QString::fromUtf8(out.readAll().mid(3)).split(QStringLiteral("\r\n"));
    const QStringList original = QString::fromUtf8(file).split(QLatin1Char('\n'));
    const QStringList tags = {QStringLiteral("EXID"), QStringLiteral("TRAN"), QStringLiteral("PHRASE"), QStringLiteral("SDATE"),
                              QStringLiteral("NO"), QStringLiteral("ALIA")};
    EXPECT_EQ(placedLines(exported, tags), placedLines(original, tags)) << exported.join(QLatin1Char('\n')).toStdString();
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

} // namespace kl::test
