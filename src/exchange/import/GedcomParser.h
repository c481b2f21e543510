#pragma once

#include "exchange/import/GedcomModel.h"
#include "platform/core/Error.h"

#include <QHash>
#include <QSet>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace kl::gedcom {

// Turns the rows of a file into the model: the header, the submitter and the
// records, each structure read from the rows below it. Appends to `notes`
// what is not imported: tags no parser reads (once per tag, with its first
// line and count), rows whose structure is missing, and pointers to records
// the file does not define (such links are not made). `checkCancel` runs per
// record and may throw.
void ParseRecords(const std::vector<GedcomRow>& rows, GedcomModel& model, std::vector<ImportNote>& notes,
                  const std::function<void()>& checkCancel = {});

// A parse on a thread of its own, shared with the thread that writes the
// persons parsed so far. The parse changes the model only while it holds
// `lock`; a person below `ready` it never touches again, so the writer may
// take it (under the lock) and give it back written, when the parse keeps
// only what the families ask of it.
struct ParseShare {
    std::mutex lock;
    std::condition_variable grown; // `records` or `ready` grew, or the parse ended
    int records = 0;               // records parsed (the header is the first)
    int ready = 0;                 // persons [0, ready) of the person list are parsed whole
    int returned = 0;              // persons [0, returned) are written and back in the list
    bool ended = false;            // the parse is over: every person is ready
    // The parse keeps at most `ahead` persons ready but not yet written, so
    // that a writer slower than the parse does not leave most of the file's
    // persons held whole at once; it waits on `written` (signalled when
    // `returned` grows or `writerGone` is set). 0: no bound.
    int ahead = 0;
    std::condition_variable written;
    bool writerGone = false; // the writer stopped: the parse waits no more
    std::exception_ptr failure;    // why the parse ended early, if it did
};

// The persons written while the file was being parsed no longer hold (a
// person defined a second time, a source whose key came out otherwise): the
// run takes them back and starts again, parsing the whole file first.
class WrittenTooEarly : public Error {
public:
    using Error::Error;
};

class GedcomRowReader;
// The same, record by record as `reader` reads them, so that only one
// record's rows are held at a time; the reader's lines join `notes` (before
// the parser's on the same line). `progress` gets the characters read and
// their total after each record. `defined`: the reader's definedRecords(),
// when the caller has them already; emptied, and the reader's texts of them
// let go, once the parser has taken them. With `share` the parse runs beside a
// writer (see ParseShare); a person defined again after it was ready throws
// WrittenTooEarly.
void ParseGedcom(GedcomRowReader& reader, GedcomModel& model, std::vector<ImportNote>& notes,
                 const std::function<void()>& checkCancel = {},
                 const std::function<void(qint64 done, qint64 total)>& progress = {},
                 QHash<QStringView, QSet<QStringView>>* defined = nullptr, ParseShare* share = nullptr);

} // namespace kl::gedcom
