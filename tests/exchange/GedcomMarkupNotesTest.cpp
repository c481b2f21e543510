// Notes another program wrote in markup (paragraphs, line breaks, links)
// are held as plain text, each link's address after its words, and leave a
// GEDCOM export as the file wrote them while no one changes them.
#include "CopyInto.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "database/relations/DeleteCascade.h"
#include "database/schema/GedcomTexts.h"
#include "database/schema/ProjectUpgrade.h"

#include <QRegularExpression>

namespace kl::test {

namespace {

// In the style of a presentation program's export: source notes with links
// (an address with an escaped ampersand, a note continued over CONC and CONT
// lines), a person note in paragraphs, a family note with a line break, a
// shared note record in markup (each holder with one note, which the project
// keeps as it stands), an event's note with a link, and a plain
// note with a lone "<" that is no markup.
const char kMarkupNotes[] =
    "0 HEAD\n1 SOUR WEBSITE\n2 VERS 2.0\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Harald /Sigurdsson/\n1 SEX M\n"
    "1 NOTE <p>King of Norway from 1046.</p><p>See <a href=\"https://example.org/harald\">his saga</a>.</p>\n"
    "1 BIRT\n2 DATE 1015\n2 NOTE Born at <a href='https://example.org/ringerike'>Ringerike</a>\n"
    "1 FAMS @F1@\n1 SOUR @S1@\n"
    "0 @I2@ INDI\n1 NAME Ellisif /Jaroslavna/\n1 SEX F\n1 FAMS @F1@\n"
    "1 NOTE Height < 5 ft, by the saga\n"
    "0 @I3@ INDI\n1 NAME Magnus /Haraldsson/\n1 SEX M\n1 NOTE @N1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 MARR\n2 DATE 1044\n"
    "1 NOTE Married in Kiev.<br>Two daughters.\n"
    "0 @S1@ SOUR\n1 TITL Heimskringla\n"
    "1 NOTE The sagas are taken from the <a href=\"https://example.org/works?list=1&amp;page=2\">following list of "
    "works</a>, read in\n2 CONC  the translation of 1900.\n2 CONT <br>Second part: <b>bold</b> &amp; more\n"
    "0 @S2@ SOUR\n1 TITL Morkinskinna\n1 NOTE <div>Edited by <i>Andersson</i></div>\n"
    "0 @N1@ NOTE <p>A shared note</p>\n1 CONT <p>on two paragraphs</p>\n"
    "0 TRLR\n";

// Each note at its place; a note record's own line is left out (the export
// writes each note where it is used).
QStringList noteLines(const QStringList& lines)
{
    QStringList out = placedLines(lines, {QStringLiteral("NOTE")}, false);
    out.removeIf([](const QString& l) { return l.startsWith(QLatin1String("NOTE ")); });
    return out;
}

QStringList noteLines(const char* text)
{
    return noteLines(QString::fromUtf8(text).split(QLatin1Char('\n')));
}

QStringList noteLines(const QByteArray& text)
{
    return noteLines(QString::fromUtf8(text).split(QLatin1Char('\n')));
}

// One file of the records given, between a header and a trailer.
QByteArray fileOf(const char* records)
{
    return QByteArray("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n") + records + "0 TRLR\n";
}

// The same words in markup at one person and plain at another, with a
// family between them.
const char kOneTextTwoForms[] = "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <b>Same words</b>\n1 FAMS @F1@\n"
                                "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE Same words\n1 FAMS @F1@\n"
                                "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n";

} // namespace

// Every note comes back as the file wrote it, markup and all; the project
// holds the plain form; imported again from the export and exported again,
// nothing more changes.
TEST_F(ImportFixture, MarkupNotesLeaveAsTheFileWroteThem)
{
    ASSERT_TRUE(import(kMarkupNotes).ok);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SOUR WHERE NOTES LIKE "
                                    "'%following list of works (https://example.org/works?list=1&page=2)%'"))
                  .toInt(),
              1)
        << rows(QStringLiteral("SELECT NOTES FROM SOUR")).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SOUR WHERE NOTES LIKE '%<%'")).toInt(), 0);
    const QStringList original = noteLines(kMarkupNotes);
    ASSERT_EQ(original.size(), 7) << original.join(QLatin1Char('\n')).toStdString();
    const QString first = exportFile(QStringLiteral("out.ged"));
    EXPECT_EQ(noteLines(gedcomFileLines(first)), original) << gedcomFileLines(first).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(gedTagsFindings(write(QStringLiteral("original.ged"), kMarkupNotes), first), QString());

    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(f.readAll(), nullptr, QStringLiteral("Again")).ok);
    const QString again = exportFile(QStringLiteral("again.ged"));
    EXPECT_EQ(noteLines(gedcomFileLines(again)), original);
    EXPECT_EQ(withoutStamps(gedcomFileLines(again)), withoutStamps(gedcomFileLines(first)));
}

