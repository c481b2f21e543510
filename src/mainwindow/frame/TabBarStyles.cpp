/*
 * Keeps weak pointers to the registered tab bars and passes a style on to those still alive.
 */
#include "mainwindow/frame/TabBarStyles.h"

#include "platform/ui/TabStyle.h"

#include <QTabBar>

namespace kl {

void TabBarStyles::add(QTabBar* bar, int style)
{
    if (!bar || bars().contains(bar))
        return;
    bars_.append(QPointer<QTabBar>(bar));
    ui::applyTabStyle(bar, style);
}

QList<QTabBar*> TabBarStyles::bars() const
{
    QList<QTabBar*> out;
    for (const QPointer<QTabBar>& bar : bars_)
        if (bar)
            out << bar.data();
    return out;
}

void TabBarStyles::apply(int style)
{
    // A destroyed bar leaves a null pointer behind; this sweep keeps such entries from piling up.
    bars_.removeAll(QPointer<QTabBar>());
    for (QTabBar* bar : bars())
        ui::applyTabStyle(bar, style);
}

} // namespace kl
