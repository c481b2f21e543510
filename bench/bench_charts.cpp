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
// A complete pedigree of ten generations (1,023 persons) is appended too:
//   4. fan_chart_ms: its ten-level fan built, laid out and written (bar 40 ms);
//   5. fan_cyclic_ms: the same after its root was made his own great-grandfather:
//      it ends (bar 35 ms).
// Two complete pedigrees of nine generations are appended for a couple with
// four children:
//   6. butterfly_chart_ms: its butterfly (eight ancestor levels on each side)
//      built with the person data, laid out and written (bar 120 ms);
//   7. butterfly_cyclic_ms: the same after the husband was made his own
//      great-grandfather: it ends (bar 65 ms).
// Ten couples with irregular ancestries of 25 generations (each person's
// parents known by chance, now and then one person twice) are appended:
//   8. butterfly_irregular_ms: the slowest butterfly, built, laid out and
//      written, of the 20 persons with the deepest ancestries (bar 270 ms).
// A complete pedigree of six generations whose persons carry long names and
// dates to the day is appended:
//   9. fan_ms: its six-ring fan built, every text fitted to its sector or the
//      centre, and the page written; the median of five (bar 11 ms).
// A tree with heavy pedigree collapse (founders' descendants over twelve
// generations marrying among themselves, a third of them cousins) is appended;
// for its person with the most paths to the first founder:
//  10. collapse_full_tree_ms: the full tree laid out, loaded and written (bar 290 ms);
//      fulltree_widest_generation_ratio: the width the written page's cards
//      span over the width the cards of its widest generation need side by
//      side (bar 1.3); beside it fulltree_widest_row_ratio, the same over the
//      widest row (the packing keeps rows within 1.2 times it);
//  11. kind2_widest_generation_ratio and kind2_widest_row_ratio: the same of
//      that person's chart of direct and indirect relatives (kind 2).
// Usage: bench_charts [PROJECT.kldb]  (without one, a project of 100,000
// persons is generated into a temporary folder first).
#include "BenchStart.h"
#include "BenchProject.h"
#include "BenchReport.h"
#include "BenchCharts.h"
#include "support/ChartRows.h"
#include "support/CollapseTree.h"
#include "charts/engine/ChartContext.h"
#include "charts/engine/PedigreeChart.h"
#include "charts/engine/RowPacking.h"
#include "charts/engine/TemplateRow.h"
#include "charts/engine/butterfly/ButterflyChart.h"
#include "charts/engine/fan/FanChart.h"
#include "common/dates/DateCache.h"
#include "database/dates/DateCacheSync.h"
#include "database/tools/ProjectGenerator.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace kl;
using namespace kl::charts;

namespace {

// A complete pedigree above one root: `generations` levels, the root's first.
// Returns the persons level by level (the root first, then father, mother ...).
std::vector<int> appendPedigree(db::Connection& conn, int generations)
{
    db::Transaction tx(conn);
    std::vector<int> persons;
    auto person = [&conn, &persons](const char* sex, int level, size_t index) {
        conn.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) "
                                 "VALUES (0, 1, 1, 1, 5, ?, ?)"),
                  {{{}, 1990 - 25 * level}, {{}, QString::number(1990 - 25 * level)}});
        const qint64 date = conn.lastInsertId();
        const QString surname = QStringLiteral("Line%1").arg(index % 97);
        conn.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID) "
                                 "VALUES (?, ?, ?, ?, 0, ?)"),
                  {{{}, QString::fromLatin1(sex)}, {{}, QString(surname + QStringLiteral(" Given"))}, {{}, surname},
                   {{}, QStringLiteral("Given")}, {{}, date}});
        persons.push_back(static_cast<int>(conn.lastInsertId()));
        return persons.back();
    };
    std::vector<int> ring{person("M", 0, 0)};
    for (int level = 1; level < generations; ++level) {
        std::vector<int> next;
        for (const int child : ring) {
            const int f = person("M", level, persons.size()), m = person("F", level, persons.size());
            conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                      {{{}, f}, {{}, m}});
            conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
                      {{{}, conn.lastInsertId()}, {{}, child}});
            next.push_back(f);
            next.push_back(m);
        }
        ring = std::move(next);
    }
    tx.commit();
    return persons;
}

