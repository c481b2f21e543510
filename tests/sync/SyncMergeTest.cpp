// Texts changed on the desktop, on a phone or on both between two exchanges,
// through the real server and wire: each text is merged against what that
// phone held of it, never against what another text suggests; a change on
// one side is taken, changes on both sides are both kept and told.
#include "EveryRow.h"
#include "PhoneExchanges.h"
#include "PhoneRoundTrip.h"
#include "NoteOnTheWire.h"
#include "MergeTree.h"

#include "common/strings/UIStrings.h"
#include "database/relations/DeleteCascade.h"
#include "database/schema/ProjectUpgrade.h"
#include "database/schema/ReceivedSchema.h"
#include "platform/db/Statement.h"
#include "support/CopyFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kl;

namespace {

using test::PhoneExchanges;
using test::desktopIndexOfSent;
using test::onTheWire;
using namespace test::merge;

} // namespace

// A phone that keeps 255 characters of a text: one note it lengthened
// across its end, one it never touched, one it emptied (listed), and one it wrote on
// with the very words the desktop has past character 255. Each is read on
// its own: what the phone never held stays, and a text it did not change
// stays byte for byte.
TEST(SyncMerge, OneTextNeverTellsWhatThePhoneHoldsOfAnother)
{
    Tree t;
    const QString husband = linesNote(QStringLiteral("h"), 60), wife = linesNote(QStringLiteral("w"), 60),
                  child = linesNote(QStringLiteral("c"), 60), family = linesNote(QStringLiteral("f"), 60);
    t.setText("NOTES", "husband", husband);
    t.setText("NOTES", "wife", wife);
    t.setText("NOTES", "child", child);
    t.project.exec(QStringLiteral("UPDATE FAM SET NOTES = ? WHERE FAM_ID = ?"), {{{}, family}, {{}, t.id("family")}});

    PhoneExchanges x(t.dm, t.target, t.dir.path(), {255});
    x.send();
    PhoneExchanges::Phone& phone = x.phones[0];
    onPhone(phone, t.id("husband"), kNotes, [](const QString& h) -> QString { return h.left(250) + QStringLiteral("ACROSS"); });
    onPhone(phone, t.id("child"), kNotes, [](const QString&) { return QString(); });
    // The user typed on the family's note the line the desktop has next.
    const QString familyWire = onTheWire(family);
    PhoneExchanges::editRecords(phone.held[2], [&](QStringList& v) {
        if (v.value(1) == QString::number(t.id("family")))
            v[7] = PhoneExchanges::quoted(familyWire.left(300));
    });
    x.receive(0);

    const qsizetype h250 = desktopIndexOfSent(husband, 250);
    EXPECT_EQ(t.text("NOTES", "husband"), husband.left(h250) + QStringLiteral("ACROSS") + husband.mid(desktopIndexOfSent(husband, 255)));
    EXPECT_EQ(t.text("NOTES", "wife"), wife);
    // Emptied, the note does not tell whether the phone held 255 characters
    // of it or all: both texts stay, and that note alone is listed.
    EXPECT_EQ(t.text("NOTES", "child"), child + GetUIString(LocRes::sSyncPhoneText) + QStringLiteral("\r\n"));
    ASSERT_EQ(x.conflicts.size(), 1U);
    EXPECT_EQ(x.conflicts[0].id, t.id("child"));

    // The same project again changes nothing.
    const QMap<QString, test::Rows> once = test::everyRow(t.project);
    x.receive(0);
    EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
}

