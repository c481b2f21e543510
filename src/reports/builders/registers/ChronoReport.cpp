/*
 * Writes a person's life as a table of dated events, drawn from the person and the close
 * relatives. collectLines fills one list, person by person with a number for the kind of relation,
 * and sorts it; writeChrono then turns the dated lines into rows. Ages are counted from the birth
 * of the report's person, also where the event belongs to a relative. Birth rows carry a portrait,
 * or a silhouette where no photo is stored. The list is complete before the report file is opened,
 * and a failure during writing discards the file.
 */
#include "reports/builders/registers/ChronoReport.h"

#include "common/dates/PersChrone.h"
#include "common/strings/FormatText.h"
#include "database/dates/ChronologyEnd.h"
#include "database/datasets/DateAccess.h"
#include "database/dates/LoadPersChronoEvents.h"
#include "platform/db/Connection.h"
#include "platform/text/Numbers.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"

#include <QRegularExpression>

namespace kl {

namespace {

// The EVEN_TYPE_ID of a birth. writeChrono uses it to leave the age out of the person's own birth
// and to give birth rows a picture cell.
constexpr int kBirth = 67;
// The longer side of a birth picture in the table.
constexpr int kPictureSide = 60;

// Loads the lines of each person the statement lists, with the relation kind.
void loadEach(const ReportContext& ctx, PersChroneList& list, ReportQuery& q, const db::Params& params, int kind)
{
    // The ids are read to the end first, so the statement's rows are used up before
    // loadPersChronoEvents starts its own work on the same connection.
    std::vector<int> ids;
    for (q.run(params); q.hasRow(); q.next())
        ids.push_back(q.integer("PERS_ID"));
    for (int id : ids)
        loadPersChronoEvents(*ctx.project, list, id, kind, false);
}

void collectLines(const ReportContext& ctx, PersChroneList& list, int persId, const QString& sex)
{
    // The fourth argument of the loads is the relation: 1 the person, 2 a parent, 3 a brother or
    // sister, 4 a partner, 5 a child.
    db::Connection& c = *ctx.project;
    loadPersChronoEvents(c, list, persId, 1, false);
    ReportQuery parents(c, QStringLiteral("SELECT F.FAM_ID, F.PERS1_ID, F.PERS2_ID FROM CHILD AS C INNER JOIN FAM AS F "
                                          "ON F.FAM_ID = C.FAM_ID WHERE C.PERS_ID = ? AND C.TYPE_ID = 1 "
                                          "ORDER BY F.FAM_ID, C.CHILD_ID"));
    parents.run({{{}, persId}});
    // Just the first row is looked at, so with several matching families the one with the lowest
    // FAM_ID supplies the parents. Without a row both flags are false, and the brothers and
    // sisters are skipped as well.
    const bool hasFather = parents.hasRow() && !parents.isNull("PERS1_ID");
    const bool hasMother = parents.hasRow() && !parents.isNull("PERS2_ID");
    const int father = parents.integer("PERS1_ID");
    const int mother = parents.integer("PERS2_ID");
    if (hasFather)
        loadPersChronoEvents(c, list, father, 2, false);
    if (hasMother)
        loadPersChronoEvents(c, list, mother, 2, false);
    if (hasFather || hasMother) {
        // With one parent known, the half-brothers and half-sisters through that parent count too.
        QString families = hasFather && hasMother ? QStringLiteral("F.PERS1_ID = ? AND F.PERS2_ID = ?")
                           : hasFather            ? QStringLiteral("F.PERS1_ID = ?")
                                                  : QStringLiteral("F.PERS2_ID = ?");
        // The values must follow the order of the question marks: the father if known, the mother
        // if known, then the person, who is kept out of the result. With father 12, no mother and
        // person 40 the list is 12, 40; with mother 15 known too it is 12, 15, 40, and a family
        // must then have both parents.
        db::Params params;
        if (hasFather)
            params.push_back({{}, father});
        if (hasMother)
            params.push_back({{}, mother});
        params.push_back({{}, persId});
        ReportQuery siblings(c, QStringLiteral("SELECT C.PERS_ID FROM CHILD AS C WHERE C.FAM_ID IN (SELECT F.FAM_ID "
                                               "FROM FAM AS F WHERE ")
                                    + families + QStringLiteral(") AND C.PERS_ID <> ? ORDER BY C.FAM_ID, C.CHILD_ID"));
        loadEach(ctx, list, siblings, params, 3);
    }
    const bool woman = sex == QLatin1String("F");
    ReportQuery partners(c, woman ? QStringLiteral("SELECT PERS1_ID AS PERS_ID FROM FAM WHERE PERS2_ID = ? ORDER BY FAM_ID")
                                  : QStringLiteral("SELECT PERS2_ID AS PERS_ID FROM FAM WHERE PERS1_ID = ? ORDER BY FAM_ID"));
    loadEach(ctx, list, partners, {{{}, persId}}, 4);
    ReportQuery children(c, QStringLiteral("SELECT C.PERS_ID FROM FAM AS F INNER JOIN CHILD AS C ON F.FAM_ID = C.FAM_ID "
                                           "WHERE F.%1 = ? ORDER BY F.FAM_ID, C.CHILD_ID")
                                .arg(sex == QLatin1String("M") ? QStringLiteral("PERS1_ID") : QStringLiteral("PERS2_ID")));
    loadEach(ctx, list, children, {{{}, persId}}, 5);
    // The loads add events relative by relative. writeChrono goes through the list as it stands,
    // so the sort has to come after the last load.
    list.sort();
}

// An empty part in eventText's pattern leaves two blanks side by side, and this joins them into
// one. A single blank at the start or end stays.
QString blanksReduced(QString s)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    s.replace(blanks, QStringLiteral(" "));
    return s;
}

// The parts are escaped one by one and the finished text is not, because the pattern's own bold
// tags must survive; callers must not escape the result again. All parts go in through one arg
// call, so a percent sign with a digit inside a name is not taken for a placeholder.
QString eventText(const ReportContext& context, const TPersChrone& line)
{
    QString place = line.PLACE_NAME;
    // The word before the place is added just when there is a place, so an event without one does
    // not end in a lone preposition.
    if (!place.trimmed().isEmpty())
        place = context.text(LocRes::sInStr) + QLatin1Char(' ') + place;
    QString text;
    // With a second name the event concerns two people, and both are named, joined by the "and"
    // word.
    if (!line.OTHER_NAME.isEmpty())
        text = QStringLiteral("%1 %2 <b>%3</b> %4 %5 <b>%6</b> %7")
                   .arg(h(line.EVEN_TYPE_NAME), h(line.RELATION_TEXT), h(line.DISPLAY_NAME), h(context.text(LocRes::sAnd)),
                        h(line.OTHER_SEX), h(line.OTHER_NAME), h(place));
    else
        text = QStringLiteral("%1 %2 <b>%3</b> %4")
                   .arg(h(line.EVEN_TYPE_NAME), h(line.RELATION_TEXT), h(line.DISPLAY_NAME), h(place));
    return blanksReduced(text);
}

void writeChrono(const ReportContext& context, const ReportRequest& request, ReportSections& sections,
                 const ReportKind& kind, const PersChroneList& list, ReportFile& file)
{
    const int persId = request.recordId;
    ReportQuery pers(*context.project, QStringLiteral("SELECT BIRTH_DATE_ID, DEAD_DATE_ID, LIFE_TIME, DISPLAY_NAME "
                                                      "FROM PERS WHERE PERS_ID = ?"));
    pers.run({{{}, persId}});
    const int birthId = pers.integer("BIRTH_DATE_ID");
    // These values bound the ages worked out below. The death date id and the life years come from
    // chronologyEnd, the birth date id from the person's row.
    const ChronologyEnd end = chronologyEnd(*context.project, persId);
    const int deadId = end.deathDateId;
    const int lifeTime = end.lifeYears;
    beginReport(file, kind, request, sections, formatText(context.text(kind.title), {h(pers.text("DISPLAY_NAME"))}));
    file.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
    file.line(QStringLiteral("<tr><th>") + context.text(LocRes::sDate) + QStringLiteral("</th><th>") + context.text(LocRes::sAge)
              + QStringLiteral("</th>")
              + QStringLiteral("<th colspan=2>") + context.text(LocRes::sPersEvent) + QStringLiteral("</th></tr>"));

    // The silhouette is chosen from the stored person, whatever the main window's lists show.
    ReportQuery birthPicture(*context.project,
                             QStringLiteral("SELECT P.SEX, P.IMAGE_FOTO, P.IS_LIFE, P.LIFE_TIME, D.D1, D.M1, D.Y1 FROM "
                                            "PERS AS P LEFT OUTER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID "
                                            "WHERE P.PERS_ID = ?"));
    const QDate today = context.now().date();
    int count = 0;
    const QString crlf = QStringLiteral("\r\n");
    for (const TPersChrone& line : list.lines()) {
        // Undated lines are left out of the table and also out of the number of events given below
        // it.
        if (line.DATE_ID == 0)
            continue;
        ++count;
        const QString date = h(line.DATE_STR);
        QString age;
        // The person's own birth gets no age. A relative's birth does: it shows how old the
        // report's person was then, for instance when a child was born.
        const bool ownBirth = line.PERS_ID == persId && line.EVEN_TYPE_ID == kBirth;
        if (birthId >= 1 && !ownBirth && context.dateCache)
            age = ageAtEventText(*context.dateCache, birthId, deadId, lifeTime, line.DATE_ID, context.langCode);
        const QString text = eventText(context, line);
        // An event other than a birth spreads its text over two columns. A birth row uses the
        // second of them for the picture, so both kinds fill the four columns of the header.
        if (line.EVEN_TYPE_ID != kBirth) {
            file.line(QStringLiteral("<tr>") + crlf + QStringLiteral("  <td class=\"st2\">") + date + QStringLiteral("</td>")
                      + crlf + QStringLiteral("  <td class=\"st2\">") + h(age) + QStringLiteral("</td>") + crlf
                      + QStringLiteral("  <td class=\"st2\" colspan=2>") + text + QStringLiteral("</td>") + crlf
                      + QStringLiteral("</tr>"));
            continue;
        }
        // Run for the person who was born, who may be a relative, not for the person of the
        // report.
        birthPicture.run({{{}, line.PERS_ID}});
        QString fileName;
        // A small portrait, about two lines of text high: the row stays as
        // tall as its date and event, not as the picture.
        int width = kPictureSide * 3 / 4, height = kPictureSide;
        // A stored photo goes to a file named after the project and the person, so that relatives'
        // photos do not overwrite one another. The longer side is set to 60 and scaledSide
        // supplies the other; a square photo takes the second branch. Without a photo the preset
        // 45 by 60 stays in force.
        if (!birthPicture.isNull("IMAGE_FOTO")) {
            fileName = QStringLiteral("PERS_%1_%2.jpg").arg(context.projectId).arg(line.PERS_ID);
            const QSize size = writeReportPicture(context, fileName, birthPicture.blob("IMAGE_FOTO"),
                                                  QStringLiteral("the person \"%1\"").arg(line.DISPLAY_NAME));
            if (size.width() < size.height()) {
                height = kPictureSide;
                width = scaledSide(size.width(), kPictureSide, size.height());
            } else {
                width = kPictureSide;
                height = scaledSide(size.height(), kPictureSide, size.width());
            }
        } else {
            // For a living person the years are counted from the birth date up to today, and for
            // others they are taken from LIFE_TIME. With neither known the value stays unset and
            // silhouetteFor gets -1.
            std::optional<int> years;
            if (birthPicture.boolean("IS_LIFE")) {
                if (birthPicture.integer("Y1") > 0)
                    years = datasets::yearsSince(birthPicture.integer("Y1"), birthPicture.integer("M1"),
                                                 birthPicture.integer("D1"), today);
            } else if (!birthPicture.isNull("LIFE_TIME")) {
                years = static_cast<int>(text::roundHalfEven(birthPicture.real("LIFE_TIME")));
            }
            const BuiltInPicture which = silhouetteFor(years.value_or(-1), birthPicture.text("SEX"));
            fileName = silhouetteFileName(which);
            writeReportBytes(context, fileName, context.picture(which));
        }
        file.line(QStringLiteral("<tr>") + crlf + QStringLiteral("  <td class=\"st2\">") + date + QStringLiteral("</td>"));
        file.line(QStringLiteral("  <td class=\"st2\">") + h(age) + QStringLiteral("</td>"));
        file.line(QStringLiteral("  <td class=\"st2\">") + text + QStringLiteral("</td>"));
        file.line(QStringLiteral("  <td class=\"st2\" align=\"center\"><img height=\"%1\" width=\"%2\" src='%3' border=\"0\" "
                                 "alt=\"%4 %5\" vspace=\"2\" hspace=\"10\"></td>")
                      .arg(QString::number(height), QString::number(width), fileName, context.text(LocRes::sPhoto),
                           h(line.DISPLAY_NAME)));
        file.line(QStringLiteral("</tr>"));
    }
    file.line(QStringLiteral("</table>"));
    file.line(QStringLiteral("<hr />"));
    file.line(QStringLiteral("<p>") + context.text(LocRes::sNumberEven) + QStringLiteral(": ") + QString::number(count)
              + QStringLiteral(", ") + context.text(LocRes::sDateReport) + QStringLiteral(": ")
              + context.now().toString(QStringLiteral("dd.MM.yyyy HH:mm")) + QStringLiteral("</p>"));
}

} // namespace

QString CreateChronoReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    const ReportKind& kind = *findReportKind(QStringLiteral("PERS_CHRONO"));
    // The events are gathered before the ReportFile exists, so an error in these queries leaves no
    // started report to discard.
    PersChroneList list;
    collectLines(context, list, request.recordId, request.sex);
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    try {
        writeChrono(context, request, sections, kind, list, file);
    } catch (...) {
        // A picture that cannot be read ends the build: no half page is left to show.
        file.discard();
        throw;
    }
    return file.finish();
}

} // namespace kl
