// The events section: the person's events in time order, with ages, places,
// field values, notes, citations and the pictures of the events' documents.
#include "common/dates/DateCache.h"
#include "database/DmDatasets.h"
#include "database/dates/LoadPersChronoEvents.h"
#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/person/EventRows.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

namespace {

// Builds the person's event list and writes it as HTML tables. The constructor of EventRows does
// the loading: it sorts the events by time, lays the user's order over that and reads which event
// types belong to tabs. The row writers then share its two lookup queries, its list and the card's
// output file, so a table must be opened, filled and closed in that order. With flag 1 all events
// go into one table; with flag 2 events whose type sits on a tab are held back and writeEventTabs
// is called after the main table.
constexpr int kBirth = 67;

// The user's order: each EVEN_SORT row moves its event to the place of its
// previous event (taken before the move), or first.
void applyUserOrder(db::Connection& c, int persId, std::vector<TPersChrone>& lines)
{
    // Returns the event's current position or -1. Positions shift with every move, so they are
    // looked up afresh for each row and not cached.
    auto indexOf = [&lines](int persEvenId) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].PERS_EVEN_ID == persEvenId)
                return static_cast<int>(i);
        return -1;
    };
    // Rows are applied one after another to the already changed list, so EVEN_SORT_ID order
    // affects the result.
    ReportQuery q(c, QStringLiteral("SELECT EVEN_ID, PREV_EVEN_ID FROM EVEN_SORT WHERE PERS_ID = ? ORDER BY EVEN_SORT_ID"));
    for (q.run({{{}, persId}}); q.hasRow(); q.next()) {
        const int from = indexOf(q.integer("EVEN_ID"));
        if (from < 0)
            continue;
        const int prev = q.integer("PREV_EVEN_ID");
        // The target is read before the erase. With events 10, 20, 30, 40, a row (10, previous 30)
        // has from 0 and to 2 and gives 20, 30, 10, 40; a row (40, previous 20) has from 3 and to
        // 1 and gives 10, 40, 20, 30. A previous id below 1 means the front, and one that is not
        // in the list leaves the order as it is.
        const int to = prev < 1 ? 0 : indexOf(prev);
        if (to < 0)
            continue;
        // The element is moved out first, because erase destroys its slot and shifts the rest. The
        // list is then one shorter, and the min keeps the insert position at or before its end.
        TPersChrone moved = std::move(lines[static_cast<std::size_t>(from)]);
        lines.erase(lines.begin() + from);
        lines.insert(lines.begin() + std::min<int>(to, static_cast<int>(lines.size())), std::move(moved));
    }
}

} // namespace

// Both lookup queries are built once here and run again with the PERS_EVEN_ID of each event. In
// the picture query the WHERE test on FE.DOC_TYPE_ID drops documents whose extension has no match,
// in spite of the outer join; UCASE makes the match ignore case.
EventRows::EventRows(PersonCard& c)
    : card(c)
    , values_(*c.context.project)
    , citations_(*c.context.project,
                 QStringLiteral("SELECT PES.SOUR_ID, PES.PAGE, PES.SOUR_TEXT, S.MEDIA_TYPE FROM PERS_EVEN_SOUR AS PES "
                                "INNER JOIN SOUR AS S ON PES.SOUR_ID = S.SOUR_ID WHERE PES.PERS_EVEN_ID = ? "
                                "ORDER BY PES.PERS_EVEN_SOUR_ID"))
    , pictures_(*c.context.project,
                QStringLiteral("SELECT PED.PERS_EVEN_DOC_ID, D.DOC_ID, D.DOC_NAME, D.IMAGE_FOTO FROM (PERS_EVEN_DOC AS "
                               "PED INNER JOIN DOC AS D ON PED.DOC_ID = D.DOC_ID) LEFT OUTER JOIN FILE_EXT AS FE ON "
                               "UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT) WHERE PED.PERS_EVEN_ID = ? AND FE.DOC_TYPE_ID = 2 "
                               "ORDER BY PED.PERS_EVEN_DOC_ID"))
{
    db::Connection& conn = *card.context.project;
    PersChroneList list;
    loadPersChronoEvents(conn, list, card.persId, 1, true);
    // Time order comes first and the user's moves second; sorting after applyUserOrder would undo
    // them.
    list.sort();
    lines = list.lines();
    applyUserOrder(conn, card.persId, lines);

    // Tab 1 is left out, so an event type listed for tab 1 alone counts as having no tab and stays
    // in the main table. A type may belong to several tabs.
    ReportQuery tabs(conn, QStringLiteral("SELECT TAB_ID, EVEN_TYPE_ID FROM TAB_EVEN_TYPE WHERE TAB_ID <> 1"));
    for (tabs.run(); tabs.hasRow(); tabs.next())
        tabsOfType[tabs.integer("EVEN_TYPE_ID")].insert(tabs.integer("TAB_ID"));
    // The first hint read for a TAB_ID is kept; later rows with the same id are ignored.
    ReportQuery hints(conn, QStringLiteral("SELECT TAB_ID, TAB_HINT FROM TABS ORDER BY TAB_ID"));
    for (hints.run(); hints.hasRow(); hints.next())
        if (!tabHints.contains(hints.integer("TAB_ID")))
            tabHints.insert(hints.integer("TAB_ID"), hints.text("TAB_HINT"));
}

