// The place card: the place's options and picture, its earlier names, the
// events and documents of the place and every place below it, its note and
// references to sources.
#include "common/strings/FormatText.h"
#include "common/utils/ValueText.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/db/Connection.h"
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/cards/Cards.h"

#include <QHash>
#include <optional>
#include <QSet>

namespace kl {

namespace {

// Builds the HTML card of one place. CreatePlaceReport writes the title, then goes through the
// requested sections in their given order and picks a writer by section code, with a flag choosing
// the form. The writers share one CardState, so they add to the same file and pass the same cited
// sources on to the citation formatting. Events and documents cover the place and those below it,
// so they also share one list of subtree ids, built when first needed. Event citations come from a
// second query that is read in step with the events.
const QString kHeading = QStringLiteral("<h3 align=\"left\">%1:</h3>");
const QString kTable = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");

// Citations of many records from one query ordered by OWNER_ID: each
// record's rows are written when asked for in ascending id order.
class CitationCursor {
public:
    // The SQL needs one parameter, the JSON array of place ids, and must return OWNER_ID in
    // ascending order.
    CitationCursor(CardState& card, const QString& sql, const QString& subtree)
        : card_(card)
        , query_(*card.context.project, sql)
    {
        // Running the query leaves it on its first row, which has() examines before any call to
        // next().
        query_.run({{{}, subtree}});
    }
    // True when the record has citations.
    bool has(int ownerId)
    {
        // Rows of lower owners are dropped for good, so ids must not go down between calls. With
        // owners 4, 4 and 9, has(7) skips both 4s, stops on 9 and returns false; has(9) is then
        // true, and has(4) would now be false.
        while (query_.hasRow() && query_.integer("OWNER_ID") < ownerId)
            query_.next();
        return query_.hasRow() && query_.integer("OWNER_ID") == ownerId;
    }
    // Uses up the record's rows, so has() returns false for the same id afterwards. A caller that
    // needs the answer later must keep it from before this call.
    void write(int ownerId)
    {
        // has() is asked again after each step, which ends the loop at the next owner's first row
        // and leaves that row for the next record.
        for (; has(ownerId); query_.next()) {
            int number = 0;
            QString text;
            FormatSourCitation(card_.context, card_.cited, query_, number, text);
            // The formatter's number is printed one higher, so 0 appears as [1]. The text is put
            // in last, so a percent sign followed by a digit inside it is not taken for a
            // placeholder.
            card_.file.line(QStringLiteral("<p><small>[%1]. %2</small></p>").arg(number + 1).arg(text));
        }
    }

private:
    // Held by reference: the CardState must outlive the cursor.
    CardState& card_;
    ReportQuery query_;
};

struct PlaceCard {
    CardState& card;
    QString subtree; // JSON array of the subtree's ids, made by the first section that needs it
    // Returns the ids in a form that json_each can unpack from a single bound parameter, so the
    // SQL stays the same for any number of places. Ids 5, 8 and 9 become "[5,8,9]".
    const QString& subtreeIds()
    {
        // An empty string means "not built yet". The built text cannot be empty, because it has
        // its brackets and at least the place's own id, so the tree is walked once per card.
        if (subtree.isEmpty()) {
            QStringList ids;
            for (int id : GetPlaceSubtreeIds(*card.context.project, card.recordId))
                ids << QString::number(id);
            subtree = QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        return subtree;
    }
};

// Flag 1 puts the picture right of the fields, 2 puts it left, and 3 uses the layout with fields
// only. Any other value ends after the heading.
void writeHead(PlaceCard& place, int flag)
{
    CardState& card = place.card;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    f.line(kHeading.arg(ctx.text(LocRes::sPlaceOptions)));
    if (flag < 1 || flag > 3)
        return;
    // The outer join keeps a place that has no type; an inner join would lose its whole row.
    ReportQuery q(*ctx.project, QStringLiteral("SELECT P.PLACE_ID, P.SHORT_NAME, P.LONG_NAME, P.GOOGLE_NAME, P.LATITUDE, "
                                               "P.LONGITUDE, P.IMAGE_FOTO, PT.TYPE_NAME FROM PLACE AS P LEFT OUTER JOIN "
                                               "PLACE_TYPE AS PT ON P.PLACE_TYPE_ID = PT.PLACE_TYPE_ID WHERE P.PLACE_ID = ?"));
    q.run({{{}, card.recordId}});
    // A null coordinate gives an empty value and is not converted, so an unknown position is not
    // shown as a number.
    auto coordinate = [&](const char* column, bool latitude) {
        // Made from a number alone: nothing in it can form markup.
        return q.isNull(column) ? QString() : LatLongToText(latitude, q.real(column), ctx.locale);
    };
    const std::pair<LocRes, QString> rows[] = {
        {LocRes::sShortName, q.html("SHORT_NAME")},     {LocRes::sLongName, q.html("LONG_NAME")},
        {LocRes::sFullPlaceName, q.html("GOOGLE_NAME")}, {LocRes::sType, q.html("TYPE_NAME")},
        {LocRes::sLatitude, coordinate("LATITUDE", true)},  {LocRes::sLongitude, coordinate("LONGITUDE", false)},
        {LocRes::sRecordId, q.number("PLACE_ID")},
    };
    const QString inner = kTable;
    const QString innerEnd = QStringLiteral("</table>");
    const HeadLayout layout = flag == 1 ? headLayoutPictureRight(inner, innerEnd, QString())
        : flag == 2                     ? headLayoutPictureLeft(inner, innerEnd, QString())
                                        : headLayoutFieldsOnly(inner, innerEnd, QString());
    // The layout decides where the two callbacks' output goes: the first writes the field rows
    // itself, the second returns the picture's line. Both capture locals by reference and read the
    // query's current row, so q must not be moved before this call ends.
    writeHeadLayout(
        f, layout,
        [&] {
            for (const auto& [label, value] : rows)
                f.line(cardRow(ctx.text(label), value));
        },
        [&] {
            const int id = q.integer("PLACE_ID");
            const SavedPicture p = saveRecordPicture(ctx, QStringLiteral("PLACE"), id, q.blob("IMAGE_FOTO"),
                                                     BuiltInPicture::Place,
                                                     QStringLiteral("the place \"%1\" (%2)").arg(q.text("GOOGLE_NAME")).arg(id));
            return cardPictureLine(p, 150, q.text("GOOGLE_NAME"));
        });
}

// Flag 1 writes the earlier names as a table, flag 2 as paragraphs, and other flags write nothing.
void writeNames(PlaceCard& place, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    CardState& card = place.card;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project, QStringLiteral("SELECT DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES FROM "
                                               "PLACE_NAME WHERE PLACE_ID = ? ORDER BY PLACE_NAME_ID"));
    q.run({{{}, card.recordId}});
    // Leaving before the heading keeps an empty section out of the card.
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sHistoryName)));
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>")
                   .arg(ctx.text(LocRes::sDateStart), ctx.text(LocRes::sDateEnd), ctx.text(LocRes::sShortName),
                        ctx.text(LocRes::sLongName)));
    }
    for (; q.hasRow(); q.next()) {
        const QString start = dateTimeText(ctx, q.text("DATE_START"));
        const QString end = dateTimeText(ctx, q.text("DATE_END"));
        const QString shortName = q.html("SHORT_NAME");
        const QString longName = q.html("LONG_NAME");
        const QString notes = q.text("NOTES");
        if (flag == 1) {
            // The four values are filled in by one arg call, so percent signs in a name cannot be
            // mistaken for the markers of later values.
            f.line(QStringLiteral("<tr><td class=\"st2\">%1</td><td class=\"st2\">%2</td><td class=\"st2\">%3</td>"
                                  "<td class=\"st2\">%4</td></tr>")
                       .arg(start, end, shortName, longName));
            // The note gets its own row under the name. Its colspan of 4 has to follow the number
            // of header columns.
            if (!notes.isEmpty())
                f.line(QStringLiteral("<tr><td colspan=\"4\" class=\"st2\">") + notesHtml(notes) + QStringLiteral("</td></tr>"));
            continue;
        }
        // With both names the result is "Long (Short)", for example "Saint Petersburg (SPb)". With
        // one of them it is that name alone, without brackets, and with neither it is empty.
        const QString name = !longName.isEmpty() && !shortName.isEmpty()
            ? longName + QStringLiteral(" (") + shortName + QStringLiteral(")")
            : (longName.isEmpty() ? shortName : longName);
        // An open end of the period is shown as "-". The test is on the null column, not on the
        // formatted text.
        f.line(QStringLiteral("<p><strong>")
                   + formatText(ctx.text(LocRes::sPeriodFromTo),
                                {q.isNull("DATE_START") ? QStringLiteral("-") : start,
                                 q.isNull("DATE_END") ? QStringLiteral("-") : end})
                   + QStringLiteral("</strong>: <em>") + name + QStringLiteral("</em></p>"));
        if (!notes.isEmpty())
            f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
        f.line(QStringLiteral("<br>"));
    }
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

