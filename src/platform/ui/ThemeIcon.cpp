/*
 * Finds icons by name in the desktop theme and paints substitutes in code. Each lookup first runs
 * ensureIconTheme, which adjusts QIcon's application-wide search paths and theme names. themedIcon
 * picks between a theme icon and the caller's fallback, which badgeIcon can supply by way of
 * drawnIcon.
 */
#include "platform/ui/ThemeIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace kl::ui {

namespace {

bool themeInstalled(const QString& name)
{
    // A theme counts as installed when its folder in one of the search paths holds an index.theme.
    for (const QString& base : QIcon::themeSearchPaths())
        if (QFileInfo::exists(base + QLatin1Char('/') + name + QStringLiteral("/index.theme")))
            return true;
    return false;
}

} // namespace

void ensureIconTheme(const QStringList& preferred)
{
    // Platforms without a desktop theme integration (offscreen, bare window
    // managers) search only the resources: add the standard data folders.
    QStringList paths = QIcon::themeSearchPaths();
    bool added = false;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QFileInfo(icons).isDir()) {
            paths << icons;
            added = true;
        }
    }
    // The paths must be set before the checks below, because themeInstalled reads them back from
    // QIcon.
    if (added)
        QIcon::setThemeSearchPaths(paths);

    const QString current = QIcon::themeName();
    // A current theme is kept only if its files are found; hicolor, the common fallback, does not
    // count as a choice.
    if (!current.isEmpty() && current != QStringLiteral("hicolor") && themeInstalled(current))
        return;
    for (const QString& name : preferred) {
        if (themeInstalled(name)) {
            QIcon::setThemeName(name);
            break;
        }
    }
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon fromTheme(const QStringList& names)
{
    ensureIconTheme();
    // Both forms of a name are tried before the next name: "a", "a-symbolic", "b", "b-symbolic".
    for (const QString& name : names) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
        const QString symbolic = name + QStringLiteral("-symbolic");
        if (QIcon::hasThemeIcon(symbolic))
            return QIcon::fromTheme(symbolic);
    }
    return {};
}

QIcon drawnIcon(const std::function<void(QPainter&, const QRectF&)>& draw, const QList<QSize>& sizes)
{
    QIcon icon;
    for (const QSize& size : sizes) {
        QPixmap pixmap(size);
        // A new pixmap's content is undefined, so it is cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
        // Painting must be finished before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon badgeIcon(const QString& mark, const QColor& colour, const QList<QSize>& sizes)
{
    return drawnIcon(
        [mark, colour](QPainter& p, const QRectF& r) {
            // The margin is a sixteenth per side: at 32 pixels the box is 28 wide, a single
            // character 19 pixels high (19.6 cut) and a longer mark 14.
            const QRectF box = r.adjusted(r.width() / 16, r.height() / 16, -r.width() / 16, -r.height() / 16);
            QPainterPath path;
            path.addRoundedRect(box, box.width() / 5, box.height() / 5);
            p.fillPath(path, colour);
            if (mark.isEmpty())
                return;
            QFont f;
            f.setBold(true);
            f.setPixelSize(static_cast<int>(box.height() * (mark.size() > 1 ? 0.5 : 0.7)));
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, mark);
        },
        sizes);
}

QIcon themedIcon(const QStringList& names, const QIcon& fallback)
{
    const QIcon themed = fromTheme(names);
    return themed.isNull() ? fallback : themed;
}

} // namespace kl::ui