// Couples whose ancestries reach `generations` levels along one line and are
// irregular elsewhere: a father is known for about six persons in ten, a
// mother for about five, and now and then a man already drawn in the same
// generation is a father again. Returns each person with the number of levels
// of its ancestry, the deepest first.
std::vector<std::pair<int, int>> appendIrregularAncestries(db::Connection& conn, int couples, int generations)
{
    db::Transaction tx(conn);
    std::mt19937 random(2024);
    auto person = [&conn](const char* sex, int level) {
        conn.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, DATE_STR) "
                                 "VALUES (0, 1, 1, 15, 8, ?, ?)"),
                  {{{}, 1990 - 27 * level}, {{}, QStringLiteral("15.08.%1").arg(1990 - 27 * level)}});
        const qint64 date = conn.lastInsertId();
        conn.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, SURN, GIVN, IS_LIFE, BIRTH_DATE_ID) "
                                 "VALUES (?, ?, ?, ?, 0, ?)"),
                  {{{}, QString::fromLatin1(sex)}, {{}, QStringLiteral("Irregular %1").arg(level)},
                   {{}, QStringLiteral("Irregular")}, {{}, QStringLiteral("Given")}, {{}, date}});
        return static_cast<int>(conn.lastInsertId());
    };
    std::vector<std::pair<int, int>> depths;
    for (int c = 0; c < couples; ++c) {
        int roots[2] = {person("M", 0), person("F", 0)};
        conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                  {{{}, roots[0]}, {{}, roots[1]}});
        for (const int root : roots) {
            std::vector<int> ring{root};
            std::vector<int> spine{root};
            for (int level = 1; level < generations; ++level) {
                std::vector<int> next, men;
                for (const int child : ring) {
                    const bool onSpine = child == spine.back();
                    int f = 0, m = 0;
                    if (onSpine || random() % 100 < 62) {
                        if (!men.empty() && !onSpine && random() % 100 < 3) {
                            f = men[random() % men.size()];
                        } else {
                            f = person("M", level);
                            men.push_back(f);
                            next.push_back(f);
                        }
                    }
                    if (random() % 100 < 52) {
                        m = person("F", level);
                        next.push_back(m);
                    }
                    if (f == 0 && m == 0)
                        continue;
                    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                              {{{}, f > 0 ? QVariant(f) : QVariant()}, {{}, m > 0 ? QVariant(m) : QVariant()}});
                    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
                              {{{}, conn.lastInsertId()}, {{}, child}});
                    if (onSpine)
                        spine.push_back(f);
                }
                ring = std::move(next);
            }
            // The line that reaches the top: its persons have the deepest ancestries.
            for (size_t k = 0; k < spine.size(); ++k)
                depths.emplace_back(spine[k], generations - 1 - static_cast<int>(k));
        }
    }
    tx.commit();
    std::stable_sort(depths.begin(), depths.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return depths;
}

// fan_ms: a fan whose every text must be made smaller or shortened to fit.
void measureSixRingFan(db::Connection& conn, db::Connection& master, DateCache& dates, const QString& folder,
                       bench::Figures& figures)
{
    const std::vector<int> line = appendPedigree(conn, 6);
    {
        db::Transaction tx(conn);
        for (size_t k = 0; k < line.size(); ++k) {
            const int year = 1990 - 25 * static_cast<int>(std::log2(static_cast<double>(k + 1)));
            conn.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, DATE_STR) VALUES (?, 1, ?)"),
                      {{{}, static_cast<int>(k % 2)}, {{}, QStringLiteral("%1.%2.%3").arg(10 + k % 18).arg(10 + k % 3).arg(year + 70)}});
            conn.exec(QStringLiteral("UPDATE PERS SET SURN = ?, GIVN = ?, MIDN = ?, MAR_SURN = ?, DEAD_DATE_ID = ? "
                                     "WHERE PERS_ID = ?"),
                      {{{}, QStringLiteral("Konstantinopolsky-Vyshnegradsky%1").arg(k)},
                       {{}, QStringLiteral("Maximilian-Alexander")},
                       {{}, QStringLiteral("Konstantinovich")},
                       {{}, k % 2 ? QStringLiteral("Zhigulevskaya-Yaroslavtseva") : QString()},
                       {{}, conn.lastInsertId()}, {{}, line[k]}});
        }
        tx.commit();
    }
    TTabData tab;
    tab.TreeType = 4;
    tab.PersID = line.front();
    tab.Scale = 100;
    tab.Folder = folder;
    ChartContext ctx;
    ctx.project = &conn;
    ctx.master = &master;
    ctx.tab = &tab;
    ctx.dates = &dates;
    FanChart fan(ctx);
    fan.TitleLines = {QStringLiteral("Fan")};
    std::vector<double> times;
    QElapsedTimer t;
    for (int run = 0; run < 5; ++run) {
        t.start();
        fan.BuildFanChart();
        fan.RenderFanChart(1);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    figures.add("fan_ms", times[times.size() / 2], 11);
    figures.note("fan_ms_sectors", static_cast<double>(fan.dxMemData.size()));
}

