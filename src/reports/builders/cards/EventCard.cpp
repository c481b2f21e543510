// The event card: the event's data and custom field values beside its
// picture, its note, documents and references to sources.
#include "database/datasets/DatasetTexts.h"

#include <optional>
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/cards/Cards.h"

namespace kl {

namespace {

// The reference books a DICT field can point into, by DICT_ID.
const char* const kDictSql[] = {
    "SELECT REWARD_NAME AS REFER_NAME FROM REWARD WHERE REWARD_ID = ?",
    "SELECT DESEASE_NAME AS REFER_NAME FROM DESEASE WHERE DESEASE_ID = ?",
    "SELECT BATTLE_NAME AS REFER_NAME FROM BATTLE WHERE BATTLE_ID = ?",
    "SELECT CEMETERY_NAME AS REFER_NAME FROM CEMETERY WHERE CEMETERY_ID = ?",
    "SELECT SCHOOL_NAME AS REFER_NAME FROM SCHOOL WHERE SCHOOL_ID = ?",
    "SELECT SPECIALITY_NAME AS REFER_NAME FROM SPECIALITY WHERE SPECIALITY_ID = ?",
    "SELECT COUNTRY_NAME AS REFER_NAME FROM COUNTRY WHERE COUNTRY_ID = ?",
    "SELECT CHURCH_NAME AS REFER_NAME FROM CHURCH WHERE CHURCH_ID = ?",
};

// The text of one referenced row, or nothing when there is none.
std::optional<QString> lookup(const ReportContext& ctx, const QString& sql, const QVariant& id)
{
    // The statement passed in must have exactly one placeholder, for the id, and must name its
    // result column REFER_NAME. That shared alias is what lets one function serve dates, places
    // and the reference books.
    ReportQuery q(*ctx.project, sql);
    q.run({{{}, id.toLongLong()}});
    // A missing row is kept apart from a row whose name is empty: the caller shows the first as a
    // non-breaking space and the second as an empty value.
    if (!q.hasRow())
        return std::nullopt;
    return q.text("REFER_NAME");
}

// Writes the event's data table and picture. It prepares two queries and two callbacks, picks a
// layout by flag, and lets writeHeadLayout bring them together.
void writeHead(CardState& card, int flag)
{
    // Tested before anything is written, so an unknown flag leaves no heading without a table
    // below it.
    if (flag < 1 || flag > 3)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    f.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(LocRes::sEventOptions) + QStringLiteral(":</H3>"));
    // The inner joins require an event type and a first person, so an event lacking either gives
    // no row. The second person, the date and the place may be missing, and their outer joins keep
    // the event with null columns. The %1 is filled with the place name expression for the alias
    // PL, so the two must agree.
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT PE.PERS_EVEN_ID, PE.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME, PE.IMAGE_FOTO, "
                                 "P.DISPLAY_NAME, P2.DISPLAY_NAME AS DISPLAY_NAME2, D.DATE_STR, %1 AS PLACE_NAME "
                                 "FROM ((((PERS_EVEN AS PE INNER JOIN EVEN_TYPE AS ET ON PE.EVEN_TYPE_ID = "
                                 "ET.EVEN_TYPE_ID) INNER JOIN PERS AS P ON PE.PERS_ID = P.PERS_ID) LEFT OUTER JOIN "
                                 "PERS AS P2 ON PE.PERS_ID2 = P2.PERS_ID) LEFT OUTER JOIN DATES AS D ON PE.DATE_ID = "
                                 "D.DATE_ID) LEFT OUTER JOIN PLACE AS PL ON PE.PLACE_ID = PL.PLACE_ID WHERE "
                                 "PE.PERS_EVEN_ID = ?")
                      .arg(datasets::placeNameExpr(QStringLiteral("PL"))));
    q.run({{{}, card.recordId}});
    // Starts from the fields defined for the event type, so a field without a value for this event
    // still gives a row. The event id is tested in the join condition for that reason: in the
    // WHERE clause it would drop the fields that have no value.
    ReportQuery fields(*ctx.project,
                       QStringLiteral("SELECT F.FIELD_TYPE, F.FIELD_NAME, F.DICT_ID, V.VALUE_NUMBER, V.VALUE_TEXT, "
                                      "V.VALUE_MEMO FROM EVEN_TYPE_FIELD AS F LEFT OUTER JOIN PERS_EVEN_VALUE AS V ON "
                                      "(F.EVEN_TYPE_FIELD_ID = V.EVEN_TYPE_FIELD_ID AND V.PERS_EVEN_ID = ?) WHERE "
                                      "F.EVEN_TYPE_ID = ? ORDER BY F.SORT_NO, F.EVEN_TYPE_FIELD_ID"));
    // The value goes into the cell as given, so callers must pass text that is already escaped.
    auto row = [&](const QString& label, const QString& value) { f.line(cardRow(label, value)); };
    // Takes plain text and escapes it here. Having no value becomes a non-breaking space, so the
    // cell is not left empty.
    auto optionalRow = [&](const QString& label, const std::optional<QString>& value) {
        row(label, value ? h(*value) : QStringLiteral("&nbsp;"));
    };
    // Runs when writeHeadLayout calls it, not here. It reads the event from q, which must still be
    // on its row by then.
    auto rows = [&]() {
        row(ctx.text(LocRes::sTypeEven), q.html("EVEN_TYPE_NAME"));
        row(ctx.text(LocRes::sMemberEvent), q.html("DISPLAY_NAME"));
        // The second participant reuses the same label with a 2 added, and the row is written even
        // if the event has only one person.
        row(ctx.text(LocRes::sMemberEvent) + QStringLiteral("2"), q.html("DISPLAY_NAME2"));
        row(ctx.text(LocRes::sEventDate), q.html("DATE_STR"));
        row(ctx.text(LocRes::sEventLocation), q.html("PLACE_NAME"));
        // Values bind in the order of the question marks: first the event id in the join, then the
        // type id in the WHERE clause. For event 15 of type 4 that is 15, then 4. The type id
        // comes from q, so q has to run first.
        fields.run({{{}, card.recordId}, {{}, q.integer("EVEN_TYPE_ID")}});
        for (; fields.hasRow(); fields.next()) {
            const QString type = fields.text("FIELD_TYPE");
            const QString label = fields.html("FIELD_NAME");
            // For DATE, PLACE and DICT fields this number is the id of a row in another table. It
            // stays a QVariant so that null can be told from zero.
            const QVariant number = fields.value("VALUE_NUMBER");
            if (type == QLatin1String("MEMO")) {
                row(label, fields.html("VALUE_MEMO"));
            } else if (type == QLatin1String("DATE") || type == QLatin1String("PLACE") || type == QLatin1String("DICT")) {
                // Stays without a value if the number is null, the dictionary id is out of range
                // or the referenced row does not exist. The field's label is written in all three
                // cases.
                std::optional<QString> value;
                if (!number.isNull()) {
                    // Dictionary ids count from 1 and the array from 0: id 1 reads kDictSql[0],
                    // the rewards, and id 8 reads kDictSql[7], the churches. Ids such as 0 or 9
                    // are not looked up. A new reference book needs both an array entry and a
                    // higher upper bound in the test below.
                    const int dict = fields.integer("DICT_ID");
                    if (type == QLatin1String("DATE"))
                        value = lookup(ctx, QStringLiteral("SELECT DATE_STR AS REFER_NAME FROM DATES WHERE DATE_ID = ?"),
                                       number);
                    else if (type == QLatin1String("PLACE"))
                        value = lookup(ctx,
                                       QStringLiteral("SELECT %1 AS REFER_NAME FROM PLACE AS P WHERE P.PLACE_ID = ?")
                                           .arg(datasets::placeNameExpr(QStringLiteral("P"))),
                                       number);
                    else if (dict >= 1 && dict <= 8)
                        value = lookup(ctx, QString::fromLatin1(kDictSql[dict - 1]), number);
                }
                optionalRow(label, value);
            } else {
                // Any other field type, including a code not known here, shows its stored text.
                row(label, fields.html("VALUE_TEXT"));
            }
        }
        row(ctx.text(LocRes::sRecordId), q.number("PERS_EVEN_ID"));
    };
    const QString name = q.text("EVEN_TYPE_NAME");
    // The picture is saved inside the callback, so this happens only if writeHeadLayout calls it.
    // The event type name serves both in the description and as the caption.
    auto picture = [&]() {
        const SavedPicture p = saveRecordPicture(ctx, QStringLiteral("EVENT"), card.recordId, q.blob("IMAGE_FOTO"),
                                                 BuiltInPicture::PersEven,
                                                 QStringLiteral("the event \"%1\" (%2)").arg(name).arg(card.recordId));
        return cardPictureLine(p, 150, name);
    };
    const QString inner = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");
    HeadLayout layout;
    // The layouts match those of the other cards: flag 1 has the fields left and the picture
    // right, flag 2 the reverse, and flag 3, the only other value to get this far, the fields
    // alone.
    if (flag == 1)
        layout = {inner, QStringLiteral("\t<tr>"), QStringLiteral("\t\t<td width=\"70%\" valign=\"top\">"), inner,
                  QStringLiteral("{ROWS}"), QStringLiteral("</table>"), QStringLiteral("\t\t</td>"),
                  QStringLiteral("\t\t<td valign=\"top\" width=\"30%\">"), QStringLiteral("{PICTURE}"),
                  QStringLiteral("\t\t</td>"), QStringLiteral("\t</tr>"), QStringLiteral("</table>")};
    else if (flag == 2)
        layout = {inner, QStringLiteral("\t<tr>"), QStringLiteral("\t\t<td width=\"30%\">"), QStringLiteral("{PICTURE}"),
                  QStringLiteral("\t\t</td>"), QStringLiteral("\t\t<td width=\"70%\"  valign=\"top\">"), inner,
                  QStringLiteral("{ROWS}"), QStringLiteral("</table>"), QStringLiteral("\t\t</td>"),
                  QStringLiteral("\t</tr>"), QStringLiteral("</table>")};
    else
        layout = headLayoutFieldsOnly(inner, QStringLiteral("</table>"), QString());
    writeHeadLayout(f, layout, rows, picture);
}

} // namespace

