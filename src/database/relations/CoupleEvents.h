#pragma once

#include <optional>

namespace kl {

// A key that may be absent (an empty date or place field).
using OptionalId = std::optional<int>;

// A parent argument of the birth and adoption routines: a person, none (-1,
// removes that role) or "leave the role as it is".
inline constexpr int kNoParent = -1;
inline constexpr int kKeepParent = -2;

// Couple events (husband in PERS_ID, wife in PERS_ID2; the same two persons in
// the other order are another couple) and a child's birth and adoption events,
// kept in step with FAM and CHILD. They run inside the caller's transaction.
void SetMarriageEvent(int husband, int wife, OptionalId date, OptionalId place);
void SetCivilMarriageEvent(int husband, int wife, OptionalId date, OptionalId place);
void SetDivorceEvent(int husband, int wife, OptionalId date, OptionalId place);
// A family's couple event of `type` (83, 84 or 85). `event` is the one the
// family holds (as its editor loaded it): it takes the family's partners,
// either of which may be missing (a partner added gets the event's role), and
// the date and place. Without one, a couple of two partners updates or makes
// its event as SetMarriageEvent does, and a family with one partner gets an
// event of its own. Returns the event's id.
int SetFamilyCoupleEvent(int type, OptionalId event, int husband, int wife, OptionalId date, OptionalId place);
// False when the event's delete failed (the failure was shown to the user).
bool DeleteMarriageEvent(int husband, int wife);
bool DeleteCivilMarriageEvent(int husband, int wife);
bool DeleteDivorceEvent(int husband, int wife);

// Parents are a PERS_ID, kNoParent or kKeepParent.
void SetBirthEventParents(int child, int father, int mother);
void SetAdoptionEventParents(int child, int father, int mother);
// Always a new adoption event; a parent is written only when above 0.
void CreateAdoptionEvent(int child, int father, int mother);

} // namespace kl
