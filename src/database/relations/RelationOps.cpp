#include "database/relations/RelationOps.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/CoupleEvents.h"
#include "database/relations/RelationChecks.h"
#include "database/relations/RelationEditors.h"
#include "database/relations/RelationSql.h"
#include "database/relations/RelationText.h"
#include "platform/core/Error.h"
#include "platform/db/Query.h"
#include "platform/ui/TaskDialog.h"

namespace kl {

namespace rel {

std::optional<FamilyParams> familyParamsStep(std::optional<int> man, std::optional<int> woman)
{
    return relationEditors().askFamilyParams(displayName(man), displayName(woman));
}

void completeFamily(int famId, bool setMan, int partner, const FamilyParams& p)
{
    exec(QStringLiteral("UPDATE FAM SET %1 = ?, TYPE_ID = ?, IS_RAZVOD = ?, DATE_START_ID = ?, PLACE_START_ID = ?, "
                        "DATE_RAZ_ID = ?, PLACE_RAZ_ID = ? WHERE FAM_ID = ?")
             .arg(setMan ? QStringLiteral("PERS1_ID") : QStringLiteral("PERS2_ID")),
         {{{}, partner},
          {{}, p.typeIndex + 1},
          {{}, p.divorced ? 1 : 0},
          {{}, nullable(p.dateReg)},
          {{}, nullable(p.placeReg)},
          {{}, nullable(p.dateRaz)},
          {{}, nullable(p.placeRaz)},
          {{}, famId}});
}

void writeCoupleEvents(std::optional<int> man, std::optional<int> woman, const FamilyParams& p)
{
    // Without both partners there is no couple to record.
    if (man && woman && *man > 0 && *woman > 0) {
        if (p.typeIndex == 0)
            SetMarriageEvent(*man, *woman, p.dateReg, p.placeReg);
        else if (p.typeIndex == 1)
            SetCivilMarriageEvent(*man, *woman, p.dateReg, p.placeReg);
        if (p.divorced)
            SetDivorceEvent(*man, *woman, p.dateRaz, p.placeRaz);
    }
    dmMain->UpdateNavCounts(dmMain->qryFam, QStringLiteral("FAM_ID"));
}

void deleteFamilyOrRaise(int famId)
{
    if (!relationEditors().DeleteFam(famId, false))
        throw ReportedError(QStringLiteral("The family %1 could not be deleted").arg(famId));
}

} // namespace rel

namespace {

// Ends one level of the busy cursor when the operation leaves, whatever happened.
struct StopWaitOnExit {
    ~StopWaitOnExit() { StopWait(); }
};

struct ParentSide {
    bool father;   // the new parent is the man of the family
    int childType; // 1 natural, 2 adopted
};

int newHalfFamily(bool father, int parent)
{
    rel::exec(father ? QStringLiteral("INSERT INTO FAM (PERS1_ID, TYPE_ID, CREATE_DATE) VALUES (?, 1, now())")
                     : QStringLiteral("INSERT INTO FAM (PERS2_ID, TYPE_ID, CREATE_DATE) VALUES (?, 1, now())"),
              {{{}, parent}});
    const int fam = dmMain->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID"));
    rel::insertFamHist(fam);
    return fam;
}

void linkChild(int fam, int child, int type)
{
    rel::exec(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, ?)"),
              {{{}, fam}, {{}, child}, {{}, type}});
}

// The other parent of the family a child ends in, or "leave the role".
int otherParentOf(int fam, bool father)
{
    const auto row = rel::firstRow(QStringLiteral("SELECT PERS1_ID, PERS2_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}});
    if (row.empty())
        return kKeepParent;
    const std::optional<int> other = rel::optionalId(father ? row[1] : row[0]);
    return other && *other > 0 ? *other : kKeepParent;
}

// Asks which family of the parent the child joins: a family id, -1 for a new
// half family, or std::nullopt when the dialog was closed.
std::optional<int> chooseFamily(int child, bool father, const std::vector<std::vector<QVariant>>& families)
{
    const QString notSpec = QStringLiteral("<")
        + GetUIString(father ? LocRes::sNotSpecLater : LocRes::sNotSpecLater2) + QStringLiteral(">");
    auto line = [&](const QString& man, const QString& woman) -> QString {
        return GetUIString(LocRes::sFather) + QStringLiteral(": ") + (man.isEmpty() ? notSpec : man)
            + QStringLiteral("\r\n") + GetUIString(LocRes::sMother) + QStringLiteral(": ")
            + (woman.isEmpty() ? notSpec : woman);
    };
    ui::RadioTask task;
    task.caption = GetUIString(LocRes::sConfirmation);
    task.title = GetUIString(LocRes::sSelectingFamily);
    task.text = rel::formatS(GetUIString(LocRes::sChooseFamily), {rel::displayName(child)});
    task.icon = ui::Icon::Warning;
    std::vector<int> values;
    bool someHalf = false;
    for (const auto& f : families) {
        const std::optional<int> man = rel::optionalId(f[1]);
        const std::optional<int> woman = rel::optionalId(f[3]);
        const QString manName = man ? (f[2].isNull() ? QString() : f[2].toString()) : QString();
        const QString womanName = woman ? (f[4].isNull() ? QString() : f[4].toString()) : QString();
        someHalf = someHalf || !man || !woman;
        task.radios << line(manName, womanName);
        values.push_back(f[0].toInt());
    }
    if (!someHalf) {
        task.radios << (father ? line(rel::displayName(rel::optionalId(families.front()[1])), QString())
                               : line(QString(), rel::displayName(rel::optionalId(families.front()[3]))));
        values.push_back(-1);
    }
    task.defaultIndex = 0;
    const int chosen = ui::radioTaskDialog(task);
    if (chosen < 0 || chosen >= static_cast<int>(values.size()))
        return std::nullopt;
    return values[static_cast<size_t>(chosen)];
}

bool addParent(int child, int parent, const ParentSide& side)
{
    StopWaitOnExit waitLevel;
    if (!rel::linkAllowed({{child}, {parent}}))
        return false;
    const bool natural = side.childType == 1;
    bool result = true;
    int endFamily = 0;
    bool linked = true;
    const auto link = rel::firstRow(
        QStringLiteral("SELECT CHILD_ID, FAM_ID FROM CHILD WHERE PERS_ID = ? AND TYPE_ID = ? ORDER BY CHILD_ID"),
        {{{}, child}, {{}, side.childType}});
    if (!link.empty()) {
        const int childLink = link[0].toInt();
        const int fam = link[1].toInt();
        const auto famRow = rel::firstRow(QStringLiteral("SELECT PERS1_ID, PERS2_ID FROM FAM WHERE FAM_ID = ?"),
                                          {{{}, fam}});
        const int other = famRow.empty() ? 0 : rel::optionalId(side.father ? famRow[1] : famRow[0]).value_or(0);
        std::optional<int> couple;
        if (!famRow.empty())
            couple = rel::firstInt(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ? AND PERS2_ID = ? ORDER BY "
                                                  "FAM_ID"),
                                   side.father ? db::Params{{{}, parent}, {{}, other}}
                                               : db::Params{{{}, other}, {{}, parent}});
        if (couple) {
            rel::exec(QStringLiteral("UPDATE CHILD SET FAM_ID = ?, TYPE_ID = ? WHERE CHILD_ID = ?"),
                      {{{}, *couple}, {{}, side.childType}, {{}, childLink}});
            if (!rel::firstInt(QStringLiteral("SELECT CHILD_ID FROM CHILD WHERE FAM_ID = ?"), {{{}, fam}}))
                rel::deleteFamilyOrRaise(fam);
            endFamily = *couple;
        } else {
            const std::optional<int> otherPartner = other > 0 ? std::optional<int>(other) : std::nullopt;
            const std::optional<FamilyParams> params =
                side.father ? rel::familyParamsStep(parent, otherPartner) : rel::familyParamsStep(otherPartner, parent);
            if (params) {
                rel::completeFamily(fam, side.father, parent, *params);
                rel::exec(QStringLiteral("UPDATE CHILD SET TYPE_ID = ? WHERE CHILD_ID = ?"),
                          {{{}, side.childType}, {{}, childLink}});
                if (side.father)
                    rel::writeCoupleEvents(parent, otherPartner, *params);
                else
                    rel::writeCoupleEvents(otherPartner, parent, *params);
            } else {
                result = false;
            }
            endFamily = fam;
        }
    } else {
        const auto families = rel::rows(
            QStringLiteral("SELECT F.FAM_ID, P1.PERS_ID AS PERS1_ID, P1.DISPLAY_NAME AS P1_NAME, P2.PERS_ID AS "
                           "PERS2_ID, P2.DISPLAY_NAME AS P2_NAME FROM (FAM AS F LEFT OUTER JOIN PERS AS P1 ON "
                           "F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID WHERE %1 = ? "
                           "ORDER BY F.FAM_ID")
                .arg(side.father ? QStringLiteral("F.PERS1_ID") : QStringLiteral("F.PERS2_ID")),
            {{{}, parent}});
        if (families.empty()) {
            endFamily = newHalfFamily(side.father, parent);
            linkChild(endFamily, child, side.childType);
        } else {
            const std::optional<int> choice = chooseFamily(child, side.father, families);
            if (!choice) {
                linked = false;
            } else {
                endFamily = *choice == -1 ? newHalfFamily(side.father, parent) : *choice;
                linkChild(endFamily, child, side.childType);
            }
        }
    }
    if (natural && linked) {
        const int other = otherParentOf(endFamily, side.father);
        if (side.father)
            SetBirthEventParents(child, parent, other);
        else
            SetBirthEventParents(child, other, parent);
    }
    return result;
}

bool addChildTo(int child, int father, int mother, int type)
{
    if (!rel::linkAllowed({{child}, {father, false}, {mother, false}}))
        return false;
    const QString c1 = father > 0 ? QStringLiteral("PERS1_ID = ?") : QStringLiteral("PERS1_ID IS NULL");
    const QString c2 = mother > 0 ? QStringLiteral("PERS2_ID = ?") : QStringLiteral("PERS2_ID IS NULL");
    db::Params params;
    if (father > 0)
        params.push_back({{}, father});
    if (mother > 0)
        params.push_back({{}, mother});
    std::optional<int> fam =
        rel::firstInt(QStringLiteral("SELECT FAM_ID FROM FAM WHERE %1 AND %2 ORDER BY FAM_ID").arg(c1, c2), params);
    if (!fam) {
        rel::exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, CREATE_DATE) VALUES (?, ?, 1, now())"),
                  {{{}, father > 0 ? QVariant(father) : QVariant()}, {{}, mother > 0 ? QVariant(mother) : QVariant()}});
        fam = dmMain->GetMaxID(QStringLiteral("FAM"), QStringLiteral("FAM_ID"));
        rel::insertFamHist(*fam);
        if (type == 1)
            dmMain->UpdateNavCounts(dmMain->qryFam, QStringLiteral("FAM_ID"));
    }
    linkChild(*fam, child, type);
    if (type == 1)
        SetBirthEventParents(child, father > 0 ? father : kNoParent, mother > 0 ? mother : kNoParent);
    else
        CreateAdoptionEvent(child, father, mother);
    return true;
}

} // namespace

bool AddFather(int child, int father)
{
    return addParent(child, father, {true, 1});
}

bool AddMother(int child, int mother)
{
    return addParent(child, mother, {false, 1});
}

bool AddAdopFather(int child, int father)
{
    return addParent(child, father, {true, 2});
}

bool AddAdopMother(int child, int mother)
{
    return addParent(child, mother, {false, 2});
}

bool AddChild(int child, int father, int mother)
{
    return addChildTo(child, father, mother, 1);
}

bool AddAdopChild(int child, int father, int mother)
{
    return addChildTo(child, father, mother, 2);
}

} // namespace kl
