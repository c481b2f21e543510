// The document card: a preview of the document's picture, its data, the
// persons, families and events it belongs to, its note and its references.
#include "common/utils/ShellIconUtils.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/image/ImageFile.h"
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/cards/Cards.h"

#include <QFile>

namespace kl {

namespace {

// The head, persons, families and events sections share this heading; the colon is part of the
// pattern, so the labels come without one.
const QString kHeading = QStringLiteral("<H3 ALIGN=\"LEFT\">%1:</H3>");
const QString kTable = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");

// The extension is compared without a leading dot and in any letter case. An empty one, as a
// missing record gives, is no picture.
bool isPictureExtension(const QString& ext)
{
    static const QStringList kinds = {QStringLiteral("PNG"), QStringLiteral("BMP"),  QStringLiteral("JPG"),
                                      QStringLiteral("JPEG"), QStringLiteral("GIF"), QStringLiteral("TIF"),
                                      QStringLiteral("TIFF"), QStringLiteral("ICO"), QStringLiteral("EMF"),
                                      QStringLiteral("WMF")};
    return kinds.contains(ext.toUpper());
}

// The preview size of a picture turned upright: 625 wide for a wide one, else
// 530 high, the other side by whole-number division.
QSize previewSize(QSize upright)
{
    // A picture of 1600 × 1200 becomes 625 × 468 (468.75 cut down), one of 1200 × 1600 becomes 397
    // × 530, and a square one takes the second branch and becomes 530 × 530. Neither side may be
    // 0, as each branch divides by one of them; writeImage passes a decoded picture, never a null
    // one.
    if (upright.height() < upright.width())
        return {625, upright.height() * 625 / upright.width()};
    return {upright.width() * 530 / upright.height(), 530};
}

// Shows the document's picture as a JPEG preview. The picture comes from the document's file or,
// when that cannot be used, from the thumbnail stored in the record; it is then turned upright,
// scaled, laid over white, encoded and written beside the report, and the markup refers to that
// new file. A document that is no picture, or has neither a usable file nor a thumbnail, leaves
// the section out. A file that is there but cannot be read as a picture stops the card with an
// error.
void writeImage(CardState& card, int flag)
{
    if (flag != 1)
        return;
    const ReportContext& ctx = card.context;
    ReportQuery q(*ctx.project, QStringLiteral("SELECT FILE_EXT, FILE_PATH, DOC_NAME, IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"));
    q.run({{{}, card.recordId}});
    const QString ext = q.text("FILE_EXT").toUpper();
    if (!q.hasRow() || !isPictureExtension(ext))
        return;
    const QString what = QStringLiteral("the document \"%1\" (%2)").arg(q.text("DOC_NAME")).arg(card.recordId);
    const bool metafile = ext == QLatin1String("EMF") || ext == QLatin1String("WMF");
    const QString path = q.text("FILE_PATH");
    // The file is read only from inside the documents folder and never
    // through a link: one that is not there, or is refused, is left out like
    // a missing file and the stored thumbnail stands for it.
    FileRefusal why = FileRefusal::Missing;
    // With an empty path nothing is read and why keeps its starting value Missing, so such a
    // document goes on to the thumbnail just like one whose file is gone.
    QByteArray bytes = path.isEmpty() ? QByteArray() : readInsideFolder(path, ctx.docFolder, image::kMaxPictureFileBytes, &why);
    QImage picture;
    // These three results mean that the file was reached, so a failure is reported and not covered
    // up by the thumbnail. With another refusal the block is skipped, picture stays null and the
    // thumbnail is used.
    if (why == FileRefusal::None || why == FileRefusal::TooLarge || why == FileRefusal::Unreadable) {
        if (bytes.isEmpty() && !metafile)
            throw Error(QStringLiteral("The picture of %1 cannot be read.").arg(what));
        // A metafile is drawn within the decoder's limits; one it refuses
        // shows its stored thumbnail instead.
        picture = image::decode(bytes);
        // An ordinary picture must decode. A metafile may fail here and stay null, which leads to
        // the thumbnail below.
        if (picture.isNull() && !metafile)
            throw Error(QStringLiteral("The picture of %1 cannot be read.").arg(what));
    }
    // Reached with a null picture by a missing or refused file and by a metafile that did not
    // decode. Without a stored thumbnail the section ends here, before any markup is written, so
    // the page keeps no empty frame.
    if (picture.isNull()) {
        if (q.isNull("IMAGE_FOTO"))
            return;
        // The thumbnail replaces the contents of bytes and not just the picture, because the
        // orientation is read from bytes further down and has to belong to the image that was
        // decoded.
        bytes = q.blob("IMAGE_FOTO");
        // This call throws on bytes whose picture size cannot be read, before it writes them, so a
        // damaged thumbnail ends the card at this point.
        writeReportPicture(ctx, QStringLiteral("DOC_IMG") + ctx.stamp() + QStringLiteral(".jpg"), bytes, what);
        picture = image::decode(bytes);
    }
    if (picture.isNull())
        throw Error(QStringLiteral("The picture of %1 cannot be read.").arg(what));
    // The turn comes before the scaling because previewSize chooses by the upright sides. A photo
    // stored as 1600 × 1200 with a quarter turn becomes 1200 × 1600 first and ends as 397 × 530;
    // sized before the turn, it would have been treated as a wide picture.
    picture = image::rotated(picture, ExifOrientationToAngle(image::readExifOrientation(bytes)));
    // JPEG has no transparency, so see-through parts are laid over white before encoding.
    const QImage preview = image::toRgb24OverWhite(image::scaled(picture, previewSize(picture.size())));
    const QByteArray jpeg = image::encodeJpeg(preview, ctx.jpegQuality);
    const QString fileName = QStringLiteral("DOC_IMG_SML") + ctx.stamp() + QStringLiteral(".jpg");
    QFile out(ctx.tempDir + fileName);
    // The tests run from left to right: a failed encoding throws before the file is opened, so it
    // does not cut an existing file to nothing. A short write counts as a failure too.
    if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(jpeg) != jpeg.size())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(out.fileName(), out.errorString()));
    out.close();
    ReportFile& f = card.file;
    f.line(QStringLiteral("<table  border=\"0\" width=\"100%\">"));
    f.line(QStringLiteral("<tr> <td width=\"100%\" align=\"center\" valign=\"top\">"));
    // Both values go in with one arg() call, so a document name that contains a marker such as %1
    // stays as it is.
    f.line(QStringLiteral("<img src=\"%1\" width=100% alt=\"%2\">").arg(h(fileName), q.html("DOC_NAME")));
    f.line(QStringLiteral("</td></tr></table>"));
}