// Flag 1 writes a table, flag 2 a block of paragraphs per event, and other flags write nothing.
// Events and citations are two queries over the same places, both in ascending event id; changing
// the order of one breaks the match between them.
void writeEvents(PlaceCard& place, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    CardState& card = place.card;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    const QString subtree = place.subtreeIds();
    // The outer joins keep events that lack a second person, a date or a place name row. The event
    // type is joined with an inner join, so an event whose type is not found is left out.
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, P2.DISPLAY_NAME AS "
                                 "DISPLAY_NAME_2, D.DATE_STR, %1 AS PLACE_NAME, PE.NOTES, PE.RESN, %2 AS RESN_TEXT "
                                 "FROM ((((PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = "
                                 "ET.EVEN_TYPE_ID) LEFT OUTER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID) LEFT OUTER "
                                 "JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID) LEFT OUTER JOIN DATES AS D ON "
                                 "PE.DATE_ID = D.DATE_ID) LEFT OUTER JOIN PLACE AS PL ON PE.PLACE_ID = PL.PLACE_ID "
                                 "WHERE PE.PLACE_ID IN (SELECT value FROM json_each(?)) ORDER BY PE.PERS_EVEN_ID")
                      .arg(datasets::placeNameExpr(QStringLiteral("PL")), dictTextExpr(13, QStringLiteral("PE.RESN"))));
    q.run({{{}, subtree}});
    if (!q.hasRow())
        return;
    // Stays empty when the card is set to print no citations. It is created after the check for
    // events, so the citation query does not run for a place without events.
    std::optional<CitationCursor> citations;
    // The event id is renamed to OWNER_ID because the cursor reads that column. The second sort
    // key keeps the citations of one event in a fixed order.
    if (card.citations)
        citations.emplace(card,
                          QStringLiteral("SELECT PES.PERS_EVEN_ID AS OWNER_ID, PES.SOUR_ID, PES.PAGE, PES.SOUR_TEXT, "
                                         "S.MEDIA_TYPE FROM (PERS_EVEN_SOUR AS PES INNER JOIN SOUR AS S ON PES.SOUR_ID "
                                         "= S.SOUR_ID) INNER JOIN PERS_EVEN AS PE ON PES.PERS_EVEN_ID = "
                                         "PE.PERS_EVEN_ID WHERE PE.PLACE_ID IN (SELECT value FROM json_each(?)) ORDER "
                                         "BY PES.PERS_EVEN_ID, PES.PERS_EVEN_SOUR_ID"),
                          subtree);
    f.line(kHeading.arg(ctx.text(LocRes::sPersEvents)));
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th></tr>")
                   .arg(ctx.text(LocRes::sTypeEven), ctx.text(LocRes::sMemberEvent), ctx.text(LocRes::sDate)));
    }
    // The colspan of 3 matches the three header columns, so notes and citations take the full
    // width below their event.
    const QString cellOpen = QStringLiteral("<tr><td colspan=\"3\" class=\"st2\">");
    for (; q.hasRow(); q.next()) {
        const int id = q.integer("PERS_EVEN_ID");
        const QString first = q.html("DISPLAY_NAME");
        const QString second = q.html("DISPLAY_NAME_2");
        const QString notes = q.text("NOTES");
        // Asked for each event in turn and saved, because writing the citations moves the cursor
        // past them and the closing test further down still needs the answer.
        const bool cited = citations && citations->has(id);
        if (flag == 1) {
            const QString members = second.isEmpty()
                ? first
                : QStringLiteral("%1, %2 %3").arg(first, ctx.text(LocRes::sSecondMember), second);
            f.line(QStringLiteral("<tr><td class=\"st2\">") + q.html("EVEN_TYPE_NAME") + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + members + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + q.html("DATE_STR") + QStringLiteral("</td>"));
            f.line(QStringLiteral("</tr>"));
            // Note and citations share one full-width cell, opened by whichever comes first. An
            // event with neither gets no extra row.
            if (!notes.isEmpty()) {
                f.line(cellOpen);
                f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
            } else if (cited) {
                f.line(cellOpen);
            }
            if (cited)
                citations->write(id);
            // Must test the same condition that opened the cell, or the table's tags would no
            // longer pair up.
            if (!notes.isEmpty() || cited)
                f.line(QStringLiteral("</td></tr>"));
            continue;
        }
        // Returns nothing for an empty value, so its label does not appear alone. The ending
        // carries the closing tag along with the comma, which puts the comma inside the emphasis.
        auto part = [&](LocRes label, const QString& value, const QString& ending) {
            return value.isEmpty() ? QString()
                                   : QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(":</strong><em>")
                    + value + ending;
        };
        // The confidentiality label appears for a RESN above 0; otherwise the string is empty and
        // adds nothing to the paragraph.
        const QString resn = q.integer("RESN") > 0 ? QStringLiteral("<strong>") + ctx.text(LocRes::sConfidentiality)
                + QStringLiteral(":</strong><em>") + q.html("RESN_TEXT") + QStringLiteral("</em>")
                                               : QString();
        f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sTypeEven) + QStringLiteral(":</strong><em>")
               + q.html("EVEN_TYPE_NAME") + QStringLiteral("</em></p>"));
        f.line(QStringLiteral("<p>"));
        if (!first.isEmpty())
            f.line(QStringLiteral("<strong>") + ctx.text(LocRes::sMemberEvent) + QStringLiteral(":</strong><em>") + first
                   + QStringLiteral("</em>"));
        if (!second.isEmpty())
            f.line(QStringLiteral("<strong>") + ctx.text(LocRes::sMemberEvent) + QStringLiteral(" 2:</strong><em>")
                   + second + QStringLiteral("</em>"));
        f.line(QStringLiteral("</p>"));
        f.line(QStringLiteral("<p>") + part(LocRes::sDate, q.html("DATE_STR"), QStringLiteral(",</em>"))
               + part(LocRes::sPlace, q.html("PLACE_NAME"), QStringLiteral(",</em>")) + resn + QStringLiteral("</p>"));
        f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
        if (cited)
            citations->write(id);
        f.line(QStringLiteral("<br>"));
    }
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

} // namespace

