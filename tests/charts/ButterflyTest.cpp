// The butterfly chart: its tables, layout, cards, connectors and page, and
// data that must not hang it or break its page.
#include "ChartFixture.h"

#include "charts/engine/NodeSnapshots.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/engine/butterfly/ButterflyChart.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <random>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class ButterflyTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        tab.TreeType = 5;
        tab.PartnerMode = 2;
        tab.PartnerID = -1;
        tab.TemplID = ctx.templ.TEMPL_ID;
        tab.Folder = tempDir->path() + QStringLiteral("/tab5");
        chart5 = std::make_unique<ButterflyChart>(ctx);
    }
    void TearDown() override
    {
        chart5.reset();
        ChartTest::TearDown();
    }
    ButterflyChart& buildFor(int root)
    {
        tab.PersID = root;
        chart5->BuildButterfly();
        chart5->LayoutTreeT5();
        return *chart5;
    }
    QString page() const { return chart5->PageLines.join(QStringLiteral("\r\n")); }
    const ButterflyRow* nodeOf(int persId) const
    {
        for (const ButterflyRow& r : chart5->dxNodesT5)
            if (r.person.PERS_ID == persId)
                return &r;
        return nullptr;
    }
    const ButterflyFamily* famOf(int partner) const
    {
        for (const ButterflyFamily& f : chart5->dxFamsT5)
            if (f.person.PERS_ID == partner)
                return &f;
        return nullptr;
    }
    // A plain card template: drawn frame of the given thickness, photo left.
    void plainCards(int w, int h, int offset, int thick = 2)
    {
        ctx.templ.CARD_WIDTH = w;
        ctx.templ.CARD_HEIGHT = h;
        ctx.templ.CARD_OFFSET = offset;
        ctx.templ.CARD_FRAME_TYPE = 0;
        ctx.templ.CARD_FRM1_THICK = thick;
        ctx.templ.LAYOUT_FOTO = 0;
        ctx.templ.SHOW_FOTO = 0;
        ctx.templ.FOTO_CLIP = 0;
        ctx.templ.MARK_DEATH = true;
        ctx.master = nullptr; // the page keeps the template set here
    }
    // A line of `levels` fathers above `root`.
    void fatherLine(int root, int levels, const QString& key)
    {
        int child = root;
        for (int k = 1; k <= levels; ++k) {
            const int father = person(QStringLiteral("%1%2").arg(key).arg(k), "M");
            parents(child, father, 0);
            child = father;
        }
    }

    std::unique_ptr<ButterflyChart> chart5;
};

TEST_F(ButterflyTest, PartnersChildrenAndTheirOrder)
{
    const int man = person(QStringLiteral("Man"), "M", 1950);
    const int w1 = person(QStringLiteral("W1"), "F", 1952), w2 = person(QStringLiteral("W2"), "F", 1953);
    const int w3 = person(QStringLiteral("W3"), "F", 1954);
    const int f1 = family(man, w1);
    family(man, w2, 2);
    const int f3 = family(man, w3);
    const int c1 = person(QStringLiteral("C1"), "M", 1975), c3 = person(QStringLiteral("C3"), "F", 1980);
    const int adopted = person(QStringLiteral("Ad"), "M", 1985);
    addChild(f1, c1);
    addChild(f3, c3);
    addChild(f3, adopted, 2);

    struct Case {
        int mode;
        QString order;
        int partnerId;
        std::vector<int> sorted; // partners in SORT_NO order
        bool adoptive;
        std::vector<int> children; // each family's together, in the partners' order
    };
    // Ad has no birth family, so the family that raised him draws him even
    // with adopted children hidden; Bd, adopted away from his birth family
    // C3's, is drawn there only with them shown.
    const int adoptedAway = person(QStringLiteral("Bd"), "M", 1986);
    addChild(family(c1, c3), adoptedAway);
    addChild(f3, adoptedAway, 2);
    const std::vector<Case> cases = {
        // Query order: the highest partner id first.
        {2, QString(), -1, {w3, w2, w1}, false, {c3, adopted, c1}},
        {2, QStringLiteral("%1,%2").arg(w2).arg(w1), -1, {w2, w1, w3}, true, {c1, c3, adopted, adoptedAway}},
        {2, QStringLiteral("x,,-3,%1").arg(w2), -1, {w2, w3, w1}, false, {c3, adopted, c1}},
        {1, QString(), w1, {w1}, false, {c1}},
        // A chosen partner who is no partner: a lone card, not a phantom place.
        {1, QString(), 99999, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order.toStdString() + " mode " + std::to_string(c.mode));
        tab.PartnerMode = c.mode;
        tab.PartnerOrder = c.order;
        tab.PartnerID = c.partnerId;
        tab.ShowAdopChilds = c.adoptive;
        buildFor(man);
        ASSERT_EQ(chart5->dxFamsT5.size(), c.sorted.size());
        int mains = 0;
        for (size_t i = 0; i < c.sorted.size(); ++i) {
            const ButterflyFamily* fam = famOf(c.sorted[i]);
            ASSERT_NE(fam, nullptr);
            EXPECT_EQ(fam->SORT_NO, static_cast<int>(i) + 1);
            mains += fam->IS_MAIN ? 1 : 0;
        }
        EXPECT_EQ(mains, c.sorted.empty() ? 0 : 1);
        EXPECT_EQ(chart5->dxNodesT5.front().COUNT_PARTNER, static_cast<int>(c.sorted.size()));
        EXPECT_TRUE(tab.HasSeveralPartners);
        // Only the main partner has a node row of the couple.
        int couple = 0;
        for (const ButterflyRow& r : chart5->dxNodesT5)
            couple += r.LEVEL_NO == 0 ? 1 : 0;
        EXPECT_EQ(couple, c.sorted.empty() ? 1 : 2);
        if (!c.sorted.empty()) {
            EXPECT_EQ(chart5->dxNodesT5[1].person.PERS_ID, c.sorted.front());
        }
        std::vector<int> kids;
        for (const ButterflyRow& k : chart5->dxChildsT5)
            kids.push_back(k.person.PERS_ID);
        EXPECT_EQ(kids, c.children);
    }

    // Texts of the rows: relations by sex and link, the couple line, the civil marriage.
    tab.PartnerMode = 2;
    tab.PartnerOrder.clear();
    tab.ShowAdopChilds = true;
    buildFor(man);
    EXPECT_EQ(famOf(w2)->TYPE_FAM_ID, 2);
    EXPECT_EQ(nodeOf(w3)->person.RELATION, QStringLiteral("Wife"));
    QStringList relations;
    for (const ButterflyRow& k : chart5->dxChildsT5)
        relations << k.person.RELATION;
    EXPECT_EQ(relations, (QStringList{QStringLiteral("Daughter"), QStringLiteral("Son (adoptive)"),
                                      QStringLiteral("Son (adoptive)"), QStringLiteral("Son")}));
    EXPECT_EQ(chart5->coupleLine, QStringLiteral("Man and W3"));
    EXPECT_EQ(tab.DisplayName, chart5->coupleLine);

    // The adopted children's lines are drawn in the adoption style, as the
    // other card charts draw them; the born children's in the plain one.
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    QFile page(chart5->PagePath);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(".lineTreeAdop {")));
    EXPECT_EQ(text.count(QStringLiteral("class=\"lineTreeAdop\"")), 2);
    EXPECT_EQ(chart5->TitleLines, (QStringList{QStringLiteral("Family Chart:"), QStringLiteral("Man and W3")}));
    // Children are numbered past the nodes.
    EXPECT_EQ(chart5->dxChildsT5.front().NODE_ID, 301);
    for (const char* file : {"men.png", "miss.png", "boy.png", "girl.png", "oldmen.png", "oldmiss.png", "favorite.png"})
        EXPECT_TRUE(QFile::exists(tab.Folder + QStringLiteral("/images/") + QString::fromLatin1(file))) << file;

    // A woman's husbands, and a lone root whose couple line holds only the name.
    const int wife = person(QStringLiteral("Wife"), "F");
    family(man, wife);
    buildFor(wife);
    EXPECT_EQ(nodeOf(man)->TYPE, QStringLiteral("M"));
    EXPECT_EQ(nodeOf(man)->person.RELATION, QStringLiteral("Husband"));
    EXPECT_EQ(chart5->coupleLine, QStringLiteral("Man and Wife"));
    const int lone = person(QStringLiteral("Lone"), "F");
    buildFor(lone);
    EXPECT_EQ(chart5->dxNodesT5.size(), 1u);
    EXPECT_EQ(chart5->coupleLine, QStringLiteral(" Lone"));
    EXPECT_FALSE(tab.HasSeveralPartners);
}

