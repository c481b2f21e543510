// The backstage's Copy and Merge buttons in the real main window: a copy of
// chosen family lines is listed and opened, a merge of two projects into a
// new one is listed and opened with the persons of both.
#include "MainWindowEnv.h"

#include "common/MainState.h"
#include "database/TdmMain.h"
#include "exchange/ui/CopyProblemsDialog.h"
#include "exchange/ui/TfmCopyProject.h"
#include "exchange/ui/TfmMergeProject.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/backstage/Backstage.h"
#include "platform/db/Connection.h"
#include "platform/ui/ModalRunner.h"
#include "support/CopyFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

bool listed(TfmMain* w, int id)
{
    for (int i = 0; i < w->backstage->galleryAll->count(); ++i)
        if (w->backstage->galleryAll->item(i)->data(Qt::UserRole).toInt() == id)
            return true;
    return false;
}

// The copy fixture's project listed in the master database as "Tree" (a
// Russian project of five persons); its key.
int listTree(const MainWindowEnv& env, const test::CopySource& tree)
{
    db::Connection m;
    m.open(env.masterPath());
    m.exec(QStringLiteral("INSERT INTO PROJ (PROJ_NAME, FILE_NAME, DOC_PATH, NOTES, LANG_ID, IS_EXAMPLE, GROUP_ID, "
                          "PERS_COUNT, CREATE_DATE) VALUES ('Tree', ?, ?, 'the fixture', 1, 0, 0, 5, "
                          "'2024-03-07T10:00:00')"),
           {{{}, tree.database}, {{}, tree.documents}});
    return static_cast<int>(m.lastInsertId());
}

// The outcome of a copy or merge is the problem list when records were left
// out, else a message: both are answered with OK, the "open" box as given.
void answerOutcome(MainWindowEnv& env, ui::ScriptedModals& modals, bool open = false)
{
    env.tasks.answer(ui::Button::Ok, open);
    modals.push([open](QDialog& dialog) {
        if (auto* list = dynamic_cast<CopyProblemsDialog*>(&dialog); list && list->cbVerification)
            list->cbVerification->setChecked(open);
        return int(QDialog::Accepted);
    });
}

} // namespace

