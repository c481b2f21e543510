#pragma once
// A generated family tree with heavy pedigree collapse, for the chart tests
// and benchmarks: founder couples whose descendants marry among themselves
// (a third of the marriages between cousins), with each shape that makes a
// chart's rows hard to lay out present at least once.

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::test {

struct CollapseTreeShape {
    int generations = 6;          // founders included
    int familiesPerGeneration = 8; // at most, random marriages beyond the fixed shapes
    unsigned seed = 1;
};

struct CollapseTree {
    int founder = 0;        // the first founder (a man)
    int root = 0;           // the last generation's person with the most paths to the founders
    long long rootPaths = 0; // those paths
    int persons = 0;
    // Cousins married to each other.
    int cousinHusband = 0, cousinWife = 0;
    // Double first cousins (two brothers married to two sisters) married to each other, and their child.
    int doubleCousinHusband = 0, doubleCousinWife = 0, doubleCousinChild = 0;
    // An uncle married to his brother's daughter, and their child.
    int uncle = 0, niece = 0, uncleNieceChild = 0;
    // A man married to two sisters in turn.
    int twoSistersMan = 0, firstSister = 0, secondSister = 0;
    // A child adopted by a couple (no birth family), and its adoptive father.
    int adopted = 0, adoptiveFather = 0;
    // A child of a woman's first family (no father recorded), and her second husband.
    int stepChild = 0, stepFather = 0;
    // Men with 1, 2, 3 and 4 wives, the last wife of each childless.
    std::vector<int> husbands;
};

// Appends the tree to the project in one transaction.
CollapseTree appendCollapseTree(db::Connection& conn, const CollapseTreeShape& shape);

} // namespace kl::test
