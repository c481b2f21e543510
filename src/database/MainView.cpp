/*
 * Formats navigation captions with their record counts and holds the single unowned pointer to the
 * main window.
 */
#include "database/MainView.h"

namespace kl {

namespace {
MainView* g_view = nullptr;
}

QString navGroupCaption(const QString& name, int count)
{
    return QStringLiteral("%1 (%2)").arg(name).arg(count);
}

MainView* mainView()
{
    return g_view;
}

void setMainView(MainView* view)
{
    g_view = view;
}

} // namespace kl
