#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QStringList>

#include <functional>

class QPainter;
class QRectF;

namespace kl::ui {

// Makes sure an installed desktop icon theme is in use. A platform that names
// none (offscreen, bare window managers) gets the first of `preferred` that is
// installed. Safe to call repeatedly.
void ensureIconTheme(const QStringList& preferred = {QStringLiteral("Adwaita"), QStringLiteral("breeze")});

// The first of the freedesktop icon names that the theme provides, also trying
// each name's "-symbolic" form; a null icon when none is there.
QIcon fromTheme(const QStringList& names);

// An icon painted by code at the given sizes (the drawing gets the full square).
QIcon drawnIcon(const std::function<void(QPainter&, const QRectF&)>& draw,
                const QList<QSize>& sizes = {QSize(16, 16), QSize(32, 32)});

// The stand-in drawn when a theme lacks an icon: a rounded square of `colour`
// with a short mark (one or two characters) in white.
QIcon badgeIcon(const QString& mark, const QColor& colour, const QList<QSize>& sizes = {QSize(16, 16), QSize(32, 32)});

// The theme's icon for `names`, else `fallback`.
QIcon themedIcon(const QStringList& names, const QIcon& fallback);

} // namespace kl::ui
