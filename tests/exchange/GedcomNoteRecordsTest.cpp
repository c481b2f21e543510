// A NOTE record with lines of its own (a reference number, a citation,
// another program's id): the export writes it back as a record, once, with
// those lines, and a pointer to it where each holder's pointer stood while
// the holder's note is still its text.
#include "CopyInto.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "database/schema/GedcomLines.h"
#include "exchange/copy/CopyJob.h"

#include <QFile>
#include <QRegularExpression>

namespace kl::test {

namespace {

// Two persons and their family point to one note; the husband writes a note
// of his own before the pointer, the wife points to it from her birth too.
const char kNoteRecord[] = "0 @I1@ INDI\n1 NAME Ann /Shared/\n1 SEX F\n1 BIRT\n2 DATE 1900\n2 NOTE @N7@\n1 NOTE @N7@\n"
                           "1 FAMS @F1@\n"
                           "0 @I2@ INDI\n1 NAME Bob /Shared/\n1 SEX M\n1 NOTE Bob's own words\n1 NOTE @N7@\n1 FAMS @F1@\n"
                           "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 NOTE @N7@\n"
                           "0 @N7@ NOTE Shared words\n1 CONT on two lines\n1 REFN 12\n2 TYPE card\n"
                           "1 SOUR @S1@\n2 PAGE p. 4\n1 _UID 0123456789ABCDEF0123456789ABCDEF\n"
                           "0 @S1@ SOUR\n1 TITL Letters\n";

// The note record's lines in an export, from its level-0 line on ("" when
// the export has none); `tag` is NOTE in 5.5.1, SNOTE in 7.0.
QStringList noteRecord(const QStringList& lines, const QString& tag = QStringLiteral("NOTE"))
{
    const QRegularExpression head(QStringLiteral("^0 @[^@]+@ %1 Shared words$").arg(tag));
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (head.match(lines.at(i)).hasMatch()) {
            out << lines.at(i);
            for (qsizetype k = i + 1; k < lines.size() && !lines.at(k).startsWith(QLatin1String("0 ")); ++k)
                out << lines.at(k);
        }
    return out;
}

// The record's own cross-reference, from its level-0 line.
QString xrefOf(const QStringList& record)
{
    return record.isEmpty() ? QString() : record.first().section(QLatin1Char(' '), 1, 1);
}

// The note record's lines with its cross-reference and the source's as X
// and S, in the file's order.
QStringList recordShape(const QStringList& record, const QString& sourceXref)
{
    QStringList out;
    for (QString l : record) {
        l.replace(xrefOf(record), QStringLiteral("@X@"));
        l.replace(sourceXref, QStringLiteral("@S@"));
        out << l;
    }
    return out;
}

// What the import made of the note: each holder's notes and the kept rows.
QStringList noteTables(ImportFixture& t)
{
    QStringList out = t.rows(QStringLiteral("SELECT 'PERS', GIVN, NOTES FROM PERS ORDER BY GIVN"));
    out << t.rows(QStringLiteral("SELECT 'FAM', NOTES FROM FAM"));
    out << t.rows(QStringLiteral("SELECT 'EVEN', NOTES FROM PERS_EVEN WHERE COALESCE(NOTES, '') <> ''"));
    out << t.rows(QStringLiteral("SELECT REC_KIND, HOLDER, ORD, LINES FROM GEDCOM_LINES WHERE REC_KIND = 'NOTE' "
                                 "ORDER BY ORD, LINES"));
    out << t.rows(QStringLiteral("SELECT 'NAME', DIGEST, XREF FROM GEDCOM_NOTE_NAMES ORDER BY DIGEST, XREF"));
    out << t.rows(QStringLiteral("SELECT 'LINK', DIGEST, REC_KIND FROM GEDCOM_NOTE_LINKS ORDER BY DIGEST, REC_KIND"));
    // The source's key in the pointer differs from project to project.
    out.replaceInStrings(QRegularExpression(QStringLiteral("@SOUR:\\d+@")), QStringLiteral("@SOUR@"));
    return out;
}

const QStringList kShape = {QStringLiteral("0 @X@ NOTE Shared words"), QStringLiteral("1 CONT on two lines"),
                            QStringLiteral("1 REFN 12"),              QStringLiteral("2 TYPE card"),
                            QStringLiteral("1 SOUR @S@"),             QStringLiteral("2 PAGE p. 4"),
                            QStringLiteral("1 _UID 0123456789ABCDEF0123456789ABCDEF")};

// Each holder's notes in the export, the note record's pointer as "@X@".
struct Holder {
    const char* line;                  // a line of the holder's record
    std::vector<const char*> notes;    // its note lines, in order
};

const Holder kHolders[] = {
    {"1 NAME Ann /Shared/", {"2 NOTE @X@", "1 NOTE @X@"}},
    {"1 NAME Bob /Shared/", {"1 NOTE Bob's own words", "1 NOTE @X@"}},
    {"1 HUSB @I2@", {"1 NOTE @X@"}},
};

QStringList notesOf(const QStringList& record, const QString& xref, const QString& tag)
{
    QStringList out;
    for (QString l : record)
        if (l.contains(QLatin1Char(' ') + tag + QLatin1Char(' ')) || l.contains(QStringLiteral(" NOTE "))) {
            l.replace(xref, QStringLiteral("@X@"));
            l.replace(QLatin1Char(' ') + tag + QLatin1Char(' '), QStringLiteral(" NOTE "));
            out << l;
        }
    return out;
}

} // namespace

// 5.5.1 and 7.0: the record once with all its lines, pointers where the
// file's stood, no copy of its text at a holder; the file read again and
// written again is the same file, and the project's tables the same.
TEST_F(ImportFixture, NoteRecordLeavesAsARecordWithItsLines)
{
    for (const bool seven : {false, true}) {
        SCOPED_TRACE(seven ? "7.0" : "5.5.1");
        const QString tag = seven ? QStringLiteral("SNOTE") : QStringLiteral("NOTE");
        const QString name = seven ? QStringLiteral("Seven") : QStringLiteral("Five");
        ASSERT_TRUE(import(ged(kNoteRecord), nullptr, name).ok);
        const QStringList tables = noteTables(*this);
        const QString file = exportFile(name + QStringLiteral(".ged"), false, seven);
        const QStringList lines = gedcomFileLines(file);
        if (seven)
            EXPECT_EQ(ged7CheckFindings(file), QStringList());
        else
            EXPECT_EQ(gedcomCheckFile(file), QStringList());
        const QStringList record = noteRecord(lines, tag);
        const QString xref = xrefOf(record);
        EXPECT_EQ(xref, QStringLiteral("@N7@")); // the file's own name for it
        const QString source = gedcomRecordHolding(lines, QStringLiteral("1 TITL Letters")).value(0).section(QLatin1Char(' '), 1, 1);
        QStringList shape = kShape;
        shape.first().replace(QStringLiteral(" NOTE "), QLatin1Char(' ') + tag + QLatin1Char(' '));
        EXPECT_EQ(recordShape(record, source), shape) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ ") + tag)).size(), 1)
            << lines.join(QLatin1Char('\n')).toStdString();
        // The other records point to it and write its text nowhere.
        EXPECT_EQ(lines.filter(QStringLiteral("Shared words")).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        for (const Holder& h : kHolders) {
            SCOPED_TRACE(h.line);
            QStringList wanted;
            for (const char* n : h.notes)
                wanted << QString::fromUtf8(n);
            EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QString::fromUtf8(h.line)), xref, tag), wanted)
                << lines.join(QLatin1Char('\n')).toStdString();
        }