// One phone (whole notes or 255 characters), the desktop and the phone each
// changing a note, a name or a birth between two exchanges.
TEST(SyncMerge, ChangesOnBothSidesAreKeptAndListed)
{
    const QString note = linesNote(QStringLiteral("n"), 4);
    const QString longNote = linesNote(QStringLiteral("n"), 40);
    const QString mark = GetUIString(LocRes::sSyncPhoneText);
    using Edit = std::function<QString(const QString&)>;
    const Edit same = [](const QString& s) { return s; };
    struct Case {
        const char* name;
        int keeps;
        QString before;   // the desktop's note at the send
        Edit desktop;     // its change on the desktop
        Edit phone;       // its change on the phone (wire form)
        QString stored;   // the note after the receive
        bool listed;
    };
    const auto rep = [](const char* what, const char* with) -> Edit {
        return [w = QString::fromUtf8(what), n = QString::fromUtf8(with)](const QString& s) { return replaced(s, w, n); };
    };
    // The text cut before the line that holds `tag`.
    const auto endFrom = [](const char* tag) -> Edit {
        return [t = QString::fromUtf8(tag)](const QString& s) { return s.left(s.lastIndexOf(QStringLiteral("Entry "), s.indexOf(t))); };
    };
    const std::vector<Case> cases = {
        {"phone only", 0, note, same, rep("<n-2>", "<two>"), replaced(note, QStringLiteral("<n-2>"), QStringLiteral("<two>")), false},
        {"desktop only, the phone sends its text back", 0, note, rep("<n-2>", "<two>"), same,
         replaced(note, QStringLiteral("<n-2>"), QStringLiteral("<two>")), false},
        {"both, different lines", 0, note, rep("<n-1>", "<one>"), rep("<n-4>", "<four>"),
         replaced(replaced(note, QStringLiteral("<n-1>"), QStringLiteral("<one>")), QStringLiteral("<n-4>"), QStringLiteral("<four>")),
         false},
        {"both, the same line", 0, note, rep("<n-2>", "<two>"), rep("<n-2>", "<TWO>"),
         replaced(note, QStringLiteral("<n-2>"), QStringLiteral("<two>")) + mark + QStringLiteral("\r\n")
             + replaced(note, QStringLiteral("<n-2>"), QStringLiteral("<TWO>")),
         true},
        {"both, the same change", 0, note, rep("<n-3>", "<three>"), rep("<n-3>", "<three>"),
         replaced(note, QStringLiteral("<n-3>"), QStringLiteral("<three>")), false},
        {"phone of 255: desktop past what the phone holds, phone at its start", 255, longNote, rep("<n-30>", "<thirty>"),
         rep("<n-1>", "<one>"),
         replaced(replaced(longNote, QStringLiteral("<n-30>"), QStringLiteral("<thirty>")), QStringLiteral("<n-1>"), QStringLiteral("<one>")),
         false},
        // The end deleted from before character 255: a phone of 255 characters
        // that deleted the end of its part sent the same as one holding the
        // whole note that deleted the note's end. Both texts stay, listed.
        {"whole note phone: the end deleted across character 255", 0, longNote, same, endFrom("<n-3>"),
         longNote + mark + QStringLiteral("\r\n") + endFrom("<n-3>")(longNote).chopped(2), true},
        {"phone of 255: the end of its part deleted", 255, longNote, same, endFrom("<n-3>"),
         longNote + mark + QStringLiteral("\r\n") + endFrom("<n-3>")(longNote).chopped(2), true},
        {"phone of 255: a line deleted inside its part", 255, longNote, same, rep("<n-2>", ""),
         replaced(longNote, QStringLiteral("<n-2>"), QString()), false},
        {"phone of 255: desktop emptied the note, the phone sends its part back", 255, longNote,
         [](const QString&) { return QString(); }, same, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.setText("NOTES", "husband", c.before);
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {c.keeps});
        x.send();
        t.setText("NOTES", "husband", c.desktop(c.before));
        onPhone(x.phones[0], t.id("husband"), kNotes, c.phone);
        x.receive(0);
        EXPECT_EQ(t.text("NOTES", "husband"), c.stored);
        EXPECT_EQ(x.conflicts.size(), c.listed ? 1U : 0U);
        if (c.listed) {
            EXPECT_TRUE(x.conflictText.contains(QStringLiteral("%1 Smith John: ").arg(t.id("husband")))) << x.conflictText.toStdString();
            EXPECT_TRUE(x.conflictText.endsWith(GetUIString(LocRes::sSyncFieldNotes))) << x.conflictText.toStdString();
        }
        const QMap<QString, test::Rows> once = test::everyRow(t.project);
        x.receive(0);
        EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
        EXPECT_TRUE(x.conflicts.empty());
    }
}

