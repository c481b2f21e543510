/*
 * Drives three small dialogs through their buttons, grids and data objects, then checks what they
 * show and what reached the database. The additional-name test works on a dialog alone, while
 * TwinsTest first builds a family of four children and compares grid ticks with the TWINS rows and
 * the TWINS_ID of each child. The search test inserts its own persons and listens on the
 * locatePerson service to learn where each step lands. Replies and services are put in place
 * before the call that uses them.
 */
#include "RelationTestBase.h"

#include "editors/EditorServices.h"
#include "editors/TfmPersName.h"
#include "editors/find/TfmFind.h"
#include "editors/twins/TfmTwins.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

using SmallDialogsTest = RelationTest;

// ---- additional name ----

TEST_F(SmallDialogsTest, PersNameNeedsATypeAndReturnsEmptyTexts)
{
    TfmPersName d;
    d.openTypes();
    ASSERT_GT(d.cbType->count(), 0);
    d.setWindowTitle(QStringLiteral("Create new name"));
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Create new name"));
    // No type is chosen yet, so OK must leave the dialog open and put its complaint in the combo's
    // tooltip. The same click succeeds once index 0 is selected.
    d.bnOk->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.cbType->toolTip(), QStringLiteral("Please enter a value"));
    d.cbType->setCurrentIndex(0);
    d.bnOk->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_GT(d.typeId(), 0);
    EXPECT_FALSE(d.typeName().isEmpty());
    // Both names were left blank and OK still accepted them: the type is the one value this test
    // has to supply.
    EXPECT_TRUE(d.edLastName->text().isEmpty());
    EXPECT_TRUE(d.edAltName->text().isEmpty());
    // Cancel always closes.
    TfmPersName c;
    c.openTypes();
    c.show();
    c.bnCancel->click();
    EXPECT_EQ(c.result(), QDialog::Rejected);
}

// ---- twins ----

class TwinsTest : public RelationTest {
public:
    void SetUp() override
    {
        RelationTest::SetUp();
        const int f = person(QStringLiteral("Отец"), QStringLiteral("M"));
        const int m = person(QStringLiteral("Мать"), QStringLiteral("F"));
        fam = addFamily(f, m);
        for (const char* n : {"Аня", "Боря", "Вика", "Гоша"})
            kids << addChild(fam, person(QString::fromUtf8(n), QStringLiteral("N")));
        // kids holds CHILD_ID values, but load() takes a PERS_ID, so the first child's person is
        // looked up here.
        firstKid = scalar(QStringLiteral("SELECT PERS_ID FROM CHILD WHERE CHILD_ID = ?"), {{{}, kids[0]}}).toInt();
    }
    // Reads the keys afresh from the database, in the order of kids; a child in no group gives a
    // null entry.
    QList<QVariant> twinsIds()
    {
        QList<QVariant> out;
        for (int c : kids)
            out << scalar(QStringLiteral("SELECT TWINS_ID FROM CHILD WHERE CHILD_ID = ?"), {{{}, c}});
        return out;
    }
    int fam = 0;
    int firstKid = 0;
    // CHILD_ID values in the order the children were added. The tests count on grid row n showing
    // kids[n].
    QList<int> kids;
};

TEST_F(TwinsTest, EmptyFamilyWarnsForGroupOne)
{
    TfmTwins d;
    d.load(firstKid);
    // With no twins stored, load() still offers one group, so there is something to tick.
    ASSERT_EQ(d.data.groups.size(), 1u);
    EXPECT_EQ(d.grdGroupTwins->item(0, 0)->text(), QStringLiteral("Группа 1"));
    EXPECT_EQ(d.grdTwins->rowCount(), 4);
    // The reply is scripted first because SaveTwins raises its message before it returns.
    messages.answer(ui::Button::Ok);
    EXPECT_FALSE(d.SaveTwins());
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Отметьте два или более близнеца. (Группа 1)"));
}

