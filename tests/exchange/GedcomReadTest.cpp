/*
 * Checks how the bytes of a GEDCOM file become rows, and how rows become a model of persons,
 * families, notes and sources. Helpers flatten rows to plain strings along two routes, the whole
 * text decoded at once or records pulled from an open file in small pieces, and several tests
 * demand that both routes agree. Later tests hand rows or a reader to the parser and look at
 * indexes, placeholders and import notes, one of them with the test's own thread acting as a
 * writer behind a shared lock. The last test exercises the parser's text table by itself.
 */
#include "exchange/import/GedcomParser.h"
#include "exchange/import/GedcomReader.h"
#include "exchange/import/TextTable.h"
#include "platform/text/Ansel.h"
#include "platform/text/CodePage.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace kl::test {

namespace {

using gedcom::GedcomRow;
using gedcom::ImportNote;

// The same small file in every encoding a reader meets.
const char16_t* const kText = u"0 HEAD\n1 SOUR TEST\n%CHAR%0 @I1@ INDI\n1 NAME Иван Петрович /Сидоров/\n2 GIVN Иван\n"
                              u"1 NOTE Записка\n0 TRLR\n";

// `charLine` brings its own line end, because the mark stands directly before "0 @I1@ INDI". An
// empty string takes the mark out and leaves a file with no CHAR line.
QString textWith(const QString& charLine)
{
    return QString::fromUtf16(kText).replace(QStringLiteral("%CHAR%"), charLine);
}

QByteArray utf16(const QString& s, bool le, bool bom)
{
    // The encoder writes no byte order mark unless a flag asks for it, so the mark is put in front
    // by hand and files without one can be made as well.
    QStringEncoder enc(le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    QByteArray out = enc(s);
    if (bom)
        out.prepend(le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF"));
    return out;
}

// Gives "line level xref tag value". An empty xref still leaves its blank, so a NAME row reads "5
// 1  NAME ..." with two blanks, and the fields before the value keep their places when the string
// is cut at blanks.
QString rowText(const GedcomRow& r)
{
    // The last three fields go in with one `arg` call, which fills their places in a single pass.
    // Chained calls would take a "%1" inside a value for a place to fill.
    return QStringLiteral("%1 %2 %3 %4 %5").arg(r.line).arg(r.level).arg(r.xref, r.tag, r.value);
}

// Every row of an open file as the import reads it: record by record, the
// file decoded a piece of `pieceBytes` at a time.
QStringList rowsReadFrom(const QByteArray& bytes, const QString& ansi, qint64 pieceBytes, QStringList* notes = nullptr,
                         QStringList* defined = nullptr)
{
    // QBuffer works on the array it is pointed at, so this copy has to live as long as the buffer
    // and the reader above it.
    QByteArray copy = bytes;
    QBuffer file(&copy);
    file.open(QIODevice::ReadOnly);
    gedcom::GedcomRowReader reader(file, ansi, {}, pieceBytes);
    // The defined records are asked for before the first row is read. The rows that follow must
    // still be complete, which the piece by piece test checks by asking for both in one run.
    if (defined) {
        const auto records = reader.definedRecords();
        for (auto it = records.begin(); it != records.end(); ++it)
            for (const QStringView xref : it.value())
                *defined << it.key().toString() + QLatin1Char(' ') + xref.toString();
        // A hash has no fixed order, so two listings can be compared only once sorted.
        defined->sort();
    }
    QStringList out;
    std::vector<GedcomRow> record;
    // `next` fills the same vector for each record, so the rows are turned into strings before the
    // following call.
    while (reader.next(record))
        for (const GedcomRow& r : record)
            out << rowText(r);
    // Fetched after the last record, when the reader has met every line it may have something to
    // note about.
    if (notes)
        for (const ImportNote& n : reader.notes())
            *notes << QString::number(n.line) + QLatin1Char(' ') + n.text;
    return out;
}

// The rows of a file's bytes, decoded whole or, `fromFile`, read from an open
// file as the import reads it.
QStringList rowsOf(const QByteArray& bytes, const QString& ansi = QStringLiteral("windows-1251"), bool fromFile = false)
{
    QStringList all;
    if (fromFile) {
        // Five is odd, so in UTF-16 every other seam cuts a two-byte unit in half, and Cyrillic
        // letters in UTF-8 are cut as well.
        all = rowsReadFrom(bytes, ansi, 5);
    } else {
        for (const GedcomRow& r : gedcom::readGedcomRows(gedcom::decodeGedcom(bytes, ansi).text).rows)
            all << rowText(r);
    }
    QStringList out;
    for (const QString& row : all) {
        // Without the line number, which the CHAR line shifts.
        const QString rest = row.section(QLatin1Char(' '), 1);
        // What is left reads "level xref tag value", so section 2 is the tag even where the xref
        // is empty. The CHAR row goes because it differs between encodings while the other rows
        // must be equal.
        if (rest.section(QLatin1Char(' '), 2, 2) != QLatin1String("CHAR"))
            out << rest;
    }
    return out;
}

// One value per row, with continuation lines already joined in, so index 1 in the tests below is
// the row after HEAD.
QStringList valuesOf(const char* text)
{
    QStringList out;
    for (const GedcomRow& r : gedcom::readGedcomRows(QString::fromUtf8(text)).rows)
        out << r.value.toString();
    return out;
}

} // namespace

TEST(GedcomRead, EveryEncodingGivesTheSameRows)
{
    const QStringList expected = rowsOf(textWith(QStringLiteral("1 CHAR UTF-8\n")).toUtf8());
    // HEAD, SOUR, INDI, NAME, GIVN, NOTE and TRLR; the CHAR row is not counted. Checking the
    // reference first keeps the cases below from agreeing on an empty list.
    ASSERT_EQ(expected.size(), 7);
    EXPECT_EQ(expected[3], QStringLiteral("1  NAME Иван Петрович /Сидоров/"));
    // "ANSI" names no code page, so this case relies on windows-1251 being the default setting of
    // `rowsOf`.
    const QByteArray cp1251 = *text::decodeCodePage(QByteArray("A"), "windows-1251") == QStringLiteral("A")
                                  ? text::encodeCodePage(textWith(QStringLiteral("1 CHAR ANSI\n")), "windows-1251")
                                  : QByteArray();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Without a CHAR line the text has to come out as UTF-8 although the setting passed along is
    // windows-1251. The UTF-16 files without a mark have to be recognised from their bytes, since
    // their CHAR line cannot be read until the unit size and byte order are known.
    const Case cases[] = {
        {"utf-8 with BOM", QByteArray("\xEF\xBB\xBF") + textWith(QStringLiteral("1 CHAR UTF-8\n")).toUtf8()},
        {"utf-8 without CHAR", textWith(QString()).toUtf8()},
        {"lower-case utf-8", textWith(QStringLiteral("1 CHAR utf-8\n")).toUtf8()},
        {"UTF8", textWith(QStringLiteral("1 CHAR UTF8\n")).toUtf8()},
        {"utf-16le with BOM", utf16(textWith(QStringLiteral("1 CHAR UNICODE\n")), true, true)},
        {"utf-16le without BOM", utf16(textWith(QStringLiteral("1 CHAR UNICODE\n")), true, false)},
        {"utf-16be with BOM", utf16(textWith(QStringLiteral("1 CHAR UNICODE\n")), false, true)},
        {"utf-16be without BOM", utf16(textWith(QStringLiteral("1 CHAR UNICODE\n")), false, false)},
        {"CR line ends", textWith(QStringLiteral("1 CHAR UTF-8\n")).replace(QLatin1Char('\n'), QLatin1Char('\r')).toUtf8()},
        {"CR LF line ends",
         textWith(QStringLiteral("1 CHAR UTF-8\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8()},
        {"ANSI in windows-1251", cp1251},
        {"CP1251 named", text::encodeCodePage(textWith(QStringLiteral("1 CHAR CP1251\n")), "windows-1251")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOf(c.bytes), expected) << c.name;
        EXPECT_EQ(rowsOf(c.bytes, QStringLiteral("windows-1251"), true), expected) << c.name << " (from the file)";
    }
}

TEST(GedcomRead, ALargeFileReadInPiecesKeepsLettersAcrossTheSeams)
{
    // Two- and four-byte letters over several pieces of the reader, each seam
    // falling inside some letter (1 MiB is not a multiple of the run's 6 bytes).
    QByteArray bytes = "0 HEAD\n1 CHAR UTF-8\n0 @N1@ NOTE ";
    // Two bytes for the first letter and four for the second, which also takes two UTF-16 units
    // once decoded.
    const QByteArray run = QStringLiteral("Ж😀").toUtf8();
    while (bytes.size() < 3 * (1 << 20))
        bytes += run;
    bytes += "\n0 TRLR\n";
    const QStringList whole = rowsOf(bytes);
    // HEAD, the long NOTE and TRLR, again without CHAR.
    ASSERT_EQ(whole.size(), 3);
    // `rowsOf` reads in pieces of 5 bytes against a run of 6, so each seam falls one byte earlier
    // in the run than the one before and every position in both letters gets its turn. The lists
    // are compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    for (const QByteArray& file : {bytes, QByteArray(QByteArray("\xEF\xBB\xBF") + bytes)})
        EXPECT_TRUE(rowsOf(file, QStringLiteral("windows-1251"), true) == whole)
            << "rows differ for a file of " << file.size() << " bytes";
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // This time the piece size is left at the reader's default, so the same letters are also read
    // with the seams of ordinary use.
    gedcom::GedcomRowReader reader(buffer, QStringLiteral("windows-1251"));
    std::vector<GedcomRow> record;
    // The first record is HEAD with its CHAR line, the second is the note. It must hold a single
    // row, as TRLR at level 0 already starts another record.
    ASSERT_TRUE(reader.next(record));
    ASSERT_TRUE(reader.next(record));
    ASSERT_EQ(record.size(), 1u);
    // The expected value is cut from the raw bytes: skip the 5 bytes of "NOTE ", decode the rest,
    // and keep what stands before the first line end.
    EXPECT_TRUE(record[0].value.toString() == QString::fromUtf8(bytes.mid(bytes.indexOf("NOTE ") + 5)).section(QLatin1Char('\n'), 0, 0));
}

TEST(GedcomRead, AFileReadPieceByPieceGivesTheRowsOfTheWholeText)
{
    // Records of every shape the reader joins or lists, each seam of the
    // pieces falling somewhere else: inside a CR LF, a letter, a continued
    // value, a record's first line.
    QByteArray bytes = "0 HEAD\r\n1 CHAR UTF-8\r\n";
    // Each pass mixes CR LF with bare LF, upper-case tags with lower-case ones, and joined lines
    // with a blank line and stray words. Two records with an xref come out of each pass.
    for (int i = 0; i < 60; ++i) {
        bytes += "0 @I" + QByteArray::number(i) + "@ INDI\r\n1 NAME Пётр " + QByteArray::number(i) + " /Ёлкин/\r\n";
        bytes += "1 note first \r\n2 CONC half\n2 CONT next line  \rwords without a level\r\n";
        bytes += "1 NOTE x@@y<br>z\n   \nstray line " + QByteArray::number(i) + "\n";
        bytes += "0 @f" + QByteArray::number(i) + "@ fam\n1 HUSB @I" + QByteArray::number(i) + "@\n";
    }
    // No line end follows TRLR, so the last row has to be given out at the end of the input rather
    // than at a line end.
    bytes += "0 @N1@ NOTE 😀 end\n0 TRLR";
    QStringList wholeNotes;
    const gedcom::ReadRows whole = gedcom::readGedcomRows(QString::fromUtf8(bytes));
    QStringList expected;
    // `rowText` keeps the line numbers here, so a reader that counts a line twice or misses one at
    // a seam fails even if its values are right.
    for (const GedcomRow& r : whole.rows)
        expected << rowText(r);
    for (const ImportNote& n : whole.notes)
        wholeNotes << QString::number(n.line) + QLatin1Char(' ') + n.text;
    QStringList expectedDefined;
    {
        // The reader built on a finished text supplies the reference list; the reader on a file
        // must find the same records while decoding in pieces.
        gedcom::GedcomRowReader text(QString::fromUtf8(bytes));
        const auto records = text.definedRecords();
        for (auto it = records.begin(); it != records.end(); ++it)
            for (const QStringView xref : it.value())
                expectedDefined << it.key().toString() + QLatin1Char(' ') + xref.toString();
        expectedDefined.sort();
    }
    // 60 persons and 60 families make 120, and the note record makes 121. HEAD and TRLR have no
    // xref and are not listed.
    ASSERT_EQ(expectedDefined.size(), 121);
    // Each pass has six lines that start a row of their own (INDI, NAME, two notes, fam, HUSB),
    // which gives 360 before the head and tail of the file. The bound guards against comparing two
    // nearly empty lists.
    ASSERT_GT(expected.size(), 300);
    // One byte puts a seam between all neighbouring bytes, while the largest size takes the whole
    // file in one piece.
    for (const qint64 piece : {1, 2, 3, 7, 64, 4096, 1 << 20}) {
        QStringList notes, defined;
        EXPECT_TRUE(rowsReadFrom(bytes, QStringLiteral("windows-1251"), piece, &notes, &defined) == expected)
            << "pieces of " << piece;
        EXPECT_EQ(notes, wholeNotes) << "pieces of " << piece;
        EXPECT_EQ(defined, expectedDefined) << "pieces of " << piece;
    }
}

TEST(GedcomRead, AnsiFollowsTheCodePageSetting)
{
    const QByteArray bytes = text::encodeCodePage(
        QStringLiteral("0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Jürgen /Müller/\n0 TRLR\n"), "windows-1252");
    // The setting decides the letters: "ü" is byte FC in windows-1252, and the same byte read as
    // windows-1251 would give "Jьrgen".
    EXPECT_TRUE(rowsOf(bytes, QStringLiteral("windows-1252")).contains(QStringLiteral("1  NAME Jürgen /Müller/")));
}

// ANSEL puts a combining mark before its letter and Unicode puts it after, so a mark has to be
// held back until the letter arrives. The results are expected in composed form, "ü" as one
// character.
TEST(GedcomRead, AnselMovesDiacriticsBehindTheirLetter)
{
    EXPECT_EQ(text::decodeAnsel(QByteArray("M\xE8uller")), QStringLiteral("Müller"));
    // The literal is split after \xE2 because a hex escape takes in every hex digit that follows,
    // and the "a" of "ak" would become part of it. The same holds for the "c" and "b" below.
    EXPECT_EQ(text::decodeAnsel(QByteArray("Dvo\xE9r\xE2" "ak")), QStringLiteral("Dvořák"));
    // Two marks in a row both belong to the one letter after them, while the letter before them
    // stays bare.
    EXPECT_EQ(text::decodeAnsel(QByteArray("\xA1\xF3\xF0" "c")), QStringLiteral("Ł") + QStringLiteral("ç̤").normalized(QString::NormalizationForm_C));
    // A byte with no meaning in the table becomes the replacement character, so the loss stays
    // visible and its neighbours are kept.
    EXPECT_EQ(text::decodeAnsel(QByteArray("a\x80" "b")), QStringLiteral("a\uFFFDb"));
    const QByteArray file("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Anton /Dvo\xE9r\xE2" "ak/\n0 TRLR\n");
    EXPECT_TRUE(rowsOf(file).contains(QStringLiteral("1  NAME Anton /Dvořák/")));
}

TEST(GedcomRead, ContinuationsAndEscapes)
{
    // CONC joins with nothing in between and CONT with CR LF. `value(1)` yields an empty string if
    // the row is absent, so a failure shows as a mismatch and not as a crash.
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE hello\n2 CONC world\n0 TRLR\n").value(1), QStringLiteral("helloworld"));
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE hello\n2 CONT world\n0 TRLR\n").value(1), QStringLiteral("hello\r\nworld"));
    // In a note record the text stands on the level 0 line itself, so its continuation is at level
    // 1.
    EXPECT_EQ(valuesOf("0 HEAD\n0 @N1@ NOTE ab\n1 CONC cd\n0 TRLR\n").value(1), QStringLiteral("abcd"));
    // A blank before the seam belongs to the text; trailing blanks elsewhere go.
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE two \n2 CONC words  \n0 TRLR\n").value(1), QStringLiteral("two words"));
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE x@@y\n0 TRLR\n").value(1), QStringLiteral("x@y"));
    // A doubled "@" wherever it stands, also one a CONC seam cuts in two.
    const std::pair<const char*, const char*> ats[] = {
        {"1 NOTE @@", "@"},           {"1 NOTE @@x", "@x"},     {"1 NOTE x@@", "x@"},
        {"1 NOTE @@@", "@@"},         {"1 NOTE a@b@c", "a@b@c"}, {"1 NOTE @", "@"},
        {"1 NOTE a @ b @@", "a @ b @"}, {"1 NOTE x@\n2 CONC @y", "x@y"}, {"1 NOTE @@@@", "@@"},
    };
    // Pairs are resolved from the left and a single "@" stays: "@@@" is one pair and one left
    // over, giving "@@". In the CONC case the halves "x@" and "@y" must be joined before the pair
    // is resolved; resolved one by one they would give "x@@y".
    for (const auto& [line, value] : ats)
        EXPECT_EQ(valuesOf((std::string("0 HEAD\n") + line + "\n0 TRLR\n").c_str()).value(1), QString::fromUtf8(value)) << line;
    // Only one blank separates the tag from its value, so the second one is part of the text.
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE  lead  and   inner\n0 TRLR\n").value(1), QStringLiteral(" lead  and   inner"));
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE a <b> & c\n0 TRLR\n").value(1), QStringLiteral("a <b> & c"));
    // Of the markup only the line break is turned into CR LF; the row above shows that "<b>" and
    // "&" stay as they are.
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE one<br>two\n0 TRLR\n").value(1), QStringLiteral("one\r\ntwo"));
    // A line without a level is added to the value before it with no blank or line break between
    // them.
    EXPECT_EQ(valuesOf("0 HEAD\n1 NOTE note\nplain words\n0 TRLR\n").value(1), QStringLiteral("noteplain words"));
}

TEST(GedcomRead, BadLinesAndTruncationAreListed)
{
    const gedcom::ReadRows r = gedcom::readGedcomRows(QStringLiteral("0 HEAD\n1 NAME x\nstray words\n0 @I1@ INDI\n"));
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].line, 3);
    EXPECT_TRUE(r.notes[0].text.contains(QStringLiteral("stray words")));
    EXPECT_TRUE(r.notes[1].text.contains(QStringLiteral("4")));
}

TEST(GedcomRead, FilesThatAreNotGedcomAreRefused)
{
    QByteArray random;
    // A fixed seed gives the same bytes on every run. The product wraps at 32 bits by design, and
    // the top byte is taken because the low bits of such a generator repeat after a short cycle.
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        random += static_cast<char>(x >> 24);
    }
    // Some of these come close to the real thing: "0 HEAD" behind other text on its line, a file
    // whose first record is not HEAD, and a HEAD at level 1 behind a byte order mark.
    const QByteArray cases[] = {QByteArray(), QByteArray("\n\n  \n"), random, QByteArray("PERS_ID;NAME\n1;Ivanov\n"),
                                QByteArray("PK\x03\x04\x14\x00\x00\x00"), QByteArray("<html>0 HEAD</html>"),
                                QByteArray("0 @I1@ INDI\n0 TRLR\n"), QByteArray("\xEF\xBB\xBF" "1 HEAD\n")};
    // Decoding and reading stand in one expression, so either step may be the one that refuses.
    // The first 20 bytes are shown as hex because they need not be printable.
    for (const QByteArray& bytes : cases)
        EXPECT_THROW(gedcom::readGedcomRows(gedcom::decodeGedcom(bytes, QStringLiteral("windows-1251")).text),
                     gedcom::NotGedcom)
            << bytes.left(20).toHex().toStdString();
}

TEST(GedcomParse, PointersAndNotes)
{
    const gedcom::ReadRows r = gedcom::readGedcomRows(
        QStringLiteral("0 HEAD\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I9@\n0 @i1@ INDI\n1 NOTE @home@\n1 NOTE @N1@\n"
                       "0 @N1@ NOTE shared\n0 TRLR\n"));
    gedcom::GedcomModel m;
    std::vector<gedcom::ImportNote> notes;
    gedcom::ParseRecords(r.rows, m, notes);
    // The child the file never defines is a person made for it.
    ASSERT_EQ(m.IndiList.size(), 2);
    // The file points to "@I1@" but defines "@i1@", so pointers match without regard to case.
    // Indexes count from 0, and the made person follows at 1.
    EXPECT_EQ(m.FamList.items[0].HusbIndex, 0);
    EXPECT_EQ(m.FamList.items[0].Children, std::vector<int>{1});
    EXPECT_TRUE(m.IndiList.items[1].Placeholder);
    const auto& n = m.IndiList.items[0].Notes;
    // "@home@" looks like a pointer but names no record, so it is kept as text, and unlike the
    // missing child it causes no import note. "@N1@" becomes an index into the note list.
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].Text, QStringLiteral("@home@"));
    EXPECT_EQ(m.NoteList.items[static_cast<size_t>(n[1].NoteIndex)].Text, QStringLiteral("shared"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].text.contains(QStringLiteral("@I9@")));
}

