/*
 * Keeps a chart's persons, families and branches as vectors in table order, each paired with a
 * hash from id to row number. Lookups go through the hashes, so rows that are replaced, reordered
 * or removed directly in the vectors need reindex() before the next lookup. The link, family and
 * generation queries scan the person rows and return row numbers or counts, not pointers.
 */
#include "charts/engine/NodeTables.h"

#include <QSet>

#include <algorithm>

namespace kl::charts {

QString PersNode::cardValue(int tagId) const
{
    // Tags 0, 1, 17 and 24 read their own fields, so an entry in F under one of them is ignored.
    // An unset age gives an empty text, while an age of 0 gives "0".
    switch (tagId) {
    case 0: return RELATION;
    case 1: return PERSON_NAME;
    case 17: return AGE ? QString::number(*AGE) : QString();
    case 24: return LIFE_TIME_STR;
    default: return F.value(tagId);
    }
}

PersNode* NodeTables::pers(int persId)
{
    const int row = persIndex_.value(persId, -1);
    return row < 0 ? nullptr : &dxPers[static_cast<size_t>(row)];
}

const PersNode* NodeTables::pers(int persId) const
{
    const int row = persIndex_.value(persId, -1);
    return row < 0 ? nullptr : &dxPers[static_cast<size_t>(row)];
}

// The returned reference, like pointers from pers(), lasts only until dxPers grows and
// reallocates.
PersNode& NodeTables::appendPers(int persId)
{
    // The size before the append is the new row's number. A repeated id would redirect the hash to
    // the newer row.
    persIndex_.insert(persId, static_cast<int>(dxPers.size()));
    PersNode& n = dxPers.emplace_back();
    n.PERS_ID = persId;
    return n;
}

FamNode* NodeTables::fam(int famId)
{
    const int row = famIndex_.value(famId, -1);
    return row < 0 ? nullptr : &dxFam[static_cast<size_t>(row)];
}

const FamNode* NodeTables::fam(int famId) const
{
    const int row = famIndex_.value(famId, -1);
    return row < 0 ? nullptr : &dxFam[static_cast<size_t>(row)];
}

void NodeTables::addFam(int famId, int man, int woman)
{
    if (famIndex_.contains(famId))
        return;
    famIndex_.insert(famId, static_cast<int>(dxFam.size()));
    FamNode f;
    f.FAM_ID = famId;
    f.PERS1_ID = man;
    f.PERS2_ID = woman;
    dxFam.push_back(f);
}

TreeRow* NodeTables::tree(int persId)
{
    const int row = treeIndex_.value(persId, -1);
    return row < 0 ? nullptr : &dxTree[static_cast<size_t>(row)];
}

void NodeTables::setTree(std::vector<TreeRow> rows)
{
    dxTree = std::move(rows);
    treeIndex_.clear();
    // The first row of a repeated person wins.
    for (int i = 0; i < static_cast<int>(dxTree.size()); ++i)
        if (!treeIndex_.contains(dxTree[static_cast<size_t>(i)].PERS_ID))
            treeIndex_.insert(dxTree[static_cast<size_t>(i)].PERS_ID, i);
}

void NodeTables::clearPersFam()
{
    dxPers.clear();
    dxFam.clear();
    generationsDrawn.clear();
    persIndex_.clear();
    famIndex_.clear();
}

void NodeTables::reindex()
{
    persIndex_.clear();
    famIndex_.clear();
    for (int i = 0; i < static_cast<int>(dxPers.size()); ++i)
        persIndex_.insert(dxPers[static_cast<size_t>(i)].PERS_ID, i);
    for (int i = 0; i < static_cast<int>(dxFam.size()); ++i)
        famIndex_.insert(dxFam[static_cast<size_t>(i)].FAM_ID, i);
    // The by-value parameter takes the rows out before they are assigned back, so dxTree survives
    // the round trip.
    setTree(std::move(dxTree));
}

QHash<int, std::vector<int>> NodeTables::childrenByFamily(bool adoptive) const
{
    QHash<int, std::vector<int>> out;
    for (int i = 0; i < static_cast<int>(dxPers.size()); ++i) {
        const int f = adoptive ? dxPers[static_cast<size_t>(i)].FAM_P_ID : dxPers[static_cast<size_t>(i)].FAM_ID;
        if (f > 0)
            out[f].push_back(i);
    }
    return out;
}

std::vector<std::pair<int, int>> NodeTables::parentChildLinks() const
{
    std::vector<std::pair<int, int>> links;
    for (int c = 0; c < static_cast<int>(dxPers.size()); ++c) {
        const PersNode& child = dxPers[static_cast<size_t>(c)];
        // With parents in rows 0 and 1 and the child in row 2, this yields (0,2) and (1,2);
        // parents without a card are skipped.
        for (const int famId : {child.FAM_ID, child.FAM_P_ID})
            if (const FamNode* f = famId > 0 ? fam(famId) : nullptr)
                for (const int parentId : {f->PERS1_ID, f->PERS2_ID})
                    if (const int p = parentId > 0 ? persRow(parentId) : -1; p >= 0 && p != c)
                        links.emplace_back(p, c);
    }
    return links;
}

int NodeTables::generationCount() const
{
    if (!generationsDrawn.isEmpty())
        return static_cast<int>(generationsDrawn.size());
    // Cards on rows 0, 1 and 1, the last off its generation 2, give {0, 1, 2}, so 3. No cards
    // still count as 1.
    QSet<int> generations;
    for (const PersNode& n : dxPers)
        generations.insert(n.offGeneration ? n.generation : n.LEVEL);
    return std::max(1, static_cast<int>(generations.size()));
}

} // namespace kl::charts