// Names and births: a value has no lines, so a change on both sides keeps
// the desktop's, and the list of conflicts holds both values; the phone's
// own change is taken, and one it did not make never undoes the desktop's.
TEST(SyncMerge, NamesAndBirthsAreReadAgainstWhatThePhoneHeld)
{
    struct Case {
        const char* name;
        const char* desktopSurname; // nullptr: unchanged
        const char* phoneSurname;
        int desktopYear; // 0: unchanged
        int phoneYear;
        const char* surname;
        int year;
        size_t listed;
    };
    const std::vector<Case> cases = {
        {"desktop renamed, phone unchanged", "Smyth", nullptr, 0, 0, "Smyth", 1850, 0},
        {"phone renamed", nullptr, "Smithson", 0, 0, "Smithson", 1850, 0},
        {"both renamed", "Smyth", "Smithson", 0, 0, "Smyth", 1850, 1},
        {"desktop moved the birth, phone unchanged", nullptr, nullptr, 1851, 0, "Smith", 1851, 0},
        {"phone moved the birth", nullptr, nullptr, 0, 1852, "Smith", 1852, 0},
        {"both moved the birth", nullptr, nullptr, 1851, 1852, "Smith", 1851, 1},
        {"both renamed and moved the birth", "Smyth", "Smithson", 1851, 1852, "Smyth", 1851, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
        x.send();
        const QVariant birth = t.project.scalar(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"),
                                                {{{}, t.id("husband")}});
        ASSERT_FALSE(birth.isNull());
        if (c.desktopSurname)
            t.setText("SURN", "husband", QString::fromUtf8(c.desktopSurname));
        if (c.desktopYear)
            t.project.exec(QStringLiteral("UPDATE DATES SET Y1 = ?, DATE_STR = ? WHERE DATE_ID = ?"),
                           {{{}, c.desktopYear}, {{}, QStringLiteral("12.05.%1").arg(c.desktopYear)}, {{}, birth}});
        if (c.phoneSurname)
            onPhone(x.phones[0], t.id("husband"), kSurname, [&](const QString&) { return QString::fromUtf8(c.phoneSurname); });
        if (c.phoneYear)
            PhoneExchanges::editRecords(x.phones[0].held[4], [&](QStringList& v) {
                if (v.value(0) == birth.toString()) {
                    v[7] = QString::number(c.phoneYear);
                    v[12] = PhoneExchanges::quoted(QStringLiteral("12.05.%1").arg(c.phoneYear));
                }
            });
        x.receive(0);
        EXPECT_EQ(t.text("SURN", "husband"), QString::fromUtf8(c.surname));
        const QVariant nowBirth = t.project.scalar(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"),
                                                   {{{}, t.id("husband")}});
        EXPECT_EQ(t.project.scalar(QStringLiteral("SELECT Y1 FROM DATES WHERE DATE_ID = ?"), {{{}, nowBirth}}).toInt(), c.year);
        EXPECT_EQ(x.conflicts.size(), c.listed);
        // The phone's values are kept beside the desktop's until one is kept.
        QStringList both;
        db::Statement st(t.project, QStringLiteral("SELECT DESKTOP_VALUE || ' / ' || PHONE_VALUE FROM MOBILE_CONFLICT "
                                                   "ORDER BY FIELD"));
        while (st.step())
            both << st.text(0);
        QStringList expected;
        if (c.desktopSurname && c.phoneSurname)
            expected << QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.desktopSurname), QString::fromUtf8(c.phoneSurname));
        if (c.desktopYear && c.phoneYear)
            expected << QStringLiteral("12.05.%1, Town / 12.05.%2, Town").arg(c.desktopYear).arg(c.phoneYear);
        EXPECT_EQ(both, expected);
        const QMap<QString, test::Rows> once = test::everyRow(t.project);
        x.receive(0);
        EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
    }
}

// The display name a person keeps through a receive: the stored one while
// its sex and names come back as they were (even one no template would
// make), else one made from what the person now holds.
TEST(SyncMerge, TheDisplayNameIsKeptWhileTheNamesComeBackAsStored)
{
    const struct {
        const char* name;
        const char* stored; // the desktop's DISPLAY_NAME before the receive
        int pos;            // the phone's change (-1: none)
        const char* phone;
        bool kept;          // the stored name stays
        const char* holds;  // else a text the new name holds
    } cases[] = {
        {"nothing changed", "Kept by hand", -1, "", true, ""},
        {"the phone renamed", "Kept by hand", kGiven, "Wilhelm", false, "Wilhelm"},
        {"the phone changed the sex", "Kept by hand", kSex, "F", false, "Smith"},
        {"no stored name", "", -1, "", false, "Smith"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
        x.send();
        t.setText("DISPLAY_NAME", "husband", QString::fromUtf8(c.stored));
        if (c.pos >= 0)
            onPhone(x.phones[0], t.id("husband"), c.pos, [&](const QString&) { return QString::fromUtf8(c.phone); });
        x.receive(0);
        const QString shown = t.text("DISPLAY_NAME", "husband");
        if (c.kept) {
            EXPECT_EQ(shown, QString::fromUtf8(c.stored));
        } else {
            EXPECT_NE(shown, QStringLiteral("Kept by hand"));
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.holds))) << shown.toStdString();
        }
    }
}

