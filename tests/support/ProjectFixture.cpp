#include "support/ProjectFixture.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFile>

namespace kl::test {

namespace {

QString copyBuilt(const QString& source, const QString& folder, const QString& fileName)
{
    if (!QFile::exists(source))
        throw Error(QStringLiteral("Built database %1 is missing; build the kl_databases target").arg(source));
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(fileName);
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw Error(QStringLiteral("Cannot copy %1 to %2").arg(source, target));
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return target;
}

} // namespace

QString binDir()
{
    QString dir = qEnvironmentVariable("KL_BIN_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(KL_TEST_BIN_DIR);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString templatePath(const QString& lang)
{
    return binDir() + (lang.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("KL_EN.kldb")
                                                                                      : QStringLiteral("KL_RU.kldb"));
}

QString makeProject(const QString& folder, const QString& lang, const QString& fileName)
{
    return copyBuilt(templatePath(lang), folder, fileName);
}

QString makeMaster(const QString& folder, const QString& fileName)
{
    return copyBuilt(binDir() + QStringLiteral("KL.kldb"), folder, fileName);
}

} // namespace kl::test
