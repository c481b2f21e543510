// The record cards with a picture: source, repository, reward, cemetery and
// church. One course for all five, driven by a table of what differs.
#include "database/datasets/DatasetTexts.h"
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/SourceCitations.h"
#include "reports/builders/cards/Cards.h"

namespace kl {

namespace {

// Declared ahead because the two structs refer to each other: a card holds a reference to its
// kind, and the kind's hooks take a card.
struct PictureCardKind;

// What a card's hooks read: the card, its record row and its kind.
struct PictureCard {
    // These references own nothing. They point at objects living in CreatePictureCard, so a hook
    // must not keep the card beyond its call.
    CardState& card;
    ReportQuery& record;
    const PictureCardKind& kind;
    const ReportContext& ctx() const { return card.context; }
    QString html(const char* column) const { return record.html(column); }
    QString label(LocRes key) const { return card.context.text(key); }
};

// One row of the table that drives all five cards. The rows in kKinds are filled by position, so a
// field added or moved here must be added or moved in every row there.
struct PictureCardKind {
    const char* code;
    const char* stem;           // picture file names "<stem>_<key>.png/.jpg"
    // Read for the page heading, and reused for the picture's line and for the description given
    // when the picture is saved.
    const char* nameColumn;
    // Supplies the number in the picture's file name, and the value that referringEvents()
    // searches for.
    const char* keyColumn;
    const char* pictureColumn;
    BuiltInPicture fallback;
    bool noteWhenNotNull;       // else only a note that is not empty
    // The section code that calls the list hook: CITAT for sources, SOURC for repositories and
    // EVEN for the other three.
    const char* listCode;
    const char* innerOpening;
    const char* innerClosing;
    // A function rather than a fixed string, because most of these statements are put together at
    // run time from dictionary and place name expressions.
    QString (*statement)();
    // Writes the field rows only. The table around them comes from innerOpening and innerClosing
    // through the head layout.
    void (*rows)(PictureCard& c);
    // Receives the section's flag unchecked and must itself ignore values it has no layout for.
    void (*list)(PictureCard& c, int flag);
};

// A field row of the cards whose label cell is 30% wide, two blanks first.
void wideRow(PictureCard& c, LocRes label, const QString& value)
{
    // The value enters the row as given, so callers pass column text through html() or build the
    // markup themselves.
    c.card.file.line(cardRow(c.label(label), value, QStringLiteral("  ")));
}

// Used through arg(), which returns a new string and leaves this shared pattern unchanged.
const QString kHeading = QStringLiteral("<h3 align=\"left\">%1:</h3>");
const QString kTable = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");

// ---- source

QString sourStatement()
{
    // The outer join keeps a source that belongs to no repository. MEDIA_TYPE is handled as text
    // elsewhere in this card, so it is cast to a number before the dictionary expression uses it.
    return QStringLiteral("SELECT S.*, R.REPO_NAME, %1 AS MEDIA_TEXT FROM SOUR AS S LEFT OUTER JOIN REPO AS R ON "
                          "S.REPO_ID = R.REPO_ID WHERE S.SOUR_ID = ?")
        .arg(dictTextExpr(16, QStringLiteral("CAST(S.MEDIA_TYPE AS INTEGER)")));
}

// A blank type has to be caught here. SQLite casts an empty string to 0, so the query would
// otherwise supply the dictionary text of kind 0 for a source that has no kind at all.
QString mediaText(const PictureCard& c)
{
    return c.record.text("MEDIA_TYPE").trimmed().isEmpty() ? QString() : c.html("MEDIA_TEXT");
}

void sourRows(PictureCard& c)
{
    // Compared below without trimming, so the value must be exactly "0", "1" or "2" to get its own
    // set of fields. Anything else, blank included, reaches the last branch.
    const QString media = c.record.text("MEDIA_TYPE");
    wideRow(c, LocRes::sMediaType, mediaText(c));
    wideRow(c, LocRes::sSourTitle, c.html("SOUR_NAME"));
    if (media == QLatin1String("0")) {
        wideRow(c, LocRes::sAbbreviation, c.html("ABBR"));
        wideRow(c, LocRes::sAuthor, c.html("AUTH"));
        wideRow(c, LocRes::sAgency, c.html("AGNC"));
        wideRow(c, LocRes::sPublication, c.html("PUBL"));
        wideRow(c, LocRes::sRepo, c.html("REPO_NAME"));
        wideRow(c, LocRes::sCallNumber, c.html("CALL_NUMBER"));
    } else if (media == QLatin1String("1")) {
        // Built by hand because wideRow() takes a label key alone and cannot add the suffix to the
        // label.
        c.card.file.line(cardRow(c.label(LocRes::sTypeLink) + QStringLiteral(" (URL)"),
                                 pageLink(c.record.text("LINK"), c.label(LocRes::sOpenLink)), QStringLiteral("  ")));
    } else if (media == QLatin1String("2")) {
        wideRow(c, LocRes::sAuthor, c.html("AUTH"));
    } else {
        // A source of no kind of ours (another program's) shows whatever of
        // the book's and the web source's fields it has.
        for (const auto& [label, column] : {std::pair{LocRes::sAbbreviation, "ABBR"}, {LocRes::sAuthor, "AUTH"},
                                            {LocRes::sAgency, "AGNC"}, {LocRes::sPublication, "PUBL"},
                                            {LocRes::sRepo, "REPO_NAME"}, {LocRes::sCallNumber, "CALL_NUMBER"}})
            if (!c.record.text(column).trimmed().isEmpty())
                wideRow(c, label, c.html(column));
        // The link is tested apart from the loop above, since its value is made by pageLink() and
        // its label has a suffix.
        if (!c.record.text("LINK").trimmed().isEmpty())
            c.card.file.line(cardRow(c.label(LocRes::sTypeLink) + QStringLiteral(" (URL)"),
                                     pageLink(c.record.text("LINK"), c.label(LocRes::sOpenLink)), QStringLiteral("  ")));
    }
    wideRow(c, LocRes::sRecordId, c.record.number("SOUR_ID"));
}

// Gathers the places where a source is cited, as seven selects with the same six columns in the
// same order. The column names come from the first select, so a new one must follow its order. The
// leading number tells the kind of object; a person's own citations, names and facts share number
// 1. All selects use the one parameter ?1, so the caller binds the source key once.
QString citationsStatement()
{
    // Null parts need care because joining text with null gives null. A family without a first
    // partner reads "? - Anna", since the CASE supplies the question mark. An event with no second
    // person has its ", " joined to null, and ifnull turns that whole piece into nothing, leaving
    // no stray comma.
    return QStringLiteral(
               "SELECT * FROM ("
               "SELECT 1 AS OBJECT_TYPE, P.DISPLAY_NAME AS OBJECT_NAME, PS.PERS_SOUR_ID AS ID, PS.PAGE, "
               "PS.SOUR_TEXT, PS.QUAY FROM PERS_SOUR AS PS INNER JOIN PERS AS P ON PS.PERS_ID = P.PERS_ID WHERE "
               "PS.SOUR_ID = ?1 "
               // A person's name and facts are the person's citations too:
               // imports bring most of them there.
               "UNION ALL SELECT 1, P.DISPLAY_NAME, NS.PERS_NAME_SOUR_ID, NS.PAGE, NS.SOUR_TEXT, NS.QUAY FROM "
               "(PERS_NAME_SOUR AS NS INNER JOIN PERS_NAME AS N ON NS.PERS_NAME_ID = N.PERS_NAME_ID) INNER JOIN PERS AS P "
               "ON N.PERS_ID = P.PERS_ID WHERE NS.SOUR_ID = ?1 "
               "UNION ALL SELECT 1, ifnull(FT.FACT_TYPE_NAME || ': ', '') || ifnull(P.DISPLAY_NAME, ''), FS.PERS_FACT_SOUR_ID, "
               "FS.PAGE, FS.SOUR_TEXT, FS.QUAY FROM ((PERS_FACT_SOUR AS FS INNER JOIN PERS_FACT AS PF ON FS.PERS_FACT_ID = "
               "PF.PERS_FACT_ID) INNER JOIN PERS AS P ON PF.PERS_ID = P.PERS_ID) LEFT OUTER JOIN FACT_TYPE AS FT ON "
               "PF.FACT_TYPE_ID = FT.FACT_TYPE_ID WHERE FS.SOUR_ID = ?1 "
               "UNION ALL SELECT 2, ifnull(CASE WHEN F.PERS1_ID IS NULL THEN '?' ELSE P1.DISPLAY_NAME END, '') || "
               "ifnull(' - ' || CASE WHEN F.PERS2_ID IS NULL THEN '?' ELSE P2.DISPLAY_NAME END, ''), FS.FAM_SOUR_ID, "
               "FS.PAGE, FS.SOUR_TEXT, FS.QUAY FROM ((FAM_SOUR AS FS INNER JOIN FAM AS F ON FS.FAM_ID = F.FAM_ID) "
               "LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = "
               "P2.PERS_ID WHERE FS.SOUR_ID = ?1 "
               "UNION ALL SELECT 3, ifnull(ifnull(ET.EVEN_TYPE_NAME, '') || ': ', '') || ifnull(P1.DISPLAY_NAME, '') "
               "|| ifnull(', ' || P2.DISPLAY_NAME, ''), PES.PERS_EVEN_SOUR_ID, PES.PAGE, PES.SOUR_TEXT, PES.QUAY "
               "FROM (((PERS_EVEN_SOUR AS PES INNER JOIN PERS_EVEN AS PE ON PES.PERS_EVEN_ID = PE.PERS_EVEN_ID) "
               "INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) LEFT OUTER JOIN PERS AS P1 ON "
               "PE.PERS_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID WHERE PES.SOUR_ID = ?1 "
               "UNION ALL SELECT 4, D.DOC_NAME, DS.DOC_SOUR_ID, DS.PAGE, DS.SOUR_TEXT, DS.QUAY FROM DOC_SOUR AS DS "
               "INNER JOIN DOC AS D ON DS.DOC_ID = D.DOC_ID WHERE DS.SOUR_ID = ?1 "
               "UNION ALL SELECT 5, %1, PLS.PLACE_SOUR_ID, PLS.PAGE, PLS.SOUR_TEXT, PLS.QUAY FROM PLACE_SOUR AS PLS "
               "INNER JOIN PLACE AS P ON PLS.PLACE_ID = P.PLACE_ID WHERE PLS.SOUR_ID = ?1"
               ") AS C ORDER BY OBJECT_TYPE, ID")
        .arg(datasets::placeNameExpr(QStringLiteral("P")));
}

// Lists the citations found by citationsStatement(), as a table with reliability for flag 1 or as
// paragraphs without it for flag 2. No heading is written when the source is not cited.
void sourCitations(PictureCard& c, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = c.ctx();
    ReportFile& f = c.card.file;
    // The union is wrapped once more so that the dictionary expression can refer to C.QUAY for
    // rows of every kind. Both texts go into one arg() call, which fills the markers in a single
    // pass and does not search the inserted statement for further ones.
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT C.*, %1 AS QUAY_TEXT FROM (%2) AS C")
                      .arg(dictTextExpr(12, QStringLiteral("C.QUAY")), citationsStatement()));
    q.run({{{}, c.record.integer("SOUR_ID")}});
    if (!q.hasRow())
        return;
    const QString media = c.record.text("MEDIA_TYPE");
    // The order must match the numbers selected in citationsStatement(): type 4 is a document and
    // reads index 3. A new kind of object needs a place here and a wider range check below.
    const LocRes objectKinds[] = {LocRes::sPerson, LocRes::sFamily, LocRes::sPersEvent, LocRes::sDoc, LocRes::sPlace};
    auto objectKind = [&]() {
        const int k = q.integer("OBJECT_TYPE");
        // The range check keeps an unexpected number from reading outside the array. Such a row
        // gets an empty kind.
        return k >= 1 && k <= 5 ? ctx.text(objectKinds[k - 1]) : QString();
    };
    f.line(kHeading.arg(ctx.text(LocRes::sLinkSour)));
    if (flag == 1) {
        // Every kind but a web source lists its pages: a citation's page
        // is kept whatever its source's kind.
        QStringList header = {ctx.text(LocRes::sTypeObj), ctx.text(LocRes::sNameObject)};
        if (media != QLatin1String("1"))
            header << ctx.text(LocRes::sPagePos);
        else if (media == QLatin1String("1"))
            header << ctx.text(LocRes::sURL);
        // Header and cells are built separately and must agree in order and number: kind, name,
        // page or link, text, reliability.
        header << ctx.text(LocRes::sTextSour) << ctx.text(LocRes::sReliability);
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>") + header.join(QStringLiteral("</th><th>")) + QStringLiteral("</th></tr>"));
        for (; q.hasRow(); q.next()) {
            QStringList cells = {objectKind(), q.html("OBJECT_NAME")};
            if (media != QLatin1String("1"))
                cells << q.html("PAGE");
            else
                cells << pageLink(q.text("PAGE"), ctx.text(LocRes::sOpenLink));
            // An ungraded citation gets an empty cell without asking for the dictionary text.
            cells << q.html("SOUR_TEXT") << (q.isNull("QUAY") ? QString() : q.html("QUAY_TEXT"));
            f.line(QStringLiteral("<tr><td class=\"st2\">") + cells.join(QStringLiteral("</td><td class=\"st2\">"))
                   + QStringLiteral("</td></tr>"));
        }
        f.line(QStringLiteral("</table>"));
        return;
    }
    for (; q.hasRow(); q.next()) {
        // This piece opens the paragraph and textPart closes it, so the page or link has to be
        // written between the two.
        const QString head = QStringLiteral("<p><strong>%1: </strong><em>%2</em>").arg(objectKind(), q.html("OBJECT_NAME"));
        const QString textPart = QStringLiteral("<strong> %1: </strong><em>%2</em></p>")
                                     .arg(ctx.text(LocRes::sTextSour), q.html("SOUR_TEXT"));
        const QString page = q.text("PAGE");
        // For a web source the label itself becomes the link, provided isPageLink() accepts the
        // page. Otherwise the label stays plain. The page text is printed after it in both cases.
        if (media == QLatin1String("1")) {
            const QString link = isPageLink(page)
                ? QStringLiteral("<a href=\"%1\" target=\"_blank\">%2</a>").arg(h(page), ctx.text(LocRes::sURL))
                : ctx.text(LocRes::sURL);
            f.line(head + QStringLiteral("<strong> %1: </strong><em>%2</em>").arg(link, h(page)) + textPart);
        } else {
            f.line(head + QStringLiteral("<strong> %1: </strong><em>%2</em>").arg(ctx.text(LocRes::sPagePos), h(page))
                   + textPart);
        }
    }
}

// ---- repository

QString repoStatement()
{
    return QStringLiteral("SELECT * FROM REPO WHERE REPO_ID = ?");
}

void repoRows(PictureCard& c)
{
    // This card has its own row form with different cell widths, so it does not use wideRow(). The
    // last argument drops the width of the value cell, as the record number's row does.
    auto row = [&](LocRes label, const QString& value, bool width = true) {
        c.card.file.line(QStringLiteral("<tr><td class=\"st2\" width=\"40%\">") + c.label(label)
                         + (width ? QStringLiteral(":</td><td class=\"st2\" width=\"70%\">")
                                  : QStringLiteral(":</td><td class=\"st2\">"))
                         + value + QStringLiteral("</td></tr>"));
    };
    const QString sep = QStringLiteral(", ");
    row(LocRes::sRepoName, c.html("REPO_NAME"));
    // The address parts run from the country down to the street address. The separators do not
    // depend on the parts being filled.
    row(LocRes::sAddress, c.html("COUNTRY") + sep + c.html("POST") + sep + c.html("STATE") + sep + c.html("CITY") + sep
                              + c.html("ADDRESS"));
    row(LocRes::sPhone, c.html("PHONE1") + QStringLiteral("; ") + c.html("PHONE2"));
    row(LocRes::sFax, c.html("PHONE3"));
    row(LocRes::sRecordId, c.record.number("REPO_ID"), false);
}

// Lists the sources kept in the repository by SOUR_ID, as a table for flag 1 or as paragraphs for
// flag 2. A repository without sources gets no heading.
void repoSources(PictureCard& c, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = c.ctx();
    ReportFile& f = c.card.file;
    ReportQuery q(*ctx.project, QStringLiteral("SELECT * FROM SOUR WHERE REPO_ID = ? ORDER BY SOUR_ID"));
    // Binds the key read from the repository's row, not the number from the request.
    q.run({{{}, c.record.integer("REPO_ID")}});
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sSours)));
    // Drives the table header and the paragraphs. The table's cells are written out by hand
    // further down, so a change of order or number here must be repeated there and in the note
    // row's colspan.
    const std::pair<const char*, LocRes> columns[] = {{"SOUR_NAME", LocRes::sSourTitle},
                                                      {"ABBR", LocRes::sAbbreviation},
                                                      {"AUTH", LocRes::sAuthor},
                                                      {"AGNC", LocRes::sAgency},
                                                      {"PUBL", LocRes::sPublication}};
    if (flag == 1) {
        f.line(kTable);
        QString header = QStringLiteral("<tr>");
        for (const auto& [column, label] : columns)
            header += QStringLiteral("<th>") + ctx.text(label) + QStringLiteral("</th>");
        f.line(header + QStringLiteral("</tr>"));
    }
    for (; q.hasRow(); q.next()) {
        const QString notes = q.text("NOTES");
        if (flag == 1) {
            f.line(QStringLiteral("<tr> <td class=\"st2\">%1</td> <td class=\"st2\">%2</td><td class=\"st2\">%3</td>"
                                  "<td class=\"st2\">%4</td><td class=\"st2\">%5</td></tr>")
                       .arg(q.html("SOUR_NAME"), q.html("ABBR"), q.html("AUTH"), q.html("AGNC"),
                            q.html("PUBL")));
            // The note takes a row of its own under its source, spanning the five columns.
            if (!notes.isEmpty())
                f.line(QStringLiteral("<tr><td colspan=\"5\" class=\"st2\">") + notesHtml(notes) + QStringLiteral("</td></tr>"));
        } else {
            f.line(QStringLiteral("<p>"));
            for (const auto& [column, label] : columns) {
                const QString v = q.text(column);
                // Empty fields are left out of the paragraph together with their labels, whereas
                // the table keeps an empty cell so that its columns stay aligned.
                if (!v.isEmpty())
                    f.line(QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>") + h(v)
                           + QStringLiteral(", </em>"));
            }
            f.line(QStringLiteral("</p>"));
            if (!notes.isEmpty())
                f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
            f.line(QStringLiteral("<br>"));
        }
    }
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

