// The list of conflicts a phone exchange leaves, through the real server and
// wire: a value changed on both sides keeps both values there, side by side,
// until the user keeps one; the choice is written, and the exchanges after
// it change nothing more.
#include "EveryRow.h"
#include "MergeTree.h"
#include "NoteOnTheWire.h"

#include "common/strings/UIStrings.h"
#include "database/relations/DeleteCascade.h"
#include "platform/db/Statement.h"
#include "support/InterfaceLanguages.h"
#include "support/Screenshot.h"
#include "sync/SyncConflicts.h"
#include "sync/ui/SyncConflictsDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace kl;

namespace {

using test::PhoneExchanges;
using namespace test::merge;

// The conflicts the project keeps, one line each: kind, record, field, case,
// here, phone (as a test reads them, straight from the table).
std::string shown(const QStringList& l)
{
    return l.join(QLatin1Char('\n')).toStdString();
}
QStringList conflictRows(db::Connection& c)
{
    QStringList out;
    db::Statement st(c, QStringLiteral("SELECT REC_KIND, REC_ID, FIELD, CONFLICT_CASE, DESKTOP_VALUE, PHONE_VALUE FROM MOBILE_CONFLICT "
                                       "ORDER BY CONFLICT_ID"));
    while (st.step())
        out << QStringLiteral("%1 %2 %3 %4 [%5] [%6]")
                   .arg(st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5));
    return out;
}

// Changes value `pos` of the records of message `message` whose desktop key
// (second value) is `key`, as the phone holds them.
void onPhoneRecord(PhoneExchanges::Phone& phone, int message, int key, int pos, const QString& value)
{
    PhoneExchanges::editRecords(phone.held[message], [&](QStringList& v) {
        if (v.value(1) == QString::number(key))
            v[pos] = value;
    });
}

constexpr int kMiddle = 4;
constexpr int kMarried = 6;

} // namespace

