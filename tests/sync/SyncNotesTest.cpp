// Long notes through the whole exchange and back into the project they came
// from: the wire drops line breaks and swaps "|" and "#" for look-alikes, and
// a phone may keep only the first 255 characters of a note. What the phone
// changed is taken; everything it kept, or never held, stays as the desktop
// wrote it.
#include "EveryRow.h"
#include "NoteOnTheWire.h"
#include "PhoneRoundTrip.h"

#include "common/strings/UIStrings.h"
#include "support/CopyFixture.h"

#include <QTemporaryDir>

#include "support/DmTestProject.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kl;

namespace {

using test::desktopIndexOfSent;
using test::onTheWire;

const QChar kBarLike(0x00A6);  // what "|" travels as
const QChar kHashLike(0xFF03); // what "#" travels as

// About 2,600 characters: CR LF and bare LF line ends, "|" and "#" on every
// line, each line marked by a number in angle brackets found nowhere else.
QString longNote()
{
    QString s = QStringLiteral("Start: notes from the parish books.\n");
    for (int i = 1; i <= 60; ++i)
        s += QStringLiteral("Entry <%1> | parish book # %1, witness Ivanov").arg(i)
           + (i % 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    return s;
}

QString unquoted(const QString& v)
{
    if (v.size() < 2 || !v.startsWith(QLatin1Char('"')))
        return v;
    return v.mid(1, v.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString replaced(QString s, const QString& what, const QString& with)
{
    EXPECT_EQ(s.count(what), 1) << what.toStdString();
    return s.replace(what, with);
}

// The note with its sent characters [from, to) replaced: the line breaks at
// either edge stay, those between them go (the phone never showed them).
QString desktopReplaced(const QString& note, qsizetype from, qsizetype to, const QString& with)
{
    return note.left(desktopIndexOfSent(note, from)) + with + note.mid(desktopIndexOfSent(note, to - 1) + 1);
}

// `note` without the line breaks it ends with.
QString withoutEndBreaks(const QString& note)
{
    qsizetype n = note.size();
    while (n > 0 && (note[n - 1] == QLatin1Char('\r') || note[n - 1] == QLatin1Char('\n')))
        --n;
    return note.left(n);
}

// The desktop's note kept whole, the phone's text `phone` below the mark.
std::function<QString(const QString&)> keptWithPhones(const QString& phone)
{
    return [phone](const QString& d) -> QString { return d + GetUIString(LocRes::sSyncPhoneText) + QStringLiteral("\r\n") + phone; };
}

struct Case {
    const char* name;
    int phoneKeeps; // characters of a note the phone holds (0: all)
    // What the user does to the note on the phone.
    std::function<QString(const QString& held)> edit;
    // The note the desktop must hold afterwards, from the note it held.
    std::function<QString(const QString& desktop)> stored;
};

QString bar(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('|'), kBarLike).replace(QLatin1Char('#'), kHashLike);
}

// Per note held on the phone: the person's and the family's. The phone
// (cutting every note when it keeps 255 characters) changes both the same
// way; every other person's note, long too, comes back as the phone holds it.
struct PhoneEdit {
    const Case& c;
    QString held, sentBack;

    QString edit(const QString& value)
    {
        held = unquoted(value);
        if (c.phoneKeeps > 0)
            held.truncate(c.phoneKeeps);
        sentBack = c.edit(held);
        return quoted(sentBack);
    }
    static QString cut(const QString& value, int keeps)
    {
        return keeps > 0 ? quoted(unquoted(value).left(keeps)) : value;
    }
};

// Sends the project once and takes the phone's edited note back three times
// in a row (the user receiving from the phone again, nothing sent between),
// then sends again and takes back twice what the phone then holds: after the
// first receive only the notes and their records' history changed, and after
// that nothing changes at all.
void checkExchanges(const Case& c, const QString& note)
{
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString master = test::makeMaster(dir.path());
    test::DataModuleFixture dm{QString(), master};
    const test::CopySource src = test::makeCopySource(dir.path() + QStringLiteral("/src"));
    const int husband = src.id.at("husband"), family = src.id.at("family");
    db::Connection project;
    project.open(src.database);
    project.exec(QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = ?"), {{{}, note}, {{}, husband}});
    project.exec(QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = ?"),
                 {{{}, QString(QStringLiteral("Her own: ") + note)}, {{}, src.id.at("wife")}});
    project.exec(QStringLiteral("UPDATE FAM SET NOTES = ? WHERE FAM_ID = ?"), {{{}, note}, {{}, family}});
    const auto noteOf = [&](const char* table, const char* key, int id) {
        return project.scalar(QStringLiteral("SELECT NOTES FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(key)),
                              {{{}, id}})
            .toString();
    };
    const QString wifeNote = noteOf("PERS", "PERS_ID", src.id.at("wife"));
    // What the phone holds is the exchange's own record: compared from the
    // second receive on, when it must not change either.
    const QStringList held{QStringLiteral("MOBILE_HELD")};
    const QMap<QString, test::Rows> before = test::everyRow(project, held);

    test::PhoneRoundTrip trip;
    trip.projectsFolder = dir.path();
    trip.target = test::PhoneRoundTrip::registerProject(dm, src.database);
    PhoneEdit person{c, {}, {}}, fam{c, {}, {}};
    trip.editPerson = [&](QStringList& r) {
        r[9] = r.value(0) == QString::number(husband) ? person.edit(r[9]) : PhoneEdit::cut(r[9], c.phoneKeeps);
    };
    trip.editMessages = [&](QStringList& m) {
        // The family record's notes are its eighth value.
        QStringList fields = m[2].split(QLatin1Char('|'));
        for (QString& f : fields) {
            QStringList v = f.split(QLatin1Char('#'));
            if (v.size() >= 8 && v[0] == QString::number(family))
                f = (v.mid(0, 7) << fam.edit(v.mid(7).join(QLatin1Char('#')))).join(QLatin1Char('#'));
        }
        m[2] = fields.join(QLatin1Char('|'));
    };
    trip.receives = 3;
    QMap<QString, test::Rows> first;
    trip.afterReceive = [&](int n) {
        if (n > 1) {
            EXPECT_EQ(test::differences(first, test::everyRow(project)), QStringList());
            return;
        }
        first = test::everyRow(project);
        // The note went out whole, on one line, with its look-alikes.
        EXPECT_EQ(c.phoneKeeps > 0 ? onTheWire(note).left(c.phoneKeeps) : onTheWire(note), person.held);
        EXPECT_EQ(noteOf("PERS", "PERS_ID", husband), c.stored(note)) << "phone sent: " << person.sentBack.left(300).toStdString();
        EXPECT_EQ(noteOf("FAM", "FAM_ID", family), c.stored(note)) << "phone sent: " << fam.sentBack.left(300).toStdString();
        EXPECT_EQ(noteOf("PERS", "PERS_ID", src.id.at("wife")), wifeNote);
        QStringList changed;
        if (c.stored(note) != note)
            changed << QStringLiteral("+FAM_HIST") << QStringLiteral("+PERS_HIST") << QStringLiteral("~FAM:%1").arg(family)
                    << QStringLiteral("~PERS:%1").arg(husband) << QStringLiteral("~sqlite_sequence:FAM_HIST")
                    << QStringLiteral("~sqlite_sequence:PERS_HIST");
        // Both notes kept with the phone's text: each waits in the list of
        // conflicts too.
        if (c.stored(note).contains(GetUIString(LocRes::sSyncPhoneText)))
            changed << QStringLiteral("+MOBILE_CONFLICT") << QStringLiteral("+MOBILE_CONFLICT")
                    << QStringLiteral("+sqlite_sequence");
        changed.sort();
        EXPECT_EQ(test::differences(before, test::everyRow(project, held)), changed);
    };
    trip.run(dm);
    if (::testing::Test::HasFailure())
        return;

    // Sent again, the phone holds the notes as they stand now and sends
    // them back as it holds them.
    const QMap<QString, test::Rows> settled = test::everyRow(project, held);
    test::PhoneRoundTrip again;
    again.projectsFolder = dir.path();
    again.target = trip.target;
    again.editPerson = [&](QStringList& r) { r[9] = PhoneEdit::cut(r[9], c.phoneKeeps); };
    again.editMessages = [&](QStringList& m) {
        QStringList fields = m[2].split(QLatin1Char('|'));
        for (QString& f : fields) {
            QStringList v = f.split(QLatin1Char('#'));
            if (v.size() >= 8)
                f = (v.mid(0, 7) << PhoneEdit::cut(v.mid(7).join(QLatin1Char('#')), c.phoneKeeps)).join(QLatin1Char('#'));
        }
        m[2] = fields.join(QLatin1Char('|'));
    };
    again.receives = 2;
    again.afterReceive = [&](int) { EXPECT_EQ(test::differences(settled, test::everyRow(project, held)), QStringList()); };
    again.run(dm);
}

} // namespace

TEST(SyncNotes, LongNotesEditedOnThePhoneKeepWhatThePhoneDidNotChange)
{
    const auto same = [](const QString& held) { return held; };
    const auto whole = [](const QString& d) { return d; };
    const std::vector<Case> cases = {
        {"phone of 255 characters, nothing changed", 255, same, whole},
        {"phone of 255 characters, change at the start", 255,
         [](const QString& h) { return replaced(h, QStringLiteral("Start:"), QStringLiteral("Begun:")); },
         [](const QString& d) { return replaced(d, QStringLiteral("Start:"), QStringLiteral("Begun:")); }},
        {"phone of 255 characters, change in the middle of what it holds", 255,
         [](const QString& h) { return replaced(h, QStringLiteral("<3>"), QStringLiteral("<three>")); },
         [](const QString& d) { return replaced(d, QStringLiteral("<3>"), QStringLiteral("<three>")); }},
        {"phone of 255 characters, change beside a sent look-alike", 255,
         [](const QString& h) { return replaced(h, bar("<2> | parish"), bar("<2> | church")); },
         [](const QString& d) { return replaced(d, QStringLiteral("<2> | parish"), QStringLiteral("<2> | church")); }},
        // Typed look-alikes stay as typed; the sent one beside them is "|" again.
        {"phone of 255 characters, look-alikes typed on the phone", 255,
         [](const QString& h) { return replaced(h, QStringLiteral("<4>"), QStringLiteral("<4") + kBarLike + kHashLike + QLatin1Char('>')); },
         [](const QString& d) { return replaced(d, QStringLiteral("<4>"), QStringLiteral("<4") + kBarLike + kHashLike + QLatin1Char('>')); }},
        {"phone of 255 characters, text added at the end of what it holds", 255,
         [](const QString& h) -> QString { return h + QStringLiteral(" (checked)"); },
         [](const QString& d) -> QString {
             const qsizetype at = desktopIndexOfSent(d, 255);
             return d.left(at) + QStringLiteral(" (checked)") + d.mid(at);
         }},
        {"phone of 255 characters, a line shortened", 255,
         [](const QString& h) { return replaced(h, bar("Entry <1> | parish book # 1, "), QString()); },
         [](const QString& d) { return replaced(d, QStringLiteral("Entry <1> | parish book # 1, "), QString()); }},
        {"phone holding the whole note, nothing changed", 0, same, whole},
        {"phone holding the whole note, change at the start", 0,
         [](const QString& h) { return replaced(h, QStringLiteral("Start:"), QStringLiteral("Begun:")); },
         [](const QString& d) { return replaced(d, QStringLiteral("Start:"), QStringLiteral("Begun:")); }},
        {"phone holding the whole note, change in the middle", 0,
         [](const QString& h) { return replaced(h, QStringLiteral("<30>"), QStringLiteral("<thirty>")); },
         [](const QString& d) { return replaced(d, QStringLiteral("<30>"), QStringLiteral("<thirty>")); }},
        {"phone holding the whole note, change after character 255", 0,
         [](const QString& h) { return replaced(h, bar("<55> | parish"), bar("<55> | church")); },
         [](const QString& d) { return replaced(d, QStringLiteral("<55> | parish"), QStringLiteral("<55> | church")); }},
        // A deleted line leaves no empty line behind.
        {"phone holding the whole note, a line deleted", 0,
         [](const QString& h) { return replaced(h, bar("Entry <20> | parish book # 20, witness Ivanov"), QString()); },
         [](const QString& d) {
             return replaced(d, QStringLiteral("Entry <20> | parish book # 20, witness Ivanov\n"), QString());
         }},
        // Several places in one edit: each comes back, and what lies between
        // them keeps its line breaks, "|" and "#".
        {"phone holding the whole note, two places: before and past character 255", 0,
         [](const QString& h) { return replaced(replaced(h, QStringLiteral("<3>"), QStringLiteral("<three>")), QStringLiteral("<40>"), QStringLiteral("<forty>")); },
         [](const QString& d) { return replaced(replaced(d, QStringLiteral("<3>"), QStringLiteral("<three>")), QStringLiteral("<40>"), QStringLiteral("<forty>")); }},
        {"phone holding the whole note, three places: start, middle, past character 255", 0,
         [](const QString& h) {
             return replaced(replaced(replaced(h, QStringLiteral("Start:"), QStringLiteral("Begun:")), bar("<4> | parish"),
                                      bar("<4> | church")),
                             QStringLiteral("<50>"), QStringLiteral("<fifty>"));
         },
         [](const QString& d) {
             return replaced(replaced(replaced(d, QStringLiteral("Start:"), QStringLiteral("Begun:")), QStringLiteral("<4> | parish"),
                                      QStringLiteral("<4> | church")),
                             QStringLiteral("<50>"), QStringLiteral("<fifty>"));
         }},
        {"phone holding the whole note, two lines deleted and a word changed between them", 0,
         [](const QString& h) {
             return replaced(replaced(replaced(h, bar("Entry <10> | parish book # 10, witness Ivanov"), QString()),
                                      QStringLiteral("<15>"), QStringLiteral("<fifteen>")),
                             bar("Entry <20> | parish book # 20, witness Ivanov"), QString());
         },
         [](const QString& d) {
             return replaced(replaced(replaced(d, QStringLiteral("Entry <10> | parish book # 10, witness Ivanov\n"), QString()),
                                      QStringLiteral("<15>"), QStringLiteral("<fifteen>")),
                             QStringLiteral("Entry <20> | parish book # 20, witness Ivanov\n"), QString());
         }},
        {"phone holding the whole note, a change across character 255", 0,
         [](const QString& h) -> QString { return h.left(250) + QStringLiteral("XYZ") + h.mid(262); },
         [](const QString& d) { return desktopReplaced(d, 250, 262, QStringLiteral("XYZ")); }},
        // Its end deleted: the rest past character 255 comes back once.
        {"phone holding the whole note, its end deleted", 0,
         [](const QString& h) -> QString { return h.left(h.indexOf(QStringLiteral("Entry <7>"))); },
         [](const QString& d) -> QString { return d.left(d.indexOf(QStringLiteral("Entry <7>"))); }},
        {"phone of 255 characters, two places", 255,
         [](const QString& h) { return replaced(replaced(h, QStringLiteral("Start:"), QStringLiteral("Begun:")), QStringLiteral("<3>"), QStringLiteral("<three>")); },
         [](const QString& d) { return replaced(replaced(d, QStringLiteral("Start:"), QStringLiteral("Begun:")), QStringLiteral("<3>"), QStringLiteral("<three>")); }},
        {"phone of 255 characters, three places, one of them a sent look-alike", 255,
         [](const QString& h) {
             return replaced(replaced(replaced(h, bar("<1> | parish"), bar("<1> | church")), QStringLiteral("<2>"),
                                      QStringLiteral("<two>")),
                             bar("# 4,"), QStringLiteral("No. 4,"));
         },
         [](const QString& d) {
             return replaced(replaced(replaced(d, QStringLiteral("<1> | parish"), QStringLiteral("<1> | church")),
                                      QStringLiteral("<2>"), QStringLiteral("<two>")),
                             QStringLiteral("# 4,"), QStringLiteral("No. 4,"));
         }},
        // Typed over the end of its part and on past it: what it never held
        // stays.
        {"phone of 255 characters, a change across the end of what it holds", 255,
         [](const QString& h) -> QString { return h.left(250) + QStringLiteral("ACROSS"); },
         [](const QString& d) { return desktopReplaced(d, 250, 255, QStringLiteral("ACROSS")); }},
        // Its part's end retyped short of character 255: a phone holding the
        // whole note that retyped its end from there sent the same. Both
        // texts stay, the phone's below the mark.
        {"phone of 255 characters, the end of its part retyped short of it", 255,
         [](const QString& h) -> QString { return h.left(250) + QStringLiteral("ABC"); },
         [](const QString& d) { return keptWithPhones(d.left(desktopIndexOfSent(d, 250)) + QStringLiteral("ABC"))(d); }},
        {"phone holding the whole note, its end retyped from before character 255", 0,
         [](const QString& h) -> QString { return h.left(240) + QStringLiteral("ABC"); },
         [](const QString& d) { return keptWithPhones(d.left(desktopIndexOfSent(d, 240)) + QStringLiteral("ABC"))(d); }},
        // A text that ends where its sent text did, before character 255:
        // a phone of 255 characters that deleted the end of its part and one
        // holding the whole note that deleted its end sent the same. Both
        // texts stay, the phone's below the mark.
        {"phone of 255 characters, emptied", 255, [](const QString&) { return QString(); }, keptWithPhones(QString())},
        {"phone of 255 characters, the end of its part deleted", 255,
         [](const QString& h) -> QString { return h.left(h.indexOf(QStringLiteral("Entry <3>"))); },
         [](const QString& d) { return keptWithPhones(withoutEndBreaks(d.left(d.indexOf(QStringLiteral("Entry <3>")))))(d); }},
        {"phone holding the whole note, its end deleted from before character 255", 0,
         [](const QString& h) -> QString { return h.left(h.indexOf(QStringLiteral("Entry <3>"))); },
         [](const QString& d) { return keptWithPhones(withoutEndBreaks(d.left(d.indexOf(QStringLiteral("Entry <3>")))))(d); }},
        {"phone holding the whole note, text added at the end", 0,
         [](const QString& h) -> QString { return h + QStringLiteral(" Checked."); },
         [](const QString& d) -> QString { return d + QStringLiteral(" Checked."); }},
    };
    // Each comes back once more unchanged, and the desktop's note stays as
    // the first exchange left it. An emptied text does not tell whether the
    // phone held all of it (another text is no proof either): both stay.
    const std::vector<Case> more = {
        {"phone holding the whole note, emptied", 0, [](const QString&) { return QString(); }, keptWithPhones(QString())},
        {"phone of 255 characters, one character added at the end", 255,
         [](const QString& h) -> QString { return h + QLatin1Char('S'); },
         [](const QString& d) -> QString {
             const qsizetype at = desktopIndexOfSent(d, 255);
             return d.left(at) + QLatin1Char('S') + d.mid(at);
         }},
    };
    std::vector<Case> all = cases;
    all.insert(all.end(), more.begin(), more.end());
    const QString note = longNote();
    ASSERT_GT(note.size(), 2000);
    for (const Case& c : all)
        checkExchanges(c, note);
}