// ---- reward, cemetery, church

QString rewardStatement()
{
    // The three dictionary texts get aliases of their own beside R.*, so the rows can print words
    // while the numeric codes stay available. The outer join keeps a reward that has no country.
    return QStringLiteral("SELECT R.*, C.COUNTRY_NAME, %1 AS KIND_TEXT, %2 AS STATUS_TEXT, %3 AS LEVEL_TEXT FROM "
                          "REWARD AS R LEFT OUTER JOIN COUNTRY AS C ON R.COUNTRY_ID = C.COUNTRY_ID WHERE R.REWARD_ID = ?")
        .arg(dictTextExpr(5, QStringLiteral("R.KIND_ID")), dictTextExpr(6, QStringLiteral("R.STATUS")),
             dictTextExpr(7, QStringLiteral("R.TYPE_ID")));
}

void rewardRows(PictureCard& c)
{
    wideRow(c, LocRes::sType, c.html("KIND_TEXT"));
    wideRow(c, LocRes::sNumberDegrees, c.record.number("NUMBER_DEGREES"));
    wideRow(c, LocRes::sStatus, c.html("STATUS_TEXT"));
    wideRow(c, LocRes::sCountry, c.html("COUNTRY_NAME"));
    wideRow(c, LocRes::sLevel, c.html("LEVEL_TEXT"));
    wideRow(c, LocRes::sWhoAward, c.html("WHO_AWARD"));
    wideRow(c, LocRes::sReasonAward, c.html("REASON"));
    // The two dates are stored as text in the reward itself, not as keys into DATES, so they are
    // read raw and formatted by dateTimeText().
    wideRow(c, LocRes::sDateEstablish, dateTimeText(c.ctx(), c.record.text("FOUNDED_DATE")));
    wideRow(c, LocRes::sByWhom, c.html("FOUNDED_BY"));
    wideRow(c, LocRes::sFirstAward, dateTimeText(c.ctx(), c.record.text("START_DATE")));
    wideRow(c, LocRes::sNumberAwards, c.record.number("QTY"));
    wideRow(c, LocRes::sMotto, c.html("MOTTO"));
    wideRow(c, LocRes::sRecordId, c.record.number("REWARD_ID"));
}

