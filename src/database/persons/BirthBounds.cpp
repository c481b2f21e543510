#include "database/persons/BirthBounds.h"

#include <algorithm>

namespace kl {

namespace {

// As many generations as a real tree has: a person who is their own ancestor
// in a damaged file moves the bounds on every pass.
constexpr int kPasses = 200;
// Each round takes out the persons whose bounds contradict each other and
// starts again without them.
constexpr int kRounds = 8;

bool lower(int& bound, long long value)
{
    if (value < bound) {
        bound = static_cast<int>(std::max<long long>(value, std::numeric_limits<int>::min() + 1LL));
        return true;
    }
    return false;
}

bool raise(int& bound, long long value)
{
    if (value > bound) {
        bound = static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max() - 1LL));
        return true;
    }
    return false;
}

} // namespace

int BirthBounds::addPerson(int birthYear)
{
    const bool dated = birthYear > 0;
    birth_.push_back(dated ? birthYear : kNone);
    latest_.push_back(dated ? birthYear : kNone);
    earliest_.push_back(dated ? birthYear : kNoneBefore);
    died_.push_back(kNone);
    own_.push_back(dated ? 1 : 0);
    dropped_.push_back(0);
    return static_cast<int>(latest_.size()) - 1;
}

void BirthBounds::addEvent(int person, int year, bool death)
{
    if (year < 1)
        return;
    const auto i = static_cast<size_t>(person);
    if (death)
        died_[i] = std::min(died_[i], year);
    // A birth year, where there is one, decides alone: an event dated before
    // it is a fault of the file, not a sign of age.
    if (birth_[i] == kNone) {
        latest_[i] = std::min(latest_[i], year);
        own_[i] = 1;
    }
}

void BirthBounds::addBirthTie(int parent, int child)
{
    if (parent != child)
        births_.emplace_back(parent, child);
}

void BirthBounds::addPartners(int a, int b)
{
    if (a != b)
        partners_.emplace_back(a, b);
}

bool BirthBounds::relax()
{
    bool changed = false;
    const auto takes = [this](int i) { return !own_[size_t(i)] && !dropped_[size_t(i)]; };
    const auto pass = [&](int from, int to, long long latestGap, long long earliestGap) {
        const auto f = size_t(from), t = size_t(to);
        if (dropped_[f] || !takes(to))
            return;
        if (latest_[f] != kNone)
            changed |= lower(latest_[t], latest_[f] + latestGap);
        if (earliest_[f] != kNoneBefore)
            changed |= raise(earliest_[t], earliest_[f] + earliestGap);
    };
    for (const auto& [parent, c] : births_) {
        pass(parent, c, kMaxParentAge, kMinParentAge);
        if (takes(c) && died_[size_t(parent)] != kNone)
            changed |= lower(latest_[size_t(c)], died_[size_t(parent)] + 1LL);
        pass(c, parent, -kMinParentAge, -kMaxParentAge);
    }
    for (const auto& [a, b] : partners_) {
        pass(a, b, kMaxPartnerGap, -kMaxPartnerGap);
        pass(b, a, kMaxPartnerGap, -kMaxPartnerGap);
    }
    return changed;
}

void BirthBounds::drop(int person)
{
    const auto i = size_t(person);
    dropped_[i] = 1;
    latest_[i] = kNone;
    earliest_[i] = kNoneBefore;
}

void BirthBounds::settle()
{
    for (int round = 0; round < kRounds; ++round) {
        bool settled = false;
        for (int pass = 0; pass < kPasses && !settled; ++pass)
            settled = !relax();
        std::vector<int> contradicted;
        for (size_t i = 0; i < latest_.size(); ++i)
            if (!own_[i] && !dropped_[i] && latest_[i] != kNone && earliest_[i] != kNoneBefore && earliest_[i] > latest_[i])
                contradicted.push_back(int(i));
        if (!settled) {
            // Whoever still moves lies on or below a loop of impossible ties.
            const std::vector<int> before = latest_, beforeEarliest = earliest_;
            relax();
            for (size_t i = 0; i < latest_.size(); ++i)
                if (latest_[i] != before[i] || earliest_[i] != beforeEarliest[i])
                    contradicted.push_back(int(i));
        }
        if (contradicted.empty())
            return;
        for (const int i : contradicted)
            drop(i);
        // What reached the others through those persons is read again.
        for (size_t i = 0; i < latest_.size(); ++i)
            if (!own_[i] && !dropped_[i]) {
                latest_[i] = kNone;
                earliest_[i] = kNoneBefore;
            }
    }
    // Still contradicting after every round: nobody without dates of their
    // own is judged by relatives.
    for (size_t i = 0; i < latest_.size(); ++i)
        if (!own_[i])
            drop(int(i));
}

} // namespace kl
