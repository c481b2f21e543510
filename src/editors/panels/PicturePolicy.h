#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kl {

// How a record editor stores its own picture.
enum class PictureStore {
    Jpeg400, // past 400 pixels: wider pictures to width 400, others to height 600; JPEG
    Jpeg250, // past 250 pixels: wider pictures to width 250, others to height 375; JPEG
    Raw,     // the bytes as loaded, neither scaled nor re-encoded
};

// The size a picture is stored at under a policy (integer divisions; a square
// above the limit grows to the taller side, as stored pictures always did).
QSize storedPictureSize(QSize size, PictureStore policy);

// The bytes stored for a picture: `original` for Raw (when given), else the
// scaled picture as JPEG at `quality`.
QByteArray storedPicture(const QImage& image, const QByteArray& original, PictureStore policy, int quality);

} // namespace kl