// Leaves the table open: the caller writes the closing tag after its last row. The heading is
// inserted as given.
void EventRows::groupOpening(const QString& heading)
{
    card.file.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + heading + QStringLiteral(":</H3>"));
    card.file.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
}

void EventRows::headerRow(const std::vector<std::pair<QString, QString>>& columns)
{
    ReportFile& f = card.file;
    f.line(QStringLiteral("\t<tr>"));
    f.line(QStringLiteral("\t\t<th width=\"8%\">") + card.context.text(LocRes::sAge) + QStringLiteral("</th>"));
    // The label is appended after arg() has run, so a percent sign in a translated text is not
    // taken for a placeholder.
    for (const auto& [width, label] : columns)
        f.line(QStringLiteral("\t\t<th width=\"%1\">").arg(width) + label + QStringLiteral("</th>"));
    f.line(QStringLiteral("\t</tr>"));
}

// The widths 20 and 72 with the fixed 8 of the age column make 100, and they match the cells of
// standardRow.
void EventRows::standardHeader()
{
    const ReportContext& ctx = card.context;
    headerRow({{QStringLiteral("20%"), ctx.text(LocRes::sDate) + QStringLiteral(", ") + ctx.text(LocRes::sPlace)},
               {QStringLiteral("72%"), ctx.text(LocRes::sPersEvent)}});
}

void EventRows::ageCell(const TPersChrone& line)
{
    QString age;
    const bool ownBirth = line.PERS_ID == card.persId && line.EVEN_TYPE_ID == kBirth;
    // The age stays empty without a birth date id, without a date cache and on the person's own
    // birth. The birth of someone else, such as a child, does get the person's age. The cell is
    // written in all cases to keep the columns aligned.
    if (card.birthDateId >= 1 && !ownBirth && card.context.dateCache)
        age = ageAtEventText(*card.context.dateCache, card.birthDateId, card.deadDateId, card.lifeTime, line.DATE_ID,
                             card.context.langCode);
    card.file.line(QStringLiteral("\t\t<td class=\"st2\" width=\"8%\" align=\"center\">") + age
                   + QStringLiteral("</i></td>"));
}

