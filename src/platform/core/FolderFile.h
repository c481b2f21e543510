#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

namespace kl {

// Why a project's file was not read.
enum class FileRefusal {
    None,
    Missing,    // no such file (or the path is empty)
    Link,       // the name is a symbolic link
    NotRegular, // a folder, device, pipe or socket
    Outside,    // the file's real place is not inside the folder
    Unreadable, // it exists but cannot be opened or read
    TooLarge,   // over the caller's size limit
};

// The one way the program reads a file that a project names (a document, a
// received picture): the last part of the path is opened without following a
// symbolic link (O_NOFOLLOW), only a regular file is taken, and, when `folder`
// is given, the real path of what was opened must lie inside the real path of
// `folder` (so a link among the folders above the file cannot lead out
// either). A pipe never blocks the open. Returns the open file, or null with
// the reason in `why`.
std::unique_ptr<QFile> openInsideFolder(const QString& path, const QString& folder, FileRefusal* why = nullptr);

// The whole file read as above; empty with the reason when refused, or when
// it holds more than `maxBytes` (TooLarge; a negative limit reads any size).
QByteArray readInsideFolder(const QString& path, const QString& folder, qint64 maxBytes, FileRefusal* why = nullptr);

// Copies a file opened as above to `target`, which is replaced only when it
// is a regular file (a link at `target` is removed, never written through);
// the copy keeps the source's modification time. False with the reason when
// the source was refused or the copy could not be written (Unreadable).
bool copyInsideFolder(const QString& path, const QString& folder, const QString& target, FileRefusal* why = nullptr);

// Checks as openInsideFolder does, without keeping the file open: for callers
// that hand a path to a reader of their own (a picture decoder, the desktop).
FileRefusal checkInsideFolder(const QString& path, const QString& folder);

// A short English name of the reason, for logs and problem lists that have no
// string table.
const char* refusalName(FileRefusal why);

} // namespace kl
