// The biography note and the personal facts by category.
#include "database/datasets/DatasetTexts.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/SourceCitations.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

// Writes two parts of the person card: the biography text and the list of personal facts grouped
// by category. The biography is skipped when it is empty. For the facts, one query delivers the
// rows sorted by category, and factValue turns each row into HTML according to its column type,
// looking up dates and places by id. The section writer starts a new group when the category name
// changes, as table rows with flag 1 or as paragraphs with flag 2.
void writeNoteSection(PersonCard& card, int flag)
{
    if (flag != 1)
        return;
    ReportQuery q(*card.context.project, QStringLiteral("SELECT NOTES FROM PERS WHERE PERS_ID = ?"));
    q.run({{{}, card.persId}});
    const QString notes = q.text("NOTES");
    if (notes.isEmpty())
        return;
    card.file.line(QStringLiteral("<h3 align=\"left\">") + card.context.text(LocRes::sBiography)
                   + QStringLiteral(":</h3>"));
    card.file.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
}

namespace {

// The shown value of a fact; false when the fact is left out.
bool factValue(const ReportContext& ctx, const ReportQuery& fact, ReportQuery& date, ReportQuery& place,
               QString& value, bool& link)
{
    // Set at once, so that the flag is defined on each way out, including the ones that return
    // false.
    link = false;
    const QString type = fact.text("COLUMN_TYPE");
    if (type == QLatin1String("BOOL")) {
        // The number 1 means yes; other values count as no.
        value = ctx.text(fact.integer("VALUE_NUMBER") == 1 ? LocRes::sYes : LocRes::sNo);
    } else if (type == QLatin1String("DATE") || type == QLatin1String("PLACE")) {
        // For these two types VALUE_NUMBER holds the id of a row in DATES or PLACE, not a value to
        // show. An id of 0 or below, or one without a row, leaves the fact out.
        const int id = fact.integer("VALUE_NUMBER");
        if (id <= 0)
            return false;
        // The two lookup queries belong to the caller and are run again for each fact, which saves
        // building them per row.
        ReportQuery& lookup = type == QLatin1String("DATE") ? date : place;
        lookup.run({{{}, id}});
        if (!lookup.hasRow())
            return false;
        value = h(lookup.text(type == QLatin1String("DATE") ? "DATE_STR" : "PLACE_NAME"));
    } else if (type == QLatin1String("MEMO")) {
        value = h(fact.text("VALUE_MEMO"));
    } else if (type == QLatin1String("INTEGER")) {
        value = fact.number("VALUE_NUMBER");
    } else if (type == QLatin1String("URL") || type == QLatin1String("EMAIL")) {
        link = true;
        // The result is already HTML and must not go through h() again; the raw text is handed
        // over for the same reason.
        value = factLinkHtml(ctx, type, fact.text("VALUE_TEXT"));
    } else {
        // TEXT and column types not named above all end here and show VALUE_TEXT.
        value = h(fact.text("VALUE_TEXT"));
    }
    return true;
}

} // namespace

void writeFactSection(PersonCard& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    // Written before the facts are read, so the heading appears even for a person without facts.
    f.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(LocRes::sPersonalData) + QStringLiteral(":</H3>"));
    // Sorting by category first is what makes the grouping work: a group starts when the name
    // differs from the row before, so scattered rows would repeat headings.
    ReportQuery facts(*ctx.project,
                      QStringLiteral("SELECT FT.FACT_TYPE_NAME, FT.COLUMN_TYPE, FTC.FACT_TYPE_CAT_NAME AS CATEGORY_NAME, "
                                     "PF.VALUE_TEXT, PF.VALUE_NUMBER, PF.VALUE_MEMO FROM (PERS_FACT AS PF INNER JOIN "
                                     "FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID) INNER JOIN FACT_TYPE_CAT AS "
                                     "FTC ON FT.FACT_TYPE_CAT_ID = FTC.FACT_TYPE_CAT_ID WHERE PF.PERS_ID = ? "
                                     "ORDER BY FTC.SORT_NO, FT.SORT_NO, PF.PERS_FACT_ID"));
    ReportQuery date(*ctx.project, QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"));
    ReportQuery place(*ctx.project, QStringLiteral("SELECT %1 AS PLACE_NAME FROM PLACE WHERE PLACE_ID = ?")
                                        .arg(datasets::placeNameExpr(QString())));
    facts.run({{{}, card.persId}});
    // A marker for "no category yet". It makes the first row start a group, provided that no
    // category bears this name.
    QString previous = QStringLiteral("-----");
    if (flag == 1) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        for (; facts.hasRow(); facts.next()) {
            const QString category = facts.text("CATEGORY_NAME");
            // The category line comes before the value is checked, so it is shown even if all
            // facts under it are then left out.
            if (category != previous) {
                f.line(QStringLiteral("<tr><td class=\"st2\" width=\"100%\" colspan=\"2\" bgColor=#e6e6e6><b>")
                       + h(category) + QStringLiteral("</b></td></tr>"));
                previous = category;
            }
            QString value;
            bool link = false;
            if (!factValue(ctx, facts, date, place, value, link))
                continue;
            const QString name = h(facts.text("FACT_TYPE_NAME"));
            // Both branches give the same two cells; a link is merely written on two lines of the
            // file.
            if (link) {
                f.line(QStringLiteral("<tr><td class=\"st2\" width=\"40%\">") + name + QStringLiteral(":</td>"));
                f.line(QStringLiteral("<td class=\"st2\" width=\"60%\">") + value + QStringLiteral("</td></tr>"));
            } else {
                f.line(QStringLiteral("<tr><td class=\"st2\" width=\"40%\">") + name
                       + QStringLiteral(":</td><td class=\"st2\" width=\"60%\">") + value
                       + QStringLiteral("</td></tr>"));
            }
        }
        f.line(QStringLiteral("</table>"));
        return;
    }
    // Collects the facts of the current category, which are written as one paragraph when the
    // category ends.
    QString buffer;
    for (; facts.hasRow(); facts.next()) {
        const QString category = facts.text("CATEGORY_NAME");
        if (category != previous) {
            // With categories A, A, B the first row finds the marker and writes nothing, the third
            // writes the paragraph of A and clears the buffer, and the line after the loop writes
            // B. Without this test an empty paragraph would precede the first category.
            if (previous != QLatin1String("-----")) {
                f.line(QStringLiteral("<p>") + buffer + QStringLiteral("</p>"));
                buffer.clear();
            }
            previous = category;
            f.line(QStringLiteral("<p><strong>") + h(category) + QStringLiteral("</strong></p>"));
        }
        QString value;
        bool link = false;
        if (!factValue(ctx, facts, date, place, value, link))
            continue;
        buffer += QStringLiteral("<strong>") + h(facts.text("FACT_TYPE_NAME")) + QStringLiteral(": </strong><em>")
            + value + QStringLiteral(", </em>");
    }
    // The last category has no following change to trigger its output, so it is written here. With
    // no facts this gives an empty paragraph.
    f.line(QStringLiteral("<p>") + buffer + QStringLiteral("</p>"));
}

} // namespace kl
