// Sources and tasks along their main path in the real main window with the
// real editors: a repository and a book source in it made on the reference
// page, the source cited from an event's citations panel in the event
// editor, its deletion refused while cited and done once the citation is
// gone; a task added on the tasks page, completed by its flag and followed
// through the four views.
#include "MainWindowEnv.h"

#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "editors/ReferenceRecords.h"
#include "editors/events/ShowEvenPers.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/reference/TfmTask.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/pages/PersonEventsPanel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/TasksPage.h"
#include "places_docs/sources/SourRecords.h"
#include "places_docs/sources/TfmRepo.h"
#include "places_docs/sources/TfmSour.h"
#include "places_docs/sources/TfmSourCitat.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/SideBar.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// Reads one integer from the open project, the means by which the single test below checks what
// each step stored. That test connects the main window's hooks to the real editors, queues a
// script for each dialog before the command that opens it, and then compares the tables with the
// expected result. NULL and non-numeric text both come back as 0, so ids are checked to be above 0
// and columns where 0 has a meaning are read as text. A project must be open, since the connection
// is that of dmMain.
int scalar(const QString& sql, const db::Params& p = {})
{
    return dmMain->ADOConnection.scalar(sql, p).toInt();
}

} // namespace

TEST(SourcesTasksMainPath, SourceCitedRefusedUncitedDeletedAndATaskThroughItsViews)
{
    // The hooks are shared by the whole process, so anything set earlier is dropped before the
    // window is built.
    mainHooks().editors = EditorHost{};
    MainWindowEnv env;
    ui::ScriptedModals modals;
    const int project = env.addProject(QStringLiteral("Hartley family"), QString(), 2);
    // A reference, so the assignments below fill the shared hooks themselves and not a copy.
    EditorHost& host = mainHooks().editors;
    host.ShowSour = [](int mode, int& id) { return kl::ShowSour(mode, id); };
    host.ShowRepo = [](int mode, int& id) { return kl::ShowRepo(mode, id); };
    host.DeleteSour = [](int id) { return kl::DeleteSour(id); };
    host.DeleteRepo = [](int id) { return kl::DeleteRepo(id); };
    // The hook and the function take their last three arguments in different orders: id,
    // dictValue, dictKind here, but dictKind, dictValue, id there. All are ints, so the compiler
    // would accept a mix-up.
    host.ShowEvenPers = [](int mode, int type, int person, int& id, int dictValue, int dictKind) {
        return kl::ShowEvenPers(mode, type, person, dictKind, dictValue, id);
    };
    // ShowTask() takes a flag where the hook has a mode, and mode 1 becomes true.
    host.ShowTask = [](int mode, int persId, int& id) { return kl::ShowTask(mode == 1, persId, id); };
    host.DeleteTask = [](int id) { return kl::DeleteTask(id); };
    installSourceServices();
    // Set after installSourceServices(), so this function stands whatever that call installed. It
    // copies the values into the dialog and copies them back on acceptance; a cancelled dialog
    // leaves v untouched and returns false.
    editorServices().editCitation = [](QWidget* parent, const QString& caption, CitationValues& v) {
        TfmSourCitat dialog(parent);
        dialog.setWindowTitle(caption);
        dialog.setSource(v.sourId, v.sourName);
        dialog.setPage(v.page);
        dialog.setSourText(v.sourText);
        dialog.setQuay(v.quay);
        // Going through execModal() lets ScriptedModals run the dialog; a loop of the dialog's own
        // would wait for a user.
        if (ui::execModal(dialog) != QDialog::Accepted)
            return false;
        v.sourId = dialog.sourId();
        v.sourName = dialog.sourName();
        v.page = dialog.page();
        v.sourText = dialog.sourText();
        v.quay = dialog.quay().toInt();
        return true;
    };

    TfmMain* w = env.start();
    w->resize(1400, 900);
    w->openFromRecent(project);
    db::Connection& c = dmMain->ADOConnection;
    const int person = scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM PERS"));
    // MIN() over an empty table is NULL, which scalar() turns into 0, so this stops the test when
    // the project has no person.
    ASSERT_GT(person, 0);
    c.exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Thomas Hartley' WHERE PERS_ID = ?"), {{{}, person}});
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, NOTES) VALUES (67, ?, '')"), {{{}, person}});
    const int birth = static_cast<int>(c.lastInsertId());
    // The event also needs its person as a member, in the role that the dictionary marks with
    // status 1 for this event type. An INSERT from a SELECT adds nothing, without an error, when
    // no such role exists, hence the count right after it.
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) SELECT ?, EVEN_TYPE_MEM_ID, ? "
                          "FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = 67 AND STATUS = 1"),
           {{{}, birth}, {{}, person}});
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ?"), {{{}, birth}}), 1);

    // Brings up one sheet of the reference page. The same number serves as navigation item and as
    // page index, which the last line verifies. An ASSERT that fails here leaves the lambda, not
    // the whole test.
    auto showSheet = [w](int kind) {
        w->SwitchMainPage(TfmMain::pgRefer);
        w->dxNavBarItemSOURClick(kind);
        w->dxNavBar->selectItem(TfmMain::grpRefer, kind);
        ASSERT_EQ(w->pcRefer->currentIndex(), kind);
    };

    // A repository, then a book source kept in it.
    showSheet(ReferencePage::kRepo);
    // The script must be queued before the command that opens the dialog. It plays the user's part
    // while the dialog is up, and the cast to a reference throws if a different dialog appears.
    modals.push([](QDialog& d) {
        auto& r = dynamic_cast<TfmRepo&>(d);
        r.edName->setText(QStringLiteral("County Record Office"));
        r.edCity->setText(QStringLiteral("Lewes"));
        r.bnOk->click();
        return d.result();
    });
    w->referPage->commands().bnNewReferClick(-2);
    // shown() is a running total: 1 after the repository, 2 after the source, 4 after the event
    // editor and the citation inside it.
    ASSERT_EQ(modals.shown(), 1);
    const int repo = scalar(QStringLiteral("SELECT REPO_ID FROM REPO WHERE REPO_NAME = 'County Record Office'"));
    ASSERT_GT(repo, 0);

    showSheet(ReferencePage::kSour);
    modals.push([repo](QDialog& d) {
        auto& s = dynamic_cast<TfmSour&>(d);
        s.edSourName->setText(QStringLiteral("Parish register of St Anne, 1840-1870"));
        s.cbSourType->setCurrentIndex(0); // a book
        EXPECT_TRUE(s.lcSourGroup1->isVisibleTo(&s));
        // The repository made a moment ago must already be in the list. If it were not, findData()
        // would give -1, nothing would be selected and the REPO_ID check below would fail.
        s.cbRepo->setCurrentIndex(s.cbRepo->findData(repo));
        s.edCallNumber->setText(QStringLiteral("PAR 412/1/1"));
        s.bnOk->click();
        return d.result();
    });
    w->referPage->commands().bnNewReferClick(-2);
    ASSERT_EQ(modals.shown(), 2);
    const int sour = scalar(QStringLiteral("SELECT SOUR_ID FROM SOUR WHERE SOUR_NAME LIKE 'Parish register%'"));
    ASSERT_GT(sour, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT REPO_ID FROM SOUR WHERE SOUR_ID = ?"), {{{}, sour}}), repo);
    // Read as text because scalar() would give 0 for NULL as well, and here "0" is the book code.
    EXPECT_EQ(dmMain->ADOConnection.scalar(QStringLiteral("SELECT MEDIA_TYPE FROM SOUR WHERE SOUR_ID = ?"), {{{}, sour}})
                  .toString(),
              QStringLiteral("0"));

    // Cited from the birth's citations panel in the event editor.
    auto editBirth = [&](std::function<void(TfmEvenPers&)> inEditor) {
        // The order matters: the person is located first, then dsPersDataChange() is called to
        // bring the events panel to that person, and then the event can be found in it.
        w->dxNavBar->setActiveGroup(TfmMain::grpPers);
        ASSERT_TRUE(w->persPage->locate(person));
        w->persPage->dsPersDataChange(true);
        ASSERT_TRUE(w->persPage->persEvents->locateEvent(birth));
        modals.push([inEditor](QDialog& d) {
            auto& e = dynamic_cast<TfmEvenPers&>(d);
            // The caller's changes are made before OK, so the editor saves them with the event.
            inEditor(e);
            e.bnOk->click();
            return d.result();
        });
        w->persPage->persEvents->bnEditPersEvenClick();
    };
    editBirth([&modals, sour](TfmEvenPers& e) {
        // The citation dialog opens while the event editor's script is still running. Its script
        // is therefore queued from inside that one, just before the button that needs it.
        modals.push([sour](QDialog& d) {
            auto& citat = dynamic_cast<TfmSourCitat&>(d);
            citat.setSource(sour, QStringLiteral("Parish register of St Anne, 1840-1870"));
            citat.edPage->setPlainText(QStringLiteral("folio 23, entry 181"));
            citat.cbQuay->setCurrentIndex(3);
            citat.bnOk->click();
            return d.result();
        });
        e.sources->bnAddSour->click();
        // At this point the citation is in the panel's list. Its database row is checked later,
        // after the event editor's own OK.
        EXPECT_EQ(e.sources->dxSour.size(), 1u);
    });
    EXPECT_EQ(modals.shown(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_SOUR WHERE PERS_EVEN_ID = ? AND SOUR_ID = ?"),
                     {{{}, birth}, {{}, sour}}),
              1);
    EXPECT_EQ(dmMain->ADOConnection
                  .scalar(QStringLiteral("SELECT PAGE FROM PERS_EVEN_SOUR WHERE PERS_EVEN_ID = ?"), {{{}, birth}})
                  .toString(),
              QStringLiteral("folio 23, entry 181"));

    // Cited, the source stays; the warning names the events.
    showSheet(ReferencePage::kSour);
    ASSERT_TRUE(w->referPage->locate(ReferencePage::kSour, sour));
    // Clearing makes the indexes below count from this command. Two answers are queued, Yes for
    // the page's confirmation and Ok for the warning that follows it.
    env.dialogs.clearAsked();
    env.dialogs.answer(ui::Button::Yes);
    env.dialogs.answer(ui::Button::Ok);
    w->referPage->commands().bnDelReferClick();
    ASSERT_EQ(env.dialogs.asked().size(), 2u);
    // Entry 0 is the confirmation, so the warning is entry 1.
    EXPECT_EQ(env.dialogs.asked()[1].caption, QStringLiteral("Warning"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SOUR WHERE SOUR_ID = ?"), {{{}, sour}}), 1);

    // The citation removed in the event editor, the source goes.
    editBirth([](TfmEvenPers& e) {
        // The reopened editor has read the citation back from the table, so there is an entry 0 to
        // remove.
        ASSERT_EQ(e.sources->dxSour.size(), 1u);
        e.sources->deleteCitation(0, false);
    });
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_SOUR WHERE PERS_EVEN_ID = ?"), {{{}, birth}}), 0);
    showSheet(ReferencePage::kSour);
    ASSERT_TRUE(w->referPage->locate(ReferencePage::kSour, sour));
    env.dialogs.clearAsked();
    // One answer is enough now: with the citation gone the confirmation is the single question,
    // and a second box would raise the count checked below.
    env.dialogs.answer(ui::Button::Yes);
    w->referPage->commands().bnDelReferClick();
    EXPECT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SOUR WHERE SOUR_ID = ?"), {{{}, sour}}), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM SOUR_HIST WHERE SOUR_ID = ?"), {{{}, sour}}), 0);
    // Deleting the source must leave the repository it was kept in.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM REPO WHERE REPO_ID = ?"), {{{}, repo}}), 1);

    // A task due today: added, completed by its flag, followed through the views.
    w->dxNavBar->setActiveGroup(TfmMain::grpTodo);
    TasksPage* tasks = w->tasksPage;
    ASSERT_NE(tasks, nullptr);
    modals.push([](QDialog& d) {
        auto& t = dynamic_cast<TfmTask&>(d);
        t.edSubject->setText(QStringLiteral("Order the 1851 census page"));
        // Due today, so the task belongs in the Today view until it is completed.
        t.edDueDate->setText(QDate::currentDate().toString(Qt::ISODate));
        t.bnOk->click();
        return d.result();
    });
    w->action(QStringLiteral("bnNewTask"))->trigger();
    QCoreApplication::processEvents();
    // Waiting for the row keeps the test from depending on the editor having run to its end inside
    // trigger().
    ASSERT_TRUE(kl::test::waitFor([&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM TASK")) == 1; }));
    const int task = scalar(QStringLiteral("SELECT TASK_ID FROM TASK"));
    // Walks the query behind the task views from its first row and collects the ids, so it
    // reflects the filter of the view chosen last. It leaves the query's cursor at the end.
    auto shown = [] {
        QList<int> out;
        db::Query* q = dmMain->qryTask;
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName(QStringLiteral("TASK_ID")).asInteger();
        return out;
    };
    w->action(QStringLiteral("bnTaskToday"))->trigger();
    EXPECT_EQ(shown(), QList<int>{task});
    // One click on the flag completes the open task: the status becomes 2 and the completion date
    // is filled in.
    tasks->flagClick(task);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM TASK WHERE TASK_ID = ?"), {{{}, task}}), 2);
    EXPECT_FALSE(dmMain->ADOConnection
                     .scalar(QStringLiteral("SELECT DATE_COMPLETED FROM TASK WHERE TASK_ID = ?"), {{{}, task}})
                     .isNull());
    // Once completed, the task leaves Today, though it is still due today, and the plain list as
    // well. It stays in the completed view and in the view by date.
    struct {
        const char* action;
        QList<int> tasks;
    } views[] = {
        {"bnTaskToday", {}}, {"bnTaskList", {}}, {"bnTaskCompleted", {task}}, {"bnTaskbyDate", {task}}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.action);
        w->action(QString::fromLatin1(v.action))->trigger();
        EXPECT_TRUE(w->action(QString::fromLatin1(v.action))->isChecked());
        EXPECT_EQ(shown(), v.tasks);
    }
    // The window is closed before the hooks are emptied, so nothing in it can call a hook that is
    // already gone. Both sets are shared by the process and would otherwise carry over into later
    // tests.
    env.close();
    mainHooks().editors = EditorHost{};
    editorServices().editCitation = {};
}
