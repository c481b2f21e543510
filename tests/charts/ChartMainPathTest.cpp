// The chart window reached from the real main window: the persons page's
// chart command, a tab of the full tree, a person link's other chart, a card
// moved and stored, an SVG export, the print preview and the folders at close;
// a template of one's own saved from the settings and deleted in the manager,
// and the interactive web page exported and opened in the browser engine.
#include "ExportedPage.h"
#include "MainWindowEnv.h"

#include "charts/export/TfmPrintPreview.h"
#include "charts/templates/TemplateDialogs.h"
#include "charts/templates/TfmTempl.h"
#include "charts/templates/TfmTreeSetup.h"
#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/ui/SideBar.h"
#include "platform/db/Connection.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/TaskDialog.h"
#include "platform/web/BrowserView.h"
#include "platform/core/Paths.h"
#include "platform/settings/Registry.h"
#include "common/strings/UIStrings.h"
#include "support/ProjectFixture.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

struct FamilyOfThree {
    int father, mother, child;
};

// A portrait photo of one colour.
QByteArray photo(QColor colour)
{
    QImage img(120, 160, QImage::Format_RGB32);
    img.fill(colour);
    return encodedPicture(img, "JPG", 90);
}

// Opens the project of three persons and makes them a father, a mother and
// their child with their photos, the father current on the persons page.
FamilyOfThree openFamilyOfThree(TfmMain* w, int project)
{
    w->openFromRecent(project);
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    db::Connection& conn = dmMain->ADOConnection;
    const FamilyOfThree f{w->persModel->keyAt(0), w->persModel->keyAt(1), w->persModel->keyAt(2)};
    conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'M', DISPLAY_NAME = 'Ivan Petrov', GIVN = 'Ivan' WHERE PERS_ID = ?"),
              {{{}, f.father}});
    conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'F', DISPLAY_NAME = 'Anna Petrova', GIVN = 'Anna' WHERE PERS_ID = ?"),
              {{{}, f.mother}});
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
              {{{}, f.father}, {{}, f.mother}});
    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
              {{{}, conn.lastInsertId()}, {{}, f.child}});
    const std::pair<int, QColor> photos[] = {{f.father, QColor(0x30, 0x50, 0x80)}, {f.mother, QColor(0x80, 0x30, 0x50)},
                                             {f.child, QColor(0x50, 0x70, 0x30)}};
    for (const auto& [id, colour] : photos)
        conn.exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, photo(colour)}, {{}, id}});
    EXPECT_TRUE(w->persPage->locate(f.father));
    w->persPage->dsPersDataChange(true);
    return f;
}

// The chart window a scripted step was given, shown at a working size with
// its first page loaded; null (a failure noted) for another dialog.
TfmTree* shownChartWindow(QDialog& dialog)
{
    auto* tree = qobject_cast<TfmTree*>(&dialog);
    EXPECT_TRUE(tree);
    if (!tree)
        return nullptr;
    tree->resize(1400, 900);
    tree->show();
    EXPECT_TRUE(waitFor([tree] { return tree->current() && tree->current()->pageLoaded; }, kl::test::kWaitMs));
    return tree;
}

} // namespace

TEST(ChartMainPath, PersonsPageToChartWindowAndBack)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int project = env.addProject(QStringLiteral("Petrov family"), QString(), 3, false);
    TfmMain* w = env.start();
    int asked = 0;
    mainHooks().editors.ShowTree = [&asked](int pers, int kind) {
        asked = pers * 10 + kind;
        return ShowTree(pers, kind);
    };
    const FamilyOfThree family = openFamilyOfThree(w, project);
    const int father = family.father, child = family.child;
    db::Connection& conn = dmMain->ADOConnection;

    QString tabFolder;
    bool stored = false, exported = false, previewed = false;
    TempDir out;
    // The chart window's session, scripted: no step waits on a person.
    modals.push([&](QDialog& dialog) {
        TfmTree* tree = shownChartWindow(dialog);
        if (!tree)
            return int(QDialog::Rejected);
        EXPECT_EQ(tree->current()->data.TreeType, 3);
        tabFolder = tree->current()->data.Folder;
        // A person link's other chart: a fan tab.
        tree->onPersonLink(child, QPoint(10, 10));
        tree->pmPerson->hide();
        tree->treeButtons[4]->trigger();
        EXPECT_EQ(tree->tabCount(), 2);
        EXPECT_EQ(tree->current()->data.TreeType, 4);
        // Back on the first tab: a card moved in edit mode and stored.
        tree->tcTree->setCurrentIndex(0);
        EXPECT_TRUE(waitFor([tree] { return tree->current()->pageLoaded; }, kl::test::kWaitMs));
        tree->bnEditModeClick(true);
        tree->current()->page->run(QStringLiteral(
            "var g = document.getElementById('N%1'); g.setAttribute('offsetx', '40'); g.setAttribute('offsety', '20'); 1")
                                       .arg(child));
        tree->bnEditModeClick(false, [&stored] { stored = true; });
        EXPECT_TRUE(waitFor([&] { return stored; }, kl::test::kWaitMs));
        tree->exportSvg(out.path() + QStringLiteral("/tree.svg"), [&](bool ok, const QString&) { exported = ok; });
        EXPECT_TRUE(waitFor([&] { return exported; }, kl::test::kWaitMs));
        // Print opens the preview.
        modals.push([&previewed](QDialog& preview) {
            previewed = qobject_cast<TfmPrintPreview*>(&preview) != nullptr;
            return int(QDialog::Rejected);
        });
        tree->bnPrintClick();
        EXPECT_TRUE(waitFor([&] { return previewed; }, 30000));
        tree->close();
        return int(QDialog::Rejected);
    });
    QAction* chart = w->action(QStringLiteral("bnGraphsPersonGroup5Item3"));
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->isEnabled());
    chart->trigger();
    // The page runs its commands from the event loop, after the menu closed.
    ASSERT_TRUE(waitFor([&] { return asked != 0; }, 60000));
    EXPECT_EQ(asked, father * 10 + 3);
    EXPECT_EQ(modals.shown(), 2);
    EXPECT_TRUE(stored);
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT OFFSET_X FROM DRAG_INFO WHERE PERS_ID = ?"), {{{}, child}}).toInt(), 40);
    EXPECT_TRUE(QFileInfo::exists(out.path() + QStringLiteral("/tree.svg")));
    EXPECT_TRUE(QFileInfo::exists(out.path() + QStringLiteral("/tree.svg_images/pers_%1.jpg").arg(child)))
        << "the photos go with the drawing";
    EXPECT_FALSE(tabFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tabFolder)) << "closing removes the tab folders";
    env.close();
    mainHooks().editors.ShowTree = nullptr;
}

