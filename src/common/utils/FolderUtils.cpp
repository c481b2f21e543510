#include "common/utils/FolderUtils.h"

#include "common/MainState.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/shell/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kl {

namespace {

fs::path toPath(const QString& path)
{
    return fs::path(path.toStdU16String());
}

bool copyTree(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec)
        return false;
    fs::copy(from, to,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
             ec);
    return !ec;
}

} // namespace

FolderSize getFolderSize(const QString& folder)
{
    FolderSize result;
    try {
        const fs::path root = toPath(folder);
        if (!fs::is_directory(root))
            throw Error(QStringLiteral("The folder does not exist: %1").arg(folder));
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const fs::file_status link = it->symlink_status();
            if (fs::is_directory(link)) {
                ++result.folders;
            } else if (fs::is_symlink(link) && fs::is_directory(it->status())) {
                ++result.folders; // a folder link: counted, never entered
            } else {
                ++result.files;
                std::error_code ec;
                const auto size = it->file_size(ec);
                if (!ec)
                    result.size += static_cast<qint64>(size);
            }
        }
    } catch (const fs::filesystem_error& e) {
        throw Error(QStringLiteral("Cannot read the folder %1: %2").arg(folder, QString::fromLocal8Bit(e.what())));
    }
    return result;
}

bool DeleteFolder(const QString& folder)
{
    QString path = folder;
    path.replace(u'\\', u'/');
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link is never followed, nor removed in place of its target.
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || canonical == QStringLiteral("/")
        || canonical == QFileInfo(QDir::homePath()).canonicalFilePath())
        return false;
    // Only folders strictly inside the program's own folders.
    QStringList roots{dataDir()};
    if (!mainState().fProjectDocPath.isEmpty())
        roots << mainState().fProjectDocPath;
    bool inside = false;
    for (const QString& root : roots) {
        const QString r = QFileInfo(root).canonicalFilePath();
        if (!r.isEmpty() && r != QStringLiteral("/") && canonical.startsWith(r + QLatin1Char('/')))
            inside = true;
    }
    if (!inside)
        return false;
    // remove_all removes links found inside as links, without entering them.
    std::error_code ec;
    fs::remove_all(toPath(canonical), ec);
    return !ec && !QFileInfo::exists(canonical);
}

bool CopyFolder(const QString& source, const QString& target, bool /*showProgress*/)
{
    QString src = source;
    src.replace(u'\\', u'/');
    const fs::path to = toPath(QString(target).replace(u'\\', u'/'));
    std::error_code ec;
    if (src.endsWith(QStringLiteral("/*.*")) || src.endsWith(QStringLiteral("/*"))) {
        const fs::path from = toPath(src.left(src.lastIndexOf(u'/')));
        if (!fs::is_directory(from, ec))
            return false;
        return copyTree(from, to);
    }
    while (src.size() > 1 && src.endsWith(u'/'))
        src.chop(1);
    const fs::path from = toPath(src);
    if (fs::is_directory(from, ec)) {
        if (fs::is_directory(to, ec))
            return copyTree(from, to / from.filename());
        return copyTree(from, to);
    }
    if (!fs::is_regular_file(from, ec))
        return false;
    fs::path dest = to;
    if (fs::is_directory(to, ec))
        dest = to / from.filename();
    else if (dest.has_parent_path())
        fs::create_directories(dest.parent_path(), ec);
    ec.clear();
    fs::copy_file(from, dest, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

QString GetTempDir()
{
    return shell::tempDir();
}

QString GetSpecialFolder(QWidget* /*owner*/, int csidl)
{
    if (csidl == CSIDL_PERSONAL)
        return shell::documentsDir();
    return QString();
}

} // namespace kl
