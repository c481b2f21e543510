#pragma once

class QImage;
class QMimeData;

namespace kl {

// Whether the clipboard holds a picture a picture field can paste: an image,
// or a PNG, JPEG, BMP or GIF file's data. A field showing icons never pastes (`iconField`).
bool ClipboardHasPicture(bool iconField = false);
// The same question about given clipboard data.
bool MimeHasPicture(const QMimeData* data);
// The picture on the clipboard: an image this program put there, or the data
// of a PNG, JPEG, BMP or GIF file that another program put there, read only
// as the format it is declared as (never as SVG or any format guessed from
// the bytes); a null image when there is none or it does not decode so.
QImage clipboardPicture();
// The same for given clipboard data.
QImage MimePicture(const QMimeData* data);

} // namespace kl
