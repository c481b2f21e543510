// What a user meets in one session of the main window: notes shown as
// written, the settings on disk as soon as they change, the counts after a
// change, and one project file open at a time.
#include "MainWindowEnv.h"

#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/FamiliesPage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/ui/SideBar.h"
#include "support/ProjectFixture.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStackedWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The files this process holds open, by their canonical paths.
QStringList openFiles()
{
    QStringList out;
    // Every descriptor is a link; a filter of only "system" entries would list
    // just the broken ones and miss the links to ordinary files.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (!target.isEmpty())
            out << QFileInfo(target).canonicalFilePath();
    }
    return out;
}

} // namespace

TEST(SessionState, NotesOfThePersonAndTheFamilyAreShownAsPlainText)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Notes"));
    const QString file = env.projectFile(id);
    const int first = MainWindowEnv::addPersons(file, 3, QStringLiteral("Smith"));
    const QString personNote = QStringLiteral("Engineer at the <b>Tula</b> arms works.\nMoved to Moscow in 1921.");
    const QString familyNote = QStringLiteral("Married in the village church; witnesses <i>unknown</i>.");
    {
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("UPDATE PERS SET NOTES = ?, SEX = 'M' WHERE PERS_ID = ?"), {{{}, personNote}, {{}, first}});
        c.exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = ?"), {{{}, first + 1}});
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, NOTES) VALUES (?, ?, 1, ?)"),
               {{{}, first}, {{}, first + 1}, {{}, familyNote}});
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1400, 900);
    ASSERT_EQ(w->fProjectID, id);
    auto* persNotes = w->findChild<QPlainTextEdit*>(QStringLiteral("edPersNotes"));
    ASSERT_NE(persNotes, nullptr);
    w->persPage->locate(first);
    kl::test::waitFor([&] { return persNotes->toPlainText() == personNote; });
    EXPECT_EQ(persNotes->toPlainText(), personNote);
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/person-notes.png")));
    // A person without a note leaves the box empty.
    w->persPage->locate(first + 2);
    kl::test::waitFor([&] { return persNotes->toPlainText().isEmpty(); });
    EXPECT_TRUE(persNotes->toPlainText().isEmpty());

    w->SwitchMainPage(TfmMain::pgFam);
    kl::test::waitFor([w] { return w->famPage->currentId() > 0; }, kl::test::kWaitMs);
    auto* famNotes = w->findChild<QPlainTextEdit*>(QStringLiteral("edFamNotes"));
    ASSERT_NE(famNotes, nullptr);
    EXPECT_EQ(famNotes->toPlainText(), familyNote);
}

TEST(SessionState, SettingsAndCountsFollowEachChange)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("First"), {}, 12);
    const int b = env.addProject(QStringLiteral("Second"), {}, 5);
    TfmMain* w = env.start();
    w->openFromRecent(a);
    ASSERT_EQ(w->fProjectID, a);
    // On disk at once: a crash now keeps the last project and the recent list.
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("fProjectID")).toInt(), a);
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain\\RecentList\\0"), QStringLiteral("Tag")).toInt(), a);
    w->openFromRecent(b);
    ASSERT_EQ(w->fProjectID, b);
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("fProjectID")).toInt(), b);
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain\\RecentList\\0"), QStringLiteral("Tag")).toInt(), b);
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain\\RecentList\\1"), QStringLiteral("Tag")).toInt(), a);

    // A family made behind the families page shows in its count, and the
    // persons' number in the list of projects follows the open project.
    dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID) VALUES (1, 1)"));
    w->reloadList(MainView::NavGroup::Fam, -1);
    EXPECT_EQ(w->dxNavBar->groupCaption(TfmMain::grpFam), QStringLiteral("%1 (1)").arg(GetUIString(sFamilies)));
    EXPECT_EQ(dmMain->ADOConnectionM.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, b}}).toInt(),
              w->persModel->totalCount());
}

