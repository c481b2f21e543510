// The reference-book pages and the task editor on a large project, with
// 10,000 reward and 10,000 battle values added to its events. Prints:
//   refer_move_ms: the slowest cursor move on the rewards sub-page of the real
//     main window, the events list naming the reward reopened (bar 20 ms);
//   refer_delete_guard_ms: a reward delete refused by its guard (bar 2 ms);
//   task_editor_open_ms: opening a stored task, window shown (bar 21 ms);
//   name_index_build_ms: the first use of the project's person name index (bar 500 ms);
//   task_person_completer_ms: the slowest person offers for a typed prefix in
//     the task editor, from that index (bar 2 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_reference_pages [--persons N] [PROJECT.kldb]
#include "BenchStart.h"
#include "BenchReport.h"
#include "BenchMainWindow.h"
#include "BenchProject.h"

#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "database/persons/PersonNameIndex.h"
#include "editors/PersonChoiceEdit.h"
#include "editors/ReferenceRecords.h"
#include "editors/reference/TfmTask.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kl;

namespace {

// Events of a type with one typed value each, spread over the book's records.
void addValues(db::Connection& c, int type, int field, const QList<int>& records, int count)
{
    const QList<int> persons = [&c] {
        QList<int> ids;
        auto st = c.prepare(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID"));
        while (st->step())
            ids << static_cast<int>(st->int64(0));
        return ids;
    }();
    auto event = c.prepare(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (?, ?)"));
    auto value = c.prepare(
        QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"));
    for (int i = 0; i < count; ++i) {
        event->reset();
        event->bind(1, type);
        event->bind(2, persons[(i * 7919) % persons.size()]);
        event->execute();
        value->reset();
        value->bind(1, c.lastInsertId());
        value->bind(2, field);
        value->bind(3, records[i % records.size()]);
        value->execute();
    }
}

QList<int> keys(db::Connection& c, const QString& sql)
{
    QList<int> out;
    auto st = c.prepare(sql);
    while (st->step())
        out << static_cast<int>(st->int64(0));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_reference_pages");
    QTemporaryDir tmp;
    qputenv("KINLOOM_DATA_DIR", tmp.path().toUtf8());
    ui::Application app(argc, argv);
    const bench::ProjectArguments arguments = bench::projectArguments();
    gen::ProjectGenOptions options = arguments.options;
    QString project = arguments.project;
    const QString bin = bench::programFolder() + QLatin1Char('/');
    const QString master = bench::workingMaster(tmp);
    if (master.isEmpty())
        return 1;
    if (project.isEmpty()) {
        project = tmp.filePath(QStringLiteral("large.kldb"));
        std::printf("generating %d persons...\n", options.persons);
        std::fflush(stdout);
        gen::generateProject(bin + QStringLiteral("KL_RU.kldb"), project, options);
    }
    {
        db::Connection c;
        c.open(project);
        db::Transaction t(c);
        addValues(c, 39, 83, keys(c, QStringLiteral("SELECT REWARD_ID FROM REWARD")), 10000);
        addValues(c, 102, 220, keys(c, QStringLiteral("SELECT BATTLE_ID FROM BATTLE")), 10000);
        t.commit();
        // The statistics describe the project as it was generated; the values
        // added here are counted again, as the generator would have.
        c.exec(QStringLiteral("ANALYZE PERS_EVEN_VALUE"));
        // The plan of the events list: the value is looked up by its index.
        auto plan = c.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT PE.PERS_EVEN_ID FROM ((EVEN_TYPE_FIELD AS ETF "
                                             "INNER JOIN PERS_EVEN_VALUE AS PEV ON ETF.EVEN_TYPE_FIELD_ID = "
                                             "PEV.EVEN_TYPE_FIELD_ID) INNER JOIN PERS_EVEN AS PE ON PEV.PERS_EVEN_ID = "
                                             "PE.PERS_EVEN_ID) WHERE ETF.DICT_ID = 1 AND PEV.VALUE_NUMBER = 3"));
        while (plan->step())
            std::printf("plan: %s\n", qPrintable(plan->text(3)));
    }
    ui::ScriptedDialogs dialogs;
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    bench::registerProject(dm, 1, project);
    // A fresh settings file would offer a new project at the first showing.
    mainHooks().newProject = [] {};
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();
    w->openFromRecent(1);
    QApplication::processEvents();
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(ReferencePage::kReward);
    QApplication::processEvents();
    QTableView* grid = w->referPage->grdReward;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QApplication::processEvents();

    double worst = 0;
    const int presses = grid->model()->rowCount() - 1;
    int listed = 0;
    for (int i = 0; i < presses; ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &down);
        w->referPage->sheet(ReferencePage::kReward).evenGrid->viewport()->repaint();
        worst = std::max(worst, t.nsecsElapsed() / 1e6);
        listed = std::max(listed, dm.qryRewardEven->recordCount());
    }
    std::printf("rewards %d; most events listed for one %d; current row %d\n", presses + 1, listed,
                grid->currentIndex().row());

    bench::Figures figures;
    figures.add("refer_move_ms", worst, 20);

    const int used = dm.ADOConnection.scalar(QStringLiteral("SELECT MAX(REWARD_ID) FROM REWARD")).toInt();
    dialogs.answer(ui::Button::Ok);
    QElapsedTimer guard;
    guard.start();
    const bool deleted = DeleteReward(used);
    figures.add("refer_delete_guard_ms", guard.nsecsElapsed() / 1e6, 2);
    if (deleted)
        std::printf("the used reward was deleted (WRONG)\n");

    db::Connection& c = dm.ADOConnection;
    const int person = c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID LIMIT 1 OFFSET 50000")).toInt();
    c.exec(QStringLiteral("INSERT INTO TASK (SUBJECT, STATUS, COMPLETED, PERS_ID, START_DATE) VALUES ('Find the "
                          "parish register', 1, 50, ?, '2024-01-10')"),
           {{{}, person}});
    const int task = static_cast<int>(c.lastInsertId());
    double openMs = 0, offerMs = 0, indexMs = 0;
    {
        QElapsedTimer t;
        t.start();
        TfmTask editor;
        editor.Load(task);
        editor.show();
        editor.repaint();
        QApplication::processEvents();
        openMs = t.nsecsElapsed() / 1e6;
        // The name index is the project's, built once on first use (its own
        // figure); each typed prefix is then answered from it.
        QElapsedTimer b;
        b.start();
        PersonNameIndex::ofProject().find(QStringLiteral("a"));
        indexMs = b.nsecsElapsed() / 1e6;
        QStringList prefixes;
        auto st = c.prepare(QStringLiteral("SELECT DISPLAY_NAME FROM PERS ORDER BY PERS_ID LIMIT 20 OFFSET 30000"));
        while (st->step())
            if (st->text(0).trimmed().size() >= 3)
                prefixes << st->text(0).trimmed().left(3);
        int offers = 0;
        for (const QString& prefix : prefixes) {
            editor.cbPers->setText(prefix);
            QElapsedTimer o;
            o.start();
            editor.cbPers->refreshSuggestions();
            offerMs = std::max(offerMs, o.nsecsElapsed() / 1e6);
            offers = std::max(offers, editor.cbPers->suggestionCount());
        }
        std::printf("prefixes %lld; most offers %d\n", static_cast<long long>(prefixes.size()), offers);
    }
    figures.add("task_editor_open_ms", openMs, 21);
    figures.add("name_index_build_ms", indexMs, 500);
    figures.add("task_person_completer_ms", offerMs, 2);

    bench::closeDeclining(w); // the window deletes itself on close
    dmMain = nullptr;
    return deleted ? 3 : figures.exitCode();
}
