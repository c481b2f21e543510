/*
 * Tests the checks that run between an OK click in the person editor and the write to the
 * database: namesakes, impossible dates and a cancelled family dialog. Answers to dialogs are
 * queued before the save, because the questions come up while it runs. A refused save must leave
 * the editor visible and the row counts unchanged. Opening an editor destroys the one the fixture
 * held, so a reference from an earlier open() must not be used afterwards.
 */
#include "PersonEditorFixture.h"

namespace kl::test {

TEST_F(PersonEditorTest, NamesakesAskBeforeStoring)
{
    // Just one of the two namesakes gets a birth date, so the expanded text below covers both line
    // forms, with and without "date of birth".
    const int born = addTypedDate(1, 2, 1901, QStringLiteral("01.02.1901"));
    addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QStringLiteral("Ильич"), QStringLiteral("M"), born);
    // Same name in different letter case: the search must ignore case for Cyrillic too, or the
    // question would speak of fewer than 2 people.
    addNamedPerson(QStringLiteral("ОРЛОВ"), QStringLiteral("иван"), QStringLiteral("Ильич"));
    const int people = count(QStringLiteral("PERS"));

    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("Орлов"));
    type(e.edGivn, QStringLiteral("Иван"));
    type(e.edMidn, QStringLiteral("Ильич"));
    // No and Cancel both keep the editor open with its data; nothing is stored.
    for (ui::Button b : {ui::Button::No, ui::Button::Cancel}) {
        tasks.answer(b);
        EXPECT_FALSE(ok());
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(e.edSurn->text(), QStringLiteral("Орлов"));
        EXPECT_EQ(count(QStringLiteral("PERS")), people);
    }
    // One question for each refused save; the assertion also guards the index below.
    ASSERT_EQ(tasks.askedTasks().size(), 2u);
    const ui::Task& t = tasks.askedTasks()[0];
    EXPECT_EQ(t.text, QStringLiteral("There are already 2 people in the database with the same name. Are you sure you want to add a new person?"));
    EXPECT_EQ(t.title, QStringLiteral("Duplicate entries found"));
    EXPECT_EQ(t.caption, QStringLiteral("Warning"));
    EXPECT_EQ(t.defaultButton, ui::Button::Cancel);
    EXPECT_EQ(t.expandCaption, QStringLiteral("Show found persons"));
    EXPECT_EQ(t.expandedText, QStringLiteral("● Орлов Иван Ильич date of birth 01.02.1901 \r\n● ОРЛОВ иван Ильич \r\n"));
    tasks.answer(ui::Button::Yes);
    EXPECT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("PERS")), people + 1);
}

TEST_F(PersonEditorTest, EditedPersonIsNotItsOwnDuplicate)
{
    const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QStringLiteral("Ильич"));
    // The stored name equals the one being saved, so the search has to leave out the person's own
    // id.
    TfmPers& e = open(1, {}, -1, -1, p);
    type(e.edNick, QStringLiteral("Ваня"));
    EXPECT_TRUE(ok()); // an unexpected duplicate question would throw
    EXPECT_TRUE(tasks.askedTasks().empty());
}

// Three refusals in one test. The counts at the end cover whole tables, so a row left behind by an
// earlier refusal would show up there as well.
TEST_F(PersonEditorTest, RefusedChecksStoreNothing)
{
    const int childBirth = addTypedDate(1, 1, 1908, QStringLiteral("01.01.1908"));
    const int child = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Пётр"), QStringLiteral("Иванович"), QStringLiteral("M"), childBirth);
    const int people = count(QStringLiteral("PERS"));

    // A mother 8 years older than the child.
    TfmPers& m = open(0, QStringLiteral("MOTHER"), child);
    type(m.edGivn, QStringLiteral("Анна"));
    // 1908 - 1900 = 8 years, below the minimum of 10 quoted in the message.
    type(m.edBirthDay, QStringLiteral("01.01.1900"));
    answer(ui::Button::Ok);
    EXPECT_FALSE(ok());
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(messages.asked()[0].text,
              QStringLiteral("Check the entered date of mother's birth (01.01.1900) for Орлов Пётр (01.01.1908)\r\nIn the setting of min.age 10, max. 120"));

    // Death before birth.
    messages.clearAsked();
    TfmPers& d = open(0, QStringLiteral("M"));
    type(d.edGivn, QStringLiteral("Олег"));
    type(d.edBirthDay, QStringLiteral("01.01.1950"));
    // A click toggles the box, so this relies on it still being ticked after the 1950 birth was
    // typed.
    d.cbIsLife->click();
    type(d.edDeadDay, QStringLiteral("01.01.1940"));
    answer(ui::Button::Ok);
    EXPECT_FALSE(ok());
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Date of birth later than date of death"));

    // A new husband whose family dialog is cancelled.
    const int wife = addNamedPerson(QStringLiteral("Орлова"), QStringLiteral("Анна"), QString(), QStringLiteral("F"));
    TfmPers& h = open(0, QStringLiteral("HUSBAND"), wife);
    type(h.edGivn, QStringLiteral("Семён"));
    cancelFamily();
    EXPECT_FALSE(ok());
    EXPECT_TRUE(h.isVisible());
    // The key must read as unsaved again, so that another OK would still treat him as a new
    // person.
    EXPECT_EQ(h.fPersId, -1);
    // The one extra row is the wife inserted above; the mother, Олег and the husband added none.
    EXPECT_EQ(count(QStringLiteral("PERS")), people + 1);
    EXPECT_EQ(count(QStringLiteral("FAM")), 0);
    EXPECT_EQ(count(QStringLiteral("PERS_EVEN")), 0);
    EXPECT_EQ(count(QStringLiteral("PERS_HIST")), 0);
}

TEST_F(PersonEditorTest, NewRelativeIsLinked)
{
    const int child = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Пётр"), QStringLiteral("Иванович"));
    TfmPers& f = open(0, QStringLiteral("FATHER"), child);
    acceptFamily();
    ASSERT_TRUE(ok());
    // The father's new id fills the husband's place, the dash marks the absent wife, and the child
    // follows the colon.
    EXPECT_EQ(families(), (QStringList{QStringLiteral("%1/-: Орлов Пётр").arg(f.fPersId)}));
}

} // namespace kl::test