// A parse beside a writer holds no more persons ready but unwritten than it
// is allowed, whatever the writer's pace; a writer that stops does not leave
// the parse waiting for it.
TEST(GedcomParse, ParseBesideAWriterStaysWithinItsLeadAndEndsWhenTheWriterStops)
{
    // Far more persons than the allowed lead, so the parse cannot reach its end without waiting
    // for the writer or being told that it has gone.
    constexpr int kPersons = 300;
    constexpr int kAhead = 16;
    QString text = QStringLiteral("0 HEAD\n1 CHAR UTF-8\n");
    for (int i = 1; i <= kPersons; ++i)
        text += QStringLiteral("0 @I%1@ INDI\n1 NAME P%1 /S/\n1 BIRT\n2 DATE %2\n").arg(i).arg(1800 + i);
    text += QStringLiteral("0 TRLR\n");
    for (const bool writerStops : {false, true}) {
        SCOPED_TRACE(writerStops ? "writer stops" : "writer writes all");
        gedcom::GedcomRowReader reader(text);
        gedcom::GedcomModel model;
        std::vector<gedcom::ImportNote> notes;
        gedcom::ParseShare share;
        share.ahead = kAhead;
        // Until `join` only this thread touches the reader, the model and the notes. The two
        // threads meet solely through `share`.
        std::thread parser([&] {
            gedcom::ParseGedcom(reader, model, notes, {}, {}, nullptr, &share);
            {
                // `ended` is set under the lock because the loop below tests it there, and the
                // notice goes out once the lock is free so that the woken thread can take it at
                // once.
                const std::lock_guard<std::mutex> hold(share.lock);
                share.ended = true;
            }
            share.grown.notify_all();
        });
        int most = 0;
        {
            std::unique_lock<std::mutex> hold(share.lock);
            while (!share.ended) {
                // Waiting releases the lock, which lets the parser go on. The time limit makes the
                // loop look again every 5 ms even without a notice, so a lead that has stopped
                // growing is still written off.
                share.grown.wait_for(hold, std::chrono::milliseconds(5));
                // The limit binds only while there is a writer. Once it has gone the parse may run
                // on to the end, and that lead must not count.
                if (!share.writerGone)
                    most = std::max(most, share.ready - share.returned);
                // The writer stops just when the lead is full, the moment at which the parser has
                // to wait. Without the notice it could go on waiting.
                if (writerStops && share.ready - share.returned >= kAhead) {
                    share.writerGone = true;
                    share.written.notify_all();
                } else if (!writerStops && share.ready > share.returned) {
                    // A batch of three written at a time.
                    share.returned = std::min(share.ready, share.returned + 3);
                    share.written.notify_all();
                }
            }
        }
        // The model may be read only after this, and a thread object destroyed while still
        // joinable would end the program.
        parser.join();
        // All persons are there in both runs, so a writer that stops does not cut the parse short.
        EXPECT_EQ(model.IndiList.size(), kPersons);
        EXPECT_LE(most, kAhead);
        EXPECT_GE(most, 1);
    }
}

