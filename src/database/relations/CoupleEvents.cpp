#include "database/relations/CoupleEvents.h"

#include "database/TdmMain.h"
#include "database/relations/RelationEditors.h"
#include "database/relations/RelationSql.h"
#include "platform/db/Query.h"

namespace kl {

namespace {

struct CoupleKind {
    int type;
    int husbandRole;
    int wifeRole;
};
constexpr CoupleKind kMarriage{83, 5, 6};
constexpr CoupleKind kCivil{84, 39, 40};
constexpr CoupleKind kDivorce{85, 132, 133};

void setCoupleEvent(const CoupleKind& k, int husband, int wife, OptionalId date, OptionalId place)
{
    const db::Params who{{{}, k.type}, {{}, husband}, {{}, wife}};
    if (rel::firstInt(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? AND "
                                     "PERS_ID2 = ?"),
                      who)) {
        rel::exec(QStringLiteral("UPDATE PERS_EVEN SET DATE_ID = ?, PLACE_ID = ? WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? "
                                 "AND PERS_ID2 = ?"),
                  {{{}, rel::nullable(date)}, {{}, rel::nullable(place)}, {{}, k.type}, {{}, husband}, {{}, wife}});
        return;
    }
    const int ev = rel::insertEvent(k.type, husband, wife, date, place);
    rel::insertRole(ev, k.husbandRole, husband);
    rel::insertRole(ev, k.wifeRole, wife);
    dmMain->qryEvenPers->close();
}

bool deleteCoupleEvent(int type, int husband, int wife)
{
    const OptionalId ev = rel::firstInt(
        QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? AND PERS_ID2 = ?"),
        {{{}, type}, {{}, husband}, {{}, wife}});
    if (!ev)
        return true;
    return relationEditors().DeleteEvenPers(*ev, false);
}

// Sets or removes one parent role of an event.
void setParentRole(int event, int role, int parent)
{
    if (parent == kKeepParent)
        return;
    if (parent == kNoParent) {
        rel::exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ?"),
                  {{{}, event}, {{}, role}});
        return;
    }
    if (rel::firstInt(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID = ? AND "
                                     "PERS_EVEN_ID = ?"),
                      {{{}, role}, {{}, event}}))
        rel::exec(QStringLiteral("UPDATE PERS_EVEN_MEM SET PERS_ID = ? WHERE PERS_EVEN_ID = ? AND EVEN_TYPE_MEM_ID = ?"),
                  {{{}, parent}, {{}, event}, {{}, role}});
    else
        rel::insertRole(event, role, parent);
}

struct ChildEventKind {
    int type;
    int childRole;
    int motherRole;
    int fatherRole;
    bool datedFromBirth;
};

void setChildEventParents(const ChildEventKind& k, int child, int father, int mother)
{
    const OptionalId existing = rel::firstInt(
        QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN_MEM WHERE EVEN_TYPE_MEM_ID = ? AND PERS_ID = ?"),
        {{{}, k.childRole}, {{}, child}});
    if (!existing) {
        OptionalId date, place;
        if (k.datedFromBirth) {
            const auto row = rel::firstRow(QStringLiteral("SELECT BIRTH_DATE_ID, BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?"),
                                           {{{}, child}});
            if (!row.empty()) {
                date = rel::optionalId(row[0]);
                place = rel::optionalId(row[1]);
            }
        }
        const int ev = rel::insertEvent(k.type, child, std::nullopt, date, place);
        rel::insertRole(ev, k.childRole, child);
        if (mother > 0)
            rel::insertRole(ev, k.motherRole, mother);
        if (father > 0)
            rel::insertRole(ev, k.fatherRole, father);
        if (!k.datedFromBirth)
            dmMain->qryEvenPers->close();
    } else {
        setParentRole(*existing, k.motherRole, mother);
        setParentRole(*existing, k.fatherRole, father);
    }
    dmMain->UpdateNavCounts(dmMain->qryEvenPers, QStringLiteral("PERS_EVEN_ID"));
}

} // namespace

