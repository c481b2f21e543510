#pragma once

namespace kl {

// Deletes a source: refused with a warning naming the first citation table
// that refers to it (DOC_SOUR, FAM_SOUR, PERS_EVEN_SOUR, PERS_FACT_SOUR,
// PERS_SOUR, PLACE_SOUR); otherwise its history rows and the SOUR row go in a
// transaction and true comes back. Does not ask. A database error is shown,
// undone, and false comes back.
bool DeleteSour(int sourId);

// The source editor is not part of the program yet: answers "not confirmed".
bool ShowSour(bool edit, int& id);

// Puts DeleteSour into the editors' seam (ShowSour stays out while it is a placeholder).
void installSourceServices();

} // namespace kl