// Writes the document's data from one query in two forms: flag 1 gives a table with a row for each
// value, flag 2 gives two paragraphs that leave out what is empty. Other flags write nothing.
void writeHead(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    // The heading is written before the query runs, so unlike the persons, families and events
    // sections this one appears even when no row is found.
    f.line(kHeading.arg(ctx.text(LocRes::sDocOption)));
    // The album, the extension and the document type are inner joins: a document without a match
    // in one of them yields no row, and its values then read as empty. Place and date are outer
    // joins and may be missing. UCASE on both sides lets "jpg" match "JPG".
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT D.DOC_ID, DT.DOC_TYPE_NAME, A.ALBUM_NAME, D.FILE_NAME, D.FILE_SIZE, "
                                 "D.FILE_PATH, D.FILE_EXT, D.DOC_NAME, D.CREATE_DATE, %1 AS PLACE_NAME, DA.DATE_STR "
                                 "FROM ((((DOC AS D INNER JOIN ALBUM AS A ON D.ALBUM_ID = A.ALBUM_ID) INNER JOIN "
                                 "FILE_EXT AS FE ON UCASE(D.FILE_EXT) = UCASE(FE.FILE_EXT)) INNER JOIN DOC_TYPE AS DT "
                                 "ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID) LEFT OUTER JOIN PLACE AS P ON D.PLACE_ID = "
                                 "P.PLACE_ID) LEFT OUTER JOIN DATES AS DA ON D.DATE_ID = DA.DATE_ID WHERE D.DOC_ID = ?")
                      .arg(datasets::placeNameExpr(QStringLiteral("P"))));
    q.run({{{}, card.recordId}});
    if (flag == 1) {
        // The values are read here, while the query stands on its row. Under the file name label
        // this form shows FILE_PATH, whereas the paragraph form below shows FILE_NAME.
        const std::pair<LocRes, QString> rows[] = {
            {LocRes::sDocName, q.html("DOC_NAME")},       {LocRes::sDate, q.html("DATE_STR")},
            {LocRes::sPlace, q.html("PLACE_NAME")},       {LocRes::sAlbum, q.html("ALBUM_NAME")},
            {LocRes::sTypeDoc, q.html("DOC_TYPE_NAME")},  {LocRes::sFileName, q.html("FILE_PATH")},
            {LocRes::sFileExt, q.html("FILE_EXT")},       {LocRes::sFileSize, q.number("FILE_SIZE")},
            {LocRes::sCreateDate, dateTimeText(ctx, q.text("CREATE_DATE"))}, {LocRes::sRecordId, q.number("DOC_ID")},
        };
        f.line(kTable);
        for (const auto& [label, value] : rows)
            f.line(cardRow(ctx.text(label), value));
        f.line(QStringLiteral("</table>"));
        return;
    }
    // Gives the label and the escaped value, or an empty text for an empty column, so that no
    // label stands without its value.
    auto part = [&](LocRes label, const char* column) {
        const QString v = q.text(column);
        return v.isEmpty() ? QString()
                           : QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>") + h(v)
                + QStringLiteral("</em>");
    };
    // number() gives an empty text when the column holds no number, and the size with its unit is
    // then left out below.
    const QString size = q.number("FILE_SIZE");
    const QStringList parts = {
        part(LocRes::sFileName, "FILE_NAME"),
        size.isEmpty() ? QString() : QStringLiteral("<em>(") + size + QStringLiteral(" Kb),</em>"),
        part(LocRes::sTypeDoc, "DOC_TYPE_NAME"),
        part(LocRes::sAlbum, "ALBUM_NAME"),
        part(LocRes::sDate, "DATE_STR"),
        part(LocRes::sPlace, "PLACE_NAME"),
    };
    f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sEvenTypeName) + QStringLiteral(": </strong><em>")
           + q.html("DOC_NAME") + QStringLiteral("</em></p>"));
    // Empty parts stay in the list, so join() can leave several blanks in a row; a browser shows
    // them as one.
    f.line(QStringLiteral("<p>") + parts.join(QLatin1Char(' ')) + QStringLiteral("</p>"));
    f.line(QStringLiteral("<br>"));
}

