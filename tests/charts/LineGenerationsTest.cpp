// The generations of a card chart's persons as its drawn lines tell them.
#include "charts/engine/LineGenerations.h"
#include "charts/engine/NodeTables.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kl::charts;

namespace kl::test {

namespace {

// Node tables built by hand: persons by id, each family with its children.
struct Lines {
    NodeTables t;
    void person(int id) { t.appendPers(id); }
    void family(int fam, int man, int woman, std::initializer_list<int> children = {})
    {
        t.addFam(fam, man, woman);
        for (const int c : children)
            t.pers(c)->FAM_ID = fam;
    }
    Generations of(const std::vector<Generations>& all, int id) const
    {
        return all[static_cast<size_t>(t.persRow(id))];
    }
};

} // namespace

// An uncle married to his niece: their child's grandfather is his
// grandfather by one line and great-grandfather by the other. Relatives
// without a line of their own take their nearest relatives': a second wife
// her husband's, a brother his parents' less one, the brother's wife his, their
// son theirs less one, the wife's father hers plus one. A person joined to
// nobody on the chart has none.
TEST(LineGenerations, LinesOfEveryLengthAndTheirNearestRelativesForTheRest)
{
    Lines l;
    // R the root; F his father, M his mother, F's niece (her father S is F's
    // brother); G and GM the parents of F and S; W2 F's second wife; B a
    // brother of F and S, BW his wife, BS their son, BWF her father; X a stranger.
    enum { R = 1, F, M, S, G, GM, W2, B, BW, BS, BWF, X };
    for (int id = R; id <= X; ++id)
        l.person(id);
    l.family(100, F, M, {R});
    l.family(101, S, -1, {M});
    l.family(102, G, GM, {F, S, B});
    l.family(103, F, W2);
    l.family(104, B, BW, {BS});
    l.family(105, BWF, -1, {BW});
    const std::vector<Generations> g = lineGenerations(l.t, R);
    const std::vector<std::pair<int, Generations>> expected{
        {R, {0}},  {F, {1}},      {M, {1}},  {S, {2}},  {G, {2, 3}}, {GM, {2, 3}},
        {W2, {1}}, {B, {1, 2}}, {BW, {1, 2}}, {BS, {0, 1}}, {BWF, {2, 3}}, {X, {}}};
    for (const auto& [id, generations] : expected)
        EXPECT_EQ(l.of(g, id), generations) << "person " << id;
    EXPECT_EQ(nearestGeneration(l.of(g, G)), 2);
    EXPECT_EQ(nextGeneration(l.of(g, G), 3, 1), 3);
    EXPECT_EQ(nextGeneration(l.of(g, G), 4, 1), std::nullopt);
    EXPECT_EQ(nextGeneration(l.of(g, BS), -1, -1), std::nullopt);
}

// Data that makes two persons each other's parent, and the root his own
// grandfather: the lines end, each person keeping a bounded number of them.
TEST(LineGenerations, APersonHisOwnAncestorEndsTheLines)
{
    Lines l;
    for (int id = 1; id <= 3; ++id)
        l.person(id);
    l.family(10, 2, -1, {1});
    l.family(11, 3, -1, {2});
    l.family(12, 1, -1, {3});
    const std::vector<Generations> g = lineGenerations(l.t, 1);
    for (int id = 1; id <= 3; ++id) {
        const Generations& own = l.of(g, id);
        EXPECT_FALSE(own.empty());
        EXPECT_LE(own.size(), static_cast<size_t>(kMostGenerations));
        EXPECT_TRUE(std::is_sorted(own.begin(), own.end()));
    }
    // The root's lines reach him again every third generation, up and down.
    for (const int generation : {-6, -3, 0, 3, 6})
        EXPECT_TRUE(hasGeneration(l.of(g, 1), generation)) << generation;
    EXPECT_FALSE(hasGeneration(l.of(g, 1), 1));
}

} // namespace kl::test