// Each value a phone carries, changed here and on the phone between two
// exchanges: the project keeps the value here, the list holds both, and
// keeping either writes that one; the same exchange again changes nothing,
// before the choice and after it.
TEST(SyncConflicts, BothValuesAreListedUntilOneIsKept)
{
    using Edit = std::function<void(Tree&, PhoneExchanges::Phone*)>;
    struct Case {
        const char* name;
        Edit edit;                             // here (phone null), then on the phone
        std::function<QString(Tree&)> read;    // the value as the project holds it
        const char* here;
        const char* phone;
        const char* row;                       // the list's row before the values
        bool atPlace = false;                  // the list shows the birth place after the date
    };
    const auto person = [](const char* column, int pos, const char* desk, const char* ph) -> Edit {
        return [=](Tree& t, PhoneExchanges::Phone* p) {
            if (!p)
                t.setText(column, "husband", QString::fromUtf8(desk));
            else
                onPhone(*p, t.id("husband"), pos, [&](const QString&) { return QString::fromUtf8(ph); });
        };
    };
    const auto personText = [](const char* column) {
        return [=](Tree& t) { return t.text(column, "husband"); };
    };
    const auto birthYear = [](Tree& t) {
        return t.project.scalar(QStringLiteral("SELECT D.DATE_STR FROM PERS P JOIN DATES D ON D.DATE_ID = P.BIRTH_DATE_ID "
                                               "WHERE P.PERS_ID = ?"),
                                {{{}, t.id("husband")}})
            .toString();
    };
    const auto placeName = [](const char* column) {
        return [=](Tree& t) {
            return t.project.scalar(QStringLiteral("SELECT %1 FROM PLACE WHERE PLACE_ID = ?").arg(QLatin1String(column)),
                                    {{{}, t.id("town")}})
                .toString();
        };
    };
    const auto place = [](const char* column, int pos, const char* desk, const char* ph) -> Edit {
        return [=](Tree& t, PhoneExchanges::Phone* p) {
            if (!p)
                t.project.exec(QStringLiteral("UPDATE PLACE SET %1 = ? WHERE PLACE_ID = ?").arg(QLatin1String(column)),
                               {{{}, QString::fromUtf8(desk)}, {{}, t.id("town")}});
            else
                onPhoneRecord(*p, 5, t.id("town"), pos, PhoneExchanges::quoted(QString::fromUtf8(ph)));
        };
    };
    const std::vector<Case> cases = {
        {"given name", person("GIVN", kGiven, "DeskGiven", "PhoneGiven"), personText("GIVN"), "DeskGiven", "PhoneGiven",
         "1 %1 1 0"},
        {"surname", person("SURN", kSurname, "Smyth", "Smithson"), personText("SURN"), "Smyth", "Smithson", "1 %1 0 0"},
        {"middle name", person("MIDN", kMiddle, "Desk M.", "Phone M."), personText("MIDN"), "Desk M.", "Phone M.", "1 %1 2 0"},
        {"married surname", person("MAR_SURN", kMarried, "Desk-Wed", "Phone-Wed"), personText("MAR_SURN"), "Desk-Wed",
         "Phone-Wed", "1 %1 3 0"},
        // The phone's "|" and "#" as the wire's look-alikes, read back.
        {"note", person("NOTES", kNotes, "Seen in town", "Seen at sea \uFF03 twice \u00A6 once"), personText("NOTES"),
         "Seen in town", "Seen at sea # twice | once", "1 %1 4 0"},
        {"birth",
         [](Tree& t, PhoneExchanges::Phone* p) {
             const QVariant birth = t.project.scalar(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"),
                                                     {{{}, t.id("husband")}});
             if (!p) {
                 t.project.exec(QStringLiteral("UPDATE DATES SET Y1 = 1851, DATE_STR = '12.05.1851' WHERE DATE_ID = ?"),
                                {{{}, birth}});
                 return;
             }
             PhoneExchanges::editRecords(p->held[4], [&](QStringList& v) {
                 if (v.value(0) == birth.toString()) {
                     v[7] = QStringLiteral("1702");
                     v[12] = PhoneExchanges::quoted(QStringLiteral("12.05.1702"));
                 }
             });
         },
         birthYear, "12.05.1851", "12.05.1702", "1 %1 5 0", true},
        {"place short name", place("SHORT_NAME", 4, "Townsville", "PhonePlace"), placeName("SHORT_NAME"), "Townsville",
         "PhonePlace", "3 %2 0 0"},
        {"place full name", place("LONG_NAME", 5, "Townsville, Shire", "Phone Town, Shire"), placeName("LONG_NAME"),
         "Townsville, Shire", "Phone Town, Shire", "3 %2 1 0"},
        {"family note",
         [](Tree& t, PhoneExchanges::Phone* p) {
             if (!p)
                 t.project.exec(QStringLiteral("UPDATE FAM SET NOTES = 'Wed in spring' WHERE FAM_ID = ?"), {{{}, t.id("family")}});
             else
                 onPhoneRecord(*p, 2, t.id("family"), 7, PhoneExchanges::quoted(QStringLiteral("Wed in autumn")));
         },
         [](Tree& t) { return t.familyNote(); }, "Wed in spring", "Wed in autumn", "2 %3 0 0"},
    };
    for (const Case& c : cases)
        for (const bool keepPhone : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (keepPhone ? ", the phone's kept" : ", the value here kept"));
            Tree t;
            PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
            x.send();
            c.edit(t, nullptr);
            c.edit(t, &x.phones[0]);
            x.receive(0);
            const QString here = QString::fromUtf8(c.here), phone = QString::fromUtf8(c.phone);
            const QString row = QString::fromUtf8(c.row)
                                    .replace(QStringLiteral("%1"), QString::number(t.id("husband")))
                                    .replace(QStringLiteral("%2"), QString::number(t.id("town")))
                                    .replace(QStringLiteral("%3"), QString::number(t.id("family")));
            const QString at = c.atPlace ? QStringLiteral(", ") + t.project.scalar(QStringLiteral(
                "SELECT L.SHORT_NAME FROM PERS P JOIN PLACE L ON L.PLACE_ID = P.BIRTH_PLACE_ID WHERE P.PERS_ID = ?"),
                {{{}, t.id("husband")}}).toString() : QString();
            ASSERT_EQ(shown(conflictRows(t.project)), shown({row + QStringLiteral(" [%1%3] [%2%3]").arg(here, phone, at)}));
            // Until a choice the value here stands (a note keeps the phone's
            // text below its mark).
            EXPECT_TRUE(c.read(t).startsWith(here)) << c.read(t).toStdString();
            EXPECT_TRUE(x.conflictText.contains(sync::conflictFieldName(x.conflicts.at(0).kind, x.conflicts.at(0).field,
                                                                        sync::ConflictCase::BothChanged)));
            const QMap<QString, test::Rows> once = test::everyRow(t.project);
            x.receive(0);
            EXPECT_EQ(shown(test::differences(once, test::everyRow(t.project))), "");

            const std::vector<sync::StoredConflict> listed = sync::storedConflicts(t.project);
            ASSERT_EQ(listed.size(), 1U);
            sync::resolveConflict(t.project, listed[0].conflictId, keepPhone);
            EXPECT_EQ(c.read(t), keepPhone ? phone : here);
            EXPECT_EQ(shown(conflictRows(t.project)), "");
            // The phone sends what it holds again: nothing changes, nothing is listed.
            const QMap<QString, test::Rows> chosen = test::everyRow(t.project);
            x.receive(0);
            EXPECT_EQ(shown(test::differences(chosen, test::everyRow(t.project))), "");
            EXPECT_TRUE(x.conflicts.empty());
        }
}

