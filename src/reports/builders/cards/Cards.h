#pragma once

#include "reports/builders/CardBlocks.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportKinds.h"

namespace kl {

struct ReportContext;
namespace db {
class Connection;
}

// The record cards, one module each.
QString CreateFamReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateEventReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateDocReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateEventTypeReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateSourReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateRepoReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateRewardReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateCemeteryReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateChurchReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreatePlaceReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateDynastyReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);
QString CreateTaskReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

// The ids of a place and of every place below it, depth first, children by
// PLACE_ID, each place once even when the stored parents loop.
QList<int> GetPlaceSubtreeIds(db::Connection& connection, int placeId);

// One card build: the file with its frame for the request's code (the title
// from the kind), the cited-source list and the citation switch.
class CardRun {
public:
    CardRun(const ReportContext& context, const ReportRequest& request, ReportSections& sections,
            const QString& title = {});
    ReportFile file;
    CitedSources cited;
    CardState state;
    // The closing list of cited sources while the switch is on, then the end.
    QString finish();
};

// The "Note:" heading and the note as a paragraph.
void writeNoteBlock(CardState& card, const QString& notes);
// The note of the card's record: for flag 1, when the note is not empty (or,
// with `nullOnly`, not null), a heading and the note as a paragraph.
void writeRecordNote(CardState& card, const QString& notesSql, int flag, bool nullOnly = false);

} // namespace kl
