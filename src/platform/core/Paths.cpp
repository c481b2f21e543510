/*
 * Works out the folders the program reads from and writes to, and creates files and folders that
 * only their owner may use. programDir() and dataDir() pass their result through withSlash(), so
 * callers can append a file name directly. The owner-only functions give the rights in the
 * creating call itself, so a new entry does not stand there with wider ones first.
 */
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kl {

namespace {
QString withSlash(QString s)
{
    if (!s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}
} // namespace

namespace {
QString& programDirOverride()
{
    // A function-local static is built on first use, so setProgramDir() also works during static
    // initialization.
    static QString dir;
    return dir;
}
} // namespace

void setProgramDir(const QString& dir)
{
    programDirOverride() = dir;
}

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return withSlash(programDirOverride());
    return withSlash(QCoreApplication::applicationDirPath());
}

QString dataDir()
{
    QString dir = qEnvironmentVariable("KINLOOM_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.kinloom");
    QDir().mkpath(dir);
    return withSlash(QDir(dir).absolutePath());
}

} // namespace kl

namespace kl {

bool createOwnerOnlyFile(const QString& path, QString* error)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

bool createOwnerOnlyFolder(const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    return QDir().mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool makeOwnerOnlyPath(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link test keeps such a name
    // from being treated as free.
    if (!info.exists() && !info.isSymLink()) {
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        // The result is not needed: if another process made the folder first, the checks below
        // accept it just the same.
        createOwnerOnlyFolder(info.absoluteFilePath());
    }
    // A link stays as it is: its target is not the program's to change.
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
        return QFileInfo(path).isDir();
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace kl
