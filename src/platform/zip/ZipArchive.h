#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kl::zip {

// One entry to pack: `name` is the path inside the archive with "/" separators
// (relative, no ".." part); `sourcePath` the file on disk, or empty for a
// folder entry (whose name ends in "/").
struct Entry {
    QString name;
    QString sourcePath;
};

// What an archive holds, as listed from its headers.
struct EntryInfo {
    QString name;
    qint64 size = 0;
    bool isDir = false;
    bool isLink = false;
};

// Called with bytes done and bytes in all; return false to stop (Error "cancelled").
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Writes a ZIP (deflate) holding `entries` in their order, to `target`. The
// archive is first written beside the target as "<target>.part" and renamed
// over the target only when complete, so an earlier archive survives a
// failure. Throws kl::Error on any failure (the ".part" file is removed).
void createZip(const QString& target, const std::vector<Entry>& entries, const Progress& progress = {});

// The entries of `folder` (files and sub-folders, every depth, links skipped)
// named `prefix` + their path below the folder, with the folder's own entry
// "<prefix>" first when the prefix is not empty. Sorted by name.
std::vector<Entry> folderEntries(const QString& folder, const QString& prefix);

// Lists the entries of an archive ("\\" in names read as "/"). Throws kl::Error
// when it cannot be read.
std::vector<EntryInfo> listEntries(const QString& archive);

// The bytes of one entry (matched exactly); throws kl::Error when the entry is
// missing, unreadable or larger than `maxBytes`.
QByteArray readEntry(const QString& archive, const QString& name, qint64 maxBytes = qint64(1) << 30);

// True when `name` is safe to create below a folder: relative, no "..", no
// drive letter, no backslash, no control characters.
bool isSafeEntryName(const QString& name);

// Extracts every entry below `folder` (created when missing). Refuses, before
// writing anything, an archive that has an absolute name, a ".." part, a drive
// letter, a link (symbolic or hard) or a device entry: kl::Error naming the
// entry. Returns the relative names of the files written.
QStringList extractAll(const QString& archive, const QString& folder, const Progress& progress = {});

} // namespace kl::zip
