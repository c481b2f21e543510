// The wire format: splitting lines into fields and records into values, the
// value readers, what goes out, and the per-connection line buffer.
#include "sync/ReceivedText.h"
#include "sync/SyncWire.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace kl::sync;

namespace {

QStringList sl(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

struct SplitCase {
    const char* name;
    QString input;
    std::optional<QStringList> expected;
};

} // namespace

TEST(SyncWire, SplitFields)
{
    const SplitCase cases[] = {
        {"plain", QStringLiteral("GET_PERS|C1|0|"), sl({"GET_PERS", "C1", "0"})},
        {"empty fields dropped", QStringLiteral("A||B|"), sl({"A", "B"})},
        {"leading blanks dropped", QStringLiteral("A|  B| C"), sl({"A", "B", "C"})},
        {"CR cuts", QStringLiteral("A|B\r"), sl({"A", "B"})},
        {"apostrophe is text", QStringLiteral("GET_PERS|C1|1|1#2#M#O'Brien#|"), sl({"GET_PERS", "C1", "1", "1#2#M#O'Brien#"})},
        {"quoted bar does not cut", QStringLiteral("A|\"x|y\"#1|B"), sl({"A", "\"x|y\"#1", "B"})},
        {"doubled quotes stay balanced", QStringLiteral("A|\"a \"\"b\"\"\"#|"), sl({"A", "\"a \"\"b\"\"\"#"})},
        {"stray quote refused", QStringLiteral("A|\"open|B"), std::nullopt},
        {"nothing", QString(), QStringList{}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(splitFields(c.input), c.expected) << c.name;
        // The cursor over the line's bytes cuts the same fields, one at a time.
        const QByteArray bytes = c.input.toUtf8();
        FieldCursor cursor(bytes);
        QStringList walked;
        while (const std::optional<QByteArrayView> f = cursor.next())
            walked << QString::fromUtf8(*f);
        EXPECT_EQ(cursor.broken() ? std::nullopt : std::optional<QStringList>(walked), c.expected) << c.name;
        EXPECT_EQ(countFields(bytes), c.expected ? std::optional<qsizetype>(c.expected->size()) : std::nullopt) << c.name;
    }
}

TEST(SyncWire, Utf8Check)
{
    const QByteArray piece(64 * 1024 - 1, 'a'); // the check reads 64 KB at a time
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"ASCII", "GET_PERS|C1|0|", true},
        {"Cyrillic", "Иван|Пётр", true},
        {"nothing", "", true},
        {"a character cut at the end", "Ива\xd0", false},
        {"a stray continuation byte", "a\x80" "b", false},
        {"an overlong form", "\xc0\x80", false},
        {"a surrogate", "\xed\xa0\x80", false},
        {"bytes that are never UTF-8", "F\xff\xfe", false},
        {"a character across two pieces", piece + "Ж" + "b", true},
        {"a bad byte in the second piece", piece + "bb\xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUtf8(c.bytes), c.valid) << c.name;
        EXPECT_EQ(fieldText(c.bytes).has_value(), c.valid) << c.name;
    }
}

TEST(SyncWire, SplitValues)
{
    const SplitCase cases[] = {
        {"plain", QStringLiteral("1#M#Ivan"), sl({"1", "M", "Ivan"})},
        {"trailing hash adds an empty value", QStringLiteral("5#Fam#"), sl({"5", "Fam", ""})},
        {"empty between hashes kept", QStringLiteral("1##3"), sl({"1", "", "3"})},
        {"quoted value with blank", QStringLiteral("1#\"Анна Мария\"#x"), sl({"1", "Анна Мария", "x"})},
        {"doubled quotes", QStringLiteral("\"a \"\"b\"\"\"#"), sl({"a \"b\"", ""})},
        {"unquoted blank splits", QStringLiteral("1#Anna Maria#x"), sl({"1", "Anna", "Maria", "x"})},
        {"leading control characters skipped", QStringLiteral("\t 1#2"), sl({"1", "2"})},
        {"quoted hash", QStringLiteral("\"a#b\"#c"), sl({"a#b", "c"})},
        {"unclosed quote refused", QStringLiteral("1#\"abc"), std::nullopt},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitValues(c.input), c.expected) << c.name;
}

TEST(SyncWire, ValueReaders)
{
    const QStringList v = sl({"12", "-3", "null", "", "abc", "2147483648", "55,7558", "37.6173", " 1", "1e3"});
    EXPECT_EQ(readInt(v, 1), 12);
    EXPECT_EQ(readInt(v, 2), -3);
    EXPECT_EQ(readOptionalId(v, 3), std::nullopt);
    EXPECT_EQ(readOptionalId(v, 4), std::nullopt);
    EXPECT_EQ(readText(v, 3), QString());
    EXPECT_DOUBLE_EQ(*readNumber(v, 7), 55.7558);
    EXPECT_DOUBLE_EQ(*readNumber(v, 8), 37.6173);
    EXPECT_EQ(readNumber(v, 4), std::nullopt);
    // Each of these must not read as an integer.
    for (int pos : {3, 4, 5, 6, 7, 9, 10, 11})
        EXPECT_THROW(readInt(v, pos), WireError) << pos;
    EXPECT_THROW(readOptionalId(v, 5), WireError);
    EXPECT_THROW(readNumber(v, 5), WireError);
    EXPECT_THROW(readText(v, 11), WireError);
}

TEST(SyncWire, OutgoingValuesAndMessages)
{
    EXPECT_EQ(outText(QStringLiteral("a\r\nb|c#d\ne")), QStringLiteral("ab¦c＃de"));
    EXPECT_EQ(outBool(true), QStringLiteral("True"));
    EXPECT_EQ(outBool(false), QStringLiteral("False"));
    QLocale::setDefault(QLocale::c());
    const QString sep = QLocale::system().decimalPoint();
    EXPECT_EQ(outNumber(55.755826), QStringLiteral("55") + sep + QStringLiteral("755826"));
    EXPECT_EQ(outNumber(12345.5), QStringLiteral("12345") + sep + QStringLiteral("5"));
    EXPECT_EQ(infoReply(QStringLiteral("C1")), QByteArray("INFO_R|C1|\xD0\xA3\xD1\x81\xD0\xBF\xD0\xB5\xD1\x88\xD0\xBD\xD0\xBE\xD0\xB5 "
                                                          "\xD0\xBF\xD0\xBE\xD0\xB4\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\n"));
    EXPECT_EQ(doneReply(QStringLiteral("GET_PERS_DONE"), QStringLiteral("C1"), 5), QByteArray("GET_PERS_DONE|C1|5|DONE\n"));
    EXPECT_EQ(getDataRequest(QStringLiteral("C1"), 5, "windows-1251"), QByteArray("GET_DATA|C1|5\n"));
    // A client number outside ASCII goes in the ANSI code page.
    EXPECT_EQ(getDataRequest(QStringLiteral("Ж"), 5, "windows-1251"), QByteArray("GET_DATA|\xC6|5\n"));
    EXPECT_EQ(disconnectAll("windows-1251"), QByteArray("DISCONNECT|ALL\n"));
}

// Short texts sent back: what the client kept stays as the desktop holds it,
// what it changed is taken; the long-note round trips over the wire are in
// SyncNotesTest.
TEST(SyncWire, ReceivedTextMergesWithTheDesktops)
{
    struct Case {
        const char* name;
        QString received;
        QString desktop;
        int clientChars;
        QString stored;
    };
    const std::vector<Case> cases = {
        {"unchanged", QStringLiteral("ab¦c＃de"), QStringLiteral("a\r\nb|c#d\ne"), 255, QStringLiteral("a\r\nb|c#d\ne")},
        {"blanks at the ends dropped by the client", QStringLiteral("x ¦ y"), QStringLiteral("  x | y \r\n"), 255,
         QStringLiteral("  x | y \r\n")},
        {"a note written where there was none", QStringLiteral("new"), QString(), 255, QStringLiteral("new")},
        {"emptied", QString(), QStringLiteral("a|b\r\nc"), 255, QString()},
        {"bare CR line ends", QStringLiteral("onetwo!"), QStringLiteral("one\rtwo"), 255, QStringLiteral("one\rtwo!")},
        {"change between two line breaks", QStringLiteral("abXYef"), QStringLiteral("ab\ncd\nef"), 255,
         QStringLiteral("ab\nXY\nef")},
        {"look-alike typed where none was sent", QStringLiteral("a¦b"), QStringLiteral("ab"), 255, QStringLiteral("a¦b")},
        {"sent look-alike replaced by the client", QStringLiteral("a-b"), QStringLiteral("a|b"), 255, QStringLiteral("a-b")},
        {"a desktop look-alike kept", QStringLiteral("x¦y!"), QStringLiteral("x¦y"), 255, QStringLiteral("x¦y!")},
        // Emptied by a cut client or by one holding the whole text: both
        // texts stay, the phone's (nothing) below the mark.
        {"emptied, either kind of client", QString(), QStringLiteral("abcd\nefgh"), 4,
         QStringLiteral("abcd\nefgh\n--\n")},
        {"cut client changed its part", QStringLiteral("abXd"), QStringLiteral("abcd\nefgh"), 4, QStringLiteral("abXd\nefgh")},
        {"uncut client changed past the cut", QStringLiteral("abcdeXgh"), QStringLiteral("abcd\nefgh"), 4,
         QStringLiteral("abcd\neXgh")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeReceivedText(c.received, c.desktop, c.clientChars), c.stored) << c.name;

    // Past the character search's limits (a text rewritten wholesale, or a
    // hostile one of millions of characters) the part between the common
    // start and end is taken as one change.
    const QString ab = QStringLiteral("ab").repeated(1500);
    const QString ac = QStringLiteral("ac").repeated(1500);
    EXPECT_EQ(mergeReceivedText(ac, ab, 0), ac);
    const QString huge = QStringLiteral("z").repeated(4 * 1024 * 1024);
    EXPECT_EQ(mergeReceivedText(huge, ab, 0), huge);
    EXPECT_TRUE(mergeReceivedText(huge + ab, ab, 255).startsWith(huge));
}

// A text read against what the phone held (what went out to it, or what it
// sent back the last time) as the base of a three-way merge: a change on one
// side is taken, changes on both sides on different lines are both taken,
// on the same lines the desktop's value stays and a note gets the phone's
// text below the mark; the same text taken again changes nothing.
TEST(SyncWire, ReceivedTextMergedAgainstWhatThePhoneHeld)
{
    struct Case {
        const char* name;
        QString received;
        QString desktop;
        int clientChars;
        HeldText held;
        MergeKind kind;
        QString stored;
        bool conflict;
    };
    const auto sent = [](const char* text) { return heldText(QString::fromUtf8(text), false); };
    // What the phone sent back, with the desktop's characters past it then.
    const auto back = [](const char* text, const char* tail = "") {
        const QString t = QString::fromUtf8(tail);
        return heldText(QString::fromUtf8(text), true, t.size(), t.isEmpty() ? QByteArray() : heldDigest(t));
    };
    // What went out, kept as digests only (as a project keeps it), to a
    // phone that may keep `cut` characters.
    const auto sentDigests = [](const char* text, qsizetype cut) {
        const QString t = QString::fromUtf8(text);
        HeldText h;
        h.confirmed = false;
        h.known = false;
        h.digest = heldDigest(t);
        h.cutDigest = heldDigest(QStringView(t).first(cut));
        return h;
    };
    const QString mark = QStringLiteral("== phone ==");
    const MergeKind note = MergeKind::Note, name = MergeKind::Name;
    const std::vector<Case> cases = {
        {"desktop edit after the send, phone unchanged", QStringLiteral("abc"), QStringLiteral("abX"), 255, sent("abc"),
         note, QStringLiteral("abX"), false},
        {"desktop edit after the send, cut phone unchanged", QStringLiteral("abcd"), QStringLiteral("aXcd\nefgh"), 4,
         sent("abcdefgh"), note, QStringLiteral("aXcd\nefgh"), false},
        {"phone emptied its cut part before: the same empty text again", QString(), QStringLiteral("\nefgh"), 4,
         back("", "efgh"), note, QStringLiteral("\nefgh"), false},
        {"phone emptied its cut part before, now writes", QStringLiteral("new"), QStringLiteral("\nefgh"), 4,
         back("", "efgh"), note, QStringLiteral("new\nefgh"), false},
        {"phone lengthened its cut part before: the same text again", QStringLiteral("abcdS"),
         QStringLiteral("abcdS\nefgh"), 4, back("abcdS", "efgh"), note, QStringLiteral("abcdS\nefgh"), false},
        {"phone lengthened its cut part before, now changes it", QStringLiteral("abcdST"), QStringLiteral("abcdS\nefgh"),
         4, back("abcdS", "efgh"), note, QStringLiteral("abcdST\nefgh"), false},
        {"both made the same change", QStringLiteral("notes, church"), QStringLiteral("notes, church"), 255,
         sent("notes"), note, QStringLiteral("notes, church"), false},
        {"both changed, different lines", QStringLiteral("onetwothree!"), QStringLiteral("one\r\ntwo X\r\nthree"), 255,
         back("onetwothree"), note, QStringLiteral("one\r\ntwo X\r\nthree!"), false},
        {"both changed, different lines, the phone's first", QStringLiteral("One!twothree"),
         QStringLiteral("One\ntwo\nthree (desk)"), 255, back("Onetwothree"), note,
         QStringLiteral("One\n!two\nthree (desk)"), false},
        // The phone's text below the mark has the note's line breaks.
        {"both changed the same line", QStringLiteral("onetwo Ythree"), QStringLiteral("one\r\ntwo X\r\nthree"), 255,
         back("onetwothree"), note, QStringLiteral("one\r\ntwo X\r\nthree\r\n== phone ==\r\none\r\ntwo Y\r\nthree"), true},
        {"both changed a one-line note", QStringLiteral("abcd!"), QStringLiteral("aXcd"), 0, back("abcd"), note,
         QStringLiteral("aXcd\n== phone ==\nabcd!"), true},
        {"desktop emptied, phone changed", QStringLiteral("abcd!"), QString(), 255, sent("abcd"), note,
         QStringLiteral("== phone ==\nabcd!"), true},
        {"desktop emptied, phone unchanged", QStringLiteral("abcd"), QString(), 255, sent("abcd"), note, QString(), false},
        {"both changed a name", QStringLiteral("Ivanova"), QStringLiteral("Ivanoff"), 100, sent("Ivanov"), name,
         QStringLiteral("Ivanoff"), true},
        {"phone changed a name", QStringLiteral("Ivanova"), QStringLiteral("Ivanov"), 100, sent("Ivanov"), name,
         QStringLiteral("Ivanova"), false},
        // A phone of 255 characters that changed the end of what it held:
        // the part it never held stays, whatever the length it sent.
        {"cut phone, a change across the end of its part", QStringLiteral("abXYZ"), QStringLiteral("abcd\nefgh"), 4,
         sent("abcdefgh"), note, QStringLiteral("abXYZ\nefgh"), false},
        // A phone that held the whole text and changed it across where a
        // cut phone's part ends: its text ends as the whole text does.
        {"whole phone, a change across the cut, the text's end kept", QStringLiteral("abXstuvwxyz"),
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4, sent("abcdefghijklmnopqrstuvwxyz"), note,
         QStringLiteral("abXstuvwxyz"), false},
        // Too little of that end to tell it from a cut phone's typing: both
        // texts stay, listed.
        {"a change across the cut read either way", QStringLiteral("abXyz"),
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4, sent("abcdefghijklmnopqrstuvwxyz"), note,
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz\n== phone ==\nabXyz"), true},
        // A phone's text that, read as cut, deletes the end of its part and,
        // read as whole, the end of the text: either phone sent it, so both
        // texts stay, listed, and nothing is guessed away or made twice.
        {"the end deleted from before the cut", QStringLiteral("ab"), QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4,
         sent("abcdefghijklmnopqrstuvwxyz"), note, QStringLiteral("abcd\nefghijklmnopqrstuvwxyz\n== phone ==\nab"), true},
        {"the end deleted from just past the cut", QStringLiteral("abcdef"),
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4, sent("abcdefghijklmnopqrstuvwxyz"), note,
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz\n== phone ==\nabcd\nef"), true},
        {"the end deleted where the text's lines end alike", QStringLiteral("a1-witness"),
         QStringLiteral("a1-witness\nb2-witness\nc3-witness"), 12, sent("a1-witnessb2-witnessc3-witness"), note,
         QStringLiteral("a1-witness\nb2-witness\nc3-witness\n== phone ==\na1-witness"), true},
        {"the end deleted, the desktop's tail changed since", QStringLiteral("ab"),
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz!"), 4, sentDigests("abcdefghijklmnopqrstuvwxyz", 4), note,
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz!\n== phone ==\nab"), true},
        // Its part's end retyped short of the cut: a phone holding the whole
        // text that retyped its end from there sent the same.
        {"its part typed anew but for a few letters", QStringLiteral("XYbc"),
         QStringLiteral("abcdefgh\nijklmnopqrstuvwxyz"), 8, sent("abcdefghijklmnopqrstuvwxyz"), note,
         QStringLiteral("abcdefgh\nijklmnopqrstuvwxyz\n== phone ==\nXYbc"), true},
        {"the end retyped from before the cut", QStringLiteral("abZ"), QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4,
         sent("abcdefghijklmnopqrstuvwxyz"), note, QStringLiteral("abcd\nefghijklmnopqrstuvwxyz\n== phone ==\nabZ"), true},
        // What a cut phone does inside its part, or typed over its end and
        // on, merges as before.
        {"cut phone, a deletion inside its part", QStringLiteral("acd"), QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"),
         4, sent("abcdefghijklmnopqrstuvwxyz"), note, QStringLiteral("acd\nefghijklmnopqrstuvwxyz"), false},
        {"cut phone, the end of its part typed over and on", QStringLiteral("abZY"),
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4, sent("abcdefghijklmnopqrstuvwxyz"), note,
         QStringLiteral("abZY\nefghijklmnopqrstuvwxyz"), false},
        {"cut phone, an edit that stops before its part's end", QStringLiteral("aZd"),
         QStringLiteral("abcd\nefghijklmnopqrstuvwxyz"), 4, sent("abcdefghijklmnopqrstuvwxyz"), note,
         QStringLiteral("aZd\nefghijklmnopqrstuvwxyz"), false},
        {"cut phone, the tail changed on the desktop meanwhile", QStringLiteral("abcd!"), QStringLiteral("abcd\nefgh!"), 4,
         back("abcd", "efgh"), note, QStringLiteral("abcd!\nefgh!"), false},
    };
    for (const Case& c : cases) {
        const MergedText m = mergeReceived(c.received, c.desktop, c.clientChars, &c.held, c.kind, mark);
        EXPECT_EQ(m.value, c.stored) << c.name;
        EXPECT_EQ(m.conflict, c.conflict) << c.name;
        // Taken again, the same text changes nothing more.
        const MergedText again = mergeReceived(c.received, m.value, c.clientChars, &m.held, c.kind, mark);
        EXPECT_EQ(again.value, m.value) << c.name;
        EXPECT_FALSE(again.conflict) << c.name;
    }
}

// A send keeps a value's digest without making its wire form: the same
// digest as of that form, for any mix of line breaks, blanks, "|" and "#".
RC_GTEST_PROP(SyncWire, DigestOfAValueIsThatOfItsWireForm, ())
{
    static const QChar kChars[] = {QLatin1Char('a'), QLatin1Char(' '), QLatin1Char('\t'), QLatin1Char('\r'),
                                   QLatin1Char('\n'), QLatin1Char('|'), QLatin1Char('#'), QChar(0x00A6),
                                   QChar(0x0416), QChar(0x00A0)};
    const auto picks = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, int(std::size(kChars))));
    QString value;
    for (int i : picks)
        value += kChars[i];
    RC_ASSERT(heldDigestOfValue(value) == heldDigest(outText(value).trimmed()));
}

TEST(SyncWire, LineFramer)
{
    LineFramer f;
    EXPECT_TRUE(f.append("GET_PE"));
    EXPECT_FALSE(f.takeLine());
    EXPECT_TRUE(f.append("RS|C1|0|\nINIT|"));
    EXPECT_EQ(f.takeLine(), QByteArray("GET_PERS|C1|0|"));
    EXPECT_FALSE(f.takeLine());
    EXPECT_TRUE(f.append("x\n\n"));
    EXPECT_EQ(f.takeLine(), QByteArray("INIT|x"));
    EXPECT_EQ(f.takeLine(), QByteArray(""));
    EXPECT_FALSE(f.takeLine());
    EXPECT_EQ(f.pending(), 0);

    // An unfinished line past the cap is refused and freed.
    LineFramer big;
    const QByteArray chunk(8 * 1024 * 1024, 'a');
    bool ok = true;
    for (int i = 0; i < 9 && ok; ++i)
        ok = big.append(chunk);
    EXPECT_FALSE(ok);
    EXPECT_EQ(big.pending(), 0);

    // A line that is the whole buffer is handed out as it stands.
    LineFramer whole;
    EXPECT_TRUE(whole.append("GET_FAM|C1|0|"));
    EXPECT_TRUE(whole.append("\n"));
    EXPECT_EQ(whole.takeLine(), QByteArray("GET_FAM|C1|0|"));
    EXPECT_EQ(whole.pending(), 0);
    EXPECT_TRUE(whole.append("INIT|x\n"));
    EXPECT_EQ(whole.takeLine(), QByteArray("INIT|x"));
    EXPECT_FALSE(whole.takeLine());
}