// What the chart window changes of the main window's settings (the header
// hidden with its button; "Don't ask me about it anymore" under an export's
// question) is in the settings file once the main window has closed.
TEST(ChartMainPath, ChartWindowChoicesReachTheSettingsFile)
{
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const QString mainKey = QStringLiteral("SOFTWARE\\KL\\fmMain");
    {
        Registry reg;
        reg.openKey(mainKey, true);
        reg.writeBool(QStringLiteral("ShowHeaderTree"), true);
        reg.writeBool(QStringLiteral("ConfirmAfterExport"), true);
        reg.sync();
    }
    const int project = env.addProject(QStringLiteral("Petrov family"), QString(), 3, false);
    TfmMain* w = env.start();
    mainHooks().editors.ShowTree = [](int pers, int kind) { return ShowTree(pers, kind); };
    openFamilyOfThree(w, project);
    TempDir out;
    const QString svg = out.path() + QStringLiteral("/tree.svg");
    bool headerShown = false, finished = false;
    modals.push([&](QDialog& dialog) {
        TfmTree* tree = shownChartWindow(dialog);
        if (!tree)
            return int(QDialog::Rejected);
        headerShown = tree->gbHeader->isVisible();
        tree->bnHideHeader->click();
        env.dialogs.answer(svg, 1);
        env.tasks.answer(ui::Button::No, true);
        tree->bnExportImageClick();
        EXPECT_TRUE(waitFor([&] { return QFileInfo::exists(svg) && !tree->busy(); }, kl::test::kWaitMs));
        tree->close();
        finished = true;
        return int(QDialog::Rejected);
    });
    w->action(QStringLiteral("bnGraphsPersonGroup5Item3"))->trigger();
    ASSERT_TRUE(waitFor([&] { return finished; }, 60000));
    EXPECT_TRUE(headerShown);
    const auto& asked = env.tasks.askedTasks();
    EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const ui::Task& t) {
        return t.verificationText == GetUIString(LocRes::sNoAsk);
    })) << "the export asked whether to open the file";
    env.close();
    mainHooks().editors.ShowTree = nullptr;

    Registry reg;
    ASSERT_TRUE(reg.openKey(mainKey, false));
    EXPECT_FALSE(reg.readBool(QStringLiteral("ShowHeaderTree"), true));
    EXPECT_FALSE(reg.readBool(QStringLiteral("ConfirmAfterExport"), true));
}

