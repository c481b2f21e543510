#pragma once
// The Import command's wizard as a main-window test runs it through its hook.

#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "exchange/ui/TfmImportNew.h"
#include "mainwindow/MainHooks.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kl::test {

// Loads `ged` into a new project (or, with `intoOpen`, into the open one)
// and asks for the project to be opened, as the user does in the wizard.
inline MainHooks::ImportOutcome runImportWizard(const MainWindowEnv& env, const QString& ged, bool intoOpen = false)
{
    ImportEnv ie;
    ie.master = &dmMain->ADOConnectionM;
    ie.templateDir = env.programDir();
    ie.localeId = 1033;
    TfmImportNew w(ie);
    w.start();
    w.edFileName->setText(ged);
    EXPECT_TRUE(w.goNext());
    if (intoOpen) {
        w.rbOpenProject->setChecked(true);
        w.rbNewProjectClick();
        for (int i = 0; i < w.tlOpenProject->topLevelItemCount(); ++i)
            if (w.tlOpenProject->topLevelItem(i)->text(4).toInt() == mainState().fProjectID)
                w.tlOpenProject->setCurrentItem(w.tlOpenProject->topLevelItem(i));
    }
    EXPECT_TRUE(w.goNext());
    w.goNext();
    w.waitForRun();
    w.cbOpenProject->setChecked(true);
    return MainHooks::ImportOutcome{w.TargetProjectID > 0 ? w.TargetProjectID : -1, w.cbOpenProject->isChecked()};
}

} // namespace kl::test
