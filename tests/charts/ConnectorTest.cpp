/*
 * Checks that a pedigree chart keeps horizontal connector runs of different families apart, and
 * that its connectors carry the expected ids and places. The first test calls PlaceHorizontalRun
 * on charts with nothing built in them, where each answer depends on the runs placed before it.
 * The second builds a couple with a child and a divorced marriage through the fixture, collects
 * the connectors as data, and then renders the page from the same chart to find the ids there
 * again.
 */
#include "ChartFixture.h"

using namespace kl;
using namespace kl::charts;

namespace kl::test {

TEST_F(ChartTest, OverlappingRunsMoveApart)
{
    for (const int order : {1, 2}) {
        tab.OrderType = order;
        // A new chart for each order, since runs placed in one chart push aside those placed
        // later.
        PedigreeChart c(ctx);
        EXPECT_EQ(c.PlaceHorizontalRun(1, 100, 0, 200), 100);
        EXPECT_EQ(c.PlaceHorizontalRun(1, 100, 50, 250), 100) << "a family never shifts itself";
        // The ends come right to left: 150 to 300 crosses family 1's run of 50 to 250, so the row
        // moves from 100 to 106.
        EXPECT_EQ(c.PlaceHorizontalRun(2, 100, 300, 150), 106) << "overlap, VShift lower";
        EXPECT_EQ(c.PlaceHorizontalRun(3, 100, 250, 400), 100) << "touching runs stay";
        // Family 2 now lies on row 106, but from 150 to 300, clear of 0 to 20.
        EXPECT_EQ(c.PlaceHorizontalRun(4, 106, 0, 20), 106);
    }
}

TEST_F(ChartTest, CollectedConnectors)
{
    const int r = person(QStringLiteral("R"), "M", 1950), w = person(QStringLiteral("W"), "F", 1951);
    const int k = person(QStringLiteral("K"), "M", 1980);
    const int ex = person(QStringLiteral("EX"), "F", 1949), ek = person(QStringLiteral("EK"), "F", 1975);
    const int f = family(r, w);
    addChild(f, k);
    const int div = family(r, ex, 1, true);
    addChild(div, ek);
    ctx.templ.RAZ_MARK = 1;
    ctx.templ.CHILD_MARK = 1;
    build(r, 0);
    std::vector<TPathCircleData> paths, circles, rects;
    chart->RenderConnectors(&paths, &circles, &rects);
    QHash<QString, TPathCircleData> byId;
    for (const auto* list : {&paths, &circles, &rects})
        for (const TPathCircleData& d : *list)
            byId.insert(d.Id, d);
    const QString sp = QStringLiteral("SP_%1_%2").arg(r).arg(w);
    ASSERT_TRUE(byId.contains(sp));
    ASSERT_TRUE(byId.contains(QStringLiteral("FAM_%1").arg(f)));
    ASSERT_TRUE(byId.contains(QStringLiteral("FAM_%1_%2").arg(f).arg(k)));
    // The divorce cross replaces the child mark.
    EXPECT_TRUE(byId.contains(QStringLiteral("DIV_F_%1").arg(div)));
    EXPECT_FALSE(byId.contains(QStringLiteral("FAM_%1").arg(div)));
    EXPECT_TRUE(byId.contains(QStringLiteral("FAM_%1_%2").arg(div).arg(ek)));

    // A close couple: a straight line at half the card's height, the mark in the gap.
    const PersNode* nr = card(QStringLiteral("R"));
    const PersNode* nw = card(QStringLiteral("W"));
    const int H = ctx.templ.CARD_HEIGHT, W = ctx.templ.CARD_WIDTH;
    // The straight line and the mark's place below hold only for a couple this close.
    ASSERT_LE(std::abs(nw->X2 - nr->X2), W + ctx.templ.CARD_OFFSET);
    const QString path = byId.value(sp).Path;
    EXPECT_TRUE(path.startsWith(QStringLiteral("M "))) << path.toStdString();
    EXPECT_TRUE(path.contains(QStringLiteral(" %1 H ").arg(nr->Y2 + H / 2))) << path.toStdString();
    const TPathCircleData mark = byId.value(QStringLiteral("FAM_%1").arg(f));
    const int left = std::min(nr->X2, nw->X2);
    // With cards 100 wide at 0 and 110, the gap is 10 and the mark stands at 105.
    EXPECT_EQ(mark.X, left + W + (std::abs(nw->X2 - nr->X2) - W) / 2);
    EXPECT_EQ(mark.Y, nr->Y2 + H / 2);

    // The page writes the same ids.
    chart->RenderPedigree(ctx.templ.TEMPL_ID);
    const QString page = chart->PageLines.join(QLatin1Char('\n'));
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(sp)));
    EXPECT_TRUE(page.contains(QStringLiteral("<circle id=\"FAM_%1\"").arg(f)));
    EXPECT_TRUE(page.contains(QStringLiteral("class=\"divPath\"")));
}

} // namespace kl::test
