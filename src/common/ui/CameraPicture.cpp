/*
 * Takes one picture through a modal capture dialog and hands it back, or gives nothing after
 * telling the user that no camera was found.
 */
#include "common/ui/CameraPicture.h"

#include "common/strings/UIStrings.h"
#include "platform/camera/Camera.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"

namespace kl {

std::optional<QImage> pictureFromCamera(QWidget* parent)
{
    if (!camera::available()) {
        ui::messageBox(GetUIString(LocRes::sCameraNotFound), GetUIString(LocRes::sCameraDialog), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Information, ui::Button::Ok, parent);
        return std::nullopt;
    }
    // The ampersand marks a shortcut letter in button captions and is removed for this dialog.
    // GetUIString returns a string by value, so the stored text keeps it.
    camera::CaptureDialog dialog({GetUIString(LocRes::sCameraDialog), GetUIString(LocRes::sCameraTakePicture),
                                  GetUIString(LocRes::sCancel).remove(QLatin1Char('&')), GetUIString(LocRes::sCameraNoStart)},
                                 parent);
    // An accepted dialog can still hold a null picture, which is treated like a cancel, so a
    // returned image is never null.
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.picture().isNull())
        return std::nullopt;
    return dialog.picture();
}

} // namespace kl
