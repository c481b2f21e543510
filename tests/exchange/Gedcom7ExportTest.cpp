// The GEDCOM 7.0 export: a file valid by the 7.0 grammar (checked by the
// test's own reader of that grammar), that gives back what it was made from,
// read again as 7.0 or written as 5.5.1.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "exchange/Gedcom7Dates.h"
#include "support/ExampleTreeFiles.h"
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
// project's name, the time stamps, the submitter the file names, the key of
// a kept line, whose order the export follows only among the lines of one
// holder and order number).
std::map<QString, QStringList> projectRows(db::Connection& c)
{
    auto rows = tableRows(c, {QStringLiteral("CREATE_DATE"), QStringLiteral("MODIFY_DATE"), QStringLiteral("ACTION_DATE"),
                              QStringLiteral("GEDCOM_LINES_ID"), QStringLiteral("GEDCOM_TIES_ID"), QStringLiteral("GEDCOM_RECORDS_ID"),
                              QStringLiteral("GEDCOM_DOCUMENTS_ID"), QStringLiteral("GEDCOM_NOTE_NAMES_ID"),
                              QStringLiteral("GEDCOM_NOTE_LINKS_ID")});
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

// The records of a 5.5.1 export without the identifiers each project makes
// its own (_UID), for comparing two projects' exports.
QStringList recordsOf(const QByteArray& file)
{
    QStringList lines = linesOf(file);
    const qsizetype first = lines.indexOf(QRegularExpression(QStringLiteral("^0 @")));
    lines = lines.mid(first < 0 ? lines.size() : first);
    lines.removeIf([](const QString& l) { return l.contains(QLatin1String(" _UID ")); });
    return lines;
}

// Each family record told by what marks it apart: whether it has a note,
// its number of children, and its events, each with its date; sorted, for
// comparing two files whose cross-references differ.
QStringList familiesOf(const QStringList& lines)
{
    static const QStringList kEvents = {QStringLiteral("MARR"), QStringLiteral("DIV"),  QStringLiteral("ENGA"),
                                        QStringLiteral("MARB"), QStringLiteral("MARC"), QStringLiteral("MARL"),
                                        QStringLiteral("MARS"), QStringLiteral("ANUL"), QStringLiteral("DIVF"),
                                        QStringLiteral("EVEN"), QStringLiteral("SLGS"), QStringLiteral("NO")};
    QStringList out;
    QString note, events;
    int children = 0;
    bool family = false, inEvent = false;
    const auto close = [&] {
        if (family)
            out.append(QStringLiteral("%1|%2|%3").arg(note).arg(children).arg(events));
        note.clear();
        events.clear();
        children = 0;
    };
    for (const QString& l : lines) {
        const QStringList parts = l.split(QLatin1Char(' '));
        if (parts.front() == QLatin1String("0")) {
            close();
            family = parts.size() > 2 && parts.at(2) == QLatin1String("FAM");
            continue;
        }
        if (parts.front() == QLatin1String("1")) {
            // 5.5.1 has no NO: a 7.0 file's leaves a 5.5.1 file as "_NO".
            inEvent = kEvents.contains(parts.at(1)) || parts.at(1) == QLatin1String("_NO");
            if (parts.at(1) == QLatin1String("NOTE") || parts.at(1) == QLatin1String("SNOTE"))
                note = QStringLiteral("note");
            children += parts.at(1) == QLatin1String("CHIL") ? 1 : 0;
            if (inEvent)
                events += QLatin1Char(' ') + (parts.at(1) == QLatin1String("_NO") ? l.mid(3) : l.mid(2));
        } else if (inEvent && parts.front() == QLatin1String("2") && parts.at(1) == QLatin1String("DATE")) {
            events += QLatin1Char(' ') + l.mid(2);
        }
    }
    close();
    out.sort();
    return out;
}

} // namespace