void SetMarriageEvent(int husband, int wife, OptionalId date, OptionalId place)
{
    setCoupleEvent(kMarriage, husband, wife, date, place);
}

void SetCivilMarriageEvent(int husband, int wife, OptionalId date, OptionalId place)
{
    setCoupleEvent(kCivil, husband, wife, date, place);
}

void SetDivorceEvent(int husband, int wife, OptionalId date, OptionalId place)
{
    setCoupleEvent(kDivorce, husband, wife, date, place);
}

int SetFamilyCoupleEvent(int type, OptionalId event, int husband, int wife, OptionalId date, OptionalId place)
{
    const CoupleKind& k = type == kCivil.type ? kCivil : type == kDivorce.type ? kDivorce : kMarriage;
    const OptionalId h = husband > 0 ? OptionalId(husband) : std::nullopt;
    const OptionalId w = wife > 0 ? OptionalId(wife) : std::nullopt;
    if (!event && h && w) {
        setCoupleEvent(k, husband, wife, date, place);
        return *rel::firstInt(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = ? AND PERS_ID = ? "
                                             "AND PERS_ID2 = ? ORDER BY PERS_EVEN_ID"),
                              {{{}, k.type}, {{}, husband}, {{}, wife}});
    }
    if (!event) {
        const int ev = rel::insertEvent(k.type, h, w, date, place);
        if (h)
            rel::insertRole(ev, k.husbandRole, *h);
        if (w)
            rel::insertRole(ev, k.wifeRole, *w);
        dmMain->qryEvenPers->close();
        return ev;
    }
    // An event whose couple, date and place stay as they were is not
    // stamped as changed.
    const std::vector<QVariant> stored = rel::firstRow(QStringLiteral("SELECT PERS_ID, PERS_ID2, DATE_ID, PLACE_ID FROM PERS_EVEN "
                                                                      "WHERE PERS_EVEN_ID = ?"),
                                                       {{{}, *event}});
    const OptionalId now[] = {h, w, date, place};
    bool same = stored.size() == 4;
    for (size_t i = 0; same && i < 4; ++i)
        same = rel::optionalId(stored[i]) == now[i];
    if (!same) {
        rel::exec(QStringLiteral("UPDATE PERS_EVEN SET PERS_ID = ?, PERS_ID2 = ?, DATE_ID = ?, PLACE_ID = ?, MODIFY_DATE = now() "
                                 "WHERE PERS_EVEN_ID = ?"),
                  {{{}, rel::nullable(h)}, {{}, rel::nullable(w)}, {{}, rel::nullable(date)}, {{}, rel::nullable(place)},
                   {{}, *event}});
        rel::exec(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"),
                  {{{}, *event}});
    }
    if (h)
        setParentRole(*event, k.husbandRole, *h);
    if (w)
        setParentRole(*event, k.wifeRole, *w);
    dmMain->qryEvenPers->close();
    return *event;
}

bool DeleteMarriageEvent(int husband, int wife)
{
    return deleteCoupleEvent(kMarriage.type, husband, wife);
}

bool DeleteCivilMarriageEvent(int husband, int wife)
{
    return deleteCoupleEvent(kCivil.type, husband, wife);
}

bool DeleteDivorceEvent(int husband, int wife)
{
    return deleteCoupleEvent(kDivorce.type, husband, wife);
}

void SetBirthEventParents(int child, int father, int mother)
{
    setChildEventParents({67, 1, 2, 3, true}, child, father, mother);
}

void SetAdoptionEventParents(int child, int father, int mother)
{
    setChildEventParents({95, 139, 141, 140, false}, child, father, mother);
}

void CreateAdoptionEvent(int child, int father, int mother)
{
    const int ev = rel::insertEvent(95, child, std::nullopt, std::nullopt, std::nullopt);
    rel::insertRole(ev, 139, child);
    if (father > 0)
        rel::insertRole(ev, 140, father);
    if (mother > 0)
        rel::insertRole(ev, 141, mother);
    dmMain->qryEvenPers->close();
}

} // namespace kl
