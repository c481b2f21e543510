#pragma once

#include "exchange/import/ImportPart.h"

#include <QString>

namespace kl::gedcom {

class ImportLookups;
class RecordKeys;

// The citations the import writes for persons, names, families, events,
// facts and documents.
class CitationWriter : public ImportPart {
public:
    CitationWriter(ImportRunState& run, const RecordKeys& keys, ImportLookups& lookups) : ImportPart(run), keys_(keys), lookups_(lookups) {}

    // `ofMainName`: a person's citation (PERS_SOUR) of its main name.
    void citationRow(const QString& table, const QString& eventCol, qint64 owner, const TSourceCitation& c,
                     const QString& sourText, const QString& notes, bool ofMainName = false);
    // The text a citation quotes from its source, whichever way the file gives it.
    static QString citationText(const TSourceCitation& c);
    void nameCitationRow(qint64 nameId, const TSourceCitation& c);
    // The citations of an event or fact; a certainty written below the
    // event itself goes to those of them that give none.
    void eventCitationRows(const QString& table, qint64 owner, const TEvent& e);

private:
    const RecordKeys& keys_;
    ImportLookups& lookups_;
};

} // namespace kl::gedcom
