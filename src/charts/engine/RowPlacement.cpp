// The rows of a card chart: where each new card goes on its level.
#include "charts/engine/RowPlacement.h"
#include "charts/engine/PedigreeRelatives.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kl::charts {

// Null stands for a level that has no row yet, which ComputeParentsX treats as free space. The
// pointer refers to the entry in s_.levels and should not be kept across an insert there.
const TLevelData* RowPlacement::levelRow(int level) const
{
    const auto it = s_.levels.constFind(level);
    return it == s_.levels.constEnd() ? nullptr : &*it;
}

// OrderType 1 flips the vertical direction. If s_.H + s_.V is 80, level 3 lies at 240, or at -240
// when flipped.
int RowPlacement::GetLevelY(int level) const
{
    const int y = level * (s_.H + s_.V);
    return s_.ctx.tab->OrderType == 1 ? -y : y;
}

// Chooses a card's x from its role and stores the row's new extent in s_.levels, which
// ComputeParentsX and CentreOverChildren read later. The extent is uneven by design of the
// arithmetic: Left is the first card's own x, Right is one G past the last card's edge. Each call
// changes the row, so it cannot be used just to ask for a position.
int RowPlacement::PlaceOnLevel(const TPlaceParams& p, const TFamData* family)
{
    const int W = s_.W, G = s_.G;
    // Children are centred under this point. For W = 60, ManX = 0 and WomanX = 80 the partners'
    // middles are 30 and 110, which gives 70; a lone partner's middle is used as it is.
    auto centre = [&]() {
        if (!family)
            return 0;
        const int c1 = family->ManX + W / 2, c2 = family->WomanX + W / 2;
        if (family->ManId > 0 && family->WomanId > 0)
            return c1 + (c2 - c1) / 2;
        if (family->ManId > 0)
            return c1;
        if (family->WomanId > 0)
            return c2;
        return family->ManX;
    };
    const int givenX = family ? family->ManX : 0;
    auto it = s_.levels.find(p.Level);
    if (it == s_.levels.end()) {
        TLevelData row;
        row.Level = p.Level;
        int x = 0;
        if (p.ParentRole) {
            x = givenX;
            row.Left = x;
            row.Right = x + W + G;
        } else if (p.ChildRole) {
            // On an empty level the child starts a block sized for the family's ChildCount. With W
            // = 60, G = 20, two children and a centre of 70, the block is 140 wide and starts at
            // 0, leaving row.Right at 80 for the second child.
            const int n = family ? family->ChildCount : 1;
            x = centre() - ((W + G) * n - G) / 2;
            row.Left = x;
            row.Right = x + W + G;
        } else if (p.PartnerRole) {
            row.Left = 0;
            row.Right = 0;
        } else {
            row.Left = 0;
            row.Right = W + G;
        }
        s_.levels.insert(p.Level, row);
        return x;
    }
    TLevelData& row = *it;
    // Either helper hands out one slot of W + G and moves only its own end of the row.
    auto appendRight = [&]() {
        const int x = row.Right;
        row.Right = x + W + G;
        return x;
    };
    auto appendLeft = [&]() {
        const int x = row.Left - W - G;
        row.Left = x;
        return x;
    };
    // The x in ManX is taken without a collision test, so it must have been chosen with the row in
    // mind. The row is only ever widened here: a parent inside it leaves both ends alone.
    if (p.ParentRole) {
        row.Left = std::min(row.Left, givenX);
        row.Right = std::max(row.Right, givenX + W + G);
        return givenX;
    }
    if (p.PartnerRole)
        return p.Direction == 1 ? appendRight() : appendLeft();
    if (p.ChildRole) {
        // On an existing row the width comes from CountChildSlots and not from ChildCount. One G
        // is taken off because nothing follows the last slot.
        const int S = (W + G) * (family ? relatives_.CountChildSlots(family->FamId) : 1) - G;
        const int c = centre();
        if (p.Direction == 1) {
            int x = c - S / 2;
            // A centred start that falls inside the row is pushed to its free end. A start beyond
            // the end is kept, and the space skipped in between is not used by later appends.
            if (x < row.Right)
                x = row.Right;
            row.Right = x + W + G;
            return x;
        }
        // x means the right edge until W is taken off. With c = 70, S = 140, G = 20 and row.Left =
        // 100, the edge 140 is cut to 80, and with W = 60 the card stands at 20.
        int x = c + S / 2;
        if (x >= row.Left - G)
            x = row.Left - G;
        x -= W;
        row.Left = x;
        return x;
    }
    if (p.Shift != 0) {
        if (p.Direction == 1) {
            const int x = row.Right + p.Shift;
            row.Right = x + W + G;
            return x;
        }
        // A negative Shift pushes the card further out on this side: Left = 0, W = 60, G = 20 and
        // Shift = -30 give -110.
        const int x = row.Left - W - G + p.Shift;
        row.Left = x;
        return x;
    }
    return p.Direction == 1 ? appendRight() : appendLeft();
}