void EventRows::standardRow(const TPersChrone& line)
{
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    f.line(QStringLiteral("\t<tr>"));
    ageCell(line);
    f.line(QStringLiteral("\t\t<td class=\"st2\" width=\"20%\">") + h(line.DATE_STR) + QStringLiteral("<br><i>")
           + h(line.PLACE_NAME) + QStringLiteral("</i></td>"));
    f.line(QStringLiteral("\t\t<td class=\"st2\" width=\"72%\"><b>") + h(line.EVEN_TYPE_NAME) + QStringLiteral("</b>"));
    if (!line.OTHER_NAME.isEmpty()) {
        // A birth event that belongs to another person is labelled by that child's sex, with a
        // neutral word when it is neither M nor F. Other events use the general second member
        // label.
        LocRes label = LocRes::sSecondMember;
        if (line.EVEN_TYPE_ID == kBirth && line.PERS_ID != card.persId)
            label = line.OTHER_SEX == QLatin1String("M")   ? LocRes::sSon
                : line.OTHER_SEX == QLatin1String("F") ? LocRes::sDaughter1
                                                       : LocRes::sChild;
        f.line(QStringLiteral("<br>") + ctx.text(label) + QStringLiteral(": ") + h(line.OTHER_NAME));
    }
    const QString values = GetEventValuesText(values_, line.PERS_EVEN_ID);
    if (!values.isEmpty())
        f.line(QStringLiteral("<br>") + h(values));
    // The tail goes inside the event cell, which is still open and is closed by the next line.
    rowTail(line);
    f.line(QStringLiteral("    </td>"));
    f.line(QStringLiteral("\t</tr>"));
}

// Adds notes, citations and pictures to the cell the caller has open; citations and pictures
// depend on the card and context settings.
void EventRows::rowTail(const TPersChrone& line)
{
    if (!line.NOTES.isEmpty())
        card.file.line(QStringLiteral(" <br><br>") + notesHtml(line.NOTES));
    if (card.citations)
        writeCitationParagraphs(card.context, card.file, card.cited, citations_, line.PERS_EVEN_ID);
    if (card.context.EventShowDoc)
        pictures(line);
}

void EventRows::pictures(const TPersChrone& line)
{
    const ReportContext& ctx = card.context;
    pictures_.run({{{}, line.PERS_EVEN_ID}});
    // Leaving here avoids a stray line break in events without picture documents.
    if (!pictures_.hasRow())
        return;
    card.file.line(QStringLiteral("<br>"));
    for (; pictures_.hasRow(); pictures_.next()) {
        if (pictures_.isNull("IMAGE_FOTO"))
            continue;
        // The link row's id, not the document's, ends the name, so one document attached to two
        // events gives two separate files.
        const QString fileName = QStringLiteral("PERSEVENDOC_%1_%2_%3.jpg")
                                     .arg(ctx.projectId)
                                     .arg(card.persId)
                                     .arg(pictures_.integer("PERS_EVEN_DOC_ID"));
        const QString name = pictures_.text("DOC_NAME");
        const QSize size = writeReportPicture(ctx, fileName, pictures_.blob("IMAGE_FOTO"),
                                              QStringLiteral("the document \"%1\" (%2)")
                                                  .arg(name)
                                                  .arg(pictures_.integer("DOC_ID")));
        // The width is fixed at 120 and the height follows from the picture's real size. The
        // arguments go into one arg() call, so a "%1" inside a document name is not replaced in
        // turn.
        card.file.line(QStringLiteral("<img src=\"%1\" height=\"%2\" width=\"120\" border=\"0\" title=\"%3\" alt=\"%3\">")
                           .arg(fileName, QString::number(scaledSide(size.height(), 120, size.width())), h(name)));
    }
}

void writeEventsSection(PersonCard& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    // Constructing the rows runs the loading queries; with no events the section ends before any
    // heading is written.
    EventRows rows(card);
    if (rows.lines.empty())
        return;
    if (flag == 1) {
        rows.groupOpening(card.context.text(LocRes::sPersEvents));
        rows.standardHeader();
        for (const TPersChrone& line : rows.lines)
            rows.standardRow(line);
        card.file.line(QStringLiteral("</table>"));
        return;
    }
    // The heading and table are opened at the first event without a tab, so no empty table appears
    // when all events belong to tabs.
    bool any = false;
    for (const TPersChrone& line : rows.lines) {
        if (rows.tabsOfType.contains(line.EVEN_TYPE_ID))
            continue;
        if (!any) {
            rows.groupOpening(card.context.text(LocRes::sMainEvents));
            rows.standardHeader();
            any = true;
        }
        rows.standardRow(line);
    }
    if (any)
        card.file.line(QStringLiteral("</table>"));
    // Called even if the main table was skipped, since the events may all be on tabs.
    writeEventTabs(rows);
}

} // namespace kl