// A kind-0 chart: the settings change the built-in template's card width and
// OK saves it as the user's own template "Мой", which the tab then draws
// with; the manager deletes it and the tab falls back to the built-in one;
// the interactive web page is exported, and in the browser engine a card's
// click opens the person's page.
TEST(ChartMainPath, OwnTemplateAndTheInteractiveWebPage)
{
    WebStandIn::install();
    MainWindowEnv env;
    ui::ScriptedModals modals;
    ui::ScriptedDialogs dialogs;
    ui::ScriptedTaskDialogs tasks;
    tasks.answerUnexpected(ui::Button::No); // "open the exported page?"
    const int project = env.addProject(QStringLiteral("Petrov family"), QString(), 3, false);
    TfmMain* w = env.start();
    // The interactive page's template package, shipped beside the program.
    const QDir program(kl::programDir());
    program.mkpath(QStringLiteral("TEMPLATES"));
    ASSERT_TRUE(QFile::copy(QDir(binDir()).filePath(QStringLiteral("TEMPLATES/template_1_EN.zip")),
                            program.filePath(QStringLiteral("TEMPLATES/template_1_EN.zip"))));
    mainHooks().editors.ShowTree = [](int pers, int kind) { return ShowTree(pers, kind); };
    const FamilyOfThree family = openFamilyOfThree(w, project);
    const int father = family.father, mother = family.mother, child = family.child;
    db::Connection& master = dmMain->ADOConnectionM;
    TempDir out;
    const QString page = out.path() + QStringLiteral("/family.html");
    int mine = 0, widthDrawn = 0, afterDelete = 0;
    modals.push([&](QDialog& dialog) {
        TfmTree* tree = shownChartWindow(dialog);
        if (!tree)
            return int(QDialog::Rejected);
        tree->changeKind(0);
        EXPECT_TRUE(waitFor([tree] { return tree->current()->pageLoaded; }, kl::test::kWaitMs));
        EXPECT_EQ(tree->current()->data.TreeType, 0);
        EXPECT_EQ(tree->current()->data.TemplID, 76);

        // Setup: a wider card; OK on a built-in template asks for the new one's name.
        int width = 0;
        modals.push([&](QDialog& d) {
            auto* setup = qobject_cast<TfmTreeSetup*>(&d);
            EXPECT_TRUE(setup);
            if (!setup)
                return int(QDialog::Rejected);
            width = setup->edCardWidth->value() + 24;
            setup->edCardWidth->setValue(width);
            modals.push([](QDialog& n) {
                auto* named = qobject_cast<TfmNewTempl*>(&n);
                EXPECT_TRUE(named);
                if (!named)
                    return int(QDialog::Rejected);
                EXPECT_EQ(named->category(), 6);
                named->edTemplName->setText(QStringLiteral("Мой"));
                named->done(QDialog::Accepted);
                return named->result();
            });
            setup->bnOk->click();
            return setup->result();
        });
        tree->bnSetupClick();
        mine = tree->current()->data.TemplID;
        widthDrawn = tree->current()->ctx.templ.CARD_WIDTH;
        EXPECT_EQ(widthDrawn, width);
        EXPECT_EQ(master.scalar(QStringLiteral("SELECT TEMPL_NAME || '|' || CAT_ID FROM TEMPL WHERE TEMPL_ID = ?"),
                                {{{}, mine}})
                      .toString(),
                  QStringLiteral("Мой|6"));
        EXPECT_TRUE(waitFor([tree] { return tree->current()->pageLoaded; }, kl::test::kWaitMs));

        // The manager deletes it: the tab goes back to the built-in template.
        modals.push([&](QDialog& d) {
            auto* manager = qobject_cast<TfmTempl*>(&d);
            EXPECT_TRUE(manager);
            if (!manager)
                return int(QDialog::Rejected);
            EXPECT_TRUE(manager->selectTemplate(mine));
            dialogs.answer(ui::Button::Yes);
            manager->bnDeleteClick();
            return int(QDialog::Rejected);
        });
        tree->bnTemplManageClick();
        afterDelete = tree->current()->data.TemplID;
        EXPECT_EQ(tree->current()->ctx.templ.CARD_WIDTH, TemplateRow::load(master, 76).CARD_WIDTH);
        EXPECT_TRUE(waitFor([tree] { return tree->current()->pageLoaded; }, kl::test::kWaitMs));

        // "HTML": the interactive page with its folder and a page for every person.
        dialogs.answer(page);
        tree->bnExportHTMLClick(true);
        EXPECT_TRUE(waitFor([&] {
            for (const int p : {father, mother, child})
                if (!QFileInfo::exists(QStringLiteral("%1_files/person_%2.html").arg(page).arg(p)))
                    return false;
            return QFileInfo::exists(page);
        }, 30000));
        tree->close();
        return int(QDialog::Rejected);
    });
    w->action(QStringLiteral("bnGraphsPersonGroup5Item3"))->trigger();
    ASSERT_TRUE(waitFor([&] { return modals.shown() >= 4 && modals.pending() == 0; }, 90000)) << modals.shown();

    EXPECT_GT(mine, 78);
    EXPECT_EQ(afterDelete, 76);
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMPL WHERE TEMPL_ID = ?"), {{{}, mine}}).toInt(), 0);

    web::BrowserView view;
    view.resize(1200, 800);
    view.show();
    view.load(QUrl::fromLocalFile(page));
    ASSERT_TRUE(waitLoaded(&view));
    evalScript(&view, QStringLiteral("nodeclick(%1); true").arg(father));
    QString seen;
    EXPECT_TRUE(waitFor([&] {
        seen = shownPersonPage(&view);
        return seen.contains(QLatin1String("Anna Petrova"));
    }, 15000)) << seen.toStdString();
    EXPECT_TRUE(seen.startsWith(QStringLiteral("family.html_files/person_%1.html|").arg(father))) << seen.toStdString();
    env.close();
    mainHooks().editors.ShowTree = nullptr;
}

} // namespace kl::test