QString cemeteryStatement()
{
    // A cemetery without a place keeps its row thanks to the outer join. The place name is an
    // expression over the joined PLACE row, so the alias P passed to it must match the join.
    return QStringLiteral("SELECT C.*, %1 AS PLACE_NAME, %2 AS KIND_TEXT, %3 AS TYPE_TEXT FROM CEMETERY AS C LEFT "
                          "OUTER JOIN PLACE AS P ON C.PLACE_ID = P.PLACE_ID WHERE C.CEMETERY_ID = ?")
        .arg(datasets::placeNameExpr(QStringLiteral("P")), dictTextExpr(4, QStringLiteral("C.KIND_ID")),
             dictTextExpr(3, QStringLiteral("C.TYPE_ID")));
}

void cemeteryRows(PictureCard& c)
{
    const QLocale& locale = c.ctx().locale;
    wideRow(c, LocRes::sView, c.html("KIND_TEXT"));
    wideRow(c, LocRes::sType, c.html("TYPE_TEXT"));
    wideRow(c, LocRes::sYearOpen, c.record.number("OPEN_YEAR"));
    // The emptiness test comes first so that an unset area gives a blank cell instead of a number.
    // A set one is written with the shortest digits that still identify the value and with the
    // locale's decimal sign, so 0.5 can appear as "0,5".
    wideRow(c, LocRes::sArea,
            c.record.number("SQUARE").isEmpty() ? QString()
                                      : h(locale.toString(c.record.real("SQUARE"), 'g', QLocale::FloatingPointShortest)));
    wideRow(c, LocRes::sCity, c.html("CITY_NAME"));
    wideRow(c, LocRes::sAddress, c.html("PLACE_NAME"));
    // Without a record the cell stays blank, which keeps a missing row apart from a cemetery whose
    // flag is off. The two words are fixed and do not come from the language resources.
    wideRow(c, LocRes::sColumbar,
            !c.record.hasRow() ? QString()
                               : c.record.boolean("IS_COLUMB") ? QStringLiteral("True") : QStringLiteral("False"));
    wideRow(c, LocRes::sRecordId, c.record.number("CEMETERY_ID"));
}

