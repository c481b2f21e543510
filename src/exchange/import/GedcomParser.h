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

} // namespace kl::gedcom
