// Making two persons a couple: half families are completed, split or merged
// after asking, child by child, whether the new partner is the parent.
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationChecks.h"
#include "database/relations/RelationEditors.h"
#include "database/relations/RelationOps.h"
#include "database/relations/RelationSql.h"
#include "database/relations/RelationText.h"
#include "platform/ui/Dialogs.h"

namespace kl {

namespace {

struct StopWaitOnExit {
    ~StopWaitOnExit() { StopWait(); }
};

struct HalfChild {
    int childId;
    int type;
    int persId;
    QString name;
};

// The first family of a person without a partner on the other side.
std::optional<int> halfFamily(int person, bool ofMan)
{
    return rel::firstInt(ofMan ? QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS2_ID IS NULL AND PERS1_ID = ? ORDER BY FAM_ID")
                               : QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID IS NULL AND PERS2_ID = ? ORDER BY FAM_ID"),
                         {{{}, person}});
}

std::vector<HalfChild> halfChildren(int fam, bool ofMan)
{
    const auto rows = rel::rows(
        QStringLiteral("SELECT C.CHILD_ID, C.TYPE_ID, P.PERS_ID, P.DISPLAY_NAME FROM (FAM AS F INNER JOIN CHILD AS C ON "
                       "F.FAM_ID = C.FAM_ID) INNER JOIN PERS AS P ON C.PERS_ID = P.PERS_ID WHERE F.FAM_ID = ? AND %1 "
                       "IS NULL ORDER BY C.CHILD_ID")
            .arg(ofMan ? QStringLiteral("F.PERS2_ID") : QStringLiteral("F.PERS1_ID")),
        {{{}, fam}});
    std::vector<HalfChild> out;
    for (const auto& r : rows)
        out.push_back({r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].isNull() ? QString() : r[3].toString()});
    return out;
}

// "Is the new partner this child's father (mother)?"; only No refuses.
bool confirmParent(bool askFather, const QString& partnerName, const HalfChild& c)
{
    const LocRes key = askFather ? (c.type == 1 ? LocRes::sParamFather : LocRes::sParamAdopFather)
                                 : (c.type == 1 ? LocRes::sParamMother : LocRes::sParamAdopMother);
    const ui::Button answer = ui::messageBox(rel::formatS(GetUIString(key), {partnerName, c.name}),
                                             GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No,
                                             ui::Icon::Question);
    return answer != ui::Button::No;
}

int newCoupleFamily(int husband, int wife, const FamilyParams& p)
{
    rel::exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, CREATE_DATE, DATE_START_ID, "
                             "PLACE_START_ID, DATE_RAZ_ID, PLACE_RAZ_ID) VALUES (?, ?, ?, ?, now(), ?, ?, ?, ?)"),
              {{{}, husband},
               {{}, wife},
               {{}, p.typeIndex + 1},
               {{}, p.divorced ? 1 : 0},
               {{}, rel::nullable(p.dateReg)},
               {{}, rel::nullable(p.placeReg)},
               {{}, rel::nullable(p.dateRaz)},
               {{}, rel::nullable(p.placeRaz)}});
    const int fam = dmMain->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID"));
    rel::insertFamHist(fam);
    return fam;
}

int newHalfOf(int person, bool man)
{
    rel::exec(man ? QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, CREATE_DATE) VALUES (?, "
                                   "NULL, 1, 0, now())")
                  : QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, CREATE_DATE) VALUES (NULL, "
                                   "?, 1, 0, now())"),
              {{{}, person}});
    const int fam = dmMain->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID"));
    rel::insertFamHist(fam);
    return fam;
}

void moveChildren(const std::vector<int>& childIds, int fam)
{
    for (int id : childIds)
        rel::exec(QStringLiteral("UPDATE CHILD SET FAM_ID = ? WHERE CHILD_ID = ?"), {{{}, fam}, {{}, id}});
}

void completeBriefly(int fam, bool setMan, int partner)
{
    rel::exec(setMan ? QStringLiteral("UPDATE FAM SET PERS1_ID = ? WHERE FAM_ID = ?")
                     : QStringLiteral("UPDATE FAM SET PERS2_ID = ? WHERE FAM_ID = ?"),
              {{{}, partner}, {{}, fam}});
}

// The new partner takes the parent role of a confirmed natural child's birth
// event (an adopted child's birth parents stay as they are).
void setBirthParent(const HalfChild& c, int role, int partner)
{
    if (c.type != 1)
        return;
    const std::optional<int> ev = rel::firstInt(
        QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = 67 AND PERS_ID = ? ORDER BY PERS_EVEN_ID"),
        {{{}, c.persId}});
    if (!ev)
        return;
    const std::optional<int> mem = rel::firstInt(
        QStringLiteral("SELECT PERS_EVEN_MEM_ID FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ?"),
        {{{}, *ev}, {{}, role}});
    if (mem)
        rel::exec(QStringLiteral("UPDATE PERS_EVEN_MEM SET PERS_ID = ? WHERE PERS_EVEN_MEM_ID = ?"),
                  {{{}, partner}, {{}, *mem}});
    else
        rel::insertRole(*ev, role, partner);
}

