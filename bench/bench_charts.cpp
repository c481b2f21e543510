// Card charts on a large project. A connected family group of 5,000 persons
// (a photo on every tenth) is appended to the 100,000-person project; for its
// founder the benchmark prints:
//   1. chart_full_tree_ms: a full-tree chart (kind 3) laid out, node data,
//      photos and stock pictures loaded, the page written (bar 1000 ms);
//   2. chart_relayout_ms: a template switch that only moves the cards, and
//      the page written again (bar 500 ms);
//   3. chart_cyclic_ms: the same chart after the founder was made his
//      great-grandson's child and three members mutual partners: it ends with
//      one card per person (bar 1000 ms).
// Usage: bench_charts [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchProject.h"
#include "BenchReport.h"
#include "charts/engine/ChartContext.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/TemplateRow.h"
#include "common/dates/DateCache.h"
#include "database/dates/DateCacheSync.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

using namespace kl;
using namespace kl::charts;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    gen::ProjectGenOptions group;
    group.persons = 5000;
    group.seed = 5;
    const int founder = static_cast<int>(gen::appendFamilyGroup(project, group));

    db::Connection conn;
    conn.open(project);
    db::Connection master;
    master.open(QDir(bench::programFolder()).filePath(QStringLiteral("KL.kldb")), db::Connection::Mode::ReadOnly);
    DateCache dates;
    LoadDateCache(conn, dates);

    TTabData tab;
    tab.TreeType = 3;
    tab.PersID = founder;
    tab.ShowSpouse = tab.ShowFormerSpouse = tab.ShowNoOfficialSpouse = tab.ShowAdopChilds = true;
    tab.OrderType = 1;
    tab.Scale = 100;
    tab.Folder = dir.filePath(QStringLiteral("tab1"));
    ChartContext ctx;
    ctx.project = &conn;
    ctx.master = &master;
    ctx.tab = &tab;
    ctx.dates = &dates;
    ctx.cardFields = loadCardFields(master);
    bench::Figures figures;

    QElapsedTimer t;
    t.start();
    PedigreeChart chart(ctx);
    chart.LoadBranches();
    chart.BuildPedigree(76, founder, true);
    chart.RenderPedigree(76);
    figures.add("chart_full_tree_ms", t.nsecsElapsed() / 1e6, 1000);
    const size_t cards = chart.tables().dxPers.size();
    figures.note("cards", static_cast<double>(cards));

    t.restart();
    chart.BuildPedigree(77, founder, false);
    chart.RenderPedigree(77);
    figures.add("chart_relayout_ms", t.nsecsElapsed() / 1e6, 500);

    // Cycles: the founder becomes his great-grandson's child, and three members
    // of the group become one another's partners.
    const int grandchild = conn.scalar(QStringLiteral(
        "SELECT C3.PERS_ID FROM FAM F1 JOIN CHILD C1 ON C1.FAM_ID = F1.FAM_ID JOIN FAM F2 ON F2.PERS1_ID = C1.PERS_ID "
        "OR F2.PERS2_ID = C1.PERS_ID JOIN CHILD C2 ON C2.FAM_ID = F2.FAM_ID JOIN FAM F3 ON F3.PERS1_ID = C2.PERS_ID "
        "OR F3.PERS2_ID = C2.PERS_ID JOIN CHILD C3 ON C3.FAM_ID = F3.FAM_ID WHERE F1.PERS1_ID = ? LIMIT 1"),
        {{{}, founder}}).toInt();
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID, IS_RAZVOD) VALUES (?, 1, 0)"), {{{}, grandchild}});
    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
              {{{}, conn.lastInsertId()}, {{}, founder}});
    QList<int> members;
    for (const PersNode& n : chart.tables().dxPers)
        if (n.SEX == QLatin1String("M") && members.size() < 1)
            members << n.PERS_ID;
    for (const PersNode& n : chart.tables().dxPers)
        if (n.SEX == QLatin1String("F") && members.size() < 3)
            members << n.PERS_ID;
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0), (?, ?, 1, 0), "
                             "(?, ?, 1, 0)"),
              {{{}, members[0]}, {{}, members[1]}, {{}, members[0]}, {{}, members[2]}, {{}, members[2]}, {{}, members[1]}});
    t.restart();
    chart.BuildPedigree(76, founder, true);
    chart.RenderPedigree(76);
    figures.add("chart_cyclic_ms", t.nsecsElapsed() / 1e6, 1000);
    QHash<int, bool> seen;
    for (const PersNode& n : chart.tables().dxPers)
        if (std::exchange(seen[n.PERS_ID], true)) {
            std::printf("person %d has two cards\n", n.PERS_ID);
            return 1;
        }
    figures.note("cyclic_cards", static_cast<double>(chart.tables().dxPers.size()));
    return figures.exitCode();
}
