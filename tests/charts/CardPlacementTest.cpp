// Card charts of kinds 0 to 3 on trees where ancestors are reached along
// several lines (cousin marriages, one couple behind two or three lines) and
// on large connected groups: no two cards overlap, connectors run between the
// rows, and the full tree is as narrow as its cards need.
#include "ChartFixture.h"
#include "ChartGeometry.h"

#include "charts/engine/FullTreeRoot.h"
#include "charts/engine/RowPacking.h"
#include "charts/export/PrintGrid.h"
#include "exchange/import/ImportJob.h"
#include "platform/db/Statement.h"
#include "support/ExampleTree.h"

#include <QDir>
#include <QPainter>

#include <climits>
#include <deque>
#include <functional>
#include <cmath>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

TEST(RowPackingTest, SeparatesInOrderMovingTheLeast)
{
    struct Case {
        const char* name;
        std::vector<double> targets;
        std::vector<double> expected;
    };
    const std::vector<Case> cases{
        {"apart already", {0, 200, 500}, {0, 200, 500}},
        {"two on one place", {100, 100}, {0, 200}},
        {"five stacked 97 apart", {0, 97, 194, 291, 388}, {-206, -6, 194, 394, 594}},
        {"overlap of 81 on a pair", {0, 101}, {-49.5, 150.5}},
        {"a cluster beside a free card", {0, 10, 1000}, {-95, 105, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> out = separateInOrder(c.targets, std::vector<double>(c.targets.size(), 1.0), 200);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6) << i;
    }
}

TEST(RowPackingTest, ClosesOnlyStripsNoCardCovers)
{
    // Two rows: a (0) and b (5000) on one, c (400) under the gap, d (9000) alone.
    const std::vector<CardSpan> cards{{0, 180}, {5000, 180}, {400, 180}, {9000, 180}};
    const std::vector<int> shift = closeEmptyColumns(cards, 20);
    std::vector<int> x;
    for (size_t i = 0; i < cards.size(); ++i)
        x.push_back(cards[i].x + shift[i]);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[2], 200) << "the strip between a and c closed to one gap";
    EXPECT_EQ(x[1], 400) << "b follows c, the row of a keeps its order and gap";
    EXPECT_EQ(x[3], 600);
    EXPECT_EQ(coveredWidth({{0, 180}, {100, 180}, {1000, 180}}), 460);
}

