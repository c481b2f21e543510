/*
 * Turns citation rows into numbered footnotes and closes a report with the list of the sources
 * they cite. Both halves share one CitedSources list: FormatSourCitation looks a source up there
 * or appends it, and writeClosingSourceList later walks the same list in the same order, so
 * footnote [2] and entry 2 mean the same source. The closing list must therefore come after the
 * citation paragraphs of the report. Stored addresses go through pageLink, which decides between a
 * link and plain text.
 */
#include "reports/builders/SourceCitations.h"

#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"

namespace kl {

QString pageLink(const QString& address, const QString& title, bool spaceBeforeClose)
{
    if (!isPageLink(address))
        return h(address);
    // One arg() call fills all four markers in a single pass, so a sequence such as %20 in an
    // address is kept and not taken for a marker.
    return QStringLiteral("<a href=\"%1\" target=\"_blank\" title=\"%2\"%3>%4</a>")
        .arg(h(address), h(title), spaceBeforeClose ? QStringLiteral(" ") : QString(), h(address));
}

void FormatSourCitation(const ReportContext& context, CitedSources& citedSources, const ReportQuery& citationRow,
                        int& number, QString& text)
{
    const QString sourId = citationRow.text("SOUR_ID");
    number = static_cast<int>(citedSources.indexOf(sourId));
    // With sources 7 and 3 already cited, a row of source 3 gets position 1; a row of source 9 is
    // appended and gets position 2.
    if (number < 0) {
        citedSources.append(sourId);
        number = static_cast<int>(citedSources.size()) - 1;
    }
    const QString media = citationRow.text("MEDIA_TYPE");
    const QString page = citationRow.html("PAGE");
    const QString sourText = citationRow.text("SOUR_TEXT");
    const bool present = !sourText.trimmed().isEmpty();
    const QString textPart = context.text(LocRes::sTextSour) + QStringLiteral(": ") + h(sourText);
    const QString pagePart = context.text(LocRes::sPagePos) + QStringLiteral(": ") + page;
    // The media type decides the labels and the order. Type "0" gives the page and then the text,
    // and names the page even when it is empty; type "1" puts the page through pageLink instead of
    // labelling it.
    if (media == QLatin1String("0")) {
        text = present ? QString(pagePart + QStringLiteral(", ") + textPart) : pagePart;
    } else if (media == QLatin1String("1")) {
        const QString link = pageLink(citationRow.text("PAGE"), context.text(LocRes::sOpenLink));
        text = present ? QString(link + QStringLiteral(", ") + textPart) : link;
    } else if (media == QLatin1String("2") || media == QLatin1String("3")) {
        // A story or a source without pages names no page, unless its
        // citation has one (imported ones do): that is not left out.
        QStringList parts;
        if (!citationRow.text("PAGE").trimmed().isEmpty())
            parts << pagePart;
        if (present)
            parts << textPart;
        text = parts.join(QStringLiteral(", "));
    } else {
        // Here the page label depends on the source text: the long label when there is a text, the
        // short one when there is none.
        text = present ? QString(pagePart + QStringLiteral(", ") + textPart)
                       : QString(context.text(LocRes::sPagePosShort) + QStringLiteral(": ") + page);
    }
}

void writeCitationParagraphs(const ReportContext& context, ReportFile& file, CitedSources& citedSources,
                             ReportQuery& citations, int id)
{
    citations.run({{{}, id}});
    for (; citations.hasRow(); citations.next()) {
        int number = 0;
        QString text;
        FormatSourCitation(context, citedSources, citations, number, text);
        // The text goes in last, so a percent sign in it meets no further arg() call.
        file.line(QStringLiteral("<p><small>[%1]. %2</small></p>").arg(number + 1).arg(text));
    }
}

void writeClosingSourceList(const ReportContext& context, ReportFile& file, const CitedSources& citedSources,
                            SourceListForm form)
{
    file.line(QStringLiteral("<br>"));
    file.line(QStringLiteral("<hr>"));
    file.line(QStringLiteral("<p><b>%1:</b></p>").arg(context.text(LocRes::sSours)));
    file.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
    // Prepared once and run again for each source. The trim test matters because SQLite casts a
    // blank text to 0, which would give a source without a type the name of entry 0.
    ReportQuery sour(*context.project,
                     QStringLiteral("SELECT S.SOUR_NAME, S.MEDIA_TYPE, S.ABBR, S.AUTH, S.AGNC, S.PUBL, S.CALL_NUMBER, "
                                    "S.REPO_ID, S.LINK, S.NOTES, R.REPO_NAME, "
                                    "(SELECT DV.DICT_VALUE FROM DICT_VAL AS DV WHERE DV.DICT_TYPE = 16 AND "
                                    "DV.DICT_ID = CAST(S.MEDIA_TYPE AS INTEGER) AND trim(S.MEDIA_TYPE) <> '' "
                                    "ORDER BY DV.SORT_NO LIMIT 1) AS MEDIA_TEXT "
                                    "FROM SOUR AS S LEFT OUTER JOIN REPO AS R ON S.REPO_ID = R.REPO_ID "
                                    "WHERE S.SOUR_ID = ?"));
    int n = 0;
    for (const QString& id : citedSources) {
        ++n;
        // A source whose record is gone still gets its table row, with empty values, so the
        // numbers after it keep matching the footnotes.
        sour.run({{{}, id.toLongLong()}});
        const QString media = sour.text("MEDIA_TYPE");
        const QString mediaText = sour.isNull("MEDIA_TYPE") ? QString() : sour.html("MEDIA_TEXT");
        QString details;
        // A book names its bibliographic fields; so does a source of no kind
        // of ours (another program's), with its web address when it has one.
        const bool book = media == QLatin1String("0");
        // Type "3", an empty type and a null one count as no kind as well.
        const bool noKind = !book && media != QLatin1String("1") && media != QLatin1String("2");
        if (book || noKind) {
            auto add = [&](const char* column, LocRes label) {
                const QString v = sour.text(column);
                if (!v.isEmpty())
                    details += QStringLiteral("%1: %2, ").arg(context.text(label), h(v));
            };
            add("ABBR", LocRes::sAbbreviation);
            add("AUTH", LocRes::sAuthor);
            add("AGNC", LocRes::sAgency);
            add("PUBL", LocRes::sPublication);
            add("CALL_NUMBER", LocRes::sCallNumber);
            // A book shows its repository even when that has no name; a source of no kind shows it
            // only with a name.
            if (sour.integer("REPO_ID") > 0 && (book || !sour.text("REPO_NAME").isEmpty()))
                details += QStringLiteral("%1: %2, ").arg(context.text(LocRes::sRepo), sour.html("REPO_NAME"));
            if (noKind && !sour.text("LINK").trimmed().isEmpty())
                details += context.text(LocRes::sPageSour) + QStringLiteral(": ")
                    + pageLink(sour.text("LINK"), context.text(LocRes::sOpenLink), form == SourceListForm::PersonCard)
                    + QStringLiteral(", ");
        } else if (media == QLatin1String("1")) {
            const QString link = sour.text("LINK");
            if (!link.isEmpty())
                details = context.text(LocRes::sPageSour) + QStringLiteral(": ")
                    + pageLink(link, context.text(LocRes::sOpenLink), form == SourceListForm::PersonCard);
        } else if (media == QLatin1String("2")) {
            const QString auth = sour.text("AUTH");
            if (!auth.isEmpty())
                details = context.text(LocRes::sAuthor) + QStringLiteral(": ") + h(auth);
        }
        file.line(QStringLiteral("<tr>"));
        file.line(QStringLiteral("<td valign=\"top\">%1.</td>").arg(n));
        // The notes go to notesHtml as stored, while the name, the type and the details are
        // escaped before they are joined here.
        file.line(QStringLiteral("<td valign=\"top\" align=\"left\">") + sour.html("SOUR_NAME") + QLatin1Char(' ')
                  + context.text(LocRes::sType) + QStringLiteral(": ") + mediaText + QStringLiteral(", ") + details
                  + QLatin1Char(' ') + notesHtml(sour.text("NOTES")) + QStringLiteral("</td>"));
        file.line(QStringLiteral("</tr>"));
    }
    file.line(QStringLiteral("</table>"));
}

} // namespace kl
