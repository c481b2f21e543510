/*
 * Gives two standard folders with a fixed form of ending, so that callers know whether to add a
 * separator.
 */
#include "platform/shell/Folders.h"

#include <QDir>
#include <QStandardPaths>

namespace kl::shell {

QString tempDir()
{
    QString path = QDir::tempPath();
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString documentsDir()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The length test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace kl::shell
