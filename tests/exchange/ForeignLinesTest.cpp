// Lines other programs write that the model had no place for, one file in
// the style of each program: each comes back at its place after an import
// and an export, once.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

struct ForeignCase {
    const char* program;
    const char* body; // the records, between a header of that program and the trailer
    QStringList tags; // the lines compared
    bool below = true; // with all below them
};

} // namespace

TEST_F(ImportFixture, OtherProgramsLinesComeBackAtTheirPlace)
{
    const ForeignCase cases[] = {
        // Certainties of events that cite nothing.
        {"BROSKEEP",
         "0 @I1@ INDI\n1 NAME Ole /Hansen/\n1 SEX M\n1 BIRT\n2 DATE 12 MAR 1850\n2 PLAC Bergen\n2 QUAY 2\n"
         "1 DEAT\n2 DATE 1920\n2 QUAY 3\n",
         {QStringLiteral("QUAY")}},
        // Health and history lines with their notes.
        {"EASYTREE",
         "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 SEX F\n1 HEAL Weak heart\n2 NOTE @N1@\n1 HIST Moved twice\n2 NOTE Told by "
         "her son\n3 CONT in 1960\n0 @N1@ NOTE Seen by Dr. Lund\n1 CONT in 1901\n",
         {QStringLiteral("HEAL"), QStringLiteral("HIST")}},
        // A name typed in the writer's own words, and two nicknames.
        {"FTM",
         "0 @I1@ INDI\n1 NAME William /Smith/\n2 NICK Bill\n2 NICK Billy\n1 NAME Will /Smythe/\n2 TYPE Also Known As\n"
         "1 SEX M\n",
         {QStringLiteral("TYPE"), QStringLiteral("NICK")}},
        // A cause below an event of the writer's own kind.
        {"Legacy",
         "0 @I1@ INDI\n1 NAME Paul /Roy/\n1 SEX M\n1 _MILT\n2 DATE 1916\n2 PLAC Verdun\n2 CAUS Conscription\n"
         "1 EVEN\n2 TYPE Illness\n2 DATE 1930\n2 CAUS Influenza\n",
         {QStringLiteral("CAUS")}},
        // A person's id at a large online tree under the writer's own tag.
        {"RootsMagic",
         "0 @I1@ INDI\n1 NAME Mary /Reed/\n1 SEX F\n1 _FSFTID KWZ1-ABC\n",
         {QStringLiteral("_FSFTID")},
         false},
        // A family note and a family's own line.
        {"ANCESTRIS",
         "0 @I1@ INDI\n1 NAME Jean /Dupont/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Marie /Roux/\n1 SEX F\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1890\n2 _WITN Pierre\n1 _STAT Married\n",
         {QStringLiteral("_WITN"), QStringLiteral("_STAT")}},
    };
    int n = 0;
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.program);
        const QByteArray file = QByteArray("0 HEAD\n1 SOUR ") + c.program
                                + "\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n" + c.body + "0 TRLR\n";
        const QString name = QStringLiteral("Case%1").arg(++n);
        ASSERT_TRUE(import(file, nullptr, name).ok);
        const QStringList original = placedLines(QString::fromUtf8(file).split(QLatin1Char('\n')), c.tags, c.below);
        ASSERT_FALSE(original.isEmpty());
        const QStringList exported = gedcomFileLines(exportFile(name + QStringLiteral(".ged")));
        EXPECT_EQ(placedLines(exported, c.tags, c.below), original) << exported.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

// The words of every note of a file, continuations joined, sorted: what a
// round trip must keep whatever record it puts a note on.
QStringList noteWords(const QStringList& fileLines)
{
    QStringList words;
    for (const QString& l : placedLines(fileLines, {QStringLiteral("NOTE")}, false))
        words << l.section(QStringLiteral(" NOTE "), 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

} // namespace

// Notes where a model's row has them only in part: on a child's link to its
// family, on a partner's link to a family, and on a second family record of
// the same couple (one family in the project).
TEST_F(ImportFixture, NotesOfLinksAndOfSecondFamilyRecordsComeBack)
{
    const ForeignCase cases[] = {
        {"ANCESTRIS",
         "0 @I1@ INDI\n1 NAME Jean /Dupont/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Marie /Roux/\n1 SEX F\n1 FAMS @F1@\n"
         "0 @I3@ INDI\n1 NAME Paul /Dupont/\n1 FAMC @F1@\n2 PEDI birth\n2 NOTE Baptised by the\n3 CONC  vicar of Lyon\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n",
         {QStringLiteral("NOTE")}},
        {"ANCESTRIS",
         "0 @I1@ INDI\n1 NAME Jean /Dupont/\n1 SEX M\n1 FAMS @F1@\n1 FAMS @F2@\n0 @I2@ INDI\n1 NAME Marie /Roux/\n1 SEX F\n"
         "1 FAMS @F1@\n1 FAMS @F2@\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 NOTE Married in Lyon\n0 @F2@ FAM\n1 HUSB @I1@\n"
         "1 WIFE @I2@\n1 NOTE Married again\n2 CONT in the church\n1 MARR\n2 DATE 1900\n",
         {QStringLiteral("NOTE")}},
        {"FTM",
         "0 @I1@ INDI\n1 NAME Jean /Dupont/\n1 SEX M\n1 FAMS @F1@\n2 NOTE His first wife\n0 @I2@ INDI\n1 NAME Marie /Roux/\n"
         "1 SEX F\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n",
         {QStringLiteral("NOTE")}},
    };
    int n = 0;
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(n);
        const QByteArray file = QByteArray("0 HEAD\n1 SOUR ") + c.program
                                + "\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n" + c.body + "0 TRLR\n";
        const QString name = QStringLiteral("Notes%1").arg(++n);
        ASSERT_TRUE(import(file, nullptr, name).ok);
        const QStringList original = noteWords(QString::fromUtf8(file).split(QLatin1Char('\n')));
        ASSERT_FALSE(original.isEmpty());
        const QStringList exported = gedcomFileLines(exportFile(name + QStringLiteral(".ged")));
        EXPECT_EQ(noteWords(exported), original) << exported.join(QLatin1Char('\n')).toStdString();
    }
    // The child's and the partner's notes stay at their links.
    EXPECT_TRUE(holdsBlock(gedcomFileLines(dir->file(QStringLiteral("Notes1.ged"))),
                           {QStringLiteral("1 FAMC @F1@"), QStringLiteral("2 NOTE Baptised by the vicar of Lyon")}));
    EXPECT_TRUE(holdsBlock(gedcomFileLines(dir->file(QStringLiteral("Notes3.ged"))),
                           {QStringLiteral("1 FAMS @F1@"), QStringLiteral("2 NOTE His first wife")}));
}

