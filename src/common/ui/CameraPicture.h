#pragma once

#include <QImage>

#include <optional>

class QWidget;

namespace kl {

// A picture taken with the camera: the capture dialog in the interface
// language. Without a camera a message says so and nothing is taken. None when
// there is no camera or the user cancelled.
std::optional<QImage> pictureFromCamera(QWidget* parent);

} // namespace kl