// Citation paragraphs of a linked record while the switch is on.
void cite(CardState& card, ReportQuery& citations, int id)
{
    // The rows are read from a query of their own, so running it here does not move the caller's
    // loop over persons, families or events.
    if (card.citations)
        writeCitationParagraphs(card.context, card.file, card.cited, citations, id);
}

// Lists the persons linked to the document in the order of their links. Flag 1 gives a table, flag
// 2 one paragraph with the names and life dates in a row. The main query drives the loop while a
// second one is run again for each person's citations. Birth and death dates are outer joins, so a
// person without dates is still listed.
void writePersons(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, P.SEX, P.IS_LIFE, D1.DATE_STR AS DATE_BIRTH, "
                                 "D2.DATE_STR AS DATE_DEATH FROM ((PERS_DOC AS PD INNER JOIN PERS AS P ON PD.PERS_ID = "
                                 "P.PERS_ID) LEFT OUTER JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER "
                                 "JOIN DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID WHERE PD.DOC_ID = ? ORDER BY "
                                 "PD.PERS_DOC_ID"));
    // Prepared once before the loop and bound anew for each person. It selects the four columns
    // that FormatSourCitation reads, under the names it expects.
    ReportQuery citations(*ctx.project,
                          QStringLiteral("SELECT PS.SOUR_ID, PS.PAGE, PS.SOUR_TEXT, S.MEDIA_TYPE FROM PERS_SOUR AS PS "
                                         "INNER JOIN SOUR AS S ON PS.SOUR_ID = S.SOUR_ID WHERE PS.PERS_ID = ? ORDER BY "
                                         "PS.PERS_SOUR_ID"));
    q.run({{{}, card.recordId}});
    // Leaving before the heading keeps a document without linked persons from showing an empty
    // section.
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sPersons)));
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th><th>%5</th></tr>")
                   .arg(ctx.text(LocRes::sPersonName), ctx.text(LocRes::sSex), ctx.text(LocRes::sAlive),
                        ctx.text(LocRes::sBirthDate), ctx.text(LocRes::sDeathDate)));
    } else {
        f.line(QStringLiteral("<p>"));
    }
    for (; q.hasRow(); q.next()) {
        const QString name = q.html("DISPLAY_NAME");
        const QString birth = q.html("DATE_BIRTH");
        const QString death = q.html("DATE_DEATH");
        const bool living = q.boolean("IS_LIFE");
        if (flag == 1) {
            const QString sex = q.text("SEX");
            // The cell is left open on purpose: the citation paragraphs belong inside it under the
            // name, and the closing tag follows them.
            f.line(QStringLiteral("<tr><td class=\"st2\">") + name);
            cite(card, citations, q.integer("PERS_ID"));
            f.line(QStringLiteral("</td>"));
            // A null sex, or one that is neither M nor F, is shown as not specified.
            f.line(QStringLiteral("    <td class=\"st2\">")
                   + ctx.text(sex == QLatin1String("M")   ? LocRes::sMale
                                  : sex == QLatin1String("F") ? LocRes::sFemale
                                                              : LocRes::sNotspecified)
                   + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + ctx.text(living ? LocRes::sYes : LocRes::sNo)
                   + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + birth + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + death + QStringLiteral("</td></tr>"));
        } else {
            QString life;
            // A living person born in 1950 gets "(1950)", and nothing at all when the birth is
            // unknown. For the others a missing date becomes a question mark: "(1900 - 1970)",
            // "(1900 - ? )", "(? -1970)" or "(? -? )". A null IS_LIFE reads as false and takes the
            // second form.
            if (living)
                life = birth.isEmpty() ? QString() : QStringLiteral("(") + birth + QStringLiteral(")");
            else
                life = (birth.isEmpty() ? QStringLiteral("(? -") : QStringLiteral("(") + birth + QStringLiteral(" - "))
                    + (death.isEmpty() ? QStringLiteral("? )") : death + QStringLiteral(")"));
            f.line(QStringLiteral("<em>") + name + QLatin1Char(' ') + life + QStringLiteral(", </em> "));
            cite(card, citations, q.integer("PERS_ID"));
        }
    }
    f.line(flag == 1 ? QStringLiteral("</table>") : QStringLiteral("</p>"));
}