TEST(CopyFromMainWindow, CopyAndMergeAreListedAndOpened)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int plain = env.addProject(QStringLiteral("Plain"), QString(), 2);
    const test::CopySource tree = test::makeCopySource(env.dataDir() + QStringLiteral("tree"), QStringLiteral("Tree"));
    const int treeId = listTree(env, tree);
    mainHooks().showCopyProject = nullptr;
    mainHooks().showMergeProject = nullptr;
    TfmMain* w = env.start();
    auto button = [&](const char* name) { return w->backstage->findChild<QPushButton*>(QString::fromLatin1(name)); };
    ASSERT_NE(button("bnCopyProjects"), nullptr);
    EXPECT_FALSE(button("bnCopyProjects")->isEnabled());
    EXPECT_FALSE(button("bnMergeProjects")->isEnabled());

    mainHooks().showCopyProject = [&](QWidget* parent, int source) {
        CopyEnv ce{&dmMain->ADOConnectionM, env.programDir(), 1033};
        TfmCopyProject d(ce, parent);
        d.start();
        // The project highlighted in the gallery is the copy's source.
        EXPECT_EQ(source, treeId);
        d.chooseSource(source);
        EXPECT_EQ(d.cbProject->currentText(), QStringLiteral("Tree"));
        EXPECT_EQ(d.SourceProjId, treeId);
        EXPECT_FALSE(d.edProjName->text().isEmpty());
        d.rbType2->setChecked(true);
        d.tick(d.grdDyna, tree.id.at("lineA"));
        answerOutcome(env, modals, true);
        EXPECT_TRUE(d.RunCopy());
        d.waitForRun();
        return MainHooks::CopyOutcome{d.NewProjId, d.NewProjId > 0, d.OpenCopy};
    };
    mainHooks().showMergeProject = [&](QWidget* parent) {
        MergeEnv me{&dmMain->ADOConnectionM, env.programDir(), 1033};
        TfmMergeProject m(me, parent);
        m.start();
        m.fillProjects();
        m.tick(plain);
        m.tick(treeId);
        m.chooseTarget(0);
        m.edProjectName->setText(QStringLiteral("Both"));
        m.cbProjectLang->setCurrentIndex(m.cbProjectLang->findData(2));
        m.edProjectFile->setText(env.dataDir() + QStringLiteral("Both.kldb"));
        m.edProjectDocFolder->setText(env.dataDir() + QStringLiteral("Both_files"));
        m.cbOpenMode->setChecked(true);
        answerOutcome(env, modals);
        EXPECT_TRUE(m.RunMerge());
        m.waitForRun();
        return MainHooks::CopyOutcome{m.TargetProjId, m.NewTarget, m.cbOpenMode->isChecked()};
    };
    w->showBackstage();
    w->backstage->setCurrentTab(Backstage::tabOpen);
    w->backstage->checkLocation(Backstage::locAll);
    ASSERT_TRUE(button("bnCopyProjects")->isEnabled());
    ASSERT_TRUE(button("bnMergeProjects")->isEnabled());
    for (int i = 0; i < w->backstage->galleryAll->count(); ++i)
        if (w->backstage->galleryAll->item(i)->data(Qt::UserRole).toInt() == treeId)
            w->backstage->galleryAll->setCurrentRow(i);
    ASSERT_EQ(w->backstage->highlightedProject(), treeId);

    button("bnCopyProjects")->click();
    const int copyId = mainState().fProjectID;
    ASSERT_GT(copyId, 0);
    EXPECT_NE(copyId, treeId);
    EXPECT_TRUE(listed(w, copyId));
    EXPECT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
    EXPECT_EQ(w->persModel->rowCount(), 3); // line A: John, Paul, Anna

    w->showBackstage();
    w->backstage->setCurrentTab(Backstage::tabOpen);
    button("bnMergeProjects")->click();
    const int mergedId = mainState().fProjectID;
    ASSERT_GT(mergedId, 0);
    EXPECT_NE(mergedId, copyId);
    EXPECT_TRUE(listed(w, mergedId));
    EXPECT_EQ(w->persModel->rowCount(), 2 + 5);

    mainHooks().showCopyProject = nullptr;
    mainHooks().showMergeProject = nullptr;
    env.close();
}

TEST(CopyFromMainWindow, MergeIntoTheOpenProjectReopensItWithItsDates)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int plain = env.addProject(QStringLiteral("Plain"), QString(), 2);
    const test::CopySource tree = test::makeCopySource(env.dataDir() + QStringLiteral("tree"), QStringLiteral("Tree"));
    const int treeId = listTree(env, tree);
    mainHooks().showMergeProject = [&](QWidget* parent) {
        MergeEnv me{&dmMain->ADOConnectionM, env.programDir(), 1033};
        TfmMergeProject m(me, parent);
        m.start();
        m.fillProjects();
        m.tick(plain);
        m.tick(treeId);
        m.chooseTarget(plain);
        answerOutcome(env, modals);
        EXPECT_TRUE(m.RunMerge());
        m.waitForRun();
        return MainHooks::CopyOutcome{m.TargetProjId, m.NewTarget, false};
    };
    TfmMain* w = env.start();
    w->openFromRecent(plain);
    ASSERT_EQ(mainState().fProjectID, plain);
    ASSERT_EQ(w->persModel->rowCount(), 2);
    w->bnMergeProjectsClick();
    EXPECT_EQ(mainState().fProjectID, plain);
    PersonsModel* m = w->persModel;
    ASSERT_EQ(m->rowCount(), 2 + 5);
    const int birthCol = m->columnOfField(QStringLiteral("BIRTH_DATE_ID"));
    ASSERT_GE(birthCol, 0);
    QStringList births;
    for (int r = 0; r < m->rowCount(); ++r)
        births << m->data(m->index(r, birthCol)).toString();
    EXPECT_TRUE(births.contains(QStringLiteral("12.05.1850"))) << births.join(QLatin1Char(',')).toStdString();
    mainHooks().showMergeProject = nullptr;
    env.close();
}
