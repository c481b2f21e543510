#pragma once

#include <QString>

namespace kl {

// A language as the program's lists name it: in its own words, followed by
// the interface's word for it when the interface speaks another language
// ("Русский (Russian)" in an English interface), so that a user who landed in
// a language they cannot read finds their own again, and reads the others.
QString languageCaption(int localeId, const QString& ownName);

} // namespace kl
