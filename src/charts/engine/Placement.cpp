// The rows of a card chart: where each new card goes on its level.
#include "charts/engine/PedigreeChart.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kl::charts {

// Null means that levels_ has no row for this level yet. The pointer leads into levels_ itself, so
// use it before anything inserts another level.
const TLevelData* PedigreeChart::levelRow(int level) const
{
    const auto it = levels_.constFind(level);
    return it == levels_.constEnd() ? nullptr : &*it;
}

// Levels lie H_ + V_ apart, and OrderType 1 mirrors the chart by turning the sign. With H_ + V_ =
// 100, level -2 gives -200, or 200 when OrderType is 1.
int PedigreeChart::GetLevelY(int level) const
{
    const int y = level * (H_ + V_);
    return ctx_.tab->OrderType == 1 ? -y : y;
}

// Picks the x of a new card and updates the level's row in the same call, so call it once per
// card: a second call would move the row's end again. row.Left is the x of the leftmost slot.
// row.Right already includes a trailing G, so it is the very x that the next card on the right
// takes.
int PedigreeChart::PlaceOnLevel(const TPlaceParams& p, const TFamData* family)
{
    const int W = W_, G = G_;
    // The point that children are centred under: the middle between both partners, or the one
    // partner there is. With W = 100, ManX = 0 and WomanX = 120 the middles are 50 and 170, and
    // the result is 110.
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
    auto it = levels_.find(p.Level);
    // The first card opens the row. Direction and Shift play no part here; they count only once
    // the row exists.
    if (it == levels_.end()) {
        TLevelData row;
        row.Level = p.Level;
        int x = 0;
        if (p.ParentRole) {
            x = givenX;
            row.Left = x;
            row.Right = x + W + G;
        } else if (p.ChildRole) {
            // The first child takes the left end of a block wide enough for all n children. With W
            // = 100, G = 20, n = 3 and a centre of 500 the block is 340 wide, so x = 330 and
            // row.Right = 450.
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
        levels_.insert(p.Level, row);
        return x;
    }
    TLevelData& row = *it;
    // Right can be used as it stands because it includes G, whereas appendLeft has to take off
    // both W and G to get from the leftmost card to a new slot.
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
    // A parent's x was settled before the call and arrives in ManX. It may lie inside the row or
    // beyond either end, hence min and max instead of an append.
    if (p.ParentRole) {
        row.Left = std::min(row.Left, givenX);
        row.Right = std::max(row.Right, givenX + W + G);
        return givenX;
    }
    if (p.PartnerRole)
        return p.Direction == 1 ? appendRight() : appendLeft();
    if (p.ChildRole) {
        // The last slot has no G after it, so one G comes off. Without a family the block is a
        // single W.
        const int S = (W + G) * (family ? CountChildSlots(family->FamId) : 1) - G;
        const int c = centre();
        if (p.Direction == 1) {
            int x = c - S / 2;
            // The row's end wins over centring, so cards never overlap. If the block would start
            // at 330 but row.Right is 400, the child goes to 400.
            if (x < row.Right)
                x = row.Right;
            row.Right = x + W + G;
            return x;
        }
        // Going left, x is first the card's right edge, held at least G short of row.Left, and W
        // comes off last. With c = 500, S = 340 and row.Left = 600 the edge drops from 670 to 580,
        // and the card stands at 480.
        int x = c + S / 2;
        if (x >= row.Left - G)
            x = row.Left - G;
        x -= W;
        row.Left = x;
        return x;
    }
    // Shift is added with its sign in both directions: a positive value widens the gap on the
    // right, a negative one on the left.
    if (p.Shift != 0) {
        if (p.Direction == 1) {
            const int x = row.Right + p.Shift;
            row.Right = x + W + G;
            return x;
        }
        const int x = row.Left - W - G + p.Shift;
        row.Left = x;
        return x;
    }
    return p.Direction == 1 ? appendRight() : appendLeft();
}

// Tells the side on which a family's row should grow, by comparing the partners' position with the
// cards one level below theirs. Whatever is missing, be it the family, both partners' positions or
// the lower cards, answers true.
bool PedigreeChart::IsRightOfLowerRow(int famId) const
{
    const FamNode* fam = tables_.fam(famId);
    if (!fam)
        return true;
    const PersNode* man = fam->PERS1_ID > 0 ? tables_.pers(fam->PERS1_ID) : nullptr;
    const PersNode* woman = fam->PERS2_ID > 0 ? tables_.pers(fam->PERS2_ID) : nullptr;
    // From here on a non-null pointer also means that X is set, which the dereferences below
    // depend on.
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
    const auto cards = levelCards_.constFind(parentLevel - 1);
    if (cards == levelCards_.constEnd())
        return true;
    int lo = INT_MAX, hi = 0;
    bool any = false;
    for (const int row : *cards) {
        const PersNode& n = tables_.dxPers[static_cast<size_t>(row)];
        if (!n.X)
            continue;
        any = true;
        lo = std::min(lo, *n.X);
        hi = std::max(hi, *n.X);
    }
    if (!any)
        return true;
    // Both sides are built from left edges, so W cancels out. Cards at 0 and 240 put the middle at
    // 120; a couple at exactly 120 counts as right.
    return c >= lo + (hi - lo) / 2;
}

// Works out where the parents of a family should stand, without touching the row; the caller still
// has to record the result. A parent who is absent gets -1, but real positions may be negative
// too, so judge by the ids and not by the sign.
void PedigreeChart::ComputeParentsX(int famId, int persId, int father, bool notDirect, int depth, int mother,
                                    int& fatherX, int& motherX)
{
    const int W = W_, G = G_;
    fatherX = -1;
    motherX = -1;
    const PersNode* person = tables_.pers(persId);
    const int X = person && person->X ? *person->X : 0;
    auto span = [&](bool leaveOutPerson, int& minX, int& maxX) {
        minX = INT_MAX;
        maxX = INT_MIN;
        for (const int row : childRows_.value(famId)) {
            const PersNode& n = tables_.dxPers[static_cast<size_t>(row)];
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
    // With an empty level nothing can collide, so the parents go straight over the children. For
    // children at 0 and 240, W = 100 and G = 20, C is 170, the father gets 60 and the mother 180.
    if (!row) {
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
    // sp runs between left edges, so W is added to find the true middle K. Children at 0 and 240
    // give sp = 240, m = 120 and K = 170.
    const int sp = maxX - minX, m = sp / 2, K = minX + (sp + W) / 2;
    const bool nearLeft = std::abs(X - L) < std::abs(R - X);
    if (hasFather != hasMother) {
        int P = 0;
        if (notDirect) {
            if (nearLeft)
                P = L >= K - W / 2 ? K - W / 2 : L - W - G;
            else
                P = K - W / 2 < R ? R : K - W / 2;
        } else {
            // Here the person's own X is the base, moved by m outwards from the row. That meets
            // the middle of the children when the person is the sibling nearest the row: from X =
            // 0 with m = 120, X + m is 120.
            if (nearLeft)
                P = L >= X + W + G ? X - m : L - W - G;
            else
                P = X < R ? R : X + m;
        }
        (hasFather ? fatherX : motherX) = P;
        return;
    }
    if (!hasFather)
        return;
    if (notDirect) {
        if (nearLeft) {
            // The left side of the test is the mother's right edge plus G. If that passes L, the
            // couple goes outside the row instead, two slots of W + G left of it.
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
        // The test leaves out m. Moving by m only takes the couple further from the row, so a
        // couple that passes keeps its distance.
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
        fatherX = X + m + W / 2 - G / 2 - W;
        motherX = X + m + W / 2 + G / 2;
    }
}

// Pulls a person, with any placed partner, over the children once these have their X, and carries
// the row's end along. It moves cards only when the children's middle reaches past an end of the
// row, and it sets that end from the moved card, so the person or couple must be the outermost
// there.
void PedigreeChart::CentreOverChildren(int persId, int partnerId, int level, const std::vector<TChildData>& children)
{
    const int W = W_, G = G_;
    int minX = INT_MAX, maxX = INT_MIN;
    for (const TChildData& c : children) {
        const PersNode* n = tables_.pers(c.Key);
        if (!n || !n->X)
            continue;
        minX = std::min(minX, *n->X);
        maxX = std::max(maxX, *n->X);
    }
    if (minX == INT_MAX)
        return;
    const auto it = levels_.find(level);
    if (it == levels_.end())
        return;
    TLevelData& row = *it;
    PersNode* person = tables_.pers(persId);
    if (!person || !person->X)
        return;
    PersNode* partner = partnerId >= 1 ? tables_.pers(partnerId) : nullptr;
    if (partner && !partner->X)
        partner = nullptr;
    const int centre = minX + (W + maxX - minX) / 2;
    // row.Right - G is the right edge of the last card. With W = 100, G = 20, children at 0 and
    // 240 and row.Right = 120, the centre 170 passes 100, so a single person moves to 120 and
    // row.Right becomes 240.
    if (centre >= row.Right - G) {
        if (!partner) {
            person->X = centre - W / 2;
            row.Right = *person->X + W + G;
        } else {
            // Partners keep their present left-to-right order; both pointers must be settled
            // before either X is overwritten.
            PersNode* lo = *person->X <= *partner->X ? person : partner;
            PersNode* hi = lo == person ? partner : person;
            lo->X = centre - G / 2 - W;
            hi->X = centre + G / 2;
            row.Right = *hi->X + W + G;
        }
    }
    if (!partner) {
        if (row.Left >= centre) {
            person->X = centre - W / 2;
            row.Left = *person->X;
        }
    } else if (row.Left + G / 2 + W >= centre) {
        // row.Left + W + G / 2 is the middle of a couple standing at the row's left end, so the
        // couple moves only if the children's middle is at or left of its own.
        PersNode* lo = *person->X <= *partner->X ? person : partner;
        PersNode* hi = lo == person ? partner : person;
        hi->X = centre + G / 2;
        lo->X = centre - G / 2 - W;
        row.Left = *lo->X;
    }
}

} // namespace kl::charts
