#pragma once

namespace kl {

// Deletes a source: refused with a warning naming the first citation table
// that refers to it (DOC_SOUR, FAM_SOUR, PERS_EVEN_SOUR, PERS_FACT_SOUR,
// PERS_SOUR, PLACE_SOUR, then the imported name citations PERS_NAME_SOUR,
// reported as the persons'); otherwise its history rows and the SOUR row go
// in a transaction and true comes back. Does not ask. A database error is
// shown, undone, and false comes back.
bool DeleteSour(int sourId);

// Deletes a repository unless a source still names it (a warning, false).
// Its REPO_HIST rows stay. Does not ask.
bool DeleteRepo(int repoId);

// Puts the source editor and DeleteSour into the editors' seam.
void installSourceServices();

} // namespace kl