namespace {

// The phone deletes the records of message `message` whose desktop key is
// `key`, and the child links that name a deleted person or family (the test
// phone's own ids are the desktop's keys).
void deleteOnPhone(PhoneExchanges::Phone& phone, int message, int key)
{
    const auto drop = test::merge::dropRecords;
    const QString k = QString::number(key);
    drop(phone.held[message], [&](const QStringList& v) { return v.value(1) == k; });
    const int column = message == 1 ? 3 : 2; // the child link's person, or its family
    drop(phone.held[3], [&](const QStringList& v) { return v.value(column) == k; });
}

QVariant one(db::Connection& c, const QString& sql, const QVariant& key = {})
{
    return key.isValid() ? c.scalar(sql, {{{}, key}}) : c.scalar(sql);
}

} // namespace

// A record deleted on one side and changed on the other since the phone got
// it stays, and the list asks "keep or delete"; one deleted on one side and
// not changed on the other goes, and stays gone at the next receive. A
// person, a family, a birth (an event of the person), a birth place and a
// note, each way round.
TEST(SyncConflicts, ADeleteNeverTakesAnEditWithIt)
{
    enum class Side { Here, Phone, Neither };
    using Edit = std::function<void(Tree&, PhoneExchanges::Phone&)>;
    struct Case {
        const char* name;
        Edit deletes;         // the delete, here or on the phone
        Edit changes;         // the edit on the other side (nothing: none)
        std::function<bool(Tree&)> there; // whether the deleted thing is in the project
        const char* row;      // the list's row ("kind field case"; empty: none)
        bool createsNew;      // a record deleted here comes back under a new key
    };
    const auto personThere = [](Tree& t) {
        return one(t.project, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE GIVN IN ('Paul', 'Pavel')")).toInt() == 1;
    };
    const auto familyThere = [](Tree& t) {
        return one(t.project, QStringLiteral("SELECT COUNT(*) FROM FAM")).toInt() == 1;
    };
    const auto birthThere = [](Tree& t) {
        return !one(t.project, QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"), t.id("husband")).isNull();
    };
    const auto birthPlaceThere = [](Tree& t) {
        return !one(t.project, QStringLiteral("SELECT BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?"), t.id("husband")).isNull();
    };
    const auto noteThere = [](Tree& t) { return !t.text("NOTES", "husband").trimmed().isEmpty(); };
    const Edit none;
    const Edit phoneDeletesChild = [](Tree& t, PhoneExchanges::Phone& p) { deleteOnPhone(p, 1, t.id("child")); };
    const Edit phoneDeletesFamily = [](Tree& t, PhoneExchanges::Phone& p) { deleteOnPhone(p, 2, t.id("family")); };
    const Edit editChildHere = [](Tree& t, PhoneExchanges::Phone&) { t.setText("NOTES", "child", QStringLiteral("Her note, edited")); };
    const Edit editFamilyHere = [](Tree& t, PhoneExchanges::Phone&) {
        t.project.exec(QStringLiteral("UPDATE FAM SET NOTES = 'Wed twice' WHERE FAM_ID = ?"), {{{}, t.id("family")}});
    };
    const Edit deleteChildHere = [](Tree& t, PhoneExchanges::Phone&) { deletePersonCascade(t.project, t.id("child")); };
    const Edit deleteFamilyHere = [](Tree& t, PhoneExchanges::Phone&) { deleteFamilyCascade(t.project, t.id("family")); };
    const Edit editChildOnPhone = [](Tree& t, PhoneExchanges::Phone& p) {
        onPhone(p, t.id("child"), kGiven, [](const QString&) { return QStringLiteral("Pavel"); });
    };
    const Edit editFamilyOnPhone = [](Tree& t, PhoneExchanges::Phone& p) {
        onPhoneRecord(p, 2, t.id("family"), 7, PhoneExchanges::quoted(QStringLiteral("Wed on the phone")));
    };
    const Edit phoneDropsBirth = [](Tree& t, PhoneExchanges::Phone& p) {
        onPhoneRecord(p, 1, t.id("husband"), 10, QString());
        onPhoneRecord(p, 1, t.id("husband"), 11, QString());
    };
    const Edit birthYearHere = [](Tree& t, PhoneExchanges::Phone&) {
        t.project.exec(QStringLiteral("UPDATE DATES SET Y1 = 1849, DATE_STR = '1849' WHERE DATE_ID = "
                                      "(SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?)"),
                       {{{}, t.id("husband")}});
    };
    const Edit phoneDropsBirthPlace = [](Tree& t, PhoneExchanges::Phone& p) { onPhoneRecord(p, 1, t.id("husband"), 11, QString()); };
    const Edit renameBirthPlaceHere = [](Tree& t, PhoneExchanges::Phone&) {
        t.project.exec(QStringLiteral("UPDATE PLACE SET SHORT_NAME = 'Renamed here' WHERE PLACE_ID = "
                                      "(SELECT BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?)"),
                       {{{}, t.id("husband")}});
    };
    const Edit phoneErasesNote = [](Tree& t, PhoneExchanges::Phone& p) {
        onPhone(p, t.id("husband"), kNotes, [](const QString&) { return QString(); });
    };
    const Edit noteHere = [](Tree& t, PhoneExchanges::Phone&) { t.setText("NOTES", "husband", QStringLiteral("Edited here")); };
    const std::vector<Case> cases = {
        {"person deleted on the phone, changed here", phoneDeletesChild, editChildHere, personThere, "1 -1 1", false},
        {"person deleted on the phone, unchanged here", phoneDeletesChild, none, personThere, "", false},
        {"family deleted on the phone, changed here", phoneDeletesFamily, editFamilyHere, familyThere, "2 -1 1", false},
        {"family deleted on the phone, unchanged here", phoneDeletesFamily, none, familyThere, "", false},
        {"person deleted here, changed on the phone", deleteChildHere, editChildOnPhone, personThere, "1 -1 2", true},
        {"person deleted here, unchanged on the phone", deleteChildHere, none, personThere, "", false},
        {"family deleted here, changed on the phone", deleteFamilyHere, editFamilyOnPhone, familyThere, "2 -1 2", true},
        {"family deleted here, unchanged on the phone", deleteFamilyHere, none, familyThere, "", false},
        {"birth deleted on the phone, changed here", phoneDropsBirth, birthYearHere, birthThere, "1 5 1", false},
        {"birth place dropped on the phone, the place renamed here", phoneDropsBirthPlace, renameBirthPlaceHere,
         birthPlaceThere, "1 5 1", false},
        {"note erased on the phone, changed here", phoneErasesNote, noteHere, noteThere, "1 4 1", false},
    };
    for (const Case& c : cases)
        for (const bool deleteChosen : {false, true}) {
            const bool listed = *c.row != 0;
            if (!listed && deleteChosen)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << (deleteChosen ? ", delete chosen" : ", keep chosen"));
            Tree t;
            t.setText("NOTES", "husband", QStringLiteral("His note"));
            PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
            x.send();
            PhoneExchanges::Phone& phone = x.phones[0];
            c.deletes(t, phone);
            if (c.changes)
                c.changes(t, phone);
            x.receive(0);
            const QStringList rows = conflictRows(t.project);
            if (!listed) {
                EXPECT_EQ(shown(rows), "");
                EXPECT_FALSE(c.there(t));
            } else {
                ASSERT_EQ(rows.size(), 1) << rows.join(QLatin1Char('\n')).toStdString();
                const QStringList parts = rows[0].split(QLatin1Char(' '));
                EXPECT_EQ(QStringList({parts[0], parts[2], parts[3]}).join(QLatin1Char(' ')), QString::fromUtf8(c.row));
                EXPECT_TRUE(c.there(t));
                EXPECT_TRUE(x.conflictText.contains(sync::conflictFieldName(x.conflicts.at(0).kind, x.conflicts.at(0).field,
                                                                            x.conflicts.at(0).what)));
            }
            // The same exchange again changes nothing.
            const QMap<QString, test::Rows> once = test::everyRow(t.project);
            x.receive(0);
            EXPECT_EQ(shown(test::differences(once, test::everyRow(t.project))), "");
            if (!listed)
                continue;
            const std::vector<sync::StoredConflict> waiting = sync::storedConflicts(t.project);
            ASSERT_EQ(waiting.size(), 1U);
            // The deleting side's button deletes.
            const bool deletedOnPhone = waiting[0].c.what == sync::ConflictCase::DeletedOnPhone;
            sync::resolveConflict(t.project, waiting[0].conflictId, deleteChosen == deletedOnPhone);
            EXPECT_EQ(c.there(t), !deleteChosen);
            EXPECT_EQ(shown(conflictRows(t.project)), "");
        }
}

// The list as the user sees it, in each interface language: both values
// side by side with their buttons; keeping the phone's from the window
// writes it and takes its row away.
TEST(SyncConflicts, TheListWindowShowsBothValuesAndKeepsTheChosenOne)
{
    Tree t;
    t.setText("NOTES", "husband", QStringLiteral("Farmer | miller\r\nWed # 2 in 1875\r\nMoved to town"));
    PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
    x.send();
    PhoneExchanges::Phone& phone = x.phones[0];
    t.setText("GIVN", "husband", QStringLiteral("Johannes"));
    onPhone(phone, t.id("husband"), kGiven, [](const QString&) { return QStringLiteral("Ivan"); });
    t.setText("NOTES", "husband", QStringLiteral("Farmer | miller\r\nWed # 2 in 1876\r\nMoved to town"));
    onPhone(phone, t.id("husband"), kNotes, [](const QString& s) { return replaced(s, QStringLiteral("1875"), QStringLiteral("1874")); });
    t.project.exec(QStringLiteral("UPDATE PLACE SET SHORT_NAME = 'Townsville' WHERE PLACE_ID = ?"), {{{}, t.id("town")}});
    onPhoneRecord(phone, 5, t.id("town"), 4, PhoneExchanges::quoted(QStringLiteral("Old Town")));
    t.setText("NOTES", "child", QStringLiteral("Paul's note, edited here"));
    deleteOnPhone(phone, 1, t.id("child"));
    x.receive(0);
    ASSERT_EQ(conflictRows(t.project).size(), 4) << conflictRows(t.project).join(QLatin1Char('\n')).toStdString();

    test::ShippedLanguages shipped;
    ASSERT_TRUE(shipped.loaded());
    const struct {
        int locale;
        const char* shot;
    } langs[] = {{0, "sync-conflicts.png"}, {1049, "sync-conflicts-ru.png"}, {1058, "sync-conflicts-uk.png"}};
    for (const auto& l : langs) {
        SCOPED_TRACE(l.locale);
        shipped.use(l.locale);
        sync::SyncConflictsDialog dlg(t.project, nullptr);
        QTableWidget* grid = dlg.grdConflicts;
        ASSERT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(dlg.windowTitle(), GetUIString(LocRes::sSyncConflictList));
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int col = 0; col < grid->columnCount(); ++col)
                if (grid->item(r, col))
                    shown << grid->item(r, col)->text();
        for (const char* both : {"Johannes", "Ivan", "Townsville", "Old Town", "Wed # 2 in 1876", "Wed # 2 in 1874"})
            EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QString::fromUtf8(both))) << both;
        const auto* keep = qobject_cast<QPushButton*>(grid->cellWidget(0, 6));
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(keep->text(), GetUIString(LocRes::sSyncKeepThis));
        dlg.show();
        QApplication::processEvents();
        EXPECT_TRUE(test::saveScreenshot(&dlg, QString::fromLatin1(l.shot)));
    }
    sync::SyncConflictsDialog dlg(t.project, nullptr);
    for (int r = 0; r < dlg.grdConflicts->rowCount(); ++r)
        if (dlg.grdConflicts->item(r, 5)->text() == QLatin1String("Ivan")) {
            qobject_cast<QPushButton*>(dlg.grdConflicts->cellWidget(r, 6))->click();
            break;
        }
    EXPECT_EQ(t.text("GIVN", "husband"), QStringLiteral("Ivan"));
    EXPECT_EQ(dlg.grdConflicts->rowCount(), 3);
    EXPECT_EQ(conflictRows(t.project).size(), 3);
}