        // Read again and written again: the same tables, the same file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(f.readAll(), nullptr, name + QStringLiteral("Again")).ok);
        EXPECT_EQ(noteTables(*this), tables);
        EXPECT_EQ(withoutStamps(gedcomFileLines(exportFile(name + QStringLiteral("Again.ged"), false, seven))),
                  withoutStamps(lines));
    }
}

// A holder whose note was changed in the program writes the text it has; the
// others still point to the record, written once. Once no holder has the
// note's text, no record is written: the project has its lines, not its text.
TEST_F(ImportFixture, NoteRecordLeavesWhileAHolderHasItsText)
{
    ASSERT_TRUE(import(ged(kNoteRecord)).ok);
    target.exec(QStringLiteral("UPDATE PERS SET NOTES = 'Rewritten' WHERE GIVN = 'Ann'"));
    QStringList lines = exportTarget(QStringLiteral("one.ged"));
    const QString xref = xrefOf(noteRecord(lines));
    ASSERT_FALSE(xref.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QStringLiteral("1 NAME Ann /Shared/")), xref, QStringLiteral("NOTE")),
              (QStringList{QStringLiteral("2 NOTE @X@"), QStringLiteral("1 NOTE Rewritten")}));
    EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QStringLiteral("1 HUSB @I2@")), xref, QStringLiteral("NOTE")),
              QStringList{QStringLiteral("1 NOTE @X@")});
    EXPECT_EQ(lines.filter(QStringLiteral("1 REFN 12")).size(), 1);

    target.exec(QStringLiteral("UPDATE PERS SET NOTES = 'Rewritten'"));
    target.exec(QStringLiteral("UPDATE FAM SET NOTES = 'Rewritten'"));
    target.exec(QStringLiteral("UPDATE PERS_EVEN SET NOTES = 'Rewritten'"));
    lines = exportTarget(QStringLiteral("none.ged"));
    EXPECT_EQ(noteRecord(lines), QStringList());
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ NOTE"))), QStringList());
    EXPECT_EQ(lines.filter(QStringLiteral("REFN")), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM GEDCOM_LINES WHERE REC_KIND = 'NOTE') + "
                            "(SELECT COUNT(*) FROM GEDCOM_NOTE_NAMES)")).toInt(), 4);
}