// Decides whether a family lies in the right half of the row below its own level, measured on the
// cards that already have an X. With nothing to compare, the answer is true.
bool RowPlacement::IsRightOfLowerRow(int famId) const
{
    const FamNode* fam = s_.tables.fam(famId);
    if (!fam)
        return true;
    const PersNode* man = fam->PERS1_ID > 0 ? s_.tables.pers(fam->PERS1_ID) : nullptr;
    const PersNode* woman = fam->PERS2_ID > 0 ? s_.tables.pers(fam->PERS2_ID) : nullptr;
    // A partner without an X is dropped, so the remaining one alone sets both the position and the
    // level used below.
    if (man && !man->X)
        man = nullptr;
    if (woman && !woman->X)
        woman = nullptr;
    // Neither partner on the chart: the row grows to the right.
    if (!man && !woman)
        return true;
    int c = 0;
    if (man && woman)
        c = *man->X + (*woman->X - *man->X) / 2;
    else
        c = man ? *man->X : *woman->X;
    const int parentLevel = woman ? woman->LEVEL : man->LEVEL;
    const auto cards = s_.levelCards.constFind(parentLevel - 1);
    if (cards == s_.levelCards.constEnd())
        return true;
    int lo = INT_MAX, hi = 0;
    bool any = false;
    for (const int row : *cards) {
        const PersNode& n = s_.tables.dxPers[static_cast<size_t>(row)];
        if (!n.X)
            continue;
        any = true;
        lo = std::min(lo, *n.X);
        hi = std::max(hi, *n.X);
    }
    if (!any)
        return true;
    // The comparison includes equality: with cards at 0 and 160 and partners at 40 and 120, both
    // middles are 80 and the answer is true.
    return c >= lo + (hi - lo) / 2;
}

// Proposes x values for one or both parents from the children's cards and the extent of the row at
// depth. notDirect chooses the base: the middle of the other children when set, the person's own
// card otherwise. Nothing is stored, so the row changes only when the parents are really placed.
void RowPlacement::ComputeParentsX(int famId, int persId, int father, bool notDirect, int depth, int mother,
                                    int& fatherX, int& motherX)
{
    const int W = s_.W, G = s_.G;
    fatherX = -1;
    motherX = -1;
    const PersNode* person = s_.tables.pers(persId);
    const int X = person && person->X ? *person->X : 0;
    // Collects the smallest and largest X among the family's children that have one.
    auto span = [&](bool leaveOutPerson, int& minX, int& maxX) {
        minX = INT_MAX;
        maxX = INT_MIN;
        for (const int row : s_.childRows.value(famId)) {
            const PersNode& n = s_.tables.dxPers[static_cast<size_t>(row)];
            if (!n.X || (leaveOutPerson && n.PERS_ID == persId))
                continue;
            minX = std::min(minX, *n.X);
            maxX = std::max(maxX, *n.X);
        }
        // Leaving the person out leaves no card: the person's own card serves.
        if (minX == INT_MAX) {
            minX = X;
            maxX = X;
        }
    };
    const bool hasFather = father > 0, hasMother = mother > 0;
    const TLevelData* row = levelRow(depth);
    int minX = 0, maxX = 0;
    if (!row) {
        // Everyone counts here, the person too, even with notDirect. With W = 60, G = 20 and
        // children at 0 and 160, C is 110, so the parents stand at 40 and 120.
        span(false, minX, maxX);
        const int C = (minX == maxX ? minX : (minX + maxX) / 2) + W / 2;
        if (hasFather && hasMother) {
            fatherX = C - G / 2 - W;
            motherX = C + G / 2;
        } else if (hasFather) {
            fatherX = C - W / 2;
        } else if (hasMother) {
            motherX = C - W / 2;
        }
        return;
    }
    span(notDirect, minX, maxX);
    const int L = row->Left, R = row->Right;
    const int sp = maxX - minX, m = sp / 2, K = minX + (sp + W) / 2;
    // Distance to the row's two ends decides the side on which the parents go; a tie goes right.
    const bool nearLeft = std::abs(X - L) < std::abs(R - X);
    // Exactly one parent is known. The single x is worked out once and written to whichever output
    // belongs to that parent.
    if (hasFather != hasMother) {
        int P = 0;
        if (notDirect) {
            if (nearLeft)
                P = L >= K - W / 2 ? K - W / 2 : L - W - G;
            else
                P = K - W / 2 < R ? R : K - W / 2;
        } else {
            if (nearLeft)
                P = L >= X + W + G ? X - m : L - W - G;
            else
                P = X < R ? R : X + m;
        }
        (hasFather ? fatherX : motherX) = P;
        return;
    }
    // Past the test above both ids are present or neither is; with neither, both outputs stay at
    // -1.
    if (!hasFather)
        return;
    if (notDirect) {
        if (nearLeft) {
            // Mother's right edge plus G must not pass L. With K = 110, W = 60 and G = 20 that
            // needs L >= 200; for L = 100 the pair goes outside, to -60 and 20.
            if (L >= K + G / 2 + W + G) {
                fatherX = K - G / 2 - W;
                motherX = K + G / 2;
            } else {
                fatherX = L - 2 * G - 2 * W;
                motherX = L - G - W;
            }
        } else if (K - G / 2 - W < R) {
            fatherX = R;
            motherX = R + W + G;
        } else {
            fatherX = K - G / 2 - W;
            motherX = K + G / 2;
        }
        return;
    }
    if (nearLeft) {
        if (L >= X + W / 2 + G / 2 + W + G) {
            fatherX = X + W / 2 - m - G / 2 - W;
            motherX = X + W / 2 - m + G / 2;
        } else {
            fatherX = L - 2 * G - 2 * W;
            motherX = L - G - W;
        }
    } else if (X + W / 2 - G / 2 - W < R) {
        fatherX = R;
        motherX = R + W + G;
    } else {
        // For a person at 0 who is the leftmost of two children, with m = 80, W = 60 and G = 20,
        // this gives 40 and 120, the same places as over an empty level.
        fatherX = X + m + W / 2 - G / 2 - W;
        motherX = X + m + W / 2 + G / 2;
    }
}

