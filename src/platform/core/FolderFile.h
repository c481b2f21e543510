#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QFile;

namespace kl {

// Why a project's file was not read, copied or removed.
enum class FileRefusal {
    None,
    Missing,    // no such file (or the path is empty)
    Link,       // the name, or the documents folder itself, is a symbolic link
    NotRegular, // a folder, device, pipe or socket
    Outside,    // the path leads out of the folder (a "..", a link to a folder below it, another place)
    Unreadable, // it exists but cannot be opened, read or written
    TooLarge,   // over the caller's size limit, or over documentCopyLimit() for a copy
    NoSpace,    // the copy's disk has not room for it
    Changed,    // not the file that was recorded (size or modification time differ)
    DatabaseName, // a new file named as a database or its side file (db::isDatabaseFileName)
};

// What a file was when the project put it into its documents folder.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNs = 0; // modification time, nanoseconds since 1970
    bool operator==(const FileStamp&) const = default;
};

// The one way the program reads a file that a project names (a document, a
// received picture). When `folder` is given, the path must lie below it as
// written (after removing "." and ".."): the folder itself is opened without
// following a symbolic link at its own name (a documents folder that is a
// link is refused as Link), then each folder below it down to the file
// without following one (Outside), and the file itself without following one
// (Link); only a regular file is taken. Without `folder` only the last part
// is opened without following a link. A pipe never blocks the open. Returns
// the open file, or null with the reason in `why`.
std::unique_ptr<QFile> openInsideFolder(const QString& path, const QString& folder, FileRefusal* why = nullptr);

// The whole file read as above; empty with the reason when refused, or when
// it holds more than `maxBytes` (TooLarge; a negative limit reads any size).
QByteArray readInsideFolder(const QString& path, const QString& folder, qint64 maxBytes, FileRefusal* why = nullptr);

// Copies a file opened as above to `target`, which is replaced only when it
// is a regular file (a link at `target` is removed, never written through);
// the copy keeps the source's modification time and, as copyFileData, its
// holes, the size limit and the free-space check. False with the reason when
// the source was refused or the copy could not be written.
bool copyInsideFolder(const QString& path, const QString& folder, const QString& target, FileRefusal* why = nullptr);

// Checks as openInsideFolder does, without keeping the file open: for callers
// that hand a path to a reader of their own (a picture decoder, the desktop).
FileRefusal checkInsideFolder(const QString& path, const QString& folder);

// The size and modification time of the file `path` reached as
// openInsideFolder does (no link anywhere below `folder`); none when refused.
std::optional<FileStamp> stampInsideFolder(const QString& path, const QString& folder, FileRefusal* why = nullptr);

// Removes the regular file `path` reached as openInsideFolder does; with
// `unchanged` only while its size and modification time are still those
// (else Changed). A link, a folder or a file reached through a link is never
// removed. False with the reason when nothing was removed.
bool removeInsideFolder(const QString& path, const QString& folder, const FileStamp* unchanged = nullptr,
                        FileRefusal* why = nullptr);

// Creates the new file `name` (a plain name) in `folder` for writing: the
// folder is opened without following a link at its own name, and an existing
// entry of that name (a link included) is never opened; a name a database or
// its side file would have is refused (DatabaseName). The file is the owner's
// alone (0600), as its folder is. Null with the reason.
std::unique_ptr<QFile> createInsideFolder(const QString& folder, const QString& name, FileRefusal* why = nullptr);

// Whether `folder` and every folder between `base` and it are reached
// without a symbolic link: None, Link (one of them is a link), Missing or
// NotRegular (not a folder). Only `folder` itself is looked at when it does not
// lie below `base` (or `base` is empty).
FileRefusal checkFolderWay(const QString& folder, const QString& base);

// Copies the whole of the open `in` into the open, empty `out`, a file in the
// folder `outFolder`. The holes of a sparse file stay holes where the system
// can tell them, so a large sparse file costs neither time nor disk; a file
// larger than documentCopyLimit() is refused (TooLarge) and so is one whose
// data the folder's disk has no room for (NoSpace), before anything is
// written. False with the reason (Unreadable when reading or writing failed).
bool copyFileData(QFile& in, QFile& out, const QString& outFolder, FileRefusal* why = nullptr);

// The largest document the program copies, in bytes: the registry value
// "MaxCopySizeMB" under "SOFTWARE\KL\Documents" (megabytes, 2048 when not
// set or not above 0). Read once per registry file; refreshDocumentCopyLimit
// reads it again.
qint64 documentCopyLimit();
void refreshDocumentCopyLimit();
inline constexpr char kDocumentCopyLimitKey[] = "SOFTWARE\\KL\\Documents";
inline constexpr char kDocumentCopyLimitName[] = "MaxCopySizeMB";
inline constexpr int kDefaultDocumentCopyLimitMB = 2048;

// A short English name of the reason, for logs and problem lists that have no
// string table.
const char* refusalName(FileRefusal why);

} // namespace kl