TEST_F(ButterflyTest, AncestriesTermsAndLoops)
{
    const int r = person(QStringLiteral("R"), "M"), w = person(QStringLiteral("W"), "F");
    family(r, w);
    const int f = person(QStringLiteral("F"), "M"), m = person(QStringLiteral("M"), "F");
    parents(r, f, m);
    const int ff = person(QStringLiteral("FF"), "M"), fm = person(QStringLiteral("FM"), "F");
    parents(f, ff, fm);
    const int wf = person(QStringLiteral("WF"), "M"), wm = person(QStringLiteral("WM"), "F");
    parents(w, wf, wm);
    const int wff = person(QStringLiteral("WFF"), "M");
    parents(wf, wff, 0);
    // Adoptive parents are no ancestors on this chart.
    addChild(family(person(QStringLiteral("AF"), "M"), 0), m, 2);
    buildFor(r);
    // The couple, the root's line father first, then the wife's line.
    std::vector<int> order;
    for (const ButterflyRow& n : chart5->dxNodesT5)
        order.push_back(n.person.PERS_ID);
    EXPECT_EQ(order, (std::vector<int>{r, w, f, ff, fm, m, wf, wff, wm}));
    EXPECT_EQ(nodeOf(ff)->PARENT_ID, nodeOf(f)->NODE_ID);
    EXPECT_EQ(nodeOf(ff)->LEVEL_NO, 2);
    EXPECT_EQ(nodeOf(ff)->TYPE, QStringLiteral("M"));
    EXPECT_EQ(nodeOf(wff)->TYPE, QStringLiteral("F"));
    QStringList terms;
    for (const int id : {f, ff, m, wf, wm, wff})
        terms << nodeOf(id)->person.RELATION;
    EXPECT_EQ(terms, (QStringList{QStringLiteral("Father"), QStringLiteral("Grandfather"), QStringLiteral("Mother"),
                                  QStringLiteral("Father-in-law"), QStringLiteral("Mother-in-law"), QString()}));
    std::vector<std::pair<int, QString>> levels;
    for (const ButterflyLevel& l : chart5->dxLevelT5)
        levels.emplace_back(l.LEVEL_NO, l.TYPE);
    EXPECT_EQ(levels, (std::vector<std::pair<int, QString>>{
                          {0, QString()}, {1, QStringLiteral("M")}, {2, QStringLiteral("M")}, {1, QStringLiteral("F")},
                          {2, QStringLiteral("F")}}));

    // Level 7 of a long line: "Great (5) grandfather".
    const int deep = person(QStringLiteral("Deep"), "M");
    fatherLine(deep, 8, QStringLiteral("D"));
    buildFor(deep);
    EXPECT_EQ(nodeOf(ids.value(QStringLiteral("D7")))->person.RELATION, QStringLiteral("Great (5) grandfather"));

    // A man who is his own grandfather: each ancestry is walked once and the build ends.
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "M");
    parents(a, b, 0);
    parents(b, a, 0);
    buildFor(a);
    EXPECT_EQ(chart5->dxNodesT5.size(), 3u);
    EXPECT_EQ(chart5->dxNodesT5[2].person.PERS_ID, a);
    EXPECT_EQ(chart5->dxNodesT5[2].LEVEL_NO, 2);

    // Cousins married to each other: the shared grandparents appear on both
    // sides, their own parents once.
    const int gf = person(QStringLiteral("GF"), "M"), gm = person(QStringLiteral("GM"), "F");
    parents(gf, person(QStringLiteral("GGF"), "M"), person(QStringLiteral("GGM"), "F"));
    const int s1 = person(QStringLiteral("S1"), "M"), s2 = person(QStringLiteral("S2"), "F");
    parents(s1, gf, gm);
    parents(s2, gf, gm);
    const int husband = person(QStringLiteral("Hus"), "M"), wife = person(QStringLiteral("Wif"), "F");
    parents(husband, s1, 0);
    parents(wife, 0, s2);
    family(husband, wife);
    buildFor(husband);
    int gfRows = 0, ggfRows = 0;
    for (const ButterflyRow& n : chart5->dxNodesT5) {
        gfRows += n.person.PERS_ID == gf ? 1 : 0;
        ggfRows += n.person.PERS_ID == ids.value(QStringLiteral("GGF")) ? 1 : 0;
    }
    EXPECT_EQ(gfRows, 2);
    EXPECT_EQ(ggfRows, 1);

    // A missing root says so.
    tab.PersID = 987654;
    try {
        chart5->BuildButterfly();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("987654"))) << e.message().toStdString();
    }
}

