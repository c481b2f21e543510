#pragma once
// Header only: it is used by the windows that show pages, which link the
// browser library; the common library itself does not.

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/web/EngineStart.h"

namespace kl {

// Whether the browser engine can start. Without its helper program the
// engine would end the whole program at the first page, so every window that
// shows pages asks first: when it cannot start, the user is told why and
// false comes back (the window is not opened).
inline bool browserEngineReady(QWidget* parent = nullptr)
{
    const QString helper = web::missingEngineHelper();
    if (helper.isEmpty())
        return true;
    ui::messageBox(formatText(GetUIString(LocRes::sBrowserEngineMissing), {helper}), GetUIString(LocRes::sError),
                   static_cast<int>(ui::Button::Ok), ui::Icon::Error, ui::Button::None, parent);
    return false;
}

} // namespace kl
