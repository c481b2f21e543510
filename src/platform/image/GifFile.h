#pragma once

#include <QImage>
#include <QString>

namespace kl::image {

// Writes a picture as a GIF file (one frame, at most 256 colours chosen for
// the picture; transparency is composed over white). False when the picture
// is empty or the file cannot be written; no partial file is left.
bool saveGif(const QImage& image, const QString& path);

// Saves a picture in the format its file name asks for: GIF, PNG, BMP, ICO or
// JPEG (any other extension: JPEG); false on failure.
bool savePicture(const QImage& image, const QString& path);

// The file filter of the pictures' "Save as" dialogs, GIF included.
QString pictureSaveFilter();

} // namespace kl::image
