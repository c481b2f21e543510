/*
 * Maps a file name to an icon and a type description through the MIME type of its extension,
 * without touching the file. icon and typeName both look in a shared cache first and fill it on a
 * miss; icon also makes sure a theme is selected before it searches one. The cache has no lock, so
 * calls must stay on one thread.
 */
#include "platform/shell/FileIcons.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace kl::shell {

namespace {

struct Cache {
    QHash<QString, QIcon> icons;
    QHash<QString, QString> names;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// "*.pdf", "x.PDF" and "C:/a/x.pdf" all ask for the extension "pdf".
QString extensionOf(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    // Only the last dot counts: "a.tar.gz" gives "gz", ".profile" gives "profile", and "README"
    // gives "".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QMimeType typeOf(const QString& extension)
{
    if (extension.isEmpty())
        return {};
    const QMimeDatabase db;
    // The made-up name lets the database match by pattern alone. An unknown extension gives an
    // empty list, hence an invalid type; where several types claim one, the first is taken.
    const QList<QMimeType> types = db.mimeTypesForFileName(QStringLiteral("file.") + extension);
    return types.isEmpty() ? QMimeType() : types.first();
}

} // namespace

void FileIcons::ensureIconTheme()
{
    // "hicolor" is the bare fallback theme, so it counts as having none.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QStringLiteral("hicolor"))
        return;
    // Platforms without a desktop theme (offscreen, minimal) search only the
    // program's own resources: add the system's icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList systemPaths = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    bool added = false;
    for (const QString& path : systemPaths) {
        if (!paths.contains(path)) {
            paths << path;
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(paths);
    for (const QString& base : paths) {
        // The first folder that holds the theme decides; if none does, the theme name stays as it
        // was.
        if (QDir(base + QStringLiteral("/Adwaita")).exists()) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
}

QIcon FileIcons::genericIcon()
{
    // Built once, on first use, and not renewed by clearCache.
    static const QIcon icon = [] {
        ensureIconTheme();
        return QFileIconProvider().icon(QFileIconProvider::File);
    }();
    return icon;
}

QIcon FileIcons::icon(const QString& fileName, int size)
{
    const QString extension = extensionOf(fileName);
    // "a.PDF" at 16 pixels gives "pdf/16", and a name without extension "/16".
    const QString key = extension + u'/' + QString::number(size);
    auto& icons = cache().icons;
    auto it = icons.constFind(key);
    if (it != icons.constEnd())
        return it.value();

    ensureIconTheme();
    QIcon result;
    const QMimeType type = typeOf(extension);
    if (type.isValid()) {
        if (QIcon::hasThemeIcon(type.iconName()))
            result = QIcon::fromTheme(type.iconName());
        else if (QIcon::hasThemeIcon(type.genericIconName()))
            result = QIcon::fromTheme(type.genericIconName());
    }
    if (result.isNull())
        result = genericIcon();
    // Render the asked size once, so later paints reuse the pixmap.
    result.pixmap(size, size);
    // The fallback icon is stored too, so an unknown extension is looked up once per size.
    icons.insert(key, result);
    return result;
}

QString FileIcons::typeName(const QString& fileName)
{
    const QString extension = extensionOf(fileName);
    auto& names = cache().names;
    auto it = names.constFind(extension);
    if (it != names.constEnd())
        return it.value();
    const QMimeType type = typeOf(extension);
    const QString name = type.isValid() ? type.comment().left(80) : QString();
    // An empty name is cached as well; the lookup above tests for the entry, not for its text.
    names.insert(extension, name);
    return name;
}

void FileIcons::clearCache()
{
    // Entries leave the cache only here.
    cache().icons.clear();
    cache().names.clear();
}

} // namespace kl::shell
