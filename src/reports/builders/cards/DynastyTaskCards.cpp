// The family line card and the research task card.
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/cards/Cards.h"

namespace kl {

// Builds two HTML cards, one for a family line and one for a task, from a single database row
// found by record id. Both open a CardRun, write lines into its file and return what its finish()
// gives. The family line card writes its title and saves the coat of arms first, then walks the
// section list, so the order of that list is the order of the blocks on the page. The task card
// has a fixed layout and works on a request whose section list is emptied.
QString CreateDynastyReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    CardRun run(context, request, sections);
    ReportFile& f = run.file;
    // This one row feeds the title, the picture and the field table. The row callback further down
    // reads q again, so q has to stay on this row until the loop has ended.
    ReportQuery q(*context.project, QStringLiteral("SELECT * FROM DYNASTY WHERE DYNASTY_ID = ?"));
    q.run({{{}, request.recordId}});
    // Kept as plain text because it is used twice: through h() in the title, and unescaped in the
    // picture's description.
    const QString name = q.text("DYNASTY_NAME");
    f.line(QStringLiteral("<h2 align=\"center\">") + h(name) + QStringLiteral("</h2>"));
    f.line(QStringLiteral("<br>"));
    // The coat of arms is saved whatever the sections show.
    const int id = q.integer("DYNASTY_ID");
    // Saving before the loop means the work is done once, even if the list holds several HEAD rows
    // or none. The picture callback below only turns the saved result into a line of HTML.
    const SavedPicture arms = saveRecordPicture(context, QStringLiteral("GERB"), id, q.blob("GERB_IMAGE"),
                                                BuiltInPicture::Gerb,
                                                QStringLiteral("the family line \"%1\" (%2)").arg(name).arg(id));
    const QString inner = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");
    const QString innerEnd = QStringLiteral("</table>");
    for (const ReportSection& row : sections) {
        const int flag = row.flag();
        // Flags 1 to 3 choose a layout, and a HEAD row with another flag writes nothing. Flag 1
        // puts the fields left (70%) and the picture right (30%), flag 2 swaps them, and flag 3
        // gives the fields the full width.
        if (row.SEC_CODE == QLatin1String("HEAD") && flag >= 1 && flag <= 3) {
            HeadLayout layout;
            // A layout lists the page pieces in writing order, with {ROWS} and {PICTURE} standing
            // for the output of the two callbacks passed below. The flag 3 list has no {PICTURE},
            // so the coat of arms gets no place there.
            if (flag == 1)
                layout = {QStringLiteral("<table border=\"0\" width=\"100%\"><tr><td width=\"70%\" valign=\"top\">"),
                          inner, QStringLiteral("{ROWS}"), innerEnd,
                          QStringLiteral("</td><td width=\"30%\" valign=\"top\">"), QStringLiteral("{PICTURE}"),
                          QStringLiteral("</td></tr></table>")};
            else if (flag == 2)
                layout = {QStringLiteral("<table border=\"0\" width=\"100%\"><tr><td width=\"30%\" valign=\"top\">"),
                          QStringLiteral("{PICTURE}"), QStringLiteral("</td>"),
                          QStringLiteral("<td width=\"70%\" valign=\"top\">"), inner, QStringLiteral("{ROWS}"),
                          innerEnd, QStringLiteral("</td></tr></table>")};
            else
                layout = {QStringLiteral("<table border=\"0\" width=\"100%\"><tr><td width=\"100%\" valign=\"top\">"),
                          inner, QStringLiteral("{ROWS}"), innerEnd, QStringLiteral("</td></tr></table>")};
            // Both callbacks capture local variables by reference, so they are only valid while
            // this call runs.
            writeHeadLayout(
                f, layout,
                [&] {
                    // The number comes from the request and not from the row that was read. It is
                    // a plain integer, so it needs no h().
                    f.line(QStringLiteral("<tr><td class=\"st2\" width=\"40%\">") + context.text(LocRes::sRecordId)
                           + QStringLiteral(":</td><td class=\"st2\">") + QString::number(request.recordId)
                           + QStringLiteral("</td></tr>"));
                    // Pairs a label with its column, in display order. A further text column of
                    // DYNASTY needs only another pair here, because the query selects the whole
                    // row.
                    const std::pair<LocRes, const char*> rows[] = {{LocRes::sGenusName, "DYNASTY_NAME"},
                                                                   {LocRes::sMenSurname, "DYN_MEN_NAME"},
                                                                   {LocRes::sWomanSurname, "DYN_MISS_NAME"}};
                    for (const auto& [label, column] : rows)
                        f.line(QStringLiteral("<tr><td class=\"st2\" width=\"40%\">") + context.text(label)
                               + QStringLiteral(":</td><td class=\"st2\" width=\"60%\">") + h(q.text(column))
                               + QStringLiteral("</td></tr>"));
                },
                [&] { return cardPictureLine(arms, 150, context.text(LocRes::sCoatArms)); });
        } else if (row.SEC_CODE == QLatin1String("NOTE")) {
            // The note is read by its own query, which has one placeholder for the record id. The
            // flag is passed on unchecked, so the 1 to 3 test of the HEAD branch does not apply
            // here.
            writeRecordNote(run.state, QStringLiteral("SELECT NOTES FROM DYNASTY WHERE DYNASTY_ID = ?"), flag);
        }
    }
    return run.finish();
}

