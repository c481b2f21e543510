// Card charts of a generated dynastic tree of many generations (cousins
// marrying cousins, men marrying a generation below them, widows marrying
// again, large families): each card stands on its generation's row unless
// a marriage across generations or an ancestor met on lines of different
// lengths forces it off, and the chart counts generations, not rows.
#include "ChartFixture.h"
#include "ChartGeometry.h"
#include "GenerationRows.h"

#include "support/RoyalTree.h"

#include <QRegularExpression>

#include <climits>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class DenseTreeChartTest : public WholeChartTest {
public:
    void SetUp() override
    {
        WholeChartTest::SetUp();
        tree = appendRoyalTree(conn(), RoyalTreeShape{44, 4, 11});
        chart.reset();
    }

    RoyalTree tree;
};

TEST_F(DenseTreeChartTest, TheGeneratedTreeIsDense)
{
    EXPECT_GT(tree.persons, 600);
    EXPECT_GE(tree.crossMarriages.size(), 10u);
    EXPECT_GE(tree.cousinMarriages, 30);
    EXPECT_GT(tree.twiceMarriedWoman, 0);
    EXPECT_GT(tree.rootAncestors, 150);
}

// Every card chart kind (the direct line; with brothers and sisters; with
// their descendants; the full tree) in Standard (Portrait) and (Landscape),
// ancestors above and below: no card is moved off its generations' rows
// unless a partner on another row or an ancestor met on a longer line forces
// it there; a card standing on a row of one of its generations carries no
// mark (a second wife beside her husband is of his generations), and a
// marked card shows one of its own.
TEST_F(DenseTreeChartTest, CardsStayOnTheirGenerationsRowsAndOnlyMovedOnesAreMarked)
{
    QStringList faults;
    int cards = 0, onRow = 0;
    for (const int templ : {76, 77})
        for (const int order : {1, 2})
            for (const int kind : {0, 1, 2, 3}) {
                tab.OrderType = order;
                ctx.templ = TemplateRow::load(master, templ);
                tab.Sex.clear();
                chart.reset();
                build(tree.root, kind);
                const QString at = QStringLiteral("template %1 order %2 kind %3: ").arg(templ).arg(order).arg(kind);
                const GenerationRowsCheck c = checkGenerationRows(*chart, tree.root);
                cards += c.cards;
                onRow += c.onRow;
                for (const QString& f : c.faults.mid(0, 5))
                    faults << at + f;
                for (const PersNode& n : chart->tables().dxPers) {
                    const GenerationSet own = c.generations.value(n.PERS_ID);
                    if (own.none())
                        continue;
                    const QString who = at + QStringLiteral("person %1 on row %2 ").arg(n.PERS_ID).arg(n.LEVEL);
                    if (n.offGeneration && hasGeneration(own, n.LEVEL))
                        faults << who + QStringLiteral("marked on a row of its own generation");
                    if (n.offGeneration && !hasGeneration(own, n.generation))
                        faults << who + QStringLiteral("marked with %1, none of its generations").arg(n.generation);
                }
            }
    EXPECT_GT(cards, 800);
    EXPECT_GT(onRow, 0);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults\n" << faults.mid(0, 30).join(QLatin1Char('\n')).toStdString();
}

// A template switch keeps the loaded cards and walks the tree again: every
// card stands where a build from scratch puts it, although the cards kept
// carry the generations the last layout gave them, not the rows the walk
// first reached them on.
TEST_F(DenseTreeChartTest, ATemplateSwitchLaysTheTreeOutAsAFreshBuild)
{
    for (const int kind : {1, 3}) {
        SCOPED_TRACE(kind);
        ctx.templ = TemplateRow::load(master, 76);
        tab.Sex.clear();
        chart.reset();
        build(tree.root, kind);
        chart->BuildPedigree(77, tree.root, false);
        chart->RenderPedigree(77);
        const QStringList switched = chart->PageLines;
        QHash<int, int> rows;
        for (const PersNode& n : chart->tables().dxPers)
            rows.insert(n.PERS_ID, n.LEVEL);

        ctx.templ = TemplateRow::load(master, 77);
        chart.reset();
        build(tree.root, kind);
        chart->RenderPedigree(77);
        int moved = 0;
        for (const PersNode& n : chart->tables().dxPers)
            moved += rows.value(n.PERS_ID, INT_MIN) != n.LEVEL;
        EXPECT_EQ(moved, 0);
        EXPECT_TRUE(chart->PageLines == switched);
    }
}

// The root's ancestors: their lines run over forty-four generations, and
// each stands on the row of its longest line, so the chart has a row for
// each generation and none beyond the longest line, partners of two
// generations joined across the rows. The count of generations, in the chart
// and in the statistics written on its page, follows the lines in every card
// chart kind: brothers and sisters of ancestors, their partners and
// descendants add no generation.
TEST_F(DenseTreeChartTest, TheNumberOfGenerationsCountsGenerationsNotRows)
{
    tab.ShowStatC = true;
    for (const int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        tab.Sex.clear();
        chart.reset();
        build(tree.root, kind);
        const GenerationRowsCheck c = checkGenerationRows(*chart, tree.root);
        QSet<int> generations;
        for (const PersNode& n : chart->tables().dxPers)
            for (int g = -kGenerationZero + 1; g < kGenerationZero; ++g)
                if (hasGeneration(c.generations.value(n.PERS_ID), g))
                    generations.insert(g);
        ASSERT_TRUE(generations.contains(0));
        EXPECT_TRUE(generations.contains(43)) << "the founders, forty-three generations up";
        EXPECT_EQ(chart->LevelCount, static_cast<int>(generations.size())) << "a row for each generation";
        EXPECT_EQ(chart->GenerationCount, static_cast<int>(generations.size()));
        chart->RenderPedigree(ctx.templ.TEMPL_ID);
        const QString page = chart->PageLines.join(QString());
        EXPECT_TRUE(page.contains(QStringLiteral("Number of generations: %1<").arg(generations.size())));
    }
    // The dense tree's full tree, whole, as the browser draws it.
    build(tree.root, 3);
    saveDrawing(QStringLiteral("chart-dynastic-tree-full.png"), std::min(1.0, 2400.0 / tab.CanvasWidth));
}

} // namespace kl::test