TEST_F(ButterflyTest, LayoutPlacesSidesAndChildren)
{
    plainCards(100, 60, 20);
    ctx.templ.LEVEL_OFFSET = 40;
    const int W = 100, H = 60, S = 140;
    const int r = person(QStringLiteral("R"), "M"), w = person(QStringLiteral("W"), "F");
    const int fam = family(r, w);
    const int f = person(QStringLiteral("F"), "M"), m = person(QStringLiteral("M"), "F");
    parents(r, f, m);
    const int wm = person(QStringLiteral("WM"), "F");
    parents(w, 0, wm);
    const int k1 = person(QStringLiteral("K1"), "M");
    addChild(fam, k1);
    buildFor(r);
    // Centre column: the couple (LO + 2W + O = 260) is wider than one child.
    EXPECT_EQ(tab.CenterWidth, 260);
    EXPECT_EQ(tab.MaxLevelM, 1);
    EXPECT_EQ(tab.MaxLevelF, 1);
    EXPECT_EQ(tab.CanvasWidth, 2 * S + 260);
    const ButterflyRow& root = chart5->dxNodesT5.front();
    EXPECT_EQ(root.X, S + 130);
    EXPECT_EQ(nodeOf(w)->Y, root.Y);
    EXPECT_EQ(nodeOf(f)->X, S / 2);
    EXPECT_EQ(nodeOf(wm)->X, S + 260 + S / 2);
    // Father above, mother below the card they hang from.
    EXPECT_EQ(nodeOf(f)->Y, root.Y - 10 - H / 2);
    EXPECT_EQ(nodeOf(m)->Y, root.Y + 10 + H / 2);
    // The topmost card's top lies at the margin.
    EXPECT_EQ(nodeOf(f)->Y - H / 2, 20);
    // One child: centred in the centre column, a card height and the gap lower.
    ASSERT_EQ(chart5->dxChildsT5.size(), 1u);
    EXPECT_EQ(chart5->dxChildsT5.front().X, root.X);
    EXPECT_EQ(chart5->dxChildsT5.front().Y, root.Y + H + 20);
    EXPECT_EQ(tab.CanvasHeight, H / 2 + std::max(chart5->dxChildsT5.front().Y, nodeOf(m)->Y) + 20);

    // Three children spread over the centre column, the first at its left.
    addChild(fam, person(QStringLiteral("K2"), "F"));
    addChild(fam, person(QStringLiteral("K3"), "M"));
    buildFor(r);
    EXPECT_EQ(tab.CenterWidth, 3 * W + 2 * 20 + 40);
    const auto& kids = chart5->dxChildsT5;
    EXPECT_EQ(kids[0].X, 20 + S + W / 2);
    EXPECT_EQ(kids[1].X - kids[0].X, W + 20);
    EXPECT_EQ(kids[2].X - kids[1].X, W + 20);

    // A complete pedigree of five levels on the man's side: no two cards of
    // one column overlap, and every card lies on the canvas.
    const int p = pedigree(5);
    buildFor(p);
    QHash<qint64, std::vector<qint64>> columns;
    for (const ButterflyRow& n : chart5->dxNodesT5) {
        columns[n.X].push_back(n.Y);
        EXPECT_GE(n.Y - H / 2, 0);
        EXPECT_LE(n.Y + H / 2, tab.CanvasHeight);
    }
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        std::vector<qint64> ys = it.value();
        std::sort(ys.begin(), ys.end());
        for (size_t i = 1; i < ys.size(); ++i)
            EXPECT_GE(ys[i] - ys[i - 1], H) << "column " << it.key();
    }

    // Thirty levels in one line: the start height would overflow 32 bits; every
    // card stays on a canvas of a few thousand pixels.
    const int chain = person(QStringLiteral("Chain"), "M");
    fatherLine(chain, 30, QStringLiteral("C"));
    buildFor(chain);
    EXPECT_EQ(tab.MaxLevelM, 30);
    for (const ButterflyRow& n : chart5->dxNodesT5) {
        EXPECT_GE(n.Y, 0);
        EXPECT_LT(n.Y, 10000);
    }
    EXPECT_LT(tab.CanvasHeight, 10000);
}

