/*
 * Follows a citation through the person editor: it is held in the sources panel, written when the
 * person is saved, loaded on reopening and deleted by the next save. Removals wait in dxSourDelete
 * until then, which holds ids of stored rows.
 */
#include "PersonEditorFixture.h"

namespace kl::test {

TEST_F(PersonEditorTest, CitationsAreWrittenWithThePerson)
{
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_ID, SOUR_NAME) VALUES (7, 'Метрическая книга')"));
    const int p = addNamedPerson(QStringLiteral("Орлов"), QStringLiteral("Иван"), QString());
    TfmPers& e = open(1, {}, -1, -1, p);
    e.sources->addCitation(CitationValues{7, QStringLiteral("Метрическая книга"), QStringLiteral("л. 12"), QStringLiteral("родился"), 3});
    // Added and removed again before the save: nothing to delete.
    e.sources->addCitation(CitationValues{7, QStringLiteral("Метрическая книга"), QStringLiteral("л. 13"), {}, 0});
    // Index 1 is the citation just added. It has no stored row yet, so its removal must leave the
    // delete list empty.
    e.sources->deleteCitation(1, false);
    EXPECT_TRUE(e.sources->dxSourDelete.empty());
    // No field was typed in; the citations alone have to mark the editor as edited.
    EXPECT_TRUE(e.fUserEdited);
    ASSERT_TRUE(ok());
    const auto rowsNow = rows(QStringLiteral("SELECT PERS_SOUR_ID, SOUR_ID, PAGE, SOUR_TEXT, QUAY FROM PERS_SOUR WHERE PERS_ID = ?"), {{{}, p}});
    ASSERT_EQ(rowsNow.size(), 1u);
    EXPECT_EQ(rowsNow[0][2].toString(), QStringLiteral("л. 12"));
    EXPECT_EQ(rowsNow[0][4].toInt(), 3);

    // A stored citation removed: recorded once, deleted at the save.
    TfmPers& again = open(1, {}, -1, -1, p);
    ASSERT_EQ(again.sources->dxSour.size(), 1u);
    EXPECT_EQ(again.sources->dxSour[0].values.sourName, QStringLiteral("Метрическая книга"));
    // Unlike the removal with false above, this one asks for confirmation, so the answer is queued
    // first.
    answer(ui::Button::Yes);
    again.sources->deleteCitation(0);
    // Column 0 is PERS_SOUR_ID, the key of the citation row and not of the source.
    EXPECT_EQ(again.sources->dxSourDelete, std::vector<int>{rowsNow[0][0].toInt()});
    ASSERT_TRUE(ok());
    EXPECT_EQ(count(QStringLiteral("PERS_SOUR")), 0);
}

} // namespace kl::test
