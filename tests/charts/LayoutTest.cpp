/*
 * Checks where a pedigree chart puts its cards, which relatives it draws and what kinship word
 * each card carries. Most tests store people and families through the fixture, set options in the
 * shared tab and ctx, call build, and then read the result through card, term or the chart's
 * tables. Others call the placing, query or label methods directly. Settings and database rows
 * must be in place before the build that should show them. A test that builds more than once
 * resets the chart in between, unless the template switch itself is under test.
 */
#include "ChartFixture.h"
#include "ChartGeometry.h"

#include "common/names/KinshipWords.h"

using namespace kl;
using namespace kl::charts;

namespace kl::test {

// Works on a chart that is never built, so the level rows hold just what these calls put there and
// the results follow from the four template sizes. One level takes 80 + 40 = 120, so level 2 lies
// 240 from the root, negative for OrderType 1 and positive for OrderType 2.
TEST_F(ChartTest, RowGeometry)
{
    ctx.templ.CARD_WIDTH = 150;
    ctx.templ.CARD_OFFSET = 20;
    ctx.templ.CARD_HEIGHT = 80;
    ctx.templ.LEVEL_OFFSET = 40;
    PedigreeChart c(ctx);
    tab.OrderType = 1;
    EXPECT_EQ(c.GetLevelY(2), -240);
    tab.OrderType = 2;
    EXPECT_EQ(c.GetLevelY(2), 240);

    TPlaceParams none;
    // With no family passed, the row starts at 0 and the next card follows one width and one gap
    // later: 0 + 150 + 20 = 170.
    InitPlaceParams(0, false, false, false, false, 0, -1, 1, none);
    EXPECT_EQ(c.PlaceOnLevel(none, nullptr), 0);
    EXPECT_EQ(c.PlaceOnLevel(none, nullptr), 170);

    // A children row growing to the left puts its first child rightmost.
    TPlaceParams row;
    // Row -1 gets a card first, so the two children join a row that is already occupied. Their
    // parameters differ only in the child's index, 0 and then 1.
    InitPlaceParams(-1, false, false, false, false, 0, -1, 1, row);
    c.PlaceOnLevel(row, nullptr);
    TFamData fam;
    fam.ManId = 1;
    fam.ManX = 0;
    fam.ChildCount = 2;
    TPlaceParams child;
    InitPlaceParams(-1, false, false, true, false, 0, 0, 0, child);
    const int first = c.PlaceOnLevel(child, &fam);
    InitPlaceParams(-1, false, false, true, false, 0, 1, 0, child);
    const int second = c.PlaceOnLevel(child, &fam);
    EXPECT_GT(first, second);
    // In a row that grows to the left the card placed last has the lowest X, so the row's Left
    // must have moved on to the second child.
    EXPECT_EQ(c.levelRow(-1)->Left, second);

    // A new children row starts where the row centred under the parents would.
    TFamData couple;
    couple.ManId = 1;
    couple.WomanId = 2;
    couple.ManX = 0;
    couple.WomanX = 170;
    couple.ChildCount = 3;
    // The couple spans 0 to 170 + 150 = 320, so its centre is 160. Three children take 3 * 150 + 2
    // * 20 = 490, half of which is 245, and the first one starts at 160 - 245 = -85. Level -5 has
    // not been used above, which makes this a new row rather than the continuation of row -1.
    InitPlaceParams(-5, false, false, true, false, 0, 0, 1, child);
    EXPECT_EQ(c.PlaceOnLevel(child, &couple), 160 - (3 * 150 + 2 * 20) / 2);
}

TEST_F(ChartTest, LoneRootAndRelativesQueries)
{
    const int r = person(QStringLiteral("R"), "M", 1950);
    // R has no family yet, so the chart is a single card with no family or branch rows. The
    // relatives added further down are seen by the query methods of this same chart, without
    // another build.
    PedigreeChart& c = build(r, 3);
    ASSERT_EQ(c.tables().dxPers.size(), 1u);
    const PersNode& n = c.tables().dxPers.front();
    EXPECT_EQ(n.LEVEL, 0);
    // X and Y may be unset. Falling back to -1 makes a card that was never placed fail here
    // instead of passing as one at the origin.
    EXPECT_EQ(n.X.value_or(-1), 0);
    EXPECT_EQ(n.Y.value_or(-1), 0);
    EXPECT_TRUE(n.RELATION.isEmpty());
    EXPECT_EQ(n.RELATION_TST, QStringLiteral("1, level=0 genCnt=0"));
    EXPECT_TRUE(c.tables().dxFam.empty());
    EXPECT_TRUE(c.tables().dxTree.empty());
    EXPECT_EQ(c.LevelCount, 1);

    // Three children of one marriage give one partner entry; sex "N" has none.
    const int w = person(QStringLiteral("W"), "F");
    const int f = family(r, w);
    // The birth years 1980, 1979 and 1978 fall while the ids rise, so ordering by id and by
    // ascending birth gives opposite lists. K1 is the only daughter and stands in the middle, so
    // grouping by sex would show as well.
    for (int i = 0; i < 3; ++i)
        addChild(f, person(QStringLiteral("K%1").arg(i), i == 1 ? "F" : "M", 1980 - i));
    const int n2 = person(QStringLiteral("N"), "N");
    family(n2, w);
    EXPECT_EQ(c.GetPartners(r, -1).size(), 1u);
    EXPECT_TRUE(c.GetPartners(n2, -1).empty());
    EXPECT_EQ(c.CountChildSlots(f), 3);

    // Child order: ascending ids (0 and 1), by birth (2 ascending, 3 descending), the query's order (4).
    auto order = [&](int childOrder) {
        // The option changes between calls on one chart, so GetChildren has to read it at each
        // call. The ids are turned back into names to keep the expected lists readable.
        tab.ChildOrder = childOrder;
        QStringList names;
        for (const TChildData& k : c.GetChildren(f))
            names << ids.key(k.Key);
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(order(0), QStringLiteral("K0,K1,K2"));
    EXPECT_EQ(order(1), QStringLiteral("K0,K1,K2"));
    EXPECT_EQ(order(2), QStringLiteral("K2,K1,K0"));
    EXPECT_EQ(order(3), QStringLiteral("K0,K1,K2"));
    EXPECT_EQ(order(4), QStringLiteral("K2,K1,K0"));
}

// Two divorced couples that differ only in tab.PersID naming R. With ShowFormerSpouseTypeId 1,
// ShowFormerSpouse applies to R, and O gets the opposite: switched on it shows EX and hides OEX,
// switched off it hides EX and shows OEX.
TEST_F(ChartTest, DivorceRuleScopeOne)
{
    const int r = person(QStringLiteral("R"), "M"), ex = person(QStringLiteral("EX"), "F");
    const int o = person(QStringLiteral("O"), "M"), oex = person(QStringLiteral("OEX"), "F");
    family(r, ex, 1, true);
    family(o, oex, 1, true);
    tab.PersID = r;
    tab.ShowFormerSpouseTypeId = 1;
    PedigreeChart c(ctx);
    // A hidden partner is expected as WomanId -1 in an entry that still exists. front() relies on
    // this: a partner list without the entry would leave it nothing to return.
    auto partner = [&](int who) { return c.GetPartners(who, -1).front(); };
    tab.ShowFormerSpouse = true;
    EXPECT_EQ(partner(r).WomanId, ex);
    EXPECT_EQ(partner(o).WomanId, -1);
    tab.ShowFormerSpouse = false;
    EXPECT_EQ(partner(r).WomanId, -1);
    EXPECT_EQ(partner(o).WomanId, oex);
}

// Adds nothing to its base class and serves as the suite name for the tests below. They look
// people up in ids without creating them first.
class FamilyWalkTest : public FamilyChartTest {};

// Draws one family with kinds 0 to 3 and checks what each adds: 0 has no brothers, 1 is checked
// for brothers, half-brothers and the uncle, 2 for a brother's children, and 3 for the parents of
// partners.
TEST_F(FamilyWalkTest, KindsShowTheirRelatives)
{
    const int r = ids.value(QStringLiteral("R"));
    build(r, 0);
    EXPECT_TRUE(card(QStringLiteral("GF")));
    EXPECT_TRUE(card(QStringLiteral("W2"))); // step-parents in every kind
    EXPECT_FALSE(card(QStringLiteral("B")));
    EXPECT_FALSE(card(QStringLiteral("HB")));
    EXPECT_TRUE(card(QStringLiteral("GS")));

    // Each kind gets a new chart, so a card found below cannot be left over from the kind before.
    chart.reset();
    build(r, 1);
    EXPECT_TRUE(card(QStringLiteral("B")));
    EXPECT_FALSE(card(QStringLiteral("BC"))) << "a brother's children are not drawn in kind 1";
    EXPECT_TRUE(card(QStringLiteral("HBC"))) << "a half-brother's children are";
    EXPECT_EQ(term(QStringLiteral("B")), QStringLiteral("Brother"));
    EXPECT_EQ(term(QStringLiteral("HB")), QStringLiteral("Half brother"));
    EXPECT_EQ(term(QStringLiteral("MB")), QStringLiteral("Prenatal brother"));
    EXPECT_EQ(term(QStringLiteral("U")), QStringLiteral("Uncle"));
    EXPECT_EQ(term(QStringLiteral("F")), QStringLiteral("Father"));
    EXPECT_EQ(term(QStringLiteral("GM")), QStringLiteral("Grandmother"));
    EXPECT_EQ(term(QStringLiteral("W2")), QStringLiteral("Stepmother"));
    EXPECT_EQ(term(QStringLiteral("H2")), QStringLiteral("Stepfather"));
    EXPECT_EQ(term(QStringLiteral("RW")), QStringLiteral("Wife"));
    EXPECT_EQ(term(QStringLiteral("S")), QStringLiteral("Son"));
    EXPECT_EQ(term(QStringLiteral("SW")), QStringLiteral("Daughter-in-law"));
    EXPECT_EQ(term(QStringLiteral("GS")), QStringLiteral("Grandson"));
    EXPECT_EQ(term(QStringLiteral("HBC")), QStringLiteral("Niece"));
    EXPECT_FALSE(card(QStringLiteral("RWF")));

    chart.reset();
    build(r, 2);
    EXPECT_TRUE(card(QStringLiteral("BC")));
    EXPECT_EQ(term(QStringLiteral("BC")), QStringLiteral("Nephew"));

    chart.reset();
    build(r, 3);
    EXPECT_EQ(term(QStringLiteral("RWF")), QStringLiteral("Father-in-law"));
    EXPECT_EQ(term(QStringLiteral("RWM")), QStringLiteral("Mother-in-law"));
    // The card is asserted first, so the empty term below means a card without a word and not a
    // missing card.
    ASSERT_TRUE(card(QStringLiteral("GSWF")));
    EXPECT_TRUE(term(QStringLiteral("GSWF")).isEmpty());
    EXPECT_TRUE(term(QStringLiteral("GSWM")).isEmpty());
    // One card per person, every family drawn once.
    QHash<int, bool> seen;
    // seen[...] starts as false for a new id, and std::exchange returns that old value while
    // storing true. The first card of a person therefore passes, and a second one returns true and
    // fails with the person's id.
    for (const PersNode& n : chart->tables().dxPers)
        EXPECT_FALSE(std::exchange(seen[n.PERS_ID], true)) << n.PERS_ID;
    // The direct line and the persons with parents form the branch list.
    QSet<int> branches;
    for (const TreeRow& t : chart->tables().dxTree)
        branches.insert(t.PERS_ID);
    EXPECT_TRUE(branches.contains(r));
    EXPECT_TRUE(branches.contains(ids.value(QStringLiteral("F"))));
}

TEST_F(FamilyWalkTest, MenLineAndBranchSwitch)
{
    const int rw = ids.value(QStringLiteral("RW"));
    // The root is a woman, so the men's line cuts off her own children at once, while her husband
    // and her father stay.
    tab.MWLine = 1;
    tab.Sex.clear();
    build(rw, 3);
    EXPECT_TRUE(card(QStringLiteral("R")));
    EXPECT_TRUE(card(QStringLiteral("RWF")));
    EXPECT_FALSE(card(QStringLiteral("S"))) << "a woman's descendants are off the men's line";

    // The father's parents are switched off: he keeps his card, the grandparents go.
    chart.reset();
    // tab outlives the chart, so the line filter has to be taken back by hand or it would still
    // apply to the next build.
    tab.MWLine = 0;
    tab.Sex.clear();
    const int r = ids.value(QStringLiteral("R")), f = ids.value(QStringLiteral("F"));
    // Both rows belong to root R through M_PERS_ID, as the values bind in the order r, f, r. One
    // switches off the parents of F, the other names an id that is nobody in this family. They
    // must be stored before the build.
    exec(QStringLiteral("INSERT INTO TREE_INFO (M_PERS_ID, PERS_ID, SHOW_PARENT) VALUES (?, ?, 0), (?, 999999, 0)"),
         {{{}, r}, {{}, f}, {{}, r}});
    build(r, 1);
    EXPECT_TRUE(card(QStringLiteral("F")));
    EXPECT_FALSE(card(QStringLiteral("GF")));
    // U goes together with the grandparents he is reached through. Kind 1 draws him otherwise, so
    // his absence comes from the switch.
    EXPECT_FALSE(card(QStringLiteral("U")));
    EXPECT_TRUE(card(QStringLiteral("RW")));
    const TreeRow* branch = chart->tables().tree(f);
    ASSERT_TRUE(branch);
    EXPECT_FALSE(branch->SHOW_PARENT);
    // A stored setting for somebody outside the chart must not create a branch row.
    EXPECT_FALSE(chart->tables().tree(999999));
}

TEST_F(FamilyWalkTest, TemplateSwitchMovesCardsKeepingTexts)
{
    const int r = ids.value(QStringLiteral("R"));
    build(r, 2);
    // A copy and not a pointer, because the second BuildPedigree may replace the rows and leave a
    // pointer dangling.
    const PersNode before = *card(QStringLiteral("S"));
    ASSERT_FALSE(before.PERSON_NAME.isEmpty());
    // Changes every name behind the chart's back: if the switch read the texts again, S would come
    // out as "Renamed".
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = 'Renamed'"));
    ctx.templ = TemplateRow::load(master, 77);
    ctx.templ.CARD_WIDTH = 300;
    ctx.master = nullptr; // keep the edited copy
    // Runs on the loaded chart without a reset. Only the geometry may change: with cards 300 wide
    // X2 must differ, while name and relation stay.
    chart->BuildPedigree(77, r, false);
    const PersNode* after = card(QStringLiteral("S"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->PERSON_NAME, before.PERSON_NAME);
    EXPECT_EQ(after->RELATION, before.RELATION);
    EXPECT_NE(after->X2, before.X2);
}

// A template switch that keeps the loaded texts draws the chart as a build
// from scratch does, the cards grown as wide and as tall for dates wider than
// the template's card.
TEST_F(FamilyWalkTest, TemplateSwitchDrawsAsAFreshBuild)
{
    const int r = ids.value(QStringLiteral("R"));
    // Persons refer to dates by id, so this stores one date row and returns its new id. The id has
    // to be read right after the insert, before another one replaces it.
    auto date = [this](const QString& text) {
        exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, DATE_STR) VALUES (0, 1, ?)"), {{{}, text}});
        return static_cast<int>(conn().lastInsertId());
    };
    for (const char* who : {"R", "GF", "GSW"})
        exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, DEAD_DATE_ID = ?, IS_LIFE = 0 WHERE PERS_ID = ?"),
             {{{}, date(QStringLiteral("between 15.08.1740 and 22.09.1741"))}, {{}, date(QStringLiteral("14.10.1827"))},
              {{}, ids.value(QString::fromLatin1(who))}});
    struct Case {
        int kind, from, to;
    };
    // Every case reaches template c.to by two routes, over a chart already drawn with c.from and
    // from scratch, and compares the results. Each of the three templates serves both as a start
    // and as a target.
    for (const Case c : {Case{3, 77, 76}, Case{3, 76, 78}, Case{0, 78, 77}, Case{2, 76, 77}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.from << " to " << c.to);
        ctx.templ = TemplateRow::load(master, c.from);
        chart.reset();
        build(r, c.kind);
        // The old template is drawn in full first, so anything it leaves behind, such as grown
        // card sizes, would show in the result for c.to.
        chart->RenderPedigree(c.from);
        chart->BuildPedigree(c.to, r, false);
        chart->RenderPedigree(c.to);
        // Lines and sizes are taken now because the second route destroys this chart and
        // overwrites ctx.templ and the canvas size in tab. Inside the loop the name card means
        // this size and hides the fixture's lookup.
        const QStringList switched = chart->PageLines;
        const QSize card(ctx.templ.CARD_WIDTH, ctx.templ.CARD_HEIGHT);
        const QSize canvas(tab.CanvasWidth, tab.CanvasHeight);

        ctx.templ = TemplateRow::load(master, c.to);
        // The template's own size must be read before the build, since the grown size is written
        // back to ctx.templ. If both were equal, nothing would have grown and the comparison would
        // say nothing about growth.
        const QSize own(ctx.templ.CARD_WIDTH, ctx.templ.CARD_HEIGHT);
        chart.reset();
        build(r, c.kind);
        chart->RenderPedigree(c.to);
        EXPECT_NE(card, own) << "the dates make the cards grow";
        EXPECT_EQ(card, QSize(ctx.templ.CARD_WIDTH, ctx.templ.CARD_HEIGHT));
        EXPECT_EQ(canvas, QSize(tab.CanvasWidth, tab.CanvasHeight));
        // Compared inside EXPECT_TRUE, so a failure does not print both complete lists of lines.
        EXPECT_TRUE(chart->PageLines == switched);
    }
}

// Twelve generations above and below the root, men's and women's lines: every
// card of the direct line carries the word the reports give the same person,
// and the partners of grandchildren are named too.
TEST_F(ChartTest, DirectLineWordsOfTwelveGenerations)
{
    const int root = person(QStringLiteral("Root"), "M");
    const int wife = person(QStringLiteral("Wife"), "F");
    const int rootFamily = family(root, wife);
    // These hold the latest person of each of the four lines. The -1 values are never used,
    // because generation 1 attaches its children to the root's own family.
    int fatherOf = root, motherOf = root, sonOf = -1, daughterOf = -1;
    for (int g = 1; g <= 12; ++g) {
        const int father = person(QStringLiteral("F%1").arg(g), "M");
        const int mother = person(QStringLiteral("M%1").arg(g), "F");
        if (g == 1) {
            parents(root, father, mother);
        } else {
            // From generation 2 on each line has one known parent, with 0 for the other: F2 is the
            // father of F1, M2 the mother of M1. This takes 24 ancestors for twelve generations,
            // where a full tree would need 8190.
            parents(fatherOf, father, 0);
            parents(motherOf, 0, mother);
        }
        fatherOf = father;
        motherOf = mother;
        const int son = person(QStringLiteral("S%1").arg(g), "M");
        const int daughter = person(QStringLiteral("D%1").arg(g), "F");
        if (g == 1) {
            addChild(rootFamily, son);
            addChild(rootFamily, daughter);
        } else {
            // The same going down: S2 is the child of S1 alone and D2 of D1 alone. The man is the
            // first argument of family and the woman the second, which is why the daughter comes
            // after the 0.
            addChild(family(sonOf, 0), son);
            addChild(family(0, daughterOf), daughter);
        }
        sonOf = son;
        daughterOf = daughter;
    }
    family(ids.value(QStringLiteral("S2")), person(QStringLiteral("GSW"), "F"));
    family(person(QStringLiteral("GDH"), "M"), ids.value(QStringLiteral("D2")));
    build(root, 0);
    for (int g = 1; g <= 12; ++g) {
        // lineageWord takes a signed generation, positive for ancestors and negative for
        // descendants.
        EXPECT_EQ(term(QStringLiteral("F%1").arg(g)), lineageWord(g, QStringLiteral("M"))) << g;
        EXPECT_EQ(term(QStringLiteral("M%1").arg(g)), lineageWord(g, QStringLiteral("F"))) << g;
        EXPECT_EQ(term(QStringLiteral("S%1").arg(g)), lineageWord(-g, QStringLiteral("M"))) << g;
        EXPECT_EQ(term(QStringLiteral("D%1").arg(g)), lineageWord(-g, QStringLiteral("F"))) << g;
    }
    // Literal words as well, so that a mistake in lineageWord cannot hide by appearing on both
    // sides. The number in brackets is the generation less 2: 5 gives 3 and 12 gives 10, while
    // generation 4 is still written out.
    EXPECT_EQ(term(QStringLiteral("F4")), QStringLiteral("Great-great-grandfather"));
    EXPECT_EQ(term(QStringLiteral("M5")), QStringLiteral("Great (3) grandmother"));
    EXPECT_EQ(term(QStringLiteral("D12")), QStringLiteral("Great (10) granddaughter"));
    EXPECT_EQ(term(QStringLiteral("GSW")), QStringLiteral("Granddaughter-in-law"));
    EXPECT_EQ(term(QStringLiteral("GDH")), QStringLiteral("Grandson-in-law"));
    EXPECT_EQ(term(QStringLiteral("Wife")), QStringLiteral("Wife"));
}

// A pedigree collapse: the root's parents descend from one couple GG and GGW,
// the father through their son FF (a grandfather), the mother through their
// daughter MMM (a great-grandmother), so GG and GGW are reached at generation
// 3 and 4, and MMM is FF's sister. Every direct ancestor stands once, with
// the word of its nearest generation, however the walk first meets it; the
// other place is marked by the family's line to that card. Each stands on its
// generation's row unless a child of its own stands there: GG and GGW go up a
// row, above their daughter MMM, and FF's line reaches over MMM's row.
TEST_F(ChartTest, PedigreeCollapseKeepsEveryAncestorOnItsRow)
{
    const int r = person(QStringLiteral("R"), "M");
    const int f = person(QStringLiteral("F"), "M"), m = person(QStringLiteral("M"), "F");
    const int ff = person(QStringLiteral("FF"), "M"), fm = person(QStringLiteral("FM"), "F");
    const int mf = person(QStringLiteral("MF"), "M"), mm = person(QStringLiteral("MM"), "F");
    const int mmf = person(QStringLiteral("MMF"), "M"), mmm = person(QStringLiteral("MMM"), "F");
    const int gg = person(QStringLiteral("GG"), "M"), ggw = person(QStringLiteral("GGW"), "F");
    parents(r, f, m);
    parents(f, ff, fm);
    parents(m, mf, mm);
    parents(mm, mmf, mmm);
    // Giving both children to one family closes the loop: R, F, FF, GG is three steps up, and R,
    // M, MM, MMM, GG is four.
    const int ggFamily = family(gg, ggw);
    addChild(ggFamily, ff);
    addChild(ggFamily, mmm);
    // FF's brother with a son, so that kinds 2 and 3 place cousins too.
    const int uncle = person(QStringLiteral("UB"), "M");
    addChild(ggFamily, uncle);
    addChild(family(uncle, 0), person(QStringLiteral("UBS"), "M"));
    const QHash<QString, int> generation{{QStringLiteral("F"), 1},   {QStringLiteral("M"), 1},
                                          {QStringLiteral("FF"), 2},  {QStringLiteral("FM"), 2},
                                          {QStringLiteral("MF"), 2},  {QStringLiteral("MM"), 2},
                                          {QStringLiteral("MMF"), 3}, {QStringLiteral("MMM"), 3},
                                          {QStringLiteral("GG"), 3},  {QStringLiteral("GGW"), 3}};
    // Lists only the people whose row differs from their generation. The word still follows the
    // generation, so GG has the word of generation 3 on row 4.
    const QHash<QString, int> row{{QStringLiteral("GG"), 4}, {QStringLiteral("GGW"), 4}};
    for (const int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        chart.reset();
        build(r, kind);
        // Comparing with an empty list, rather than checking a count, lets a failure print the
        // offending entries.
        EXPECT_EQ(childrenNotBelowParents(*chart), QStringList());
        EXPECT_EQ(connectorsThroughCards(*chart), QStringList());
        // card returns a single row, so a second card of the same person shows up only by counting
        // the table.
        QHash<int, int> cards;
        for (const PersNode& n : chart->tables().dxPers)
            ++cards[n.PERS_ID];
        for (auto it = generation.begin(); it != generation.end(); ++it) {
            const PersNode* n = card(it.key());
            ASSERT_TRUE(n) << it.key().toStdString();
            EXPECT_EQ(cards.value(n->PERS_ID), 1) << it.key().toStdString();
            const int level = row.value(it.key(), it.value());
            EXPECT_EQ(n->LEVEL, level) << it.key().toStdString();
            EXPECT_EQ(n->RELATION, lineageWord(it.value(), n->SEX)) << it.key().toStdString();
            // Rows of one level share one Y.
            EXPECT_EQ(n->Y, chart->GetLevelY(level)) << it.key().toStdString();
        }
        // GG's family leads to both of its children where they stand.
        ASSERT_TRUE(chart->tables().fam(ggFamily));
        // Both children keep the link to this family although their distance to it differs: from
        // row 4 it is two rows down to FF and one to MMM.
        EXPECT_EQ(card(QStringLiteral("FF"))->FAM_ID, ggFamily);
        EXPECT_EQ(card(QStringLiteral("MMM"))->FAM_ID, ggFamily);
        // The brother of FF is a brother of MMM too; he keeps his one card,
        // right below his parents, beside MMM.
        if (kind >= 1) {
            ASSERT_TRUE(card(QStringLiteral("UB")));
            EXPECT_EQ(card(QStringLiteral("UB"))->LEVEL, 3);
        }
    }
}

TEST_F(ChartTest, CousinMarriageAndDeepTerms)
{
    // Two brothers' children marry: each person gets one card.
    const int g = person(QStringLiteral("G"), "M"), gw = person(QStringLiteral("GW"), "F");
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "M");
    const int aw = person(QStringLiteral("AW"), "F"), bw = person(QStringLiteral("BW"), "F");
    const int x = person(QStringLiteral("X"), "M"), y = person(QStringLiteral("Y"), "F");
    const int gf = family(g, gw);
    addChild(gf, a);
    addChild(gf, b);
    addChild(family(a, aw), x);
    addChild(family(b, bw), y);
    family(x, y);
    build(x, 3);
    QHash<int, bool> seen;
    for (const PersNode& n : chart->tables().dxPers)
        EXPECT_FALSE(std::exchange(seen[n.PERS_ID], true)) << n.PERS_ID;
    EXPECT_TRUE(card(QStringLiteral("Y")));