// A complete pedigree keeps its drawing: the outermost column packed, the
// two parents of one person a gap of 20 apart and the next couple the card
// offset below, every other card centred between its father and mother, the
// top card at the margin.
TEST_F(ButterflyTest, CompletePedigreeKeepsItsDrawing)
{
    for (const auto& [h, offset] : {std::pair{60, 30}, std::pair{80, 20}}) {
        SCOPED_TRACE(h);
        plainCards(100, h, offset);
        ctx.templ.LEVEL_OFFSET = 40;
        ctx.cardFields.clear(); // cards without texts keep the template's size
        chart5 = std::make_unique<ButterflyChart>(ctx);
        const int p = pedigree(6);
        buildFor(p);
        ASSERT_EQ(chart5->dxNodesT5.size(), 63u);
        QHash<int, const ButterflyRow*> byNode;
        QHash<int, std::vector<const ButterflyRow*>> parentsOf;
        std::vector<const ButterflyRow*> outer;
        qint64 top = LLONG_MAX;
        for (const ButterflyRow& n : chart5->dxNodesT5) {
            byNode.insert(n.NODE_ID, &n);
            parentsOf[n.PARENT_ID].push_back(&n);
            if (n.LEVEL_NO == 5)
                outer.push_back(&n);
            top = std::min(top, n.Y - h / 2);
            EXPECT_EQ(n.X, (5 - n.LEVEL_NO) * 140 + 70);
        }
        EXPECT_EQ(top, 20);
        ASSERT_EQ(outer.size(), 32u);
        std::sort(outer.begin(), outer.end(), [](const ButterflyRow* a, const ButterflyRow* b) { return a->Y < b->Y; });
        for (size_t i = 1; i < outer.size(); ++i) {
            const bool couple = outer[i]->PARENT_ID == outer[i - 1]->PARENT_ID;
            EXPECT_EQ(outer[i]->Y - outer[i - 1]->Y, h + (couple ? 20 : offset)) << i;
            // Father above mother, and the couples in the order of their children.
            if (couple) {
                EXPECT_EQ(outer[i - 1]->person.SEX, QStringLiteral("M"));
            }
        }
        for (const ButterflyRow& n : chart5->dxNodesT5) {
            const auto& two = parentsOf.value(n.NODE_ID);
            if (two.empty())
                continue;
            ASSERT_EQ(two.size(), 2u);
            const ButterflyRow* f = two[0]->person.SEX == QLatin1String("M") ? two[0] : two[1];
            const ButterflyRow* m = f == two[0] ? two[1] : two[0];
            EXPECT_LT(f->Y, m->Y);
            EXPECT_EQ(n.Y, f->Y + (m->Y - f->Y) / 2) << n.NODE_ID;
        }
    }
}

// Irregular ancestries of 5 to 25 generations, some with persons reached twice:
// no card lies on another, and the height grows with the cards drawn.
TEST_F(ButterflyTest, IrregularAncestriesFitAndGrowWithTheirCards)
{
    plainCards(100, 60, 20);
    ctx.templ.LEVEL_OFFSET = 40;
    std::mt19937 random(11);
    for (int generations = 5; generations <= 25; generations += 4) {
        SCOPED_TRACE(generations);
        chart5 = std::make_unique<ButterflyChart>(ctx);
        const int root = person(QStringLiteral("Root%1").arg(generations), "M");
        const int wife = person(QStringLiteral("Wife%1").arg(generations), "F");
        family(root, wife);
        irregularAncestry({root, wife}, generations, random);
        buildFor(root);
        EXPECT_GE(tab.MaxLevelM, 5);
        const qint64 h = ctx.templ.CARD_HEIGHT; // as the cards' texts ask
        std::vector<const ButterflyRow*> cards;
        for (const ButterflyRow& n : chart5->dxNodesT5)
            cards.push_back(&n);
        for (const ButterflyRow& c : chart5->dxChildsT5)
            cards.push_back(&c);
        std::sort(cards.begin(), cards.end(), [](const ButterflyRow* a, const ButterflyRow* b) {
            return a->X != b->X ? a->X < b->X : a->Y < b->Y;
        });
        int overlaps = 0;
        for (size_t i = 1; i < cards.size(); ++i)
            if (cards[i]->X == cards[i - 1]->X && cards[i]->Y - cards[i - 1]->Y < h
                && !(cards[i]->LEVEL_NO == 0 && cards[i - 1]->LEVEL_NO == 0 && cards[i]->PARENT_ID == -1
                     && cards[i - 1]->PARENT_ID == -1))
                ++overlaps;
        EXPECT_EQ(overlaps, 0);
        for (const ButterflyRow* c : cards) {
            EXPECT_GE(c->Y - h / 2, 0);
            EXPECT_LE(c->Y + h / 2, tab.CanvasHeight);
        }
        // Never more than a card and a gap per card drawn on the taller side.
        qint64 side[2] = {0, 0};
        for (const ButterflyRow& n : chart5->dxNodesT5)
            ++side[n.TYPE == QLatin1String("M") ? 0 : 1];
        EXPECT_LE(tab.CanvasHeight, std::max(side[0], side[1]) * (h + 20) + 2 * h + 3 * 20)
            << chart5->dxNodesT5.size() << " cards";
    }
}

// A long ancestry reads the caller's Cancel while it is built, laid out and
// written, not only between pages; the chart builds again afterwards.
TEST_F(ButterflyTest, CancelIsReadInsideABuild)
{
    const int root = person(QStringLiteral("Long"), "M");
    fatherLine(root, 2100, QStringLiteral("L"));
    struct Stop {};
    int calls = 0;
    ctx.checkCancel = [&calls]() {
        ++calls;
        throw Stop();
    };
    tab.PersID = root;
    EXPECT_THROW(chart5->BuildButterfly(), Stop);
    EXPECT_EQ(calls, 1);
    // The card charts read it too.
    tab.TreeType = 0;
    EXPECT_THROW(build(root, 0), Stop);
    ctx.checkCancel = [&calls]() { ++calls; };
    calls = 0;
    buildFor(root);
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    EXPECT_EQ(chart5->dxNodesT5.size(), 2101u);
    EXPECT_GE(calls, 4); // while built, laid out and written
}

