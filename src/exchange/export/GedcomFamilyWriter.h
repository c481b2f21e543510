#pragma once

#include "exchange/export/GedcomRecordLines.h"

namespace kl::exchange::gedcomout {

// The family records of the GEDCOM export, a chunk of families at a time.
class GedcomFamilyWriter : public GedcomRecordLines {
public:
    GedcomFamilyWriter(db::Connection& c, const GedcomRecordLines& run) : GedcomRecordLines(c, run) {}

    // The records of familyRows from `from` to `to` (not included).
    void familyChunk(size_t from, size_t to);

private:
    bool keptPartnerLines(const FamilyRow& f) const;
    // A family event is tied to its family by the couple's ids, which a
    // family without partners does not have; several families of one lone
    // partner share them, and the first of them holds the events (as the
    // import stores them).
    bool ownsCoupleEvents(const FamilyRow& f) const
    {
        return (f.p1 > 0 || f.p2 > 0) && l_->couples.value({f.p1, f.p2}) == f.id;
    }
};

} // namespace kl::exchange::gedcomout
