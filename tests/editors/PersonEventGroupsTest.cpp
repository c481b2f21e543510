/*
 * Tests the round trip between the person editor and the event dialog it opens for birth, death
 * and burial. The editor hands over its current data, a scripted handler plays the user inside the
 * modal dialog, and an accepted dialog passes its data back. Nothing reaches the database until
 * the editor itself is saved. Each handler must be pushed before openEventGroup(), which runs the
 * dialog.
 */
#include "PersonEditorFixture.h"

#include "editors/events/TfmEvenPers.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace kl::test {

namespace {

// The cast is unchecked, so use it just in handlers queued for an event group.
TfmEvenPers& held(QDialog& d)
{
    return static_cast<TfmEvenPers&>(d);
}

// Returns the result the dialog settled on, so a handler passes on a refused accept() instead of
// hiding it.
int accept(TfmEvenPers& d)
{
    d.accept();
    return d.result();
}

} // namespace

TEST_F(PersonEditorTest, WitnessAddedOnceAcrossReopenedDialogs)
{
    const int witness = addNamedPerson(QStringLiteral("Кузнецов"), QStringLiteral("Фёдор"), QString());
    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("Орлов"));
    modals.push([witness](QDialog& d) {
        TfmEvenPers& ev = held(d);
        // The person is not saved yet, so this name can come just from the open editor.
        EXPECT_EQ(ev.edMainMember1->text(), QStringLiteral("Орлов"));
        EXPECT_EQ(ev.lcEvenPersItemMM1->text(), QStringLiteral("Ребенок"));
        ev.addParticipant(36, witness, QStringLiteral("Кузнецов Фёдор"));
        return accept(ev);
    });
    e.openEventGroup(67);
    // Accepting without a change hands the same members back; they must replace the editor's rows,
    // since appending them would give two witnesses.
    modals.push([](QDialog& d) { return accept(held(d)); });
    e.openEventGroup(67);
    const auto witnesses = std::count_if(e.dxMem.begin(), e.dxMem.end(), [&](const EventMemRow& m) { return m.PERS_ID == witness; });
    EXPECT_EQ(witnesses, 1);
    ASSERT_TRUE(ok());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_ID = ? AND EVEN_TYPE_MEM_ID = 36"), {{{}, witness}}).toInt(), 1);
}

TEST_F(PersonEditorTest, ExchangeCarriesRemovalsCauseCemeteryAndPlace)
{
    const int witness = addNamedPerson(QStringLiteral("Кузнецов"), QStringLiteral("Фёдор"), QString());
    exec(QStringLiteral("INSERT OR REPLACE INTO CEMETERY (CEMETERY_ID, CEMETERY_NAME) VALUES (2, 'Новое')"));
    TfmPers& created = open(0, QStringLiteral("M"));
    type(created.edSurn, QStringLiteral("Орлов"));
    created.cbIsLife->click();
    type(created.edDeathCaus, QStringLiteral("тиф"));
    created.fCemeteryId = 2;
    created.edCemetery->setText(QStringLiteral("Новое"));
    // The witness row is put straight into the editor's list, so the first save creates the stored
    // row that the second editor removes.
    EventMemRow w;
    w.EVEN_TYPE_MEM_ID = 42;
    w.PERS_ID = witness;
    w.EVEN_TYPE_ID = 69;
    created.dxMem.push_back(w);
    ASSERT_TRUE(ok());
    // Copied now, because the next open() destroys the created editor.
    const int id = created.fPersId;

    TfmPers& e = open(1, {}, -1, -1, id);
    // Death: the cause shows in field 21 and comes back changed; the stored witness is removed.
    int savedWitness = 0;
    modals.push([&savedWitness](QDialog& d) {
        TfmEvenPers& ev = held(d);
        EXPECT_EQ(TfmEvenPers::editorText(ev.fieldEditor(QStringLiteral("FIELD_21"))).value_or(QString()), QStringLiteral("тиф"));
        TfmEvenPers::setEditorText(ev.fieldEditor(QStringLiteral("FIELD_21")), QStringLiteral("тиф сыпной"));
        // The text was set from code and not typed, so the change is flagged explicitly.
        ev.markChanged();
        for (int r = 0; r < static_cast<int>(ev.dxMem.size()); ++r)
            if (ev.dxMem[r].STATUS == 0) {
                savedWitness = ev.dxMem[r].PERS_EVEN_MEM_ID.toInt();
                ev.removeParticipant(r);
                // Stop after one removal: the list may have changed, so the index is no longer
                // reliable.
                break;
            }
        return accept(ev);
    });
    e.openEventGroup(69);
    EXPECT_EQ(e.edDeathCaus->text(), QStringLiteral("тиф сыпной"));
    // Still 0 if the handler found no stored row, which would make the next comparison
    // meaningless.
    EXPECT_GT(savedWitness, 0);
    EXPECT_EQ(e.dxMemDelete, std::vector<int>{savedWitness});
    EXPECT_TRUE(e.fModified);

    // Burial: an untouched cemetery stays; a geocoded place comes back with its components once.
    e.edFuneralPlace->PlaceData.AddComponent(QStringLiteral("СПб"), QStringLiteral("Санкт-Петербург"), QStringLiteral("locality"), {});
    e.edFuneralPlace->setText(QStringLiteral("Санкт-Петербург"));
    modals.push([](QDialog& d) {
        TfmEvenPers& ev = held(d);
        EXPECT_EQ(ev.edPlace->PlaceData.Components.size(), 1u);
        return accept(ev);
    });
    e.openEventGroup(58);
    EXPECT_EQ(e.fCemeteryId, 2);
    EXPECT_EQ(e.edCemetery->text(), QStringLiteral("Новое"));
    // One component before, inside and after the dialog: handing the place back must not add it a
    // second time.
    EXPECT_EQ(e.edFuneralPlace->PlaceData.Components.size(), 1u);

    // Cancel changes nothing (the dialog's own close question answered No).
    const auto memBefore = e.dxMem.size();
    // Edited notes make the dialog ask on closing; No discards them and lets it close.
    answer(ui::Button::No);
    modals.push([](QDialog& d) {
        TfmEvenPers& ev = held(d);
        ev.edNotes->setPlainText(QStringLiteral("не сохранять"));
        ev.reject();
        return ev.result();
    });
    e.openEventGroup(67);
    EXPECT_TRUE(e.fBirthEvent.Notes.isEmpty());
    EXPECT_EQ(e.dxMem.size(), memBefore);

    ASSERT_TRUE(ok());
    EXPECT_EQ(value(QStringLiteral("SELECT VALUE_TEXT FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = 21")).toString(), QStringLiteral("тиф сыпной"));
    // The first save stored this witness, so zero rows shows that the queued deletion was carried
    // out.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_ID = ?"), {{{}, witness}}).toInt(), 0);
    // The cemetery is stored as its id, 2, and survived the pass through the burial dialog.
    EXPECT_EQ(value(QStringLiteral("SELECT VALUE_NUMBER FROM PERS_EVEN_VALUE WHERE EVEN_TYPE_FIELD_ID = 212")).toInt(), 2);
}

} // namespace kl::test
