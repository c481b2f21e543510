// The head block: portrait (photo or silhouette) beside the main data.
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateCache.h"
#include "database/DmDatasets.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/text/Numbers.h"
#include "reports/builders/CardLayout.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

namespace {

// Writes the head of the person card: the portrait as a picture file and the main data as an HTML
// table. One query fetches the person with dates and places, and the age or life span is worked
// out from it first, because the silhouette that replaces a missing photo depends on it. The
// picture file is produced before the flag is checked. The flag then decides the placing: data
// left of the portrait (1), right of it (2) or without it (3), and which data rows appear.
QString headSql()
{
    // The left joins keep the person's row when the dynasty, a date or a place is not set. DATES
    // and PLACE are each joined twice, so birth and death need their own aliases, and
    // placeNameExpr is called once for each place alias.
    return QStringLiteral(
               "SELECT P.PERS_ID, D.DYNASTY_NAME, P.SEX, P.DISPLAY_NAME, P.IS_LIFE, P.BIRTH_DATE_ID, "
               "D1.DATE_STR AS BIRTH_DATE, P.DEAD_DATE_ID, D2.DATE_STR AS DEAD_DATE, P.IMAGE_FOTO, "
               "%1 AS BIRTH_PLACE, %2 AS DEAD_PLACE, P.MAR_SURN, P.NPFX, P.NICK, P.SPFX, P.NSFX, P.ALIA, "
               "P.LIFE_TIME, P.LIFE_TIME_TYPE FROM ((((PERS AS P LEFT JOIN DYNASTY AS D ON P.DYNASTY_ID = D.DYNASTY_ID) "
               "LEFT JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID) "
               "LEFT JOIN DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID) "
               "LEFT JOIN PLACE AS P1 ON P.BIRTH_PLACE_ID = P1.PLACE_ID) "
               "LEFT JOIN PLACE AS P2 ON P.DEAD_PLACE_ID = P2.PLACE_ID WHERE P.PERS_ID = ?")
        .arg(datasets::placeNameExpr(QStringLiteral("P1")), datasets::placeNameExpr(QStringLiteral("P2")));
}

QString lifeSpan(const ReportQuery& q)
{
    const QVariant type = q.value("LIFE_TIME_TYPE");
    const QVariant value = q.value("LIFE_TIME");
    // No type and type -1 are treated alike: the value is shown as it is.
    if (type.isNull() || type.toInt() == -1)
        return DmDatasets::lifeSpanText(value);
    const int t = type.toInt();
    // The same text as for type -1, marked as approximate with a leading "~ ".
    if (t == -2)
        return QStringLiteral("~ ") + DmDatasets::lifeSpanText(value);
    if (t >= 1 && t <= 8)
        return DmDatasets::lifeTimeText(value, type, false);
    // Types outside -2, -1 and 1 to 8 give an empty text, and the caller then leaves the life span
    // row out.
    return {};
}

} // namespace

