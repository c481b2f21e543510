#pragma once

#include "common/strings/LocRes.h"
#include "reports/builders/SourceCitations.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace kl {

struct ReportContext;
class ReportFile;

// What the shared blocks of the citing cards read of their card.
struct CardState {
    const ReportContext& context;
    ReportFile& file;
    CitedSources& cited;
    bool citations; // the card's citation switch
    int recordId;
};

// How one card writes its documents section.
struct CardDocsForm {
    QString documentSql;          // one "?" for the record id
    QString thumbnailName;        // "%1_%2_%3" filled with project, record and document ids
    LocRes nameHeader;            // the name column's header in the table form
    std::vector<std::pair<LocRes, const char*>> columns; // further table columns
    QString cellOpening;          // the table form's cell opening
    bool personList = false;      // the person card's list form (one paragraph of parts, a note paragraph)
    QString labelEnding;          // list form: after the file name and album labels
    bool brAfter = false;         // one more "<br>" after the section
    QString heading = QStringLiteral("<H3 ALIGN=\"LEFT\">%1:</H3>");
    QVariant documentParam;       // bound instead of the record id when set
};

CardDocsForm familyDocsForm();
CardDocsForm eventDocsForm();
CardDocsForm personDocsForm();
// The documents of a place and every place below it; `subtreeIds` is the
// JSON array of their ids.
CardDocsForm placeDocsForm(const QString& subtreeIds);

// The documents: 1 a gallery of thumbnails five to a row, 2 a table, 3 a list,
// each document followed by its citations while the switch is on.
void writeCardDocs(CardState& card, const CardDocsForm& form, int flag);
// The record's own references to sources, for a flag above 0.
void writeCardSour(CardState& card, const QString& headingOpening, const QString& citationSql, int flag);

} // namespace kl
