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

// The mark of a piece of work that changes an existing project (WorkNote::mark):
// a new text for each piece of work.
QString newWorkMark();
// Writes the mark into the project's CONFIG; called inside the work's
// transaction just before its commit, so that the commit itself says the
// work was saved.
void writeWorkMark(db::Connection& project, const QString& mark);
// Removes the mark once the note says the work was saved, so that the project
// keeps no trace of the bookkeeping; a failure here is only logged.
void clearWorkMark(db::Connection& project, const QString& mark);
// Whether the project holds the mark.
bool hasWorkMark(db::Connection& project, const QString& mark);

// The same for given notes (the start reads them with takeInterruptedWork).
QStringList recoverInterruptedWork(db::Connection& master, const QList<WorkNote>& notes);

} // namespace kl
