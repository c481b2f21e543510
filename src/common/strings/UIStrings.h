#pragma once

#include "common/strings/LocRes.h"

#include <QString>

namespace kl {

// The text of a named UI string in the current language: the translation the
// localiser set, else the built-in English text. Read it each time it is
// needed; never keep it across a change of language.
QString GetUIString(LocRes key);

// The translation of the first translated entry (in the order the translations
// were set) whose English text equals `englishText` exactly, else the text
// unchanged. For the few captions that are looked up by their English wording.
QString GetUIStringByText(const QString& englishText);

} // namespace kl
