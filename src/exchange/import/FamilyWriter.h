#pragma once

#include "exchange/import/ImportPart.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace kl::gedcom {

class CitationWriter;
class ImportLookups;
class MediaCopier;
class PersonWriter;
class RecordBatches;
class RecordKeys;

// The families the import writes: the family row, its children and the
// couple's events.
class FamilyWriter : public ImportPart {
public:
    FamilyWriter(ImportRunState& run, const RecordKeys& keys, ImportLookups& lookups, CitationWriter& citations, MediaCopier& media,
                 RecordBatches& batches, const PersonWriter& persons);

    void writeFamilies();
    // The couples' families, taken out once the run has written everything.
    std::shared_ptr<void> takeLookups();

private:
    std::vector<int> writeOrder() const;
    void writeFamily(TFAM& fam, int famIndex);
    void writeFamilyChildren(const TFAM& fam, int famIndex, qint64 famId, qint64 husb, qint64 wife);
    void addFamilyNotes(qint64 famId, const QString& notes);

    const RecordKeys& keys_;
    ImportLookups& lookups_;
    CitationWriter& citations_;
    MediaCopier& media_;
    RecordBatches& batches_;
    // The family rows still waiting, by key: a later line of the file sets
    // their marriage and divorce in place.
    QHash<qint64, PendingRow>& pendingFamilies_;
    const QHash<qint64, qint64>& birthEvent_;
    const QHash<qint64, qint64>& adoptionEvent_;
    QHash<QString, qint64> familyOfCouple_;
    QSet<QString> oneSidedCouples_; // the one-partner couples whose events a family of this run holds
};

} // namespace kl::gedcom
