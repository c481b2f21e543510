/*
 * Passes a local file to the desktop only after two checks in turn, on the path and then on the
 * file's type, each refusing with its own message.
 */
#include "common/ui/OpenDocument.h"

#include "common/strings/UIStrings.h"
#include "platform/core/FolderFile.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace kl {

bool openDocumentFile(const QString& path, QWidget* parent)
{
    // A link is never handed on: the desktop would open whatever it names.
    if (path.isEmpty() || checkInsideFolder(path, QString()) != FileRefusal::None) {
        // An empty path and every refusal reason share this one message.
        ui::messageBox(GetUIString(LocRes::sWarnFileNotExist), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::Ok, parent);
        return false;
    }
    if (!shell::isOpenableDocument(path)) {
        ui::messageBox(text::Format(GetUIString(LocRes::sDocOpenRefused), {QDir::toNativeSeparators(path)}),
                       GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Warning, ui::Button::Ok,
                       parent);
        return false;
    }
    // If this last step fails, its false is returned with no message added here.
    return shell::openLocalFile(path);
}

} // namespace kl
