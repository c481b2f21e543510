#pragma once

// Raw access to the generated table of named UI strings. Code reads texts
// through GetUIString (UIStrings.h); only the localiser and tests need these.
namespace kl::locres {

int count();
// The key name ("sMother") of the entry at `index`, ASCII.
const char* keyName(int index);
// The built-in English text, UTF-16 and zero-terminated.
const char16_t* englishText(int index);

} // namespace kl::locres
