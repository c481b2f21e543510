// Relatives of a person with the tab's display options applied, and the
// statistics of the persons on a chart.
#include "charts/engine/PedigreeRelatives.h"
#include "charts/engine/ProjectReader.h"

#include "common/dates/DateArithmetic.h"

#include <algorithm>
#include <tuple>

namespace kl::charts {

namespace {

using Day = std::tuple<int, int, int>;

// The lower and upper calendar day of a child's birth date; false when the
// child has no comparable date.
bool birthBounds(const TChildData& c, Day& lo, Day& hi)
{
    // Kinds outside 1 to 3 give no calendar bounds, so such a child is sorted as undated.
    if (c.Kind < 1 || c.Kind > 3)
        return false;
    const auto a = NormalizeDateParts(false, c.Style, c.D1, c.M1, c.Y1);
    if (!a)
        return false;
    // Year, month, day order makes the tuple comparison chronological. When the second date of a
    // range fails below, lo is already written although the result is false, so callers may read
    // the bounds only after true.
    lo = {a->year, a->month, a->day};
    // Kind 1 is a single day and serves as both bounds; kinds 2 and 3 need a usable second date as
    // well.
    if (c.Kind == 1) {
        hi = lo;
        return true;
    }
    const auto b = NormalizeDateParts(true, c.Style, c.D2, c.M2, c.Y2);
    if (!b)
        return false;
    hi = {b->year, b->month, b->day};
    return true;
}

} // namespace

// Leaves the child's date fields as they were when the id is not positive or the reader has no
// such date; birthBounds later decides from Kind whether the copied parts can be compared.
void PedigreeRelatives::fillChildDates(TChildData& c, int birthDateId)
{
    const TDateNode* d = birthDateId > 0 ? s_.reader.date(birthDateId) : nullptr;
    if (!d)
        return;
    c.BirthDateId = birthDateId;
    c.Style = d->STYLE_ID;
    c.Kind = d->TYPE_ID;
    c.D1 = d->D1;
    c.M1 = d->M1;
    c.Y1 = d->Y1;
    c.D2 = d->D2;
    c.M2 = d->M2;
    c.Y2 = d->Y2;
}

// Orders 0 and 1 sort by PersId, 2 by birth ascending, 3 by birth descending; any other value
// keeps the incoming order. The sorts are stable, so ties stay as the reader delivered them.
void PedigreeRelatives::sortChildren(std::vector<TChildData>& list) const
{
    const int order = s_.ctx.tab->ChildOrder;
    if (order == 0 || order == 1) {
        std::stable_sort(list.begin(), list.end(),
                         [](const TChildData& a, const TChildData& b) { return a.PersId < b.PersId; });
    } else if (order == 2 || order == 3) {
        // The pairwise birth comparison is no strict order (overlapping ranges
        // compare equal); dated children are sorted by their bounds instead,
        // the undated ones keep their order after them.
        struct Keyed {
            TChildData c;
            bool dated;
            Day lo, hi;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(list.size());
        for (const TChildData& c : list) {
            Keyed k{c, false, {}, {}};
            k.dated = birthBounds(c, k.lo, k.hi);
            keyed.push_back(std::move(k));
        }
        const bool ascending = order == 2;
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed& a, const Keyed& b) {
            // Dated children precede undated ones in both directions, and two undated ones compare
            // equal, which keeps this a valid strict weak order for the sort.
            if (a.dated != b.dated)
                return a.dated;
            if (!a.dated)
                return false;
            // Ascending compares the lower bound first, descending the upper one, so descending is
            // not simply the reverse. With ranges 1900-1905 and 1902-1903, the first range leads
            // in both: 1900 is the earlier start and 1905 the later end.
            return ascending ? std::tie(a.lo, a.hi) < std::tie(b.lo, b.hi) : std::tie(b.lo, b.hi) < std::tie(a.lo, a.hi);
        });
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = std::move(keyed[i].c);
    }
}

bool PedigreeRelatives::showsAdopted(int persId)
{
    if (s_.ctx.tab->ShowAdopChilds)
        return true;
    // Hidden adopted children are drawn under their birth family; one who has
    // none would be left off the chart of the family that raised him.
    int father = -1, mother = -1, fam = -1;
    GetParentsFamily(persId, father, mother, fam);
    return fam < 1;
}

