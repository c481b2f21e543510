// Card charts of a generated tree with heavy pedigree collapse (cousins,
// double first cousins, an uncle married to his niece, a man married to two
// sisters in turn, adopted and step children, men with one to four wives):
// in every kind each person stands below its parents, no line crosses a
// card, no card lies on another, the group is drawn whole, and the drawing is
// no wider than its widest row of cards needs.
#include "ChartFixture.h"
#include "ChartGeometry.h"

#include "support/CollapseTree.h"

#include <QDir>
#include <QSet>

#include <climits>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class CollapseTreeChartTest : public WholeChartTest {
public:
    void SetUp() override
    {
        WholeChartTest::SetUp();
        tree = appendCollapseTree(conn(), CollapseTreeShape{});
        chart.reset();
    }

    // What is wrong with `root`'s chart of `kind`, one text per fault.
    QStringList faults(int root, int kind)
    {
        tab.Sex.clear();
        build(root, kind);
        QStringList out;
        const QString at = QStringLiteral("kind %1 root %2: ").arg(kind).arg(root);
        for (const QString& p : overlappingCards(*chart))
            out << at + QStringLiteral("cards %1 overlap").arg(p);
        for (const QString& c : connectorsThroughCards(*chart))
            out << at + c;
        for (const QString& c : childrenNotBelowParents(*chart))
            out << at + c;
        const double ratio = widestRowRatio(*chart);
        if (ratio > kWidestRowBar)
            out << at + QStringLiteral("drawing %1 times as wide as its widest row").arg(ratio);
        return out;
    }
    QSet<int> drawn() const
    {
        QSet<int> out;
        for (const PersNode& n : chart->tables().dxPers)
            out.insert(n.PERS_ID);
        return out;
    }

    CollapseTree tree;
};

TEST_F(CollapseTreeChartTest, TheGeneratedTreeHoldsEveryShape)
{
    for (const int id : {tree.cousinHusband, tree.doubleCousinHusband, tree.doubleCousinChild, tree.uncle, tree.niece,
                         tree.uncleNieceChild, tree.twoSistersMan, tree.adopted, tree.stepChild, tree.stepFather})
        EXPECT_GT(id, 0);
    EXPECT_EQ(tree.husbands.size(), 4u);
    EXPECT_GE(tree.rootPaths, 4) << "paths from the root to the first founder";
    EXPECT_EQ(scalar(QStringLiteral("SELECT TYPE_ID FROM CHILD WHERE PERS_ID = ?"), {{{}, tree.adopted}}).toInt(), 2);
}

TEST_F(CollapseTreeChartTest, EveryShapeInEveryKindStandsBelowItsParentsApartAndCompact)
{
    const std::vector<int> roots{tree.root,  tree.cousinHusband,   tree.doubleCousinChild, tree.uncle,
                                 tree.niece, tree.uncleNieceChild, tree.twoSistersMan,     tree.adoptiveFather,
                                 tree.stepChild, tree.husbands.back(), tree.founder};
    QStringList all;
    for (const int kind : {0, 1, 2, 3})
        for (const int root : roots)
            all << faults(root, kind).mid(0, 4);
    EXPECT_TRUE(all.isEmpty()) << all.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    // The root's kind 2 and full tree, whole, as the browser draws them.
    for (const int kind : {2, 3}) {
        build(tree.root, kind);
        saveDrawing(QStringLiteral("chart-collapse-tree-kind%1.png").arg(kind), std::min(1.0, 2400.0 / tab.CanvasWidth));
    }
}

TEST_F(CollapseTreeChartTest, TheFullTreeDrawsTheWholeGroup)
{
    for (const int root : {tree.root, tree.adopted, tree.stepChild}) {
        SCOPED_TRACE(root);
        build(root, 3);
        const QSet<int> group = familyGroup(conn(), root);
        const QSet<int> missing = group - drawn();
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " of " << group.size() << " missing, e.g. "
                                       << (missing.isEmpty() ? 0 : *missing.begin());
    }
}

// Adopted and step children are drawn with their families in every kind, the
// adopted one's line in the adoption style.
TEST_F(CollapseTreeChartTest, AdoptedAndStepChildrenAreDrawnInEveryKind)
{
    const int mother = scalar(QStringLiteral("SELECT F.PERS2_ID FROM CHILD C JOIN FAM F ON F.FAM_ID = C.FAM_ID "
                                             "WHERE C.PERS_ID = ?"),
                              {{{}, tree.stepChild}})
                           .toInt();
    for (const int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        build(tree.adoptiveFather, kind);
        const PersNode* adopted = chart->tables().pers(tree.adopted);
        ASSERT_TRUE(adopted);
        EXPECT_EQ(adopted->CHILD_TYPE_ID, 2);
        std::vector<TPathCircleData> paths, circles, rects;
        chart->RenderConnectors(&paths, &circles, &rects);
        const bool line = std::any_of(paths.begin(), paths.end(), [&](const TPathCircleData& p) {
            return p.Id.endsWith(QStringLiteral("_%1").arg(tree.adopted)) && p.Id.startsWith(QStringLiteral("FAM_"));
        });
        EXPECT_TRUE(line) << "the adopted child's line";
        chart->RenderPedigree(ctx.templ.TEMPL_ID);
        EXPECT_TRUE(chart->PageLines.join(QString()).contains(
            QRegularExpression(QStringLiteral("id=\"FAM_\\d+_%1\"[^>]*class=\"lineTreeAdop\"").arg(tree.adopted))));
        build(mother, kind);
        EXPECT_TRUE(chart->tables().pers(tree.stepChild)) << "the step child under its mother";
        EXPECT_TRUE(chart->tables().pers(tree.stepFather)) << "the mother's second husband";
    }
}

} // namespace kl::test
