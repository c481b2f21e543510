#pragma once

#include "exchange/import/GedcomEventReader.h"

namespace kl::gedcom {

// A FAM record: the partners, the children with their ties, the events.
class GedcomFamilyReader : public GedcomEventReader {
public:
    using GedcomEventReader::GedcomEventReader;

    // The record at row i of the record being parsed.
    void read(int i);

private:
    static bool saysNo(QStringView value);
    // Whether a family record read before this one (at row i) has the same
    // husband and wife.
    bool coupleReadBefore(int i);
    int childOrPlaceholder(int k);
};

} // namespace kl::gedcom