// Accepts link types 1 and 2, the latter subject to showsAdopted, and lists each person once, with
// the link type of the first accepted row.
std::vector<TChildData> PedigreeRelatives::GetChildren(int famId)
{
    std::vector<TChildData> out;
    QSet<int> seen;
    for (const ProjectReader::Child& r : s_.reader.children(famId)) {
        if (r.linkType != 1 && r.linkType != 2)
            continue;
        if (r.linkType != 1 && !showsAdopted(r.persId))
            continue;
        if (seen.contains(r.persId))
            continue;
        // Marked only after the adoption check, so a hidden type 2 row does not block a later type
        // 1 row of the same person.
        seen.insert(r.persId);
        TChildData c;
        c.Key = r.persId;
        c.PersId = r.persId;
        c.LinkType = r.linkType;
        c.Sex = r.sex;
        fillChildDates(c, r.birthDateId);
        out.push_back(c);
    }
    sortChildren(out);
    return out;
}

// Applies the same link and adoption rules as GetChildren to the family's other children, leaving
// out persId; a family id below 1 gives an empty list.
std::vector<TChildData> PedigreeRelatives::GetSiblings(int famId, int persId)
{
    std::vector<TChildData> out;
    if (famId < 1)
        return out;
    QSet<int> seen;
    for (const ProjectReader::Child& r : s_.reader.children(famId)) {
        if (r.linkType != 1 && r.linkType != 2)
            continue;
        if (seen.contains(r.persId) || r.persId == persId)
            continue;
        if (r.linkType != 1 && !showsAdopted(r.persId))
            continue;
        seen.insert(r.persId);
        TChildData c;
        c.Key = r.persId;
        c.PersId = r.childId;
        c.LinkType = r.linkType;
        fillChildDates(c, r.birthDateId);
        out.push_back(c);
    }
    sortChildren(out);
    return out;
}

// The person's sex decides which side of the family he or she is looked up on, so a sex other than
// M or F gives no partners. A partner who is unknown or hidden by the options still yields an
// entry, with -1 in the partner's place, which keeps the family id available to the caller.
std::vector<TFamData> PedigreeRelatives::GetPartners(int persId, int excludedPartner)
{
    std::vector<TFamData> out;
    if (persId < 1)
        return out;
    const QString sex = s_.reader.sex(persId);
    const bool man = sex == QLatin1String("M");
    if (!man && sex != QLatin1String("F"))
        return out;
    const TTabData& tab = *s_.ctx.tab;
    const bool isRoot = persId == tab.PersID;
    // Scope 0 covers everyone, 1 the tab's root person, 2 everyone but the root. Outside its scope
    // an option is inverted: with ShowFormerSpouse on and scope 1, the root's former spouses are
    // shown and those of others are hidden.
    auto inScope = [isRoot](int scope) { return scope == 0 || (scope == 1 && isRoot) || (scope == 2 && !isRoot); };
    QSet<int> keys;
    for (const int famId : s_.reader.familiesOf(persId, man)) {
        const ProjectReader::Family* f = s_.reader.family(famId);
        if (!f)
            continue;
        const int partner = man ? f->woman : f->man; // -1 when the column is null
        if (keys.contains(partner))
            continue;
        // An excludedPartner of -1 excludes nobody; families with an unknown partner are not
        // matched by it.
        if (partner != -1 && partner == excludedPartner)
            continue;
        int slot = partner;
        if (partner < 1 || !tab.ShowSpouse) {
            slot = -1;
        } else {
            if (f->divorced) {
                const bool show = inScope(tab.ShowFormerSpouseTypeId) ? tab.ShowFormerSpouse : !tab.ShowFormerSpouse;
                slot = show ? partner : -1;
            }
            // Assigns the slot anew, so for a divorced family of type 2 this option decides,
            // whatever the former spouse option gave.
            if (f->typeId == 2) {
                const bool show =
                    inScope(tab.ShowNoOfficialSpouseTypeId) ? tab.ShowNoOfficialSpouse : !tab.ShowNoOfficialSpouse;
                slot = show ? partner : -1;
            }
        }
        TFamData d;
        d.FamId = famId;
        d.ManId = man ? persId : slot;
        d.WomanId = man ? slot : persId;
        d.Divorced = f->divorced;
        keys.insert(slot);
        out.push_back(d);
    }
    return out;
}

// Counts one slot per child plus one per partner entry, hidden partners included: three children,
// one of them with two partners, make 5. The result is cached by family id alone, so it holds only
// while the data and the display options stay the same.
int PedigreeRelatives::CountChildSlots(int famId)
{
    const auto it = s_.childSlots.constFind(famId);
    if (it != s_.childSlots.constEnd())
        return *it;
    int n = 0;
    for (const TChildData& c : GetChildren(famId))
        n += 1 + static_cast<int>(GetPartners(c.Key, -1).size());
    s_.childSlots.insert(famId, n);
    return n;
}

