#pragma once

class QImage;
class QMimeData;

namespace kl {

// Whether the clipboard holds a picture a picture field can paste: an image,
// or a PNG, JPEG, BMP or GIF file's data. A field showing icons never pastes (`iconField`).
bool ClipboardHasPicture(bool iconField = false);
// The same question about given clipboard data.
bool MimeHasPicture(const QMimeData* data);
// The picture on the clipboard (an image, or the data of a PNG, JPEG, BMP or
// GIF file); a null image when there is none or it cannot be decoded.
QImage clipboardPicture();

} // namespace kl
