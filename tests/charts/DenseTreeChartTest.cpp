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

// The root's ancestors: their lines run over forty-four generations, while
// partners who share a row push some ancestors above their longest line, so
// the chart has more rows than generations. The count of generations, in
// the chart and in the statistics written on its page, follows the lines.
TEST_F(DenseTreeChartTest, TheNumberOfGenerationsCountsGenerationsNotRows)
{
    tab.ShowStatC = true;
    for (const int kind : {0}) {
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
        EXPECT_GT(chart->LevelCount, static_cast<int>(generations.size())) << "rows beyond the longest line";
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