// A place's names and notes, like a person's: the phone's own change is
// taken, one on both sides keeps the desktop's and is listed by place and field.
TEST(SyncMerge, PlacesAreReadAgainstWhatThePhoneHeld)
{
    struct Case {
        const char* name;
        const char* desktop; // the short name on the desktop after the send (nullptr: unchanged)
        const char* phone;   // on the phone
        const char* stored;
        size_t listed;
    };
    const std::vector<Case> cases = {
        {"desktop renamed", "Townsville", nullptr, "Townsville", 0},
        {"phone renamed", nullptr, "Old Town", "Old Town", 0},
        {"both renamed", "Townsville", "Old Town", "Townsville", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        const int town = t.id("town");
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {255});
        x.send();
        if (c.desktop)
            t.project.exec(QStringLiteral("UPDATE PLACE SET SHORT_NAME = ? WHERE PLACE_ID = ?"),
                           {{{}, QString::fromUtf8(c.desktop)}, {{}, town}});
        if (c.phone)
            PhoneExchanges::editRecords(x.phones[0].held[5], [&](QStringList& v) {
                if (v.value(1) == QString::number(town))
                    v[4] = PhoneExchanges::quoted(QString::fromUtf8(c.phone));
            });
        x.receive(0);
        EXPECT_EQ(t.project.scalar(QStringLiteral("SELECT SHORT_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, town}}).toString(),
                  QString::fromUtf8(c.stored));
        ASSERT_EQ(x.conflicts.size(), c.listed);
        if (c.listed) {
            EXPECT_EQ(x.conflicts[0].kind, sync::HeldKind::Place);
            EXPECT_TRUE(x.conflictText.endsWith(QStringLiteral("%1 Townsville: %2")
                                                    .arg(town)
                                                    .arg(GetUIString(LocRes::sSyncFieldShortName))))
                << x.conflictText.toStdString();
        }
        const QMap<QString, test::Rows> once = test::everyRow(t.project);
        x.receive(0);
        EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
    }
}

// Two phones got the same note; each sends its edit back in turn. The second
// is read against what it held, so the first phone's edit is never undone.
TEST(SyncMerge, TwoPhonesEditingOneNoteKeepBothEdits)
{
    const QString note = linesNote(QStringLiteral("n"), 40);
    const QString mark = GetUIString(LocRes::sSyncPhoneText);
    struct Case {
        const char* name;
        const char* second; // what the second phone changes `secondWhat` into
        const char* secondWhat;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"another line", "<four>", "<n-4>", false},
        {"the same line", "<TWO>", "<n-2>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.setText("NOTES", "husband", note);
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {0, 255});
        x.send();
        onPhone(x.phones[0], t.id("husband"), kNotes, [](const QString& s) { return replaced(s, QStringLiteral("<n-2>"), QStringLiteral("<two>")); });
        onPhone(x.phones[1], t.id("husband"), kNotes,
                [&](const QString& s) { return replaced(s, QString::fromUtf8(c.secondWhat), QString::fromUtf8(c.second)); });
        x.receive(0);
        const QString first = replaced(note, QStringLiteral("<n-2>"), QStringLiteral("<two>"));
        EXPECT_EQ(t.text("NOTES", "husband"), first);
        x.receive(1);
        if (c.listed) {
            // The phone's text as written: its part of the note, line breaks and all.
            const QString phoneText = replaced(first.left(desktopIndexOfSent(first, 255)), QStringLiteral("<two>"), QStringLiteral("<TWO>"));
            EXPECT_EQ(t.text("NOTES", "husband"), first + mark + QStringLiteral("\r\n") + phoneText);
            EXPECT_EQ(x.conflicts.size(), 1U);
        } else {
            EXPECT_EQ(t.text("NOTES", "husband"), replaced(first, QStringLiteral("<n-4>"), QStringLiteral("<four>")));
            EXPECT_TRUE(x.conflicts.empty());
        }
        // Both phones send again what they hold: nothing changes.
        const QMap<QString, test::Rows> once = test::everyRow(t.project);
        x.receive(0);
        x.receive(1);
        EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
    }
}

// A person, a birth and a child link made on the phone keep the keys the
// desktop gave them at every later exchange: the same project again changes
// nothing, and an edit of the person changes that person.
TEST(SyncMerge, APhonesNewPersonKeepsItsKey)
{
    Tree t;
    PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
    x.send();
    PhoneExchanges::Phone& phone = x.phones[0];
    const QString family = QString::number(t.id("family"));
    PhoneExchanges::addRecord(phone.held[1], QStringLiteral("9001##M#\"Ivan\"#\"\"#\"Newman\"#\"\"#0#0#\"made on the phone\"#9201###"));
    PhoneExchanges::addRecord(phone.held[3], QStringLiteral("9101##%1#9001###").arg(family));
    PhoneExchanges::addRecord(phone.held[4], QStringLiteral("9201##0#0#0#1#1#1900#0#0#0#0#\"01.01.1900\""));
    x.receive(0);
    const auto newKey = [&] {
        return t.project.scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Newman'")).toInt();
    };
    const int key = newKey();
    ASSERT_GT(key, 0);
    const auto childLinks = [&] {
        return t.project.scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE PERS_ID = ? AND FAM_ID = ?"),
                                {{{}, key}, {{}, t.id("family")}})
            .toInt();
    };
    EXPECT_EQ(childLinks(), 1);
    const QMap<QString, test::Rows> once = test::everyRow(t.project);
    x.receive(0);
    x.receive(0);
    EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
    EXPECT_EQ(newKey(), key);

    PhoneExchanges::editRecords(phone.held[1], [](QStringList& v) {
        if (v.value(0) == QLatin1String("9001"))
            v[3] = QStringLiteral("\"Ioann\"");
    });
    x.receive(0);
    EXPECT_EQ(newKey(), key);
    EXPECT_EQ(t.project.scalar(QStringLiteral("SELECT GIVN FROM PERS WHERE PERS_ID = ?"), {{{}, key}}).toString(),
              QStringLiteral("Ioann"));
    EXPECT_EQ(childLinks(), 1);
    EXPECT_EQ(t.project.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE SURN = 'Newman'")).toInt(), 1);
}

// What phones hold lives in the project's schema: an earlier project gets
// the table once at its upgrade, a received file keeps its rows through the
// rebuild, and a person's or family's delete takes its rows. Texts are kept
// as digests only, a note's too (its line merge finds its lines again).
TEST(SyncMerge, WhatPhonesHoldLivesInTheSchemaAndGoesWithItsRecords)
{
    Tree t;
    t.setText("NOTES", "husband", QStringLiteral("Born | in town # 5"));
    {
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {0, 255});
        x.send();
    }
    const auto rowsOf = [&](int kind, int id) {
        return t.project.scalar(QStringLiteral("SELECT COUNT(*) FROM MOBILE_HELD WHERE REC_KIND = ? AND REC_ID = ?"),
                                {{{}, kind}, {{}, id}})
            .toInt();
    };
    EXPECT_EQ(rowsOf(1, t.id("husband")), 2);
    EXPECT_EQ(rowsOf(2, t.id("family")), 2);
    QStringList kept;
    {
        db::Statement st(t.project, QStringLiteral("SELECT DIGESTS, NOTE FROM MOBILE_HELD WHERE REC_KIND = 1"));
        while (st.step())
            kept << st.text(0) << st.text(1);
    }
    EXPECT_FALSE(kept.join(QLatin1Char(' ')).contains(QStringLiteral("Smith")));
    EXPECT_FALSE(kept.join(QLatin1Char(' ')).contains(QStringLiteral("town")));

    // The rebuild of a received file keeps the rows.
    const QMap<QString, test::Rows> before = test::everyRow(t.project);
    t.project.close();
    const QString copy = t.dir.filePath(QStringLiteral("received.kldb"));
    ASSERT_TRUE(QFile::copy(t.src.database, copy));
    rebuildReceivedProject(copy, 60000);
    {
        db::Connection received;
        received.open(copy);
        EXPECT_EQ(test::everyRow(received).value(QStringLiteral("MOBILE_HELD")), before.value(QStringLiteral("MOBILE_HELD")));
    }
    t.project.open(t.src.database);

    // Deletes take the record's rows and no other.
    deletePersonCascade(t.project, t.id("husband"));
    EXPECT_EQ(rowsOf(1, t.id("husband")), 0);
    EXPECT_EQ(rowsOf(1, t.id("wife")), 2);
    deleteFamilyCascade(t.project, t.id("family"));
    EXPECT_EQ(rowsOf(2, t.id("family")), 0);

    // A project of an earlier build, with the table of that build or none,
    // gets the schema's table once.
    for (const char* earlier : {"CREATE TABLE MOBILE_HELD (CLIENT_NO TEXT NOT NULL, REC_KIND INTEGER NOT NULL, "
                                "REC_ID INTEGER NOT NULL, TEXTS TEXT, DESKTOP TEXT, CONFIRMED INTEGER, "
                                "PRIMARY KEY (CLIENT_NO, REC_KIND, REC_ID))",
                                ""}) {
        t.project.exec(QStringLiteral("DROP TABLE MOBILE_HELD"));
        if (*earlier)
            t.project.exec(QString::fromLatin1(earlier));
        upgradeProject(t.project, {});
        EXPECT_TRUE(t.project.columnExists(QStringLiteral("MOBILE_HELD"), QStringLiteral("DIGESTS")));
        const QMap<QString, test::Rows> once = test::everyRow(t.project);
        const QString schema = t.project.scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString();
        upgradeProject(t.project, {});
        EXPECT_EQ(test::differences(once, test::everyRow(t.project)), QStringList());
        EXPECT_EQ(t.project.scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString(), schema);
    }
}