class Gedcom7Export : public ImportFixture {
public:
    // The project as a 7.0 file, valid but for what the 7.0 file it was read
    // from (`original`) brought that is not 7.0 (lines kept as they came).
    QString export7(const QString& name, bool includeMedia = false, const QByteArray& original = {})
    {
        checkSevenGrammar = false; // checked below, less what `original` brought
        const QString file = exportFile(name, includeMedia, true);
        checkSevenGrammar = true;
        const auto kinds = [](const QStringList& faults) {
            QStringList out;
            for (const QString& f : faults)
                out.append(f.section(QStringLiteral(": "), 1));
            return out;
        };
        const QStringList brought = original.isEmpty() ? QStringList() : kinds(gedcom7Check(original));
        QStringList faults = kinds(gedcom7Check(readAll(file)));
        faults.removeIf([&brought](const QString& f) { return brought.contains(f); });
        EXPECT_EQ(faults, QStringList()) << readAll(file).toStdString();
        // And by the check that knows only the standard's own tables.
        const QStringList broughtByTables = original.isEmpty() ? QStringList() : kinds(ged7CheckFindings(original));
        QStringList findings = kinds(ged7CheckFindings(file));
        findings.removeIf([&broughtByTables](const QString& f) { return broughtByTables.contains(f); });
        EXPECT_EQ(findings, QStringList()) << readAll(file).toStdString();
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
        const QStringList out = linesOf(readAll(export7(QStringLiteral("out7.ged"), false, original)));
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

    const QByteArray rules = readAll(fixturesDir() + QStringLiteral("/gedcom7/rules.ged"));
    ASSERT_TRUE(import(rules, nullptr, QStringLiteral("Rules")).ok);
    out = linesOf(readAll(export7(QStringLiteral("b.ged"), false, rules)));
    const QStringList alex = gedcomRecordHolding(out, QStringLiteral("1 NAME Alex /Morgan/"));
    EXPECT_EQ(alex.filter(QRegularExpression(QStringLiteral("^1 SEX "))), QStringList{QStringLiteral("1 SEX X")});
    // "@" doubled only where it opens a payload; no CONC.
    EXPECT_TRUE(alex.contains(QStringLiteral("1 NOTE Mail to a@@b.org"))) << alex.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(alex.contains(QStringLiteral("2 CONT @@ not a pointer")));
    EXPECT_TRUE(out.contains(QStringLiteral("1 NOTE @@home")));
    // A CONC in a 7.0 file is a line of its own, which leaves as it came;
    // the note's text is not joined with it.
    EXPECT_EQ(out.filter(QStringLiteral("CONC")), QStringList{QStringLiteral("2 CONC no join")});
    EXPECT_TRUE(holdsBlock(out, {QStringLiteral("1 NOTE First line"), QStringLiteral("2 CONC no join")}))
        << out.join(QLatin1Char('\n')).toStdString();
    // The URI the file declared for its own tag.
    EXPECT_TRUE(out.contains(QStringLiteral("2 TAG _OWNTAG https://example.org/own-tag"))) << out.join(QLatin1Char('\n')).toStdString();

    // 7.0 has no line length limit: a long text leaves on one line.
    const QString words = QStringLiteral("Ten words of a long note that goes on and on. ").repeated(12).trimmed();
    ASSERT_TRUE(import("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Long /Note/\n1 NOTE "
                       + words.left(200).toUtf8() + "\n2 CONC " + words.mid(200).toUtf8() + "\n0 TRLR\n",
                       nullptr, QStringLiteral("Long"))
                    .ok);
    out = linesOf(readAll(export7(QStringLiteral("c.ged"))));
    EXPECT_TRUE(out.contains(QStringLiteral("1 NOTE ") + words)) << out.join(QLatin1Char('\n')).toStdString();
}

// 7.0 asks for no submitter, 5.5.1 for one: a 7.0 file names one only
// where the project has one, with the lines its file kept.
TEST_F(Gedcom7Export, ASubmitterOnlyWhereTheProjectHasOne)
{
    const struct {
        const char* what;
        const char* body;
        std::vector<const char*> submitter; // its record's lines in 7.0; none: no record
    } cases[] = {
        {"a project no one submitted", "0 @I1@ INDI\n1 NAME Ann /Alone/\n", {}},
        {"a file's submitter", "0 @U1@ SUBM\n1 NAME Ann Writer\n1 _COLOR blue\n0 @I1@ INDI\n1 NAME Ann /Writer/\n",
         {"1 NAME Ann Writer", "1 _COLOR blue"}},
        {"a file's submitter of street lines alone",
         "0 @U1@ SUBM\n1 ADDR\n2 ADR1 12 Main Street\n0 @I1@ INDI\n1 NAME Ann /Street/\n",
         {"1 NAME unknown", "1 ADDR", "2 ADR1 12 Main Street"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Subm%1").arg(++n);
        ASSERT_TRUE(import(ged(c.body), nullptr, name).ok);
        const QStringList seven = linesOf(readAll(export7(name + QStringLiteral(".ged"))));
        const QStringList pointers = seven.filter(QRegularExpression(QStringLiteral("^1 SUBM ")));
        const QStringList records = seven.filter(QRegularExpression(QStringLiteral("^0 @\\w+@ SUBM$")));
        if (c.submitter.empty()) {
            EXPECT_EQ(pointers, QStringList()) << seven.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(records, QStringList()) << seven.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_EQ(records.size(), 1) << seven.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(pointers, QStringList{QStringLiteral("1 SUBM ") + records.front().section(QLatin1Char(' '), 1, 1)});
            const QStringList record = gedcomRecordHolding(seven, records.front());
            for (const char* l : c.submitter)
                EXPECT_TRUE(record.contains(QString::fromUtf8(l))) << l << '\n' << record.join(QLatin1Char('\n')).toStdString();
        }
        // 5.5.1 names one in any case.
        const QStringList five = exportTarget(name + QStringLiteral("-551.ged"));
        EXPECT_TRUE(five.contains(QStringLiteral("0 @SUBM1@ SUBM"))) << five.join(QLatin1Char('\n')).toStdString();
    }
}

// A couple married twice is two families in 7.0; each keeps exactly its
// own events, read and written again in 7.0 and in 5.5.1, whatever order
// the partners name their families in.
TEST_F(Gedcom7Export, EachMarriageOfACoupleKeepsItsOwnEvents)
{
    for (const char* name : {"shared-notes-void.ged", "round-trip.ged", "remarriage-order.ged"}) {
        SCOPED_TRACE(name);
        const QByteArray original = readAll(fixturesDir() + QStringLiteral("/gedcom7/") + QString::fromLatin1(name));
        ASSERT_TRUE(import(original, nullptr, QString::fromLatin1(name)).ok);
        const QStringList families = familiesOf(linesOf(original));
        ASSERT_FALSE(families.filter(QStringLiteral("MARR")).isEmpty());
        EXPECT_EQ(familiesOf(linesOf(readAll(export7(QStringLiteral("seven.ged"))))), families);
        EXPECT_EQ(familiesOf(linesOf(readAll(exportFile(QStringLiteral("five.ged"), false)))), families);
        // Read again from its own 7.0 file, the project gives the same.
        ASSERT_TRUE(import(readAll(dir->file(QStringLiteral("seven.ged"))), nullptr, QStringLiteral("Again") + QString::fromLatin1(name)).ok);
        EXPECT_EQ(familiesOf(linesOf(readAll(export7(QStringLiteral("seven-again.ged"))))), families);
    }
}

// Gramps' example tree, a real-size file of another program, as 7.0: valid
// by both checks, and read again it gives every table the same trip through
// 5.5.1 gives.
TEST_F(Gedcom7Export, ExampleTreeAsSevenIsValidAndKeepsEveryTable)
{
    const QString example = exampleTreeGedcom();
    if (example.isEmpty())
        FAIL() << kNoExampleTree;
    ASSERT_TRUE(import(readAll(example), nullptr, QStringLiteral("Example")).ok);
    const QByteArray five = readAll(exportFile(QStringLiteral("five.ged"), false));
    const QByteArray seven = readAll(export7(QStringLiteral("seven.ged")));
    ASSERT_TRUE(import(five, nullptr, QStringLiteral("Five")).ok);
    const auto first = projectRows(target);
    ASSERT_TRUE(import(seven, nullptr, QStringLiteral("Seven")).ok);
    EXPECT_EQ(rowChanges(first, projectRows(target)), QStringList());
}

// What other programs' 5.5.1 files hold where 7.0 has another form or no
// place: in 7.0's form, or under an extension tag the header declares, so
// that the file is valid, and read again it gives every table as the 5.5.1
// trip does.
TEST_F(Gedcom7Export, FiveFiveOneFormsSevenHasNoPlaceForLeaveValid)
{
    const QByteArray head = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                            "0 @I2@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"
                            "0 @I3@ INDI\n1 NAME Eva /Lind/\n1 SEX F\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n1 CHIL @I1@\n";
    struct Case {
        const char* what;
        QByteArray person; // the lines of Anna, child of F1 (the export numbers Karl I1, Eva I2)
        QByteArray family; // and of her parents' family
        QStringList seven; // a block of the 7.0 file
    };
    const Case cases[] = {
        {"an association's relation", "1 ASSO @I2@\n2 RELA Godfather\n", "",
         {QStringLiteral("1 ASSO @I1@"), QStringLiteral("2 ROLE OTHER"), QStringLiteral("3 PHRASE Godfather")}},
        {"a relation of 7.0's list, and a second one", "1 ASSO @I3@\n2 RELA godp\n2 RELA Friend\n", "",
         {QStringLiteral("1 ASSO @I2@"), QStringLiteral("2 ROLE GODP"), QStringLiteral("3 PHRASE godp"),
          QStringLiteral("2 _RELA Friend")}},
        {"a partner's age below a person's birth", "1 BIRT\n2 DATE 1901\n2 HUSB\n3 AGE 28\n", "",
         {QStringLiteral("2 _HUSB"), QStringLiteral("3 AGE 28")}},
        {"an age directly below a family event", "", "1 MARR\n2 DATE 1900\n2 AGE 23\n",
         {QStringLiteral("2 DATE 1900"), QStringLiteral("2 _AGE 23")}},
        {"an age in words", "1 DEAT\n2 DATE 1990\n2 AGE 88 years\n", "", {QStringLiteral("2 _AGE 88 years")}},
        {"an address below an ordinance", "1 SLGC\n2 FAMC @F1@\n2 TEMP ADELA\n2 ADDR\n3 CITY Aberdeen\n", "",
         {QStringLiteral("2 TEMP ADELA"), QStringLiteral("2 _ADDR"), QStringLiteral("3 CITY Aberdeen")}},
        {"a time of a twelve-hour clock", "1 BIRT\n2 DATE 21 JUN 1855\n3 TIME 10:00 pm\n", "",
         {QStringLiteral("2 DATE 21 JUN 1855"), QStringLiteral("3 _TIME 10:00 pm")}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const QByteArray file = head + c.family + "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 SEX F\n1 FAMC @F1@\n" + c.person + "0 TRLR\n";
        ASSERT_TRUE(import(file, nullptr, QStringLiteral("First%1").arg(round)).ok);
        const QByteArray five = readAll(exportFile(QStringLiteral("five.ged"), false));
        const QByteArray seven = readAll(export7(QStringLiteral("seven.ged")));
        EXPECT_TRUE(holdsBlock(linesOf(seven), c.seven)) << seven.toStdString();
        ASSERT_TRUE(import(five, nullptr, QStringLiteral("Five%1").arg(round)).ok);
        const auto first = projectRows(target);
        ASSERT_TRUE(import(seven, nullptr, QStringLiteral("Seven%1").arg(round)).ok);
        EXPECT_EQ(rowChanges(first, projectRows(target)), QStringList()) << seven.toStdString();
    }
}

// A 5.5.1 file of another program through a project, 7.0 and a project
// again: every table as the same trip through 5.5.1 leaves it.
TEST_F(Gedcom7Export, FiveFiveOneThroughSevenKeepsEveryTable)
{
    for (const char* name : {"ansi-dual-dates.ged", "paf-qualifiers.ged", "ftm-style.ged", "scholar-odd-dates.ged",
                             "another-program.ged", "paf-style.ged", "desktop-names.ged", "webtree-names.ged",
                             "scholar-evidence.ged", "scholar-bc-dates.ged", "easytree-own-lines.ged", "ftm-attributes.ged",
                             "paf-not-divorced.ged", "paf-window.ged", "ibmpc-dos.ged",
                             "listing.ged"}) {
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

// A 7.0 file through a project, 7.0 and a project again: every table as the
// first import left it, and a second export the same file as the first.
// Each file read again as 5.5.1 and as 7.0 keeps every structure by the
// team's tag-by-tag comparison.
TEST_F(Gedcom7Export, SevenThroughAProjectKeepsEveryTable)
{
    // What the comparison finds and is so by design, for each fixture: the
    // rows of its report, in the 7.0 export and in the 5.5.1 one.
    // (A person's shared note and its own, which the project joins into
    // one text, leave as several notes.)
    const QStringList notes = {
        // OTHER with a phrase that names a tie the project has ("Foster")
        // is that tie, and leaves as its own word.
        QStringLiteral("child ties (PEDI, _FREL, _MREL)")};
    const QStringList fiveForms = {
        // 7.0 dates with a phrase or a calendar word leave in 5.5.1's forms
        // ("11 FEB 1652/53", "@#DJULIAN@"), which read back the same.
        QStringLiteral("INDI.BIRT.DATE"), QStringLiteral("INDI.CHR.DATE"),
        // A married name leaves 5.5.1 as the main name's _MARNM.
        QStringLiteral("INDI.NAME"), QStringLiteral("INDI.NAME with a given name"), QStringLiteral("INDI.NAME.TYPE"),
        QStringLiteral("INDI.NAME._MARNM")};
    // 5.5.1 has no NO: a 7.0 file's leaves a 5.5.1 file as "_NO".
    const QStringList noForms = {QStringLiteral("INDI._NO"), QStringLiteral("INDI._NO value"), QStringLiteral("INDI._NO.DATE")};
    struct Case {
        const char* name;
        QStringList sevenKnown;
        QStringList fiveKnown;
    };
    for (const Case& c : {Case{"structures.ged", {}, noForms}, Case{"rules.ged", {}, {}}, Case{"shared-notes-void.ged", {}, {}},
                          Case{"round-trip.ged", notes, fiveForms + notes + noForms},
                          Case{"remarriage-order.ged", {}, {}}}) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        const QString path = fixturesDir() + QStringLiteral("/gedcom7/") + QString::fromLatin1(name);
        const QByteArray original = readAll(path);
        ASSERT_FALSE(original.isEmpty());
        ASSERT_TRUE(import(original, nullptr, QStringLiteral("First") + QString::fromLatin1(name)).ok);
        const auto first = projectRows(target);
        const QString five = exportFile(QStringLiteral("five.ged"), false);
        const QString sevenPath = export7(QStringLiteral("seven.ged"), false, original);
        const QByteArray seven = readAll(sevenPath);
        QStringList sevenKnown = c.sevenKnown, fiveKnown = c.fiveKnown;
        sevenKnown.sort();
        fiveKnown.sort();
        EXPECT_EQ(gedTagsFaults(path, sevenPath), sevenKnown) << gedTagsFindings(path, sevenPath).toStdString();
        EXPECT_EQ(gedTagsFaults(path, five), fiveKnown) << gedTagsFindings(path, five).toStdString();
        const gedcom::ImportResult again = import(seven, nullptr, QStringLiteral("Again") + QString::fromLatin1(name));
        ASSERT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_EQ(rowChanges(first, projectRows(target)), QStringList()) << seven.toStdString();
        EXPECT_EQ(recordsOf(readAll(export7(QStringLiteral("seven-again.ged"), false, original))), recordsOf(seven));
    }
}

// A married surname is a name of its own in 7.0, of TYPE MARRIED, and comes
// back as the surname the project holds; a name of that type written so in
// a 7.0 file reads as the person's married surname.
TEST_F(Gedcom7Export, MarriedSurnamesAreNamesOfTheirOwn)
{
    struct Case {
        const char* file;
        const char* name;    // the person's NAME line
        const char* married; // the 7.0 married name
    };
    for (const Case& c : {Case{"gedcom/webtree-names.ged", "1 NAME Ólöf /Grímsdóttir/", "1 NAME Ólöf /Hlodvesson/"},
                          Case{"gedcom/desktop-names.ged", "1 NAME Mary Ann /Whitfield/", "1 NAME Mary Ann /Coleman/"},
                          Case{"gedcom7/round-trip.ged", "1 NAME Mary /Jones/", "1 NAME Mary /Smith/"}}) {
        SCOPED_TRACE(c.file);
        const QString project = QFileInfo(QString::fromUtf8(c.file)).baseName();
        ASSERT_TRUE(import(readAll(fixturesDir() + QLatin1Char('/') + QString::fromUtf8(c.file)), nullptr, project).ok);
        const QByteArray five = readAll(exportFile(QStringLiteral("five.ged"), false));
        const QStringList seven = linesOf(readAll(export7(QStringLiteral("seven.ged"))));
        const QStringList person = gedcomRecordHolding(seven, QString::fromUtf8(c.name));
        EXPECT_TRUE(holdsBlock(person, {QString::fromUtf8(c.married), QStringLiteral("2 TYPE MARRIED")}))
            << seven.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(seven.filter(QStringLiteral("_MARNM")), QStringList());
        // Read again, the 5.5.1 export is the one the project gave before.
        ASSERT_TRUE(import(readAll(dir->file(QStringLiteral("seven.ged"))), nullptr, project + QStringLiteral("Seven")).ok);
        EXPECT_EQ(recordsOf(readAll(exportFile(QStringLiteral("five-again.ged"), false))), recordsOf(five));
    }
    // The 7.0 file's married name is the person's surname now, her name at
    // birth the other.
    EXPECT_EQ(rows(QStringLiteral("SELECT SURN, MAR_SURN FROM PERS WHERE GIVN = 'Mary'")), QStringList{QStringLiteral("Smith|Jones")});
}

// An association's ROLE in a 7.0 file is the tie 5.5.1 writes as RELA, and
// comes back as the ROLE it was; a file's odd ones leave valid.
TEST_F(Gedcom7Export, AnAssociationsRoleIsItsRelation)
{
    struct Case {
        const char* what;
        QByteArray role;  // the lines below "1 ASSO @I2@"
        QStringList five; // those lines in the 5.5.1 export
        QStringList seven; // and in the 7.0 one
    };
    const Case cases[] = {
        {"a role of the list", "2 ROLE GODP\n", {QStringLiteral("2 RELA GODP")}, {QStringLiteral("2 ROLE GODP")}},
        {"another tie as phrase", "2 ROLE OTHER\n3 PHRASE Godfather\n", {QStringLiteral("2 RELA Godfather")},
         {QStringLiteral("2 ROLE OTHER"), QStringLiteral("3 PHRASE Godfather")}},
        {"a role without a word", "2 ROLE\n", {QStringLiteral("2 RELA")}, {QStringLiteral("2 ROLE")}},
        {"two roles", "2 ROLE WITN\n2 ROLE FRIEND\n", {QStringLiteral("2 RELA WITN"), QStringLiteral("2 RELA FRIEND")},
         {QStringLiteral("2 ROLE WITN"), QStringLiteral("2 _RELA FRIEND")}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 NAME Anna /Berg/\n1 ASSO @I2@\n" + c.role
                                + "0 @I2@ INDI\n1 NAME Karl /Berg/\n0 TRLR\n";
        ASSERT_TRUE(import(file, nullptr, QStringLiteral("Role%1").arg(++round)).ok);
        const QStringList five = linesOf(readAll(exportFile(QStringLiteral("five.ged"), false)));
        // Valid but for what the file brought (a role without a word).
        const QStringList seven = linesOf(readAll(export7(QStringLiteral("seven.ged"), false, file)));
        EXPECT_TRUE(holdsBlock(five, QStringList{QStringLiteral("1 ASSO @I2@")} + c.five)) << five.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(holdsBlock(seven, QStringList{QStringLiteral("1 ASSO @I2@")} + c.seven)) << seven.join(QLatin1Char('\n')).toStdString();
    }
}

// The church ordinances of a 5.5.1 file in 7.0: their statuses in 7.0's
// spelling, a status 7.0 has no value or no exact day for as it came; each
// comes back as the 5.5.1 file had it.
TEST_F(Gedcom7Export, OrdinancesAreSevenStructures)
{
    const QByteArray file = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 SEX F\n1 FAMC @F1@\n"
                            "1 BAPL\n2 DATE 5 JUN 1910\n2 TEMP SLAKE\n2 STAT DNS/CAN\n3 DATE 6 JUN 1990\n"
                            "1 CONL\n2 STAT Cleared\n3 DATE 1 JAN 1991\n"
                            "1 ENDL\n2 TEMP LOGAN\n2 STAT COMPLETED\n3 DATE ABT 1992\n"
                            "1 INIL\n2 STAT PRE-1970\n3 DATE 2 FEB 1969\n"
                            "1 SLGC\n2 FAMC @F1@\n2 STAT BIC\n"
                            "0 @I2@ INDI\n1 NAME Karl /Berg/\n1 SEX M\n1 FAMS @F1@\n"
                            "0 @F1@ FAM\n1 HUSB @I2@\n1 CHIL @I1@\n1 SLGS\n2 DATE 1941\n2 TEMP SLAKE\n"
                            "2 STAT COMPLETED\n3 DATE 2 FEB 1941\n0 TRLR\n";
    ASSERT_TRUE(import(file).ok);
    const QByteArray five = readAll(exportFile(QStringLiteral("five.ged"), false));
    const QStringList seven = linesOf(readAll(export7(QStringLiteral("seven.ged"))));
    for (const QStringList& block :
         {QStringList{QStringLiteral("2 DATE 5 JUN 1910"), QStringLiteral("2 TEMP SLAKE"), QStringLiteral("2 STAT DNS_CAN"),
                      QStringLiteral("3 DATE 6 JUN 1990")},
          QStringList{QStringLiteral("2 _STAT Cleared"), QStringLiteral("3 DATE 1 JAN 1991")},
          QStringList{QStringLiteral("2 _STAT COMPLETED"), QStringLiteral("3 DATE ABT 1992")},
          QStringList{QStringLiteral("2 STAT PRE_1970"), QStringLiteral("3 DATE 2 FEB 1969")},
          QStringList{QStringLiteral("2 FAMC @F1@"), QStringLiteral("2 _STAT BIC")},
          QStringList{QStringLiteral("2 DATE 1941"), QStringLiteral("2 TEMP SLAKE"), QStringLiteral("2 STAT COMPLETED"),
                      QStringLiteral("3 DATE 2 FEB 1941")}})
        EXPECT_TRUE(holdsBlock(seven, block)) << block.join(QLatin1Char('|')).toStdString() << "\n"
                                              << seven.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(import(readAll(dir->file(QStringLiteral("seven.ged"))), nullptr, QStringLiteral("Seven")).ok);
    EXPECT_EQ(recordsOf(readAll(exportFile(QStringLiteral("five-again.ged"), false))), recordsOf(five));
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
                          Case{"100 B.C.", "100 BCE", ""}, Case{"ABT 570 BC", "ABT 570 BCE", "ABT 570 BC"},
                          Case{"FROM 27 BC TO 14", "FROM 27 BCE TO 14", "FROM 27 BC TO 14"},
                          Case{"@#DROMAN@ 12", "", "@#DROMAN@ 12"},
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

    // The church ordinances.
    const QByteArray family = "0 @F1@ FAM\n1 CHIL @I1@\n";
    EXPECT_EQ(gedcom7Check(head + "0 @I1@ INDI\n1 BAPL\n2 DATE 1 JAN 1900\n2 TEMP SLAKE\n2 PLAC Salt Lake\n"
                                  "2 STAT COMPLETED\n3 DATE 2 JAN 1900\n1 CONL\n1 ENDL\n2 STAT DNS_CAN\n3 DATE 1 MAY 1990\n"
                                  "1 INIL\n1 SLGC\n2 FAMC @F1@\n1 FAMC @F1@\n"
                                  + family + "1 SLGS\n2 STAT PRE_1970\n3 DATE 1 JAN 1960\n0 TRLR\n"),
              QStringList());
    for (const char* bad : {"1 BAPL Y\n", "1 BAPL\n2 STAT Completed\n3 DATE 1 JAN 1900\n", "1 BAPL\n2 STAT COMPLETED\n",
                            "1 BAPL\n2 STAT COMPLETED\n3 DATE ABT 1900\n", "1 SLGC\n2 TEMP SLAKE\n", "1 SLGS\n",
                            "1 CONL\n2 AGE 8y\n", "1 SLGC\n2 FAMC @I1@\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(gedcom7Check(head + "0 @I1@ INDI\n" + bad + family + "0 TRLR\n"), QStringList());
    }
}

// The check that knows only the standard's tables: the hand-written 7.0
// fixtures pass it (the one that keeps a CONC on purpose but for that), and
// each broken line is found, as its kind of fault.
TEST(Gedcom7Grammar, TheStandardsTablesFindWhatSevenDoesNotAllow)
{
    const QDir fixtures(fixturesDir() + QStringLiteral("/gedcom7"));
    const QStringList files = fixtures.entryList({QStringLiteral("*.ged")}, QDir::Files);
    ASSERT_GE(files.size(), 5);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QStringList expected =
            name == QLatin1String("rules.ged") ? QStringList{QStringLiteral("line 30: CONC: CONC is not 7.0")} : QStringList();
        EXPECT_EQ(ged7CheckFindings(fixtures.filePath(name)), expected);
    }

    const QByteArray head = "0 HEAD\n1 GEDC\n2 VERS 7.0\n";
    const QByteArray person = head + "0 @F1@ FAM\n0 @I1@ INDI\n";
    struct Case {
        const char* what;
        QByteArray file;
        const char* kind;
    };
    const Case cases[] = {
        {"a tag its superstructure does not have", person + "1 PAGE 1\n", "substructure"},
        {"a tag of the right name in the wrong place", person + "1 BIRT\n2 TEMP SLAKE\n", "substructure"},
        {"a second of what comes once", person + "1 SEX M\n1 SEX F\n", "cardinality"},
        {"a required substructure missing", head + "0 @O1@ OBJE\n1 FILE a.jpg\n", "cardinality"},
        {"a file without a file", head + "0 @O1@ OBJE\n1 RESN LOCKED\n", "cardinality"},
        {"an event saying more than Y", person + "1 BIRT yes\n", "payload"},
        {"a payload where none belongs", head + "0 @F2@ FAM text\n", "payload"},
        {"text where a pointer belongs", person + "1 FAMC F1\n", "payload"},
        {"a pointer where text belongs", person + "1 NOTE @F1@\n", "payload"},
        {"a single @ opening text", person + "1 NOTE @home\n", "payload"},
        {"a single @ opening a continuation", person + "1 NOTE a\n2 CONT @b\n", "payload"},
        {"a pointer to a record of another kind", person + "1 FAMC @I1@\n", "pointer"},
        {"a pointer to no record", person + "1 FAMS @F9@\n", "pointer"},
        {"a value outside its enumeration", person + "1 SEX N\n", "enumeration"},
        {"a 5.5.1 spelling of an enumeration", person + "1 FAMC @F1@\n2 PEDI adopted\n", "enumeration"},
        {"a list with a value outside its set", person + "1 RESN PRIVACY, SECRET\n", "enumeration"},
        {"a dual year", person + "1 BIRT\n2 DATE 11 FEB 1652/53\n", "date"},
        {"a 5.5.1 calendar escape", person + "1 BIRT\n2 DATE @#DJULIAN@ 1700\n", "payload"},
        {"a month of another calendar", person + "1 BIRT\n2 DATE JULIAN 1 VEND 1700\n", "date"},
        {"a date phrase in brackets", person + "1 BIRT\n2 DATE (in the war)\n", "date"},
        {"a range where a period belongs", person + "1 NO MARR\n2 DATE BEF 1950\n", "date"},
        {"a change date that is not exact", person + "1 CHAN\n2 DATE ABT 2000\n", "date"},
        {"an age not of 7.0", person + "1 DEAT\n2 AGE about 80\n", "payload"},
        {"an hour past the day", person + "1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 25:00\n", "payload"},
        {"a name with one slash", person + "1 NAME John /Smith\n", "payload"},
        {"a count that is not a number", person + "1 NCHI two\n", "payload"},
        {"a media type without its subtype", head + "0 @O1@ OBJE\n1 FILE a.jpg\n2 FORM jpg\n", "payload"},
        {"a language that is no tag", head + "1 LANG English (UK)\n", "payload"},
        {"CONC", person + "1 NOTE a\n2 CONC b\n", "CONC"},
        {"CONT below a pointer", person + "1 FAMS @F1@\n2 CONT x\n", "CONT"},
        {"an extension tag HEAD.SCHMA does not declare", person + "1 _X y\n", "extension"},
        {"an extension tag below an extension, undeclared",
         head + "1 SCHMA\n2 TAG _X https://example.org/x\n0 @I1@ INDI\n1 _X y\n2 _Y z\n", "extension"},
        {"a SCHMA entry without its URI", head + "1 SCHMA\n2 TAG _X\n", "schema"},
        {"a level skipped", person + "1 BIRT\n3 DATE 1900\n", "level"},
        {"a cross-reference defined twice", person + "0 @I1@ INDI\n", "xref"},
        {"a cross-reference below a record", person + "1 @X1@ BIRT\n", "xref"},
        {"a lower-case cross-reference", head + "0 @i1@ INDI\n", "line"},
        {"two spaces apart", person + "1  SEX M\n", "line"},
        {"a record 7.0 does not have", head + "0 @N1@ NOTE text\n", "record"},
        {"a banned character", person + "1 NOTE a\x01b\n", "character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList found = ged7CheckFindings(c.file + "0 TRLR\n");
        EXPECT_FALSE(found.filter(QStringLiteral(": %1: ").arg(QString::fromLatin1(c.kind))).isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(found.filter(QStringLiteral("ged7_check.py")).isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
    const Case wholeFiles[] = {
        {"a 5.5.1 header", "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n0 TRLR\n", "header"},
        {"a header without GEDC", "0 HEAD\n0 TRLR\n", "cardinality"},
        {"a record before the header", "0 @I1@ INDI\n" + head + "0 TRLR\n", "header"},
        {"no trailer", head + "0 @I1@ INDI\n", "trailer"},
        {"a record after the trailer", head + "0 TRLR\n0 @I1@ INDI\n", "trailer"},
        {"not UTF-8", head + "0 @I1@ INDI\n1 NAME J\xe9r\xf4me\n0 TRLR\n", "encoding"},
    };
    for (const Case& c : wholeFiles) {
        SCOPED_TRACE(c.what);
        const QStringList found = ged7CheckFindings(c.file);
        EXPECT_FALSE(found.filter(QStringLiteral(": %1: ").arg(QString::fromLatin1(c.kind))).isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
    // What 7.0 allows stays unreported: its dates, ages, phrases, pointers to
    // no one, enumerations with extension values, declared extension tags.
    EXPECT_EQ(ged7CheckFindings(head + "1 SCHMA\n2 TAG _X https://example.org/x\n0 @F1@ FAM\n1 HUSB @VOID@\n2 PHRASE someone\n"
                                       "1 MARR\n2 DATE BET JULIAN 1 JAN 1700 AND 1701\n2 HUSB\n3 AGE > 25y 3m\n"
                                       "0 @I1@ INDI\n1 NAME John /Smith/\n1 SEX _OTHER\n1 BIRT\n2 DATE 100 BCE\n"
                                       "1 NO MARR\n2 DATE FROM 1900 TO 1950\n1 RESN CONFIDENTIAL, LOCKED\n1 _X y\n2 ANY thing\n"
                                       "1 NOTE @@home\n2 CONT @@not a pointer\n1 FAMS @F1@\n1 CHAN\n2 DATE 1 JAN 2000\n3 TIME 23:59:60.5Z\n"
                                       "0 TRLR\n"),
              QStringList());
}

} // namespace kl::test
