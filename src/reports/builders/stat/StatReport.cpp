#include "reports/builders/stat/StatReport.h"

#include "common/strings/FormatText.h"
#include "database/datasets/DatasetTexts.h"
#include "database/statistics/PersStatistics.h"
#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportQuery.h"

namespace kl {

namespace {

const QString kTable = QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">");

QString heading(const ReportContext& ctx, LocRes caption)
{
    return QStringLiteral("<H3 ALIGN=\"LEFT\">") + ctx.text(caption) + QStringLiteral("</H3>");
}

void writeProject(const ReportContext& ctx, ReportFile& file)
{
    file.line(heading(ctx, LocRes::sPropProj));
    QString values[5];
    if (ctx.master && ctx.master->isOpen()) {
        ReportQuery p(*ctx.master, QStringLiteral("SELECT P.PROJ_NAME, P.FILE_NAME, P.DOC_PATH, P.NOTES, L.LANG_NAME FROM "
                                                  "PROJ AS P LEFT OUTER JOIN LANG AS L ON P.LANG_ID = L.LANG_ID "
                                                  "WHERE P.PROJ_ID = ?"));
        p.run({{{}, ctx.projectId}});
        values[0] = p.html("PROJ_NAME");
        values[1] = p.html("FILE_NAME");
        values[2] = p.html("DOC_PATH");
        values[3] = p.html("LANG_NAME");
        values[4] = notesHtml(p.text("NOTES"));
    }
    file.line(kTable);
    auto row = [&](LocRes label, const QString& value) {
        file.line(QStringLiteral("<tr><td class=\"st2\" width=\"30%\">") + ctx.text(label) + QStringLiteral(":</td>")
                  + QStringLiteral("<td class=\"st2\" width=\"70%\">") + value + QStringLiteral("</td></tr>"));
    };
    row(LocRes::sProjName, values[0]);
    row(LocRes::sFileName, values[1]);
    row(LocRes::sDocsFolder, values[2]);
    row(LocRes::sLanguage, values[3]);
    row(LocRes::sDescription, values[4]);
    const std::pair<LocRes, const char*> counts[] = {{LocRes::sNumberPers, "PERS"},
                                                     {LocRes::sFactNFam, "FAM"},
                                                     {LocRes::sNumberEven, "PERS_EVEN"},
                                                     {LocRes::sNumberDoc, "DOC"}};
    for (const auto& [label, table] : counts)
        row(label, ctx.project->scalar(QStringLiteral("SELECT COUNT(*) AS CNT FROM ") + QString::fromLatin1(table))
                       .toString());
    file.line(QStringLiteral("</table>"));
    file.line(QStringLiteral("<br>"));
}

void writeGeneral(const ReportContext& ctx, ReportFile& file)
{
    file.line(heading(ctx, LocRes::sGeneralStat));
    file.line(kTable);
    file.line(QStringLiteral("<tr><th></th><th>") + ctx.text(LocRes::sTotal) + QStringLiteral("</th><th>")
              + ctx.text(LocRes::sMen) + QStringLiteral("</th><th>") + ctx.text(LocRes::sWomen)
              + QStringLiteral("</th></tr>"));
    // The same figures as the statistics page, counted to the year of the build.
    for (const StatFigure& f : personStatistics(*ctx.project, ctx.now().date().year())) {
        const QString cell = QStringLiteral("<td class=\"st2\" align=\"center\">");
        auto text = [](const QVariant& v) { return v.isNull() ? QString() : h(v.toString()); };
        file.line(QStringLiteral("<tr><td class=\"st2\">") + h(f.name) + QStringLiteral("</td>") + cell + text(f.total)
                  + QStringLiteral("</td>") + cell + text(f.men) + QStringLiteral("</td>") + cell + text(f.women)
                  + QStringLiteral("</td>") + QStringLiteral("</tr>"));
    }
    file.line(QStringLiteral("</table>"));
}

void writeFields(const ReportContext& ctx, ReportFile& file)
{
    file.line(heading(ctx, LocRes::sStatisticsFields));
    file.line(kTable);
    file.line(QStringLiteral("<tr><th>") + ctx.text(LocRes::sFieldValue) + QStringLiteral("</th><th>")
              + ctx.text(LocRes::sAmount) + QStringLiteral("</th></tr>"));
    ReportQuery date(*ctx.project, QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"));
    ReportQuery place(*ctx.project, QStringLiteral("SELECT %1 AS PLACE_NAME FROM PLACE AS P WHERE P.PLACE_ID = ?")
                                        .arg(datasets::placeNameExpr(QStringLiteral("P"))));
    for (const StatField& field : statisticsFields(*ctx.project)) {
        const std::vector<StatValue> values = frequencyTable(*ctx.project, field);
        if (values.empty())
            continue;
        file.line(QStringLiteral("<tr><td class=\"st2\" colspan=\"2\" bgcolor=\"#e6e6e6\">")
                  + formatText(ctx.text(LocRes::sStatisticField), {h(field.displayName)}) + QStringLiteral("</td></tr>"));
        const bool isDate = field.fieldType == QLatin1String("DATE");
        const bool isPlace = field.fieldType == QLatin1String("PLACE");
        for (const StatValue& v : values) {
            QString text = v.value;
            if (isDate || isPlace) {
                // A date or place is shown by its text, not by its stored id.
                ReportQuery& lookup = isDate ? date : place;
                text.clear();
                bool ok = false;
                const double id = v.value.toDouble(&ok);
                if (ok && id > 0) {
                    lookup.run({{{}, static_cast<qint64>(id)}});
                    text = lookup.text(isDate ? "DATE_STR" : "PLACE_NAME");
                }
            }
            file.line(QStringLiteral("<tr>"));
            file.line(QStringLiteral("<td class=\"st2\">") + h(text) + QStringLiteral("</td>"));
            file.line(QStringLiteral("<td class=\"st2\">") + QString::number(v.count) + QStringLiteral("</td>"));
            file.line(QStringLiteral("</tr>"));
        }
    }
    file.line(QStringLiteral("</table>"));
}

} // namespace

QString CreateStatReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    const ReportKind& kind = *findReportKind(QStringLiteral("STAT"));
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    beginReport(file, kind, request, sections, context.text(kind.title));
    for (const ReportSection& s : sections) {
        if (s.flag() != 1)
            continue;
        if (s.SEC_CODE == QLatin1String("PROJ"))
            writeProject(context, file);
        else if (s.SEC_CODE == QLatin1String("STATC"))
            writeGeneral(context, file);
        else if (s.SEC_CODE == QLatin1String("STATF"))
            writeFields(context, file);
    }
    return file.finish();
}

} // namespace kl
