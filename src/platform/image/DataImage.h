#pragma once

#include <QByteArray>
#include <QImage>

namespace kl::image {

// Decodes a picture that comes from a project or another outside file. Only
// JPEG, PNG, BMP and GIF are read, recognised by their first bytes: other
// formats Qt knows (SVG above all, which names further files to read) are never
// handed to a decoder. A null image for anything else or a damaged picture.
QImage decodeDataImage(const QByteArray& bytes);

// The format name ("JPG", "PNG", "BMP", "GIF") of the bytes, or null.
const char* dataImageFormat(const QByteArray& bytes);

} // namespace kl::image