    // A line of seven generations: level 7 is "Great (5) grandfather".
    chart.reset();
    int child = person(QStringLiteral("L0"), "M");
    // Kept apart because child moves up with each step and ends as L7, while the chart must start
    // from L0.
    const int root = child;
    for (int level = 1; level <= 7; ++level) {
        const int father = person(QStringLiteral("L%1").arg(level), "M");
        addChild(family(father, -1), child);
        child = father;
    }
    build(root, 0);
    EXPECT_EQ(term(QStringLiteral("L7")), QStringLiteral("Great (5) grandfather"));
    EXPECT_EQ(term(QStringLiteral("L2")), QStringLiteral("Grandfather"));

    // Terms by level and degree, and the adopted line.
    PersNode row;
    // The degree is state of the chart and not an argument, so it must be set before the call and
    // holds for the calls that follow. At degree 0 level -6 gives 6 - 2 = 4, hence "Great (4)".
    chart->setGenCnt(0);
    EXPECT_EQ(chart->GetRelationLabel(1, -6, QStringLiteral("M"), 0, -1, &row), QStringLiteral("Great (4) grandson"));
    chart->setGenCnt(2);
    EXPECT_EQ(chart->GetRelationLabel(1, -1, QStringLiteral("M"), 0, -1, &row), QStringLiteral("Cousin nephew"));
    EXPECT_TRUE(row.RELATION_TST.endsWith(QStringLiteral("level=-1 genCnt=2")));
    // Degree 1 at level 0 is a brother or sister. The fourth argument then chooses the word, 2 for
    // "Half" and 1 for "Prenatal", and sex "N" gets none.
    chart->setGenCnt(1);
    EXPECT_EQ(chart->GetRelationLabel(1, 0, QStringLiteral("M"), 2, -1, &row), QStringLiteral("Half brother"));
    EXPECT_EQ(chart->GetRelationLabel(1, 0, QStringLiteral("M"), 1, -1, &row), QStringLiteral("Prenatal brother"));
    EXPECT_TRUE(chart->GetRelationLabel(1, 0, QStringLiteral("N"), 0, -1, &row).isEmpty());
    chart->setGenCnt(0);
    // A new row, because the calls above have already filled RELATION_TST in the other one. With 2
    // as the first argument only the child itself is named. One level further down there is no
    // word.
    PersNode adopted;
    EXPECT_EQ(chart->GetRelationLabel(2, -1, QStringLiteral("M"), 0, -1, &adopted), QStringLiteral("Son (adoptive)"));
    EXPECT_TRUE(adopted.RELATION_TST.isEmpty());
    EXPECT_TRUE(chart->GetRelationLabel(2, -2, QStringLiteral("M"), 0, -1, &adopted).isEmpty());
}

TEST_F(ChartTest, AdoptedSonsChildHasNoTerm)
{
    const int r = person(QStringLiteral("R"), "M"), w = person(QStringLiteral("W"), "F");
    const int son = person(QStringLiteral("AS"), "M"), grandchild = person(QStringLiteral("ASC"), "F");
    // The 2 makes AS an adopted child, while the link of ASC below passes no type of its own.
    addChild(family(r, w), son, 2);
    addChild(family(son, -1), grandchild);
    tab.ShowAdopChilds = true;
    build(r, 0);
    EXPECT_EQ(term(QStringLiteral("AS")), QStringLiteral("Son (adoptive)"));
    ASSERT_TRUE(card(QStringLiteral("ASC")));
    EXPECT_TRUE(term(QStringLiteral("ASC")).isEmpty());
    EXPECT_TRUE(card(QStringLiteral("ASC"))->RELATION_TST.isEmpty());
    // ASC takes over type 2 from her father's link, which is why she has a card but no word.
    EXPECT_EQ(card(QStringLiteral("ASC"))->CHILD_TYPE_ID, 2);
}

} // namespace kl::test
