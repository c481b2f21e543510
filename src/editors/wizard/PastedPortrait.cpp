/*
 * Turns a picture from the clipboard or the camera into a portrait by running the crop dialog on
 * it. Both entry points share one helper, and an empty optional tells the caller to keep what it
 * has.
 */
#include "editors/wizard/PastedPortrait.h"

#include "common/ui/CameraPicture.h"
#include "common/ui/PortraitImage.h"
#include "common/ui/TfmSelectImage.h"
#include "platform/ui/ModalRunner.h"

#include <QApplication>
#include <QClipboard>

namespace kl {

namespace {

std::optional<QImage> croppedPortrait(QWidget* parent, const QImage& picture)
{
    // A clipboard without an image gives a null QImage, so the dialog does not open for it.
    if (picture.isNull())
        return std::nullopt;
    TfmSelectImage dialog(parent);
    const CropFrame f = initialCropFrame(picture.width(), picture.height());
    dialog.setPicture(picture, f.left, f.top, f.right, f.bottom);
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.portrait().isNull())
        return std::nullopt;
    return dialog.portrait();
}

} // namespace

std::optional<QImage> portraitFromClipboard(QWidget* parent)
{
    return croppedPortrait(parent, QApplication::clipboard()->image());
}

std::optional<QImage> portraitFromCamera(QWidget* parent)
{
    const std::optional<QImage> picture = pictureFromCamera(parent);
    return picture ? croppedPortrait(parent, *picture) : std::nullopt;
}

} // namespace kl
