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
    const QString path = context.tempDir + fileName;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
    return size;
}

int scaledSide(int value, int numerator, int denominator)
{
    return static_cast<int>(text::roundHalfEven(static_cast<double>(value) * numerator / denominator));
}

} // namespace kl