// The same file imported twice into one project: the record leaves once,
// its lines once.
TEST_F(ImportFixture, NoteRecordImportedTwiceLeavesOnce)
{
    const QByteArray file = ged(kNoteRecord);
    ASSERT_TRUE(import(file, nullptr, QStringLiteral("Twice")).ok);
    gedcom::ImportOptions o;
    o.newProject = false;
    o.targetProjectId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    target.close();
    ASSERT_TRUE(import(file, &o, QStringLiteral("Twice")).ok);
    const QStringList lines = exportTarget(QStringLiteral("Twice.ged"));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ NOTE Shared words$"))).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    for (const char* once : {"1 REFN 12", "1 _UID 0123456789ABCDEF0123456789ABCDEF"})
        EXPECT_EQ(lines.count(QString::fromUtf8(once)), 1) << once << '\n' << lines.join(QLatin1Char('\n')).toStdString();
    // Each import made a source of its own, which the one note cites.
    const QStringList record = noteRecord(lines);
    EXPECT_EQ(record.filter(QRegularExpression(QStringLiteral("^1 SOUR @S[12]@$"))).size(), 2) << record.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(record.count(QStringLiteral("2 PAGE p. 4")), 2) << record.join(QLatin1Char('\n')).toStdString();
    // Four persons and two families point to it.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^1 NOTE @[^@]+@$"))).size(), 6)
        << lines.join(QLatin1Char('\n')).toStdString();
}

// A copy and a merge carry the note's lines: the new project writes the same
// file; the same project merged twice into one keeps them once.
TEST_F(ImportFixture, NoteRecordLinesGoWithACopyAndAMerge)
{
    ASSERT_TRUE(import(ged(kNoteRecord)).ok);
    const QString source = target.path();
    const QStringList written = gedcomFileLines(exportFile(QStringLiteral("original.ged"), false));
    ASSERT_EQ(noteRecord(written).size(), kShape.size()) << written.join(QLatin1Char('\n')).toStdString();
    const QStringList original = withoutStamps(written);
    target.close();
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        target.open(project);
        const QStringList copied = gedcomFileLines(exportFile(QStringLiteral("copied.ged"), false));
        target.close();
        EXPECT_EQ(withoutStamps(copied), original);
        EXPECT_EQ(noteRecord(copied), noteRecord(written));
    });

    copy::JobOptions o = wholeInto(*this, QStringLiteral("TwiceMerged"), source, copy::Variant::Merge);
    ASSERT_TRUE(copy::runCopyJob(o).ok);
    o.newTarget = false;
    const copy::JobResult again = copy::runCopyJob(o);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    target.open(o.targetFile);
    // Each merge made a source of its own, which the one note cites.
    const int sources = count(QStringLiteral("SOUR"));
    EXPECT_EQ(sources, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM GEDCOM_LINES WHERE REC_KIND = 'NOTE') + "
                            "(SELECT COUNT(*) FROM GEDCOM_NOTE_NAMES)")).toInt(),
              3 + sources);
    const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("twice.ged"), false));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ NOTE Shared words$"))).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
    for (const char* once : {"1 REFN 12", "1 _UID 0123456789ABCDEF0123456789ABCDEF"})
        EXPECT_EQ(lines.count(QString::fromUtf8(once)), 1) << once << '\n' << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(noteRecord(lines).count(QStringLiteral("2 PAGE p. 4")), sources) << lines.join(QLatin1Char('\n')).toStdString();
}