class CardPlacementTest : public WholeChartTest {
public:
    // Builds `root`'s chart of `kind` and lists what is wrong with its drawing.
    QStringList faults(int root, int kind)
    {
        tab.Sex.clear();
        build(root, kind);
        QStringList out;
        for (const QString& p : overlappingCards(*chart))
            out << QStringLiteral("kind %1 root %2: cards %3 overlap").arg(kind).arg(root).arg(p);
        for (const QString& c : connectorsThroughCards(*chart, reach()))
            out << QStringLiteral("kind %1 root %2: %3").arg(kind).arg(root).arg(c);
        for (const QString& c : childrenNotBelowParents(*chart))
            out << QStringLiteral("kind %1 root %2: %3").arg(kind).arg(root).arg(c);
        if (const double ratio = widestRowRatio(*chart); ratio > kWidestRowBar)
            out << QStringLiteral("kind %1 root %2: drawn %3 times as wide as its widest row").arg(kind).arg(root).arg(ratio);
        if (kind == 3) {
            QSet<int> drawn;
            for (const PersNode& n : chart->tables().dxPers)
                drawn.insert(n.PERS_ID);
            const QSet<int> missing = familyGroup(conn(), root) - drawn;
            if (!missing.isEmpty())
                out << QStringLiteral("kind 3 root %1: %2 of the group not drawn, e.g. %3")
                           .arg(root).arg(missing.size()).arg(*missing.begin());
        }
        return out;
    }
    // How far a line may reach into a card: into its frame picture only.
    double reach() const
    {
        const TemplateRow& t = ctx.templ;
        return 1 + (t.framePicture() && t.SOUR_W > 0 ? double(t.OFFSET_LINE_X) * t.CARD_WIDTH / t.SOUR_W : 0);
    }
    // Every person of the project in `kinds`; the faults found, the first few of each kind.
    // Every person as the root, or every `shards`-th from the `shard`-th on.
    QStringList everyPerson(const std::vector<int>& kinds, int shard = 0, int shards = 1)
    {
        std::vector<int> persons;
        db::Statement st(conn(), QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID"));
        for (int row = 0; st.step(); ++row)
            if (row % shards == shard)
                persons.push_back(static_cast<int>(st.int64(0)));
        QStringList all;
        for (const int kind : kinds) {
            int found = 0;
            for (const int p : persons) {
                const QStringList f = faults(p, kind);
                found += static_cast<int>(f.size());
                if (all.size() < 40)
                    all << f.mid(0, 3);
            }
            if (found)
                all << QStringLiteral("kind %1: %2 faults").arg(kind).arg(found);
        }
        return all;
    }

    // A small population that marries within itself: `couples` founder
    // couples, then for `generations` generations every child marries a
    // cousin of the population where one is free (so that one couple stands
    // behind two or three lines), else now and then a newcomer with parents
    // of his or her own.
    void inbredPopulation(int couples, int generations, unsigned seed)
    {
        std::mt19937 random(seed);
        int made = 0;
        auto someone = [&](const char* sex, int year) {
            return person(QStringLiteral("P%1").arg(++made), sex, year, false);
        };
        std::vector<int> families;
        for (int i = 0; i < couples; ++i)
            families.push_back(family(someone("M", 1800), someone("F", 1802)));
        for (int g = 1; g <= generations; ++g) {
            std::vector<std::pair<int, int>> men, women; // person, birth family
            for (const int f : families) {
                const int n = 1 + static_cast<int>(random() % 3);
                for (int k = 0; k < n; ++k) {
                    const bool male = random() % 2 == 0;
                    const int c = someone(male ? "M" : "F", 1800 + 27 * g + k);
                    addChild(f, c);
                    (male ? men : women).emplace_back(c, f);
                }
            }
            std::shuffle(women.begin(), women.end(), random);
            families.clear();
            for (const auto& [man, birth] : men) {
                auto wife = std::find_if(women.begin(), women.end(), [&](const auto& w) { return w.second != birth; });
                if (wife != women.end()) {
                    families.push_back(family(man, wife->first));
                    women.erase(wife);
                } else if (random() % 2 == 0) {
                    const int newcomer = someone("F", 1800 + 27 * g);
                    parents(newcomer, someone("M", 1775 + 27 * g), someone("F", 1777 + 27 * g));
                    families.push_back(family(man, newcomer));
                }
                if (families.size() >= 6)
                    break;
            }
        }
    }

    // A connected group of about `persons` that reads like a real tree: a
    // founder couple's descendants over ten generations, where most who marry
    // marry a newcomer who brings parents, grandparents and their brothers
    // and sisters (the partners' side families of a full tree), and now and
    // then a cousin (a collapse). Returns the founder.
    int connectedGroup(int persons, unsigned seed)
    {
        std::mt19937 random(seed);
        db::Transaction tr(conn());
        int made = 0;
        auto someone = [&](bool male, int year) {
            ++made;
            return addPerson(QStringLiteral("G%1").arg(made), QString::fromLatin1(male ? "M" : "F"), false,
                             QVariant(addDate(year, 1 + made % 12, 1 + made % 28)));
        };
        // A newcomer's ancestry: parents with brothers and sisters, `depth` generations up.
        std::function<void(int, int, int)> ancestry = [&](int child, int year, int depth) {
            if (depth == 0 || random() % 100 >= 70)
                return;
            const int f = someone(true, year - 28), m = someone(false, year - 26);
            const int fam = family(f, m);
            addChild(fam, child);
            for (int k = static_cast<int>(random() % 3); k > 0; --k) {
                const bool sibMale = random() % 2 == 0;
                const int sib = someone(sibMale, year + k);
                addChild(fam, sib);
                if (random() % 2 == 0) {
                    const int partner = someone(!sibMale, year + k);
                    addChild(sibMale ? family(sib, partner) : family(partner, sib), someone(true, year + 25));
                }
            }
            ancestry(f, year - 28, depth - 1);
            ancestry(m, year - 26, depth - 1);
        };
        const int founder = someone(true, 1700);
        struct Couple {
            int fam, year;
        };
        std::deque<Couple> queue{{family(founder, someone(false, 1702)), 1725}};
        std::vector<std::pair<int, int>> singles; // unmarried women, birth year
        while (made < persons && !queue.empty()) {
            const Couple c = queue.front();
            queue.pop_front();
            for (int k = 1 + static_cast<int>(random() % 4); k > 0 && made < persons; --k) {
                const bool male = random() % 2 == 0;
                const int year = c.year + 2 * k;
                const int child = someone(male, year);
                addChild(c.fam, child);
                if (random() % 100 >= 85)
                    continue;
                if (!male && random() % 2 == 0) {
                    singles.emplace_back(child, year);
                    continue;
                }
                int partner = 0;
                if (male)
                    for (auto it = singles.begin(); it != singles.end(); ++it)
                        if (std::abs(it->second - year) < 6 && random() % 100 < 20) {
                            partner = it->first;
                            singles.erase(it);
                            break;
                        }
                if (!partner) {
                    partner = someone(!male, year + 2);
                    ancestry(partner, year + 2, 3);
                }
                queue.push_back({male ? family(child, partner) : family(partner, child), year + 25});
            }
        }
        tr.commit();
        return founder;
    }

    // 1600 by 1000 of the drawing around the root's card.
    QRect aroundRoot() const
    {
        const PersNode* root = chart->tables().pers(tab.PersID);
        const QPoint at = root ? QPoint(root->X2, root->Y2) : QPoint();
        return QRect(std::max(0, at.x() - 700), std::max(0, at.y() - 500), 1600, 1000);
    }

};

TEST_F(CardPlacementTest, CollapsedAncestriesKeepCardsApartInEveryKind)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        exec(QStringLiteral("DELETE FROM CHILD"));
        exec(QStringLiteral("DELETE FROM FAM"));
        exec(QStringLiteral("DELETE FROM PERS"));
        chart.reset();
        inbredPopulation(4, 7, seed);
        const QStringList found = everyPerson({0, 1, 2, 3});
        EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    }
    // A template switch lays the kept cards out again: each keeps its row.
    const std::vector<int> roots{scalar(QStringLiteral("SELECT MAX(PERS_ID) FROM CHILD")).toInt(),
                                 scalar(QStringLiteral("SELECT MIN(PERS_ID) FROM CHILD")).toInt()};
    for (const int root : roots)
        for (const int kind : {0, 2, 3}) {
            SCOPED_TRACE(kind);
            tab.Sex.clear();
            build(root, kind);
            QHash<int, int> levels;
            for (const PersNode& n : chart->tables().dxPers)
                levels.insert(n.PERS_ID, n.LEVEL);
            chart->BuildPedigree(77, root, false);
            EXPECT_TRUE(overlappingCards(*chart).isEmpty()) << overlappingCards(*chart).join(QLatin1Char(' ')).toStdString();
            for (const PersNode& n : chart->tables().dxPers) {
                EXPECT_EQ(n.LEVEL, levels.value(n.PERS_ID)) << n.PERS_ID;
                EXPECT_EQ(n.Y, chart->GetLevelY(n.LEVEL)) << n.PERS_ID;
            }
            ctx.templ = TemplateRow::load(master, 76);
        }
    // A picture of one collapse: the last child's full tree.
    const int last = scalar(QStringLiteral("SELECT MAX(PERS_ID) FROM CHILD")).toInt();
    build(last, 1);
    saveDrawing(QStringLiteral("chart-collapse-kind1.png"), 1.0);
}