// A parse given the records a file reader found lets them go once its lists
// know them, and reads what a parse that finds them itself reads: links to
// records defined further on, a note record's pointer, a pointer to no record
// listed, in both grammars and in pieces small and large.
TEST(GedcomParse, RecordsFoundBeforeTheParseAreLetGoAndReadAsFoundByItself)
{
    const QString body = QStringLiteral(
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I9@\n"
        "0 @I1@ INDI\n1 NAME Ivan /Petrov/\n1 FAMS @F1@\n1 NOTE @N1@\n"
        "0 @I2@ INDI\n1 NAME Anna /Petrova/\n1 FAMS @F1@\n1 NOTE @N2@\n"
        "0 @I3@ INDI\n1 NAME Petr /Petrov/\n1 FAMC @F1@\n1 ASSO @I4@\n2 RELA Friend\n"
        "0 @N1@ NOTE A note of its own\n0 @S1@ SOUR\n1 TITL Register\n0 TRLR\n");
    struct Case {
        const char* name;
        QString head;
        qint64 piece;
    } const cases[] = {
        {"5.5.1, large pieces", QStringLiteral("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"), 1 << 20},
        {"5.5.1, pieces of 7 bytes", QStringLiteral("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"), 7},
        {"7.0", QStringLiteral("0 HEAD\n1 GEDC\n2 VERS 7.0\n"), 1 << 20},
    };
    // What a parse read: each person's name and notes, each family's
    // members, and the notes listed.
    auto parsed = [](const QByteArray& bytes, qint64 piece, bool foundFirst, int* leftDefined) {
        QByteArray copy = bytes;
        QBuffer file(&copy);
        file.open(QIODevice::ReadOnly);
        gedcom::GedcomRowReader reader(file, QStringLiteral("UTF-8"), {}, piece);
        gedcom::GedcomModel model;
        std::vector<ImportNote> notes;
        // The views own no characters, so the map must not outlive the reader it was filled from.
        QHash<QStringView, QSet<QStringView>> defined;
        if (foundFirst)
            defined = reader.definedRecords();
        gedcom::ParseGedcom(reader, model, notes, {}, {}, foundFirst ? &defined : nullptr);
        *leftDefined = static_cast<int>(defined.size());
        QStringList out;
        for (const auto& p : model.IndiList.items) {
            // A person can be without a name, so the first name is read only if there is one.
            QString line = p.Xref + QLatin1Char(' ') + (p.Names.empty() ? QString() : p.Names[0].Name);
            for (const auto& n : p.Notes)
                line += QStringLiteral(" note %1 '%2'").arg(n.NoteIndex).arg(n.Text);
            out << line;
        }
        for (const auto& f : model.FamList.items) {
            QString line = QStringLiteral("%1 %2 %3").arg(f.Xref).arg(f.HusbIndex).arg(f.WifeIndex);
            for (const int c : f.Children)
                line += QStringLiteral(" %1").arg(c);
            out << line;
        }
        for (const auto& n : model.NoteList.items)
            out << n.Xref + QLatin1Char(' ') + n.Text;
        for (const auto& s : model.SourList.items)
            out << s.Xref + QLatin1Char(' ') + s.Titl;
        for (const ImportNote& n : notes)
            out << QStringLiteral("%1: %2").arg(n.line).arg(n.text);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = (c.head + body).toUtf8();
        int left = -1;
        const QStringList byItself = parsed(bytes, c.piece, false, &left);
        const QStringList given = parsed(bytes, c.piece, true, &left);
        // Both calls write `left`, so this looks at the second, where the map was filled before
        // the parse and has to be empty after it.
        EXPECT_EQ(left, 0);
        // The family stands before its members, yet its links are right: husband 0, wife 1 and
        // child 2 are the three defined persons, and "@I9@", which no record defines, comes after
        // them as 3. A note kept as text has index -1.
        EXPECT_EQ(given, byItself);
        // The note record's pointer is a link, the one to no record stays
        // text, the family's members come before their records.
        for (const char* line : {"@I1@ Ivan /Petrov/ note 0 ''", "@I2@ Anna /Petrova/ note -1 '@N2@'", "@F1@ 0 1 2 3"})
            EXPECT_TRUE(byItself.contains(QString::fromUtf8(line))) << line << "\n" << byItself.join(u'\n').toStdString();
    }
}

