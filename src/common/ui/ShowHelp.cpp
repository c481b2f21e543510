/*
 * Turns a help context number into a local HTML page beside the program and hands it to the system
 * to open.
 */
#include "common/ui/ShowHelp.h"

#include "common/strings/UIStrings.h"
#include "platform/core/Paths.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace kl {

void ShowHelp(QWidget* form, int context)
{
    const QString folder = programDir() + QStringLiteral("help");
    if (!QDir(folder).exists()) {
        ui::messageBox(GetUIString(LocRes::sHelpFileWarn1), GetUIString(LocRes::sInfo),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Information);
        return;
    }
    // A form without the property gives an invalid QVariant, whose toInt() is 0, so it ends in the
    // second message below, as does 0 without a form.
    if (context == 0 && form)
        context = form->property("helpContext").toInt();
    const QString page = folder + QStringLiteral("/%1.html").arg(context);
    if (context == 0 || !QFileInfo::exists(page)) {
        ui::messageBox(GetUIString(LocRes::sHelpFileWarn2), GetUIString(LocRes::sInfo),
                       static_cast<int>(ui::Button::Ok), ui::Icon::Information);
        return;
    }
    shell::openUrl(QUrl::fromLocalFile(page));
}

} // namespace kl
