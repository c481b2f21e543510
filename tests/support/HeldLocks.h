#pragma once
// What another program meets beside a database file this process holds open:
// the process's locks on it, its descriptors the system shows deleted, and the
// sqlite3 tool run on it as a backup tool would run it.

#include <QString>
#include <QStringList>

namespace kl::test {

// The lines of /proc/locks this process holds on the file's inode.
QStringList locksOf(const QString& file);

// This process's descriptors of the file or its side files that the system
// shows as deleted.
QStringList deletedDescriptors(const QString& file);

// The sqlite3 tool run on the file with `sql` (it waits up to 30 s for a
// lock): its output and error text; `exitCode` -1 when it did not end.
QString sqliteTool(const QString& file, const QString& sql, int* exitCode);

} // namespace kl::test
