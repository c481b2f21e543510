// The grouped events' tab tables: education, work, residence, the standard
// tab 5, awards, illness and party membership, each with its own columns.
#include "database/datasets/DatasetTexts.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/person/EventRows.h"
#include "reports/builders/person/PersonCard.h"

namespace kl {

namespace {

// Writes one table per event tab from 2 to 8, taking the person's events in their final order and
// keeping those whose type belongs to the tab. The table is opened at the first match and closed
// after the last event. Each row starts with the age cell, goes on with the tab's own columns, and
// ends with the note, citations and pictures that EventRows adds. The values typed for an event
// come from a set of queries that are prepared together and run again for each row.
constexpr int kMoveType = 51;
constexpr int kIllnessHospitalType = 59;

// Builds a statement with three parameters: the event id and two field codes. The extra join goes
// inside the parentheses, where it can use the PEV alias; an empty join reads the value table
// alone.
QString byGedCode(const char* select, const char* join)
{
    return QStringLiteral("SELECT %1 FROM (PERS_EVEN_VALUE AS PEV %2) INNER JOIN EVEN_TYPE_FIELD AS ETF ON "
                          "PEV.EVEN_TYPE_FIELD_ID = ETF.EVEN_TYPE_FIELD_ID WHERE PEV.PERS_EVEN_ID = ? AND "
                          "ETF.GED_CODE IN (?, ?) ORDER BY PEV.PERS_EVEN_VAL_ID")
        .arg(QString::fromLatin1(select), QString::fromLatin1(join));
}

// The typed-value statements of the tabs, prepared once per section.
struct TabQueries {
    // Each run replaces the query's former result, so a value has to be used before the same query
    // is run for another code or event.
    ReportQuery level, valueByCode, school, placeField, reward, desease, org;
    // School, reward, illness and organization use inner joins, so a value pointing at no record
    // gives no row. The place query uses an outer join and still gives a row then.
    explicit TabQueries(db::Connection& c)
        : level(c, QStringLiteral("SELECT VALUE_TEXT FROM PERS_EVEN_VALUE WHERE PERS_EVEN_ID = ? AND "
                                  "EVEN_TYPE_FIELD_ID = 91 ORDER BY PERS_EVEN_VAL_ID"))
        , valueByCode(c, byGedCode("PEV.VALUE_TEXT", ""))
        , school(c, byGedCode("S.SCHOOL_ID, S.SCHOOL_NAME",
                              "INNER JOIN SCHOOL AS S ON PEV.VALUE_NUMBER = S.SCHOOL_ID"))
        , placeField(c, QStringLiteral("SELECT PEV.VALUE_NUMBER, %1 AS PLACE_NAME FROM PERS_EVEN_VALUE AS PEV LEFT "
                                       "OUTER JOIN PLACE AS P ON PEV.VALUE_NUMBER = P.PLACE_ID WHERE PEV.PERS_EVEN_ID "
                                       "= ? AND PEV.EVEN_TYPE_FIELD_ID = ? ORDER BY PEV.PERS_EVEN_VAL_ID")
                            .arg(datasets::placeNameExpr(QStringLiteral("P"))))
        , reward(c, byGedCode("R.REWARD_ID, R.REWARD_NAME, R.FOTO_REWARD",
                              "INNER JOIN REWARD AS R ON PEV.VALUE_NUMBER = R.REWARD_ID"))
        , desease(c, byGedCode("R.DESEASE_ID, R.DESEASE_NAME",
                               "INNER JOIN DESEASE AS R ON PEV.VALUE_NUMBER = R.DESEASE_ID"))
        , org(c, byGedCode("O.ORG_ID, O.ORG_NAME", "INNER JOIN ORG AS O ON PEV.VALUE_NUMBER = O.ORG_ID"))
    {
    }
};

// Leaves the query on the first matching value. The statement has two code slots, so a single code
// is bound twice, which matches the same rows as once.
void runCode(ReportQuery& q, int persEvenId, const char* code, const char* code2 = nullptr)
{
    q.run({{{}, persEvenId}, {{}, QString::fromLatin1(code)}, {{}, QString::fromLatin1(code2 ? code2 : code)}});
}

// Every tab but 5 leaves its last cell open after its own text, so that the tail can go inside it;
// the cell and row are closed at the end.
void writeTabRow(EventRows& rows, TabQueries& q, int tab, const TPersChrone& line)
{
    const ReportContext& ctx = rows.card.context;
    ReportFile& f = rows.card.file;
    // The standard row covers the whole row, so this must return before the row tag below is
    // written.
    if (tab == 5) {
        rows.standardRow(line);
        return;
    }
    f.line(QStringLiteral("\t<tr>"));
    rows.ageCell(line);
    auto narrow = [&f](const QString& text) {
        f.line(QStringLiteral("\t\t<td class=\"st2\" width=\"10%\">") + text + QStringLiteral("</td>"));
    };
    auto datePlace = [&]() {
        f.line(QStringLiteral("\t\t<td class=\"st2\" width=\"20%\">") + h(line.DATE_STR) + QStringLiteral("<br><i>")
               + h(line.PLACE_NAME) + QStringLiteral("</i></td>"));
    };
    // Opens the cell without closing it, unlike narrow() and datePlace().
    auto eventCell = [&f](const char* width) {
        f.line(QStringLiteral("\t\t<td class=\"st2\" width=\"%1\">").arg(QString::fromLatin1(width)));
    };
    auto place = [&]() {
        if (!line.PLACE_NAME.isEmpty())
            f.line(QStringLiteral(" <br><i>") + h(line.PLACE_NAME) + QStringLiteral("</i>"));
    };
    const int id = line.PERS_EVEN_ID;
    // Cleared by a case that has already written the note or the whole tail, so that it does not
    // appear twice.
    bool tail = true;
    switch (tab) {
    case 2: {
        q.level.run({{{}, id}});
        const QString level = q.level.hasRow() ? h(q.level.text("VALUE_TEXT")) + QStringLiteral(" <br>") : QString();
        // The stored text "False" gives "not graduated" and any other text gives "graduated".
        // Without a row the cell shows neither, so an unanswered field is not reported as a
        // result.
        runCode(q.valueByCode, id, "ISDONE");
        QString done;
        if (q.valueByCode.hasRow())
            done = q.valueByCode.text("VALUE_TEXT") == QLatin1String("False")
                ? QStringLiteral("<i>") + ctx.text(LocRes::sNotGraduated) + QStringLiteral("</i>")
                : QStringLiteral("<i>") + ctx.text(LocRes::sGraduated) + QStringLiteral("</i>");
        narrow(level + QLatin1Char(' ') + done);
        narrow(h(line.DATE_STR));
        eventCell("72%");
        f.line(QStringLiteral(" <b>") + h(line.EVEN_TYPE_NAME) + QStringLiteral("</b>"));
        runCode(q.school, id, "SCHOOL");
        if (q.school.hasRow())
            f.line(QStringLiteral("<br><i>") + ctx.text(LocRes::sEducInstitut) + QStringLiteral(":</i> <b>")
                   + h(q.school.text("SCHOOL_NAME")) + QStringLiteral("</b>"));
        place();
        break;
    }
    case 3:
        runCode(q.valueByCode, id, "TITLE");
        narrow(q.valueByCode.hasRow() ? h(q.valueByCode.text("VALUE_TEXT")) + QStringLiteral(" <br>") : QString());
        narrow(h(line.DATE_STR));
        eventCell("72%");
        // Reuses the query that held the job title; that text is already written, so its result
        // may be replaced.
        runCode(q.valueByCode, id, "ORG");
        if (q.valueByCode.hasRow())
            f.line(QStringLiteral(" <b>") + h(q.valueByCode.text("VALUE_TEXT")) + QStringLiteral("</b>"));
        place();
        break;
    case 4:
        f.line(QStringLiteral("\t\t<td class=\"st2\" width=\"20%\">") + h(line.DATE_STR) + QStringLiteral("</td>"));
        eventCell("72%");
        // A move shows two places from typed fields, 104 after the "from" label and 103 after the
        // "where" label, each with "?" when the field has no row. Other events show the event's
        // own place.
        if (line.EVEN_TYPE_ID == kMoveType) {
            q.placeField.run({{{}, id}, {{}, 104}});
            f.line(QStringLiteral("\t\t<i>") + ctx.text(LocRes::sFrom) + QStringLiteral(": </i><b>")
                   + (q.placeField.hasRow() ? h(q.placeField.text("PLACE_NAME")) : QStringLiteral("?"))
                   + QStringLiteral("</b><br>"));
            q.placeField.run({{{}, id}, {{}, 103}});
            f.line(QStringLiteral("\t\t<i>") + ctx.text(LocRes::sWhere) + QStringLiteral(": </i><b>")
                   + (q.placeField.hasRow() ? h(q.placeField.text("PLACE_NAME")) : QStringLiteral("?"))
                   + QStringLiteral("</b>"));
        } else {
            f.line(QLatin1Char(' ') + h(line.PLACE_NAME) + QLatin1Char(' '));
        }
        break;
    case 6: {
        datePlace();
        eventCell("72%");
        // Accepts either of two codes. If an event has values under both, the one with the lower
        // PERS_EVEN_VAL_ID is used.
        runCode(q.reward, id, "REWARD13", "REWARD39");
        // With no reward record the cell holds just the event's note. The break leaves the switch,
        // and the cell and row are still closed below.
        if (!q.reward.hasRow()) {
            if (!line.NOTES.isEmpty())
                f.line(notesHtml(line.NOTES));
            tail = false;
            break;
        }
        const int rewardId = q.reward.integer("REWARD_ID");
        const QString name = h(q.reward.text("REWARD_NAME"));
        // The reward's own picture is saved as jpg, the built-in one as png. Reward 12 gives
        // REWARD_12.jpg with a picture of its own and REWARD_12.png without, and the image tag
        // below must use that same name.
        const bool own = !q.reward.isNull("FOTO_REWARD");
        const QString fileName = QStringLiteral("REWARD_%1.%2").arg(rewardId).arg(own ? QStringLiteral("jpg") : QStringLiteral("png"));
        const QSize size = writeReportPicture(ctx, fileName,
                                              own ? q.reward.blob("FOTO_REWARD")
                                                  : ctx.picture(BuiltInPicture::Reward),
                                              QStringLiteral("the reward \"%1\" (%2)")
                                                  .arg(q.reward.text("REWARD_NAME"))
                                                  .arg(rewardId));
        f.line(QStringLiteral("\t\t<table class=\"st1\" border=\"0\" width=\"100%\">"));
        f.line(QStringLiteral("\t\t\t<tr>"));
        // The height is fixed at 250 and the width is worked out from the size of the written
        // picture. The name serves as both alt text and title.
        f.line(QStringLiteral("\t\t\t\t<td width=\"20%\" align=\"center\"><img src=\"%1\" height=\"250\" width=\"%2\" "
                              "border=\"0\" alt=\"%3\" title=\"%3\"></td>")
                   .arg(fileName, QString::number(scaledSide(size.width(), 250, size.height())), name));
        f.line(QStringLiteral("\t\t\t\t<td width=\"80%\" valign=\"top\"><b>") + name + QStringLiteral("</b>"));
        // Called here so that the tail lands beside the picture, inside the inner table's cell,
        // instead of after that table.
        rows.rowTail(line);
        f.line(QStringLiteral("\t\t\t</td>"));
        f.line(QStringLiteral("\t\t\t</tr>"));
        f.line(QStringLiteral("\t\t</table>"));
        tail = false;
        break;
    }
    case 7:
        datePlace();
        eventCell("72%");
        runCode(q.desease, id, "DESEASE");
        if (q.desease.hasRow())
            f.line(QStringLiteral("\t<b>") + h(q.desease.text("DESEASE_NAME")) + QStringLiteral("</b>"));
        // The hospital is looked up for this one event type, from place field 122; the line is
        // left out when the field has no row.
        if (line.EVEN_TYPE_ID == kIllnessHospitalType) {
            q.placeField.run({{{}, id}, {{}, 122}});
            if (q.placeField.hasRow())
                f.line(QStringLiteral(" <br><br><i>") + ctx.text(LocRes::sHospital) + QStringLiteral(":</i> ")
                       + h(q.placeField.text("PLACE_NAME")));
        }
        break;
    case 8:
        narrow(h(line.DATE_STR));
        eventCell("82%");
        runCode(q.org, id, "ORG");
        if (q.org.hasRow())
            f.line(QStringLiteral(" <b>") + h(q.org.text("ORG_NAME")) + QStringLiteral("</b>"));
        break;
    default:
        break;
    }
    // Must come before the closing tags, since the tail belongs inside the open cell.
    if (tail)
        rows.rowTail(line);
    f.line(QStringLiteral("\t</td>"));
    f.line(QStringLiteral("\t</tr>"));
}

// Column widths and their order must agree with the cells of writeTabRow. Besides the age column
// they add up to 92% in the tabs listed here with widths: 10 + 10 + 72, 20 + 72 or 10 + 82.
void tabHeader(EventRows& rows, int tab)
{
    const ReportContext& ctx = rows.card.context;
    auto t = [&ctx](LocRes k) { return ctx.text(k); };
    const QString w10 = QStringLiteral("10%"), w20 = QStringLiteral("20%"), w72 = QStringLiteral("72%");
    const QString datePlace = t(LocRes::sDate) + QStringLiteral(", ") + t(LocRes::sPlace);
    switch (tab) {
    case 2: rows.headerRow({{w10, t(LocRes::sLevel)}, {w10, t(LocRes::sPeriodStudy)}, {w72, t(LocRes::sEducInstitut)}}); break;
    case 3: rows.headerRow({{w10, t(LocRes::sJobTitle)}, {w10, t(LocRes::sWorkPeriod)}, {w72, t(LocRes::sOrganization)}}); break;
    case 4: rows.headerRow({{w20, t(LocRes::sDate)}, {w72, t(LocRes::sFactResi)}}); break;
    case 5: rows.standardHeader(); break;
    case 6: rows.headerRow({{w20, datePlace}, {w72, t(LocRes::sAward)}}); break;
    case 7: rows.headerRow({{w20, datePlace}, {w72, t(LocRes::sNameIllness)}}); break;
    // Reached for tab 8, the one tab of the caller's range without a case above.
    default: rows.headerRow({{w10, t(LocRes::sPeriod)}, {QStringLiteral("82%"), t(LocRes::sOrg)}}); break;
    }
}

} // namespace

void writeEventTabs(EventRows& rows)
{
    TabQueries q(*rows.card.context.project);
    for (int tab = 2; tab <= 8; ++tab) {
        bool any = false;
        // The full list is read again for each tab, so an event whose type belongs to tabs 3 and 6
        // gets a row in both tables.
        for (const TPersChrone& line : rows.lines) {
            const auto it = rows.tabsOfType.constFind(line.EVEN_TYPE_ID);
            // A type missing from the map belongs to none of these tabs.
            if (it == rows.tabsOfType.constEnd() || !it->contains(tab))
                continue;
            // Heading and columns wait for the first matching event, so a tab without events
            // leaves no trace in the report.
            if (!any) {
                rows.groupOpening(h(rows.tabHints.value(tab)));
                tabHeader(rows, tab);
                any = true;
            }
            writeTabRow(rows, q, tab, line);
        }
        if (any)
            rows.card.file.line(QStringLiteral("</table>"));
    }
}

} // namespace kl