QString churchStatement()
{
    // DATES is joined twice under different aliases, once for the first mention and once for the
    // construction. Either date may be missing without losing the church.
    return QStringLiteral("SELECT C.*, %1 AS PLACE_NAME, D1.DATE_STR AS FIRST_DATE, D2.DATE_STR AS BUILD_DATE, %2 AS "
                          "STATE_TEXT FROM ((CHURCH AS C LEFT OUTER JOIN PLACE AS P ON C.PLACE_ID = P.PLACE_ID) LEFT "
                          "OUTER JOIN DATES AS D1 ON C.FIRST_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN DATES AS D2 ON "
                          "C.BUILD_DATE_ID = D2.DATE_ID WHERE C.CHURCH_ID = ?")
        .arg(datasets::placeNameExpr(QStringLiteral("P")), dictTextExpr(2, QStringLiteral("C.STATE")));
}

void churchRows(PictureCard& c)
{
    const QString web = c.record.text("WEB");
    wideRow(c, LocRes::sConfession, c.html("CONFESSION"));
    wideRow(c, LocRes::sDiocese, c.html("EPARCH"));
    wideRow(c, LocRes::sDeanery, c.html("BLAGOCH"));
    wideRow(c, LocRes::sFirstMent, c.html("FIRST_DATE"));
    wideRow(c, LocRes::sDateConst, c.html("BUILD_DATE"));
    wideRow(c, LocRes::sStatus, c.html("STATUS"));
    wideRow(c, LocRes::sState, c.html("STATE_TEXT"));
    wideRow(c, LocRes::sCity, c.html("CITY_NAME"));
    wideRow(c, LocRes::sAddress, c.html("PLACE_NAME"));
    // An empty address is caught before pageLink() so that the cell gets a blank instead of a
    // link.
    wideRow(c, LocRes::sFactWeb, web.isEmpty() ? QStringLiteral("&nbsp;") : pageLink(web, c.label(LocRes::sOpenLink)));
    wideRow(c, LocRes::sArchStyle, c.html("ARCH_STYLE"));
    wideRow(c, LocRes::sRecordId, c.record.number("CHURCH_ID"));
}

