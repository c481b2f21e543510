#pragma once

#include <QImage>

#include <optional>

class QWidget;

namespace kl {

// A picture on the clipboard made into a portrait through the crop dialog,
// as a loaded file is; none when there is no picture or the user cancelled.
std::optional<QImage> portraitFromClipboard(QWidget* parent);
// A picture taken with the camera made into a portrait the same way; none
// without a camera (a message says so) or when the user cancelled.
std::optional<QImage> portraitFromCamera(QWidget* parent);

} // namespace kl
