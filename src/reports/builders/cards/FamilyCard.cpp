// The family card: the couple with portraits and life dates, the family's
// data, note, children, documents and references to sources.
#include "reports/builders/cards/Cards.h"

#include "common/names/KinshipWords.h"

#include "platform/text/Numbers.h"
#include "reports/builders/CardBlocks.h"
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"

namespace kl {

namespace {

// Builds the query for the head section. The partners and their dates come through outer joins, so
// a family with one partner, or with a partner of unknown dates, still yields its row with nulls
// in those columns. The aliases end in 1 or 2, and in 1D or 2D for death dates, because partner()
// composes these names at run time. Renaming an alias here means changing it there too.
QString headSql()
{
    return QStringLiteral(
               "SELECT F.FAM_ID, F.TYPE_ID, F.IS_RAZVOD, F.RESN, %1 AS TYPE_TEXT, %2 AS RESN_TEXT, "
               "P1.DISPLAY_NAME AS DISPLAY_NAME1, D1.DATE_STR AS DATE_STR1, P1.IS_LIFE AS IS_LIFE_1, "
               "D1D.DATE_STR AS DATE_STR1D, P2.DISPLAY_NAME AS DISPLAY_NAME2, D2.DATE_STR AS DATE_STR2, "
               "P2.IS_LIFE AS IS_LIFE_2, D2D.DATE_STR AS DATE_STR2D, P1.IMAGE_FOTO AS IF1, P2.IMAGE_FOTO AS IF2, "
               "P1.LIFE_TIME AS LT1, P2.LIFE_TIME AS LT2, P1.BIRTH_DATE_ID AS BD_ID1, P2.BIRTH_DATE_ID AS BD_ID2, "
               "P1.PERS_ID AS PERS_ID1, P2.PERS_ID AS PERS_ID2 FROM (((((FAM AS F LEFT OUTER JOIN PERS AS P1 ON "
               "F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 ON F.PERS2_ID = P2.PERS_ID) LEFT OUTER JOIN DATES "
               "AS D1 ON P1.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN DATES AS D2 ON P2.BIRTH_DATE_ID = D2.DATE_ID) "
               "LEFT OUTER JOIN DATES AS D1D ON P1.DEAD_DATE_ID = D1D.DATE_ID) LEFT OUTER JOIN DATES AS D2D ON "
               "P2.DEAD_DATE_ID = D2D.DATE_ID WHERE F.FAM_ID = ?")
        .arg(dictTextExpr(10, QStringLiteral("F.TYPE_ID")), dictTextExpr(13, QStringLiteral("F.RESN")));
}

// What the head prints for one partner. The portrait is already on disk when partner() returns
// this.
struct Partner {
    QString fileName;
    // Kept as read from the record, so it must pass through h() where it enters the page.
    QString name;
    // Ready markup that starts with its own line break. It must be appended as it is, not passed
    // through h() again.
    QString lifeDates;
};

// Collects one partner from the joined row and writes the picture file as a side effect. The
// number n picks the columns, while woman picks the file name and the silhouette. The sex stored
// for the person is not consulted.
Partner partner(const ReportContext& ctx, const ReportQuery& q, int n, bool woman, int famId)
{
    // Appends the number to the base, so "DISPLAY_NAME" with n = 2 gives "DISPLAY_NAME2". The
    // temporary byte array lives until the end of the calling expression, which is why constData()
    // may be passed straight into the query call.
    auto col = [n](const char* base) -> QByteArray { return QByteArray(base) + QByteArray::number(n); };
    Partner p;
    p.name = q.text(col("DISPLAY_NAME").constData());
    const QString word = woman ? QStringLiteral("WIFE") : QStringLiteral("HUSB");
    const bool living = q.boolean(col("IS_LIFE_").constData());
    // The test is for null, not for length: a portrait column that holds an empty value still
    // takes this branch.
    if (!q.isNull(col("IF").constData())) {
        p.fileName = word + ctx.stamp() + QStringLiteral(".jpg");
        writeReportPicture(ctx, p.fileName, q.blob(col("IF").constData()),
                           QStringLiteral("the person \"%1\" of the family %2").arg(p.name).arg(famId));
    } else {
        // The silhouette depends on an age. For a living person it is counted from the birth date
        // record, otherwise it is the stored life time rounded to a whole number.
        int age = living ? yearsSinceBirth(ctx, q.integer(col("BD_ID").constData()))
                         : static_cast<int>(text::roundHalfEven(q.real(col("LT").constData())));
        // A null key means the outer join found no person. The age computed above then has no
        // meaning and is replaced by -1 before the silhouette is chosen.
        if (q.isNull(col("PERS_ID").constData()))
            age = -1;
        p.fileName = word + ctx.stamp() + QStringLiteral(".png");
        writeReportPicture(ctx, p.fileName, ctx.picture(silhouetteFor(age, woman ? QStringLiteral("F") : QStringLiteral("M"))), QStringLiteral("the silhouette"));
    }
    const QString birth = h(q.text(col("DATE_STR").constData()));
    // The death column carries its D after the number, as in DATE_STR1D, so col() alone cannot
    // build the name.
    const QString death = h(q.text(QByteArray(col("DATE_STR") + "D").constData()));
    // A living person shows the birth date alone, or nothing if it is unknown. For the others both
    // ends are shown with a question mark for a gap: a death in 1980 without a birth date gives "(
    // ? - 1980 )", and with neither date "( ? - ? )".
    if (living)
        p.lifeDates = birth.isEmpty() ? QString() : QString(QStringLiteral("<br> (") + ctx.text(LocRes::sBornAbbrev) + QLatin1Char(' ') + birth
                                                                  + QStringLiteral(")"));
    else
        p.lifeDates = (birth.isEmpty() ? QStringLiteral("<br> ( ? - ") : QString(QStringLiteral("<br> (") + birth + QStringLiteral(" - ")))
            + (death.isEmpty() ? QStringLiteral("? )") : QString(death + QStringLiteral(" )")));
    return p;
}

// Writes the couple side by side, then the family's data as a table for flag 1 or as a paragraph
// for flag 2. Other flags leave before the query runs, so no picture files are made for them.
void writeHead(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    ReportQuery q(*ctx.project, headSql());
    q.run({{{}, card.recordId}});
    // The braces evaluate left to right, so the first partner's picture is written before the
    // second's. Position alone decides the roles: PERS1 is treated as the husband and PERS2 as the
    // wife.
    const Partner partners[] = {partner(ctx, q, 1, false, card.recordId), partner(ctx, q, 2, true, card.recordId)};
    f.line(QStringLiteral("<table border=\"0\" width=100%>"));
    f.line(QStringLiteral("  <tr>"));
    for (const Partner& p : partners)
        f.line(QStringLiteral("     <td align=\"center\" width=50%><img src='%1' border=\"0\" alt=\"%2 %3\" "
                              "hspace=\"20\"></td>")
                   .arg(h(p.fileName), ctx.text(LocRes::sPhoto), h(p.name)));
    f.line(QStringLiteral("  </tr>"));
    f.line(QStringLiteral("  <tr>"));
    for (const Partner& p : partners)
        f.line(QStringLiteral("     <td align=\"center\" valign=\"top\" width=50%><b>") + h(p.name)
               + QStringLiteral("</b>") + p.lifeDates + QStringLiteral("</td>"));
    f.line(QStringLiteral("  </tr>"));
    f.line(QStringLiteral("  </table>"));
    f.line(QStringLiteral("  <br>"));

    // The query still stands on its single row, since partner() reads columns without moving on.
    // These two values serve both layouts below.
    const QString divorced = ctx.text(q.boolean("IS_RAZVOD") ? LocRes::sYes : LocRes::sNo);
    const QString id = q.text("FAM_ID");
    if (flag == 1) {
        auto row = [&](const QString& prefix, LocRes label, const QString& value) {
            f.line(cardRow(ctx.text(label), value, prefix));
        };
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        row(QString(), LocRes::sTypeMarriage, q.html("TYPE_TEXT"));
        row(QString(), LocRes::sDivorced, divorced);
        row(QStringLiteral("  "), LocRes::sConfidentiality, q.html("RESN_TEXT"));
        row(QString(), LocRes::sFamilyId, id);
        f.line(QStringLiteral("</table>"));
    } else {
        // Inserts the value unchanged, so callers must hand over text that is ready for the page.
        auto part = [&](LocRes label, const QString& value) {
            f.line(QStringLiteral("<strong>") + ctx.text(label) + QStringLiteral(": </strong><em>") + value
                   + QStringLiteral("</em>"));
        };
        f.line(QStringLiteral("<p>"));
        // The paragraph leaves out an unset marriage type, and further down a confidentiality code
        // that is not positive. The table above prints both rows in any case.
        if (!q.isNull("TYPE_ID"))
            part(LocRes::sTypeMarriage, q.html("TYPE_TEXT"));
        part(LocRes::sDivorced, divorced);
        if (q.integer("RESN") > 0)
            part(LocRes::sConfidentiality, q.html("RESN_TEXT"));
        part(LocRes::sFamilyId, id);
        f.line(QStringLiteral("</p>"));
    }
}

// Lists the children in the order of their CHILD_ID, not by birth date. Flag 1 gives a table, flag
// 2 paragraphs, and other flags nothing.
void writeChildren(CardState& card, int flag)
{
    if (flag != 1 && flag != 2)
        return;
    const ReportContext& ctx = card.context;
    ReportFile& f = card.file;
    // The inner join drops a child link whose person does not exist, while the outer join keeps a
    // child without a birth date.
    ReportQuery q(*ctx.project,
                  QStringLiteral("SELECT C.TYPE_ID, C.NOTES, P.DISPLAY_NAME, P.SEX, D.DATE_STR FROM (CHILD AS C INNER "
                                 "JOIN PERS AS P ON C.PERS_ID = P.PERS_ID) LEFT OUTER JOIN DATES AS D ON "
                                 "P.BIRTH_DATE_ID = D.DATE_ID WHERE C.FAM_ID = ? ORDER BY C.CHILD_ID"));
    q.run({{{}, card.recordId}});
    // Leaving here keeps the heading and an empty table out of the card of a childless family.
    if (!q.hasRow())
        return;
    f.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(LocRes::sChildren) + QStringLiteral(":</H3>"));
    if (flag == 1) {
        f.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
        f.line(QStringLiteral("<tr><th>&nbsp;</th><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>")
                   .arg(ctx.text(LocRes::sChildName), ctx.text(LocRes::sBirthDate), ctx.text(LocRes::sKinship),
                        ctx.text(LocRes::sNote)));
    }
    // After run() the query already stands on the first row, so next() belongs at the end of the
    // pass. Calling it before the first read would lose a child.
    for (; q.hasRow(); q.next()) {
        const QString sex = q.text("SEX");
        const QString name = q.html("DISPLAY_NAME");
        const QString date = q.html("DATE_STR");
        const int type = q.integer("TYPE_ID");
        const QString notes = q.text("NOTES");
        // Any other value, an empty one included, gives no word. The table then fills the cell
        // with a blank and the paragraph starts with the name.
        const QString sexWord = sex == QLatin1String("M") ? ctx.text(LocRes::sSonL1)
            : sex == QLatin1String("F")                   ? ctx.text(LocRes::sDaughter)
                                                          : QString();
        // A type without a tie name leaves the kinship empty, which the table shows as a blank
        // cell and the paragraph omits.
        const std::optional<LocRes> tie = childTieName(type);
        const QString kinship = tie ? ctx.text(*tie) : QString();
        if (flag == 1) {
            f.line(QStringLiteral("<tr><td class=\"st2\">") + (sexWord.isEmpty() ? QStringLiteral("&nbsp;") : sexWord)
                   + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + name + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + date + QStringLiteral("</td>"));
            f.line(QStringLiteral("<td class=\"st2\">") + (kinship.isEmpty() ? QStringLiteral("&nbsp;") : kinship)
                   + QStringLiteral("</td>"));
            f.line(QStringLiteral("    <td class=\"st2\">") + notesHtml(notes) + QStringLiteral("</td></tr>"));
        } else {
            f.line(QStringLiteral("<p>"));
            f.line(sexWord.isEmpty() ? QString(QStringLiteral("<em>") + name + QLatin1Char(' '))
                                     : QString(QStringLiteral("<strong>") + sexWord + QStringLiteral(": </strong><em>")
                                               + name + QLatin1Char(' ')));
            // Ends the piece with a comma whether or not there is a date: a child born in 1920
            // reads "Anna (1920), " and one without a date "Anna , ", apart from the line ends
            // between the pieces.
            f.line(date.isEmpty() ? QStringLiteral(", ") : QString(QStringLiteral(" (") + date + QStringLiteral("), ")));
            f.line(QStringLiteral("</em>"));
            if (!kinship.isEmpty())
                f.line(QStringLiteral("<strong>") + ctx.text(LocRes::sKinship) + QStringLiteral(": </strong><em>")
                       + kinship + QStringLiteral(" </em>"));
            f.line(QStringLiteral("</p>"));
            if (!notes.isEmpty())
                f.line(QStringLiteral("<p>") + notesHtml(notes) + QStringLiteral("</p>"));
        }
    }
    if (flag == 1)
        f.line(QStringLiteral("</table>"));
}

} // namespace

