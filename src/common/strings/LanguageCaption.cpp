/*
 * Names a language by its own name and adds the interface's word for it in parentheses where that
 * tells the reader something new.
 */
#include "common/strings/LanguageCaption.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"

#include <optional>

namespace kl {

QString languageCaption(int localeId, const QString& ownName)
{
    // No translation active: the program speaks its original English.
    const int shown = Localizer::instance().localeId() == 0 ? 1033 : Localizer::instance().localeId();
    if (localeId == shown)
        return ownName;
    // Stays empty for other locales, which then show their own name alone.
    std::optional<LocRes> word;
    switch (localeId) {
    case 1033: word = sLangEnglish; break;
    case 1049: word = sLangRussian; break;
    case 1058: word = sLangUkrainian; break;
    default: break;
    }
    const QString interfaceWord = word ? GetUIString(*word) : QString();
    // A missing word would give empty parentheses, and an equal one would repeat the name.
    if (interfaceWord.isEmpty() || interfaceWord == ownName)
        return ownName;
    return ownName + QStringLiteral(" (") + interfaceWord + QLatin1Char(')');
}

} // namespace kl
