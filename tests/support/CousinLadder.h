#pragma once

namespace kl::db {
class Connection;
}

namespace kl::test {

// Two couples per generation whose children marry across: the son of one
// couple the daughter of the other, so that everyone below the founders is
// the child of first cousins. A person of generation g reaches each founder
// along 2^g lines of parents, as in a royal house's densest pedigree.
struct CousinLadder {
    int founder = 0; // the first founder (a man)
    int root = 0;    // a child of the last couple
    int persons = 0;
};

// Appends a ladder of `generations` couples' generations (founders
// included) and the root below them, in one transaction.
CousinLadder appendCousinLadder(db::Connection& conn, int generations);

} // namespace kl::test
