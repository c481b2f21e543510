#pragma once

#include "exchange/import/GedcomEventReader.h"

namespace kl::gedcom {

// An INDI record: the person's names, events, links and what cites them.
class GedcomPersonReader : public GedcomEventReader {
public:
    using GedcomEventReader::GedcomEventReader;

    // The record at row i of the record being parsed.
    void read(int i);

private:
    void looseCitations(int j, TIndi& rec);
    static void keepDeathCauses(TIndi& rec, const std::vector<QString>& causes, std::vector<TSourceCitation>& citations,
                                int line);
    static void markAdoptions(TIndi& rec);
};

} // namespace kl::gedcom
