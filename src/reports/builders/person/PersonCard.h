#pragma once

#include "reports/builders/ReportKinds.h"
#include "reports/builders/SourceCitations.h"

namespace kl {

struct ReportContext;
class ReportFile;

// The person card ("PERS"): the frame, the section loop and the closing list.
QString CreatePersReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections);

// What the card's sections share for one build.
struct PersonCard {
    PersonCard(const ReportContext& c, ReportFile& f)
        : context(c)
        , file(f)
    {
    }
    const ReportContext& context;
    ReportFile& file;
    int persId = 0;
    CitedSources cited;
    bool citations = true; // the citation switch
    int birthDateId = 0;
    int deadDateId = 0;
    int lifeTime = 0; // LIFE_TIME rounded to whole years
};

// The sections, one file each; `flag` is the section row's view flag.
void writeHeadSection(PersonCard& card, int flag);
void writeNameSection(PersonCard& card, int flag);
void writeNoteSection(PersonCard& card, int flag);
void writeFactSection(PersonCard& card, int flag);
void writeFamilySection(PersonCard& card, int flag);
void writePartnersAndChildren(PersonCard& card, int form);
void writeEventsSection(PersonCard& card, int flag);
void writeDocsSection(PersonCard& card, int flag);
void writeSourSection(PersonCard& card, int flag);

} // namespace kl
