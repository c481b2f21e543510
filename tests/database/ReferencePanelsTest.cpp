// The reference-book handlers and the changes the reference pages make.
#include "support/DmTestProject.h"

#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/datasets/DatasetTexts.h"
#include "database/panels/ReferenceData.h"
#include "database/panels/ReferencePanels.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"

#include <QBuffer>
#include <QImage>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// What the handlers write, recorded.
class RecordingView : public MainView {
public:
    void setNavGroupCaption(NavGroup group, const QString& caption) override
    {
        // Captions of other groups are dropped, so a handler that touches them does not disturb
        // the recorded one.
        if (group == NavGroup::Todo)
            todoCaption = caption;
    }
    int persEvenColumnSet() const override { return 0; }
    void setRewardImage(const QByteArray&) override {}
    // Keeps the last bytes and fallback flag per control, so a test can tell an intentionally
    // empty picture from a request for the default one.
    void setReferencePicture(RefPicture control, const QByteArray& bytes, bool fallback) override
    {
        pictures[static_cast<int>(control)] = {bytes, fallback};
    }
    void setBattleCommands(const BattleCommands& c) override
    {
        battle = c;
        // Counts calls as well as storing the values, because a rebuild with equal values would
        // otherwise go unnoticed.
        ++battleCalls;
    }
    void setHeaderText(const QString& text) override { header = text; }

    QString todoCaption;
    // Starts with a non-empty text so that a handler setting an empty header can be told from one
    // that sets nothing.
    QString header = QStringLiteral("unchanged");
    QMap<int, QPair<QByteArray, bool>> pictures;
    BattleCommands battle;
    int battleCalls = 0;
};

// Registers a recording view as the main view, so what the handlers would show can be read from
// its fields.
class ReferencePanelsTest : public DmTestProject {
public:
    void SetUp() override
    {
        // The base fixture comes first, so the project is set up by the time the view can receive
        // calls.
        DmTestProject::SetUp();
        setMainView(&view);
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is torn down and destroyed.
        setMainView(nullptr);
        DmTestProject::TearDown();
    }
    // Encodes a small red square in memory. The pixels are filled explicitly because a new QImage
    // is uninitialized, and equal bytes on every call are needed for comparing a stored picture
    // with a fresh one.
    static QByteArray png()
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    }
    RecordingView view;
};

TEST_F(ReferencePanelsTest, ChurchEventsListNamesOnlyTheChurchFieldsEvents)
{
    exec(QStringLiteral("INSERT INTO CHURCH (CHURCH_ID, CHURCH_NAME) VALUES (12, 'Троицкая')"));
    const int p = addPerson(QStringLiteral("Иванов"));
    // A church value, and the same number under a reward field.
    for (const auto& [event, type, field] : {std::tuple{901, 32, 232}, std::tuple{902, 39, 83}}) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID) VALUES (?, ?, ?)"),
             {{{}, event}, {{}, type}, {{}, p}});
        // Both events store the number 12; they differ in the field it belongs to, 232 or 83.
        // Matching on the number alone would list 902 as well.
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, 12)"),
             {{{}, event}, {{}, field}});
    }
    dm->qryChurch->open();
    ASSERT_TRUE(dm->qryChurch->locate(QStringLiteral("CHURCH_ID"), 12));
    dsChurchDataChange(*dm);
    // The handler rewrites the line at index 16 of the list's SQL with the current key; the rest
    // of the query stays as it is.
    EXPECT_EQ(dm->qryChurchEven->line(16), QStringLiteral("PEV.VALUE_NUMBER = 12"));
    ASSERT_EQ(dm->qryChurchEven->recordCount(), 1);
    EXPECT_EQ(dm->qryChurchEven->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger(), 901);
    // No picture: the default one.
    EXPECT_TRUE(view.pictures.value(static_cast<int>(MainView::RefPicture::Church)).first.isEmpty());
    EXPECT_TRUE(view.pictures.value(static_cast<int>(MainView::RefPicture::Church)).second);
}

