/*
 * Holds the shared settings object and applies its main font to windows.
 */
#include "common/MainState.h"

#include <QWidget>

namespace kl {

MainState& mainState()
{
    static MainState state;
    return state;
}

void applyMainFont(QWidget* window)
{
    const QFont& mainFont = mainState().mFontMain;
    QFont f = window->font();
    f.setFamily(mainFont.family());
    // A font sized in pixels reports -1 here, and the window then keeps its own size.
    if (mainFont.pointSizeF() > 0)
        f.setPointSizeF(mainFont.pointSizeF());
    window->setFont(f);
}

} // namespace kl