// Returns the place first, then each branch in full before the next, with siblings in ascending
// id. The SQL decides which places belong; the walk below only gives them this order.
QList<int> GetPlaceSubtreeIds(db::Connection& connection, int placeId)
{
    // One query collects the subtree; UNION keeps each place once, so stored
    // parents that loop end the walk instead of repeating it.
    ReportQuery q(connection, QStringLiteral("WITH RECURSIVE SUBTREE(PLACE_ID) AS (SELECT ? UNION SELECT P.PLACE_ID "
                                             "FROM PLACE AS P INNER JOIN SUBTREE AS S ON P.PARENT_ID = S.PLACE_ID) "
                                             "SELECT P.PLACE_ID, P.PARENT_ID FROM PLACE AS P WHERE P.PLACE_ID IN "
                                             "(SELECT PLACE_ID FROM SUBTREE) ORDER BY P.PLACE_ID"));
    // Children by parent id. The query is sorted by PLACE_ID, so each list is already ascending.
    QHash<int, QList<int>> children;
    for (q.run({{{}, placeId}}); q.hasRow(); q.next())
        children[q.integer("PARENT_ID")].append(q.integer("PLACE_ID"));
    QList<int> ids;
    QSet<int> visited;
    // Starting from the given id means the result holds it even when the query finds no rows.
    QList<int> stack = {placeId};
    while (!stack.isEmpty()) {
        const int id = stack.takeLast();
        // Guards against taking a place twice. If 5 and 7 are each other's parent, 5 leads to 7,
        // and 7 finds 5 already visited, so the walk ends with 5, 7.
        if (visited.contains(id))
            continue;
        visited.insert(id);
        ids.append(id);
        // value() returns an empty list for a place without children and adds no entry to the
        // hash. The const reference keeps the returned copy alive for the loop.
        const QList<int>& below = children.value(id);
        // Pushed in reverse because the stack is read from its end. If 5 has children 7 and 9, and
        // 7 has child 8, then 9 and 7 are pushed, 7 is taken first, and the result is 5, 7, 8, 9.
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            if (!visited.contains(*it))
                stack.append(*it);
    }
    return ids;
}

