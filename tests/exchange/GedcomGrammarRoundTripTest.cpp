// Every tag of the GEDCOM 5.5.1 grammar, and the tags of other programs met
// most often, each in a record of its own: through an import and an export
// the line comes back at its place (its record, the tags above it).
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

// Where the case's lines stand: in a person, in a family of two persons of
// its own, in a source, a repository or a media record.
enum class In { Person, Family, Source, Repository, Media };

struct TagCase {
    const char* tag;   // the tag compared
    In in;
    const char* lines; // the record's lines below its level-0 line (and a person's NAME)
};

const TagCase kCases[] = {
    // A person's own lines.
    {"RESN", In::Person, "1 RESN locked\n"},
    {"SEX", In::Person, "1 SEX F\n"},
    {"SUBM", In::Person, "1 SUBM @U1@\n"},
    {"ASSO", In::Person, "1 ASSO @I1@\n2 RELA Godfather\n"},
    {"RELA", In::Person, "1 ASSO @I1@\n2 RELA Godfather\n"},
    {"ALIA", In::Person, "1 ALIA @I1@\n"},
    {"ANCI", In::Person, "1 ANCI @U1@\n"},
    {"DESI", In::Person, "1 DESI @U1@\n"},
    {"RFN", In::Person, "1 RFN 1234:AF\n"},
    {"AFN", In::Person, "1 AFN 1X2-3Y4\n"},
    {"REFN", In::Person, "1 REFN 77\n2 TYPE card\n"},
    {"NOTE", In::Person, "1 NOTE A person's note\n2 CONT on two lines\n"},
    {"SOUR", In::Person, "1 SOUR @S1@\n2 PAGE p. 1\n"},
    // Events and attributes of a person.
    {"BIRT", In::Person, "1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Bath\n"},
    {"CHR", In::Person, "1 CHR\n2 DATE 8 JAN 1900\n"},
    {"DEAT", In::Person, "1 DEAT\n2 DATE 1970\n"},
    {"BURI", In::Person, "1 BURI\n2 DATE 1970\n"},
    {"CREM", In::Person, "1 CREM\n2 DATE 1970\n"},
    {"ADOP", In::Person, "1 ADOP\n2 DATE 1901\n"},
    {"BAPM", In::Person, "1 BAPM\n2 DATE 1900\n"},
    {"BARM", In::Person, "1 BARM\n2 DATE 1913\n"},
    {"BASM", In::Person, "1 BASM\n2 DATE 1912\n"},
    {"BLES", In::Person, "1 BLES\n2 DATE 1900\n"},
    {"CHRA", In::Person, "1 CHRA\n2 DATE 1920\n"},
    {"CONF", In::Person, "1 CONF\n2 DATE 1914\n"},
    {"FCOM", In::Person, "1 FCOM\n2 DATE 1908\n"},
    {"ORDN", In::Person, "1 ORDN\n2 DATE 1925\n"},
    {"NATU", In::Person, "1 NATU\n2 DATE 1930\n"},
    {"EMIG", In::Person, "1 EMIG\n2 DATE 1928\n"},
    {"IMMI", In::Person, "1 IMMI\n2 DATE 1929\n"},
    {"CENS", In::Person, "1 CENS\n2 DATE 1910\n"},
    {"PROB", In::Person, "1 PROB\n2 DATE 1971\n"},
    {"WILL", In::Person, "1 WILL\n2 DATE 1960\n"},
    {"GRAD", In::Person, "1 GRAD\n2 DATE 1922\n"},
    {"RETI", In::Person, "1 RETI\n2 DATE 1965\n"},
    {"EVEN", In::Person, "1 EVEN\n2 TYPE Inquest\n2 DATE 1970\n"},
    {"CAST", In::Person, "1 CAST Brahmin\n"},
    {"DSCR", In::Person, "1 DSCR Tall\n"},
    {"EDUC", In::Person, "1 EDUC College\n"},
    {"IDNO", In::Person, "1 IDNO 12-34\n"},
    {"NATI", In::Person, "1 NATI Welsh\n"},
    {"NCHI", In::Person, "1 NCHI 3\n"},
    {"NMR", In::Person, "1 NMR 2\n"},
    {"OCCU", In::Person, "1 OCCU Miller\n"},
    {"PROP", In::Person, "1 PROP Mill\n"},
    {"RELI", In::Person, "1 RELI Quaker\n"},
    {"SSN", In::Person, "1 SSN 123-45-6789\n"},
    {"TITL", In::Person, "1 TITL Sir\n"},
    {"FACT", In::Person, "1 FACT Blue\n2 TYPE Favourite colour\n"},
    {"BAPL", In::Person, "1 BAPL\n2 DATE 1950\n"},
    {"CONL", In::Person, "1 CONL\n2 DATE 1950\n"},
    {"ENDL", In::Person, "1 ENDL\n2 DATE 1951\n"},
    // What an event holds.
    {"TYPE", In::Person, "1 EVEN\n2 TYPE Inquest\n"},
    {"DATE", In::Person, "1 BIRT\n2 DATE ABT 1900\n"},
    {"TIME", In::Person, "1 BIRT\n2 DATE 1 JAN 1900\n3 TIME 10:30\n"},
    {"PLAC", In::Person, "1 BIRT\n2 PLAC Bath, Somerset\n"},
    {"FORM", In::Person, "1 BIRT\n2 PLAC Bath, Somerset\n3 FORM City, County\n"},
    {"FONE", In::Person, "1 BIRT\n2 PLAC Tokyo\n3 FONE Tokyo\n4 TYPE hangul\n"},
    {"ROMN", In::Person, "1 BIRT\n2 PLAC Tokyo\n3 ROMN Tokyo\n4 TYPE romaji\n"},
    {"MAP", In::Person, "1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI N51.38\n4 LONG W2.36\n"},
    {"LATI", In::Person, "1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI N51.38\n4 LONG W2.36\n"},
    {"ADDR", In::Person, "1 RESI\n2 ADDR 1 High Street\n3 CITY Bath\n"},
    {"CITY", In::Person, "1 RESI\n2 ADDR 1 High Street\n3 CITY Bath\n"},
    {"PHON", In::Person, "1 RESI\n2 PHON 555-1234\n"},
    {"EMAIL", In::Person, "1 RESI\n2 EMAIL a@@example.org\n"},
    {"WWW", In::Person, "1 RESI\n2 WWW https://example.org\n"},
    {"EMAIL", In::Person, "1 RESI\n2 EMAIL b@@example.org\n2 WWW https://example.org/b\n"},
    {"PHON", In::Person, "1 RESI\n2 PHON 555-9876\n3 _TYPE Work\n2 WWW https://example.org/c\n"},
    {"PHON", In::Person, "1 RESI\n2 ADDR 2 Low Street\n3 CITY Wells\n2 PHON 555-2468\n3 _TYPE Home\n"},
    {"EMAIL", In::Person, "1 RESI\n2 DATE 1912\n2 EMAIL d@@example.org\n"},
    {"AGNC", In::Person, "1 OCCU Clerk\n2 AGNC Bank of England\n"},
    {"CAUS", In::Person, "1 DEAT\n2 DATE 1970\n2 CAUS Fever\n"},
    {"AGE", In::Person, "1 DEAT\n2 DATE 1970\n2 AGE 70y\n"},
    {"QUAY", In::Person, "1 BIRT\n2 DATE 1900\n2 SOUR @S1@\n3 QUAY 2\n"},
    {"PAGE", In::Person, "1 BIRT\n2 DATE 1900\n2 SOUR @S1@\n3 PAGE folio 2\n"},
    {"DATA", In::Person, "1 BIRT\n2 DATE 1900\n2 SOUR @S1@\n3 DATA\n4 TEXT Born at home\n"},
    {"ROLE", In::Person, "1 BIRT\n2 DATE 1900\n2 SOUR @S1@\n3 EVEN BIRT\n4 ROLE CHIL\n"},
    // A name's parts.
    {"NPFX", In::Person, "2 NPFX Dr.\n"},
    {"GIVN", In::Person, "2 GIVN Case\n"},
    {"NICK", In::Person, "2 NICK Kit\n"},
    {"SPFX", In::Person, "2 SPFX van\n"},
    {"SURN", In::Person, "2 SURN Tag%N\n"},
    {"NSFX", In::Person, "2 NSFX Jr.\n"},
    {"_MARNM", In::Person, "2 _MARNM Wed\n"},
    // Other programs' lines of a person.
    {"_UID", In::Person, "1 _UID 0123456789ABCDEF0123456789ABCDEF\n"},
    {"_FSFTID", In::Person, "1 _FSFTID KWZ1-ABC\n"},
    {"_MILT", In::Person, "1 _MILT\n2 DATE 1916\n2 PLAC Verdun\n"},
    {"_HEIG", In::Person, "1 _HEIG 180 cm\n"},
    {"_WEIG", In::Person, "1 _WEIG 80 kg\n"},
    {"_DCAUSE", In::Person, "1 DEAT\n2 DATE 1970\n1 _DCAUSE Fever\n"},
    {"_ATTR", In::Person, "1 _ATTR Left-handed\n"},
    {"_DATE", In::Person, "1 BIRT\n2 DATE 1900\n2 _DATE 1 JAN 1900\n"},
    {"_LINK", In::Person, "1 BIRT\n2 DATE 1900\n2 SOUR @S1@\n3 _LINK https://example.org/rec/1\n"},
    // A family's lines.
    {"MARR", In::Family, "1 MARR\n2 DATE 1925\n"},
    {"ANUL", In::Family, "1 ANUL\n2 DATE 1926\n"},
    {"DIV", In::Family, "1 DIV\n2 DATE 1930\n"},
    {"DIVF", In::Family, "1 DIVF\n2 DATE 1929\n"},
    {"ENGA", In::Family, "1 ENGA\n2 DATE 1924\n"},
    {"MARB", In::Family, "1 MARB\n2 DATE 1924\n"},
    {"MARC", In::Family, "1 MARC\n2 DATE 1924\n"},
    {"MARL", In::Family, "1 MARL\n2 DATE 1924\n"},
    {"MARS", In::Family, "1 MARS\n2 DATE 1924\n"},
    {"SLGS", In::Family, "1 SLGS\n2 DATE 1955\n"},
    {"NCHI", In::Family, "1 NCHI 4\n"},
    {"HUSB", In::Family, "1 MARR\n2 HUSB\n3 AGE 25y\n"},
    {"_SEPR", In::Family, "1 _SEPR\n2 DATE 1928\n"},
    {"_STAT", In::Family, "1 _STAT Married\n"},
    // A source's lines.
    {"AUTH", In::Source, "1 AUTH Parish clerk\n"},
    {"ABBR", In::Source, "1 ABBR PR\n"},
    {"PUBL", In::Source, "1 PUBL Bath, 1900\n"},
    {"TEXT", In::Source, "1 TEXT In the year\n"},
    {"REPO", In::Source, "1 REPO @R1@\n2 CALN 12/A\n"},
    {"CALN", In::Source, "1 REPO @R1@\n2 CALN 12/A\n"},
    {"EVEN", In::Source, "1 DATA\n2 EVEN BIRT, MARR\n3 DATE FROM 1800 TO 1850\n3 PLAC Bath\n"},
    // A repository's lines.
    {"ADDR", In::Repository, "1 ADDR 5 Archive Road\n2 CITY Bath\n"},
    {"ADR3", In::Repository, "1 ADDR 5 Archive Road\n2 ADR3 Unit 4\n2 CITY Bath\n"},
    {"PHON", In::Repository, "1 PHON 555-9876\n"},
    {"EMAIL", In::Repository, "1 EMAIL archive@@example.org\n"},
    {"WWW", In::Repository, "1 WWW https://archive.example.org\n"},
    // A media record's lines.
    {"_TEXT", In::Media, "1 _TEXT What the page says\n"},
    {"_PRIM", In::Media, "1 _PRIM Y\n"},
    // An event's own words: a value beside a note, a typeless event's note,
    // a cause of an event of its own kind, an EVEN of a kind the export
    // has a tag for.
    {"EVEN", In::Person, "1 EVEN Inquest held\n2 TYPE Inquest\n2 NOTE Verdict: natural causes\n"},
    {"NOTE", In::Person, "1 EVEN\n2 TYPE -\n2 NOTE Moved to the farm\n"},
    // Notes of markup alone, no words, of a person and of an event.
    {"NOTE", In::Person, "1 NOTE <br/>\n"},
    {"NOTE", In::Person, "1 BIRT\n2 DATE 1900\n2 NOTE <p></p>\n"},
    // Several notes of one holder, one in markup.
    {"NOTE", In::Person, "1 NOTE <p>One <b>note</b></p>\n1 NOTE Another note\n"},
    {"NOTE", In::Family, "1 NOTE Family note\n1 NOTE <p>In <i>markup</i></p>\n2 CONT on two lines\n"},
    {"NOTE", In::Source, "1 NOTE <p>Kept at <b>Wells</b></p>\n1 NOTE Second source note\n"},
    {"CAUS", In::Person, "1 EVEN Duel\n2 TYPE Duel\n2 CAUS Sword\n"},
    {"EVEN", In::Family, "1 EVEN Lived apart\n2 TYPE Separation\n2 NOTE From 1930\n"},
    // A family's pointer to the submitter; the events a source records
    // beside its agency.
    {"SUBM", In::Family, "1 SUBM @U1@\n"},
    // A child's father's and mother's ties that differ.
    {"_FREL", In::Family, "1 CHIL @I1@\n2 _FREL Natural\n2 _MREL Adopted\n"},
    {"_MREL", In::Family, "1 CHIL @I1@\n2 _FREL Step\n2 _MREL Natural\n"},
    // A child's own tie that differs from the one its family's line gives.
    {"PEDI", In::Family,
     "1 CHIL @K%N@\n2 _FREL Natural\n2 _MREL Natural\n0 @K%N@ INDI\n1 NAME Kid /TagK%N/\n1 FAMC @F%N@\n2 PEDI adopted\n"},
    {"PEDI", In::Family,
     "1 CHIL @K%N@\n2 _FREL Adopted\n2 _MREL Adopted\n0 @K%N@ INDI\n1 NAME Kid /TagK%N/\n1 FAMC @F%N@\n2 PEDI birth\n"},
    {"EVEN", In::Source, "1 DATA\n2 AGNC Parish office\n2 EVEN DEAT\n3 DATE 1850\n"},
};

} // namespace

