#pragma once

#include <QString>

namespace kl {

// The report as LibreOffice may read it: every reference that would make it
// fetch an address or read a file other than one inside `folder` (the
// report's own folder, where the copy is written) is taken out. Gone are
// scripts, comments, <link>, <base>, <object>, <embed>, <iframe>, <frame>,
// <applet>, <param> and refreshing <meta>, event attributes, @import, and
// every src, href, srcset, background, data, poster (and the like) or CSS
// url() that does not name an existing file inside the folder; a link within
// the document ("#name") stays. Markup it cannot read safely is dropped
// rather than kept.
QString officeSafeCopy(const QString& html, const QString& folder);

} // namespace kl
