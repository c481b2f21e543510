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
    // When given, the source is read only inside this folder, reached without a link (see openInsideFolder).
    QString insideFolder = {};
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
// The same, entry by entry, until `visit` returns false (the rest is not read).
void visitEntries(const QString& archive, const std::function<bool(const EntryInfo& entry)>& visit);

// The bytes of one entry (matched exactly); throws kl::Error when the entry is
// missing, unreadable or larger than `maxBytes`.
QByteArray readEntry(const QString& archive, const QString& name, qint64 maxBytes = qint64(1) << 30);

// True when `name` is safe to create below a folder: relative, no "..", no
// drive letter, no backslash, no control characters.
bool isSafeEntryName(const QString& name);

// Bounds on what one extraction may write, counted on the bytes actually
// written (an archive's headers may lie about sizes).
struct ExtractLimits {
    qint64 maxTotalBytes = qint64(4) << 30; // and never more than the free space less keepFreeBytes
    qint64 keepFreeBytes = qint64(1) << 30;
    int maxEntries = 100000;
    // An entry past ratioFromBytes may expand at most maxRatio times the
    // archive bytes it was read from.
    qint64 ratioFromBytes = qint64(1) << 20;
    int maxRatio = 100;
    // When set, every entry's name must pass it, or the archive is refused
    // whole (checked on both passes, so an archive changed in between is
    // refused too).
    std::function<bool(const QString& name)> allowEntry;
    // The files written are readable and writable by their owner only and
    // the folders made are the owner's only, whatever the umask (a project's
    // own files); else they get the umask's rights.
    bool ownerOnly = false;
};

// Extracts every entry below `folder` (created when missing). Refuses, before
// writing anything, an archive that has an absolute name, a ".." part, a drive
// letter, a link (symbolic or hard) or a device entry, an entry the limits'
// allowEntry refuses, or more entries than the limit: kl::Error naming the entry. Over a byte or ratio limit the run
// stops and kl::Error names the limit. On any failure the files written and
// the folders made by this call are removed again (folders only when empty).
// Returns the relative names of the files written; `madeFolders` gets the
// folders this call created, parents first.
QStringList extractAll(const QString& archive, const QString& folder, const Progress& progress = {},
                       const ExtractLimits& limits = {}, QStringList* madeFolders = nullptr);

} // namespace kl::zip