// Lists the families linked to the document, as a table for flag 1 and as pairs of partners in one
// paragraph for flag 2. Both partners are outer joins, so a family with one partner, or with none
// on record, still appears.
void writeFamilies(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT F.FAM_ID, P1.DISPLAY_NAME AS DISPLAY_NAME_1, P2.DISPLAY_NAME AS "
                                 "DISPLAY_NAME_2, D1.DATE_STR AS DATE_BIRTH_1, D2.DATE_STR AS DATE_BIRTH_2 FROM "
                                 "((((FAM_DOC AS FD INNER JOIN FAM AS F ON FD.FAM_ID = F.FAM_ID) LEFT OUTER JOIN PERS "
                                 "AS P1 ON F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = "
                                 "P2.PERS_ID) LEFT OUTER JOIN DATES AS D1 ON P1.BIRTH_DATE_ID = D1.DATE_ID) LEFT "
                                 "OUTER JOIN DATES AS D2 ON P2.BIRTH_DATE_ID = D2.DATE_ID WHERE FD.DOC_ID = ? ORDER "
                                 "BY FD.FAM_DOC_ID"));
    ReportQuery citations(*ctx.project,
                          QStringLiteral("SELECT FS.SOUR_ID, FS.PAGE, FS.SOUR_TEXT, S.MEDIA_TYPE FROM FAM_SOUR AS FS "
                                         "INNER JOIN SOUR AS S ON FS.SOUR_ID = S.SOUR_ID WHERE FS.FAM_ID = ? ORDER BY "
                                         "FS.FAM_SOUR_ID"));
    q.run({{{}, card.recordId}});
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sFamilies)));
    if (flag == 1) {
        f.line(kTable);
        // Three labels fill four columns: %2, the birth date, stands twice, once after each
        // partner.
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%2</th></tr>")
                   .arg(ctx.text(LocRes::sHusb1), ctx.text(LocRes::sBirthDate), ctx.text(LocRes::sWife1)));
    } else {
        f.line(QStringLiteral("<p>"));
    }
    for (; q.hasRow(); q.next()) {
        const int famId = q.integer("FAM_ID");
        if (flag == 1) {
            f.line(QStringLiteral("<tr><td class=\"st2\">") + q.html("DISPLAY_NAME_1") + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + q.html("DATE_BIRTH_1") + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + q.html("DISPLAY_NAME_2") + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + q.html("DATE_BIRTH_2") + QStringLiteral("</td></tr>"));
            if (card.citations) {
                // This first run only finds out whether there is a citation, so that a family
                // without one gets no empty table row. cite() then runs the same query again from
                // its first row, so nothing is lost by having stepped here.
                citations.run({{{}, famId}});
                if (citations.hasRow()) {
                    f.line(QStringLiteral("<tr><td colspan=\"4\" class=\"st2\">"));
                    cite(card, citations, famId);
                    f.line(QStringLiteral("</td></tr>"));
                }
            }
        } else {
            // Without a name the partner is a question mark, even if a birth date was found. A
            // family with one known partner born in 1901 reads as that name followed by "(1901) -
            // ?".
            auto partner = [&](const char* name, const char* date) {
                const QString n = h(q.text(name));
                const QString d = h(q.text(date));
                if (n.isEmpty())
                    return QStringLiteral("?");
                return d.isEmpty() ? n : n + QStringLiteral(" (") + d + QStringLiteral(")");
            };
            f.line(QStringLiteral("<em>") + partner("DISPLAY_NAME_1", "DATE_BIRTH_1") + QStringLiteral(" - ")
                   + partner("DISPLAY_NAME_2", "DATE_BIRTH_2") + QStringLiteral(" </em> "));
            cite(card, citations, famId);
        }
    }
    f.line(flag == 1 ? QStringLiteral("</table>") : QStringLiteral("</p>"));
}

