// The example files published with GEDCOM 7.0, read and written again as
// 5.5.1 and as 7.0: each export valid in its version, and the team's
// tag-by-tag comparison finds nothing lost, changed or invented beyond what
// a row names.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

namespace kl::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a check finds, without the line numbers (two files' lines differ).
QStringList kindsOf(const QStringList& findings)
{
    QStringList out;
    for (const QString& f : findings)
        out.append(f.section(QStringLiteral(": "), 1));
    return out;
}

class StandardExamples : public ImportFixture {};

} // namespace

TEST_F(StandardExamples, EachExampleLeavesValidAndWhole)
{
    struct Case {
        const char* file;
        QStringList fiveKnown;  // tag paths the 5.5.1 export does not give back
        QStringList sevenKnown; // and the 7.0 export
        QStringList fiveFaults = {}; // what the 5.5.1 check still finds
    };
    // What the model does not hold yet of the full example: notes below a
    // change date, a media record's and a repository's notes, the second
    // tie of a child to one family, and (in 5.5.1) a family's FACT and ASSO
    // and the 7.0 structures that leave as "_" lines.
    const QStringList notesKinds = {QStringLiteral("note characters under FAM"), QStringLiteral("note characters under INDI"),
                                    QStringLiteral("note characters under OBJE"), QStringLiteral("note characters under REPO"),
                                    QStringLiteral("note characters under SOUR"), QStringLiteral("notes under FAM"),
                                    QStringLiteral("notes under INDI"), QStringLiteral("notes under OBJE"),
                                    QStringLiteral("notes under REPO"), QStringLiteral("notes under SOUR")};
    const QString ties = QStringLiteral("child ties (PEDI, _FREL, _MREL)");
    QStringList maximalSeven = QStringList{ties} + notesKinds;
    QStringList maximalFive = {QStringLiteral("FAM.MARR.DATE"), QStringLiteral("FAM._CREA"), QStringLiteral("FAM._CREA.DATE"),
                               QStringLiteral("FAM._NO"), QStringLiteral("FAM._NO value"), QStringLiteral("FAM._NO.DATE"),
                               QStringLiteral("INDI.ALIA"), QStringLiteral("INDI.NAME.TYPE"), QStringLiteral("INDI._CREA"),
                               QStringLiteral("INDI._CREA.DATE"), QStringLiteral("INDI._INIL"), QStringLiteral("INDI._INIL.DATE"),
                               QStringLiteral("INDI._NO"), QStringLiteral("INDI._NO value"), QStringLiteral("INDI._NO.DATE"), ties};
    maximalFive += notesKinds;
    const Case cases[] = {
        {"minimal70.ged", {}, {}},
        {"remarriage1.ged", {}, {}},
        // 5.5.1 has no pointer to no one: the note of the spouse family
        // that is not in the file has nothing to stand below.
        {"voidptr.ged", {QStringLiteral("note characters under INDI"), QStringLiteral("notes under INDI")}, {}},
        {"escapes.ged", {}, {}},
        {"xref.ged", {}, {}},
        {"maximal70.ged", maximalFive, maximalSeven,
         {QStringLiteral("FAM may not hold FACT"), QStringLiteral("FAM may not hold ASSO")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixturesDir() + QStringLiteral("/gedcom7/examples/") + QString::fromUtf8(c.file);
        QByteArray original = readAll(path);
        ASSERT_FALSE(original.isEmpty());
        const gedcom::ImportResult r = import(original, nullptr, QFileInfo(path).baseName());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The comparison pairs records by their cross-references: the
        // records the file left without one are named for it.
        for (int n = 1; original.contains("\n0 INDI") || original.contains("\n0 SOUR"); ++n)
            original.replace(original.indexOf(original.contains("\n0 INDI") ? "\n0 INDI" : "\n0 SOUR") + 3, 0,
                             QByteArray("@UNNAMED" + QByteArray::number(n) + "@ "));
        const QString named = write(QStringLiteral("named-") + QString::fromUtf8(c.file), original);

        const QString five = exportFile(QStringLiteral("five.ged"), false);
        EXPECT_EQ(kindsOf(gedcomCheckFile(five)).join(QLatin1Char('\n')).toStdString(), c.fiveFaults.join(QLatin1Char('\n')).toStdString())
            << readAll(five).toStdString();
        EXPECT_EQ(gedTagsFaults(named, five).join(QLatin1Char('|')).toStdString(), c.fiveKnown.join(QLatin1Char('|')).toStdString())
            << gedTagsFindings(named, five).toStdString();

        // Valid in 7.0, but for what the example itself breaks of the
        // published tables (the full example has two TRAN below a NOTE).
        checkSevenGrammar = false;
        const QString seven = exportFile(QStringLiteral("seven.ged"), false, true);
        checkSevenGrammar = true;
        const QStringList brought = kindsOf(ged7CheckFindings(path));
        QStringList findings = kindsOf(ged7CheckFindings(seven));
        findings.removeIf([&brought](const QString& f) { return brought.contains(f); });
        EXPECT_EQ(findings.join(QLatin1Char('\n')).toStdString(), "") << readAll(seven).toStdString();
        EXPECT_EQ(gedTagsFaults(named, seven).join(QLatin1Char('|')).toStdString(), c.sevenKnown.join(QLatin1Char('|')).toStdString())
            << gedTagsFindings(named, seven).toStdString();
    }
}

} // namespace kl::test

namespace kl::test {

// The full example's structures the model once changed or dropped: each
// leaves as the example wrote it, in 7.0 and where 5.5.1 can say it there.
TEST_F(StandardExamples, FullExampleKeepsWhatItSays)
{
    ASSERT_TRUE(import(readAll(fixturesDir() + QStringLiteral("/gedcom7/examples/maximal70.ged"))).ok);
    struct Said {
        const char* block;
        bool inFive; // 5.5.1 says it the same way
    };
    const Said said[] = {
        {"2 FAMC @VOID@\n3 ADOP BOTH\n4 PHRASE Adoption phrase", false},
        {"1 IDNO ID number\n2 TYPE ID number type", true},
        {"1 NATI Nationality\n2 TYPE Nationality type", true},
        {"2 CAUS Cause", true},
    };
    for (const bool seven : {true, false}) {
        SCOPED_TRACE(seven ? "7.0" : "5.5.1");
        QStringList lines = gedcomFileLines(exportFile(seven ? QStringLiteral("seven.ged") : QStringLiteral("five.ged"), false, seven));
        lines.removeIf([](const QString& l) { return l.contains(QLatin1String(" _UID ")); });
        for (const Said& s : said) {
            if (seven || s.inFive) {
                EXPECT_TRUE(holdsBlock(lines, QString::fromUtf8(s.block).split(QLatin1Char('\n'))))
                    << s.block << "\n" << lines.join(QLatin1Char('\n')).toStdString();
            }
        }
    }
}

} // namespace kl::test