// The look-up table of texts the parser keeps per line: every text given
// comes back with its value through all the growth, texts that differ in one
// letter, in length only or by case stay apart, and one never given is absent.
TEST(GedcomRead, TextTableKeepsEveryTextApart)
{
    gedcom::TextTable<int> table;
    // The empty text is a key like the others. The rest are near twins: another case, one more
    // blank, one letter changed.
    QStringList texts = {QString(), QStringLiteral("@I1@"), QStringLiteral("@i1@"), QStringLiteral("@I1@ "),
                         QStringLiteral("Ёлкин"), QStringLiteral("Елкин")};
    for (int i = 0; i < 5000; ++i)
        texts << QStringLiteral("@I%1@").arg(i + 2) << QStringLiteral("1 JAN %1").arg(1000 + i);
    for (int i = 0; i < texts.size(); ++i) {
        const auto e = table.insert(texts[i], i);
        ASSERT_TRUE(e.inserted) << texts[i].toStdString();
        EXPECT_EQ(*e.key, texts[i]);
    }
    EXPECT_EQ(table.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // A second insert must report the text as known and leave its value alone; were it
        // overwritten, the look-up below would find -1 instead of `i`.
        const auto again = table.insert(texts[i], -1);
        EXPECT_FALSE(again.inserted);
        ASSERT_TRUE(table.find(texts[i]).value) << texts[i].toStdString();
        EXPECT_EQ(*table.find(texts[i]).value, i) << texts[i].toStdString();
    }
    // Each of these lies just outside what was stored: one before the first number, one past the
    // last, the year before 1000, a name in capitals, and a stored text short of its last
    // character.
    for (const char* absent : {"@I0@", "@I5002@", "1 JAN 999", "ЁЛКИН", "@I1"})
        EXPECT_FALSE(table.find(QString::fromUtf8(absent)).value) << absent;
}

} // namespace kl::test
