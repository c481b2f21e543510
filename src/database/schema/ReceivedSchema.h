#pragma once

#include <QString>

namespace kl {

// Rebuilds a project file received from outside (checked beforehand: ours,
// without side files) from the program's own schema: a new file beside it
// gets the program's tables and indexes, the rows of every table and column
// the program knows are copied over, and the new file then takes the
// received file's place. Nothing of the file's own schema survives: no
// CHECK, DEFAULT, COLLATE or generated column of its making, no index,
// trigger, view, virtual table or statistics table, nor its page settings.
// Stored generated columns are not copied (their values are the file's
// expressions); the person columns of its fact types ("COL_<id>") are made
// anew for the fact types it holds. A file of an earlier schema version gets
// only the tables and columns it has (the upgrade at its first open adds the
// rest); of the indexes, those its columns allow. Runs under the limits of a
// received file and `timeLimitMs`. Throws kl::Error; the received file is
// then as it was and the new one is gone.
void rebuildReceivedProject(const QString& file, int timeLimitMs);

} // namespace kl