TEST_F(TwinsTest, GroupsGetTheirOwnKeysPerFamily)
{
    {
        TfmTwins d;
        d.load(firstKid);
        // Column n of this grid stands for group n, so the two ticks put the first two children
        // into group 1.
        d.grdTwins->item(0, 1)->setCheckState(Qt::Checked);
        d.grdTwins->item(1, 1)->setCheckState(Qt::Checked);
        // groups is indexed from 0 while group numbers start at 1: groups[0] is group 1.
        d.data.groups[0].typeId = 1;
        ASSERT_TRUE(d.SaveTwins());
    }
    const auto twins = rows(QStringLiteral("SELECT TWINS_ID, FAM_ID, TYPE_ID FROM TWINS"));
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0][1].toInt(), fam);
    EXPECT_EQ(twins[0][2].toInt(), 1);
    const QList<QVariant> ids = twinsIds();
    // Both ticked children must carry the key of the single TWINS row, and the unticked third
    // child none.
    EXPECT_EQ(ids[0], twins[0][0]);
    EXPECT_EQ(ids[1], twins[0][0]);
    EXPECT_TRUE(ids[2].isNull());

    // A second family stores its own group 1 next to the first family's.
    const int f2 = addFamily(person(QStringLiteral("Отец2"), QStringLiteral("M")), QVariant());
    const int a = addChild(f2, person(QStringLiteral("Дима"), QStringLiteral("M")));
    addChild(f2, person(QStringLiteral("Егор"), QStringLiteral("M")));
    {
        TfmTwins d;
        d.load(scalar(QStringLiteral("SELECT PERS_ID FROM CHILD WHERE CHILD_ID = ?"), {{{}, a}}).toInt());
        // Here the ticks go into the data and not the grid. The arguments are the child's index
        // from 0 and the group's number from 1.
        d.data.setTick(0, 1, true);
        d.data.setTick(1, 1, true);
        ASSERT_TRUE(d.SaveTwins());
    }
    // Two rows show that the second family's group 1 got its own key and did not replace the first
    // family's.
    EXPECT_EQ(count(QStringLiteral("TWINS")), 2);

    // Reopened: "Группа 1" with both ticks, the type kept.
    TfmTwins again;
    again.load(firstKid);
    ASSERT_EQ(again.data.groups.size(), 1u);
    EXPECT_EQ(again.data.groups[0].typeId, 1);
    EXPECT_EQ(again.grdTwins->item(0, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(again.grdTwins->item(1, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(again.grdTwins->item(2, 1)->checkState(), Qt::Unchecked);
}

TEST_F(TwinsTest, GroupRulesAddDeleteAndOneGroupPerChild)
{
    TwinsData d;
    d.load(firstKid);
    ASSERT_TRUE(d.addGroup());
    ASSERT_TRUE(d.addGroup());
    // One loaded group and two added ones make three: child 0 goes into group 1, child 1 into
    // group 2, children 2 and 3 into group 3.
    d.setTick(0, 1, true);
    d.setTick(1, 2, true);
    d.setTick(2, 3, true);
    d.setTick(3, 3, true);
    // A child ticked in group 1 cannot be ticked in group 2.
    EXPECT_FALSE(d.setTick(0, 2, true));
    EXPECT_EQ(d.children[0].group, 1);
    // Deleting group 2 moves group 3's ticks down.
    d.deleteGroup(1);
    // deleteGroup takes an index, so 1 removed group 2. Old group 3 is now number 2, child 1 falls
    // back to 0 (no group), and children 2 and 3 go from 3 to 2.
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(d.groups[1].number, 2);
    EXPECT_EQ(d.children[1].group, 0);
    EXPECT_EQ(d.children[2].group, 2);
    EXPECT_EQ(d.children[3].group, 2);
    EXPECT_TRUE(d.addGroup());
    // The new group takes number 3 again and must start empty; a tick not moved down by the
    // deletion would show up in it.
    EXPECT_EQ(std::count_if(d.children.begin(), d.children.end(), [](const auto& c) { return c.group == 3; }), 0);
    // No tenth group.
    while (d.groups.size() < 9)
        ASSERT_TRUE(d.addGroup());
    EXPECT_FALSE(d.addGroup());
}

// ---- find ----

TEST_F(SmallDialogsTest, FindByNamePrefixesAndSteps)
{
    auto add = [this](const char* surname) {
        exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, IS_LIFE) VALUES ('M', ?, ?, 1)"),
             {{{}, QString::fromUtf8(surname)}, {{}, QString::fromUtf8(surname)}});
        return static_cast<int>(conn().lastInsertId());
    };
    // The first three surnames begin with the searched letters in different cases. The fourth has
    // them only in the middle, so a search for any substring would find one person too many.
    const int a = add("Иванов");
    const int b = add("ИВАНОВА");
    const int c = add("ивашкин");
    add("Сиваков");
    add("Петров");
    PersonFind::Criteria crit;
    crit.lastName = QStringLiteral("ива");
    QSet<int> found;
    for (const auto& m : PersonFind::findAll(crit))
        found << m.persId;
    EXPECT_EQ(found, (QSet<int>{a, b, c}));

    QList<int> located;
    // The handler holds a reference to the local list, so it must be taken out before the test
    // returns.
    editorServices().locatePerson = [&](int id) {
        located << id;
        return true;
    };
    TfmFind w;
    w.edLastName->setText(QStringLiteral("ива"));
    for (int i = 0; i < 5; ++i)
        w.bnFindNext->click();
    // The expected order is taken from findAll itself, so the test does not depend on how matches
    // are sorted.
    const QList<int> order = [&] {
        QList<int> o;
        for (const auto& m : PersonFind::findAll(crit))
            o << m.persId;
        return o;
    }();
    ASSERT_EQ(order.size(), 3);
    // Five clicks on three matches: the fourth stays on the last one, and the fifth wraps round to
    // the first.
    EXPECT_EQ(located, (QList<int>{order[0], order[1], order[2], order[2], order[0]}));
    // A change of the criteria restarts at the first match.
    located.clear();
    // Moves on to the second match, so that a restart after the change can be told from staying in
    // place.
    w.bnFindNext->click();
    w.edLastName->setText(QStringLiteral("иван"));
    w.bnFindNext->click();
    EXPECT_EQ(located.last(), PersonFind::findAll({QStringLiteral("иван"), {}, {}, {}}).first().persId);
    w.bnFindAllClick();
    // The longer prefix drops the third surname and leaves two rows.
    EXPECT_EQ(w.grdResultSearch->rowCount(), 2);
    editorServices().locatePerson = {};
}

} // namespace
} // namespace kl::test