// Gramps' example tree: every person in each of kinds 0 to 3, one test per
// kind and the full tree's persons in shares, so that they run side by side
// (a full tree of the whole example group per person is the slow part).
struct PlacementShare {
    int kind;
    int shard;
    int shards;
};

class ExampleTreePlacementTest : public CardPlacementTest, public ::testing::WithParamInterface<PlacementShare> {};

TEST_P(ExampleTreePlacementTest, EveryPersonsChartKeepsCardsApart)
{
    if (exampleTreeGedcom().isEmpty())
        FAIL() << kNoExampleTree;
    ASSERT_TRUE(importExampleTree());
    const PlacementShare share = GetParam();
    const QStringList found = everyPerson({share.kind}, share.shard, share.shards);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExampleTreePlacementTest,
                         ::testing::Values(PlacementShare{0, 0, 1}, PlacementShare{1, 0, 1}, PlacementShare{2, 0, 1},
                                           PlacementShare{3, 0, 6}, PlacementShare{3, 1, 6}, PlacementShare{3, 2, 6},
                                           PlacementShare{3, 3, 6}, PlacementShare{3, 4, 6}, PlacementShare{3, 5, 6}));

// The example tree's full tree, as the site draws it, and Warren W. Warner's
// kind 2, where the tree's lines meet.
TEST_F(CardPlacementTest, ExampleTreeFullTreeAndACollapse)
{
    if (exampleTreeGedcom().isEmpty())
        FAIL() << kNoExampleTree;
    ASSERT_TRUE(importExampleTree());
    const QStringList found = faults(fullTreeRoot(conn(), {}, {}), 3);
    EXPECT_TRUE(found.isEmpty()) << found.mid(0, 20).join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(chart->tables().dxPers.size(), 1000u);
    EXPECT_GE(cardCoverage(*chart, tab.CanvasWidth), 0.6) << "canvas " << tab.CanvasWidth;
    saveDrawing(QStringLiteral("chart-example-full-tree.png"), 1600.0 / tab.CanvasWidth);
    saveDrawing(QStringLiteral("chart-example-full-tree-detail.png"), 1.0, aroundRoot());

    const int warren =
        scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Warner' AND DISPLAY_NAME LIKE '%Warren W.%'")).toInt();
    ASSERT_GT(warren, 0);
    EXPECT_TRUE(faults(warren, 2).isEmpty());
    saveDrawing(QStringLiteral("chart-example-warren-kind2.png"), 0.5);
}