// Lists the events linked to the document, as a table for flag 1 and as a block of paragraphs for
// each event for flag 2. The event type and the first person are inner joins, so an event without
// either is left out; the second person, the date and the place may be missing.
void writeEvents(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT PE.PERS_EVEN_ID, ET.EVEN_TYPE_NAME, P.DISPLAY_NAME, P2.DISPLAY_NAME AS "
                                 "DISPLAY_NAME_2, D.DATE_STR, %1 AS PLACE_NAME, PE.NOTES FROM (((((PERS_EVEN_DOC AS "
                                 "PED INNER JOIN PERS_EVEN AS PE ON PED.PERS_EVEN_ID = PE.PERS_EVEN_ID) INNER JOIN "
                                 "EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = ET.EVEN_TYPE_ID) INNER JOIN PERS AS P ON "
                                 "PE.PERS_ID = P.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID) LEFT "
                                 "OUTER JOIN DATES AS D ON PE.DATE_ID = D.DATE_ID) LEFT OUTER JOIN PLACE AS PL ON "
                                 "PE.PLACE_ID = PL.PLACE_ID WHERE PED.DOC_ID = ? ORDER BY PED.PERS_EVEN_DOC_ID")
                      .arg(datasets::placeNameExpr(QStringLiteral("PL"))));
    ReportQuery citations(*ctx.project,
                          QStringLiteral("SELECT PES.SOUR_ID, PES.PAGE, PES.SOUR_TEXT, S.MEDIA_TYPE FROM PERS_EVEN_SOUR "
                                         "AS PES INNER JOIN SOUR AS S ON PES.SOUR_ID = S.SOUR_ID WHERE "
                                         "PES.PERS_EVEN_ID = ? ORDER BY PES.PERS_EVEN_SOUR_ID"));
    q.run({{{}, card.recordId}});
    if (!q.hasRow())
        return;
    f.line(kHeading.arg(ctx.text(LocRes::sPersEvents)));
    // Only the table needs an opening and a closing tag around the loop. In the other form each
    // event brings its own complete paragraphs.
    if (flag == 1) {
        f.line(kTable);
        f.line(QStringLiteral("<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>")
                   .arg(ctx.text(LocRes::sTypeEven), ctx.text(LocRes::sMemberEvent), ctx.text(LocRes::sDate),
                        ctx.text(LocRes::sPlace)));
    }
    for (; q.hasRow(); q.next()) {
        const QString second = q.html("DISPLAY_NAME_2");
        // The comma comes with the second person, so an event with one participant shows the name
        // alone.
        const QString members = q.html("DISPLAY_NAME") + (second.isEmpty() ? QString() : QStringLiteral(", ") + second);
        const QString notes = q.text("NOTES");
        const QString date = q.html("DATE_STR");
        const QString place = q.html("PLACE_NAME");
        const int eventId = q.integer("PERS_EVEN_ID");
        if (flag == 1) {
            f.line(QStringLiteral("<tr><td class=\"st2\">") + q.html("EVEN_TYPE_NAME") + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + members + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + date + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + place + QStringLiteral("</td></tr>"));
            // The extra row spans all four columns and holds the note and the citations together.
            // With the citation switch on it is written without looking whether the event has any,
            // unlike in writeFamilies.
            if (!notes.isEmpty() || card.citations) {
                f.line(QStringLiteral("<tr><td colspan=\"4\" class=\"st2\">"));
                if (!notes.isEmpty())
                    f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
                // The citations come after the note and inside the same cell, which is closed just
                // below.
                cite(card, citations, eventId);
                f.line(QStringLiteral("</td></tr>"));
            }
        } else {
            f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sTypeEven) + QStringLiteral(": </strong><em>")
                   + q.html("EVEN_TYPE_NAME") + QStringLiteral("</em></p>"));
            f.line(QStringLiteral("<p><strong>") + ctx.text(LocRes::sParticipants) + QStringLiteral(": </strong><em>")
                   + members + QStringLiteral("</em></p>"));
            // The label, the date and the comma form one piece, so a missing date takes all three
            // away; the place works the same way. With neither, the paragraph that joins them is
            // empty.
            const QString datePart = date.isEmpty() ? QString()
                                                    : QStringLiteral("<strong>") + ctx.text(LocRes::sDate)
                    + QStringLiteral(": </strong><em>") + date + QStringLiteral(",</em>");
            const QString placePart = place.isEmpty() ? QString()
                                                      : QStringLiteral("<strong>") + ctx.text(LocRes::sPlace)
                    + QStringLiteral(": </strong><em>") + place + QStringLiteral(",</em>");
            f.line(QStringLiteral("<p>") + datePart + placePart + QStringLiteral("</p>"));
            // In this form the note's paragraph is written even for an empty note.
            f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
            cite(card, citations, eventId);
            f.line(QStringLiteral("<br>"));
        }
    }
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

} // namespace

