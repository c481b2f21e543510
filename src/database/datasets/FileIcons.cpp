#include "database/datasets/FileIcons.h"

#include <QHash>
#include <QMimeDatabase>

namespace kl::datasets {

QIcon fileTypeIcon(const QString& extension)
{
    static QHash<QString, QIcon> cache;
    const QString key = extension.toLower();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("file.") + key, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    cache.insert(key, icon);
    return icon;
}

} // namespace kl::datasets
