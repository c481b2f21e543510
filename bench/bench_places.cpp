// The place windows and the places page on a large project. Prints:
//   place_pick_open_ms: the place pick dialog opened and shown on the tree (bar 90 ms);
//   place_editor_open_ms: the place editor opened on a deep place and shown (bar 70 ms);
//   place_page_row_avg_ms: one move down the places page's tree, panel rebuilt
//     and painted, averaged over 1,000 moves (bar 14 ms);
//   delete_place_ms: deleting a place that 2,000 events use, references cleared (bar 15 ms);
//   event_overlay_ms: every birth of the project read for the places map, its
//     list filled and its marker calls made into a recording sink (bar 1000 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_places [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first); places are added up to 50,000.
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchMainWindow.h"
#include "BenchReport.h"
#include "common/places/EventOverlay.h"
#include "database/TdmMain.h"
#include "database/panels/PlacePanel.h"
#include "database/tools/ProjectGenerator.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PlaceTreeModel.h"
#include "mainwindow/pages/PlacesPage.h"
#include "places_docs/places/DeletePlace.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

using namespace kl;

namespace {

// Places up to 50,000: regions under every top-level place, towns under the regions.
void addPlaces(db::Connection& c)
{
    db::Transaction t(c);
    int count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    std::vector<int> parents;
    for (const auto& id :
         c.scalar(QStringLiteral("SELECT group_concat(PLACE_ID) FROM PLACE WHERE PARENT_ID = 1")).toString().split(QLatin1Char(',')))
        if (id.toInt() > 0)
            parents.push_back(id.toInt());
    if (parents.empty())
        parents.push_back(1);
    int region = 0;
    while (count < 50000) {
        const int parent = parents[region % parents.size()];
        c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (?, 3, ?, ?)"),
               {{{}, parent}, {{}, QStringLiteral("Region %1").arg(region)}, {{}, QStringLiteral("Region %1").arg(region)}});
        const int regionId = static_cast<int>(c.lastInsertId());
        ++count;
        for (int town = 0; town < 99 && count < 50000; ++town, ++count)
            c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (?, 6, ?, ?)"),
                   {{{}, regionId}, {{}, QStringLiteral("Town %1").arg(town)}, {{}, QStringLiteral("Town %1 of %2").arg(town).arg(region)}});
        ++region;
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_places");
    QTemporaryDir dir;
    qputenv("KINLOOM_DATA_DIR", dir.path().toUtf8());
    ui::Application app(argc, argv);
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString master = bench::workingMaster(dir);
    if (master.isEmpty())
        return 1;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnectionM, master);
    bench::registerProject(dm, 1, project);
    // No map leaves the machine: the page runs without its browsers.
    PlacesPage::setOnlineForTests(0);
    // A fresh settings file is a first start: no new-project dialog here.
    mainHooks().newProject = [] {};
    auto* w = new TfmMain;
    w->resize(1600, 1000);
    w->show();
    while (!w->startupDone())
        QApplication::processEvents();
    w->openFromRecent(1);
    QApplication::processEvents();
    db::Connection& c = dm.ADOConnection;
    addPlaces(c);
    const int places = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
    const int deep = c.scalar(QStringLiteral("SELECT MAX(PLACE_ID) FROM PLACE")).toInt();

    QElapsedTimer t;
    t.start();
    {
        TfmPlaceFind pick(false);
        pick.openTree();
        pick.show();
        QApplication::processEvents();
    }
    const qint64 pickMs = t.elapsed();

    t.restart();
    {
        TfmPlace editor;
        editor.prepare(true, -1, deep);
        editor.show();
        QApplication::processEvents();
        editor.fModified = false;
        editor.reject();
    }
    const qint64 editorMs = t.elapsed();

    // The places page: 1,000 moves down a region's towns, each rebuilding the card.
    w->SwitchMainPage(TfmMain::pgRefer);
    w->dxNavBarItemSOURClick(3);
    QApplication::processEvents();
    PlacesPage* page = w->placesPage;
    const int firstTown = c.scalar(QStringLiteral("SELECT MIN(PLACE_ID) FROM PLACE WHERE LONG_NAME LIKE 'Town 0 of %'")).toInt();
    page->locate(firstTown);
    QTreeView* tree = page->tlPlace;
    tree->setFocus();
    QApplication::processEvents();
    double total = 0, worst = 0;
    int moves = 0;
    for (; moves < 1000; ++moves) {
        QElapsedTimer m;
        m.start();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(tree, &down);
        tree->viewport()->repaint();
        page->lcPlace->repaint();
        const double ms = m.nsecsElapsed() / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    const int reached = page->currentId();

    // A place that 2,000 events use.
    c.exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (1, 6, 'Busy', 'Busy')"));
    const int busy = static_cast<int>(c.lastInsertId());
    {
        db::Transaction tr(c);
        for (int i = 0; i < 2000; ++i)
            c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PLACE_ID) VALUES (94, ?, ?)"), {{{}, i + 1}, {{}, busy}});
        tr.commit();
    }
    ui::ScriptedDialogs answers;
    answers.answer(ui::Button::Yes);
    t.restart();
    const bool deleted = DeletePlaceAndRow(busy);
    const qint64 deleteMs = t.elapsed();
    const int left = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PLACE_ID = ?"), {{{}, busy}}).toInt();

    // The event overlay of every birth, its calls into a recording sink.
    t.restart();
    const std::vector<EventOverlayRow> rows = readEventOverlay(c, 67);
    const qint64 readMs = t.elapsed();
    fillEvenPlace(dm, rows);
    const qint64 fillMs = t.elapsed() - readMs;
    const EventOverlayLabels labels{QStringLiteral("Participant"), QStringLiteral("Place"), QStringLiteral("Date"),
                                    QStringLiteral("Comment")};
    QStringList sink;
    sendEventOverlay(rows, 0, labels, [&sink](const QString& script) { sink << script; });
    const qint64 overlayMs = t.elapsed();
    std::printf("overlay: read %lld ms, list %lld ms, calls %lld ms\n", static_cast<long long>(readMs),
                static_cast<long long>(fillMs), static_cast<long long>(overlayMs - readMs - fillMs));

    std::printf("places: %d, moves: %d (worst %.1f ms, on place %d), deleted: %s, references left: %d, births: %zu in %lld "
                "scripts\n",
                places, moves, worst, reached, deleted ? "yes" : "no", left, rows.size(), static_cast<long long>(sink.size()));
    bench::Figures figures;
    figures.add("place_pick_open_ms", static_cast<double>(pickMs), 90);
    figures.add("place_editor_open_ms", static_cast<double>(editorMs), 70);
    figures.add("place_page_row_avg_ms", moves ? total / moves : 0.0, 14);
    figures.add("delete_place_ms", static_cast<double>(deleteMs), 15);
    figures.add("event_overlay_ms", static_cast<double>(overlayMs), 1000);
    bench::closeDeclining(w); // the window deletes itself on close
    dmMain = nullptr;
    return figures.over() || !deleted || left != 0 ? 1 : 0;
}