namespace {

// One NOTE record with a line of its own, pointed to by a person, a birth
// and a family; another person, its birth and another family write the same
// words in place.
const char kSameWords[] = "0 @I1@ INDI\n1 NAME Ann /Words/\n1 NOTE @N1@\n"
                          "0 @I2@ INDI\n1 NAME Bob /Words/\n1 NOTE Same words\n1 BIRT\n2 DATE 1901\n2 NOTE Same words\n"
                          "0 @I3@ INDI\n1 NAME Cat /Words/\n1 BIRT\n2 DATE 1902\n2 NOTE @N1@\n"
                          "0 @F1@ FAM\n1 HUSB @I2@\n1 MARR\n2 DATE 1920\n1 NOTE Same words\n"
                          "0 @F2@ FAM\n1 WIFE @I1@\n1 MARR\n2 DATE 1930\n1 NOTE @N1@\n"
                          "0 @N1@ NOTE Same words\n1 REFN 5\n";

// Each holder's notes in an export of kSameWords, the record's pointer as
// "@X@"; `everywhere`: as a project kept before writes them, a pointer at
// every holder with the text.
void expectSameWordsHolders(const QStringList& lines, bool everywhere = false)
{
    const QString xref =
        lines.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ NOTE Same words$"))).value(0).section(QLatin1Char(' '), 1, 1);
    ASSERT_FALSE(xref.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    const QString inPlace = everywhere ? QStringLiteral("@X@") : QStringLiteral("Same words");
    const struct {
        const char* line;
        QStringList notes;
    } holders[] = {
        {"1 NAME Ann /Words/", {QStringLiteral("1 NOTE @X@")}},
        {"1 NAME Bob /Words/", {QStringLiteral("2 NOTE ") + inPlace, QStringLiteral("1 NOTE ") + inPlace}},
        {"1 NAME Cat /Words/", {QStringLiteral("2 NOTE @X@")}},
        {"2 DATE 1920", {QStringLiteral("1 NOTE ") + inPlace}},
        {"2 DATE 1930", {QStringLiteral("1 NOTE @X@")}},
    };
    for (const auto& h : holders) {
        SCOPED_TRACE(h.line);
        EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QString::fromUtf8(h.line)), xref, QStringLiteral("NOTE")), h.notes)
            << lines.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(lines.count(QStringLiteral("1 REFN 5")), 1);
}

} // namespace

// Words a file wrote in place stay in place though a NOTE record has the same
// words: only the records that pointed to it point to it, after a copy or a
// merge too, and after a second export of the file read again. A project
// kept before the records pointing were known points from every holder.
TEST_F(ImportFixture, NoteRecordPointedToOnlyWhereTheFilePointed)
{
    ASSERT_TRUE(import(ged(kSameWords)).ok);
    const QString source = target.path();
    const QString file = exportFile(QStringLiteral("words.ged"), false);
    const QStringList lines = gedcomFileLines(file);
    expectSameWordsHolders(lines);
    target.close();

    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        target.open(project);
        expectSameWordsHolders(gedcomFileLines(exportFile(QStringLiteral("copied.ged"), false)));
        target.close();
    });

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(f.readAll(), nullptr, QStringLiteral("Again")).ok);
    EXPECT_EQ(withoutStamps(gedcomFileLines(exportFile(QStringLiteral("again.ged"), false))), withoutStamps(lines));

    target.exec(QStringLiteral("DELETE FROM GEDCOM_NOTE_LINKS"));
    expectSameWordsHolders(gedcomFileLines(exportFile(QStringLiteral("before.ged"), false)), true);
}

// A person deleted: a person made later under the same key, with the same
// words, writes them in place.
TEST_F(ImportFixture, NoteRecordNotPointedToFromADeletedPersonsKey)
{
    ASSERT_TRUE(import(ged(kSameWords)).ok);
    const qint64 ann = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'Ann'")).toLongLong();
    deleteGedcomLines(target, "INDI", ann);
    const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("deleted.ged"), false));
    const QString none = QStringLiteral("@-@"); // no record's pointer
    EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QStringLiteral("1 NAME Ann /Words/")), none, QStringLiteral("NOTE")),
              QStringList{QStringLiteral("1 NOTE Same words")})
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QStringLiteral("2 DATE 1930")), none, QStringLiteral("NOTE")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^2 NOTE @[^@]+@$"))).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
}

// A copy of the person who wrote the words in place, without those who
// pointed to the record: the words stay in place.
TEST_F(ImportFixture, NoteRecordNotPointedToAfterACopyWithoutItsPointers)
{
    ASSERT_TRUE(import(ged(kSameWords)).ok);
    const QString source = target.path();
    const qint64 bob = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE GIVN = 'Bob'")).toLongLong();
    target.close();
    copy::JobOptions o = wholeInto(*this, QStringLiteral("BobAlone"), source, copy::Variant::Copy);
    o.mode = copy::Mode::Persons;
    o.persons = QSet<qint64>{bob};
    const copy::JobResult r = copy::runCopyJob(o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    target.open(o.targetFile);
    const QStringList lines = gedcomFileLines(exportFile(QStringLiteral("bob.ged"), false));
    EXPECT_EQ(notesOf(gedcomRecordHolding(lines, QStringLiteral("1 NAME Bob /Words/")), QStringLiteral("@-@"),
                      QStringLiteral("NOTE")),
              (QStringList{QStringLiteral("2 NOTE Same words"), QStringLiteral("1 NOTE Same words")}))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^0 @[^@]+@ NOTE"))), QStringList());
}

} // namespace kl::test
