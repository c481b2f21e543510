// Card charts drawn without complete lines (the site's pages): a person met
// again on another line is the one card those lines lead to, and nothing
// beyond him is walked again. The page is the one the chart window draws,
// byte for byte, on trees where many lines lead to one ancestor.
#include "ChartFixture.h"

#include "support/CollapseTree.h"
#include "support/CousinLadder.h"

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class PedigreeLinesTest : public WholeChartTest {
public:
    // `root`'s page of `kind`, walked with or without complete lines.
    QString page(int root, int kind, bool adoptiveParents, bool completeLines)
    {
        tab = initialTab;
        tab.ShowAdopParents = adoptiveParents;
        ctx.random.seed(7);
        chart = std::make_unique<PedigreeChart>(ctx);
        chart->completeLines = completeLines;
        build(root, kind);
        chart->RenderPedigree(ctx.templ.TEMPL_ID);
        return chart->PageLines.join(QStringLiteral("\r\n"));
    }
    // The cards of the last build: who stands on which row, under which
    // family (adopted or born to it), with which term; and the families
    // drawn. (The walk's own trace of each term, which counts the lines
    // walked, is left out.)
    QStringList cards() const
    {
        QStringList out;
        for (const PersNode& n : chart->tables().dxPers)
            out << QStringLiteral("%1 row %2 generation %3 family %4/%5 %6 %7")
                       .arg(n.PERS_ID)
                       .arg(n.LEVEL)
                       .arg(n.generation)
                       .arg(n.FAM_ID)
                       .arg(n.FAM_P_ID)
                       .arg(QLatin1String(n.CHILD_TYPE_ID == 2 ? "adopted" : "born"))
                       .arg(n.RELATION);
        for (const FamNode& f : chart->tables().dxFam)
            out << QStringLiteral("family %1 of %2 and %3").arg(f.FAM_ID).arg(f.PERS1_ID).arg(f.PERS2_ID);
        out.sort();
        return out;
    }
    void SetUp() override
    {
        WholeChartTest::SetUp();
        initialTab = tab;
    }
    TTabData initialTab;
};

// Every kind draws the same persons on the same rows, under the same
// families and with the same terms, and the kinds of the site's ascendants'
// and descendants' pages (0 and 1) the page byte for byte; with adoptive
// parents drawn, ancestors are walked both on the root's direct line and
// from an adoptive family, and the direct walk, which names them, is never
// the one left out. (In kinds 2 and 3, walking a line again may nudge a
// card a pixel and marks a child born to its family a second time.)
TEST_F(PedigreeLinesTest, TheChartWithoutCompleteLinesIsTheWindowsChart)
{
    CollapseTreeShape shape;
    shape.generations = 9;
    shape.familiesPerGeneration = 8;
    shape.seed = 5;
    const CollapseTree collapse = appendCollapseTree(conn(), shape);
    ASSERT_GT(collapse.rootPaths, 16);
    // 2^12 lines from the ladder's root to each founder.
    const CousinLadder ladder = appendCousinLadder(conn(), 12);
    const struct {
        const char* what;
        int root;
    } roots[] = {
        {"collapse root", collapse.root},
        {"double first cousins' child", collapse.doubleCousinChild},
        {"uncle and niece's child", collapse.uncleNieceChild},
        {"adopted child", collapse.adopted},
        {"step child", collapse.stepChild},
        {"founder", collapse.founder},
        {"ladder root", ladder.root},
        {"ladder founder", ladder.founder},
    };
    for (const auto& r : roots)
        for (const int kind : {0, 1, 2, 3})
            for (const bool adoptive : {false, true}) {
                SCOPED_TRACE(testing::Message() << r.what << ", kind " << kind << (adoptive ? ", adoptive parents" : ""));
                const QString complete = page(r.root, kind, adoptive, true);
                const QStringList completeCards = cards();
                const QString cut = page(r.root, kind, adoptive, false);
                EXPECT_EQ(cards(), completeCards);
                if (kind >= 2)
                    continue;
                qsizetype same = 0;
                while (same < cut.size() && same < complete.size() && cut[same] == complete[same])
                    ++same;
                EXPECT_TRUE(cut == complete) << "the same up to " << same << " of " << complete.size() << ": "
                                             << cut.mid(same, 200).toStdString() << "\n" << complete.mid(same, 200).toStdString();
            }
}

} // namespace kl::test
