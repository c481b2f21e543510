// The rewards page's main path in the real main window with the real editors.
#include "../mainwindow/MainWindowEnv.h"

#include "database/TdmMain.h"
#include "editors/DeleteRecords.h"
#include "editors/ReferenceRecords.h"
#include "editors/events/ShowEvenPers.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/reference/TfmReward.h"
#include "editors/search/TfmSearch.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalRunner.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Takes one reward from creation to deletion, each step using the rows the step before left
// behind. Answers to dialogs are queued before the command that opens them, so an order changed
// here would hand a script to the wrong dialog.
TEST(ReferencePagesDrive, RewardCreatedUsedRefusedAndDeleted)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int project = env.addProject(QStringLiteral("Awards"));
    {
        // The inner block ends this connection's life before env.start() brings up the main window
        // on the same project file. Person 77 is the one the pick dialog selects further down.
        db::Connection c;
        c.open(env.projectFile(project));
        c.exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE) "
                              "VALUES (77, 'M', 'Orlov Pavel', 'Orlov', 'Pavel', 0)"));
    }
    // The hooks are process-wide state that the main window calls to open editors. They are set
    // before the window starts and put back to an empty EditorHost at the end.
    EditorHost& h = mainHooks().editors;
    h.ShowReward = [](int mode, int& id) { return ShowReward(mode == 1, id); };
    h.DeleteReward = [](int id) { return DeleteReward(id); };
    // The hook and the function take their arguments in different orders: the hook passes id,
    // value, dict, and ShowEvenPers wants dict, value, id. All are ints, so a mix-up would still
    // compile.
    h.ShowEvenPers = [](int mode, int type, int mainPerson, int& id, int value, int dict) {
        return ShowEvenPers(mode, type, mainPerson, dict, value, id);
    };
    h.DeleteEvenPers = [](int id, bool own) { return DeleteEvenPers(id, own); };
    TfmMain* w = env.start();
    ASSERT_TRUE(w);
    w->openFromRecent(project);
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(ReferencePage::kReward);
    ReferencePage* page = w->referPage;
    db::Query* rewards = dmMain->qryReward;
    // A baseline rather than zero, since the project may already hold rewards; later counts are
    // compared as before and before + 1.
    const int before = rewards->recordCount();

    // New reward: name and kind, OK; the grid stands on it.
    modals.push([](QDialog& d) {
        auto& r = static_cast<TfmReward&>(d);
        r.edRewardName->setText(QStringLiteral("Order of Glory"));
        r.cbKind->setCurrentIndex(r.cbKind->findData(1));
        r.bnOk->click();
        return r.result();
    });
    w->action(QStringLiteral("bnNewRefer"))->trigger();
    // Nothing pending means the reward editor really opened and took its script.
    EXPECT_EQ(modals.pending(), 0);
    ASSERT_EQ(rewards->recordCount(), before + 1);
    EXPECT_EQ(rewards->fieldByName(QStringLiteral("REWARD_NAME")).asString(), QStringLiteral("Order of Glory"));
    const int rewardId = rewards->fieldByName(QStringLiteral("REWARD_ID")).asInteger();
    EXPECT_EQ(page->grdReward->currentIndex().row(), rewards->recNo());

    // An event naming it, with a participant picked in the pick dialog.
    ASSERT_EQ(page->pmNewEvenRefer->actions().size(), 2);
    // findChild sees only children of the menu. An action may be shown in a menu and belong to
    // another object, so the loop below also looks through the menu's own action list.
    QAction* item = page->pmNewEvenRefer->findChild<QAction*>(QStringLiteral("pmNewEvenRefer39"));
    if (!item)
        for (QAction* a : page->pmNewEvenRefer->actions())
            if (a->objectName() == QStringLiteral("pmNewEvenRefer39"))
                item = a;
    ASSERT_TRUE(item);
    // The event editor's script queues the pick dialog's script itself, just before the button
    // click that opens it, so the two dialogs run nested.
    modals.push([&modals](QDialog& d) {
        auto& e = static_cast<TfmEvenPers&>(d);
        modals.push([](QDialog& s) {
            auto& search = static_cast<TfmSearch&>(s);
            search.selectKey(77);
            search.accept();
            return search.result();
        });
        e.edMainMemberPropertiesButtonClick(1);
        EXPECT_EQ(e.edMainMember1->text(), QStringLiteral("Orlov Pavel"));
        e.bnOk->click();
        return e.result();
    });
    item->trigger();
    EXPECT_EQ(modals.pending(), 0);
    db::Query* events = dmMain->qryRewardEven;
    ASSERT_EQ(events->recordCount(), 1);
    EXPECT_EQ(events->fieldByName(QStringLiteral("PERS_ID")).asInteger(), 77);
    EXPECT_EQ(events->fieldByName(QStringLiteral("EVEN_TYPE_ID")).asInteger(), 39);
    EXPECT_EQ(page->sheet(ReferencePage::kReward).evenGrid->model()->rowCount(), 1);
    const int eventId = events->fieldByName(QStringLiteral("PERS_EVEN_ID")).asInteger();

    // The reward is in use: the delete is refused with the reward's text.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    env.dialogs.answer(ui::Button::Ok);
    w->action(QStringLiteral("bnDelRefer"))->trigger();
    // Two boxes: the question answered Yes, then the refusal answered Ok.
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("Are you sure you want to delete the \"Order of Glory\" reward ?"));
    EXPECT_EQ(env.dialogs.asked()[1].text,
              QStringLiteral("This reward cannot be deleted because it is already used in created events"));
    EXPECT_EQ(env.dialogs.asked()[1].caption, QStringLiteral("Warning"));
    EXPECT_EQ(rewards->recordCount(), before + 1);

    // Without the event the same command removes the reward; the next row is current.
    env.tasks.answer(ui::Button::Yes);
    page->commands().bnDelEvenReferClick();
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"),
                                           {{{}, eventId}}).toInt(), 0);
    EXPECT_EQ(events->recordCount(), 0);
    // Taken before the delete, to work out where the grid should stand after it.
    const int row = page->grdReward->currentIndex().row();
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    w->action(QStringLiteral("bnDelRefer"))->trigger();
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(rewards->recordCount(), before);
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT COUNT(*) FROM REWARD WHERE REWARD_ID = ?"),
                                           {{{}, rewardId}}).toInt(), 0);
    // The row number stays, so the next reward moves under it, unless the last row went. With
    // before = 4 and the reward at row 4, min(4, 3) gives 3, the new last row.
    EXPECT_EQ(page->grdReward->currentIndex().row(), std::min(row, before - 1));
    mainHooks().editors = EditorHost{};
    env.close();
}

} // namespace
} // namespace kl::test