// Reads the task row by id and writes it as one label and value table, followed by the description
// in a paragraph of its own.
QString CreateTaskReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    // The task card has no sections: whatever list it is given changes nothing.
    ReportRequest plain = request;
    // Only the copy is emptied, so the caller's request stays as it was. The copy is declared
    // before run and therefore outlives it, which matters if run holds on to a reference.
    plain.sections.clear();
    CardRun run(context, plain, sections);
    ReportFile& f = run.file;
    ReportQuery q(*context.project, QStringLiteral("SELECT * FROM TASK WHERE TASK_ID = ?"));
    q.run({{{}, request.recordId}});
    f.line(QStringLiteral("  <br>"));
    f.line(QStringLiteral("  <table class=\"st1\" border=\"0\" width=\"100%\">"));
    // The values are read here, all at once, and the order of the pairs is the order of the table
    // rows. They must be ready for HTML at this point, which is why the subject goes through
    // q.html(). Priority, status, completion and category are shown as their stored numbers,
    // without a lookup of a name.
    const std::pair<LocRes, QString> rows[] = {
        {LocRes::sRecordId, q.number("TASK_ID")},
        {LocRes::sCreateDate, dateTimeText(context, q.text("CREATE_DATE"))},
        {LocRes::sPriority, q.number("PRIORITY")},
        {LocRes::sSubject, q.html("SUBJECT")},
        {LocRes::sStatus, q.number("STATUS")},
        {LocRes::sComplete, q.number("COMPLETED")},
        {LocRes::sDateStart, dateTimeText(context, q.text("START_DATE"))},
        {LocRes::sDueDate, dateTimeText(context, q.text("DUE_DATE"))},
        {LocRes::sCompleteDate, dateTimeText(context, q.text("DATE_COMPLETED"))},
        {LocRes::sCategory, q.number("CATEGORY")},
    };
    // The third argument is the indent, four spaces, one step deeper than the two spaces before
    // the table tag.
    for (const auto& [label, value] : rows)
        f.line(cardRow(context.text(label), value, QStringLiteral("    ")));
    f.line(QStringLiteral("  </table>"));
    // The description keeps its line breaks as they are.
    f.line(QStringLiteral("  <p>") + context.text(LocRes::sNote) + QStringLiteral(":</p><p>") + q.html("DESCRIPTION")
           + QStringLiteral("</p>"));
    return run.finish();
}

} // namespace kl
