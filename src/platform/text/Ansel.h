#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace kl::text {

// Decodes ANSEL (ANSI/NISO Z39.47 with the additions GEDCOM makes): bytes
// below 0x80 are ASCII, 0xA1..0xCF special letters and signs, 0xE0..0xFE
// combining diacritics. ANSEL writes a diacritic before its base letter and
// Unicode after it, so each is moved behind the next character; the result is
// composed (NFC), so "M" E8 "uller" reads "Müller". Bytes without a meaning
// become U+FFFD. A letter keeps at most kMaxCombiningMarks diacritics (the
// rest are dropped, and the numbers of the lines where that happened go to
// `cappedLines`, each once), so that a run of marks cannot make composing
// the text take unbounded time. `checkCancel` runs every 64 KiB and may throw.
inline constexpr int kMaxCombiningMarks = 30;
QString decodeAnsel(const QByteArray& bytes, const std::function<void()>& checkCancel = {},
                    std::vector<int>* cappedLines = nullptr);

} // namespace kl::text
