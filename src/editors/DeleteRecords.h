#pragma once

namespace kl {

// Deletes an event with its history, citations, document links, typed values,
// participants and order rows; a death event first makes its person living
// again, a divorce event clears the divorced mark of the couple's family.
// With `ownTransaction` it commits its own transaction; otherwise it runs
// inside the caller's. A database error is shown, the routine's work is
// undone and false comes back.
bool DeleteEvenPers(int persEvenId, bool ownTransaction);

// Deletes a family with its history, citations, document links, favourites,
// child links and the couple events of its partners (marriage, civil
// marriage, divorce, wedding). Transaction and errors as DeleteEvenPers.
bool DeleteFam(int famId, bool ownTransaction);

// Registers these routines and the family parameters dialog with the
// relationship operations of the data module.
void installFamilyEditors();

} // namespace kl