TEST_F(ButterflyTest, CardsOfCoupleAndPartnersAndChildren)
{
    plainCards(100, 60, 20);
    ctx.templ.CARD_FONT_SIZE = 10;
    // One field per line: name on 1, surname on 2, birth year on 3.
    ctx.cardFields.clear();
    for (const auto& [tag, line] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{15, 3}}) {
        TField fld;
        fld.TagId = tag;
        fld.LineNo = line;
        ctx.cardFields.push_back(fld);
    }
    const int lone = named(QStringLiteral("Lone"), "M", QString(), QStringLiteral("Ivan"), QString());
    exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, addDate(1900, 1, 1)}, {{}, lone}});
    buildFor(lone);
    chart5->dxNodesT5.front().X = 500;
    chart5->dxNodesT5.front().Y = 300;
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    QString text = page();
    EXPECT_TRUE(text.contains(QStringLiteral("<use xlink:href=\"#rect_M_0\" x=\"390\" y=\"270\" />")));
    EXPECT_TRUE(text.contains(QStringLiteral("<g transform=\"translate(451.000000,271.000000)\"><image "
                                             "clip-path=\"url(#test_cp1)\" xlink:href=\"images\\men.png\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("width=\"43.500000\" height=\"58.000000\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path d=\"M451.000000 277.000000 L451.000000 287.000000 L467.000000 "
                                             "271.000000 L457.000000 271.000000 L451.000000 277.000000 Z\" "
                                             "stroke=\"black\" />")));
    // Packed lines: the empty surname takes no room.
    EXPECT_TRUE(text.contains(QStringLiteral("  <tspan x=\"523.750000\" y=\"283.000000\">Lone </tspan>")));
    EXPECT_TRUE(text.contains(QStringLiteral("  <tspan x=\"523.750000\" y=\"295.000000\">1900 </tspan>")));

    // A child card: a 73.5 x 98 photo at (451, 251); its lines keep their
    // places, and a "Full Name" field shows the child's name.
    plainCards(100, 100, 20);
    const int dad = person(QStringLiteral("Dad"), "M", 1950);
    const int kid = named(QStringLiteral("Kid"), "M", QString(), QStringLiteral("Petr"), QString());
    exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"), {{{}, addDate(1990, 1, 1)}, {{}, kid}});
    addChild(family(dad, 0), kid);
    buildFor(dad);
    ASSERT_EQ(chart5->dxChildsT5.size(), 1u);
    chart5->dxChildsT5.front().X = 500;
    chart5->dxChildsT5.front().Y = 300;
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    text = page();
    // The card grew for the year beside the photo; the photo keeps its size.
    const qint64 w = ctx.templ.CARD_WIDTH, c = 500 - w - 10 + (w + 20) / 2;
    EXPECT_GT(w, 100);
    EXPECT_TRUE(text.contains(QStringLiteral("<g transform=\"translate(%1,251.000000)\"><image clip-path=\"url(#test_cp301)\"")
                                  .arg(FloatToSvg(c + 1))));
    EXPECT_TRUE(text.contains(QStringLiteral("width=\"73.500000\" height=\"98.000000\"")));
    const QString middle = FloatToSvg(c + 1 + 73.5 + 2 + (w - 2 - 73.5) / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<tspan x=\"%1\" y=\"263.000000\">Kid </tspan>").arg(middle)));
    EXPECT_TRUE(text.contains(QStringLiteral("<tspan x=\"%1\" y=\"287.000000\">1990 </tspan>").arg(middle)));

    // Three wives of a man, each on a whole card of her own in the wives'
    // column, 120 apart, the last married (the highest id) beside him; the
    // gap between him and them widens to 48 for a line to each wife: the
    // first straight across, the others down the trunk 6 from his card.
    plainCards(160, 100, 40);
    const int man = person(QStringLiteral("Man3"), "M");
    std::vector<int> wives;
    for (const char* w : {"Wa", "Wb", "Wc"}) {
        wives.push_back(named(QString::fromLatin1(w), "F", QStringLiteral("Surname"), QString::fromLatin1(w), QString()));
        family(man, wives.back());
    }
    buildFor(man);
    chart5->dxNodesT5.front().X = 400;
    chart5->dxNodesT5.front().Y = 300;
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    text = page();
    const QString lines[] = {
        QStringLiteral("<use xlink:href=\"#rect_M_3\" x=\"216\" y=\"250\" />"),
        QStringLiteral("<use xlink:href=\"#rect_F\" x=\"208\" y=\"240\" />"),
        QStringLiteral("<line x1=\"376\" y1=\"300\" x2=\"424\" y2=\"300\" class=\"lineBeetwenPart\" />"),
        QStringLiteral("<path d=\"M 382 300 V 420 H 424\" class=\"lineBeetwenPart\" />"),
        QStringLiteral("<path d=\"M 382 420 V 540 H 424\" class=\"lineBeetwenPart\" />"),
        QStringLiteral("<rect x=\"424\" y=\"250\" width=\"160\" height=\"100\" class=\"stRectCard\" onclick=\"nodeclick(%1)\"/>")
            .arg(wives[2]),
        QStringLiteral("<rect x=\"424\" y=\"370\" width=\"160\" height=\"100\" class=\"stRectCard\" onclick=\"nodeclick(%1)\"/>")
            .arg(wives[1]),
        QStringLiteral("<rect x=\"424\" y=\"490\" width=\"160\" height=\"100\" class=\"stRectCard\" onclick=\"nodeclick(%1)\"/>")
            .arg(wives[0]),
        QStringLiteral("<g transform=\"translate(425.000000,491.000000)\"> <image clip-path=\"url(#test_cpF"),
    };
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("textCardSmall\" clip-path"))) << "no name strips";
}

