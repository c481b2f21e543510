// The category name dialog.
#include "MainWindowEnv.h"

#include "mainwindow/TfmCategory.h"
#include "platform/ui/ModalRunner.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

// Blanks count only for the check: "   " is refused like an empty name, yet " a " comes back with
// both of its blanks instead of being trimmed.
TEST(CategoryName, OnlyANameBeyondBlanksIsConfirmedAndComesBackAsTyped)
{
    MainWindowEnv env;
    struct Case {
        const char* typed;
        bool accepted;
    };
    for (const Case c : {Case{"", false}, Case{"   ", false}, Case{" a ", true}, Case{"Cousins", true}}) {
        SCOPED_TRACE(c.typed);
        ui::ScriptedModals modals;
        bool errorShown = false;
        QString hint;
        // The error state and the hint are copied out while the dialog is there to be read, since
        // askCategoryName returns only the name.
        modals.push([&](QDialog& dlg) {
            auto& d = static_cast<TfmCategory&>(dlg);
            d.show();
            d.edCatName->setText(QString::fromUtf8(c.typed));
            d.bnOk->click();
            errorShown = d.nameInError();
            hint = d.edCatName->toolTip();
            // A refused name leaves the dialog open, so it has no final result yet; Rejected then
            // ends the call without a name.
            const int result = d.isVisible() ? int(QDialog::Rejected) : d.result();
            d.hide();
            return result;
        });
        const auto name = askCategoryName(QStringLiteral("New folder"), QStringLiteral("Folder name"));
        EXPECT_EQ(name.has_value(), c.accepted);
        EXPECT_EQ(errorShown, !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*name, QString::fromUtf8(c.typed));
        } else {
            EXPECT_EQ(hint, QStringLiteral("Please enter a value"));
        }
    }
    // A refusal is shown on the edit itself, never through a message box.
    EXPECT_TRUE(env.dialogs.asked().empty());
}

TEST(CategoryName, CancelClosesSilentlyAndThePlacementIsKept)
{
    MainWindowEnv env;
    {
        // The inner scope ends the first dialog before the registry is read and a second one is
        // made.
        TfmCategory d;
        d.setWindowTitle(QStringLiteral("New Category"));
        d.show();
        d.move(123, 77);
        d.bnCancel->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.nameInError());
    }
    EXPECT_TRUE(env.dialogs.asked().empty());
    // The position is stored although the dialog was cancelled.
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmCategory"), QStringLiteral("Left")).toInt(), 123);
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmCategory"), QStringLiteral("Top")).toInt(), 77);
    TfmCategory again;
    again.show();
    EXPECT_EQ(again.pos(), QPoint(123, 77));
    again.reject();
}
