#include "reports/builders/ReportPictures.h"

#include "platform/core/Error.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Numbers.h"
#include "reports/builders/ReportContext.h"

#include <QFile>

namespace kl {

QSize writeReportPicture(const ReportContext& context, const QString& fileName, const QByteArray& bytes,
                         const QString& what)
{
    const QSize size = image::storedSize(bytes);
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        throw Error(QStringLiteral("The picture of %1 cannot be read.").arg(what));
    writeReportBytes(context, fileName, bytes);
    return size;
}

void writeReportBytes(const ReportContext& context, const QString& fileName, const QByteArray& bytes)
{
    const QString path = context.tempDir + fileName;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
}

BuiltInPicture silhouetteFor(int years, const QString& sex)
{
    const bool woman = sex == QLatin1String("F");
    if (years >= 0 && years <= 15)
        return woman ? BuiltInPicture::Girl : BuiltInPicture::Boy;
    if (years > 60)
        return woman ? BuiltInPicture::GrandMiss : BuiltInPicture::GrandMen;
    return woman ? BuiltInPicture::Miss : BuiltInPicture::Men;
}

QString silhouetteFileName(BuiltInPicture which)
{
    switch (which) {
    case BuiltInPicture::Miss:
        return QStringLiteral("PERS_F.png");
    case BuiltInPicture::Boy:
        return QStringLiteral("PERS_B.png");
    case BuiltInPicture::Girl:
        return QStringLiteral("PERS_G.png");
    case BuiltInPicture::GrandMen:
        return QStringLiteral("PERS_GM.png");
    case BuiltInPicture::GrandMiss:
        return QStringLiteral("PERS_GF.png");
    default:
        return QStringLiteral("PERS_M.png");
    }
}

int scaledSide(int value, int numerator, int denominator)
{
    return static_cast<int>(text::roundHalfEven(static_cast<double>(value) * numerator / denominator));
}

} // namespace kl
