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
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <climits>
#include <tuple>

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

    // The lengths of the lines of parents (up) and of children (down) from
    // `root` to each person of the project: the person's generations, as
    // the project records them.
    QHash<int, QSet<int>> generations(int root)
    {
        QHash<int, QList<int>> up, down;
        db::Statement st(conn(), QStringLiteral("SELECT C.PERS_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD C "
                                                "JOIN FAM F ON F.FAM_ID = C.FAM_ID"));
        while (st.step())
            for (const int col : {1, 2})
                if (!st.isNull(col) && st.int64(col) > 0) {
                    up[static_cast<int>(st.int64(0))] << static_cast<int>(st.int64(col));
                    down[static_cast<int>(st.int64(col))] << static_cast<int>(st.int64(0));
                }
        QHash<int, QSet<int>> out;
        out[root].insert(0);
        for (const auto& [step, next] : {std::pair{1, &up}, std::pair{-1, &down}}) {
            QSet<int> ring{root};
            for (int length = step; !ring.isEmpty() && std::abs(length) < 100; length += step) {
                QSet<int> further;
                for (const int p : std::as_const(ring))
                    for (const int q : next->value(p)) {
                        out[q].insert(length);
                        further.insert(q);
                    }
                ring = further;
            }
        }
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

// Each card with a line to the root stands on the row of its longest line:
// in kind 0, which draws those lines, no such card is moved or marked, and a
// couple of two generations (the late second marriage's young wife) is joined
// across the rows. A card moved off its generations' rows (where kind 2 draws
// a niece below her father, a row below her husband the uncle) shows its
// generation. The count of generations leaves the rows of such cards out.
TEST_F(CollapseTreeChartTest, RowsStayGenerationsAndMovedCardsShowTheirs)
{
    tab.ShowStatC = true;
    const int late = lateSecondMarriage();
    const int niece = nieceMarriesHerUncle();
    QStringList faults;
    int marked = 0, cards = 0, marks = 0;
    const std::pair<int, int> charts[] = {{late, 0},         {tree.root, 0},         {tree.uncleNieceChild, 0},
                                          {tree.doubleCousinChild, 0}, {tree.cousinHusband, 0}, {niece, 2}};
    for (const auto& [root, kind] : charts) {
        build(root, kind);
        const QHash<int, QSet<int>> gens = generations(root);
        int highest = 0, lowest = 0;
        for (const PersNode& n : chart->tables().dxPers) {
            const QSet<int> own = gens.value(n.PERS_ID);
            if (own.isEmpty())
                continue; // a step-parent: no line of its own to the root
            ++cards;
            const QString at = QStringLiteral("root %1 person %2 on row %3: ").arg(root).arg(n.PERS_ID).arg(n.LEVEL);
            if (!n.offGeneration) {
                if (!own.contains(n.LEVEL))
                    faults << at + QStringLiteral("on no generation's row, unmarked");
                highest = std::max(highest, n.LEVEL);
                lowest = std::min(lowest, n.LEVEL);
                continue;
            }
            ++marked;
            if (own.contains(n.LEVEL))
                faults << at + QStringLiteral("marked on a row of its own generation");
            if (!own.contains(n.generation))
                faults << at + QStringLiteral("marked with %1, none of its generations").arg(n.generation);
        }
        // Words: the count of generations is the span of the rows that hold
        // persons on their generations, and the page's statistics say it.
        EXPECT_EQ(chart->GenerationCount, highest - lowest + 1) << root;
        chart->RenderPedigree(ctx.templ.TEMPL_ID);
        const QString page = chart->PageLines.join(QString());
        EXPECT_TRUE(page.contains(QStringLiteral("Number of generations: %1<").arg(chart->GenerationCount))) << root;
        // The mark is drawn in the moved card's lower right quarter, with its generation.
        for (const PersNode& n : chart->tables().dxPers) {
            static const QRegularExpression markRe(QStringLiteral(
                "<g class=\"genMark\"><rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" "
                "height=\"([0-9.]+)\"[^>]*/><text[^>]*>(-?[0-9]+)</text>"));
            const qsizetype from = page.indexOf(QStringLiteral("id=\"N%1\"").arg(n.PERS_ID));
            const qsizetype to = page.indexOf(QStringLiteral("<g class=\"g_node\""), from + 1);
            const QRegularExpressionMatch m = markRe.match(page.mid(from, to < 0 ? -1 : to - from));
            EXPECT_EQ(m.hasMatch(), n.offGeneration) << n.PERS_ID;
            if (!m.hasMatch())
                continue;
            ++marks;
            const double top = n.Y2 + chart->TitleHeight, w = ctx.templ.CARD_WIDTH, h = ctx.templ.CARD_HEIGHT;
            EXPECT_EQ(m.captured(5).toInt(), n.generation);
            EXPECT_GE(m.captured(1).toDouble(), n.X2 + w / 2);
            EXPECT_LE(m.captured(1).toDouble() + m.captured(3).toDouble(), n.X2 + w);
            EXPECT_GE(m.captured(2).toDouble(), top + h / 2);
            EXPECT_LE(m.captured(2).toDouble() + m.captured(4).toDouble(), top + h);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(cards, 50);
    EXPECT_EQ(marked, 0) << "cards with a line to the root";
    EXPECT_EQ(marks, 2) << "the niece and her son";
    // The niece's chart: she stands below her father, a row below her
    // husband's generation, and their son below her: four rows of three generations.
    build(niece, 2);
    for (const auto& [key, level, generation] : {std::tuple{"NF", 1, 1}, std::tuple{"NB", 1, 1},
                                                 std::tuple{"NW", 0, 1}, std::tuple{"NH", -1, 0}}) {
        const PersNode* n = card(QString::fromLatin1(key));
        ASSERT_TRUE(n) << key;
        EXPECT_EQ(n->LEVEL, level) << key;
        EXPECT_EQ(n->offGeneration, level != generation) << key;
        EXPECT_EQ(n->generation, generation) << key;
    }
    EXPECT_EQ(chart->LevelCount, 4);
    EXPECT_EQ(chart->GenerationCount, 3);
    // The late marriage's chart: the man on his longer line's row, his young
    // wife (a generation below) on hers, joined across the rows, and her father
    // above her: five rows, five generations, no mark.
    build(late, 0);
    const auto rows = [this] {
        QStringList out;
        for (const char* key : {"LM", "LA", "LAF"}) {
            const PersNode* n = card(QString::fromLatin1(key));
            out << (n ? QStringLiteral("%1 %2%3").arg(QString::fromLatin1(key)).arg(n->LEVEL).arg(n->offGeneration ? QStringLiteral("*") : QString())
                      : QString());
        }
        return out;
    };
    const QStringList expected{QStringLiteral("LM 4"), QStringLiteral("LA 3"), QStringLiteral("LAF 4")};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(chart->LevelCount, 5);
    EXPECT_EQ(chart->GenerationCount, 5);
    // Another template lays the kept cards out again: the same rows and marks.
    chart->BuildPedigree(77, late, false);
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(chart->LevelCount, 5);
    EXPECT_EQ(chart->GenerationCount, 5);
}

// Pixels: a moved card's mark is drawn, dark figures on a light ground in
// the card's lower right corner.
TEST_F(CollapseTreeChartTest, TheMovedCardsMarkIsDrawn)
{
    build(nieceMarriesHerUncle(), 2);
    const PersNode* moved = card(QStringLiteral("NW"));
    ASSERT_TRUE(moved && moved->offGeneration);
    const int w = ctx.templ.CARD_WIDTH, h = ctx.templ.CARD_HEIGHT;
    const QRect area(moved->X2, moved->Y2 + chart->TitleHeight, w, h);
    saveDrawing(QStringLiteral("chart-moved-card-mark.png"), 1.0, area);
    const QImage shot(binDir() + QStringLiteral("../screenshots/chart-moved-card-mark.png"));
    ASSERT_FALSE(shot.isNull());
    int dark = 0, light = 0;
    for (int y = h * 3 / 4; y < h - 2; ++y)
        for (int x = w * 3 / 4; x < w - 2; ++x) {
            const int g = qGray(shot.pixel(x, y));
            dark += g < 90;
            light += g > 230;
        }
    EXPECT_GT(dark, 4) << "the figures";
    EXPECT_GT(light, 20) << "their ground";
}

// Every child line ends on the edge of its child's card, coming from
// outside: no rounded corner reaches into the card, whichever template's
// line style and whichever way the rows run.
TEST_F(CollapseTreeChartTest, ChildLinesEndAtTheEdgeOfTheChildsCard)
{
    QStringList faults;
    int lines = 0;
    for (const int templ : {76, 77})
        for (const int order : {1, 2})
            for (const int root : {tree.root, tree.founder, tree.uncle}) {
                ctx.templ = TemplateRow::load(master, templ);
                tab.OrderType = order;
                chart.reset();
                build(root, 3);
                const double w = ctx.templ.CARD_WIDTH, h = ctx.templ.CARD_HEIGHT;
                std::vector<TPathCircleData> paths, circles, rects;
                chart->RenderConnectors(&paths, &circles, &rects);
                for (const TPathCircleData& p : paths) {
                    const QStringList id = p.Id.split(QLatin1Char('_'));
                    const PersNode* child = id.size() == 3 && id[0] == QLatin1String("FAM")
                        ? chart->tables().pers(id[2].toInt())
                        : nullptr;
                    const std::vector<Segment> pieces = pathSegments(p.Id, p.Path);
                    if (!child || pieces.empty())
                        continue;
                    ++lines;
                    const QString at = QStringLiteral("template %1 order %2 root %3 %4: ").arg(templ).arg(order).arg(root).arg(p.Id);
                    const double left = child->X2, top = child->Y2 + chart->TitleHeight;
                    const Segment& last = pieces.back();
                    if (std::abs(last.y2 - top) > 0.5 && std::abs(last.y2 - (top + h)) > 0.5)
                        faults << at + QStringLiteral("ends at y %1, card %2..%3").arg(last.y2).arg(top).arg(top + h);
                    if (last.x2 < left || last.x2 > left + w)
                        faults << at + QStringLiteral("ends at x %1 beside the card").arg(last.x2);
                    // The pen's places before the end (corners included) lie outside the card.
                    for (const Segment& s : pieces)
                        if (s.x1 > left + 0.5 && s.x1 < left + w - 0.5 && s.y1 > top + 0.5 && s.y1 < top + h - 0.5)
                            faults << at + QStringLiteral("turns at %1,%2 inside the card").arg(s.x1).arg(s.y1);
                }
            }
    EXPECT_GT(lines, 100);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults\n" << faults.mid(0, 20).join(QLatin1Char('\n')).toStdString();
}

// The lines joining partners in the drawing: each of their straight pieces
// that runs through a card's rectangle, the partners' own included (a line
// ends on its partners' edges), as "template order kind root: id through card".
static QStringList partnerLinesThroughCards(PedigreeChart& chart, const QString& at)
{
    QStringList out;
    for (const QString& c : connectorsThroughCards(chart))
        if (c.startsWith(QLatin1String("SP_")))
            out << at + c;
    return out;
}

// No line joining partners runs over a card, in Standard (Portrait) and
// Standard (Landscape), ancestors above and below, in every card chart kind:
// a widow who marries her late husband's grandfather (two rows above her,
// the rows between full of his children and grandchildren), and the
// collapse trees, whose cousins marry across rows.
TEST_F(CollapseTreeChartTest, PartnerLinesRunOverNoCard)
{
    widowMarriesHerHusbandsGrandfather();
    const std::vector<int> crossing{ids.value(QStringLiteral("XR")), ids.value(QStringLiteral("XSON")),
                                    ids.value(QStringLiteral("XB")), ids.value(QStringLiteral("XGS")),
                                    ids.value(QStringLiteral("XD"))};
    // A second, larger tree of its own seed: more marriages across rows.
    const CollapseTree larger = appendCollapseTree(conn(), CollapseTreeShape{8, 12, 7});
    // And one of twelve generations, cousins marrying across up to three rows.
    const CollapseTree largest = appendCollapseTree(conn(), CollapseTreeShape{12, 36, 67});
    std::vector<int> roots = crossing;
    roots.insert(roots.end(), {tree.root, tree.uncle, tree.twoSistersMan, tree.husbands.back(), larger.root,
                               larger.founder, larger.uncleNieceChild, largest.root, largest.founder});
    QStringList faults;
    int partnerLines = 0;
    // The template, order and kind of each chart that draws a couple on two rows.
    QSet<QString> apart;
    for (const int templ : {76, 77})
        for (const int order : {1, 2})
            for (const int kind : {0, 1, 2, 3})
                for (const int root : roots) {
                    ctx.templ = TemplateRow::load(master, templ);
                    tab.OrderType = order;
                    tab.Sex.clear();
                    chart.reset();
                    build(root, kind);
                    std::vector<TPathCircleData> paths, circles, rects;
                    chart->RenderConnectors(&paths, &circles, &rects);
                    for (const TPathCircleData& p : paths)
                        partnerLines += p.Id.startsWith(QLatin1String("SP_"));
                    for (const FamNode& f : chart->tables().dxFam) {
                        const PersNode* a = f.PERS1_ID > 0 ? chart->tables().pers(f.PERS1_ID) : nullptr;
                        const PersNode* b = f.PERS2_ID > 0 ? chart->tables().pers(f.PERS2_ID) : nullptr;
                        if (a && b && a->LEVEL != b->LEVEL)
                            apart << QStringLiteral("%1 %2 %3").arg(templ).arg(order).arg(kind);
                    }
                    faults << partnerLinesThroughCards(
                        *chart, QStringLiteral("template %1 order %2 kind %3 root %4: ").arg(templ).arg(order).arg(kind).arg(root));
                }
    EXPECT_GT(partnerLines, 200);
    EXPECT_EQ(apart.size(), 16) << "a couple drawn on two rows in every template, order and kind";
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults\n" << faults.mid(0, 30).join(QLatin1Char('\n')).toStdString();
}

// Pixels: the drawing with its partner lines and without them differ in no
// card's inside, in Standard (Landscape) with ancestors above and below.
TEST_F(CollapseTreeChartTest, PartnerLinesDrawNothingInsideACard)
{
    widowMarriesHerHusbandsGrandfather();
    ctx.templ = TemplateRow::load(master, 77);
    QStringList faults;
    for (const int order : {1, 2})
        for (const int kind : {1, 3}) {
            tab.OrderType = order;
            tab.Sex.clear();
            chart.reset();
            build(ids.value(QStringLiteral("XR")), kind);
            chart->RenderPedigree(ctx.templ.TEMPL_ID);
            const QString page = chart->PageLines.join(QStringLiteral("\r\n"));
            const QString svg = page.mid(page.indexOf(QStringLiteral("<svg")));
            QString bare = svg;
            static const QRegularExpression partnerPath(QStringLiteral("<path id=\"SP_[^>]*>"));
            bare.remove(partnerPath);
            ASSERT_NE(bare.size(), svg.size()) << "partner lines drawn";
            auto picture = [&](const QString& text) {
                charts::PageGrabber grabber;
                QString error;
                EXPECT_TRUE(grabber.load(text.left(text.lastIndexOf(QStringLiteral("</svg>")) + 6), tab.Folder, &error))
                    << error.toStdString();
                return grabber.draw(QRect(QPoint(0, 0), grabber.drawingSize()), 1.0, &error);
            };
            const QImage with = picture(svg), without = picture(bare);
            ASSERT_FALSE(with.isNull());
            ASSERT_EQ(with.size(), without.size());
            if (order == 1 && kind == 3) {
                QDir().mkpath(binDir() + QStringLiteral("../screenshots"));
                EXPECT_TRUE(with.save(binDir() + QStringLiteral("../screenshots/chart-partners-rows-apart.png")));
            }
            const int w = ctx.templ.CARD_WIDTH, h = ctx.templ.CARD_HEIGHT;
            for (const PersNode& n : chart->tables().dxPers) {
                const QRect inside(n.X2 + n.OFFSET_X + 3, n.Y2 + n.OFFSET_Y + chart->TitleHeight + 3, w - 6, h - 6);
                int changed = 0;
                for (int y = inside.top(); y <= inside.bottom(); ++y)
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        changed += with.valid(x, y) && with.pixel(x, y) != without.pixel(x, y);
                if (changed > 0)
                    faults << QStringLiteral("order %1 kind %2: %3 pixels of card %4 under a partner line")
                                  .arg(order).arg(kind).arg(changed).arg(n.PERSON_NAME);
            }
        }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace kl::test
