// The event type card: the type's options, note, participant roles and
// custom fields.
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/cards/Cards.h"

namespace kl {

namespace {

// Builds the HTML card of one event type. The entry function reads the type's row once, writes the
// title, then walks the section list in order. The options and the note come from that shared row,
// while roles and custom fields are read by queries of their own using the card's record id. For
// options, roles and fields, flag 1 gives a table, flag 2 running text, and other flags nothing.
const QString kHeading = QStringLiteral("<h3 align=\"left\">%1:</h3>");
// Holds only the opening tag, so whoever writes it must also write the closing one.
const QString kTable = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");

// Turns a stored field type code into the words shown to the reader. It searches a small table
// first, then handles the two codes that have fixed words.
QString fieldTypeText(const ReportContext& ctx, const QString& type)
{
    // Codes are compared exactly, including case, so "text" would not match TEXT. Being static,
    // the table is built on the first call only.
    static const std::pair<const char*, LocRes> named[] = {
        {"TEXT", LocRes::sTypeText}, {"MEMO", LocRes::sFieldTypeMemo}, {"BOOL", LocRes::sTypeBool},
        {"INTEGER", LocRes::sTypeInt}, {"PLACE", LocRes::sPlace},     {"DATE", LocRes::sDate},
        {"NUMBER", LocRes::sTypeFloat}, {"DICT", LocRes::sDirectory},
    };
    for (const auto& [code, key] : named)
        if (type == QLatin1String(code))
            return ctx.text(key);
    // URL and EMAIL use fixed words and do not go through ctx.text().
    if (type == QLatin1String("URL"))
        return QStringLiteral("URL");
    if (type == QLatin1String("EMAIL"))
        return QStringLiteral("Email");
    // An unknown code gives an empty string, not an error. In the text form a field named Rank
    // would then appear as "Rank (), ".
    return {};
}

// Writes the type's options from a query the caller has already run. It must not move that query
// on, because the note section and a repeated HEAD section read the same row.
void writeHead(CardState& card, ReportQuery& type, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    f.line(kHeading.arg(ctx.text(LocRes::sTypeOptions)));
    // Both flags become words before the split, so the table and the text form show the same yes
    // or no.
    const QString yesNoSystem = ctx.text(type.boolean("SYSTEM") ? LocRes::sYes : LocRes::sNo);
    const QString yesNoShow = ctx.text(type.boolean("IS_SHOW") ? LocRes::sYes : LocRes::sNo);
    // The table form writes all six rows, even where a value is empty, and returns early. The text
    // form below leaves out an empty category or GEDCOM code.
    if (flag == 1) {
        const std::pair<LocRes, QString> rows[] = {
            {LocRes::sTypeName, type.html("EVEN_TYPE_NAME")}, {LocRes::sCategory, type.html("EVEN_CAT_NAME")},
            {LocRes::sGedcomCode, type.html("GED_CODE")},     {LocRes::sSystemType, yesNoSystem},
            {LocRes::sShowInMenu, yesNoShow},                     {LocRes::sRecordId, type.number("EVEN_TYPE_ID")},
        };
        f.line(kTable);
        for (const auto& [label, value] : rows)
            f.line(cardRow(ctx.text(label), value));
        f.line(QStringLiteral("</table>"));
        return;
    }
    // Writes one label and value in running text. The value is not escaped here, so it must arrive
    // ready for HTML.
    auto item = [&](LocRes label, const QString& value) {
        f.line(QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>") + value
               + QStringLiteral("</em>"));
    };
    // The name gets a paragraph of its own, and the remaining items share the next one.
    f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sTypeName) + QStringLiteral(": </strong><em>")
           + type.html("EVEN_TYPE_NAME") + QStringLiteral("</em></p>"));
    f.line(QStringLiteral("<p>"));
    // The test uses the plain column text, and the escaped form is taken only for output.
    if (!type.text("EVEN_CAT_NAME").isEmpty())
        item(LocRes::sCategory, type.html("EVEN_CAT_NAME"));
    if (!type.text("GED_CODE").isEmpty())
        item(LocRes::sGedcomCode, type.html("GED_CODE"));
    item(LocRes::sSystemType, yesNoSystem);
    item(LocRes::sShowInMenu, yesNoShow);
    item(LocRes::sRecordId, type.number("EVEN_TYPE_ID"));
    f.line(QStringLiteral("</p>"));
}

