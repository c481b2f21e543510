#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace kl::db {

// The database files this process holds open through its connections.
//
// SQLite guards a database with POSIX record locks, and the system drops every
// such lock a process holds on a file as soon as the process closes ANY
// descriptor of that file. SQLite's own connections share one lock table per
// file inside the process and put off closing a descriptor while another
// connection holds a lock, but a descriptor opened elsewhere (a QFile reading
// the header, a hash, a copy) knows nothing of it: once it closes, another
// program reading the project takes the locks, checkpoints the write-ahead log
// and deletes it under the program's feet. So a held file is read only
// through SQLite while it is held.

// A file's identity (device and inode): a rename or another path to the same
// file finds the same key.
using FileKey = std::pair<quint64, quint64>;
std::optional<FileKey> fileKey(const QString& path);

// Marks the file `path` as held by the connection `owner` (any key that
// stays unique while the connection is open), until releaseFile(owner).
void holdFile(const void* owner, const QString& path);
void releaseFile(const void* owner);
// Whether a connection of this process holds the file `path` open.
bool isFileHeld(const QString& path);

// The first `bytes` bytes of `path` read through a descriptor of its own,
// unless a connection of this process holds the file (then `held` is set and
// nothing is opened). Empty when the file cannot be read (`error` says why).
QByteArray readUnheldHead(const QString& path, qint64 bytes, bool* held, QString* error = nullptr);

} // namespace kl::db