// Writes the title whatever sections are asked for, then the sections themselves.
QString CreatePlaceReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    CardRun run(context, request, sections);
    // Refers to run.state, so run has to be declared first. The subtree text starts empty and is
    // filled by the first events or documents section that needs it.
    PlaceCard place{run.state, {}};
    ReportQuery name(*context.project, QStringLiteral("SELECT %1 AS PLACE_NAME FROM PLACE AS P WHERE P.PLACE_ID = ?")
                                           .arg(datasets::placeNameExpr(QStringLiteral("P"))));
    name.run({{{}, request.recordId}});
    run.file.line(QStringLiteral("<h2 align=\"center\">") + name.html("PLACE_NAME") + QStringLiteral("</h2>"));
    run.file.line(QStringLiteral("<br>"));
    for (const ReportSection& row : sections) {
        const int flag = row.flag();
        const QString& code = row.SEC_CODE;
        // A code that matches no branch writes nothing. DOCS checks its flag here, before its
        // call, since evaluating the argument would already walk the subtree.
        if (code == QLatin1String("HEAD"))
            writeHead(place, flag);
        else if (code == QLatin1String("NAME"))
            writeNames(place, flag);
        else if (code == QLatin1String("EVEN"))
            writeEvents(place, flag);
        else if (code == QLatin1String("DOCS") && flag >= 1 && flag <= 3)
            writeCardDocs(run.state, placeDocsForm(place.subtreeIds()), flag);
        else if (code == QLatin1String("NOTE"))
            writeRecordNote(run.state, QStringLiteral("SELECT NOTES FROM PLACE WHERE PLACE_ID = ?"), flag, true);
        else if (code == QLatin1String("SOUR"))
            writeCardSour(run.state, QStringLiteral("<p align=\"left\"><b>"),
                          QStringLiteral("SELECT PS.SOUR_ID, PS.PAGE, PS.SOUR_TEXT, S.MEDIA_TYPE FROM PLACE_SOUR AS PS "
                                         "INNER JOIN SOUR AS S ON PS.SOUR_ID = S.SOUR_ID WHERE PS.PLACE_ID = ? ORDER BY "
                                         "PS.PLACE_SOUR_ID"),
                          flag);
    }
    return run.finish();
}

} // namespace kl