// A note someone changed leaves as it now reads, without the markup of the
// note it was; the others keep theirs.
TEST_F(ImportFixture, ChangedMarkupNoteLeavesAsItReads)
{
    ASSERT_TRUE(import(kMarkupNotes).ok);
    target.exec(QStringLiteral("UPDATE SOUR SET NOTES = 'Rewritten by hand' WHERE NOTES LIKE '%following list of works%'"));
    const QStringList notes = noteLines(gedcomFileLines(exportFile(QStringLiteral("out.ged"))));
    EXPECT_EQ(notes.filter(QStringLiteral("following list")), QStringList());
    EXPECT_EQ(notes.filter(QStringLiteral("SOUR Heimskringla |  | 1 NOTE Rewritten by hand")).size(), 1)
        << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notes.filter(QStringLiteral("<div>Edited by <i>Andersson</i></div>")).size(), 1);
}

// Notes in odd or broken markup come back as the file wrote them, each as it
// stands; so do notes of one plain text in two forms (two markups, or
// markup and none) below different lines of one record. Below two lines of
// the same tags they leave plain, no markup written for another note.
TEST_F(ImportFixture, OddMarkupNotesComeBackAsWritten)
{
    const struct {
        const char* what;
        const char* note; // the person's notes, with their continuations
        bool kept;        // leaves as written (else as its plain text)
    } cases[] = {
        {"an unclosed tag", "1 NOTE <p>Open paragraph\n", true},
        {"a tag cut by a CONC line", "1 NOTE Cut <b\n2 CONC r>across</b> lines\n", true},
        {"a link without an address", "1 NOTE <a href=\"\">nowhere</a></p>\n", true},
        {"a link whose words are its address", "1 NOTE <a href=\"https://x.org\">https://x.org</a><br>\n", true},
        {"an address with at signs", "1 NOTE <a href=\"mailto:a@@b.org\">write</a></p>\n", true},
        {"entities and a script", "1 NOTE <p>&lt;b&gt; &#233; <script>alert(1)</script></p>\n", true},
        {"a line break that ends an event's note", "1 _MILT\n2 DATE 1800\n2 NOTE note<br>\n", true},
        {"a line break before a continued line", "1 GRAD\n2 DATE 1800\n2 NOTE note<br>\n3 CONT -\n", true},
        {"two markups of one text", "1 NOTE <b>Same words</b>\n1 BIRT\n2 NOTE <i>Same words</i>\n", true},
        {"a plain note in a markup note's words", "1 NOTE Same words\n1 BIRT\n2 NOTE <b>Same words</b>\n", true},
        {"two markups below two lines of one tag",
         "1 RESI\n2 DATE 1900\n2 NOTE <b>Same words</b>\n1 RESI\n2 DATE 1910\n2 NOTE <i>Same words</i>\n", false},
        {"markup and plain below two lines of one tag",
         "1 RESI\n2 DATE 1900\n2 NOTE Same words\n1 RESI\n2 DATE 1910\n2 NOTE <b>Same words</b>\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = QByteArray("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Odd /Note/\n") + c.note
                                + "0 TRLR\n";
        const QString name = QStringLiteral("Odd%1").arg(++n);
        ASSERT_TRUE(import(file, nullptr, name).ok);
        const QStringList back = noteLines(gedcomFileLines(exportFile(name + QStringLiteral(".ged"))));
        const QStringList original = noteLines(QString::fromUtf8(file).split(QLatin1Char('\n')));
        if (c.kept) {
            EXPECT_EQ(back, original);
        } else {
            EXPECT_EQ(back.filter(QStringLiteral("<")), QStringList()) << back.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(back.filter(QStringLiteral("Same words")).size(), 2);
        }
    }
}

// The same plain text written in markup by some records and plain (or in
// another markup) by others: each record's notes leave as it wrote them,
// and a file read back from the export and exported again is the same.
TEST_F(ImportFixture, OneTextInMarkupAndPlainLeavesAsEachRecordWroteIt)
{
    const struct {
        const char* what;
        const char* records;
    } cases[] = {
        {"markup at one person, plain at another", kOneTextTwoForms},
        {"plain first, then markup",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE Same words\n"
         "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE <p>Same words</p>\n"},
        {"a note record in markup, the words plain inline",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE @N1@\n"
         "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE Same words\n"
         "0 @N1@ NOTE <p>Same words</p>\n"},
        {"a plain note record, the words in markup inline",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <i>Same words</i>\n"
         "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE @N1@\n"
         "0 @N1@ NOTE Same words\n"},
        {"a note record in markup at two persons, one at an event, plain at a third",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 BIRT\n2 DATE 1900\n2 NOTE @N1@\n"
         "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE Same words\n"
         "0 @I3@ INDI\n1 NAME Cy /Gamma/\n1 NOTE @N1@\n"
         "0 @N1@ NOTE <p>Same words</p>\n"},
        {"markup at a family, plain at a person's event",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 DEAT\n2 DATE 1950\n2 NOTE Same words\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 WIFE @I1@\n1 NOTE <i>Same words</i>\n"},
        {"markup at a source and a repository, plain at a person",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE Same words\n1 SOUR @S1@\n"
         "0 @S1@ SOUR\n1 TITL Registers\n1 REPO @R1@\n1 NOTE <div>Same words</div>\n"
         "0 @R1@ REPO\n1 NAME Archive\n1 NOTE <p>Same <b>words</b></p>\n"},
        {"two markups at two persons",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <b>Same words</b>\n"
         "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE <i>Same words</i>\n"},
        {"one person's notes joined, their words plain at another",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <b>Same words</b>\n1 NOTE Other words\n"
         "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE Same words\n1 NOTE <i>Other words</i>\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = fileOf(c.records);
        const QString name = QStringLiteral("Forms%1").arg(++n);
        ASSERT_TRUE(import(file, nullptr, name).ok);
        const QString first = exportFile(name + QStringLiteral(".ged"));
        EXPECT_EQ(noteLines(gedcomFileLines(first)), noteLines(file))
            << gedcomFileLines(first).join(QLatin1Char('\n')).toStdString();

        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(f.readAll(), nullptr, name + QStringLiteral("Again")).ok);
        const QString again = exportFile(name + QStringLiteral("Again.ged"));
        EXPECT_EQ(withoutStamps(gedcomFileLines(again)), withoutStamps(gedcomFileLines(first)));

        // Through a 7.0 export and back, too.
        ASSERT_TRUE(import(file, nullptr, name + QStringLiteral("Seven")).ok);
        QFile seven(exportFile(name + QStringLiteral("Seven.ged"), true, true));
        ASSERT_TRUE(seven.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(seven.readAll(), nullptr, name + QStringLiteral("FromSeven")).ok);
        EXPECT_EQ(noteLines(gedcomFileLines(exportFile(name + QStringLiteral("FromSeven.ged")))), noteLines(file));
    }
}

// One record writing the same words in markup at one holder and plain (or
// in other markup) at another: each note leaves as written, through a 7.0
// export and back, and from a project the file was imported into twice.
TEST_F(ImportFixture, OneRecordsTextInMarkupAndPlainLeavesAsEachHolderWroteIt)
{
    const struct {
        const char* what;
        const char* records;
    } cases[] = {
        {"a person's note in markup, its birth's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <p>Born at home</p>\n1 BIRT\n2 DATE 1900\n2 NOTE Born at home\n"},
        {"a birth's note in markup, the person's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE Born at home\n1 BIRT\n2 DATE 1900\n2 NOTE <p>Born at home</p>\n"},
        {"a person's and its birth's note in two markups",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <b>Born at home</b>\n1 BIRT\n2 DATE 1900\n2 NOTE <i>Born at home</i>\n"},
        {"a citation's note in markup, the person's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE Seen in the register\n1 SOUR @S1@\n2 PAGE 12\n"
         "2 NOTE <i>Seen in the register</i>\n0 @S1@ SOUR\n1 TITL Registers\n"},
        {"the person's note in markup, a citation's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <i>Seen in the register</i>\n1 SOUR @S1@\n2 PAGE 12\n"
         "2 NOTE Seen in the register\n0 @S1@ SOUR\n1 TITL Registers\n"},
        {"a name's note in markup, the person's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NAME Annie /Alpha/\n2 NOTE <b>Called Annie</b>\n1 NOTE Called Annie\n"},
        {"the person's note in markup, a name's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NAME Annie /Alpha/\n2 NOTE Called Annie\n1 NOTE <b>Called Annie</b>\n"},
        {"a family's note in markup, its marriage's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Bo /Beta/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 NOTE <p>Wed in spring</p>\n1 MARR\n2 DATE 1920\n2 NOTE Wed in spring\n"},
        {"a marriage's note in markup, the family's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Bo /Beta/\n1 FAMS @F1@\n"
         "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 NOTE Wed in spring\n1 MARR\n2 DATE 1920\n2 NOTE <p>Wed in spring</p>\n"},
        {"a source's note in markup, its repository citation's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 SOUR @S1@\n0 @S1@ SOUR\n1 TITL Registers\n1 REPO @R1@\n2 NOTE Kept in the vault\n"
         "1 NOTE <p>Kept in the vault</p>\n0 @R1@ REPO\n1 NAME Archive\n"},
        {"a repository citation's note in markup, the source's plain",
         "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 SOUR @S1@\n0 @S1@ SOUR\n1 TITL Registers\n1 REPO @R1@\n"
         "2 NOTE <p>Kept in the vault</p>\n1 NOTE Kept in the vault\n0 @R1@ REPO\n1 NAME Archive\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = fileOf(c.records);
        const QStringList original = noteLines(file);
        const QString name = QStringLiteral("Holders%1").arg(++n);
        ASSERT_TRUE(import(file, nullptr, name).ok);
        const QString first = exportFile(name + QStringLiteral(".ged"));
        EXPECT_EQ(noteLines(gedcomFileLines(first)), original) << gedcomFileLines(first).join(QLatin1Char('\n')).toStdString();

        // The same file again into the same project: both copies' notes
        // leave as written.
        const int projId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
        target.close();
        gedcom::ImportOptions again;
        again.newProject = false;
        again.targetProjectId = projId;
        ASSERT_TRUE(import(file, &again, name + QStringLiteral("Twice")).ok);
        QStringList twice = original + original;
        twice.sort();
        EXPECT_EQ(noteLines(gedcomFileLines(exportFile(name + QStringLiteral("Twice.ged")))), twice);

        // Through a 7.0 export and back.
        ASSERT_TRUE(import(file, nullptr, name + QStringLiteral("Seven")).ok);
        QFile seven(exportFile(name + QStringLiteral("Seven.ged"), true, true));
        ASSERT_TRUE(seven.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(seven.readAll(), nullptr, name + QStringLiteral("FromSeven")).ok);
        EXPECT_EQ(noteLines(gedcomFileLines(exportFile(name + QStringLiteral("FromSeven.ged")))), original);
    }
}

namespace {

// Records each writing one text in markup below one line and plain (or in
// other markup) below another.
const char kHoldersOfOneRecord[] =
    "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <p>Born at home</p>\n1 BIRT\n2 DATE 1900\n2 NOTE Born at home\n"
    "1 SOUR @S1@\n2 NOTE <i>Born at home</i>\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NAME Bob /Beta/\n2 NOTE <b>Called Bob</b>\n1 NOTE Called Bob\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 NOTE Wed in spring\n1 MARR\n2 DATE 1920\n2 NOTE <p>Wed in spring</p>\n"
    "0 @S1@ SOUR\n1 TITL Registers\n1 REPO @R1@\n2 NOTE <p>Kept in the vault</p>\n1 NOTE Kept in the vault\n"
    "0 @R1@ REPO\n1 NAME Archive\n";

} // namespace

// A copy and a merge carry each holder's form under the copy's keys; a
// deleted record's forms go with it.
TEST_F(ImportFixture, CopyAndMergeKeepEachHoldersForm)
{
    const QByteArray file = fileOf(kHoldersOfOneRecord);
    ASSERT_TRUE(import(file).ok);
    const QString source = target.path();
    const QStringList original = noteLines(gedcomFileLines(exportFile(QStringLiteral("original-export.ged"))));
    ASSERT_EQ(original, noteLines(file));
    target.close();
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        EXPECT_EQ(noteLines(gedcomFileLines(exportOfProject(*this, project))), original);
    });

    target.open(source);
    const qint64 alpha = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Alpha'")).toLongLong();
    const QString held = QStringLiteral("SELECT COUNT(*) FROM GEDCOM_TEXTS WHERE REC_KIND = 'INDI' AND REC_ID = ?");
    ASSERT_GT(scalar(held, {{{}, alpha}}).toInt(), 0);
    deletePersonCascade(target, static_cast<int>(alpha));
    EXPECT_EQ(scalar(held, {{{}, alpha}}).toInt(), 0);
}

// A note changed in the program leaves as it now reads; the record's other
// notes of the old words leave as the file wrote them.
TEST_F(ImportFixture, ChangedNoteOfOneHolderLeavesTheOthersAsWritten)
{
    const struct {
        const char* what;
        const char* sql;   // the change
        const char* notes; // Alpha's note lines as they leave, "|" apart
    } cases[] = {
        {"the person's own, in markup", "UPDATE PERS SET NOTES = 'Changed words' WHERE SURN = 'Alpha'",
         "INDI Alpha |  | 1 NOTE Changed words|INDI Alpha | BIRT:1 | 2 NOTE Born at home|"
         "INDI Alpha | SOUR:1 | 2 NOTE <i>Born at home</i>"},
        {"the birth's, plain",
         "UPDATE PERS_EVEN SET NOTES = 'Changed words' WHERE PERS_ID = (SELECT PERS_ID FROM PERS WHERE SURN = 'Alpha')",
         "INDI Alpha |  | 1 NOTE <p>Born at home</p>|INDI Alpha | BIRT:1 | 2 NOTE Changed words|"
         "INDI Alpha | SOUR:1 | 2 NOTE <i>Born at home</i>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import(fileOf(kHoldersOfOneRecord), nullptr, QStringLiteral("ChangedHolder%1").arg(++n)).ok);
        target.exec(QString::fromUtf8(c.sql));
        QStringList notes = noteLines(gedcomFileLines(exportFile(QStringLiteral("changed.ged"))));
        notes.removeIf([](const QString& l) { return !l.startsWith(QLatin1String("INDI Alpha ")); });
        EXPECT_EQ(notes.join(QLatin1Char('|')), QString::fromUtf8(c.notes));
    }
}

// A note changed in the program leaves as it now reads; the other record's
// note of the same words leaves as the file wrote it.
TEST_F(ImportFixture, ChangedNoteOfOneFormLeavesTheOtherAsWritten)
{
    const struct {
        const char* what;
        const char* surname; // whose note changes
        const char* notes;   // the persons' note lines as they leave, "|" apart
    } cases[] = {
        {"the markup one", "Alpha", "INDI Alpha |  | 1 NOTE Changed words|INDI Beta |  | 1 NOTE Same words"},
        {"the plain one", "Beta", "INDI Alpha |  | 1 NOTE <b>Same words</b>|INDI Beta |  | 1 NOTE Changed words"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import(fileOf(kOneTextTwoForms), nullptr, QStringLiteral("Changed%1").arg(++n)).ok);
        target.exec(QStringLiteral("UPDATE PERS SET NOTES = 'Changed words' WHERE SURN = ?"),
                    {{{}, QString::fromUtf8(c.surname)}});
        const QStringList notes =
            noteLines(gedcomFileLines(exportFile(QStringLiteral("changed.ged")))).filter(QStringLiteral("INDI "));
        EXPECT_EQ(notes.join(QLatin1Char('|')), QString::fromUtf8(c.notes));
    }
}

// The store of markup notes: a digest met in two forms keeps neither, here
// or against what the project already holds; the same form twice is one row.
TEST_F(ImportFixture, MarkupTextsKeepNoDigestOfTwoForms)
{
    ASSERT_TRUE(import(kMarkupNotes).ok);
    // "plain=text" pairs, one list a string split at ";".
    const auto pairs = [](const char* list) {
        std::vector<std::pair<QString, QString>> out;
        for (const QString& p : QString::fromUtf8(list).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            out.emplace_back(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
        return out;
    };
    const struct {
        const char* what;
        const char* before;
        const char* added;
        const char* after; // sorted by plain text
    } cases[] = {
        {"new forms", "", "words=<b>words</b>;other=<i>other</i>", "other=<i>other</i>;words=<b>words</b>"},
        {"one form twice", "", "words=<b>words</b>;words=<b>words</b>", "words=<b>words</b>"},
        {"two forms in one file", "", "words=<b>words</b>;words=<i>words</i>;other=<i>other</i>", "other=<i>other</i>"},
        {"the form held already", "words=<b>words</b>", "words=<b>words</b>", "words=<b>words</b>"},
        {"another form than the one held", "words=<b>words</b>;other=<i>other</i>", "words=<i>words</i>", "other=<i>other</i>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target.exec(QStringLiteral("DELETE FROM GEDCOM_TEXTS"));
        addGedcomTexts(target, pairs(c.before));
        addGedcomTexts(target, pairs(c.added));
        QStringList after;
        const QHash<QString, QString> held = readGedcomTexts(target);
        for (const QString& plain : {QStringLiteral("other"), QStringLiteral("words")})
            if (held.contains(gedcomTextDigest(plain)))
                after << plain + QLatin1Char('=') + held.value(gedcomTextDigest(plain));
        EXPECT_EQ(after.join(QLatin1Char(';')), QString::fromUtf8(c.after));
        EXPECT_EQ(count(QStringLiteral("GEDCOM_TEXTS")), after.size());
    }
    // Rows take their keys in the digests' order, whatever order the notes
    // came in: a file read twice (or its 5.5.1 and 7.0 exports read back)
    // gives the same rows under the same keys.
    target.exec(QStringLiteral("DELETE FROM GEDCOM_TEXTS"));
    std::vector<std::pair<QString, QString>> many;
    QStringList digests;
    for (int i = 40; i > 0; --i) {
        const QString plain = QStringLiteral("note %1").arg(i);
        many.emplace_back(plain, QStringLiteral("<b>%1</b>").arg(plain));
        digests << gedcomTextDigest(plain);
    }
    addGedcomTexts(target, many);
    digests.sort();
    EXPECT_EQ(target.scalar(QStringLiteral("SELECT group_concat(DIGEST, ',') FROM (SELECT DIGEST FROM GEDCOM_TEXTS "
                                           "ORDER BY GEDCOM_TEXTS_ID)")).toString(),
              digests.join(QLatin1Char(',')));
}

// Hostile rows of the store (no digest, no text, a number for a digest, a
// text of control characters and lone line ends, one digest with two texts) give an
// export whose every line is a GEDCOM line, and a note whose row is broken
// leaves as its plain text.
TEST_F(ImportFixture, BrokenMarkupTextsAreIgnored)
{
    ASSERT_TRUE(import(kMarkupNotes).ok);
    const QString digest = gedcomTextDigest(QStringLiteral("Edited by Andersson"));
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_TEXTS WHERE DIGEST = ?"), {{{}, digest}}).toInt(), 1);
    const struct {
        const char* what;
        const char* sql; // run on the store; ?1 is the Morkinskinna note's digest
        const char* note; // the note's line as it leaves
    } cases[] = {
        {"no digest", "UPDATE GEDCOM_TEXTS SET DIGEST = NULL WHERE DIGEST = ?1", "1 NOTE Edited by Andersson"},
        {"an empty text", "UPDATE GEDCOM_TEXTS SET TEXT = '' WHERE DIGEST = ?1", "1 NOTE Edited by Andersson"},
        {"no text", "UPDATE GEDCOM_TEXTS SET TEXT = NULL WHERE DIGEST = ?1", "1 NOTE Edited by Andersson"},
        {"a number for a digest", "UPDATE GEDCOM_TEXTS SET DIGEST = 42 WHERE DIGEST = ?1", "1 NOTE Edited by Andersson"},
        {"control characters and lone line ends",
         "UPDATE GEDCOM_TEXTS SET TEXT = 'a' || char(1) || 'b' || char(13) || '0 @X@ INDI' || char(10) || char(10) || 'c' "
         "WHERE DIGEST = ?1",
         "1 NOTE ab"},
        {"one digest with two texts", "INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT) VALUES (?1, 'second')",
         "1 NOTE Edited by Andersson"},
    };
    // The table as a received file may hold it: no constraint on a value.
    target.exec(QStringLiteral("CREATE TABLE LOOSE AS SELECT * FROM GEDCOM_TEXTS"));
    target.exec(QStringLiteral("DROP TABLE GEDCOM_TEXTS"));
    target.exec(QStringLiteral("ALTER TABLE LOOSE RENAME TO GEDCOM_TEXTS"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        target.exec(QString::fromUtf8(c.sql), {{{}, digest}});
        const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("broken.ged")));
        static const QRegularExpression gedcomLine(QStringLiteral("^(0|[1-9][0-9]?) (@[^@ ]+@ )?[A-Z_0-9]+( .*)?$"));
        for (const QString& l : lines)
            EXPECT_TRUE(gedcomLine.match(l).hasMatch()) << l.toStdString();
        qsizetype at = lines.indexOf(QStringLiteral("1 TITL Morkinskinna"));
        ASSERT_GE(at, 0);
        while (at < lines.size() && !lines[at].startsWith(QLatin1String("1 NOTE ")))
            ++at;
        EXPECT_EQ(lines.value(at), QString::fromUtf8(c.note));
        // Back to the row as the import made it, for the next case.
        target.exec(QStringLiteral("DELETE FROM GEDCOM_TEXTS WHERE DIGEST = ?1 OR DIGEST IS NULL OR DIGEST = '42' OR TEXT IS NULL "
                                   "OR TEXT = ''"),
                    {{{}, digest}});
        addGedcomTexts(target, {{QStringLiteral("Edited by Andersson"), QStringLiteral("<div>Edited by <i>Andersson</i></div>")}});
    }
}

// A project whose store holds no record for its forms (as projects made
// before did) leaves each note as before, and as before once it gains the
// columns on open.
TEST_F(ImportFixture, StoreOfNoRecordsLeavesNotesAsBefore)
{
    ASSERT_TRUE(import(kMarkupNotes).ok);
    const QStringList before = noteLines(gedcomFileLines(exportFile(QStringLiteral("before.ged"))));
    ASSERT_EQ(before, noteLines(kMarkupNotes));
    target.exec(QStringLiteral("CREATE TABLE OLD_TEXTS AS SELECT DIGEST, TEXT FROM GEDCOM_TEXTS"));
    target.exec(QStringLiteral("DROP TABLE GEDCOM_TEXTS"));
    target.exec(QStringLiteral("CREATE TABLE GEDCOM_TEXTS (GEDCOM_TEXTS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "DIGEST TEXT NOT NULL, TEXT TEXT NOT NULL)"));
    target.exec(QStringLiteral("INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT) SELECT DIGEST, TEXT FROM OLD_TEXTS"));
    target.exec(QStringLiteral("DROP TABLE OLD_TEXTS"));
    EXPECT_EQ(noteLines(gedcomFileLines(exportFile(QStringLiteral("old.ged")))), before);
    addLaterColumns(target);
    EXPECT_TRUE(target.columnExists(QStringLiteral("GEDCOM_TEXTS"), QStringLiteral("REC_KIND")));
    EXPECT_EQ(noteLines(gedcomFileLines(exportFile(QStringLiteral("upgraded.ged")))), before);
    // An earlier row is the one a later import of the same form finds.
    const int rowsBefore = count(QStringLiteral("GEDCOM_TEXTS"));
    addGedcomTexts(target, {{QStringLiteral("Edited by Andersson"), QStringLiteral("<div>Edited by <i>Andersson</i></div>")}});
    EXPECT_EQ(count(QStringLiteral("GEDCOM_TEXTS")), rowsBefore);
}

// A project whose store names records but no holders (as projects made
// before did) leaves each note as before, and as before once it gains the
// column on open; a holder's form is not stored as its record's there.
TEST_F(ImportFixture, StoreOfNoHoldersLeavesNotesAsBefore)
{
    ASSERT_TRUE(import(fileOf(kOneTextTwoForms)).ok);
    const QStringList before = noteLines(gedcomFileLines(exportFile(QStringLiteral("before.ged"))));
    ASSERT_EQ(before, noteLines(fileOf(kOneTextTwoForms)));
    target.exec(QStringLiteral("CREATE TABLE OLD_TEXTS AS SELECT DIGEST, TEXT, REC_KIND, REC_ID FROM GEDCOM_TEXTS"));
    target.exec(QStringLiteral("DROP TABLE GEDCOM_TEXTS"));
    target.exec(QStringLiteral("CREATE TABLE GEDCOM_TEXTS (GEDCOM_TEXTS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "DIGEST TEXT NOT NULL, TEXT TEXT NOT NULL, REC_KIND TEXT NOT NULL DEFAULT '', REC_ID INTEGER)"));
    target.exec(QStringLiteral("INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT, REC_KIND, REC_ID) SELECT * FROM OLD_TEXTS"));
    target.exec(QStringLiteral("DROP TABLE OLD_TEXTS"));
    EXPECT_EQ(noteLines(gedcomFileLines(exportFile(QStringLiteral("old.ged")))), before);
    const int rows = count(QStringLiteral("GEDCOM_TEXTS"));
    const qint64 beta = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Beta'")).toLongLong();
    addHeldGedcomTexts(target, {{QStringLiteral("Same words"), QStringLiteral("<u>Same words</u>"), QStringLiteral("INDI"), beta,
                                 QStringLiteral("INDI/BIRT")}});
    EXPECT_EQ(count(QStringLiteral("GEDCOM_TEXTS")), rows);
    addLaterColumns(target);
    EXPECT_TRUE(target.columnExists(QStringLiteral("GEDCOM_TEXTS"), QStringLiteral("HOLDER")));
    EXPECT_EQ(noteLines(gedcomFileLines(exportFile(QStringLiteral("upgraded.ged")))), before);
}

// A copy and a merge of the project carry the markup: the copy's export
// writes each note as the original's export does.
TEST_F(ImportFixture, CopyAndMergeKeepMarkupNotes)
{
    ASSERT_TRUE(import(kMarkupNotes).ok);
    const QString source = target.path();
    const QStringList original = noteLines(gedcomFileLines(exportFile(QStringLiteral("original-export.ged"))));
    ASSERT_EQ(original, noteLines(kMarkupNotes));
    target.close();
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        EXPECT_EQ(noteLines(gedcomFileLines(exportOfProject(*this, project))), original);
    });
}

// The forms of one record's notes go with the record: under the copy's
// keys, and with it when it is deleted.
TEST_F(ImportFixture, CopyAndMergeKeepEachRecordsForm)
{
    const QByteArray file = fileOf("0 @I0@ INDI\n1 NAME Del /Deleted/\n1 NOTE <u>Same words</u>\n"
                                   "0 @I4@ INDI\n1 NAME Dee /Delta/\n1 NOTE Same words\n"
                                   "0 @I1@ INDI\n1 NAME Ann /Alpha/\n1 NOTE <b>Same words</b>\n1 FAMS @F1@\n"
                                   "0 @I2@ INDI\n1 NAME Bo /Beta/\n1 NOTE Same words\n1 FAMS @F1@\n"
                                   "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 NOTE <i>Same words</i>\n");
    ASSERT_TRUE(import(file).ok);
    const QString source = target.path();
    // The first person's key leaves a gap the copy closes.
    const qint64 deleted = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Deleted'")).toLongLong();
    ASSERT_GT(deleted, 0);
    const QString held = QStringLiteral("SELECT COUNT(*) FROM GEDCOM_TEXTS WHERE REC_KIND = 'INDI' AND REC_ID = ?");
    ASSERT_EQ(scalar(held, {{{}, deleted}}).toInt(), 1);
    deletePersonCascade(target, static_cast<int>(deleted));
    EXPECT_EQ(scalar(held, {{{}, deleted}}).toInt(), 0);
    const qint64 alpha = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Alpha'")).toLongLong();
    const QStringList original = noteLines(gedcomFileLines(exportFile(QStringLiteral("original-export.ged"))));
    QStringList wanted = noteLines(file);
    wanted.removeIf([](const QString& l) { return l.startsWith(QLatin1String("INDI Deleted")); });
    ASSERT_EQ(original, wanted);
    target.close();
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        db::Connection copied;
        copied.open(project);
        // The copy numbers its persons anew.
        EXPECT_NE(copied.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Alpha'")).toLongLong(), alpha);
        copied.close();
        EXPECT_EQ(noteLines(gedcomFileLines(exportOfProject(*this, project))), original);
    });
}

} // namespace kl::test