TEST_F(ReferencePanelsTest, EventsListLooksTheValueUpByItsIndex)
{
    QString sql = datasets::qryRefEvenText(1);
    QStringList lines = sql.split(QLatin1Char('\n'));
    // Puts the value condition at index 16, the same place the handlers write it, so the plan is
    // that of the query really run.
    lines[16] = refEvenValueLine(3);
    auto st = conn().prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + lines.join(QLatin1Char('\n')));
    QStringList plan;
    // Column 3 of SQLite's EXPLAIN QUERY PLAN output is the readable detail, which names the index
    // used by each step.
    while (st->step())
        plan << st->text(3);
    EXPECT_TRUE(plan.join(QLatin1Char('|')).contains(QStringLiteral("IX_PERS_EVEN_VALUE_VALUE_NUMBER"))) << plan.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReferencePanelsTest, RewardWithoutBarAndEmptyBooks)
{
    // Updates every reward, so the test does not depend on which row is current after the open.
    exec(QStringLiteral("UPDATE REWARD SET FOTO_REWARD = ?, FOTO_PLANK = NULL"), {{{}, png()}});
    dm->qryReward->open();
    dsRewardDataChange(*dm);
    const auto reward = view.pictures.value(static_cast<int>(MainView::RefPicture::Reward));
    const auto bar = view.pictures.value(static_cast<int>(MainView::RefPicture::RewardPlank));
    EXPECT_EQ(reward.first, png());
    EXPECT_TRUE(bar.first.isEmpty());
    EXPECT_FALSE(bar.second); // an empty bar, not a default picture
    EXPECT_TRUE(dm->qryRewardEven->active());

    // An empty cemetery book: the default picture, the events list untouched.
    exec(QStringLiteral("DELETE FROM CEMETERY"));
    dm->qryCemetery->open();
    // Remembers the condition line, since with no current cemetery there is no key to put in it.
    const QString before = dm->qryCemeteryEven->line(16);
    dsCemeteryDataChange(*dm);
    EXPECT_TRUE(view.pictures.value(static_cast<int>(MainView::RefPicture::Cemetery)).second);
    EXPECT_EQ(dm->qryCemeteryEven->line(16), before);
    // The events query must also stay closed; opening it would run it with a condition that
    // belongs to no row.
    EXPECT_FALSE(dm->qryCemeteryEven->active());
}

TEST_F(ReferencePanelsTest, BattleCommandsNameTheParentAndTheBattleOnce)
{
    dm->qryBattle->open();
    // A null caption means that the case does not check that caption.
    struct Case {
        int battle;
        const char* caption1;
        int tag1;
        const char* caption2;
    };
    // Battle 1 has no parent, so the first command stays general with tag 0, and the second names
    // battle 1 itself. Battle 2 lies under 1, so its first command names the parent and carries
    // tag 1. Battle 9 lies under 8; just its tags are checked.
    const Case cases[] = {
        {1, "Create a battle included in ...", 0, "Create a battle included in Великая Отечественная война"},
        {2, "Create a battle included in Великая Отечественная война", 1, nullptr},
        {9, nullptr, 8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battle);
        ASSERT_TRUE(dm->qryBattle->locate(QStringLiteral("BATTLE_ID"), c.battle));
        dsBattleDataChange(*dm);
        // newReferTag and tag2 both carry the current battle, while tag1 carries its parent.
        EXPECT_EQ(view.battle.newReferTag, c.battle);
        EXPECT_EQ(view.battle.tag1, c.tag1);
        EXPECT_EQ(view.battle.tag2, c.battle);
        if (c.caption1) {
            EXPECT_EQ(view.battle.caption1, QString::fromUtf8(c.caption1));
        }
        if (c.caption2) {
            EXPECT_EQ(view.battle.caption2, QString::fromUtf8(c.caption2));
        }
        // This parameter also serves as the memory of which battle the commands were last built
        // for, as the steps after the loop rely on.
        EXPECT_EQ(dm->qryBattleDoc->param(QStringLiteral("BATTLE_ID")).toInt(), c.battle);
    }
    // The same battle again is not rebuilt; a nulled parameter forces it.
    const int calls = view.battleCalls;
    dsBattleDataChange(*dm);
    EXPECT_EQ(view.battleCalls, calls);
    dm->qryBattleDoc->setParam(QStringLiteral("BATTLE_ID"), QVariant());
    dsBattleDataChange(*dm);
    EXPECT_EQ(view.battleCalls, calls + 1);
    // A parent without a name keeps the caption as it stood.
    exec(QStringLiteral("UPDATE BATTLE SET BATTLE_NAME = NULL WHERE BATTLE_ID = 8"));
    // The loop ended on battle 9, whose parent is 8. The list is read again so that it can show
    // the missing name.
    dm->qryBattle->reopen(QStringLiteral("BATTLE_ID"));
    // Needed because battle 9 was already handled; without it the handler would skip the rebuild
    // and keepCaption1 would not be set.
    dm->qryBattleDoc->setParam(QStringLiteral("BATTLE_ID"), QVariant());
    dsBattleDataChange(*dm);
    EXPECT_TRUE(view.battle.keepCaption1);
}

TEST_F(ReferencePanelsTest, TaskCountAndEmptyHeader)
{
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("INSERT INTO TASK (SUBJECT) VALUES ('t')"));
    dm->qryTask->open();
    dsTaskDataChange(*dm);
    EXPECT_EQ(view.todoCaption, QStringLiteral("Task list (3)"));
    EXPECT_TRUE(view.header.isEmpty());
}