// Runs after the children are placed and shifts their parents' cards outwards to the children's
// middle, changing X in s_.tables and the row's end together so that later cards append from the
// new place. Without a placed child, a row or an X for the person it changes nothing; a partner
// without an X is ignored.
void RowPlacement::CentreOverChildren(int persId, int partnerId, int level, const std::vector<TChildData>& children)
{
    const int W = s_.W, G = s_.G;
    int minX = INT_MAX, maxX = INT_MIN;
    for (const TChildData& c : children) {
        const PersNode* n = s_.tables.pers(c.Key);
        if (!n || !n->X)
            continue;
        minX = std::min(minX, *n->X);
        maxX = std::max(maxX, *n->X);
    }
    if (minX == INT_MAX)
        return;
    const auto it = s_.levels.find(level);
    if (it == s_.levels.end())
        return;
    TLevelData& row = *it;
    PersNode* person = s_.tables.pers(persId);
    if (!person || !person->X)
        return;
    PersNode* partner = partnerId >= 1 ? s_.tables.pers(partnerId) : nullptr;
    if (partner && !partner->X)
        partner = nullptr;
    // W is added because minX and maxX are left edges. Children at 0 and 160 with W = 60 give 110.
    const int centre = minX + (W + maxX - minX) / 2;
    if (centre >= row.Right - G) {
        if (!partner) {
            person->X = centre - W / 2;
            row.Right = *person->X + W + G;
        } else {
            // The order on the chart, not who is person or partner, decides who goes left. For a
            // centre of 110, W = 60 and G = 20 the two land at 40 and 120, and row.Right becomes
            // 200.
            PersNode* lo = *person->X <= *partner->X ? person : partner;
            PersNode* hi = lo == person ? partner : person;
            lo->X = centre - G / 2 - W;
            hi->X = centre + G / 2;
            row.Right = *hi->X + W + G;
        }
    }
    if (!partner) {
        // The mirror case for a single card: it moves left only when the whole row starts at or
        // right of the children's middle.
        if (row.Left >= centre) {
            person->X = centre - W / 2;
            row.Left = *person->X;
        }
    } else if (row.Left + G / 2 + W >= centre) {
        // Same pairing as on the right side, but the left card now sets the row's end. With
        // row.Left = 200 the couple's middle would be 270; a centre of 110 brings row.Left to 40.
        PersNode* lo = *person->X <= *partner->X ? person : partner;
        PersNode* hi = lo == person ? partner : person;
        hi->X = centre + G / 2;
        lo->X = centre - G / 2 - W;
        row.Left = *lo->X;
    }
}

} // namespace kl::charts
