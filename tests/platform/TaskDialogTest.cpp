#include "platform/core/Error.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::ui;

namespace {

Task duplicateQuestion()
{
    Task t;
    t.caption = QStringLiteral("Warning");
    t.title = QStringLiteral("Duplicate entries found");
    t.text = QStringLiteral("There are already 2 people in the database with the same name. "
                            "Are you sure you want to add a new person?");
    t.buttons = Button::Yes | Button::No | Button::Cancel;
    t.defaultButton = Button::Cancel;
    t.icon = Icon::Warning;
    t.expandCaption = QStringLiteral("Show found persons");
    t.expandedText = QStringLiteral("● <b>Иванов</b> Пётр\n● Иванов Пётр (1900)\n");
    return t;
}

} // namespace

TEST(TaskDialog, ScriptedAnswersInOrderAndRecordsTheQuestions)
{
    ScriptedTaskDialogs script;
    script.answer(Button::No);
    script.answer(Button::Yes);
    EXPECT_EQ(taskDialog(duplicateQuestion()), Button::No);
    EXPECT_EQ(taskDialog(duplicateQuestion()), Button::Yes);
    ASSERT_EQ(script.askedTasks().size(), 2u);
    EXPECT_EQ(script.askedTasks()[0].defaultButton, Button::Cancel);
    EXPECT_EQ(script.pending(), 0);
    // no answer left: the question raises instead of waiting for a user
    EXPECT_THROW(taskDialog(duplicateQuestion()), Error);
}

TEST(TaskDialog, WindowShowsButtonsDefaultAndExpandableTextAsPlainText)
{
    ScriptedModals modals;
    bool checked = false;
    modals.push([&](QDialog& d) -> int {
        auto& w = dynamic_cast<TaskDialogWindow&>(d);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Warning"));
        if (!w.button(Button::Yes) || !w.button(Button::No) || !w.button(Button::Cancel) || !w.expandButton()) {
            ADD_FAILURE() << "missing buttons";
            return 0;
        }
        EXPECT_EQ(w.button(Button::Ok), nullptr);
        EXPECT_EQ(w.button(Button::Yes)->text(), QStringLiteral("Да"));
        EXPECT_EQ(w.button(Button::No)->text(), QStringLiteral("Нет"));
        EXPECT_TRUE(w.button(Button::Cancel)->isDefault());
        EXPECT_FALSE(w.button(Button::Yes)->isDefault());
        EXPECT_EQ(w.expandButton()->text(), QStringLiteral("Show found persons"));
        w.show();
        EXPECT_FALSE(w.expandedLabel()->isVisible());
        w.expandButton()->click();
        EXPECT_TRUE(w.expandedLabel()->isVisible());
        EXPECT_EQ(w.expandedLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(w.expandedLabel()->text().contains(QStringLiteral("<b>Иванов</b>")));
        w.expandButton()->click();
        EXPECT_FALSE(w.expandedLabel()->isVisible());
        w.button(Button::No)->click();
        checked = true;
        return w.result();
    });
    Task russian = duplicateQuestion();
    russian.buttonTexts = {{Button::Yes, QStringLiteral("Да")}, {Button::No, QStringLiteral("Нет")}};
    EXPECT_EQ(taskDialog(russian), Button::No);
    EXPECT_TRUE(checked);
}

TEST(TaskDialog, CloseAnswersCancelOnlyWhenCancellable)
{
    struct {
        bool cancellable;
        bool closes;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        Task t = duplicateQuestion();
        t.expandedText.clear();
        t.buttons = Button::Yes | Button::No;
        t.defaultButton = Button::None;
        t.cancellable = c.cancellable;
        ScriptedModals modals;
        modals.push([&](QDialog& d) -> int {
            auto& w = dynamic_cast<TaskDialogWindow&>(d);
            EXPECT_EQ(w.expandButton(), nullptr);
            // without a chosen default the first button takes Enter
            EXPECT_TRUE(w.button(Button::Yes)->isDefault());
            w.show();
            w.reject();
            EXPECT_EQ(w.isVisible(), !c.closes);
            if (!c.closes)
                w.button(Button::Yes)->click();
            return w.result();
        });
        EXPECT_EQ(taskDialog(t), c.closes ? Button::Cancel : Button::Yes);
    }
}
