/*
 * One process-wide count decides when Qt's override cursor is set and restored.
 */
#include "platform/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kl::ui {

namespace {
int g_level = 0;
}

void WaitCursor::start()
{
    // Without a QGuiApplication there is no cursor to set, so only the level changes.
    if (g_level == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++g_level;
}

void WaitCursor::stop()
{
    if (g_level <= 0)
        return;
    if (--g_level == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

int WaitCursor::level()
{
    return g_level;
}

} // namespace kl::ui
