#pragma once

#include "exchange/import/ImportPart.h"

namespace kl::gedcom {

// The lines no reader maps, written once every record has its key: their
// pointers name the records made.
class HeldLinesWriter : public ImportPart {
public:
    explicit HeldLinesWriter(ImportRunState& run) : ImportPart(run) {}

    void writeHeldLines();
};

} // namespace kl::gedcom
