/*
 * Gives the rest of the program its named texts by passing each request to the string table, or to
 * the localiser when a particular language is wanted.
 */
#include "common/strings/UIStrings.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStringTable.h"
#include "common/utils/LangCodes.h"
#include "platform/text/CheckWords.h"

namespace kl {

namespace {

// Saved lists write a check mark as the interface language's yes or no.
const bool kCheckWordsSet = [] {
    // Runs during static initialisation but only registers the function. The words are looked up
    // when it is called, so they follow later changes of language.
    text::setCheckWords([](bool checked) { return GetUIString(checked ? sYes : sNo); });
    return true;
}();

} // namespace

QString GetUIString(LocRes key)
{
    return UIStringTable::instance().text(static_cast<int>(key));
}

QString GetUIStringIn(LocRes key, const QString& langCode)
{
    const UIStringTable& table = UIStringTable::instance();
    const int index = static_cast<int>(key);
    const Localizer& localizer = Localizer::instance();
    for (const Localizer::LanguageInfo& language : localizer.languages()) {
        if (GetLangCode(language.localeId) != langCode)
            continue;
        // A language with the right code but without this key does not end the search; a later
        // section with the same code may still supply the text.
        if (const auto text = localizer.translationIn(language.localeId, table.keyName(index)))
            return *text;
    }
    return table.englishText(index);
}

QString GetUIStringByText(const QString& englishText)
{
    return UIStringTable::instance().textByEnglish(englishText);
}

} // namespace kl