TEST_F(ReferencePanelsTest, CategoryConditionTakesTheSubtreeAsIntegersOnly)
{
    // A tree as the category view shows it: name, id.
    QStandardItemModel tree;
    // One row is a name in column 0 and an id in column 1. Children hang from the column 0 item,
    // and the model takes ownership of the items once their row is attached.
    auto node = [](const QString& name, const QString& id) {
        return QList<QStandardItem*>{new QStandardItem(name), new QStandardItem(id)};
    };
    auto root = node(QStringLiteral("Events"), QStringLiteral("1"));
    tree.appendRow(root);
    auto punish = node(QStringLiteral("Punishments"), QStringLiteral("15"));
    root[0]->appendRow(punish);
    auto criminal = node(QStringLiteral("Criminal"), QStringLiteral("16"));
    punish[0]->appendRow(criminal);
    criminal[0]->appendRow(node(QStringLiteral("Theft"), QStringLiteral("19")));
    punish[0]->appendRow(node(QStringLiteral("Odd"), QStringLiteral("17); DROP TABLE PERS; --")));
    punish[0]->appendRow(node(QStringLiteral("Repressions"), QStringLiteral("18")));
    // The root stands for all categories, so its condition is true for every row instead of a list
    // of ids.
    EXPECT_EQ(eventCategoryCondition(tree, root[0]->index(), 1), QStringLiteral("(0 = 0)"));
    // The node comes first, then its descendants depth first: 15, 16, 19, 18. The id text that is
    // no integer is left out, so it does not reach the SQL.
    EXPECT_EQ(eventCategoryCondition(tree, punish[0]->index(), 1), QStringLiteral("(ET.EVEN_CAT_ID IN (15,16,19,18))"));
    // Without a selected node there is no condition at all.
    EXPECT_EQ(eventCategoryCondition(tree, QModelIndex(), 1), QString());
    QString list;
    // The helper itself appends id texts as they stand, each followed by a comma, and omits the
    // starting node. Dropping non-integers is therefore the job of eventCategoryCondition, and the
    // raw list must not be put into SQL directly.
    AppendChildCategoryIds(tree, punish[0]->index(), list, 1);
    EXPECT_EQ(list, QStringLiteral("16,19,17); DROP TABLE PERS; --,18,"));
}

TEST_F(ReferencePanelsTest, MovesRefuseLoopsAndDamagedTreesEnd)
{
    db::Connection& c = conn();
    // A battle can go neither under itself nor under one of its own sub-battles, as that would cut
    // the loop off from the top level.
    EXPECT_FALSE(refdata::moveBattle(c, 1, 1));
    EXPECT_FALSE(refdata::moveBattle(c, 1, 3)); // a sub-battle of 1
    EXPECT_TRUE(refdata::moveBattle(c, 9, 6));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM BATTLE WHERE BATTLE_ID = 9")).toInt(), 6);
    // Parent 0 puts the battle back at the top level.
    EXPECT_TRUE(refdata::moveBattle(c, 9, 0));
    EXPECT_FALSE(refdata::moveEventCategory(c, 1, 5));
    EXPECT_FALSE(refdata::moveEventCategory(c, 15, 16));
    EXPECT_TRUE(refdata::moveEventCategory(c, 16, 13));

    // A damaged project whose categories form a loop: the walk ends.
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (50, 51, 'a')"));
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (51, 50, 'b')"));
    exec(QStringLiteral("INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (52, 52, 'self')"));
    // 50 leads to 51 and 51 back to 50, so the walk must remember what it has visited. Sets are
    // compared because the order does not matter here.
    const QList<int> loop = refdata::categorySubtree(c, 50);
    EXPECT_EQ(QSet<int>(loop.begin(), loop.end()), (QSet<int>{50, 51}));
    // A category that is its own parent is listed once, not twice.
    EXPECT_EQ(refdata::categorySubtree(c, 52), QList<int>{52});
    // Asked before deleting: neither category of the loop has event types attached.
    EXPECT_FALSE(refdata::categoriesHaveTypes(c, loop));
    refdata::deleteCategories(c, loop);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM EVEN_CAT WHERE EVEN_CAT_ID IN (50, 51)")).toInt(), 0);

    // The event-add types of a dictionary, in the query's order.
    const auto rewards = refdata::eventTypesForDictionary(c, 1);
    // Asserted, not merely expected, because the next line reads the first element.
    ASSERT_EQ(rewards.size(), 2);
    EXPECT_EQ(rewards[0].first, 13);
    EXPECT_EQ(refdata::eventTypesForDictionary(c, 99).size(), 0);
}

} // namespace
} // namespace kl::test
