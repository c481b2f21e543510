#pragma once
// A generated dynastic tree, dense in the way royal houses are, for the
// chart tests and benchmarks: tens of generations of a few houses that marry
// among themselves (cousins most of all), men who outlive their wives and
// marry women a generation younger (often their own nieces or their
// cousins' daughters), widows who marry again, and large families of
// brothers and sisters. Every ancestor line of the last generation runs back
// to the founders along many paths of different lengths.

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::test {

struct RoyalTreeShape {
    int generations = 48; // founders included
    int houses = 6;       // founder couples; each generation holds about twice as many families
    unsigned seed = 1;
};

struct RoyalTree {
    int root = 0;      // the last generation's person with the most ancestors
    int founder = 0;   // the first founder (a man)
    int persons = 0;
    int rootAncestors = 0;
    // Marriages across generations: a man and his second wife, a generation below him.
    std::vector<std::pair<int, int>> crossMarriages;
    // Marriages of cousins of one generation.
    int cousinMarriages = 0;
    // A woman married twice, with children of both husbands.
    int twiceMarriedWoman = 0;
};

// Appends the tree to the project in one transaction.
RoyalTree appendRoyalTree(db::Connection& conn, const RoyalTreeShape& shape);

} // namespace kl::test