// A name's first alias is the person's; a further one comes back as the
// file wrote it.
TEST_F(ImportFixture, EveryAliasOfANameComesBack)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME John /Smith/\n2 ALIA Jack\n2 ALIA Johnny\n1 SEX M\n")).ok);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ALIA FROM PERS")).toString(), QStringLiteral("Jack"));
    const QStringList exported = gedcomFileLines(exportFile(QStringLiteral("out.ged")));
    EXPECT_TRUE(holdsBlock(exported, {QStringLiteral("2 ALIA Jack"), QStringLiteral("2 ALIA Johnny")}))
        << exported.join(QLatin1Char('\n')).toStdString();
}

// A link in a note written as HTML keeps its address with its words.
TEST_F(ImportFixture, HtmlLinksInNotesKeepTheirAddress)
{
    ASSERT_TRUE(import(ged("0 @S1@ SOUR\n1 TITL Works\n1 NOTE <p>See the <a href=\"https://example.org/works?a=1&amp;b=2\">"
                           "following list of works</a> and <a href='https://example.org/b'>https://example.org/b</a>.</p>\n"))
                    .ok);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTES FROM SOUR")).toString().trimmed(),
              QStringLiteral("See the following list of works (https://example.org/works?a=1&b=2) and https://example.org/b."));
}

// A name typed in the writer's own words stays one name: the main name is
// not made a second time for its type.
TEST_F(ImportFixture, FreeNameTypeDoesNotDoubleTheName)
{
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Bob /Stone/\n2 TYPE Called\n1 SEX M\n")).ok);
    EXPECT_EQ(count(QStringLiteral("PERS_NAME")), 0);
    const QStringList exported = gedcomFileLines(exportFile(QStringLiteral("out.ged")));
    const QStringList person = gedcomRecordHolding(exported, QStringLiteral("1 NAME Bob /Stone/"));
    EXPECT_EQ(person.filter(QRegularExpression(QStringLiteral("^1 NAME "))).size(), 1) << person.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(holdsBlock(exported, {QStringLiteral("1 NAME Bob /Stone/"), QStringLiteral("2 TYPE Called"), QStringLiteral("1 SEX M")}))
        << exported.join(QLatin1Char('\n')).toStdString();
}

// An event of the writer's own kind goes back with the words its TYPE had,
// in a Russian project too, not in the project's language.
TEST_F(ImportFixture, EventTypesGoBackInTheFilesWords)
{
    const QByteArray file = "0 HEAD\n1 SOUR FTM\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Ole /Hansen/\n1 SEX M\n1 EVEN\n2 TYPE Comment\n2 DATE 1900\n"
                            "1 EVEN\n2 TYPE Language spoken\n2 DATE 1910\n1 EVEN\n2 TYPE Inquest\n2 DATE 1920\n"
                            "1 EVEN\n2 TYPE Death of Spouse\n2 DATE 1930\n0 TRLR\n";
    const auto typeLines = [](const QStringList& lines) {
        QStringList out;
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("2 TYPE ")))
                out << l;
        return out;
    };
    for (const int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        const QString name = QStringLiteral("Types%1").arg(lang);
        gedcom::ImportOptions o = options(write(name + QStringLiteral(".ged"), file), name, lang);
        ASSERT_TRUE(runGedcomImport(o).ok);
        target.close();
        target.open(o.details.file);
        EXPECT_EQ(typeLines(gedcomFileLines(exportFile(name + QStringLiteral("-out.ged")))),
                  typeLines(QString::fromUtf8(file).split(QLatin1Char('\n'))));
    }
}

} // namespace kl::test
