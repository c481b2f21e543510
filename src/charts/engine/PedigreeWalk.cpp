// The layout walk of card charts of kinds 0 to 3: which relatives appear, in
// which order they are placed and on which row.
#include "charts/engine/PedigreeWalk.h"
#include "charts/engine/CardSupport.h"
#include "charts/engine/ProjectReader.h"

#include "common/strings/UIStrings.h"

#include <algorithm>
#include <cstdlib>

namespace kl::charts {

namespace {

// Keeps a person on the current path of one walk; a person met again on its
// own path (someone his own ancestor, partners in a ring) is not walked again.
class PathGuard {
public:
    // The member order matters: entered_ is worked out from the path before the body inserts the
    // id, so it tells whether this guard was the one that added it.
    PathGuard(QSet<int>& path, int id) : path_(path), id_(id), entered_(!path.contains(id))
    {
        if (entered_)
            path_.insert(id_);
    }
    ~PathGuard()
    {
        // A nested guard for the same id leaves the entry alone. If it removed the id, the outer
        // call still running for that person would lose its mark and the ring could be walked
        // again.
        if (entered_)
            path_.remove(id_);
    }
    bool entered() const { return entered_; }

private:
    QSet<int>& path_;
    int id_;
    bool entered_;
};

// An id that is not the man's is taken to be the woman's, so persId must be one of the two. The
// result can be zero or negative where the other partner is unknown; callers test for u > 0 before
// using it.
int partnerOf(const TFamData& entry, int persId)
{
    return entry.ManId == persId ? entry.WomanId : entry.ManId;
}

} // namespace

// relatives_ is handed to placement_, so it has to stay declared before placement_ in the class:
// members are built in the order of declaration, not of this list.
PedigreeWalk::PedigreeWalk(PedigreeState& state, bool completeLines, int generationLimit)
    : s_(state), relatives_(state), placement_(state, relatives_), kinship_(state), completeLines_(completeLines),
      generationLimit_(generationLimit)
{
}

// The steps build on each other: the direct line is collected first, then the root's row and the
// rows below it are laid out, then the ancestors above, and last the ancestors of partners noted
// on the way.
void PedigreeWalk::walk(int rootPersId)
{
    TTabData& tab = *s_.ctx.tab;
    if (tab.Sex.isEmpty())
        tab.Sex = s_.reader.sex(rootPersId);
    // Has to come before any card is placed: heldForItsRow and walksAbove read this map, and with
    // it empty an ancestor met early on a side line would be fixed on the wrong row.
    collectDirectLine(rootPersId);
    const bool descent = descends(tab.Sex);
    TPlaceParams p;
    InitPlaceParams(0, false, false, false, false, 0, -1, 1, p);
    PlacePersonWithFamilies(rootPersId, -1, 0, descent, 0, 1, -1, true, p, nullptr);
    AddAncestors(rootPersId, 1, true, -1);
    if (tab.TreeType == 3) {
        // Entries added during the walk are walked too.
        for (size_t i = 0; i < sideFamilies_.size(); ++i) {
            // A copy, not a reference: AddAncestors can reach addSideFamily, which appends to
            // sideFamilies_ and may move its storage. The index loop is needed for the same
            // reason.
            const TFamData e = sideFamilies_[i];
            // Level is the partner's own row, so the partner's parents belong one row higher. A
            // partner noted on row -1, for example, starts this walk at depth 0.
            AddAncestors(e.ManId, e.Level + 1, false, e.RootPartner);
        }
    }
}

// Rebuilds dxTree in two passes: rows that were there already keep their order and their
// SHOW_PARENT choice, then persons new to the list follow with the branch open. Rows of persons no
// longer in showParentIds_ drop out.
void PedigreeWalk::listBranches()
{
    QStringList& debugLines = s_.out.debugLines;
    NodeTables& tables = s_.tables;
    debugLines.append(QStringLiteral("mShowParentList ==============================================="));
    for (const QString& id : std::as_const(showParentList_))
        if (const PersNode* n = tables.pers(id.toInt()))
            debugLines.append(id + QStringLiteral(" - ") + n->PERSON_NAME);

    // The branch list follows the persons who have parents on this chart.
    std::vector<TreeRow> rows;
    QSet<int> listed;
    for (const TreeRow& r : tables.dxTree) {
        if (!showParentIds_.contains(r.PERS_ID) || listed.contains(r.PERS_ID))
            continue;
        // Copying the whole row carries SHOW_PARENT over, so a branch that was folded is still
        // folded in the new list; only the name is refreshed.
        TreeRow k = r;
        if (const PersNode* n = tables.pers(r.PERS_ID))
            k.PERS_NAME = n->PERSON_NAME.left(100);
        listed.insert(r.PERS_ID);
        rows.push_back(k);
    }
    for (const QString& id : std::as_const(showParentList_)) {
        const int pid = id.toInt();
        if (listed.contains(pid))
            continue;
        TreeRow k;
        k.PERS_ID = pid;
        k.SHOW_PARENT = true;
        if (const PersNode* n = tables.pers(pid))
            k.PERS_NAME = n->PERSON_NAME.left(100);
        listed.insert(pid);
        rows.push_back(k);
    }
    // Replaced only after both loops, because the first one iterates over the very table that is
    // exchanged here.
    tables.setTree(std::move(rows));
}

// Walks up ring by ring, one generation at a time. An ancestor reached as a grandparent on one
// line and a great-grandparent on another is recorded with 2, since the shorter way is met first.
void PedigreeWalk::collectDirectLine(int root)
{
    // Breadth first, so that each ancestor keeps its nearest generation.
    directGeneration_.clear();
    std::vector<int> ring{root};
    // The root counts as seen from the start, so data that makes him his own ancestor gives him no
    // generation here and cannot keep the loop going.
    QSet<int> seen{root};
    // An ancestor beyond the generation limit has no row of his own here: met
    // nearer (a partner, a brother), he is drawn where he is met.
    for (int generation = 1; !ring.empty() && withinLimit(generation); ++generation) {
        std::vector<int> next;
        for (const int child : ring) {
            // A folded branch ends here, just as AddAncestors drops the parents of such a person.
            // Without this test ancestors who get no card on this line would still be held back
            // for a row of their own.
            if (const TreeRow* tr = s_.tables.tree(child); tr && !tr->SHOW_PARENT)
                continue;
            int father = -1, mother = -1, fam = -1;
            relatives_.GetParentsFamily(child, father, mother, fam);
            for (const int parent : {father, mother})
                if (parent > 0 && !seen.contains(parent)) {
                    // Marked when found rather than when expanded, so a parent shared by two
                    // children of the same ring is queued once.
                    seen.insert(parent);
                    directGeneration_.insert(parent, generation);
                    next.push_back(parent);
                }
        }
        ring = std::move(next);
    }
}

// Example: an ancestor with nearest generation 2 who is met at directDepth 3, or off the direct
// line with -1, is held until he has a place; at directDepth 2 he is not. Persons outside the map
// are never held.
bool PedigreeWalk::heldForItsRow(int persId, int directDepth) const
{
    const auto it = directGeneration_.constFind(persId);
    if (it == directGeneration_.constEnd() || *it == directDepth)
        return false;
    // A layout that keeps its rows places them again: a row without a place
    // is a card this walk has not reached yet.
    const PersNode* n = s_.tables.pers(persId);
    return !(n && n->X);
}

// Unlike heldForItsRow this ignores whether the card has a place: even a placed direct ancestor
// has his parents walked from the one matching depth and no other.
bool PedigreeWalk::walksAbove(int persId, int directDepth) const
{
    const auto it = directGeneration_.constFind(persId);
    return it == directGeneration_.constEnd() || *it == directDepth;
}

// Decides whether a person's children are shown under the chosen line. With MWLine 1 or 2 a person
// whose sex is neither "M" nor "F" passes neither test and so shows no children; other values let
// everyone through.
bool PedigreeWalk::descends(const QString& sex) const
{
    const int line = s_.ctx.tab->MWLine;
    if (line == 1)
        return sex == QLatin1String("M");
    if (line == 2)
        return sex == QLatin1String("F");
    return true;
}

// The first meeting wins: a partner met again keeps the level and root mark noted then. ManId
// merely carries the partner's id here, whatever the sex, and walk() reads it back from there.
void PedigreeWalk::addSideFamily(int partnerId, int level, int rootMark)
{
    if (sideFamilyIds_.contains(partnerId))
        return;
    sideFamilyIds_.insert(partnerId);
    TFamData e;
    e.ManId = partnerId;
    e.Level = level;
    e.RootPartner = rootMark;
    sideFamilies_.push_back(e);
}

// The set answers the membership test and the list keeps the order of first mention, which
// listBranches follows for its debug lines and new rows. Both must be changed together.
void PedigreeWalk::addShowParent(int persId)
{
    if (showParentIds_.contains(persId))
        return;
    showParentIds_.insert(persId);
    showParentList_.append(QString::number(persId));
}

void PedigreeWalk::addShowParentIfHasParents(int persId)
{
    int father = -1, mother = -1, fam = -1;
    relatives_.GetParentsFamily(persId, father, mother, fam);
    // One known parent is enough to make the person a branch.
    if (father > 0 || mother > 0)
        addShowParent(persId);
}

// The first position fixes the row and enters the card in levelCards; a later call changes X but
// keeps LEVEL, so the level argument is ignored then. Entering the card once avoids duplicates
// within its row.
void PedigreeWalk::setCardPosition(PersNode& n, int x, int level)
{
    const bool first = !n.X;
    // A card kept from the last layout stands where this walk first reaches
    // it, as a new card would.
    if (first)
        n.LEVEL = level;
    n.X = x;
    n.Y = placement_.GetLevelY(n.LEVEL);
    if (first)
        s_.levelCards[n.LEVEL].push_back(s_.tables.persRow(n.PERS_ID));
}

PersNode& PedigreeWalk::newCard(int persId, int level, int x)
{
    // True at 255, 511, 767 cards and so on, so the callback runs once per 256 new cards instead
    // of for each one.
    if ((s_.tables.dxPers.size() & 255) == 255 && s_.ctx.checkCancel)
        s_.ctx.checkCancel();
    PersNode& n = s_.tables.appendPers(persId);
    n.LEVEL = level;
    n.generation = level;
    setCardPosition(n, x, level);
    return n;
}

// Keeps childRows in step with FAM_ID: a card's row is listed under the family it names and no
// other. Setting FAM_ID directly would leave a stale entry behind. A family id of zero or less is
// stored but not indexed.
void PedigreeWalk::setChildFamily(PersNode& n, int famId, int childType)
{
    if (n.FAM_ID != famId) {
        const int row = s_.tables.persRow(n.PERS_ID);
        if (n.FAM_ID > 0) {
            auto& old = s_.childRows[n.FAM_ID];
            old.erase(std::remove(old.begin(), old.end(), row), old.end());
        }
        n.FAM_ID = famId;
        if (famId > 0)
            s_.childRows[famId].push_back(row);
    }
    // Zero means that the caller has no type to give, and the one already on the card stays.
    if (childType > 0)
        n.CHILD_TYPE_ID = childType;
}

// Places the person, then the partners, then each family's children by recursion one row down. A
// card that already has a position is not moved by the placing step, but its families may still be
// walked when the conditions below allow it.
void PedigreeWalk::PlacePersonWithFamilies(int persId, int excludedPartner, int level, bool showChildren,
                                            int siblingKind, int childType, int partnerOfId, bool withLabels,
                                            const TPlaceParams& params, TFamData* family)
{
    // A direct ancestor reached on another line first waits for its own row;
    // the lines of its families lead to that card.
    if (heldForItsRow(persId))
        return;
    // A person whose families were walked already, the same way, with every
    // card placed: a tree of pedigree collapse reaches one couple along many
    // paths, and walking its descendants again each time places nothing new.
    const WalkKey key{persId, excludedPartner, showChildren, childType == 2, partnerOfId, withLabels};
    // The key leaves out the level. A different excluded partner, or children shown now and not
    // before, makes a new key and so a new walk; the position test lets a card without a place
    // through to be placed.
    if (const PersNode* n = s_.tables.pers(persId); n && n->X && walkedFamilies_.contains(key))
        return;
    const QString sex = s_.reader.sex(persId);
    if (PersNode* n = s_.tables.pers(persId)) {
        if (!n->X) {
            const int x = placement_.PlaceOnLevel(params, family);
            setCardPosition(*s_.tables.pers(persId), x, level);
        }
    } else {
        const int x = placement_.PlaceOnLevel(params, family);
        PersNode& nn = newCard(persId, level, x);
        if (withLabels)
            nn.RELATION = kinship_.GetRelationLabel(childType, level, sex, siblingKind, partnerOfId, &nn);
    }
    // Taken after the card has its place, so a person met again on his own path still has a card
    // for the lines to reach, and only the walk through his families is cut off.
    const PathGuard guard(walkingFamilies_, persId);
    if (!guard.entered())
        return;

    // Noted only once the guard has been entered; a visit that was cut short must not count as a
    // finished walk.
    walkedFamilies_.insert(key);
    const TTabData& tab = *s_.ctx.tab;
    const bool isMan = sex == QLatin1String("M");
    std::vector<TFamData> partners = relatives_.GetPartners(persId, excludedPartner);
    for (size_t i = 0; i < partners.size(); ++i) {
        TFamData& entry = partners[i];
        const int u = partnerOf(entry, persId);
        if (u > 0 && !heldForItsRow(u)) {
            // Partners of the tab's person carry his id as the mark, which walk() later passes on
            // as partnerOfId; the others get -1.
            addSideFamily(u, level, persId == tab.PersID ? persId : -1);
            addShowParentIfHasParents(u);
            int dir = 1;
            if (const TLevelData* row = placement_.levelRow(level)) {
                const int X = s_.tables.pers(persId)->X.value_or(0);
                // The partner goes to the nearer end of the row, 1 for the right and 0 for the
                // left. With W 130, G 20, X 300, Left 0 and Right 600, a is 450 and b is 300, so
                // the right end is chosen. A tie sends a man's partner right and a woman's left.
                const int a = std::abs(X + 2 * (s_.W / 2) + s_.G - row->Left);
                const int b = std::abs(row->Right - X);
                dir = a > b ? 1 : a < b ? 0 : (isMan ? 1 : 0);
            } else {
                const bool even = i % 2 == 0;
                dir = isMan ? (even ? 1 : 0) : (even ? 0 : 1);
            }
            TPlaceParams pp;
            InitPlaceParams(level, false, true, false, false, 0, -1, dir, pp);
            const int x = placement_.PlaceOnLevel(pp, nullptr);
            if (PersNode* pn = s_.tables.pers(u)) {
                if (!pn->X)
                    setCardPosition(*pn, x, level);
            } else {
                PersNode& nn = newCard(u, level, x);
                if (withLabels)
                    nn.RELATION = kinship_.partnerTerm(sex, s_.reader.sex(u), level, entry.Divorced, &nn);
            }
        }
        // Recorded even when the partner is unknown or held for another row, so the family exists
        // for its children and for the lines to that partner's card.
        s_.tables.addFam(entry.FamId, entry.ManId, entry.WomanId);

        std::vector<TChildData> children;
        // With a limit of 3, a person on row -2 still lists children for row -3, while one on row
        // -3 lists none.
        if (showChildren && withinLimit(level - 1))
            children = relatives_.GetChildren(entry.FamId);
        // The count and both positions are filled in before the loop below, because the entry is
        // passed along with each child to PlaceOnLevel.
        entry.ChildCount = static_cast<int>(children.size());
        if (const PersNode* m = entry.ManId > 0 ? s_.tables.pers(entry.ManId) : nullptr)
            entry.ManX = m->X.value_or(0);
        if (const PersNode* w = entry.WomanId > 0 ? s_.tables.pers(entry.WomanId) : nullptr)
            entry.WomanX = w->X.value_or(0);
        const int dir = placement_.IsRightOfLowerRow(entry.FamId) ? 1 : 0;
        for (size_t j = 0; j < children.size(); ++j) {
            const TChildData& c = children[j];
            // Adoption is handed down: once a child is of type 2, all descendants walked below it
            // are given 2 as well, whatever their own link says.
            const int type = childType == 2 ? 2 : c.LinkType;
            const bool labels = withLabels && partnerOfId < 1;
            TPlaceParams cp;
            InitPlaceParams(level - 1, false, false, true, false, 0, static_cast<int>(j), dir, cp);
            PlacePersonWithFamilies(c.Key, -1, level - 1, descends(c.Sex), 0, type, partnerOfId, labels, cp, &entry);
            // Has to follow the recursive call, which is what creates the child's card. A child
            // held for another row may have no card yet, hence the null test.
            if (entry.FamId > 0)
                if (PersNode* cn = s_.tables.pers(c.Key))
                    setChildFamily(*cn, entry.FamId, type);
        }
        // Only the first family moves its parents over the children. Further families leave the
        // person where he is.
        if (i == 0 && !children.empty())
            placement_.CentreOverChildren(persId, u, level, children);
    }
    if (tab.TreeType == 3) {
        // A second loop, so all partners and children of this person are placed before any
        // partner's other families. Passing persId as the excluded partner keeps this couple from
        // being walked again from the other side.
        for (const TFamData& entry : partners) {
            const int u = partnerOf(entry, persId);
            if (u <= 0)
                continue;
            TPlaceParams pp;
            InitPlaceParams(level, false, true, false, false, 0, -1, 1, pp);
            PlacePersonWithFamilies(u, persId, level, true, 0, 1, -1, false, pp, nullptr);
        }
    }
}

// Here depth is the parent's row, so the children go to depth - 1, level with the person whose
// parents are being drawn. Kinship terms are asked for on the direct line alone, and not for
// adoptive families.
void PedigreeWalk::placeFamilyChildren(TFamData& entry, int depth, bool direct, bool adoptive, int siblingKind)
{
    s_.tables.addFam(entry.FamId, entry.ManId, entry.WomanId);
    const std::vector<TChildData> children =
        withinLimit(depth - 1) ? relatives_.GetChildren(entry.FamId) : std::vector<TChildData>();
    entry.ChildCount = static_cast<int>(children.size());
    if (const PersNode* m = entry.ManId > 0 ? s_.tables.pers(entry.ManId) : nullptr)
        entry.ManX = m->X.value_or(0);
    if (const PersNode* w = entry.WomanId > 0 ? s_.tables.pers(entry.WomanId) : nullptr)
        entry.WomanX = w->X.value_or(0);
    for (size_t j = 0; j < children.size(); ++j) {
        TPlaceParams cp;
        InitPlaceParams(depth - 1, false, false, true, false, 0, static_cast<int>(j), 1, cp);
        PlacePersonWithFamilies(children[j].Key, -1, depth - 1, true, adoptive ? 0 : siblingKind, 1, -1,
                                !adoptive && direct, cp, &entry);
        // Type 0 sets the family without touching the child type on the card.
        if (PersNode* cn = s_.tables.pers(children[j].Key))
            setChildFamily(*cn, entry.FamId, 0);
    }
}

// Hands the partner list back through `partners`, since the callers need it again to walk those
// partners' ancestors once the row is finished.
void PedigreeWalk::placeOtherPartners(int parentId, int excludedId, int depth, bool direct, bool adoptive,
                                       int siblingKind, std::vector<TFamData>& partners)
{
    const int kind = s_.ctx.tab->TreeType;
    const bool parentIsMan = s_.reader.sex(parentId) == QLatin1String("M");
    partners = relatives_.GetPartners(parentId, excludedId);
    bool decided = false;
    int dir = 1;
    for (TFamData& entry : partners) {
        const int u = partnerOf(entry, parentId);
        if (u <= 0) {
            // A family of the parent's with no other partner known still
            // holds half-brothers and half-sisters.
            if (adoptive || kind >= 1)
                placeFamilyChildren(entry, depth, direct, adoptive, siblingKind);
            continue;
        }
        if (heldForItsRow(u))
            continue;
        // The mark 0 is not a person, so later tests for partnerOfId > 0 treat these partners as
        // unrelated to the root's own.
        addSideFamily(u, depth, 0);
        addShowParentIfHasParents(u);
        // The side is chosen once, at the first partner to be placed, and kept for the rest. Each
        // placement can change the row's ends, so measuring anew could scatter one parent's
        // partners over both sides.
        if (!decided) {
            decided = true;
            const TLevelData* row = placement_.levelRow(depth);
            const PersNode* parent = s_.tables.pers(parentId);
            const int X = parent ? parent->X.value_or(0) : 0;
            dir = !row || std::abs(X - row->Left) >= std::abs(row->Right - X) ? 1 : 0;
        }
        TPlaceParams pp;
        InitPlaceParams(depth, false, true, false, false, 0, -1, dir, pp);
        const int x = placement_.PlaceOnLevel(pp, nullptr);
        if (PersNode* pn = s_.tables.pers(u)) {
            if (!pn->X)
                setCardPosition(*pn, x, depth);
        } else {
            PersNode& nn = newCard(u, depth, x);
            // A new partner of the root's own parent is a step-parent; from depth 2 up no term is
            // set here.
            if (!adoptive && direct && depth == 1)
                nn.RELATION = GetUIString(parentIsMan ? LocRes::sStepMother : LocRes::sStepFather);
        }
        s_.tables.addFam(entry.FamId, entry.ManId, entry.WomanId);
        if (adoptive || kind >= 1)
            placeFamilyChildren(entry, depth, direct, adoptive, siblingKind);
    }
    // Runs after all partners stand on the row, and walks each one's remaining families with this
    // parent left out.
    if (adoptive || kind == 3) {
        for (const TFamData& entry : partners) {
            const int u = partnerOf(entry, parentId);
            if (u <= 0)
                continue;
            TPlaceParams pp;
            InitPlaceParams(depth, false, true, false, false, 0, -1, 1, pp);
            PlacePersonWithFamilies(u, parentId, depth, true, 0, 1, -1, false, pp, nullptr);
        }
    }
}

// Here persId stands on row depth - 1 and the parents go on row depth. Brothers and sisters are
// placed first, then the parents, then the parents' other partners, and only then does the walk
// climb, so a generation is laid out before the one above it.
void PedigreeWalk::AddAncestors(int persId, int depth, bool direct, int partnerOfId)
{
    // Beyond the bound neither the parents nor the brothers and sisters
    // beside the person are drawn: the person's own pages show them.
    if (!withinLimit(depth))
        return;
    const PathGuard guard(walkingAncestors_, persId);
    if (!guard.entered())
        return;
    const TTabData& tab = *s_.ctx.tab;
    const int kind = tab.TreeType;
    if (!completeLines_) {
        // A person met again on another line: his ancestors stand on the
        // chart already, and the lines of this one lead to his card. Only a
        // walk on the root's direct line follows one that was not.
        const auto walked = ancestorsWalked_.constFind(persId);
        // A person first walked on a side line (stored false) is walked once more when reached
        // directly. Stored true, or any second visit off the direct line, stops here.
        if (walked != ancestorsWalked_.constEnd() && (*walked || !direct)) {
            // The caller takes back the collateral degree a walk adds.
            if (direct && kind >= 1)
                ++s_.genCnt;
            return;
        }
        ancestorsWalked_.insert(persId, direct);
    }
    const QString sex = s_.reader.sex(persId);
    int father = -1, mother = -1, fam = -1;
    relatives_.GetParentsFamily(persId, father, mother, fam);
    // A child with no birth family is drawn under the family that raised it,
    // as its adoptive parents draw it among their children.
    int ownLinkType = 0;
    // With ShowAdopParents on, this substitution is skipped and AddAdoptiveParents draws that
    // family at the end instead.
    if (fam < 1 && !tab.ShowAdopParents) {
        relatives_.GetAdoptiveParentsFamily(persId, father, mother, fam);
        if (fam > 0)
            ownLinkType = 2;
    }
    // The parents of a folded branch are forgotten, but the person is still noted, or the branch
    // would vanish from the list and could not be opened again.
    if (const TreeRow* tr = s_.tables.tree(persId); tr && !tr->SHOW_PARENT) {
        father = mother = fam = -1;
        if (direct)
            addShowParent(persId);
    }

    if (kind >= 1) {
        const std::vector<TChildData> siblings = relatives_.GetSiblings(fam, persId);
        const PersNode* person = s_.tables.pers(persId);
        const int X = person ? person->X.value_or(0) : 0;
        const TLevelData* own = placement_.levelRow(depth - 1);
        const int dir = !own || std::abs(X - own->Left) >= std::abs(own->Right - X) ? 1 : 0;
        if (direct)
            ++s_.genCnt;
        for (size_t k = 0; k < siblings.size(); ++k) {
            const TChildData& s = siblings[k];
            int shift = 0;
            const TLevelData* up = placement_.levelRow(depth);
            const TLevelData* row = placement_.levelRow(depth - 1);
            // The shift is worked out for the first sibling alone, to set where the block starts,
            // and needs both rows to exist.
            if (k == 0 && up && row) {
                const bool two = father > 0 && mother > 0;
                int p = 0;
                // Every sibling's partners count towards the width, as they take up card places in
                // the same row.
                for (const TChildData& o : siblings)
                    p += static_cast<int>(relatives_.GetPartners(o.Key, -1).size());
                const int n = static_cast<int>(siblings.size());
                // Half the width of the block of siblings and partners. Two siblings with one
                // partner, W 130 and G 20, give (3 * 130 + 2 * 20) / 2 = 215.
                const int half = ((n + p) * s_.W + (n + p - 1) * s_.G) / 2;
                if (dir == 1) {
                    // The centre is where the parents will stand when added at the right end of
                    // their row. With up->Right 500 and two parents it is 500 + 130 + 10 = 640;
                    // half 215 and row->Right 300 then leave a shift of 125. A negative result
                    // means no shift.
                    const int centre = two ? up->Right + s_.W + s_.G / 2 : up->Right + s_.W / 2;
                    const int v = centre - half - row->Right;
                    shift = v > 0 ? v : 0;
                } else {
                    // The mirror case at the left end. With up->Left 0 and two parents the centre
                    // is -160; half 215 puts the block's right edge at 55, and with row->Left 100
                    // the shift is 20 + 55 - 100 = -25.
                    const int centre = two ? up->Left - s_.G - s_.W - s_.G / 2 : up->Left - s_.G - s_.W / 2;
                    if (centre + half < row->Left)
                        shift = s_.G + centre + half - row->Left;
                }
            }
            // Kind 1 shows brothers and sisters without their children; from kind 2 on the
            // children follow, if the chosen line lets that sibling descend.
            const bool sibShow = kind >= 2 && descends(s_.reader.sex(s.Key));
            TPlaceParams sp;
            InitPlaceParams(depth - 1, false, false, false, k == 0, shift, -1, dir, sp);
            PlacePersonWithFamilies(s.Key, -1, depth - 1, sibShow, 0, 1, partnerOfId, direct || partnerOfId > 0, sp,
                                    nullptr);
            if (PersNode* sn = s_.tables.pers(s.Key))
                setChildFamily(*sn, fam, s.LinkType == 2 ? 2 : 1);
        }
    }

    if (fam > 0) {
        s_.tables.addFam(fam, father, mother);
        if (PersNode* pn = s_.tables.pers(persId))
            setChildFamily(*pn, fam, ownLinkType);
    }
    int fx = -1, mx = -1;
    placement_.ComputeParentsX(fam, persId, father, !direct, depth, mother, fx, mx);
    // The wanted position travels in ManX of a throwaway family entry, marked with -1, through
    // which PlaceOnLevel receives it. A parent who already has a position keeps it.
    auto placeParent = [&](int parentId, int x, int dir, bool isFather) {
        TFamData given;
        given.ManX = x;
        given.Marker = -1;
        TPlaceParams pp;
        InitPlaceParams(depth, true, false, false, false, 0, -1, dir, pp);
        // A direct ancestor stands on the row of its own (nearest) generation.
        if (heldForItsRow(parentId, direct ? depth : -1))
            return;
        if (PersNode* pn = s_.tables.pers(parentId)) {
            if (!pn->X)
                setCardPosition(*pn, placement_.PlaceOnLevel(pp, &given), depth);
            if (direct && isFather)
                addShowParent(persId);
            return;
        }
        const int px = placement_.PlaceOnLevel(pp, &given);
        PersNode& nn = newCard(parentId, depth, px);
        nn.RELATION_TST = kinship_.relationTst(depth);
        nn.RELATION = kinship_.ancestorTerm(depth, s_.reader.sex(parentId), direct, partnerOfId, sex);
        if (direct)
            addShowParent(persId);
    };
    if (father > 0)
        placeParent(father, fx, 0, true);
    if (mother > 0)
        placeParent(mother, mx, 1, false);

    // Called after both parents have had their turn on the row. Each parent's list leaves out the
    // other parent, whose children were handled above as full siblings.
    std::vector<TFamData> fatherPartners, motherPartners;
    if (father > 0)
        placeOtherPartners(father, mother, depth, direct, false, 2, fatherPartners);
    if (mother > 0)
        placeOtherPartners(mother, father, depth, direct, false, 1, motherPartners);

    // A direct ancestor's own ancestors are walked from its own row.
    if (father > 0 && walksAbove(father, direct ? depth : -1)) {
        AddAncestors(father, depth + 1, direct, partnerOfId);
        if (direct)
            --s_.genCnt;
    }
    if (mother > 0 && walksAbove(mother, direct ? depth : -1)) {
        AddAncestors(mother, depth + 1, direct, partnerOfId);
        if (direct)
            --s_.genCnt;
    }
    // The full tree also climbs from the parents' other partners, always off the direct line.
    if (kind == 3) {
        for (const TFamData& e : fatherPartners)
            if (const int u = partnerOf(e, father); u > 0)
                AddAncestors(u, depth + 1, false, -1);
        for (const TFamData& e : motherPartners)
            if (const int u = partnerOf(e, mother); u > 0)
                AddAncestors(u, depth + 1, false, -1);
    }
    if (tab.ShowAdopParents)
        AddAdoptiveParents(persId, depth);
}

// Called from AddAncestors while its path guard for persId is still held, and calls back into it
// for the next row; that guard is what ends a ring of adoptions.
void PedigreeWalk::AddAdoptiveParents(int persId, int depth)
{
    if (!withinLimit(depth))
        return;
    int father = -1, mother = -1, fam = -1;
    relatives_.GetAdoptiveParentsFamily(persId, father, mother, fam);
    if (fam < 1)
        return;
    const std::vector<TChildData> siblings = relatives_.GetSiblings(fam, persId);
    const PersNode* person = s_.tables.pers(persId);
    const int X = person ? person->X.value_or(0) : 0;
    const TLevelData* own = placement_.levelRow(depth - 1);
    const int dir = !own || std::abs(X - own->Left) >= std::abs(own->Right - X) ? 1 : 0;
    for (const TChildData& s : siblings) {
        TPlaceParams sp;
        InitPlaceParams(depth - 1, false, false, false, false, 0, -1, dir, sp);
        // Adoptive siblings come with their children whatever the tree type or chosen line, and
        // without kinship terms.
        PlacePersonWithFamilies(s.Key, -1, depth - 1, true, 0, 1, -1, false, sp, nullptr);
        if (PersNode* sn = s_.tables.pers(s.Key))
            setChildFamily(*sn, fam, s.LinkType == 2 ? 2 : 1);
    }
    int fx = -1, mx = -1;
    placement_.ComputeParentsX(fam, persId, father, false, depth, mother, fx, mx);
    s_.tables.addFam(fam, father, mother);
    // The adoptive family goes into FAM_P_ID, leaving FAM_ID to the birth family, so one card can
    // hang under both.
    if (PersNode* pn = s_.tables.pers(persId))
        pn->FAM_P_ID = fam;
    auto placeParent = [&](int parentId, int x, int dir2, LocRes term) {
        TFamData given;
        given.ManX = x;
        given.Marker = -1;
        TPlaceParams pp;
        InitPlaceParams(depth, true, false, false, false, 0, -1, dir2, pp);
        if (heldForItsRow(parentId))
            return;
        if (PersNode* pn = s_.tables.pers(parentId)) {
            if (!pn->X)
                setCardPosition(*pn, placement_.PlaceOnLevel(pp, &given), depth);
            return;
        }
        const int px = placement_.PlaceOnLevel(pp, &given);
        PersNode& nn = newCard(parentId, depth, px);
        // The term fits only when the adopted person is on the root's row; adoptive parents higher
        // up get none here.
        if (depth == 1)
            nn.RELATION = GetUIString(term);
    };
    if (father > 0)
        placeParent(father, fx, 0, LocRes::sAdoptiveFather);
    if (mother > 0)
        placeParent(mother, mx, 1, LocRes::sAdoptiveMother);
    std::vector<TFamData> fatherPartners, motherPartners;
    if (father > 0)
        placeOtherPartners(father, mother, depth, false, true, 0, fatherPartners);
    if (mother > 0)
        placeOtherPartners(mother, father, depth, false, true, 0, motherPartners);
    if (father > 0)
        AddAncestors(father, depth + 1, false, -1);
    if (mother > 0)
        AddAncestors(mother, depth + 1, false, -1);
    // Unlike in AddAncestors, this does not depend on the full tree: once adoptive parents are
    // drawn, their other partners' ancestors are walked for every kind.
    for (const TFamData& e : fatherPartners)
        if (const int u = partnerOf(e, father); u > 0)
            AddAncestors(u, depth + 1, false, -1);
    for (const TFamData& e : motherPartners)
        if (const int u = partnerOf(e, mother); u > 0)
            AddAncestors(u, depth + 1, false, -1);
}

} // namespace kl::charts