// After another project is opened, the file of the first is no longer open
// (nor its log files): one project connection at a time.
TEST(SessionState, OneProjectFileOpenAtATime)
{
    MainWindowEnv env;
    const int a = env.addProject(QStringLiteral("First"), {}, 30);
    const int b = env.addProject(QStringLiteral("Second"), {}, 30);
    const QString fileA = QFileInfo(env.projectFile(a)).canonicalFilePath();
    const QString fileB = QFileInfo(env.projectFile(b)).canonicalFilePath();
    TfmMain* w = env.start();
    w->openFromRecent(a);
    ASSERT_EQ(w->fProjectID, a);
    w->SwitchMainPage(TfmMain::pgFam);
    w->SwitchMainPage(TfmMain::pgPers);
    EXPECT_TRUE(kl::test::waitFor([&] { return openFiles().contains(fileA); }));
    w->openFromRecent(b);
    ASSERT_EQ(w->fProjectID, b);
    // The second project's file open is the sign the switch ended.
    EXPECT_TRUE(kl::test::waitFor([&] {
        const QStringList now = openFiles();
        return now.contains(fileB) && std::none_of(now.begin(), now.end(), [&](const QString& f) { return f.startsWith(fileA); });
    }));
    const QStringList files = openFiles();
    EXPECT_TRUE(files.contains(fileB));
    for (const QString& f : files)
        EXPECT_FALSE(f.startsWith(fileA)) << f.toStdString();
}

TEST(SessionState, AReopenedProjectShowsAsWhenOpenedByHand)
{
    // Closed on the persons page, the families page or the backstage: the next
    // start shows the project's page with its commands, never the start page.
    EditorHost& editors = mainHooks().editors;
    editors.ShowPers = [](int, const QString&, int, int, int&, bool&) { return false; };
    editors.DeletePers = [](int, bool) { return false; };
    // pgStart: the session ended without its close (the start page of an
    // earlier session without a project stays stored beside the project).
    for (int closedOn : {int(TfmMain::pgPers), int(TfmMain::pgFam), int(TfmMain::pgBackStage), int(TfmMain::pgStart)}) {
        SCOPED_TRACE(closedOn);
        MainWindowEnv env;
        const int id = env.addProject(QStringLiteral("Restart"), {}, 5);
        TfmMain* w = env.start();
        w->openFromRecent(id);
        ASSERT_EQ(w->pcMain->currentIndex(), TfmMain::pgPers);
        ASSERT_TRUE(w->action(QStringLiteral("bnEditPerson"))->isEnabled());
        if (closedOn == TfmMain::pgBackStage)
            w->showBackstage();
        else if (closedOn != TfmMain::pgStart)
            w->SwitchMainPage(closedOn);
        env.close();
        if (closedOn == TfmMain::pgStart) {
            QSettings s(env.registryFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/pcMain.ActivePageIndex"), 0);
        }

        w = env.start();
        const int shown = closedOn == TfmMain::pgFam ? int(TfmMain::pgFam) : int(TfmMain::pgPers);
        EXPECT_TRUE(kl::test::waitFor([&] { return w->fProjectID == id && w->pcMain->currentIndex() == shown; }));
        EXPECT_EQ(w->fProjectID, id);
        EXPECT_EQ(w->pcMain->currentIndex(), shown);
        EXPECT_EQ(w->dxNavBar->activeGroup(), shown == TfmMain::pgFam ? TfmMain::grpFam : TfmMain::grpPers);
        w->SwitchMainPage(TfmMain::pgPers);
        EXPECT_GT(w->persModel->rowCount(), 0);
        for (const char* name : {"bnNewPerson", "bnEditPerson", "bnDelPerson", "bnParents", "bnChildren"})
            EXPECT_TRUE(w->action(QString::fromLatin1(name))->isEnabled()) << name;
        env.close();
    }
    mainHooks().editors = EditorHost{};
}