// A birth place changed here stays when the phone sends the birth back as it
// got it, and the phone's place of a birth in conflict waits in the list
// beside the desktop's instead of replacing it.
TEST(SyncConflicts, ABirthPlaceChangedHereIsNotUndoneByThePhone)
{
    for (const bool phoneMovesTheYear : {false, true}) {
        SCOPED_TRACE(phoneMovesTheYear ? "the phone moved the year" : "the phone changed nothing");
        Tree t;
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
        x.send();
        t.project.exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ? WHERE PERS_ID = ?"),
                       {{{}, t.id("region")}, {{}, t.id("husband")}});
        if (phoneMovesTheYear)
            PhoneExchanges::editRecords(x.phones[0].held[4], [&](QStringList& v) { v[7] = QStringLiteral("1702"); });
        x.receive(0);
        EXPECT_EQ(one(t.project, QStringLiteral("SELECT BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?"), t.id("husband")).toInt(),
                  t.id("region"));
        EXPECT_EQ(conflictRows(t.project).size(), phoneMovesTheYear ? 1 : 0);
    }
}

// What a phone sends of a note reads as the user wrote it: a line it deleted
// leaves no empty line behind, and the phone's text kept below the mark has
// the note's line breaks, "|" and "#" (the wire's look-alikes read back).
TEST(SyncConflicts, ThePhonesTextReadsAsWritten)
{
    const QString note = linesNote(QStringLiteral("n"), 4);
    const auto line = [&](int n) {
        return QStringLiteral("Entry <n-%1> | parish book # %1, witness Ivanov\r\n").arg(n);
    };
    const auto wire = [](const QString& s) { return test::onTheWire(s); };
    struct Case {
        const char* name;
        QString desktop; // the note here before the receive
        QString phone;   // what the phone sends (wire form)
        QString stored;  // the note after the receive
    };
    const QString mark = GetUIString(LocRes::sSyncPhoneText);
    const QString edited = replaced(note, QStringLiteral("<n-3>"), QStringLiteral("<three>"));
    const std::vector<Case> cases = {
        {"the first line deleted", note, wire(line(2) + line(3) + line(4)), line(2) + line(3) + line(4)},
        {"a middle line deleted", note, wire(line(1) + line(3) + line(4)), line(1) + line(3) + line(4)},
        {"the last line deleted", note, wire(line(1) + line(2) + line(3)), line(1) + line(2) + line(3)},
        {"two lines deleted", note, wire(line(1) + line(4)), line(1) + line(4)},
        {"the same line changed on both sides", edited, wire(replaced(note, QStringLiteral("<n-3>"), QStringLiteral("<THREE>"))),
         edited + mark + QStringLiteral("\r\n") + replaced(note, QStringLiteral("<n-3>"), QStringLiteral("<THREE>"))},
        {"a line changed here, another deleted there", edited, wire(line(1) + line(2) + line(3)),
         line(1) + line(2) + QStringLiteral("Entry <three> | parish book # 3, witness Ivanov\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.setText("NOTES", "husband", note);
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
        x.send();
        t.setText("NOTES", "husband", c.desktop);
        onPhone(x.phones[0], t.id("husband"), kNotes, [&](const QString&) { return c.phone; });
        x.receive(0);
        EXPECT_EQ(t.text("NOTES", "husband").toStdString(), c.stored.toStdString());
        for (const sync::StoredConflict& s : sync::storedConflicts(t.project))
            EXPECT_FALSE(s.c.phone.contains(QChar(0x00A6)) || s.c.phone.contains(QChar(0xFF03))) << s.c.phone.toStdString();
        const QMap<QString, test::Rows> once = test::everyRow(t.project);
        x.receive(0);
        EXPECT_EQ(shown(test::differences(once, test::everyRow(t.project))), "");
    }
}

// A record deleted here that two phones both changed comes back once: the
// first phone's changes bring it back (listed "keep or delete"), the second
// phone's go to that copy, read against what it held, and where both phones
// changed a value the list holds both. The same exchanges again change
// nothing. A person, a family and a place (renamed on the phones).
TEST(SyncConflicts, ARecordDeletedHereComesBackOnceFromTwoPhones)
{
    struct Case {
        const char* name;
        std::function<void(Tree&)> deleteHere;
        int message, pos; // the value both phones change
        const char* copies;  // counts the records like the deleted one
        const char* rows;    // the list afterwards ("kind field case [here] [phone]", the record's key left out):
                             // the first phone's copy, then both phones' values
    };
    const std::vector<Case> cases = {
        {"a person", [](Tree& t) { deletePersonCascade(t.project, t.id("child")); }, 1, kGiven,
         "SELECT COUNT(*) FROM PERS WHERE GIVN IN ('Paul', 'Pavel', 'Phone A', 'Phone B')",
         "1 -1 2 [] [Smith Phone A]\n1 1 0 [Phone A] [Phone B]"},
        {"a family", [](Tree& t) { deleteFamilyCascade(t.project, t.id("family")); }, 2, 7, "SELECT COUNT(*) FROM FAM",
         "2 -1 2 [] [Phone A]\n2 0 0 [Phone A] [Phone B]"},
        {"a place", [](Tree& t) { deletePlaceCascade(t.project, t.id("town")); }, 5, 4,
         "SELECT COUNT(*) FROM PLACE WHERE SHORT_NAME IN ('Town', 'Phone A', 'Phone B')",
         "3 -1 2 [] [Phone A]\n3 0 0 [Phone A] [Phone B]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        const int families = one(t.project, QStringLiteral("SELECT COUNT(*) FROM FAM")).toInt();
        const int links = one(t.project, QStringLiteral("SELECT COUNT(*) FROM CHILD")).toInt();
        PhoneExchanges x(t.dm, t.target, t.dir.path(), {255, 0});
        x.send();
        const int key = t.id(c.message == 1 ? "child" : c.message == 2 ? "family" : "town");
        c.deleteHere(t);
        onPhoneRecord(x.phones[0], c.message, key, c.pos, PhoneExchanges::quoted(QStringLiteral("Phone A")));
        onPhoneRecord(x.phones[1], c.message, key, c.pos, PhoneExchanges::quoted(QStringLiteral("Phone B")));
        // Only the second phone changes the person's middle name.
        if (c.message == 1)
            onPhoneRecord(x.phones[1], 1, key, kMiddle, PhoneExchanges::quoted(QStringLiteral("Only B")));
        x.receive(0);
        x.receive(1);
        EXPECT_EQ(one(t.project, QString::fromLatin1(c.copies)).toInt(), 1);
        QStringList rows;
        for (const QString& r : conflictRows(t.project)) {
            QStringList parts = r.split(QLatin1Char(' '));
            parts.removeAt(1);
            rows << parts.join(QLatin1Char(' '));
        }
        EXPECT_EQ(shown(rows), c.rows);
        if (c.message == 1) {
            EXPECT_EQ(one(t.project, QStringLiteral("SELECT COUNT(*) FROM PERS WHERE MIDN = 'Only B'")).toInt(), 1);
        }
        // The child links came back once, with the person or family.
        EXPECT_EQ(one(t.project, QStringLiteral("SELECT COUNT(*) FROM CHILD")).toInt(), links);
        EXPECT_EQ(one(t.project, QStringLiteral("SELECT COUNT(*) FROM FAM")).toInt(), families);
        // Each phone's receive again changes nothing.
        for (size_t k : {size_t(0), size_t(1), size_t(0)}) {
            const QMap<QString, test::Rows> once = test::everyRow(t.project);
            x.receive(k);
            EXPECT_EQ(shown(test::differences(once, test::everyRow(t.project))), "") << "phone " << k;
        }
    }
}

// A place deleted here that a phone still names: sent back as the phone got
// it, the delete stands (the birth that named it names no place, as the
// delete left it here); renamed on the phone, it comes back under a new key
// and the list asks "keep or delete", each choice taken. Nothing changes at
// the next receive.
TEST(SyncConflicts, APlaceDeletedHereIsGoneOrListed)
{
    for (const bool renamed : {false, true})
        for (const bool deleteChosen : {false, true}) {
            if (!renamed && deleteChosen)
                continue;
            SCOPED_TRACE(testing::Message() << (renamed ? "renamed on the phone" : "unchanged on the phone")
                                            << (deleteChosen ? ", delete chosen" : ""));
            Tree t;
            PhoneExchanges x(t.dm, t.target, t.dir.path(), {0});
            x.send();
            const int town = t.id("town");
            ASSERT_EQ(one(t.project, QStringLiteral("SELECT BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?"), t.id("husband")).toInt(),
                      town);
            deletePlaceCascade(t.project, town);
            if (renamed)
                onPhoneRecord(x.phones[0], 5, town, 4, PhoneExchanges::quoted(QStringLiteral("Town on the phone")));
            x.receive(0);
            const QString places = QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE SHORT_NAME IN ('Town', 'Town on the phone')");
            EXPECT_EQ(one(t.project, places).toInt(), renamed ? 1 : 0);
            EXPECT_TRUE(one(t.project, QStringLiteral("SELECT BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?"), t.id("husband")).isNull());
            const QStringList rows = conflictRows(t.project);
            if (!renamed) {
                EXPECT_EQ(shown(rows), "");
            } else {
                ASSERT_EQ(rows.size(), 1) << shown(rows);
                const QStringList parts = rows[0].split(QLatin1Char(' '));
                EXPECT_EQ(QStringList({parts[0], parts[2], parts[3]}).join(QLatin1Char(' ')), QStringLiteral("3 -1 2"));
                EXPECT_TRUE(rows[0].endsWith(QStringLiteral("[] [Town on the phone]"))) << shown(rows);
                EXPECT_TRUE(x.conflictText.contains(QStringLiteral("Town on the phone"))) << x.conflictText.toStdString();
            }
            const QMap<QString, test::Rows> once = test::everyRow(t.project);
            x.receive(0);
            EXPECT_EQ(shown(test::differences(once, test::everyRow(t.project))), "");
            if (!renamed)
                continue;
            const std::vector<sync::StoredConflict> waiting = sync::storedConflicts(t.project);
            ASSERT_EQ(waiting.size(), 1U);
            sync::resolveConflict(t.project, waiting[0].conflictId, !deleteChosen);
            EXPECT_EQ(one(t.project, places).toInt(), deleteChosen ? 0 : 1);
            EXPECT_EQ(shown(conflictRows(t.project)), "");
            // The phone, sending the same again, brings back nothing more.
            x.receive(0);
            EXPECT_EQ(one(t.project, places).toInt(), deleteChosen ? 0 : 1);
        }
}