// AddHusband (the new partner is the man) and AddWife (the woman).
bool addPartner(int husband, int wife, bool newIsMan)
{
    StopWaitOnExit waitLevel;
    if (!rel::linkAllowed({{husband}, {wife}}))
        return false;
    const std::optional<FamilyParams> p = rel::familyParamsStep(husband, wife);
    if (!p)
        return false;
    const int partner = newIsMan ? husband : wife;
    const int owner = newIsMan ? wife : husband;
    const std::optional<int> half = halfFamily(owner, !newIsMan);
    if (half) {
        const std::vector<HalfChild> children = halfChildren(*half, !newIsMan);
        rel::completeFamily(*half, newIsMan, partner, *p);
        std::optional<int> refusedFamily;
        for (const HalfChild& c : children) {
            if (!confirmParent(newIsMan, rel::displayName(partner), c)) {
                if (!refusedFamily)
                    refusedFamily = newHalfOf(owner, !newIsMan);
                moveChildren({c.childId}, *refusedFamily);
            } else {
                setBirthParent(c, newIsMan ? 3 : 2, partner);
            }
        }
    } else {
        newCoupleFamily(husband, wife, *p);
    }
    rel::writeCoupleEvents(husband, wife, *p);
    return true;
}

std::vector<int> idsOf(const std::vector<HalfChild>& children)
{
    std::vector<int> out;
    for (const auto& c : children)
        out.push_back(c.childId);
    return out;
}

} // namespace

bool AddHusband(int husband, int wife)
{
    return addPartner(husband, wife, true);
}

bool AddWife(int husband, int wife)
{
    return addPartner(husband, wife, false);
}

bool LinkPartners(int husband, int wife)
{
    StopWaitOnExit waitLevel;
    if (!rel::linkAllowed({{husband}, {wife}}))
        return false;
    const std::optional<FamilyParams> p = rel::familyParamsStep(husband, wife);
    if (!p)
        return false;
    const std::optional<int> fw = halfFamily(wife, false);
    std::vector<HalfChild> yw, nw, ym, nm;
    if (fw)
        for (const HalfChild& c : halfChildren(*fw, false))
            (confirmParent(true, rel::displayName(husband), c) ? yw : nw).push_back(c);
    const std::optional<int> fh = halfFamily(husband, true);
    if (fh)
        for (const HalfChild& c : halfChildren(*fh, true))
            (confirmParent(false, rel::displayName(wife), c) ? ym : nm).push_back(c);

    auto count = [](const std::vector<HalfChild>& v) { return static_cast<int>(v.size()); };
    // Only one of the two has a family without a partner (`fam`, the man's
    // when `holderIsMan`), its children split into those confirmed as the
    // other's too (`yes`) and the rest (`no`): the larger group keeps `fam`
    // (the confirmed ones on a tie), which is the couple's when they are the
    // confirmed ones; the other group goes to a family of its own.
    const auto joinHalfFamily = [&](int fam, bool holderIsMan, const std::vector<HalfChild>& yes,
                                    const std::vector<HalfChild>& no) {
        const int holder = holderIsMan ? husband : wife;
        const int joining = holderIsMan ? wife : husband;
        if (no.empty()) {
            rel::completeFamily(fam, !holderIsMan, joining, *p);
        } else if (yes.empty()) {
            newCoupleFamily(husband, wife, *p);
        } else if (count(yes) < count(no)) {
            moveChildren(idsOf(yes), newCoupleFamily(husband, wife, *p));
        } else {
            moveChildren(idsOf(no), newHalfOf(holder, holderIsMan));
            rel::completeFamily(fam, !holderIsMan, joining, *p);
        }
    };
    if (!fw && !fh) {
        newCoupleFamily(husband, wife, *p);
    } else if (fh && !fw) {
        joinHalfFamily(*fh, true, ym, nm);
    } else if (fw && !fh) {
        joinHalfFamily(*fw, false, yw, nw);
    } else if (nm.empty() && nw.empty()) {
        rel::completeFamily(*fw, true, husband, *p);
        rel::exec(QStringLiteral("UPDATE CHILD SET FAM_ID = ? WHERE FAM_ID = ?"), {{{}, *fw}, {{}, *fh}});
        rel::exec(QStringLiteral("UPDATE FAM_DOC SET FAM_ID = ? WHERE FAM_ID = ?"), {{{}, *fw}, {{}, *fh}});
        rel::deleteFamilyOrRaise(*fh);
    } else if (ym.empty() && yw.empty() && !nm.empty() && !nw.empty()) {
        newCoupleFamily(husband, wife, *p);
    } else if (!ym.empty() && !nm.empty() && count(ym) < count(nm)) {
        const int fam = newCoupleFamily(husband, wife, *p);
        moveChildren(idsOf(ym), fam);
        moveChildren(idsOf(yw), fam);
    } else if (!ym.empty() && !nm.empty()) {
        moveChildren(idsOf(nm), newHalfOf(husband, true));
        moveChildren(idsOf(yw), *fh);
        completeBriefly(*fh, false, wife);
    } else if (count(yw) < count(nw)) {
        const int fam = newCoupleFamily(husband, wife, *p);
        moveChildren(idsOf(yw), fam);
        moveChildren(idsOf(ym), fam);
    } else {
        moveChildren(idsOf(nw), newHalfOf(wife, false));
        moveChildren(idsOf(ym), *fw);
        completeBriefly(*fw, true, husband);
    }
    rel::writeCoupleEvents(husband, wife, *p);
    return true;
}

} // namespace kl
