/*
 * Keeps one process-wide function that supplies the words for a check mark; checkWord calls it
 * afresh each time.
 */
#include "platform/text/CheckWords.h"

namespace kl::text {

namespace {
std::function<QString(bool)>& source()
{
    static std::function<QString(bool)> words;
    return words;
}
} // namespace

void setCheckWords(std::function<QString(bool checked)> words)
{
    // An empty function brings back the English words.
    source() = std::move(words);
}

QString checkWord(bool checked)
{
    if (source())
        return source()(checked);
    return checked ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace kl::text
