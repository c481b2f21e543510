/*
 * Tests the person editor as a window: captions and help topics per mode, the question asked on
 * closing, the modal call through ShowPers, and the name index after saves and deletion. Most
 * tests open the window through the fixture and close it with ok() or reject(), then compare the
 * dialog result, the questions asked and the database. Replies are queued with answer() before the
 * close that triggers the question. One test runs the real modal loop instead, with its input
 * scheduled beforehand.
 */
#include "PersonEditorFixture.h"

#include "database/persons/PersonNameIndex.h"
#include "editors/EditorServices.h"
#include "editors/person/DeletePers.h"
#include "editors/person/ShowPers.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace kl::test {

namespace {

// One row of the caption table: the kind passed to the editor and the window title it must give.
struct KindCaption {
    const char* kind;
    const char* caption;
};

} // namespace

TEST_F(PersonEditorTest, CaptionsByKindAndMode)
{
    // The last row, with an empty kind, covers the general caption used when no particular
    // relation or sex is asked for.
    const KindCaption cases[] = {{"FATHER", "Creating a father"},
                                 {"FATHER_ADOP", "Creating adoptive father"},
                                 {"MOTHER", "Creating a mother"},
                                 {"MOTHER_ADOP", "Creating adoptive mother"},
                                 {"SON", "New son"},
                                 {"DAU", "New daughter"},
                                 {"SON_ADOP", "New adopted son"},
                                 {"DAU_ADOP", "New adopted daughter"},
                                 {"WIFE", "Creating a wife"},
                                 {"HUSBAND", "Creating a husband"},
                                 {"M", "Creation of man"},
                                 {"F", "Creation of woman"},
                                 {"", "New person"}};
    const int child = addNamedPerson(QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Петрович"));
    for (const auto& c : cases) {
        TfmPers& e = open(0, QString::fromLatin1(c.kind), child);
        EXPECT_EQ(e.windowTitle(), QString::fromUtf8(c.caption)) << c.kind;
        EXPECT_TRUE(e.bnOk->isEnabled());
        // Creating a person has help topic 1036; editing and viewing share 1045.
        EXPECT_EQ(e.helpContext(), 1036);
    }
    // SQLite keeps the last used key here, so 16 makes the next person number 17. The row to
    // update exists because a person was already inserted above.
    exec(QStringLiteral("UPDATE SQLITE_SEQUENCE SET SEQ = 16 WHERE NAME = 'PERS'"));
    const int p17 = addNamedPerson(QStringLiteral("Сидоров"), QStringLiteral("Пётр"), QString());
    // The captions below contain the number 17 literally, so another key would make them
    // meaningless.
    ASSERT_EQ(p17, 17);
    TfmPers& edit = open(1, {}, -1, -1, 17);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Person Editing, [17]"));
    EXPECT_TRUE(edit.bnOk->isEnabled());
    EXPECT_EQ(edit.helpContext(), 1045);
    TfmPers& view = open(2, {}, -1, -1, 17);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("View person, [17]"));
    EXPECT_FALSE(view.bnOk->isEnabled());
    EXPECT_EQ(view.helpContext(), 1045);
}

TEST_F(PersonEditorTest, F1OpensTheModesHelpTopic)
{
    QList<int> topics;
    // The handler writes into a local list by reference, so it is removed again before that list
    // goes out of scope.
    editorServices().showHelp = [&topics](int context) { topics << context; };
    const int p = addNamedPerson(QStringLiteral("Сидоров"), QStringLiteral("Пётр"), QString());
    QTest::keyClick(&open(0, QStringLiteral("M")), Qt::Key_F1);
    QTest::keyClick(&open(1, {}, -1, -1, p), Qt::Key_F1);
    editorServices().showHelp = nullptr;
    EXPECT_EQ(topics, (QList<int>{1036, 1045}));
}