// Builds the document card by walking the sections in the order they are given, which sets both
// the layout of the page and the footnote numbers: the writers share one list of cited sources, so
// a source first cited under the persons keeps that number under the events. The CardRun must
// exist first, as its constructor writes the beginning of the page.
QString CreateDocReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    CardRun run(context, request, sections);
    CardState& card = run.state;
    run.file.line(QStringLiteral("<br>"));
    for (const ReportSection& row : sections) {
        const int flag = row.flag();
        const QString& code = row.SEC_CODE;
        // The writers test the flag themselves, so a section that is switched off is still passed
        // on. Flag 2 picks the second form of the head, persons, families and events; the picture
        // and the note react to 1 alone. A code that matches none of these is skipped.
        if (code == QLatin1String("IMAGE"))
            writeImage(card, flag);
        else if (code == QLatin1String("HEAD"))
            writeHead(card, flag);
        else if (code == QLatin1String("PERS"))
            writePersons(card, flag);
        else if (code == QLatin1String("FAM"))
            writeFamilies(card, flag);
        else if (code == QLatin1String("NOTE"))
            writeRecordNote(card, QStringLiteral("SELECT NOTES FROM DOC WHERE DOC_ID = ?"), flag);
        else if (code == QLatin1String("EVEN"))
            writeEvents(card, flag);
        else if (code == QLatin1String("SOUR"))
            writeCardSour(card, QStringLiteral("<p ALIGN=\"left\"><b>"),
                          QStringLiteral("SELECT DS.SOUR_ID, DS.PAGE, DS.SOUR_TEXT, S.MEDIA_TYPE FROM DOC_SOUR AS DS "
                                         "INNER JOIN SOUR AS S ON DS.SOUR_ID = S.SOUR_ID WHERE DS.DOC_ID = ? ORDER BY "
                                         "DS.DOC_SOUR_ID"),
                          flag);
    }
    // This comes after the loop because the closing source list needs the citations gathered by
    // the sections.
    return run.finish();
}

} // namespace kl