TEST_F(ButterflyTest, ConnectorShapes)
{
    const int r = person(QStringLiteral("R"), "M");
    buildFor(r);
    struct Case {
        int style;
        int xm;
        const char* path;
    };
    const Case cases[] = {
        {0, 330, "<path d=\"M 390 300 L 330 230 H 330\" class=\"lineTree\" />"},
        {1, 350, "<path d=\"M 390 300 H 350 V 230 H 330\" class=\"lineTree\" />"},
        {2, 350, "<path d=\"M 390 300 H 360 A 10,10 90 0, 1 350 290 V 240 A 10,10 90 0, 0 340 230 H 330\" class=\"lineTree\" />"},
        {3, 350, ""},
    };
    for (const Case& c : cases) {
        ctx.templ.LINE1_STYLE = c.style;
        EXPECT_EQ(chart5->ButterflyParentLine(390, 300, 1, 230, 330, c.xm), QString::fromUtf8(c.path)) << c.style;
    }
    // A parent at the child's height: both arcs of radius 0.
    ctx.templ.LINE1_STYLE = 2;
    EXPECT_EQ(chart5->ButterflyParentLine(390, 300, 1, 300, 330, 350),
              QStringLiteral("<path d=\"M 390 300 H 350 A 0,0 90 0, 0 350 300 V 300 A 0,0 90 0, 1 350 300 H 330\" "
                             "class=\"lineTree\" />"));
    // Child marks: a circle of half the size, none for style 0 or mark 0.
    ctx.templ.LINE1_STYLE = 1;
    ctx.templ.CHILD_MARK = 1;
    ctx.templ.CHILD_SIZE = 6;
    EXPECT_TRUE(chart5->ButterflyChildLine(500, 400, true, 300, 480, 350)
                    .startsWith(QStringLiteral("<circle cx=\"480\" cy=\"300\" r=\"3.000000\" class=\"circleTree\" />")));
    ctx.templ.CHILD_MARK = 0;
    EXPECT_EQ(chart5->ButterflyChildLine(500, 400, true, 300, 480, 350),
              QStringLiteral("<path d=\"M 500 400 V 350 H 480 V 300\" class=\"lineTree\" />"));
    ctx.templ.LINE1_STYLE = 0;
    ctx.templ.CHILD_MARK = 1;
    EXPECT_EQ(chart5->ButterflyChildLine(500, 400, true, 300, 480, 350),
              QStringLiteral("<path d=\"M 500 400 L 480 350 V 300\" class=\"lineTree\" />"));
}

TEST_F(ButterflyTest, PageSizeSiteModeAndFile)
{
    const int r = person(QStringLiteral("R"), "M", 1950), w = person(QStringLiteral("W"), "F", 1951);
    const int w2 = person(QStringLiteral("W2"), "F", 1955);
    family(r, w);
    family(r, w2);
    parents(r, person(QStringLiteral("F"), "M"), 0);
    master.exec(QStringLiteral("UPDATE TEMPL SET SHOW_TITLE = 1, TITLE_FONT_SIZE = 20 WHERE TEMPL_ID = ?"),
                {{{}, ctx.templ.TEMPL_ID}});
    ctx.templ = TemplateRow::load(master, ctx.templ.TEMPL_ID);
    buildFor(r);
    // Zoomed size line, unzoomed view box (T = 2 lines x 20 + 80 = 120).
    tab.Scale = 50;
    tab.CanvasWidth = 800;
    tab.CanvasHeight = 600;
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    EXPECT_EQ(chart5->TitleHeight, 120);
    EXPECT_EQ(chart5->PageLines.at(tab.SizeLineIndex), QStringLiteral("width=\"400\" height=\"360\" "));
    EXPECT_EQ(chart5->PageLines.at(tab.SizeLineIndex + 1), QStringLiteral("viewBox=\"0 0 800 720\" "));
    EXPECT_EQ(tab.CanvasHeight, 720);
    QString text = page();
    for (int k = 0; k <= 2; ++k)
        EXPECT_TRUE(text.contains(QStringLiteral("<g id=\"rect_M_%1\"").arg(k))) << k;
    EXPECT_FALSE(text.contains(QStringLiteral("rect_M_3")));
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"textTitle\">R and W2</text>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<a xlink:href=\"PERS_%1\"").arg(r)));

    // The file: a byte order mark, CR LF line ends, the same bytes every time.
    tab.Scale = 100;
    buildFor(r);
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    QFile file(chart5->PagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    EXPECT_TRUE(first.startsWith("\xEF\xBB\xBF<!DOCTYPE HTML PUBLIC"));
    EXPECT_EQ(first.count("\r\n"), first.count('\n'));
    buildFor(r);
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
    file.close();

    // Site mode: no title, no file, links to the site's person pages.
    QFile::remove(chart5->PagePath);
    ctx.siteMode = true;
    buildFor(r);
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    text = page();
    EXPECT_FALSE(QFile::exists(chart5->PagePath));
    EXPECT_FALSE(text.contains(QStringLiteral("textTitle\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<a xlink:href=\"../person/person_%1.html\"").arg(r)));
    EXPECT_FALSE(text.contains(QStringLiteral("PERS_")));
    EXPECT_EQ(chart5->TitleHeight, 0);
}

