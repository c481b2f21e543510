#pragma once

#include "common/dates/DateWords.h"
#include "exchange/import/GedcomModel.h"
#include "platform/core/Error.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kl {
struct TPlaceDataObj;
}

namespace kl::gedcom {

// The run was cancelled by the user: never caught per record.
class Cancelled : public Error {
public:
    using Error::Error;
};

// What the writers need besides the model and the target connection.
struct WriterOptions {
    int dateFormat = 0;    // the target's "DATE_FORMAT"
    int julianMode = 0;    // the target's "JULIAN_DATE"
    QString langCode;      // the target's language code ("RU", "EN"...)
    QString docPath;       // the target's documents folder
    QString gedcomPath;    // the file being imported
    QString mediaFolder;   // where the file's package or a media archive beside it was unpacked, or empty
    QString downloadFolder; // this run's folder for downloaded media
    // Copies wait here until the run commits (the caller moves them into
    // docPath then); empty: straight into docPath.
    QString scratchFolder;
    // The folder the user chose for the file's media; empty: none.
    QString outsideFolder;
    // The files that did not come with the GEDCOM file the user saw listed
    // and agreed to (see outsideMediaFiles); no others of them are copied.
    // Unset: every one is copied (and each is listed in the report).
    std::optional<QSet<QString>> outsideApproved;
    qint64 maxCopyBytes = qint64(8) << 30; // the most one run copies
    int jpegQuality = 80;
    DateWords words;
    // Geocodes a place text; none when off or without an answer. Runs on the
    // import's thread.
    std::function<std::optional<TPlaceDataObj>(const QString&)> geocode;
    // Fetches an http(s) address into the folder; the file, or empty.
    std::function<QString(const QString& url, const QString& folder)> download;
    std::function<void()> checkCancel;              // may throw Cancelled
    std::function<void(int pos, int max)> progress; // one call per record
    // Test hook: runs inside each record's block after its main row; may throw.
    std::function<void(const QString& tag, const QString& xref)> afterRecordRow;
    // Persons parsed on another thread while the run writes them (unset: the
    // model is whole before the run starts). Moves persons [start, start +
    // count) out of the model into `batch` once each is parsed whole, fewer
    // at the end of the file, none after it; may throw (a failed parse, a
    // cancel).
    std::function<void(int start, int count, std::vector<TIndi>& batch)> takePersons;
    // Moves them back, written (whole: the families ask for their keys and
    // child links, the rest may be freed).
    std::function<void(int start, std::vector<TIndi>& batch)> returnPersons;
    // Page cache for the rows after the parse: a new project's small one
    // only pays off while the parse runs beside the writer (0: as it is).
    int cacheKbAfterParse = 0;
};

} // namespace kl::gedcom
