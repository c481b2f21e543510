#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>

class QFile;

namespace kl::gedcom {

// What a genealogy file links, told by a file's first bytes (and, for a ZIP
// file, its entry names), never by its name.
enum class MediaContent { None, Picture, Sound, Video, Pdf, Office };
// A ZIP's entries are read only so far (kMaxOfficeEntries entries, for at
// most kOfficeCheckMs), and not once `cancel` is set: a ZIP not told by then
// is no office document.
MediaContent mediaContentOf(QFile& file, const std::atomic_bool* cancel = nullptr);
// The same for a file the caller reached safely; None when it cannot be read.
MediaContent mediaContentOf(const QString& path, const std::atomic_bool* cancel = nullptr);
inline constexpr int kMaxOfficeEntries = 4096;
inline constexpr int kOfficeCheckMs = 2000;

// What the files one import names were found to hold, by canonical path:
// a file named by many references is examined once.
using MediaContentCache = QHash<QString, MediaContent>;

// The folders the media references of one GEDCOM file may lead into.
struct MediaFolders {
    QString gedcomPath;    // the GEDCOM file
    QString mediaFolder;   // where the file's package or a media archive beside it was unpacked, or empty
    QString outsideFolder; // the folder the user chose for the file's media, or empty
    MediaContentCache* cache = nullptr;   // the import's, or none
    const std::atomic_bool* cancel = nullptr; // set: the import stops
};

// Where a reference leads.
struct MediaLookup {
    enum Status {
        Empty,      // no reference
        Web,        // a web address: the caller fetches it
        Found,      // `path` is the file to take
        Missing,    // no file at the path written (nor any folder to look in by name)
        NotFoundIn, // not at its path, nor by its name in `lookedIn`
        Refused,    // the reference leads where the import never reads, see `why`
    };
    enum Why {
        Outside,  // outside the allowed folders, through a link, or another scheme
        Hidden,   // a hidden file or a file in a hidden folder (a name starting with ".")
        NotMedia, // not a picture, sound, video, PDF or office document by its content
    };
    Status status = Empty;
    Why why = Outside;
    QString path;         // Found: the file, canonical
    bool byName = false;  // Found by its name, not at the path written
    bool outside = false; // Found, but not among the files that came with the GEDCOM (see below)
    // Found in the folder the user chose for the file's media: the file's
    // own, yet taken from among the user's files, so named in the report.
    bool inChosenFolder = false;
    QStringList lookedIn; // NotFoundIn: the folders searched, canonical
};

// Resolves a media reference as a stranger's file gives it: relative to the
// file's folder, "stg:", "arc:", "rel:", or a path of another machine looked
// for by its name in the allowed folder and beside the file (never below or
// above them). Only a regular file reached without a link from the folder it
// lies in, with no hidden name on the way down and a media content, is Found.
// A file is the GEDCOM's own only when it came with it: below the folder its
// package or media archive was unpacked into, or the folder the user chose
// for its media (at its path or by its name). Any other (beside the file,
// below a folder named like it such as "Documents" for "Documents.ged", found
// by its name beside it) is `outside`: a stranger's file may have been saved
// among the user's own.
MediaLookup lookUpMedia(const MediaFolders& folders, const QString& reference);

// Whether `folder`, as the folder of a received file's media, would hold the
// user's own files: the home folder, a folder above it, or a folder holding
// the user's documents folder.
bool holdsUsersFiles(const QString& folder);

// The files not the GEDCOM file's own that an import of it would copy: the
// canonical paths lookUpMedia finds `outside` for the FILE
// lines of its records (the header's excepted), each once, in file order. The
// file is read as the import reads it; empty when it is no GEDCOM file or
// `cancel` was set. Each file is examined once (in `cache` when given).
// A GEDZIP package is unpacked into `unpackInto` when given (a folder that
// does not exist yet, kept for the run: see ImportOptions::unpackedPackage),
// else into a temporary folder of its own; the unpacking stops once `cancel`
// is set.
QStringList outsideMediaFiles(const QString& gedcomFile, const QString& outsideFolder, const QString& chosenCodePage,
                              const std::atomic_bool* cancel = nullptr, MediaContentCache* cache = nullptr,
                              const QString& unpackInto = {});

} // namespace kl::gedcom
