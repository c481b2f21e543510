#include "reports/builders/ReportPictures.h"

#include "platform/core/Error.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Numbers.h"
#include "reports/builders/ReportContext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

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

namespace {

// What the program last wrote to a picture file beside the reports: a card
// rebuilt, or built again in the next preview, finds most of its pictures
// already there and leaves them as they are while nobody changed them.
struct WrittenFile {
    QByteArray digest;
    qint64 size = -1;
    QDateTime modified;
};

QMutex& writtenMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, WrittenFile>& writtenFiles()
{
    static QHash<QString, WrittenFile> files;
    return files;
}

} // namespace

void writeReportBytes(const ReportContext& context, const QString& fileName, const QByteArray& bytes)
{
    const QString path = context.tempDir + fileName;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    {
        QMutexLocker lock(&writtenMutex());
        const auto it = writtenFiles().constFind(path);
        if (it != writtenFiles().constEnd() && it->digest == digest) {
            const QFileInfo info(path);
            if (info.isFile() && info.size() == it->size && info.lastModified() == it->modified)
                return;
        }
    }
    QFile f(path);
    // A file of an earlier run with the same bytes stays: rewriting it makes
    // the file system write it out again at once (a truncated file is flushed
    // when closed), which made a register's photos several times slower.
    if (f.size() == bytes.size() && f.open(QIODevice::ReadOnly)) {
        const bool same = f.readAll() == bytes;
        f.close();
        const QFileInfo info(path);
        if (same && info.isFile() && !info.isSymLink()) {
            QMutexLocker lock(&writtenMutex());
            writtenFiles().insert(path, {digest, info.size(), info.lastModified()});
            return;
        }
    }
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
    f.close();
    const QFileInfo info(path);
    QMutexLocker lock(&writtenMutex());
    writtenFiles().insert(path, {digest, info.size(), info.lastModified()});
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