// A chart's drawing against the width its widest row of cards needs, read
// from the written page: a chart of long empty stretches between its cards
// cannot be read or printed.
// The drawing's width over its widest generation's cards side by side (bar
// 1.3), and over its widest row's (a note: the packing keeps every row within
// 1.2 times the widest row, so that figure cannot pass 1.2).
void widestRowFigure(const char* name, PedigreeChart& chart, bench::Figures& figures)
{
    std::vector<int> generations;
    for (const PersNode& n : chart.tables().dxPers)
        generations.push_back(n.generation);
    const TemplateRow& t = chart.context().templ;
    figures.add(std::string(name) + "_widest_generation_ratio",
                test::pageWidestGenerationRatio(chart.PagePath, generations, t.CARD_WIDTH, t.CARD_OFFSET), 1.3);
    figures.note(std::string(name) + "_widest_row_ratio", test::pageWidestRowRatio(chart.PagePath, t.CARD_OFFSET));
}

// collapse_full_tree_ms and the widest-row figures of the collapse-heavy tree.
void measureCollapseTree(db::Connection& conn, ChartContext& base, const QString& folder, bench::Figures& figures)
{
    test::CollapseTreeShape shape;
    shape.generations = 12;
    shape.familiesPerGeneration = 36;
    shape.seed = 67;
    const test::CollapseTree tree = test::appendCollapseTree(conn, shape);
    figures.note("collapse_persons", tree.persons);
    figures.note("collapse_root_paths", static_cast<double>(tree.rootPaths));
    DateCache dates;
    LoadDateCache(conn, dates);
    TTabData tab = bench::fullTreeTab(tree.root, folder);
    ChartContext ctx = base;
    ctx.tab = &tab;
    ctx.dates = &dates;
    PedigreeChart chart(ctx);
    QElapsedTimer t;
    t.start();
    chart.LoadBranches();
    chart.BuildPedigree(76, tree.root, true);
    chart.RenderPedigree(76);
    figures.add("collapse_full_tree_ms", t.nsecsElapsed() / 1e6, 290);
    figures.note("collapse_full_tree_cards", static_cast<double>(chart.tables().dxPers.size()));
    widestRowFigure("fulltree", chart, figures);
    tab.TreeType = 2;
    tab.Sex.clear();
    t.restart();
    chart.LoadBranches();
    chart.BuildPedigree(76, tree.root, true);
    chart.RenderPedigree(76);
    figures.note("collapse_kind2_ms", t.nsecsElapsed() / 1e6);
    figures.note("collapse_kind2_cards", static_cast<double>(chart.tables().dxPers.size()));
    widestRowFigure("kind2", chart, figures);
}

} // namespace

