#pragma once

#include "exchange/export/ExportOptions.h"
#include "exchange/export/GedcomExportRows.h"
#include "exchange/export/GedcomShared.h"

#include <memory>

namespace kl::exchange::gedcomout {

// What the GEDCOM export reads of a project before it writes (dates, places,
// event and fact types, causes and agencies, citations, documents, the
// families' numbers), on the threads the run writes with.
class GedcomLookupReader {
public:
    GedcomLookupReader(db::Connection& c, const ExportOptions& o, std::shared_ptr<GedcomShared> l, int threads)
        : c_(c), o_(o), l_(std::move(l)), threads_(threads)
    {
    }

    void loadLookups();

private:
    QString privacy(const char* prefix) const;
    // What loadLookups reads, on the threads the run writes with.
    void readInParallel();
    void readPlaces(db::Connection& c);
    // The event and fact types, and the seed of the records' "_UID".
    void readTypes(db::Connection& c);
    // The first cause and agency of each event.
    void readEventValues(db::Connection& c);
    void readFamilyEvents(db::Connection& c);
    void numberFamilies(db::Connection& c);
    // The citations of `table` by owner; where `ofMainName` is given, the
    // person's citations of its main name (NAME_CITED) go there instead.
    ById<std::vector<Citation>> loadCitations(db::Connection& c, const char* table, const char* owner, const char* key,
                                              ById<std::vector<Citation>>* ofMainName = nullptr);
    ById<std::vector<qint64>> loadDocLinks(const char* table, const char* owner, const char* key);

    db::Connection& c_;
    const ExportOptions& o_;
    std::shared_ptr<GedcomShared> l_;
    const int threads_;
};

} // namespace kl::exchange::gedcomout