TEST_F(ImportFixture, EveryTagOfTheGrammarComesBackAtItsPlace)
{
    QByteArray file = "0 HEAD\n1 SOUR GRAMMAR\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                      "0 @I1@ INDI\n1 NAME Godfather /Tag/\n0 @U1@ SUBM\n1 NAME Submitter\n"
                      "0 @S1@ SOUR\n1 TITL Parish book\n0 @R1@ REPO\n1 NAME Archive\n";
    QStringList tags;
    int n = 0;
    for (const TagCase& c : kCases) {
        const QByteArray num = QByteArray::number(++n);
        tags << QString::fromLatin1(c.tag);
        switch (c.in) {
        case In::Person: {
            // A name's parts stand below the name (its lines first).
            file += "0 @P" + num + "@ INDI\n1 NAME Case /Tag" + num + "/\n" + QByteArray(c.lines).replace("%N", num);
            break;
        }
        case In::Family:
            file += "0 @H" + num + "@ INDI\n1 NAME Husband /TagH" + num + "/\n1 SEX M\n1 FAMS @F" + num + "@\n0 @W" + num
                    + "@ INDI\n1 NAME Wife /TagW" + num + "/\n1 SEX F\n1 FAMS @F" + num + "@\n0 @F" + num + "@ FAM\n1 HUSB @H"
                    + num + "@\n1 WIFE @W" + num + "@\n" + QByteArray(c.lines).replace("%N", num);
            break;
        case In::Source:
            file += "0 @S" + num + "X@ SOUR\n1 TITL Source " + num + "\n" + c.lines;
            break;
        case In::Repository:
            file += "0 @R" + num + "X@ REPO\n1 NAME Repository " + num + "\n" + c.lines;
            break;
        case In::Media:
            file += "0 @M" + num + "@ OBJE\n1 FILE scan" + num + ".jpg\n2 FORM jpg\n2 TITL Scan " + num + "\n" + c.lines;
            break;
        }
    }
    file += "0 TRLR\n";
    tags.removeDuplicates();
    const QString gedFile = write(QStringLiteral("grammar.ged"), file);
    // The media records' files lie beside the file.
    for (int i = 1; i <= n; ++i)
        write(QStringLiteral("scan%1.jpg").arg(i), QByteArray("\xFF\xD8\xFF\xE0 not a real picture", 24));
    gedcom::ImportOptions o = options(gedFile);
    ASSERT_TRUE(runGedcomImport(o).ok);
    target.open(o.details.file);
    const QStringList exported = gedcomFileLines(exportFile(QStringLiteral("out.ged")));
    const QStringList original = placedLines(QString::fromUtf8(file).split(QLatin1Char('\n')), tags, false);
    const QStringList back = placedLines(exported, tags, false);
    // Each line of the file is in the export at its place; compared line by
    // line so that a failure names each one.
    QStringList missing = original;
    for (const QString& l : back)
        missing.removeOne(l);
    missing.removeIf([](const QString& l) { return l.startsWith(QLatin1String("HEAD ")); }); // the header is the writer's own
    // What still does not come back, each for its reason; this list only
    // shrinks.
    QStringList known;
    known.sort();
    missing.sort();
    EXPECT_EQ(missing, known) << exported.join(QLatin1Char('\n')).toStdString();
}

} // namespace kl::test

