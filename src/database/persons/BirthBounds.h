#pragma once

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace kl {

// The years a person can have been born in, as the usual genealogical
// estimate reads a family's dates: a birth child is born at least
// kMinParentAge years after each parent and at most kMaxParentAge years
// after, and no later than the year after a parent died; partners are born
// within kMaxPartnerGap years of each other.
//
// A person's own dates decide for them: a birth year alone, else the first
// of their dated events. Relatives' dates only fill in for persons without
// any date of their own, and flow through as many undated generations as lie
// between. Where the bounds that reach an undated person contradict each
// other (the latest year they can be born in lies before the earliest: a
// parent younger than the child, a person their own ancestor), the person's
// bounds say nothing and pass nothing on.
class BirthBounds {
public:
    static constexpr int kNone = std::numeric_limits<int>::max();
    static constexpr int kMinParentAge = 12;
    static constexpr int kMaxParentAge = 80;
    static constexpr int kMaxPartnerGap = 50;

    // A person and their birth year (0 or less: none); returns their index.
    int addPerson(int birthYear);
    // A dated event of the person's own; a death, burial or cremation also
    // bounds their birth children's births.
    void addEvent(int person, int year, bool death);
    void addBirthTie(int parent, int child);
    void addPartners(int a, int b);

    // Lets the bounds flow until nothing changes.
    void settle();

    // The latest year the person can have been born in, kNone when nothing
    // says it.
    int latest(int person) const { return latest_[static_cast<size_t>(person)]; }

private:
    static constexpr int kNoneBefore = std::numeric_limits<int>::min();
    bool relax();
    void drop(int person);

    std::vector<int> latest_, earliest_, died_, birth_;
    std::vector<char> own_, dropped_;
    std::vector<std::pair<int, int>> births_, partners_;
};

} // namespace kl
