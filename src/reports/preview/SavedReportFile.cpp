#include "reports/preview/SavedReportFile.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

bool makeSavedReportFile(const QString& path)
{
    return !QFileInfo(path).isSymLink() && QFile::setPermissions(path, kSavedReportRights);
}

void copySavedReportFile(const QString& source, const QString& target)
{
    const QFileInfo from(source), to(target);
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return;
    if (!QDir().mkpath(to.absolutePath()))
        throw Error(QStringLiteral("Cannot create the folder of \"%1\".").arg(target));
    if ((to.exists() || to.isSymLink()) && !QFile::remove(target))
        throw Error(QStringLiteral("Cannot replace \"%1\".").arg(target));
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot copy \"%1\" to \"%2\". %3").arg(source, target, in.errorString()));
    // Created with the rights it keeps: no moment in which others may read it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, kSavedReportRights))
        throw Error(QStringLiteral("Cannot copy \"%1\" to \"%2\". %3").arg(source, target, out.errorString()));
    const auto fail = [&](const QString& why) {
        out.close();
        QFile::remove(target);
        throw Error(QStringLiteral("Cannot copy \"%1\" to \"%2\". %3").arg(source, target, why));
    };
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            fail(out.errorString());
    }
    if (in.error() != QFileDevice::NoError)
        fail(in.errorString());
    if (!out.flush())
        fail(out.errorString());
    out.setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
}

} // namespace kl