// The full tree of a connected group of 1,000 and of 5,000 persons: the cards
// cover most of the drawing's width, and the print is cut from that drawing.
TEST_F(CardPlacementTest, FullTreeOfALargeGroupIsAsNarrowAsItsCards)
{
    for (const int persons : {1000, 5000}) {
        SCOPED_TRACE(persons);
        exec(QStringLiteral("DELETE FROM CHILD"));
        exec(QStringLiteral("DELETE FROM FAM"));
        exec(QStringLiteral("DELETE FROM PERS"));
        const int founder = connectedGroup(persons, static_cast<unsigned>(persons));
        chart.reset();
        const QStringList found = faults(founder, 3);
        EXPECT_TRUE(found.isEmpty()) << found.mid(0, 20).join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(chart->tables().dxPers.size(), static_cast<size_t>(persons * 6 / 10));
        const double covered = cardCoverage(*chart, tab.CanvasWidth);
        EXPECT_GE(covered, 0.6) << "canvas " << tab.CanvasWidth;

        // The print is cut from the drawing's own extent: its pages hold the
        // drawing's area with at most one part-page per row and column.
        chart->RenderPedigree(ctx.templ.TEMPL_ID);
        const QString page = chart->PageLines.join(QStringLiteral("\r\n"));
        const qsizetype from = page.indexOf(QStringLiteral("<svg"));
        const QSize drawing = [&] {
            static const QRegularExpression box(QStringLiteral("viewBox=\"0 0 (\\d+) (\\d+)\""));
            const QRegularExpressionMatch m = box.match(page, from);
            return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
        }();
        ASSERT_EQ(drawing.width(), tab.CanvasWidth);
        PrintLayout layout;
        layout.factor = drawing.width() > 10000 ? 1 : 2;
        const QSize picture = drawing * layout.factor;
        const PrintGrid grid = computePrintGrid(picture, layout);
        const QSize paper = paperMillimetres(layout);
        const double pw = std::round(paper.width() / 10.0 * 37.795569) * layout.factor;
        const double ph = std::round(paper.height() / 10.0 * 37.795569) * layout.factor;
        // A strip thinner than a fifth of a page is fitted in, not given a row of its own.
        EXPECT_LE(grid.pageCount(),
                  static_cast<int>(std::ceil(picture.width() / pw) * std::ceil(picture.height() / ph)));
        EXPECT_LE(grid.pageCount(), std::ceil(double(picture.width()) * picture.height() / (pw * ph)) + grid.cols +
                                        grid.rows - 1);
        if (persons == 1000) {
            saveDrawing(QStringLiteral("chart-full-tree-1000.png"), 1600.0 / tab.CanvasWidth);
            saveDrawing(QStringLiteral("chart-full-tree-1000-detail.png"), 1.0, aroundRoot());
        }
    }
}

// The site's full tree is drawn around the largest group of related
// persons, not around a lowest id without relatives.
TEST_F(CardPlacementTest, FullTreeRootIsInTheLargestGroup)
{
    const int loner = person(QStringLiteral("Loner"), "M");
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "F");
    family(a, b);
    const int f = person(QStringLiteral("F"), "M"), m = person(QStringLiteral("M"), "F");
    const int fam = family(f, m);
    const int c = person(QStringLiteral("C"), "F"), d = person(QStringLiteral("D"), "M");
    addChild(fam, c);
    addChild(fam, d);
    // A link to a person the project does not hold joins nothing.
    exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, 99999, 1)"), {{{}, fam}});
    struct Case {
        const char* name;
        QSet<int> persons, families;
        int root;
    };
    const std::vector<Case> cases{
        {"the family of four", {}, {}, f},
        {"its father kept off the site", {f}, {}, m},
        {"the family kept off: the couple is largest", {}, {fam}, a},
        {"everybody but the loner kept off", {a, b, f, m, c, d}, {}, loner},
        {"nobody published", {loner, a, b, f, m, c, d}, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(fullTreeRoot(conn(), k.persons, k.families), k.root);
    }
}

} // namespace kl::test