// The events that name the record in a custom field of reference book `dict`.
void referringEvents(PictureCard& c, int flag, int dict)
{
    // An unsupported flag ends here, before the query is run.
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = c.ctx();
    ReportFile& f = c.card.file;
    // The search goes from the field definitions of the given reference book to the stored values
    // equal to the record's key, and from there to the events. An event that names the record in
    // two such fields is therefore listed twice. Events whose person is missing drop out through
    // the inner join, while those without a date stay.
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, D.DATE_STR, PE.NOTES "
                                 "FROM ((((EVEN_TYPE_FIELD AS ETF INNER JOIN PERS_EVEN_VALUE AS PEV ON "
                                 "ETF.EVEN_TYPE_FIELD_ID = PEV.EVEN_TYPE_FIELD_ID) INNER JOIN PERS_EVEN AS PE ON "
                                 "PEV.PERS_EVEN_ID = PE.PERS_EVEN_ID) INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = "
                                 "ET.EVEN_TYPE_ID) INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID) LEFT OUTER JOIN "
                                 "DATES AS D ON PE.DATE_ID = D.DATE_ID WHERE ETF.DICT_ID = ? AND PEV.VALUE_NUMBER = ? "
                                 "ORDER BY PE.PERS_EVEN_ID, PEV.rowid"));
    // The order of the values follows the question marks: first the reference book, then the
    // record's key. Taking the key column from the kind lets rewards, cemeteries and churches
    // share this function.
    q.run({{{}, dict}, {{}, c.record.integer(c.kind.keyColumn)}});
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sPersEvents)));
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th></tr>")
                   .arg(ctx.text(LocRes::sEvenTypeName), ctx.text(LocRes::sPerson), ctx.text(LocRes::sDate)));
    }
    for (; q.hasRow(); q.next()) {
        const QString type = q.html("EVEN_TYPE_NAME");
        const QString person = q.html("DISPLAY_NAME");
        const QString date = q.html("DATE_STR");
        if (flag == 1) {
            f.line(QStringLiteral("<tr><td class=\"st2\">%1</td><td class=\"st2\">%2</td><td class=\"st2\">%3</td></tr>")
                       .arg(type, person, date));
            // Notes appear in the table layout alone, in a row across its three columns. The
            // paragraph layout does not print them.
            const QString notes = q.text("NOTES");
            if (!notes.isEmpty())
                f.line(QStringLiteral("<tr><td class=\"st2\" colspan=\"3\"><b>") + ctx.text(LocRes::sNote)
                       + QStringLiteral(":</b><br>") + notesHtml(notes) + QStringLiteral("</td></tr>"));
        } else {
            // All six texts go into one arg() call, so a percent sign followed by a digit in a
            // person's name is not taken for a marker.
            f.line(QStringLiteral("<p><strong>%1: </strong><em>%2</em><strong> %3: </strong><em>%4</em><strong> %5: "
                                  "</strong><em>%6</em></p>")
                       .arg(ctx.text(LocRes::sEvenTypeName), type, ctx.text(LocRes::sPerson), person,
                            ctx.text(LocRes::sDate), date));
        }
    }
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