// A note the user erases leaves none of its words in what phones hold (a
// backup copies the file as it stands), whether it was erased after a send
// or after a receive; the next receive still reads the phone's text against
// what it held: unchanged, the note stays erased; changed, the phone's text
// is kept and listed.
TEST(SyncMerge, AnErasedNoteLeavesNoWordsInWhatPhonesHold)
{
    const QString note = linesNote(QStringLiteral("vow"), 6);
    const QString mark = GetUIString(LocRes::sSyncPhoneText);
    for (const int keeps : {0, 255})
        for (const bool afterReceive : {false, true})
            for (const bool phoneEdits : {false, true}) {
                SCOPED_TRACE(testing::Message() << "phone keeps " << keeps << (afterReceive ? ", after a receive" : ", after a send")
                                                << (phoneEdits ? ", phone edits" : ", phone unchanged"));
                Tree t;
                t.setText("NOTES", "husband", note);
                PhoneExchanges x(t.dm, t.target, t.dir.path(), {keeps});
                x.send();
                if (afterReceive) {
                    onPhone(x.phones[0], t.id("husband"), kNotes,
                            [](const QString& s) { return replaced(s, QStringLiteral("<vow-1>"), QStringLiteral("<oath-1>")); });
                    x.receive(0);
                    ASSERT_TRUE(x.conflicts.empty());
                }
                t.setText("NOTES", "husband", QString());
                const QString held =
                    t.project
                        .scalar(QStringLiteral("SELECT group_concat(CLIENT_NO || REC_KIND || REC_ID || CONFIRMED || "
                                               "ifnull(DIGESTS, '') || ifnull(NOTE, ''), ' ') FROM MOBILE_HELD"))
                        .toString();
                ASSERT_FALSE(held.isEmpty());
                for (const char* word : {"vow", "oath", "parish", "Ivanov", "witness"})
                    EXPECT_FALSE(held.contains(QLatin1String(word), Qt::CaseInsensitive)) << word;

                QString sent;
                onPhone(x.phones[0], t.id("husband"), kNotes, [&](const QString& s) {
                    sent = phoneEdits ? replaced(s, QStringLiteral("<vow-3>"), QStringLiteral("<oath-3>")) : s;
                    return sent;
                });
                x.receive(0);
                if (phoneEdits) {
                    // The desktop's note is gone: the phone's text keeps its
                    // own words, "|" and "#" as written.
                    EXPECT_EQ(t.text("NOTES", "husband"), mark + QStringLiteral("\n")
                                                            + QString(sent).replace(QChar(0x00A6), QLatin1Char('|')).replace(QChar(0xFF03), QLatin1Char('#')));
                    EXPECT_EQ(x.conflicts.size(), 1U);
                } else {
                    EXPECT_EQ(t.text("NOTES", "husband"), QString());
                    EXPECT_TRUE(x.conflicts.empty());
                }
            }
}
