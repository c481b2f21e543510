#pragma once

#include <QString>

#include <functional>

namespace kl::text {

// The words a check mark goes out as in saved lists and files ("Yes", "No"
// until the program sets the interface language's).
void setCheckWords(std::function<QString(bool checked)> words);
QString checkWord(bool checked);

} // namespace kl::text
