#include "database/MainView.h"

namespace kl {

namespace {
MainView* g_view = nullptr;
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