// Lists the participant roles of the type, with the names for men and women and the largest number
// of members.
void writeMembers(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    // Main roles first: any non-zero IS_MAIN counts as true.
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = "
                                 "? ORDER BY (IS_MAIN <> 0) DESC, MEM_COUNT, EVEN_TYPE_MEM_ID"));
    // Within the main and the other roles, the smaller count comes first and the id settles ties.
    // Roles with IS_MAIN 0, 1 and -1 and counts 1, 2 and 1 come out as -1, 1, 0.
    q.run({{{}, card.recordId}});
    // A type without roles writes neither heading nor table, so this test has to come before the
    // first line of output.
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sMembersEvent)));
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th></tr>")
                   .arg(ctx.text(LocRes::sNameForMen), ctx.text(LocRes::sNameForMiss), ctx.text(LocRes::sMaxNumberMember)));
    }
    for (; q.hasRow(); q.next()) {
        if (flag == 1) {
            // The three values go into a single arg() call on purpose. With chained calls, a role
            // name that contains "%2" would itself be taken as a placeholder by the next call.
            f.line(QStringLiteral("<tr><td class=\"st2\">%1</td><td class=\"st2\">%2</td><td class=\"st2\">%3</td></tr>")
                       .arg(q.html("MEM_NAME_MEN"), q.html("MEM_NAME_MISS"), q.number("MEM_COUNT")));
            continue;
        }
        // Reads the current row of q. An empty name shows as a dash, so the label is not left
        // without a value. The comma separates it from the item that follows.
        auto name = [&](LocRes label, const char* column) {
            const QString v = q.text(column);
            f.line(QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>")
                   + (v.isEmpty() ? QStringLiteral(" - ") : h(v)) + QStringLiteral(", </em>"));
        };
        // In text form each role is a separate paragraph, opened and closed within one pass of the
        // loop.
        f.line(QStringLiteral("<p>"));
        name(LocRes::sNameForMen, "MEM_NAME_MEN");
        name(LocRes::sNameForMiss, "MEM_NAME_MISS");
        f.line(QStringLiteral("<strong>") + ctx.text(LocRes::sMaxNumberMember) + QStringLiteral(": </strong><em>")
               + q.number("MEM_COUNT") + QStringLiteral("</em>"));
        f.line(QStringLiteral("</p>"));
    }
    // Only flag 1 opened a table before the loop, so only flag 1 closes one.
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

// Lists the custom fields defined for the type, in their sort order with the id settling ties.
// Like the roles, it writes nothing at all if there are none.
void writeFields(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project, QStringLiteral("SELECT FIELD_TYPE, FIELD_NAME FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_ID = "
                                               "? ORDER BY SORT_NO, EVEN_TYPE_FIELD_ID"));
    q.run({{{}, card.recordId}});
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sAdditionalFields)));
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr>  <th>%1</th>  <th>%2</th></tr>")
                   .arg(ctx.text(LocRes::sFieldName), ctx.text(LocRes::sFieldType)));
    } else {
        // The text form puts all fields into one paragraph, unlike the roles, so it is opened here
        // and closed after the loop.
        f.line(QStringLiteral("<p>"));
    }
    for (; q.hasRow(); q.next()) {
        const QString name = q.html("FIELD_NAME");
        const QString type = fieldTypeText(ctx, q.text("FIELD_TYPE"));
        // A field named Rank whose type text is Text becomes a two-cell row for flag 1 and "Rank
        // (Text), " for flag 2.
        if (flag == 1)
            f.line(QStringLiteral("<tr><td class=\"st2\">%1</td><td class=\"st2\">%2</td></tr>").arg(name, type));
        else
            f.line(QStringLiteral("<em>%1 (%2), </em>").arg(name, type));
    }
    // Closes whichever element was opened before the loop, so the two choices must stay in step.
    f.line(flag == 1 ? QStringLiteral("</table>") : QStringLiteral("</p>"));
}

} // namespace

// Reads the type, writes its name as the title and then the listed sections in order. Codes other
// than the four tested here are skipped.
QString CreateEventTypeReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    CardRun run(context, request, sections);
    CardState& card = run.state;
    // The inner join means that a type whose category row does not exist is not found. The notes
    // are selected here too, which spares the NOTE section a query of its own.
    ReportQuery type(*context.project,
                     QStringLiteral("SELECT ET.EVEN_TYPE_ID, EC.EVEN_CAT_NAME, ET.EVEN_TYPE_NAME, ET.NOTES, ET.SYSTEM, "
                                    "ET.IS_SHOW, ET.GED_CODE FROM EVEN_TYPE AS ET INNER JOIN EVEN_CAT AS EC ON "
                                    "ET.EVEN_CAT_ID = EC.EVEN_CAT_ID WHERE ET.EVEN_TYPE_ID = ?"));
    type.run({{{}, request.recordId}});
    run.file.line(QStringLiteral("<h2 align=\"center\">") + type.html("EVEN_TYPE_NAME") + QStringLiteral("</h2>"));
    run.file.line(QStringLiteral("<br>"));
    for (const ReportSection& row : sections) {
        const int flag = row.flag();
        if (row.SEC_CODE == QLatin1String("HEAD")) {
            writeHead(card, type, flag);
        } else if (row.SEC_CODE == QLatin1String("NOTE")) {
            // The note has a single form, so only flag 1 shows it, and an empty note writes
            // nothing.
            const QString notes = type.text("NOTES");
            if (flag == 1 && !notes.isEmpty())
                writeNoteBlock(card, notes);
        } else if (row.SEC_CODE == QLatin1String("MEMBER")) {
            writeMembers(card, flag);
        } else if (row.SEC_CODE == QLatin1String("ADDFIELD")) {
            writeFields(card, flag);
        }
    }
    return run.finish();
}

} // namespace kl