TEST_F(PersonEditorTest, CloseQuestionFollowsWhatTheUserDid)
{
    const int before = count(QStringLiteral("PERS"));
    // An untouched new person cancels silently (an unexpected question would throw).
    open(0, QStringLiteral("M")).reject();
    EXPECT_TRUE(closedWith(QDialog::Rejected));
    EXPECT_TRUE(messages.asked().empty());

    // After a keystroke: Cancel stays, No stores nothing, Yes saves.
    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("Орлов"));
    answer(ui::Button::Cancel);
    // -1 is neither Accepted nor Rejected. If it is still there after reject(), the window was
    // really kept open and did not finish with a result.
    e.setResult(-1);
    e.reject();
    EXPECT_EQ(e.result(), -1);
    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Do you want to save the changes?"));
    answer(ui::Button::No);
    // The same window is closed a second time: Cancel kept the typed change, so the question comes
    // again and now gets No.
    e.reject();
    EXPECT_TRUE(closedWith(QDialog::Rejected));
    EXPECT_EQ(count(QStringLiteral("PERS")), before);

    TfmPers& e2 = open(0, QStringLiteral("M"));
    type(e2.edSurn, QStringLiteral("Орлов"));
    answer(ui::Button::Yes);
    e2.reject();
    EXPECT_TRUE(closedWith(QDialog::Accepted));
    EXPECT_EQ(count(QStringLiteral("PERS")), before + 1);
    // Yes must go through the full save: the new key is in the editor and the typed surname in its
    // row.
    EXPECT_EQ(value(QStringLiteral("SELECT SURN FROM PERS WHERE PERS_ID = ?"), {{{}, e2.fPersId}}).toString(), QStringLiteral("Орлов"));
}

TEST_F(PersonEditorTest, UnchangedEditWritesNothingAndViewNeverAsks)
{
    const int p = addNamedPerson(QStringLiteral("Сидоров"), QStringLiteral("Пётр"), QStringLiteral("Ильич"));
    // Taken after the person is inserted, so it covers both ways of closing an unchanged edit, OK
    // and reject().
    const qint64 start = changes();
    open(1, {}, -1, -1, p);
    EXPECT_TRUE(ok());
    open(1, {}, -1, -1, p).reject();
    EXPECT_EQ(changes(), start);

    TfmPers& v = open(2, {}, -1, -1, p);
    // Even after a keystroke, a view closes without asking and leaves the database alone.
    type(v.edSurn, QStringLiteral("x"));
    v.reject();
    EXPECT_TRUE(closedWith(QDialog::Rejected));
    EXPECT_TRUE(messages.asked().empty());
    EXPECT_EQ(changes(), start);
}

TEST_F(PersonEditorTest, ShowPersEndToEnd)
{
    // The real modal loop: keys typed into the shown window, OK clicked.
    QTimer::singleShot(0, [] {
        // The timer fires only once an event loop runs, which is inside exec(), when the editor is
        // already the active modal window.
        auto* e = qobject_cast<TfmPers*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        PersonEditorTest::type(e->edSurn, QStringLiteral("Громов"));
        PersonEditorTest::type(e->edGivn, QStringLiteral("Илья"));
        QTest::mouseClick(e->bnOk, Qt::LeftButton);
    });
    // The scripted modal runner hands the window to the real modal loop.
    modals.push([](QDialog& d) { return d.exec(); });
    // Both are filled in by ShowPers; the start values differ from the expected ones, so a call
    // that leaves them alone fails the test.
    int id = -1;
    bool changed = false;
    ASSERT_TRUE(ShowPers(0, QStringLiteral("M"), -1, -1, id, changed));
    EXPECT_GT(id, 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(count(QStringLiteral("PERS")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString().simplified(), QStringLiteral("Громов Илья"));
    EXPECT_EQ(value(QStringLiteral("SELECT SEX FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString(), QStringLiteral("M"));
}

TEST_F(PersonEditorTest, MissingPersonIsNotOpened)
{
    const qint64 start = changes();
    // A key with no person behind it must end in an Error, and the attempt must not write anything
    // either.
    EXPECT_THROW(open(1, {}, -1, -1, 4242), Error);
    EXPECT_EQ(changes(), start);
}

TEST_F(PersonEditorTest, NameIndexFollowsSaveAndDelete)
{
    PersonNameIndex& index = PersonNameIndex::ofProject();
    // The index is shared by the whole project, so earlier content is dropped first. The empty
    // search that follows puts it in use before the save, and the later searches then show that it
    // follows the changes.
    index.drop();
    EXPECT_TRUE(index.find(QStringLiteral("гром")).empty());
    TfmPers& e = open(0, QStringLiteral("M"));
    type(e.edSurn, QStringLiteral("Громов"));
    ASSERT_TRUE(ok());
    const int id = e.fPersId;
    auto found = index.find(QStringLiteral("гром"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].persId, id);
    TfmPers& renamed = open(1, {}, -1, -1, id);
    // The keys are added to the surname already in the field: "Громов" and "ов" give "Громовов".
    // The search text still matches, so the changed display name is what proves the update.
    type(renamed.edSurn, QStringLiteral("ов"));
    ASSERT_TRUE(ok());
    found = index.find(QStringLiteral("гром"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].displayName, QStringLiteral("Громовов"));
    // The deletion must take the person out of the index as well, without another drop().
    ASSERT_TRUE(DeletePers(id, true));
    EXPECT_TRUE(index.find(QStringLiteral("гром")).empty());
}

} // namespace kl::test
