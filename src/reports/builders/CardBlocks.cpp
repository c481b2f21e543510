/*
 * Writes two blocks of a card as HTML: its documents and its source citations. A form function
 * fills a CardDocsForm with the SQL, labels and HTML pieces for one kind of record, and
 * writeCardDocs runs that query and lays the rows out in one of three ways chosen by a flag.
 * writeCardSour does the same job for citations with a query its caller supplies. Both write to
 * the card's file and hand the same card.cited to the citation helpers. A block whose query finds
 * no row writes nothing, not even its heading.
 */
#include "reports/builders/CardBlocks.h"

#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"

namespace kl {

namespace {

// Takes the document's id as its one parameter. The inner join leaves out a citation whose SOUR_ID
// has no row in SOUR.
const QString kDocCitations = QStringLiteral(
    "SELECT DS.SOUR_ID, DS.PAGE, DS.SOUR_TEXT, S.MEDIA_TYPE FROM DOC_SOUR AS DS INNER JOIN SOUR AS S ON "
    "DS.SOUR_ID = S.SOUR_ID WHERE DS.DOC_ID = ? ORDER BY DS.DOC_SOUR_ID");

// A bound parameter can stand for a value but not for a table or column, so these two names are
// put into the SQL text and must be constants of the program. "FAM_DOC" and "FAM_ID" give "FAM_DOC
// AS L" and "WHERE L.FAM_ID = ?". With inner joins, a document without a matching extension, type
// or album is left out; UCASE lets "jpg" match "JPG".
QString innerDocsSql(const char* link, const char* key)
{
    return QStringLiteral("SELECT D.DOC_ID, D.DOC_NAME, DT.DOC_TYPE_NAME, A.ALBUM_NAME, D.FILE_NAME, FE.FILE_EXT, "
                          "D.FILE_SIZE, D.NOTES, D.IMAGE_FOTO FROM (((%1 AS L INNER JOIN DOC AS D ON L.DOC_ID = "
                          "D.DOC_ID) INNER JOIN FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT)) INNER JOIN DOC_TYPE AS DT "
                          "ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID) INNER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID WHERE "
                          "L.%2 = ? ORDER BY L.rowid")
        .arg(QString::fromLatin1(link), QString::fromLatin1(key));
}

} // namespace

CardDocsForm familyDocsForm()
{
    CardDocsForm f;
    f.documentSql = innerDocsSql("FAM_DOC", "FAM_ID");
    // The places are filled with the project id, the card's record id and the document id, in that
    // order: project 3, record 12 and document 45 give FAMDOC_3_12_45.jpg.
    f.thumbnailName = QStringLiteral("FAMDOC_%1_%2_%3.jpg");
    f.nameHeader = LocRes::sDocName;
    // Each pair is a label and the result column it heads. The second name must be one that
    // documentSql selects, as writeCardDocs looks the cells up by it.
    f.columns = {{LocRes::sTypeDoc, "DOC_TYPE_NAME"}, {LocRes::sAlbum, "ALBUM_NAME"}, {LocRes::sFileName, "FILE_NAME"},
                 {LocRes::sFileExt, "FILE_EXT"}, {LocRes::sFileSize, "FILE_SIZE"}};
    f.cellOpening = QStringLiteral("    <td class=\"st2\">");
    // Closes the label's strong tag and opens an em tag, which writeCardDocs closes after the
    // value.
    f.labelEnding = QStringLiteral(":</strong><em>");
    return f;
}

CardDocsForm eventDocsForm()
{
    CardDocsForm f;
    // The outer joins keep a document whose extension, type or album has no match; those columns
    // then come back null. The family query would drop such a document.
    f.documentSql = QStringLiteral(
        "SELECT D.DOC_ID, DT.DOC_TYPE_NAME, A.ALBUM_NAME, D.FILE_NAME, D.DOC_NAME, FE.FILE_EXT, D.FILE_SIZE, D.NOTES, "
        "D.IMAGE_FOTO FROM (((PERS_EVEN_DOC AS ED INNER JOIN DOC AS D ON ED.DOC_ID = D.DOC_ID) LEFT OUTER JOIN "
        "FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT)) LEFT OUTER JOIN DOC_TYPE AS DT ON FE.DOC_TYPE_ID = "
        "DT.DOC_TYPE_ID) LEFT OUTER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID WHERE ED.PERS_EVEN_ID = ? "
        "ORDER BY ED.PERS_EVEN_DOC_ID");
    f.thumbnailName = QStringLiteral("EVENTDOC_%1_%2_%3.jpg");
    f.nameHeader = LocRes::sDocName;
    f.columns = {{LocRes::sTypeDoc, "DOC_TYPE_NAME"}, {LocRes::sAlbum, "ALBUM_NAME"}, {LocRes::sFileName, "FILE_NAME"},
                 {LocRes::sFileSize, "FILE_SIZE"}};
    f.cellOpening = QStringLiteral("<td class=\"st2\">");
    f.labelEnding = QStringLiteral(": </strong><em>");
    f.brAfter = true;
    return f;
}

CardDocsForm personDocsForm()
{
    // Starts from the family form and keeps its columns and cell opening, so a change there
    // reaches this form and, through it, placeDocsForm.
    CardDocsForm f = familyDocsForm();
    f.documentSql = innerDocsSql("PERS_DOC", "PERS_ID");
    f.thumbnailName = QStringLiteral("PERSDOC_%1_%2_%3.jpg");
    f.nameHeader = LocRes::sEvenTypeName;
    f.personList = true;
    f.labelEnding = QStringLiteral(": </strong><em>");
    return f;
}

CardDocsForm placeDocsForm(const QString& subtreeIds)
{
    CardDocsForm f = personDocsForm();
    // The ids come as one bound JSON array, since json_each turns it into rows: "[4,7]" selects
    // the documents of places 4 and 7, and "[]" selects none.
    f.documentSql = QStringLiteral(
        "SELECT D.DOC_ID, D.DOC_NAME, DT.DOC_TYPE_NAME, A.ALBUM_NAME, D.FILE_NAME, D.IMAGE_FOTO, FE.FILE_EXT, "
        "D.FILE_SIZE, D.NOTES FROM ((DOC AS D INNER JOIN FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT)) "
        "INNER JOIN DOC_TYPE AS DT ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID) INNER JOIN ALBUM AS A ON D.ALBUM_ID = "
        "A.ALBUM_ID WHERE D.PLACE_ID IN (SELECT value FROM json_each(?)) ORDER BY D.DOC_ID");
    f.thumbnailName = QStringLiteral("PLACEDOC_%1_%2_%3.jpg");
    f.heading = QStringLiteral("<h3 align=\"left\">%1:</h3>");
    // Once this is set, writeCardDocs binds it in place of the card's record id. The record id
    // still goes into the thumbnail names.
    f.documentParam = subtreeIds;
    return f;
}

void writeCardDocs(CardState& card, const CardDocsForm& form, int flag)
{
    // Other flags, 0 among them, switch the block off before any query is run.
    if (flag < 1 || flag > 3)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery docs(*ctx.project, form.documentSql);
    ReportQuery citations(*ctx.project, kDocCitations);
    docs.run({{{}, form.documentParam.isValid() ? form.documentParam : QVariant(card.recordId)}});
    if (!docs.hasRow())
        return;
    // One citation query serves all the documents, run anew with each id. The layouts below call
    // this while the document's cell is still open or right after its paragraphs, so the citations
    // stand with their document.
    auto cite = [&](int docId) {
        if (card.citations)
            writeCitationParagraphs(ctx, f, card.cited, citations, docId);
    };
    f.line(form.heading.arg(ctx.text(LocRes::sDocs)));
    if (flag == 1) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        int count = 0;
        for (; docs.hasRow(); docs.next()) {
            if (docs.isNull("IMAGE_FOTO"))
                continue;
            // `count` counts only documents that have a picture, so skipped ones leave no gap in
            // the rows of five. With 7 pictures, rows open at counts 0 and 5; the second opening
            // closes the first row, and the line after the loop closes the last.
            if (count % 5 == 0) {
                if (count > 0)
                    f.line(QStringLiteral("</tr>"));
                f.line(QStringLiteral("<tr>"));
            }
            f.line(QStringLiteral(" \t<td width=\"120px\" align=\"center\" class=\"st2\">"));
            const int docId = docs.integer("DOC_ID");
            const QString fileName = form.thumbnailName.arg(ctx.projectId).arg(card.recordId).arg(docId);
            const QString name = docs.html("DOC_NAME");
            const QSize size = writeReportPicture(ctx, fileName, docs.blob("IMAGE_FOTO"),
                                                  QStringLiteral("the document \"%1\" (%2)")
                                                      .arg(docs.text("DOC_NAME"))
                                                      .arg(docId));
            // All three values go in with one arg call, so a "%2" inside a document's name is not
            // taken for a place to fill.
            f.line(QStringLiteral("\t\t\t<img height=\"%1\" width=\"120\" src='%2' border=\"0\" alt=\"%3\" vspace=\"5\" "
                                  "hspace=\"5\">")
                       .arg(QString::number(scaledSide(size.height(), 120, size.width())), fileName, name));
            f.line(QStringLiteral("<p>%1</p>").arg(name));
            cite(docId);
            f.line(QStringLiteral(" \t</td>"));
            ++count;
        }
        f.line(QStringLiteral("</tr>"));
        f.line(QStringLiteral("</table>"));
    } else if (flag == 2) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        QString header = QStringLiteral("<tr><th>") + ctx.text(form.nameHeader) + QStringLiteral("</th>");
        for (const auto& column : form.columns)
            header += QStringLiteral("<th>") + ctx.text(column.first) + QStringLiteral("</th>");
        f.line(header + QStringLiteral("</tr>"));
        for (; docs.hasRow(); docs.next()) {
            f.line(QStringLiteral("<tr><td class=\"st2\">") + docs.html("DOC_NAME"));
            cite(docs.integer("DOC_ID"));
            f.line(QStringLiteral("</td>"));
            // The last column also closes the row: with five columns, i = 4 writes the row's end.
            // A form therefore needs at least one column, or its rows stay open.
            for (std::size_t i = 0; i < form.columns.size(); ++i)
                f.line(form.cellOpening + h(docs.text(form.columns[i].second))
                       + (i + 1 == form.columns.size() ? QStringLiteral("</td></tr>") : QStringLiteral("</td>")));
        }
        f.line(QStringLiteral("</table>"));
    } else {
        for (; docs.hasRow(); docs.next()) {
            const QString fileName = docs.text("FILE_NAME");
            const QString size = docs.text("FILE_SIZE");
            const QString album = docs.text("ALBUM_NAME");
            // An empty value makes its whole part empty, so no label stands without a value. The
            // commas belong to the file and size parts, since the album comes last.
            const QString filePart = fileName.isEmpty() ? QString()
                                                        : QStringLiteral("<strong>") + ctx.text(LocRes::sFileName)
                    + form.labelEnding + h(fileName) + QStringLiteral(",</em>");
            const QString sizePart = size.isEmpty() ? QString() : QStringLiteral("<em>(") + h(size)
                    + QStringLiteral("),</em>");
            const QString albumPart = album.isEmpty() ? QString()
                                                      : QStringLiteral("<strong>") + ctx.text(LocRes::sAlbum)
                    + form.labelEnding + h(album) + QStringLiteral("</em>");
            const QString notes = docs.text("NOTES");
            // The person and place forms put the three parts in one paragraph and write the notes
            // paragraph even when it is empty. The other forms give each part its own line and
            // leave empty notes out.
            if (form.personList) {
                f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sEvenTypeName) + QStringLiteral(": </strong><em>")
                       + docs.html("DOC_NAME") + QStringLiteral("</em></p>"));
                f.line(QStringLiteral("<p>") + filePart + sizePart + albumPart + QStringLiteral("</p>"));
                f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
            } else {
                f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sEvenTypeName) + QStringLiteral(":</strong><em>")
                       + docs.html("DOC_NAME") + QStringLiteral("</em></p>"));
                f.line(QStringLiteral("<p>"));
                if (!filePart.isEmpty())
                    f.line(filePart);
                if (!sizePart.isEmpty())
                    f.line(sizePart);
                if (!albumPart.isEmpty())
                    f.line(albumPart);
                f.line(QStringLiteral("</p>"));
                if (!notes.isEmpty())
                    f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
            }
            cite(docs.integer("DOC_ID"));
            f.line(QStringLiteral("<br>"));
        }
    }
    // Reached only when the query found a document, so an empty block adds no break.
    if (form.brAfter)
        f.line(QStringLiteral("<br>"));
}

// `citationSql` must take the card's record id as its one parameter. `headingOpening` must open a
// p and a b tag, because the heading line closes both. Unlike in writeCardDocs, every flag from 1
// up gives the same table.
void writeCardSour(CardState& card, const QString& headingOpening, const QString& citationSql, int flag)
{
    if (flag < 1)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project, citationSql);
    q.run({{{}, card.recordId}});
    if (!q.hasRow())
        return;
    f.line(headingOpening + ctx.text(LocRes::sLinksSours) + QStringLiteral(":</b></p>"));
    f.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
    for (; q.hasRow(); q.next()) {
        // FormatSourCitation fills in both variables for the current row. Its number counts from 0
        // and is printed one higher, so 0 appears as [1].
        int number = 0;
        QString text;
        FormatSourCitation(ctx, card.cited, q, number, text);
        f.line(QStringLiteral("<tr><td valign=\"top\"><small>[") + QString::number(number + 1)
               + QStringLiteral("].</small></td><td valign=\"top\" align=\"left\"><small>") + text
               + QStringLiteral("</small></td></tr>"));
    }
    f.line(QStringLiteral("</table>"));
}

} // namespace kl
