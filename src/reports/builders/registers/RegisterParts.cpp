#include "reports/builders/registers/RegisterParts.h"

#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"

namespace kl {

QString registerPersonSql(const QString& tail)
{
    return QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, P.SEX, P.IS_LIFE, P.IMAGE_FOTO IS NOT NULL AS HAS_PHOTO, "
                          "DB.DATE_STR AS BIRTH_DATE, DB.TYPE_D1, DB.D1, DB.M1, DB.Y1, DD.DATE_STR AS DEAD_DATE, "
                          "D.DYNASTY_NAME FROM PERS AS P LEFT OUTER JOIN DATES AS DB ON P.BIRTH_DATE_ID = DB.DATE_ID "
                          "LEFT OUTER JOIN DATES AS DD ON P.DEAD_DATE_ID = DD.DATE_ID "
                          "LEFT OUTER JOIN DYNASTY AS D ON P.DYNASTY_ID = D.DYNASTY_ID ")
        + tail;
}

QString registerPhotoSql()
{
    return QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?");
}

void writeRegisterPhoto(const ReportContext& context, ReportFile& file, ReportQuery& photo, int persId,
                        const QString& name)
{
    photo.run({{{}, persId}});
    if (photo.isNull("IMAGE_FOTO"))
        return;
    const QString fileName = QStringLiteral("PERS_%1_%2.jpg").arg(context.projectId).arg(persId);
    writeReportBytes(context, fileName, photo.blob("IMAGE_FOTO"));
    QString quoted = fileName;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    file.line(QStringLiteral("\t\t\t<img height=\"120\" width=\"90\" src='%1' border=\"0\" alt=\"%2 %3\" vspace=\"0\" "
                             "hspace=\"20\">")
                  .arg(quoted, context.text(LocRes::sPhoto), h(name)));
}

QString childWord(const ReportContext& context, const QString& sex)
{
    return context.text(sex == QLatin1String("M")   ? LocRes::sSon
                        : sex == QLatin1String("F") ? LocRes::sDaughter1
                                                    : LocRes::sChild);
}

QString partnerWord(const ReportContext& context, const QString& sex, bool divorced)
{
    if (sex == QLatin1String("M"))
        return context.text(divorced ? LocRes::sExWife : LocRes::sWife1);
    return context.text(divorced ? LocRes::sExHusb : LocRes::sHusb1);
}

} // namespace kl
