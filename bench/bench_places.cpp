// The place windows on a large project. Prints:
//   place_pick_open_ms: the place pick dialog opened and shown on the tree (bar 300 ms);
//   place_editor_open_ms: the place editor opened on a deep place and shown (bar 300 ms);
//   delete_place_ms: deleting a place that 2,000 events use, references cleared (bar 200 ms).
// Exits non-zero when a figure is over its bar.
// Usage: bench_places [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first); places are added up to 50,000.
#include "BenchProject.h"
#include "database/TdmMain.h"
#include "database/tools/ProjectGenerator.h"
#include "places_docs/places/DeletePlace.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

using namespace kl;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString project = bench::projectToMeasure(argc, argv, dir);
    TdmMain dm;
    dmMain = &dm;
    TdmMain::connectTo(dm.ADOConnection, project);
    db::Connection& c = dm.ADOConnection;

    // Places up to 50,000: regions under every top-level place, towns under the regions.
    {
        db::Transaction t(c);
        int count = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE")).toInt();
        std::vector<int> parents;
        for (const auto& id : c.scalar(QStringLiteral("SELECT group_concat(PLACE_ID) FROM PLACE WHERE PARENT_ID = 1")).toString().split(QLatin1Char(',')))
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
    bool deleted = false;
    {
        db::Transaction tr(c);
        deleted = DeletePlace(busy);
        if (deleted) {
            c.exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID = ?"), {{{}, busy}});
            tr.commit();
        }
    }
    const qint64 deleteMs = t.elapsed();
    const int left = c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN WHERE PLACE_ID = ?"), {{{}, busy}}).toInt();

    std::printf("places: %d, deleted: %s, references left: %d\n", places, deleted ? "yes" : "no", left);
    std::printf("place_pick_open_ms=%lld (bar 300)\n", static_cast<long long>(pickMs));
    std::printf("place_editor_open_ms=%lld (bar 300)\n", static_cast<long long>(editorMs));
    std::printf("delete_place_ms=%lld (bar 200)\n", static_cast<long long>(deleteMs));
    const bool over = pickMs > 300 || editorMs > 300 || deleteMs > 200 || !deleted || left != 0;
    return over ? 1 : 0;
}
