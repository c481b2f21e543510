/*
 * Finds the folders the tests work with and puts writable copies of the built databases into a
 * test's own folder. Paths come from kl_test_paths.ini, and only the program folder can be
 * overridden, through KL_BIN_DIR. makeProject and makeMaster choose a source in that folder and
 * pass it to one copying helper, which replaces an older file of the same name and throws when the
 * source is missing or the copy fails.
 */
#include "support/ProjectFixture.h"

#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace kl::test {

namespace {

// A folder named in the paths file the build writes beside the test programs.
QString configuredDir(const QString& key)
{
    // Read on the first call and kept for the whole process, so later changes to the file go
    // unseen. applicationDirPath() needs a QCoreApplication; without one the folder comes from the
    // /proc/self/exe link.
    static const QHash<QString, QString> paths = [] {
        QHash<QString, QString> out;
        const QString exeDir = QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
        QFile f(QDir(exeDir).filePath(QStringLiteral("kl_test_paths.ini")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n')) {
                const int eq = static_cast<int>(line.indexOf('='));
                // Only the first '=' splits, so "bin=/a=b" gives the path "/a=b"; a line without a
                // key is dropped.
                if (eq > 0)
                    out.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
            }
        return out;
    }();
    const QString dir = paths.value(key);
    if (dir.isEmpty())
        throw Error(QStringLiteral("kl_test_paths.ini beside the test program names no %1 folder").arg(key));
    return dir;
}

QString copyBuilt(const QString& source, const QString& folder, const QString& fileName)
{
    if (!QFile::exists(source))
        throw Error(QStringLiteral("Built database %1 is missing; build the kl_databases target").arg(source));
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(fileName);
    // QFile::copy never overwrites, so an older copy has to go first.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        throw Error(QStringLiteral("Cannot copy %1 to %2").arg(source, target));
    // The copy takes over the source's permissions, and a read-only source would give a database
    // that can't be written.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return target;
}

} // namespace

QString binDir()
{
    QString dir = qEnvironmentVariable("KL_BIN_DIR");
    if (dir.isEmpty())
        dir = configuredDir(QStringLiteral("bin"));
    // templatePath and makeMaster append a bare file name to this path.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString fixturesDir()
{
    return configuredDir(QStringLiteral("fixtures"));
}

QString resourcesDir()
{
    return configuredDir(QStringLiteral("resources"));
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
