#pragma once

#include <QByteArray>
#include <QString>

namespace kl::text {

// Decodes ANSEL (ANSI/NISO Z39.47 with the additions GEDCOM makes): bytes
// below 0x80 are ASCII, 0xA1..0xCF special letters and signs, 0xE0..0xFE
// combining diacritics. ANSEL writes a diacritic before its base letter and
// Unicode after it, so each is moved behind the next character; the result is
// composed (NFC), so "M" E8 "uller" reads "Müller". Bytes without a meaning
// become U+FFFD.
QString decodeAnsel(const QByteArray& bytes);

} // namespace kl::text
