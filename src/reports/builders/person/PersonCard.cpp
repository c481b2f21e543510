/*
 * Builds the person card: it opens the report, writes the person's name as a heading, and then
 * runs the section writers in the order of the request's section rows. A PersonCard carries the
 * person's id, dates, life time and citation state to the writers, so these fields must be filled
 * before the loop starts. The list of cited sources comes last, because the writers share the card
 * and can add to it as they go.
 */
#include "reports/builders/person/PersonCard.h"

#include "database/dates/ChronologyEnd.h"
#include "platform/db/Connection.h"
#include "platform/text/Numbers.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"

namespace kl {

QString CreatePersReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    const ReportKind& kind = *findReportKind(QStringLiteral("PERS"));
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    beginReport(file, kind, request, sections, context.text(kind.title));

    PersonCard card{context, file};
    card.persId = request.recordId;
    ReportQuery pers(*context.project, QStringLiteral("SELECT DISPLAY_NAME, BIRTH_DATE_ID, DEAD_DATE_ID, LIFE_TIME "
                                                      "FROM PERS WHERE PERS_ID = ?"));
    pers.run({{{}, request.recordId}});
    card.birthDateId = pers.integer("BIRTH_DATE_ID");
    // The end of life comes from chronologyEnd, not from the row read above, which supplies the
    // birth date id and the name.
    const ChronologyEnd end = chronologyEnd(*context.project, request.recordId);
    card.deadDateId = end.deathDateId;
    card.lifeTime = end.lifeYears;
    file.line(QStringLiteral("<h2 align=\"center\">") + h(pers.text("DISPLAY_NAME")) + QStringLiteral("</h2>"));
    file.line(QStringLiteral("<br>"));

    card.citations = citationSwitch(sections);
    using Section = void (*)(PersonCard&, int);
    static const std::pair<const char*, Section> kSections[] = {
        {"HEAD", &writeHeadSection}, {"FAM", &writeFamilySection}, {"FACT", &writeFactSection},
        {"NOTE", &writeNoteSection}, {"NAME", &writeNameSection},  {"DOCS", &writeDocsSection},
        {"EVEN", &writeEventsSection}, {"SOUR", &writeSourSection},
    };
    // The outer loop runs over the rows, so their order, not that of kSections, is the order on
    // the page. A row whose code is not in the table writes nothing.
    for (const ReportSection& row : sections) {
        for (const auto& [code, write] : kSections) {
            if (row.SEC_CODE == QLatin1String(code)) {
                write(card, row.flag());
                break;
            }
        }
    }
    if (card.citations && !card.cited.isEmpty())
        writeClosingSourceList(context, file, card.cited, SourceListForm::PersonCard);
    return file.finish();
}

} // namespace kl