int main(int argc, char** argv)
{
    kl::bench::startLikeTheProgram("bench_charts");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = bench::projectToMeasure(argc, argv, dir);
    const int founder = bench::appendChartGroup(project);

    db::Connection conn;
    conn.open(project);
    db::Connection master;
    master.open(QDir(bench::programFolder()).filePath(QStringLiteral("KL.kldb")), db::Connection::Mode::ReadOnly);
    DateCache dates;
    LoadDateCache(conn, dates);

    TTabData tab = bench::fullTreeTab(founder, dir.filePath(QStringLiteral("tab1")));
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

    // The fan of a complete ten-generation pedigree.
    const std::vector<int> line = appendPedigree(conn, 10);
    TTabData fanTab;
    fanTab.TreeType = 4;
    fanTab.PersID = line.front();
    fanTab.Scale = 100;
    fanTab.Folder = dir.filePath(QStringLiteral("tab4"));
    ChartContext fanCtx;
    fanCtx.project = &conn;
    fanCtx.master = &master;
    fanCtx.tab = &fanTab;
    fanCtx.dates = &dates;
    fanCtx.cardFields = ctx.cardFields;
    FanChart fan(fanCtx);
    fan.TitleLines = {QStringLiteral("Fan")};
    t.restart();
    fan.BuildFanChart();
    fan.RenderFanChart(1);
    figures.add("fan_chart_ms", t.nsecsElapsed() / 1e6, 40);
    figures.note("fan_sectors", static_cast<double>(fan.dxMemData.size()));
    // The root becomes his own great-grandfather: a father of his great-grandson.
    const int greatGrandson = line.front();
    const int greatGrandfather = line[7]; // the father's father's father
    conn.exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, greatGrandfather}});
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID, IS_RAZVOD) VALUES (?, 1, 0)"), {{{}, greatGrandson}});
    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
              {{{}, conn.lastInsertId()}, {{}, greatGrandfather}});
    t.restart();
    fan.BuildFanChart();
    fan.RenderFanChart(1);
    figures.add("fan_cyclic_ms", t.nsecsElapsed() / 1e6, 35);

    // The butterfly of a couple whose ancestries are both complete.
    const std::vector<int> husbandLine = appendPedigree(conn, 9);
    const std::vector<int> wifeLine = appendPedigree(conn, 9);
    const int husband = husbandLine.front(), wife = wifeLine.front();
    conn.exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = ?"), {{{}, wife}});
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
              {{{}, husband}, {{}, wife}});
    const qint64 couple = conn.lastInsertId();
    for (int k = 0; k < 4; ++k) {
        conn.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, ?, 1)"),
                  {{{}, k % 2 ? QStringLiteral("F") : QStringLiteral("M")}, {{}, QStringLiteral("Child %1").arg(k)}});
        conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
                  {{{}, couple}, {{}, conn.lastInsertId()}});
    }
    TTabData butterflyTab;
    butterflyTab.TreeType = 5;
    butterflyTab.PersID = husband;
    butterflyTab.TemplID = 76;
    butterflyTab.PartnerMode = 2;
    butterflyTab.PartnerID = -1;
    butterflyTab.Scale = 100;
    butterflyTab.Folder = dir.filePath(QStringLiteral("tab5"));
    ChartContext butterflyCtx;
    butterflyCtx.project = &conn;
    butterflyCtx.master = &master;
    butterflyCtx.tab = &butterflyTab;
    butterflyCtx.dates = &dates;
    butterflyCtx.templ = TemplateRow::load(master, 76);
    butterflyCtx.cardFields = ctx.cardFields;
    ButterflyChart butterfly(butterflyCtx);
    t.restart();
    butterfly.BuildButterfly();
    butterfly.LayoutTreeT5();
    butterfly.RenderButterfly(76);
    figures.add("butterfly_chart_ms", t.nsecsElapsed() / 1e6, 120);
    figures.note("butterfly_cards",
                 static_cast<double>(butterfly.dxNodesT5.size() + butterfly.dxChildsT5.size()));
    const int husbandsGreatGrandfather = husbandLine[7];
    conn.exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, husbandsGreatGrandfather}});
    conn.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID, IS_RAZVOD) VALUES (?, 1, 0)"), {{{}, husband}});
    conn.exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"),
              {{{}, conn.lastInsertId()}, {{}, husbandsGreatGrandfather}});
    t.restart();
    butterfly.BuildButterfly();
    butterfly.LayoutTreeT5();
    butterfly.RenderButterfly(76);
    figures.add("butterfly_cyclic_ms", t.nsecsElapsed() / 1e6, 65);

    // Irregular ancestries: the slowest butterfly of the twenty deepest.
    const std::vector<std::pair<int, int>> deepest = appendIrregularAncestries(conn, 10, 25);
    double slowest = 0;
    size_t mostCards = 0;
    for (size_t k = 0; k < 20 && k < deepest.size(); ++k) {
        butterflyTab.PersID = deepest[k].first;
        butterflyTab.Sex.clear();
        t.restart();
        butterfly.BuildButterfly();
        butterfly.LayoutTreeT5();
        butterfly.RenderButterfly(76);
        slowest = std::max(slowest, t.nsecsElapsed() / 1e6);
        mostCards = std::max(mostCards, butterfly.dxNodesT5.size() + butterfly.dxChildsT5.size());
    }
    figures.add("butterfly_irregular_ms", slowest, 270);
    figures.note("butterfly_irregular_cards", static_cast<double>(mostCards));

    measureSixRingFan(conn, master, dates, dir.filePath(QStringLiteral("tab6")), figures);
    measureCollapseTree(conn, ctx, dir.filePath(QStringLiteral("tab7")), figures);
    return figures.exitCode();
}
