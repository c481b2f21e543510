/*
 * Frames one record card and writes the note block that cards can share. The CardRun constructor
 * opens the file, writes its beginning and sets the citation switch; section writers then work
 * through state, and finish() adds the source list and ends the file, so it is called last.
 */
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/cards/Cards.h"

namespace kl {

CardRun::CardRun(const ReportContext& context, const ReportRequest& request, ReportSections& sections,
                 const QString& title)
    : file(context, QString::fromLatin1(findReportKind(request.code)->prefix))
    , state{context, file, cited, true, request.recordId}
{
    // The kind is used without a null test here and for the prefix above, so request.code must be
    // a known one.
    const ReportKind& kind = *findReportKind(request.code);
    beginReport(file, kind, request, sections, title.isEmpty() ? context.text(kind.title) : title);
    state.citations = citationSwitch(sections);
}

QString CardRun::finish()
{
    if (state.citations && !cited.isEmpty())
        writeClosingSourceList(state.context, file, cited, SourceListForm::Card);
    return file.finish();
}

void writeRecordNote(CardState& card, const QString& notesSql, int flag, bool nullOnly)
{
    if (flag != 1)
        return;
    ReportQuery q(*card.context.project, notesSql);
    q.run({{{}, card.recordId}});
    const QString notes = q.text("NOTES");
    // With nullOnly an empty note that is not null still gets its heading.
    if (nullOnly ? q.isNull("NOTES") : notes.isEmpty())
        return;
    writeNoteBlock(card, notes);
}

void writeNoteBlock(CardState& card, const QString& notes)
{
    card.file.line(QStringLiteral("<h3 align=\"left\">") + card.context.text(LocRes::sNote) + QStringLiteral(":</h3>"));
    card.file.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
}

} // namespace kl
