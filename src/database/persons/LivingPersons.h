#pragma once

#include <QtGlobal>

namespace kl {

namespace db {
class Connection;
}

// How long a person without any record of death may still be alive.
inline constexpr int kLongestLife = 110;

// The persons from `fromPersId` on who are marked living though they cannot
// be. A person's own records decide first: a death, burial or cremation
// event; a birth more than kLongestLife years before `currentYear` (a later
// birth keeps them living); without a birth year, a first dated event of
// theirs that far back. Only persons without any date of their own are
// judged by a latest birth year that their relatives' dates put that far
// back (a parent born or dead long ago, a child born long ago, a partner's),
// through as many undated generations as lie between; relatives' dates that
// contradict each other decide nothing (BirthBounds).
qint64 countNotLiving(db::Connection& project, int currentYear, qint64 fromPersId = 0);
// Marks those persons as not living; returns how many changed. Runs inside
// the caller's transaction.
qint64 markNotLiving(db::Connection& project, int currentYear, qint64 fromPersId = 0);

// The same rule for one person, run whenever a birth or death of theirs is
// saved; true when the person was marked not living.
bool markPersonNotLiving(db::Connection& project, qint64 persId, int currentYear);

// Whether the project was offered that change once already ("LIVING_CHECKED"
// of CONFIG), and the mark that it was.
bool livingChecked(db::Connection& project);
void setLivingChecked(db::Connection& project);

} // namespace kl
