/*
 * Finds the person at the centre of a tree of the whole project by grouping persons who share a
 * family. The persons must be loaded first, because the partner and child links read afterwards
 * are dropped when their person is not yet in a group. Each family remembers its first member, and
 * later members are joined to that one. Whoever belongs to two families thereby ties both into one
 * group, and the answer is read off the finished groups.
 */
#include "charts/engine/FullTreeRoot.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QHash>

#include <vector>

namespace kl::charts {

namespace {

// Groups joined one pair at a time (union by size, halving paths).
class Groups {
public:
    int add(int persId)
    {
        const auto it = index_.constFind(persId);
        if (it != index_.constEnd())
            return *it;
        // A new person starts as a group of one. parent_, size_ and ids_ grow together, so one
        // index serves all three.
        const int i = static_cast<int>(parent_.size());
        index_.insert(persId, i);
        parent_.push_back(i);
        size_.push_back(1);
        ids_.push_back(persId);
        return i;
    }
    bool has(int persId) const { return index_.contains(persId); }
    int find(int i)
    {
        while (parent_[static_cast<size_t>(i)] != i) {
            // Each step hangs a node on its grandparent: with 3 under 2, 2 under 1 and 1 under 0,
            // node 3 ends directly under 1, and the next search is shorter.
            parent_[static_cast<size_t>(i)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
            i = parent_[static_cast<size_t>(i)];
        }
        return i;
    }
    void join(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        if (size_[static_cast<size_t>(a)] < size_[static_cast<size_t>(b)])
            std::swap(a, b);
        parent_[static_cast<size_t>(b)] = a;
        // The size is kept up to date at the root of a group alone, so read it there, after
        // find().
        size_[static_cast<size_t>(a)] += size_[static_cast<size_t>(b)];
    }
    // The lowest id of the largest group (the lower id between groups of one size).
    int rootOfLargest()
    {
        QHash<int, int> lowest;
        for (size_t i = 0; i < ids_.size(); ++i) {
            const int g = find(static_cast<int>(i));
            const auto it = lowest.find(g);
            if (it == lowest.end() || ids_[i] < *it)
                lowest.insert(g, ids_[i]);
        }
        int best = 0, bestSize = 0;
        for (auto it = lowest.cbegin(); it != lowest.cend(); ++it) {
            const int n = size_[static_cast<size_t>(it.key())];
            // QHash has no fixed order, so ties need a rule: of the groups {3, 7} and {5, 9}, both
            // of size 2, the first wins with 3. Without groups best stays 0.
            if (n > bestSize || (n == bestSize && it.value() < best)) {
                best = it.value();
                bestSize = n;
            }
        }
        return best;
    }

private:
    QHash<int, int> index_;
    std::vector<int> parent_, size_, ids_;
};

} // namespace

int fullTreeRoot(db::Connection& project, const QSet<int>& excludedPersons, const QSet<int>& excludedFamilies)
{
    Groups groups;
    {
        db::Statement st(project, QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID"));
        while (st.step())
            if (const int id = static_cast<int>(st.int64(0)); !excludedPersons.contains(id))
                groups.add(id);
    }
    // Every member of a family (partners and children) joins one group.
    QHash<int, int> familyMember;
    auto member = [&](int famId, int persId) {
        // Links to a person the project does not hold are left out.
        if (!groups.has(persId) || excludedPersons.contains(persId) || excludedFamilies.contains(famId))
            return;
        // The person is known by now, so add() just returns the index already given.
        const int g = groups.add(persId);
        const auto it = familyMember.constFind(famId);
        if (it == familyMember.constEnd())
            familyMember.insert(famId, g);
        else
            groups.join(*it, g);
    };
    {
        db::Statement st(project, QStringLiteral("SELECT FAM_ID, PERS1_ID, PERS2_ID FROM FAM"));
        while (st.step()) {
            const int fam = static_cast<int>(st.int64(0));
            for (const int col : {1, 2})
                if (!st.isNull(col))
                    member(fam, static_cast<int>(st.int64(col)));
        }
    }
    {
        db::Statement st(project, QStringLiteral("SELECT FAM_ID, PERS_ID FROM CHILD"));
        while (st.step())
            if (!st.isNull(0) && !st.isNull(1))
                member(static_cast<int>(st.int64(0)), static_cast<int>(st.int64(1)));
    }
    return groups.rootOfLargest();
}

} // namespace kl::charts