void writeHeadSection(PersonCard& card, int flag)
{
    const ReportContext& ctx = card.context;
    ReportQuery q(*ctx.project, headSql());
    q.run({{{}, card.persId}});

    const bool living = q.boolean("IS_LIFE");
    // -1 stands for not known. For a dead person `age` keeps it, which suppresses the age row;
    // `years` is set in both branches, because the silhouette is chosen by it.
    int age = -1;
    int years = -1;
    QString span;
    if (living) {
        age = yearsSinceBirth(ctx, q.integer("BIRTH_DATE_ID"));
        years = age;
    } else {
        span = h(lifeSpan(q));
        // Halves go to the even number: 70.5 becomes 70 and 71.5 becomes 72.
        years = static_cast<int>(text::roundHalfEven(q.real("LIFE_TIME")));
    }

    // The portrait file, written whatever the layout.
    const QString name = q.text("DISPLAY_NAME");
    const QString stamp = ctx.stamp();
    QString fileName;
    QSize size;
    if (!q.isNull("IMAGE_FOTO")) {
        // The extension follows the source, a stored photo as jpg and a silhouette as png, so the
        // page must use this `fileName` and not build its own.
        fileName = QStringLiteral("PERS") + stamp + QStringLiteral(".jpg");
        size = writeReportPicture(ctx, fileName, q.blob("IMAGE_FOTO"),
                                  QStringLiteral("the person \"%1\" (%2)").arg(name).arg(card.persId));
    } else {
        fileName = QStringLiteral("PERS") + stamp + QStringLiteral(".png");
        // A sex other than F, including an empty one, takes the silhouette that is not the female
        // one.
        size = writeReportPicture(ctx, fileName, ctx.picture(silhouetteFor(years, q.text("SEX") == QLatin1String("F"))),
                                  QStringLiteral("the silhouette"));
    }
    // The portrait is shown at a height of 200, and this is the width that goes with it; flag 1
    // alone puts it in the tag.
    const int width = scaledSide(size.width(), 200, size.height());
    // Moving this test up would also stop the picture file from being written for other flags.
    if (flag < 1 || flag > 3)
        return;

    ReportFile& f = card.file;
    // Label and value are inserted unchanged, so texts from the database are passed through h() by
    // the caller.
    auto row = [&f](const QString& label, const QString& value) {
        f.line(QStringLiteral("<tr><td class=\"st2\" width=\"100%\">") + label + QStringLiteral(": ") + value
               + QStringLiteral("</td></tr>"));
    };
    const QString sex = q.text("SEX");
    const QString alt = ctx.text(LocRes::sPhoto) + QLatin1Char(' ') + h(name);
    // Without a width attribute, as in the second form, the browser derives it from the height. A
    // single arg() call fills all places at once, so percent signs in the name stay as they are.
    const QString portrait = flag == 1
        ? QStringLiteral("  <td width=\"40%\" align=\"center\"><img src='%1' height=\"200\" width=\"%2\" border=\"0\" "
                         "alt=\"%3\" hspace=\"20\"></td>")
              .arg(h(fileName), QString::number(width), alt)
        : QStringLiteral("  <td width=\"40%\" align=\"center\"><img src='%1' height=\"200\" border=\"0\" alt=\"%2\" "
                         "hspace=\"20\"></td>")
              .arg(h(fileName), alt);

    // Writes the data rows into whichever table is open; the three layouts share it and differ
    // through the flag.
    auto rows = [&]() {
        f.line(QStringLiteral("<tr><td class=\"st2\" width=\"100%\"><b>") + h(name) + QStringLiteral("</b></td></tr>"));
        if (sex == QLatin1String("M") || sex == QLatin1String("F"))
            f.line(QStringLiteral("<tr><td class=\"st2\" width=\"100%\">") + ctx.text(LocRes::sSex)
                   + QStringLiteral(": ") + ctx.text(sex == QLatin1String("M") ? LocRes::sMale : LocRes::sFemale)
                   + QStringLiteral("</td></tr>"));
        else
            f.line(QStringLiteral("<tr><td class=\"st2\" width=\"100%\">") + ctx.text(LocRes::sSex)
                   + QStringLiteral(": &nbsp;</td></tr>"));
        const QString dynasty = q.text("DYNASTY_NAME");
        // Flag 1 drops an empty dynasty, the other layouts keep the row with no value.
        if (flag != 1 || !dynasty.isEmpty())
            row(ctx.text(LocRes::sDyna), h(dynasty));
        // Flag 1 needs no row here, as it shows MAR_SURN through the list of name parts below when
        // it is filled.
        if (flag != 1 && sex == QLatin1String("F"))
            row(ctx.text(LocRes::sMaidenName), h(q.text("MAR_SURN")));
        row(ctx.text(LocRes::sBirthDate), h(q.text("BIRTH_DATE")));
        row(ctx.text(LocRes::sBirthPlace), h(q.text("BIRTH_PLACE")));
        // Ages of 0 and -1 both give no row, so the age first appears at one year.
        if (age > 0)
            row(ctx.text(LocRes::sAge), QString::number(age));
        // The date and place of death are written even when empty, the life span just when there
        // is a text for it.
        if (!living) {
            row(ctx.text(LocRes::sDeathDate), h(q.text("DEAD_DATE")));
            row(ctx.text(LocRes::sDeathPlace), h(q.text("DEAD_PLACE")));
            if (!span.isEmpty())
                row(ctx.text(LocRes::sLifeExp), span);
        }
        // Flag 3 is the short form without the name parts; the others list the parts that are
        // filled.
        if (flag != 3) {
            const std::pair<const char*, LocRes> parts[] = {
                {"MAR_SURN", LocRes::sSurnameBirth}, {"NPFX", LocRes::sNamePrefix},   {"NSFX", LocRes::sNameSuffix},
                {"SPFX", LocRes::sSurNamePrefix},    {"NICK", LocRes::sNickName},     {"ALIA", LocRes::sAltName},
            };
            for (const auto& [column, label] : parts) {
                const QString v = q.text(column);
                if (!v.isEmpty())
                    row(ctx.text(label), h(v));
            }
        }
        f.line(QStringLiteral("<tr><td class=\"st2\" width=\"100%\">&nbsp;</td></tr>"));
        row(ctx.text(LocRes::sPersId), q.text("PERS_ID"));
    };

    const QString table1 = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");
    if (flag == 1) {
        f.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
        f.line(QStringLiteral("<tr>"));
        f.line(QStringLiteral("  <td width=\"60%\" valign=\"top\">"));
        f.line(table1);
        rows();
        f.line(QStringLiteral("</table>"));
        f.line(QStringLiteral("  </td>  "));
        // The portrait cell follows the data cell here and comes before it under flag 2; this
        // order is what sets the side.
        f.line(portrait);
    } else if (flag == 2) {
        f.line(QStringLiteral("<table  border=\"0\" width=\"100%\">"));
        f.line(QStringLiteral("<tr>"));
        f.line(portrait);
        f.line(QStringLiteral("  <td width=\"60%\" valign=\"top\">"));
        f.line(table1);
        rows();
        f.line(QStringLiteral("</table>"));
        f.line(QStringLiteral("  </td>  "));
    } else {
        f.line(QStringLiteral("<table  border=\"0\" width=\"100%\">"));
        f.line(QStringLiteral("<tr>"));
        // With no portrait cell the data takes the full width instead of 60%.
        f.line(QStringLiteral("  <td width=\"100%\" valign=\"top\">"));
        f.line(table1);
        rows();
        f.line(QStringLiteral("</table>"));
        f.line(QStringLiteral("  </td>  "));
    }
    // Closes the outer row and table that each of the three branches left open.
    f.line(QStringLiteral("</tr>"));
    f.line(QStringLiteral("</table>"));
}

} // namespace kl
