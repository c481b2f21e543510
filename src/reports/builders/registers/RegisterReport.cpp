#include "reports/builders/registers/RegisterReport.h"

#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/registers/LineageIndex.h"
#include "reports/builders/registers/RegisterParts.h"

namespace kl {

namespace {

QString registerChildWord(const ReportContext& ctx, const LineageRow& r)
{
    const QString& sex = r.life.sex;
    const bool man = sex == QLatin1String("M");
    const bool woman = sex == QLatin1String("F");
    if (r.TYPE_ID == 2)
        return ctx.text(man ? LocRes::sSonAdoptive : woman ? LocRes::sDauAdoptive : LocRes::sChildAdoptive);
    if (r.TWINS_ID >= 1 && (man || woman))
        return childWord(ctx, sex) + QLatin1Char('-') + ctx.text(LocRes::sTwins);
    return childWord(ctx, sex);
}

void writeParents(const ReportContext& ctx, ReportFile& file, const LineageIndex& index, int persId, int type,
                  LocRes father, LocRes mother)
{
    const int row = index.firstAsChild(persId, type);
    if (row < 0)
        return;
    const LineageRow& r = index[row];
    if (r.PERS1_ID)
        file.line(QStringLiteral("<p>") + ctx.text(father) + QStringLiteral(": ") + h(r.P1_NAME) + QStringLiteral("</p>"));
    if (r.PERS2_ID)
        file.line(QStringLiteral("<p>") + ctx.text(mother) + QStringLiteral(": ") + h(r.P2_NAME) + QStringLiteral("</p>"));
}

} // namespace

QString CreateAllPersonsReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    const ReportKind& kind = *findReportKind(QStringLiteral("PERS3"));
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    const LineageIndex index(*context.project, LineageIndex::Links::All);
    const int total = context.project->scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
    beginReport(file, kind, request, sections, context.text(kind.title));
    file.line(QStringLiteral("<br>"));

    ReportQuery persons(*context.project,
                        registerPersonSql(QStringLiteral("ORDER BY P.DISPLAY_NAME COLLATE NOCASE_U, P.PERS_ID")));
    ReportQuery photo(*context.project, registerPhotoSql());
    const ReportWords words = [&context](LocRes k) { return context.text(k); };
    const QDate today = context.now().date();
    int count = 0;
    for (persons.run(); persons.hasRow(); persons.next()) {
        if (context.stopped(count, total))
            return file.discard();
        ++count;
        const int persId = persons.integer("PERS_ID");
        const QString name = persons.text("DISPLAY_NAME");
        const QString sex = persons.text("SEX");
        file.line(QStringLiteral("<p><b>") + h(name) + QStringLiteral("</b></p>"));
        file.line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
        file.line(QStringLiteral("\t<tr>"));
        file.line(QStringLiteral(" \t<td width=\"100px\" align=\"center\">"));
        if (persons.boolean("HAS_PHOTO"))
            writeRegisterPhoto(context, file, photo, persId, name);
        file.line(QStringLiteral(" \t</td>"));
        file.line(QStringLiteral("\t\t<td valign=\"top\">"));
        file.line(QStringLiteral("<p>") + lifeLineText(readLifeLine(persons), today, words) + QStringLiteral("</p>"));
        writeParents(context, file, index, persId, 1, LocRes::sFather, LocRes::sMother);
        writeParents(context, file, index, persId, 2, LocRes::sFatherAdoptive, LocRes::sMotherAdoptive);

        QString lastPartner = QStringLiteral("+");
        const bool man = sex == QLatin1String("M");
        for (int row : index.ownRows(sex, persId)) {
            const LineageRow& r = index[row];
            const QString& partner = man ? r.P2_NAME : r.P1_NAME;
            if (partner != lastPartner) {
                file.line(QStringLiteral("<p>") + partnerWord(context, sex, r.IS_RAZVOD) + QStringLiteral(": ")
                          + h(partner) + QStringLiteral("</p>"));
                lastPartner = partner;
            }
            file.line(QStringLiteral("<p>&nbsp;&nbsp;&nbsp;&nbsp;") + registerChildWord(context, r)
                      + QStringLiteral(": ") + h(r.C_NAME) + QStringLiteral("</p>"));
        }
        file.line(QStringLiteral("\t\t</td>"));
        file.line(QStringLiteral("\t</tr>"));
        file.line(QStringLiteral("</table>"));
        file.line(QStringLiteral("<br>"));
    }
    file.line(QStringLiteral("<hr />"));
    file.line(QStringLiteral("<p>") + context.text(LocRes::sNumberPerson) + QStringLiteral(":  ") + QString::number(count)
              + QStringLiteral(", ") + context.text(LocRes::sDateReport) + QStringLiteral(": ")
              + context.now().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral("</p>"));
    return file.finish();
}

} // namespace kl
