/*
 * Tries a chain of icons, from the MIME type's own name through its generic name and a plain text
 * icon to the style's file icon.
 */
#include "database/datasets/FileIcons.h"

#include <QHash>
#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace kl::datasets {

QIcon fileTypeIcon(const QString& extension)
{
    static QHash<QString, QIcon> cache;
    // Lower case first, so "JPG" and "jpg" share one entry.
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
    if (icon.isNull() && qApp)
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    // A null icon is kept too, so a failed search is not repeated.
    cache.insert(key, icon);
    return icon;
}

} // namespace kl::datasets