// A plain character pointer with the same text as kTable, because the fields of PictureCardKind
// hold pointers to literals and not QString objects.
const char* const kInner = "<table class=\"st1\" border=\"0\" width=\"100%\">";

// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// the list field. Each one fixes the reference book number that referringEvents() compares with
// DICT_ID.
const PictureCardKind kKinds[] = {
    {"SOUR", "SOUR", "SOUR_NAME", "SOUR_ID", "IMAGE_FOTO", BuiltInPicture::Sour, true, "CITAT", kInner, "</table>",
     &sourStatement, &sourRows, &sourCitations},
    {"REPO", "REPO", "REPO_NAME", "REPO_ID", "IMAGE_FOTO", BuiltInPicture::Repo, false, "SOURC",
     "  <table class=\"st1\" border=\"0\" width=\"100%\">", "  </table>", &repoStatement, &repoRows, &repoSources},
    {"REWARD", "REWARD", "REWARD_NAME", "REWARD_ID", "FOTO_REWARD", BuiltInPicture::Reward, true, "EVEN", kInner,
     "</table>", &rewardStatement, &rewardRows, [](PictureCard& c, int flag) { referringEvents(c, flag, 1); }},
    {"CEMETERY", "CEMETERY", "CEMETERY_NAME", "CEMETERY_ID", "IMAGE_FOTO", BuiltInPicture::Cemetery, true, "EVEN",
     kInner, "</table>", &cemeteryStatement, &cemeteryRows, [](PictureCard& c, int flag) { referringEvents(c, flag, 4); }},
    {"CHURCH", "CHURCH", "CHURCH_NAME", "CHURCH_ID", "IMAGE_FOTO", BuiltInPicture::Church, true, "EVEN", kInner,
     "</table>", &churchStatement, &churchRows, [](PictureCard& c, int flag) { referringEvents(c, flag, 8); }},
};

