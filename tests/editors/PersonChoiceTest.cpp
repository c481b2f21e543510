/*
 * Tests the field that suggests persons while a name is typed and holds the id of the chosen one.
 * Its value is -1 until a suggestion is chosen or a person is set from code, and further typing
 * resets it. The suggestions come from the project by default or from a replaceable source
 * function.
 */
#include "editors/PersonChoiceEdit.h"
#include "support/DmTestProject.h"

#include <QSignalSpy>
#include <QTest>

using namespace kl;

namespace {
class PersonChoiceTest : public test::DmTestProject {};
} // namespace

TEST_F(PersonChoiceTest, TypingOffersPersonsAndAChoiceIsTheValue)
{
    const int ivan = addPerson(QStringLiteral("Smith John"));
    // The markup in the name must come back as literal text in the suggestion.
    addPerson(QStringLiteral("Smithson <b>Ann</b>"), QStringLiteral("F"));
    addPerson(QStringLiteral("Brown"));
    PersonChoiceEdit edit;
    edit.show();
    QSignalSpy chosen(&edit, &PersonChoiceEdit::personChosen);
    // Lower-case "smi" has to match Smith and Smithson but not Brown.
    QTest::keyClicks(&edit, QStringLiteral("smi"));
    ASSERT_EQ(edit.suggestionCount(), 2);
    EXPECT_EQ(edit.suggestionText(1), QStringLiteral("Smithson <b>Ann</b>"));
    EXPECT_EQ(edit.personId(), -1);
    edit.choose(0);
    EXPECT_EQ(edit.personId(), ivan);
    EXPECT_EQ(edit.text(), QStringLiteral("Smith John"));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), ivan);
    // typing again forgets the choice
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.personId(), -1);
    EXPECT_EQ(edit.text(), QStringLiteral("Smith Joh"));
    EXPECT_EQ(edit.suggestionCount(), 1);

    edit.setPerson(ivan, QStringLiteral("Smith John"));
    EXPECT_EQ(edit.personId(), ivan);
    // Setting a person from code must not offer suggestions for the text it puts in.
    EXPECT_EQ(edit.suggestionCount(), 0);
    edit.clearPerson();
    EXPECT_EQ(edit.personId(), -1);
    EXPECT_TRUE(edit.text().isEmpty());
}

TEST_F(PersonChoiceTest, SourceCanBeReplaced)
{
    PersonChoiceEdit edit;
    QStringList asked;
    edit.setSource([&](const QString& prefix) {
        asked << prefix;
        // "X" does not begin with "ab", yet it can be chosen: the field takes the source's answer
        // without filtering it again.
        return std::vector<PersonNameEntry>{{5, QStringLiteral("X")}};
    });
    edit.setText(QStringLiteral("ab"));
    edit.refreshSuggestions();
    // Exactly one query is expected for setText() and the refresh together.
    EXPECT_EQ(asked, QStringList{QStringLiteral("ab")});
    edit.choose(0);
    EXPECT_EQ(edit.personId(), 5);
}