// Link type 1 selects the birth family; showsAdopted takes a famId below 1 as having none.
void PedigreeRelatives::GetParentsFamily(int persId, int& father, int& mother, int& famId)
{
    const ProjectReader::Parents p = s_.reader.parents(persId, 1);
    father = p.father;
    mother = p.mother;
    famId = p.famId;
}

void PedigreeRelatives::GetAdoptiveParentsFamily(int persId, int& father, int& mother, int& famId)
{
    const ProjectReader::Parents p = s_.reader.parents(persId, 2);
    father = p.father;
    mother = p.mother;
    famId = p.famId;
}

// Level -250 stands for the whole chart, any other value for that one level. Averages are -1 when
// nothing was counted.
TreeStatistics PedigreeRelatives::CalcTreeStatistics(int level) const
{
    TreeStatistics s;
    const bool all = level == -250;
    qint64 lifeSum[3] = {0, 0, 0}, lifeCnt[3] = {0, 0, 0}, ageSum[3] = {0, 0, 0}, ageCnt[3] = {0, 0, 0};
    for (const PersNode& n : s_.tables.dxPers) {
        if (!all && n.LEVEL != level)
            continue;
        const bool m = n.SEX == QLatin1String("M"), f = n.SEX == QLatin1String("F");
        ++s.total;
        s.males += m;
        s.females += f;
        if (n.IS_LIFE) {
            ++s.living;
            s.livingMales += m;
            s.livingFemales += f;
        }
        // Life spans count for the dead only, when positive and with a type that is absent, 0 or
        // -1. Persons of neither sex still enter the overall sums at index 0.
        if (!n.IS_LIFE && n.LIFE_TIME && *n.LIFE_TIME > 0
            && (!n.LIFE_TIME_TYPE || *n.LIFE_TIME_TYPE == 0 || *n.LIFE_TIME_TYPE == -1)) {
            lifeSum[0] += *n.LIFE_TIME;
            ++lifeCnt[0];
            if (m) {
                lifeSum[1] += *n.LIFE_TIME;
                ++lifeCnt[1];
            }
            if (f) {
                lifeSum[2] += *n.LIFE_TIME;
                ++lifeCnt[2];
            }
        }
        if (n.AGE) {
            ageSum[0] += *n.AGE;
            ++ageCnt[0];
            if (m) {
                ageSum[1] += *n.AGE;
                ++ageCnt[1];
            }
            if (f) {
                ageSum[2] += *n.AGE;
                ++ageCnt[2];
            }
        }
    }
    // Integer division drops the fraction: 200 years over 3 persons gives 66.
    auto avg = [](qint64 sum, qint64 cnt) { return cnt == 0 ? -1 : static_cast<int>(sum / cnt); };
    s.lifeAll = avg(lifeSum[0], lifeCnt[0]);
    s.lifeMen = avg(lifeSum[1], lifeCnt[1]);
    s.lifeWomen = avg(lifeSum[2], lifeCnt[2]);
    s.ageAll = avg(ageSum[0], ageCnt[0]);
    s.ageMen = avg(ageSum[1], ageCnt[1]);
    s.ageWomen = avg(ageSum[2], ageCnt[2]);

    const QHash<int, std::vector<int>> children = s_.tables.childrenByFamily(false);
    qint64 families = 0, childCount = 0;
    for (const FamNode& fam : s_.tables.dxFam) {
        bool counted = all;
        if (!all) {
            // A family belongs to the level of its first person; the second is consulted only when
            // the first id is below 1, so a family is not counted on two levels.
            if (fam.PERS1_ID >= 1) {
                const PersNode* p = s_.tables.pers(fam.PERS1_ID);
                counted = p && p->LEVEL == level;
            } else if (fam.PERS2_ID >= 1) {
                const PersNode* p = s_.tables.pers(fam.PERS2_ID);
                counted = p && p->LEVEL == level;
            }
        }
        if (!counted)
            continue;
        ++families;
        // A family without an entry adds 0 children but still counts as a family, which lowers the
        // average.
        childCount += static_cast<qint64>(children.value(fam.FAM_ID).size());
    }
    s.childrenPerFamily = avg(childCount, families);
    return s;
}

} // namespace kl::charts
