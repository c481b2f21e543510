#pragma once

#include "common/utils/WorkRecord.h"

#include <QStringList>

namespace kl::db {
class Connection;
}

namespace kl {

// At start: clears what each piece of work killed halfway left (a new
// project's file under its temporary name and the documents folder made for
// it, an unfinished site folder and its unpacked templates), writes the
// person count an existing project holds now into its PROJ row, and returns
// one line per piece of work saying what was interrupted and what became of
// it. Each piece is told once. `master` is the program's master database.
QStringList recoverInterruptedWork(db::Connection& master);

// The sum of the project's key counters (sqlite_sequence), read inside the
// transaction of a piece of work before it writes: WorkNote::keysBefore.
qint64 workKeys(db::Connection& project);

// The same for given notes (the start reads them with takeInterruptedWork).
QStringList recoverInterruptedWork(db::Connection& master, const QList<WorkNote>& notes);

} // namespace kl