namespace kl::test {

// A family's child count leaves once: as the file wrote it where it counts
// children the file does not name, else as the children written.
TEST_F(ImportFixture, AFamilysChildCountLeavesOnce)
{
    const struct {
        const char* what;
        const char* lines; // below the family's partners
        const char* count; // the NCHI lines of the export's family
    } cases[] = {
        {"more than it names", "1 NCHI 4\n", "1 NCHI 4"},
        {"the children it names", "1 CHIL @C1@\n1 NCHI 1\n", "1 NCHI 1"},
        {"more than the one it names", "1 NCHI 3\n1 CHIL @C1@\n", "1 NCHI 3"},
        {"no count", "1 CHIL @C1@\n", "1 NCHI 1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = QByteArray("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                                           "0 @H1@ INDI\n1 NAME Husband /Count/\n1 SEX M\n1 FAMS @F1@\n"
                                           "0 @W1@ INDI\n1 NAME Wife /Count/\n1 SEX F\n1 FAMS @F1@\n"
                                           "0 @C1@ INDI\n1 NAME Child /Count/\n1 FAMC @F1@\n"
                                           "0 @F1@ FAM\n1 HUSB @H1@\n1 WIFE @W1@\n")
                                + c.lines + "0 TRLR\n";
        const QString name = QStringLiteral("Count%1").arg(++n);
        ASSERT_TRUE(import(file, nullptr, name).ok);
        const QStringList lines = gedcomFileLines(exportFile(name + QStringLiteral(".ged")));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 NCHI"))).join(QLatin1Char('\n')), QString::fromUtf8(c.count));
    }
}

} // namespace kl::test