// Walks the requested sections in their given order, so that order is the order on the page. A
// section code not named in the chain writes nothing.
QString CreateFamReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    CardRun run(context, request, sections);
    CardState& card = run.state;
    run.file.line(QStringLiteral("<br>"));
    for (const ReportSection& row : sections) {
        // The flag is passed on unchecked. Each section writer decides which values it prints.
        const int flag = row.flag();
        if (row.SEC_CODE == QLatin1String("HEAD"))
            writeHead(card, flag);
        else if (row.SEC_CODE == QLatin1String("NOTE"))
            writeRecordNote(card, QStringLiteral("SELECT NOTES FROM FAM WHERE FAM_ID = ?"), flag);
        else if (row.SEC_CODE == QLatin1String("CHILDS"))
            writeChildren(card, flag);
        else if (row.SEC_CODE == QLatin1String("DOCS"))
            writeCardDocs(card, familyDocsForm(), flag);
        else if (row.SEC_CODE == QLatin1String("SOUR"))
            writeCardSour(card, QStringLiteral("<br><p ALIGN=\"left\"><b>"),
                          QStringLiteral("SELECT FS.SOUR_ID, FS.PAGE, FS.SOUR_TEXT, S.MEDIA_TYPE FROM FAM_SOUR AS FS "
                                         "INNER JOIN SOUR AS S ON FS.SOUR_ID = S.SOUR_ID WHERE FS.FAM_ID = ? ORDER BY "
                                         "FS.FAM_SOUR_ID"),
                          flag);
    }
    return run.finish();
}

} // namespace kl
