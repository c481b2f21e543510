#pragma once

#include "exchange/import/GedcomModel.h"

#include <functional>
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

class GedcomRowReader;
// The same, record by record as `reader` reads them, so that only one
// record's rows are held at a time; the reader's lines join `notes` (before
// the parser's on the same line). `progress` gets the characters read and
// their total after each record.
void ParseGedcom(GedcomRowReader& reader, GedcomModel& model, std::vector<ImportNote>& notes,
                 const std::function<void()>& checkCancel = {},
                 const std::function<void(qint64 done, qint64 total)>& progress = {});

} // namespace kl::gedcom