// Writes the event card by handing each listed section to the writer for its code. The blocks
// follow the order of the list, a code listed twice is written twice, and an unknown code is
// skipped.
QString CreateEventReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    CardRun run(context, request, sections);
    CardState& card = run.state;
    run.file.line(QStringLiteral("<br>"));
    for (const ReportSection& row : sections) {
        const int flag = row.flag();
        // The flag goes to the writers as it is, so a section is switched off or shaped inside its
        // writer and not here. The note and source queries each take one placeholder, the event
        // id.
        if (row.SEC_CODE == QLatin1String("HEAD"))
            writeHead(card, flag);
        else if (row.SEC_CODE == QLatin1String("NOTE"))
            writeRecordNote(card, QStringLiteral("SELECT NOTES FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), flag);
        else if (row.SEC_CODE == QLatin1String("DOCS"))
            writeCardDocs(card, eventDocsForm(), flag);
        else if (row.SEC_CODE == QLatin1String("SOUR"))
            writeCardSour(card, QStringLiteral("<p align=\"left\"><b>"),
                          QStringLiteral("SELECT PES.SOUR_ID, PES.PAGE, PES.SOUR_TEXT, S.MEDIA_TYPE FROM PERS_EVEN_SOUR "
                                         "AS PES INNER JOIN SOUR AS S ON PES.SOUR_ID = S.SOUR_ID WHERE "
                                         "PES.PERS_EVEN_ID = ? ORDER BY PES.PERS_EVEN_SOUR_ID"),
                          flag);
    }
    return run.finish();
}

} // namespace kl