TEST_F(ButterflyTest, BadDataEndsAndStaysText)
{
    // Hostile texts: the drawing stays well-formed and shows them as written.
    const int h = named(QStringLiteral("H"), "M", QStringLiteral("<b>\"A & B\"</b>"), QStringLiteral("X & Y"),
                        QStringLiteral("</text><script>alert(1)</script>"));
    const int hw = named(QStringLiteral("HW"), "F", QStringLiteral("<i>"), QStringLiteral("&amp;"), QString());
    family(h, hw);
    family(h, named(QStringLiteral("HW2"), "F", QStringLiteral("O'Hara & \"Co\""), QStringLiteral("<Ann>"), QString()));
    parents(h, named(QStringLiteral("HF"), "M", QStringLiteral("<u>"), QString(), QString()), 0);
    master.exec(QStringLiteral("UPDATE TEMPL SET CARD_FONT_NAME = 'Arial;}</style><script>', SHOW_TITLE = 1 WHERE "
                               "TEMPL_ID = ?"),
                {{{}, ctx.templ.TEMPL_ID}});
    ctx.templ = TemplateRow::load(master, ctx.templ.TEMPL_ID);
    // Cards wide enough for every text: none is shortened here.
    ctx.templ.CARD_WIDTH = 2000;
    ctx.master = nullptr;
    ctx.cardFields.clear();
    for (const int tag : {1, 2, 4, 5}) {
        TField fld;
        fld.TagId = tag;
        fld.LineNo = 1;
        fld.Pref = QStringLiteral("<");
        ctx.cardFields.push_back(fld);
    }
    const QString picture = tempDir->path() + QStringLiteral("/a b'.png");
    QFile(picture).open(QIODevice::WriteOnly);
    tab.Back.Enabled = true;
    tab.Back.ImageStyle = 1;
    tab.Back.ImageFile = picture;
    buildFor(h);
    chart5->TitleLines.append(QStringLiteral("A < B"));
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    const QString text = page();
    const qsizetype from = text.indexOf(QStringLiteral("<svg")), to = text.indexOf(QStringLiteral("</svg>"));
    QXmlStreamReader xml(text.mid(from, to - from + 6));
    QString shown; // every text of the drawing, as a browser shows it
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            shown += xml.text() + QLatin1Char('|');
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const char* raw : {"<<b>\"A & B\"</b> ", "<X & Y ", "<</text><script>alert(1)</script> ", "|A < B|",
                            "<HW2 <O'Hara & \"Co\" <<Ann> ", "<HW ", "<&amp; "})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(raw))) << raw;
    EXPECT_TRUE(text.contains(QStringLiteral("font-family: Arialstylescript;")));
    EXPECT_TRUE(text.contains(QStringLiteral("xlink:href=\"images/a%20b%27.png\"")));
    tab.Back.reset();

    // 510 ancestors, two wives and children: no id twice, every reference found.
    const int root = pedigree(9);
    const int wife = person(QStringLiteral("Wife"), "F"), wife2 = person(QStringLiteral("Wife2"), "F");
    const int fam = family(root, wife);
    family(root, wife2);
    for (int k = 0; k < 4; ++k)
        addChild(fam, person(QStringLiteral("Kid%1").arg(k), k % 2 ? "F" : "M"));
    // The same person twice: a great-grandfather also the root's wife's father.
    parents(wife, ids.value(QStringLiteral("L4_0f")), 0);
    buildFor(root);
    EXPECT_GE(chart5->dxNodesT5.size(), 510u);
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    const QString big = page();
    QSet<QString> seen;
    QStringList twice;
    const QRegularExpression idRe(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (auto it = idRe.globalMatch(big); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (seen.contains(id))
            twice << id;
        seen.insert(id);
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.join(QLatin1Char(' ')).toStdString();
    const QRegularExpression refRe(QStringLiteral("(?:url\\(#|href=\"#)([^\")]+)"));
    QStringList missing;
    for (auto it = refRe.globalMatch(big); it.hasNext();) {
        const QString ref = it.next().captured(1);
        if (!seen.contains(ref))
            missing << ref;
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    for (const ButterflyRow& c : chart5->dxChildsT5)
        EXPECT_GT(c.NODE_ID, chart5->dxNodesT5.back().NODE_ID);
}

} // namespace kl::test

namespace kl::test {

// The butterfly's four snapshot files: the same tables back, so the same page;
// a damaged, missing or foreign file refused with the tables kept; rows no
// butterfly can hold left out, so that a tampered file cannot loop the layout.
TEST_F(ButterflyTest, SnapshotsRoundTripAndRefuseBadFiles)
{
    const int r = person(QStringLiteral("R"), "M", 1950), w = person(QStringLiteral("W"), "F", 1952);
    const int w2 = person(QStringLiteral("W2"), "F", 1956);
    const int fam = family(r, w);
    family(r, w2, 2);
    parents(r, person(QStringLiteral("F"), "M", 1920), person(QStringLiteral("M"), "F", 1925, false));
    parents(ids.value(QStringLiteral("F")), person(QStringLiteral("GF"), "M", 1890, false), 0);
    // W2, the later wife, is the main partner: her mother is drawn.
    parents(w2, 0, person(QStringLiteral("WM"), "F", 1930));
    addChild(fam, person(QStringLiteral("K1"), "M", 1975));
    addChild(fam, person(QStringLiteral("K2"), "F", 1978));
    QDir().mkpath(tab.Folder);
    buildFor(r);
    chart5->RenderButterfly(ctx.templ.TEMPL_ID);
    saveButterflySnapshots(*chart5, ctx.cardFields, tab.Folder);
    for (const char* name : {"data1.bin", "data2.bin", "data3.bin", "data4.bin"})
        EXPECT_TRUE(QFileInfo::exists(QDir(tab.Folder).filePath(QString::fromLatin1(name)))) << name;

    // Back into a chart of its own: the rows, then the same page from them.
    ButterflyChart loaded(ctx);
    loadButterflySnapshots(loaded, tab.Folder, r);
    ASSERT_EQ(loaded.dxNodesT5.size(), chart5->dxNodesT5.size());
    for (size_t i = 0; i < loaded.dxNodesT5.size(); ++i) {
        const ButterflyRow &a = chart5->dxNodesT5[i], &b = loaded.dxNodesT5[i];
        EXPECT_EQ(std::tie(a.NODE_ID, a.PARENT_ID, a.LEVEL_NO, a.TYPE, a.X, a.Y, a.COUNT_PARTNER, a.person.PERS_ID,
                           a.person.SEX, a.person.PERSON_NAME, a.person.RELATION, a.person.AGE, a.person.IS_LIFE),
                  std::tie(b.NODE_ID, b.PARENT_ID, b.LEVEL_NO, b.TYPE, b.X, b.Y, b.COUNT_PARTNER, b.person.PERS_ID,
                           b.person.SEX, b.person.PERSON_NAME, b.person.RELATION, b.person.AGE, b.person.IS_LIFE))
            << i;
        EXPECT_EQ(a.person.F, b.person.F) << i;
    }
    ASSERT_EQ(loaded.dxChildsT5.size(), 2u);
    EXPECT_EQ(loaded.dxChildsT5[1].person.PERSON_NAME, chart5->dxChildsT5[1].person.PERSON_NAME);
    EXPECT_EQ(loaded.dxChildsT5[1].FAM_ID, fam);
    ASSERT_EQ(loaded.dxFamsT5.size(), 2u);
    EXPECT_EQ(loaded.dxFamsT5[1].TYPE_FAM_ID, chart5->dxFamsT5[1].TYPE_FAM_ID);
    EXPECT_EQ(loaded.dxFamsT5[1].person.PERS_ID, chart5->dxFamsT5[1].person.PERS_ID);
    ASSERT_EQ(loaded.dxLevelT5.size(), chart5->dxLevelT5.size());
    const auto pageOf = [this](ButterflyChart& c) {
        c.TitleLines = chart5->TitleLines;
        c.LayoutTreeT5();
        c.RenderButterfly(ctx.templ.TEMPL_ID);
        return c.PageLines;
    };
    EXPECT_EQ(pageOf(loaded), pageOf(*chart5));

    // Damaged or foreign files: refused, naming the file; the tables kept.
    const QDir dir(tab.Folder);
    const auto bytesOf = [&dir](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray nodes = bytesOf("data2.bin");
    const struct {
        const char* what;
        const char* file;
        QByteArray content;
        bool remove; // the file taken away instead
        int root;
    } bad[] = {
        {"truncated nodes", "data2.bin", nodes.left(nodes.size() / 2), false, r},
        {"empty children", "data3.bin", QByteArray(), false, r},
        {"nodes where the levels belong", "data1.bin", nodes, false, r},
        {"garbage families", "data4.bin", QByteArray(400, '\x7f'), false, r},
        {"children missing", "data3.bin", QByteArray(), true, r},
        {"another person's butterfly", "data2.bin", nodes, false, w},
    };
    const size_t rows = loaded.dxNodesT5.size();
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        saveButterflySnapshots(*chart5, ctx.cardFields, tab.Folder);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        if (c.remove) {
            QFile::remove(path);
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        try {
            loadButterflySnapshots(loaded, tab.Folder, c.root);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(dir.path()))) << e.message().toStdString();
        }
        EXPECT_EQ(loaded.dxNodesT5.size(), rows);
        EXPECT_EQ(loaded.dxChildsT5.size(), 2u);
    }

    // Rows no butterfly can hold are left out: a card hanging from a later
    // card (a loop), one a level too far out, a repeated id, a child with a
    // node's id, a level far beyond every card. The rest lays out and draws.
    ButterflyChart odd(ctx);
    odd.dxNodesT5 = chart5->dxNodesT5;
    odd.dxChildsT5 = chart5->dxChildsT5;
    odd.dxFamsT5 = chart5->dxFamsT5;
    odd.dxLevelT5 = chart5->dxLevelT5;
    const auto rowOf = [&odd](int persId) -> ButterflyRow& {
        const auto it = std::find_if(odd.dxNodesT5.begin(), odd.dxNodesT5.end(),
                                     [persId](const ButterflyRow& n) { return n.person.PERS_ID == persId; });
        if (it == odd.dxNodesT5.end())
            throw std::runtime_error("no card of that person");
        return *it;
    };
    ButterflyRow& father = rowOf(ids.value(QStringLiteral("F")));
    father.PARENT_ID = rowOf(ids.value(QStringLiteral("GF"))).NODE_ID; // loop: F hangs from his own father
    rowOf(ids.value(QStringLiteral("WM"))).LEVEL_NO = 3;
    odd.dxNodesT5.push_back(odd.dxNodesT5[1]);
    odd.dxChildsT5[0].NODE_ID = odd.dxNodesT5[1].NODE_ID;
    odd.dxLevelT5.push_back({2000000000, QStringLiteral("M")});
    saveButterflySnapshots(odd, ctx.cardFields, tab.Folder);
    loadButterflySnapshots(loaded, tab.Folder, r);
    // F and, hanging from him, GF go; WM goes; the copy and the first child go.
    EXPECT_EQ(loaded.dxNodesT5.size(), chart5->dxNodesT5.size() - 3);
    for (const char* gone : {"F", "GF", "WM"})
        EXPECT_TRUE(std::none_of(loaded.dxNodesT5.begin(), loaded.dxNodesT5.end(), [&](const ButterflyRow& n) {
            return n.person.PERS_ID == ids.value(QString::fromLatin1(gone));
        })) << gone;
    ASSERT_EQ(loaded.dxChildsT5.size(), 1u);
    EXPECT_TRUE(std::none_of(loaded.dxLevelT5.begin(), loaded.dxLevelT5.end(),
                             [](const ButterflyLevel& l) { return l.LEVEL_NO > 2; }));
    loaded.LayoutTreeT5();
    loaded.RenderButterfly(ctx.templ.TEMPL_ID);
    EXPECT_EQ(tab.MaxLevelM, 1);
}

} // namespace kl::test
