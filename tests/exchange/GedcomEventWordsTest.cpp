// An event's own words (the value on its line, its TYPE, each NOTE apart)
// leave as an imported file wrote them while no one changes the event; a
// copy or a merge of the project carries them, and the names as the file
// wrote them, along.
#include "CopyInto.h"
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include "database/relations/DeleteCascade.h"
#include "exchange/copy/CopyJob.h"
#include "support/ProjectFixture.h"

#include <QRegularExpression>

#include <rapidcheck/gtest.h>

namespace kl::test {

namespace {

// In the style of a desktop program's export: an event with a value and a
// note, a typeless one ("TYPE -") with only a note, a standard event with a
// value, other programs' events with two notes, a residence said by its own
// words (which a reader of our own files must not take for a fact), one
// that holds only addresses the project keeps as facts, family
// events with values and notes; names whose parts the export would compose
// otherwise.
const char kEventWords[] =
    "0 HEAD\n1 SOUR FTM\n2 VERS 23.0\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Anna Maria /Berg/\n2 GIVN Anna Maria\n2 SURN Berg\n2 NICK Annie\n1 SEX F\n"
    "1 NAME Anna /Lind/\n2 TYPE married\n2 SURN Lind\n"
    "1 EVEN Inquest held\n2 TYPE Inquest\n2 DATE 1970\n2 NOTE Verdict: natural causes\n"
    "1 EVEN\n2 TYPE -\n2 NOTE Moved to the farm\n"
    "1 BIRT Born at home\n2 DATE 1 JAN 1900\n"
    "1 _MILT Served in the navy\n2 DATE 1916\n2 NOTE First note\n2 NOTE Second note\n3 CONT on two lines\n"
    "1 GRAD\n2 DATE 1920\n2 NOTE See the list of works\n"
    "1 RESI With her aunt\n2 DATE 1910\n"
    "1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Olof /Berg/\n1 SEX M\n1 RESI\n2 EMAIL olof@@example.org\n2 WWW https://example.org/olof\n"
    "1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR Church wedding\n2 DATE 1925\n2 NOTE Witnesses: two\n"
    "1 EVEN Lived apart\n2 TYPE Separation\n2 NOTE From 1930\n"
    "0 TRLR\n";

// Each event of a file as "record | TAG value | TYPE words | NOTE text...":
// the event's line with its TYPE and NOTE lines (continuations joined), in
// their order, whatever else stands below it and whatever order the events
// come in.
QStringList eventWords(const QStringList& lines)
{
    static const QStringList events{QStringLiteral("EVEN"), QStringLiteral("BIRT"), QStringLiteral("DEAT"),
                                    QStringLiteral("_MILT"), QStringLiteral("GRAD"), QStringLiteral("RETI"),
                                    QStringLiteral("MARR"),  QStringLiteral("RESI")};
    QStringList out;
    QString record, current;
    int level = -1; // the level of the current event's line, -1 outside one
    auto close = [&] {
        if (!current.isEmpty())
            out << record + QStringLiteral(" | ") + current;
        current.clear();
        level = -1;
    };
    for (const QString& raw : lines) {
        const QStringList w = raw.split(QLatin1Char(' '));
        if (w.size() < 2)
            continue;
        const int l = w[0].toInt();
        const QString tag = w[1].startsWith(QLatin1Char('@')) && w.size() > 2 ? w[2] : w[1];
        const QString value = w.mid(2).join(QLatin1Char(' '));
        if (l == 0)
            close();
        if (l == 0)
            record = tag;
        if (l == 1 && tag == QLatin1String("NAME") && record == QLatin1String("INDI"))
            record += QLatin1Char(' ') + value;
        if (level >= 0 && l <= level)
            close();
        if (l == 1 && events.contains(tag)) {
            level = 1;
            current = tag + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
        } else if (level >= 0 && l == level + 1 && (tag == QLatin1String("TYPE") || tag == QLatin1String("NOTE"))) {
            current += QStringLiteral(" | ") + tag + QLatin1Char(' ') + value;
        } else if (level >= 0 && l == level + 2 && (tag == QLatin1String("CONT") || tag == QLatin1String("CONC"))
                   && current.contains(QLatin1String(" | NOTE "))) {
            current += (tag == QLatin1String("CONT") ? QStringLiteral("\n") : QString()) + value;
        }
    }
    close();
    out.sort();
    return out;
}

QStringList fileEventWords(const QString& path)
{
    return eventWords(gedcomFileLines(path));
}

QStringList textEventWords(const char* text)
{
    return eventWords(QString::fromUtf8(text).split(QLatin1Char('\n')));
}

} // namespace

// Every event's value, type words and notes come back as the file wrote
// them (not the value and the notes run together, not a typeless event's
// note on its line); imported again from
// the export and exported again, nothing more changes.
TEST_F(ImportFixture, EventsLeaveWithTheirOwnWords)
{
    ASSERT_TRUE(import(kEventWords).ok);
    const QStringList original = textEventWords(kEventWords);
    ASSERT_EQ(original.size(), 9) << original.join(QLatin1Char('\n')).toStdString();
    const QString first = exportFile(QStringLiteral("out.ged"));
    EXPECT_EQ(fileEventWords(first), original) << gedcomFileLines(first).join(QLatin1Char('\n')).toStdString();
    const QString source = write(QStringLiteral("original.ged"), kEventWords);
    EXPECT_EQ(gedTagsFindings(source, first), QString());

    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(import(f.readAll(), nullptr, QStringLiteral("Again")).ok);
    const QString again = exportFile(QStringLiteral("again.ged"));
    EXPECT_EQ(fileEventWords(again), original);
    EXPECT_EQ(withoutStamps(gedcomFileLines(again)), withoutStamps(gedcomFileLines(first)));
}

// An event whose notes or type someone changed is written from its fields;
// a deleted event takes its kept words along.
TEST_F(ImportFixture, ChangedEventsAreComposedFromTheirFields)
{
    ASSERT_TRUE(import(kEventWords).ok);
    const qint64 inquest =
        scalar(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE NOTES LIKE 'Inquest held%'")).toLongLong();
    ASSERT_GT(inquest, 0);
    target.exec(QStringLiteral("UPDATE PERS_EVEN SET NOTES = 'Rewritten by hand' WHERE PERS_EVEN_ID = ?"), {{{}, inquest}});
    const qint64 farm = scalar(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE NOTES = 'Moved to the farm'")).toLongLong();
    ASSERT_GT(farm, 0);
    target.exec(QStringLiteral("UPDATE PERS_EVEN SET EVEN_TYPE_ID = (SELECT EVEN_TYPE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?) "
                               "WHERE PERS_EVEN_ID = ?"),
                {{{}, inquest}, {{}, farm}});
    const QStringList words = fileEventWords(exportFile(QStringLiteral("out.ged")));
    EXPECT_TRUE(words.filter(QStringLiteral("Inquest held")).isEmpty()) << words.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(words.filter(QStringLiteral("Rewritten by hand")).isEmpty());
    EXPECT_TRUE(words.filter(QStringLiteral("TYPE -")).isEmpty()) << words.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(words.filter(QStringLiteral("Moved to the farm")).isEmpty());

    const int kept = count(QStringLiteral("GEDCOM_EVENTS"));
    deleteEventCascade(target, static_cast<int>(farm));
    EXPECT_EQ(count(QStringLiteral("GEDCOM_EVENTS")), kept - 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_EVENTS WHERE PERS_EVEN_ID = ?"), {{{}, farm}}).toInt(), 0);
}

// Hostile kept rows (lines that read as nothing, a digest of another event,
// a row of no event) change nothing the export writes beyond composing.
TEST_F(ImportFixture, BrokenKeptEventWordsAreIgnored)
{
    ASSERT_TRUE(import(kEventWords).ok);
    const QStringList kept = rows(QStringLiteral("SELECT LINES FROM GEDCOM_EVENTS"));
    ASSERT_FALSE(kept.isEmpty());
    // Composed from the fields: what a stale digest gives.
    target.exec(QStringLiteral("UPDATE GEDCOM_EVENTS SET FIELDS = 'x' || FIELDS"));
    const QStringList composed = fileEventWords(exportFile(QStringLiteral("composed.ged")));
    target.exec(QStringLiteral("UPDATE GEDCOM_EVENTS SET FIELDS = substr(FIELDS, 2)"));
    ASSERT_NE(fileEventWords(exportFile(QStringLiteral("kept.ged"))), composed);
    const struct {
        const char* what;
        const char* lines;
    } cases[] = {
        {"no lines", ""},
        {"no level", "EVEN x"},
        {"a level out of range", "123456789012 EVEN x"},
        {"a note where the event's line stands", "2 NOTE y"},
        {"a type where the event's line stands", "2 TYPE y\n2 NOTE z"},
        {"only continuations", "3 CONT a\n3 CONT b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Lines that hold no event's line, under a digest that still fits:
        // the event leaves composed, with no words it did not have.
        target.exec(QStringLiteral("UPDATE GEDCOM_EVENTS SET LINES = ?"), {{{}, QString::fromUtf8(c.lines)}});
        EXPECT_EQ(fileEventWords(exportFile(QStringLiteral("broken.ged"))), composed);
    }
    target.exec(QStringLiteral("UPDATE GEDCOM_EVENTS SET PERS_EVEN_ID = PERS_EVEN_ID + 999999"));
    EXPECT_EQ(fileEventWords(exportFile(QStringLiteral("orphans.ged"))), composed);
}

// A copy and a merge carry the names and the events' words as the file
// wrote them: the export of the copy says what the export of the original
// says, tag by tag.
TEST_F(ImportFixture, CopyAndMergeKeepNamesAndEventsAsWritten)
{
    ASSERT_TRUE(import(kEventWords).ok);
    const QString source = target.path();
    const QString originalExport = exportFile(QStringLiteral("original-export.ged"));
    const QStringList original = textEventWords(kEventWords);
    const QStringList names = gedcomFileLines(originalExport).filter(QRegularExpression(QStringLiteral("^[12] (NAME|GIVN|SURN|NICK|TYPE married)")));
    target.close();
    eachWholeCopy(*this, source, [&](const QString& project, const copy::JobResult&) {
        const QString copied = exportOfProject(*this, project);
        EXPECT_EQ(gedTagsFindings(originalExport, copied), QString());
        EXPECT_EQ(fileEventWords(copied), original) << gedcomFileLines(copied).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(gedcomFileLines(copied).filter(QRegularExpression(QStringLiteral("^[12] (NAME|GIVN|SURN|NICK|TYPE married)"))),
                  names);
    });
}

// Random persons with random events (standard, another program's, EVEN of
// any type), each with or without a value and with up to two notes, some
// notes in markup; lines no reader maps (with lines below them) on persons,
// names, events and a family; a person's or a family's one note, in markup
// or not, a person's second note in markup; phones and addresses in a
// residence line: every event leaves with its words, every such line and
// note at its place; the export imported and exported again gives the same
// file.
RC_GTEST_FIXTURE_PROP(ImportFixture, RandomEventsLeaveWithTheirWords, ())
{
    const auto words = [](int most) {
        static const std::vector<std::string> kWords{"Inquest", "held", "Y", "-", "Заметка", "Ólöf's", "farm",
                                                     "a  b", "1920", "(see", "below)"};
        std::vector<std::string> w = *rc::gen::container<std::vector<std::string>>(rc::gen::elementOf(kWords));
        if (static_cast<int>(w.size()) > most)
            w.resize(static_cast<size_t>(most));
        std::string out;
        for (const std::string& x : w)
            out += (out.empty() ? "" : " ") + x;
        return QByteArray::fromStdString(out);
    };
    // A note's text, in markup by its words alone: one text is never
    // written in two forms (the export could not tell which to give back).
    const auto noteText = [](const QByteArray& text) -> QByteArray {
        unsigned sum = 0;
        for (const char c : text)
            sum += static_cast<unsigned char>(c);
        switch (sum % 4) {
        case 0: return "<p>" + text + "</p>";
        case 1: return "<a href=\"https://example.org/?a=1&amp;b=2\">" + text + "</a>";
        case 2: return text + "<br>";
        default: return text;
        }
    };
    // Lines no reader maps, with a line below them or not.
    const auto ownLines = [&](QByteArray& out, int level) {
        for (int n = *rc::gen::inRange(0, 2); n > 0; --n) {
            const QByteArray value = words(2);
            out += QByteArray::number(level) + " " + *rc::gen::element<QByteArray>("_XYZ", "_ABC")
                   + (value.isEmpty() ? QByteArray() : " " + value) + "\n";
            if (*rc::gen::arbitrary<bool>())
                out += QByteArray::number(level + 1) + " _SUB " + words(2) + "\n";
        }
    };
    QByteArray file = "0 HEAD\n1 SOUR RANDOM\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n";
    const int persons = *rc::gen::inRange(1, 4);
    for (int p = 1; p <= persons; ++p) {
        file += "0 @I" + QByteArray::number(p) + "@ INDI\n1 NAME Event /Person" + QByteArray::number(p) + "/\n";
        ownLines(file, 2);
        const int events = *rc::gen::inRange(1, 5);
        for (int e = 0; e < events; ++e) {
            const std::string tag = *rc::gen::element<std::string>("EVEN", "BIRT", "DEAT", "GRAD", "RETI", "_MILT");
            const QByteArray value = *rc::gen::arbitrary<bool>() ? words(3) : QByteArray();
            file += "1 " + QByteArray::fromStdString(tag) + (value.isEmpty() ? QByteArray() : " " + value) + "\n";
            if (tag == "EVEN")
                file += "2 TYPE " + *rc::gen::element<QByteArray>("-", "Inquest", "Called up", "Перепись") + "\n";
            file += "2 DATE " + QByteArray::number(*rc::gen::inRange(1800, 2000)) + "\n";
            ownLines(file, 2);
            for (int n = *rc::gen::inRange(0, 3); n > 0; --n) {
                const QByteArray text = words(4);
                file += "2 NOTE " + noteText(text.isEmpty() ? QByteArray("note") : text) + "\n";
                if (*rc::gen::arbitrary<bool>())
                    file += "3 CONT " + words(2) + "\n";
            }
        }
        ownLines(file, 1);
        // A person's notes: one, or two with the second in markup.
        if (*rc::gen::arbitrary<bool>()) {
            file += "1 NOTE " + noteText("Person " + QByteArray::number(p) + " " + words(3)) + "\n";
            if (*rc::gen::arbitrary<bool>())
                file += "1 NOTE <p>Also <i>" + words(2) + "</i></p>\n";
        }
        // Phones and addresses in a residence line that says nothing else,
        // in any order.
        std::vector<QByteArray> contacts{"2 EMAIL p" + QByteArray::number(p) + "@@example.org\n",
                                         "2 WWW https://example.org/p" + QByteArray::number(p) + "\n",
                                         "2 PHON 555-01" + QByteArray::number(p) + "\n3 _TYPE Mobile\n"};
        const auto chosen = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3));
        QByteArray resi;
        for (const int c : chosen)
            if (!resi.contains(contacts[static_cast<size_t>(c)]))
                resi += contacts[static_cast<size_t>(c)];
        if (!resi.isEmpty())
            file += "1 RESI\n" + resi;
    }
    if (persons > 1) {
        file += "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";
        ownLines(file, 1);
        if (*rc::gen::arbitrary<bool>())
            file += "1 NOTE " + noteText("Family " + words(3)) + "\n";
    }
    file += "0 TRLR\n";
    RC_LOG() << file.toStdString() << "\n";
    static int run = 0;
    const QString name = QStringLiteral("Events%1").arg(++run);
    RC_ASSERT(import(file, nullptr, name).ok);
    const QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
    const QStringList original = eventWords(lines);
    const QString first = exportFile(name + QStringLiteral(".out.ged"));
    const QStringList exported = gedcomFileLines(first);
    RC_LOG() << exported.join(QLatin1Char('\n')).toStdString() << "\n";
    RC_ASSERT(fileEventWords(first) == original);
    // The lines no reader maps, and the notes of persons and families, each
    // at its place.
    const QStringList own{QStringLiteral("_XYZ"), QStringLiteral("_ABC"), QStringLiteral("EMAIL"), QStringLiteral("WWW"),
                          QStringLiteral("PHON")};
    RC_ASSERT(placedLines(exported, own) == placedLines(lines, own));
    const auto recordNotes = [](const QStringList& l) {
        return placedLines(l, {QStringLiteral("NOTE")}, false).filter(QRegularExpression(QStringLiteral("^(INDI|FAM) .* \\|  \\| 1 NOTE ")));
    };
    RC_ASSERT(recordNotes(exported) == recordNotes(lines));
    QFile f(first);
    RC_ASSERT(f.open(QIODevice::ReadOnly));
    RC_ASSERT(import(f.readAll(), nullptr, name + QStringLiteral("Again")).ok);
    RC_ASSERT(withoutStamps(gedcomFileLines(exportFile(name + QStringLiteral(".again.ged")))) == withoutStamps(exported));
}

} // namespace kl::test