// The common course of the five cards: find the kind, load the record, write the heading, then go
// through the sections in their given order. The code must be one listed in kKinds, since the row
// found is used from here on. The order of the locals matters too, because the card refers to the
// run and to the record, and both have to outlive it.
QString CreatePictureCard(const char* code, const ReportContext& context, const ReportRequest& request,
                          ReportSections& sections)
{
    const PictureCardKind* kind = nullptr;
    for (const PictureCardKind& k : kKinds)
        if (qstrcmp(k.code, code) == 0)
            kind = &k;
    // The request is const, so a copy takes the card's own code. It is set before CardRun is
    // built, which receives the copy and not the caller's request.
    ReportRequest req = request;
    req.code = QString::fromLatin1(code);
    CardRun run(context, req, sections);
    ReportQuery record(*context.project, kind->statement());
    record.run({{{}, request.recordId}});
    PictureCard c{run.state, record, *kind};
    // Kept unprocessed because it has several uses: the heading passes it through h(), while the
    // picture's description and line receive it as read.
    const QString name = record.text(kind->nameColumn);
    run.file.line(QStringLiteral("<h2 align=\"center\">") + h(name) + QStringLiteral("</h2>"));
    run.file.line(QStringLiteral("<br>"));
    const int key = record.integer(kind->keyColumn);
    for (const ReportSection& row : sections) {
        const int flag = row.flag();
        if (row.SEC_CODE == QLatin1String("HEAD")) {
            // The head knows three layouts: picture on the right, picture on the left, and fields
            // only. Other values skip the section.
            if (flag < 1 || flag > 3)
                continue;
            const QString inner = QString::fromLatin1(kind->innerOpening);
            const QString innerEnd = QString::fromLatin1(kind->innerClosing);
            const QString end = QStringLiteral("<br>");
            const HeadLayout layout = flag == 1 ? headLayoutPictureRight(inner, innerEnd, end)
                : flag == 2                     ? headLayoutPictureLeft(inner, innerEnd, end)
                                                : headLayoutFieldsOnly(inner, innerEnd, end);
            // The layout decides where the fields and the picture go, so both are handed over as
            // callbacks. They capture by reference, which requires that writeHeadLayout() calls
            // them before it returns.
            writeHeadLayout(
                run.file, layout, [&] { kind->rows(c); },
                [&] {
                    // The picture is saved inside the callback, so no file is written unless the
                    // layout asks for one. The built-in picture of the kind goes along with the
                    // record's own data.
                    const SavedPicture p = saveRecordPicture(
                        context, QString::fromLatin1(kind->stem), key, record.blob(kind->pictureColumn), kind->fallback,
                        QStringLiteral("the record \"%1\" (%2)").arg(name).arg(key));
                    return cardPictureLine(p, 150, name);
                });
        } else if (row.SEC_CODE == QLatin1String("NOTE")) {
            // The note has one layout, flag 1. The kinds differ on an empty note that is not null:
            // a repository skips the block, while the other four write it.
            if (flag != 1 || (kind->noteWhenNotNull ? record.isNull("NOTES") : record.text("NOTES").isEmpty()))
                continue;
            writeNoteBlock(run.state, record.text("NOTES"));
        } else if (row.SEC_CODE == QLatin1String(kind->listCode)) {
            // Reached when the code is neither HEAD nor NOTE, so a kind's list code must differ
            // from these two.
            kind->list(c, flag);
        }
    }
    return run.finish();
}

} // namespace

// The five entry points differ in nothing but the code they pass, which has to be spelled exactly
// as in kKinds because the lookup compares the characters.
QString CreateSourReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return CreatePictureCard("SOUR", context, request, sections);
}

QString CreateRepoReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return CreatePictureCard("REPO", context, request, sections);
}

QString CreateRewardReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return CreatePictureCard("REWARD", context, request, sections);
}

QString CreateCemeteryReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return CreatePictureCard("CEMETERY", context, request, sections);
}

QString CreateChurchReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    return CreatePictureCard("CHURCH", context, request, sections);
}

} // namespace kl
