#pragma once

#include "exchange/import/GedcomStructureReader.h"

namespace kl::gedcom {

// The header and the records besides persons and families: the submitter,
// repositories, notes, media and sources.
class GedcomOtherRecords : public GedcomStructureReader {
public:
    using GedcomStructureReader::GedcomStructureReader;

    void parseHeader(int i);
    void parseSubmitter(int i);
    void parseRepo(int i);
    void parseNote(int i);
    void parseObje(int i);
    void parseSour(int i);
};

} // namespace kl::gedcom
