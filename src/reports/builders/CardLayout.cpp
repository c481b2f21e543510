/*
 * Makes the parts that record cards share: the saved picture and its image line, the head layouts,
 * field rows, date text and a dictionary lookup for SQL. A layout is only a list of lines, two of
 * which are markers; writeHeadLayout walks it and runs a callback at each marker, so the order of
 * the list decides when rows and picture are written. The picture's pixel size travels with its
 * file name in SavedPicture, because cardPictureLine needs it for the height.
 */
#include "reports/builders/CardLayout.h"

#include "common/dates/DateArithmetic.h"
#include "common/dates/DateCache.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"

namespace kl {

SavedPicture saveRecordPicture(const ReportContext& context, const QString& stem, int id, const QByteArray& stored,
                               BuiltInPicture fallback, const QString& what)
{
    SavedPicture p;
    // Null decides here, not emptiness: a non-null array of zero bytes still goes to the picture
    // writer as a .jpg.
    if (stored.isNull()) {
        p.fileName = QStringLiteral("%1_%2.png").arg(stem).arg(id);
        p.size = writeReportPicture(context, p.fileName, context.picture(fallback), QStringLiteral("the default picture"));
    } else {
        p.fileName = QStringLiteral("%1_%2.jpg").arg(stem).arg(id);
        p.size = writeReportPicture(context, p.fileName, stored, what);
    }
    return p;
}

BuiltInPicture silhouetteFor(int age, bool woman)
{
    // Both limits belong to the younger group: 15 is still a child, 16 to 60 an adult, 61 old. An
    // age of -1 fails this test and the next and so ends as an adult.
    if (age >= 0 && age <= 15)
        return woman ? BuiltInPicture::Girl : BuiltInPicture::Boy;
    if (age > 60)
        return woman ? BuiltInPicture::GrandMiss : BuiltInPicture::GrandMen;
    return woman ? BuiltInPicture::Miss : BuiltInPicture::Men;
}

int yearsSinceBirth(const ReportContext& context, int birthDateId)
{
    const TDateNode* node = birthDateId > 0 && context.dateCache ? context.dateCache->find(birthDateId) : nullptr;
    if (!node || node->Y1 < 1)
        return -1;
    // An unknown month or day counts as 1, so a birth known only as 1950 is measured from 1
    // January 1950.
    return YearsSince(static_cast<quint16>(node->Y1), static_cast<quint16>(node->M1 > 0 ? node->M1 : 1),
                      static_cast<quint16>(node->D1 > 0 ? node->D1 : 1));
}

QString cardPictureLine(const SavedPicture& picture, int width, const QString& alt)
{
    // One arg call with all four values fills the places in a single pass, so a "%1" inside a file
    // name or alt text stays as it is. A picture 400 wide and 600 high, shown at width 200, gets
    // height 300.
    return QStringLiteral("\t<img height=\"%1\" width=\"%2\" src='%3' border=\"0\" alt=\"%4\" vspace=\"0\" hspace=\"20\">")
        .arg(QString::number(scaledSide(picture.size.height(), width, picture.size.width())), QString::number(width),
             h(picture.fileName), h(alt));
}

HeadLayout headLayoutPictureRight(const QString& inner, const QString& innerEnd, const QString& end)
{
    // The markers must be whole list items without tabs, since writeHeadLayout compares entire
    // lines. An empty `end` adds no line, while an empty `inner` or `innerEnd` still gives a blank
    // one.
    return QStringList{QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"),
            QStringLiteral("\t<tr>"),
            QStringLiteral("\t\t<td width=\"70%\" valign=\"top\">"),
            inner,
            QStringLiteral("{ROWS}"),
            innerEnd,
            QStringLiteral("\t\t</td>"),
            QStringLiteral("\t\t<td width=\"30%\" valign=\"top\">"),
            QStringLiteral("{PICTURE}"),
            QStringLiteral("\t\t</td>"),
            QStringLiteral("\t</tr>"),
            QStringLiteral("</table>")}
        + (end.isEmpty() ? QStringList() : QStringList{end});
}

HeadLayout headLayoutPictureLeft(const QString& inner, const QString& innerEnd, const QString& end)
{
    return QStringList{QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"),
            QStringLiteral("\t<tr>"),
            QStringLiteral("\t\t<td width=\"30%\" valign=\"top\">"),
            QStringLiteral("{PICTURE}"),
            QStringLiteral("\t\t</td>"),
            QStringLiteral("\t\t<td width=\"70%\" valign=\"top\">"),
            inner,
            QStringLiteral("{ROWS}"),
            innerEnd,
            QStringLiteral("\t\t</td>"),
            QStringLiteral("\t</tr>"),
            QStringLiteral("</table>")}
        + (end.isEmpty() ? QStringList() : QStringList{end});
}

HeadLayout headLayoutFieldsOnly(const QString& inner, const QString& innerEnd, const QString& end)
{
    return QStringList{inner, QStringLiteral("{ROWS}"), innerEnd} + (end.isEmpty() ? QStringList() : QStringList{end});
}

void writeHeadLayout(ReportFile& file, const HeadLayout& layout, const std::function<void()>& rows,
                     const std::function<QString()>& picture)
{
    for (const QString& line : layout) {
        if (line == QLatin1String("{ROWS}"))
            rows();
        else if (line == QLatin1String("{PICTURE}"))
            file.line(picture());
        else
            file.line(line);
    }
}

QString cardRow(const QString& label, const QString& value, const QString& prefix)
{
    // Label and value are joined in as markup, so the caller escapes any plain text first.
    return prefix + QStringLiteral("<tr><td class=\"st2\" width=\"30%\">") + label
        + QStringLiteral(":</td><td class=\"st2\" width=\"70%\">") + value + QStringLiteral("</td></tr>");
}

QString dateTimeText(const ReportContext& context, const QString& stored)
{
    if (stored.isEmpty())
        return {};
    QDateTime dt = QDateTime::fromString(stored, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(stored, Qt::ISODate);
        if (!d.isValid())
            return h(stored);
        dt = QDateTime(d, QTime(0, 0));
    }
    QString s = context.locale.toString(dt.date(), QLocale::ShortFormat);
    // A stored time of exactly midnight cannot be told from a date without time, so both show the
    // date alone.
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + context.locale.toString(dt.time(), QLocale::LongFormat).trimmed();
    return h(s);
}

QString dictTextExpr(int type, const QString& column)
{
    // `column` becomes part of the SQL text, so it must be an expression from code, never user
    // input. Qualify it with its table: a bare DICT_ID would resolve inside the subquery and match
    // itself. If several entries share an id, the lowest SORT_NO wins.
    return QStringLiteral("(SELECT DV.DICT_VALUE FROM DICT_VAL AS DV WHERE DV.DICT_TYPE = %1 AND DV.DICT_ID = %2 "
                          "ORDER BY DV.SORT_NO LIMIT 1)")
        .arg(type)
        .arg(column);
}

} // namespace kl
