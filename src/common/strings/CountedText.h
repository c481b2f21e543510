#pragma once

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"

namespace kl {

// The named string's form for `count` in the interface's language, for texts
// written as plural forms separated by "|" (see pluralForm); a text of one
// form is that form.
inline QString countedText(LocRes key, qint64 count)
{
    return pluralForm(GetUIString(key), count, GetLangCode());
}

// Of three named strings, one per plural form of the interface's language
// (`one` for 1 and 21 in Russian, `few` for 2-4 and 22-24, `many` for the
// rest; in English `one` for 1, `many` for every other count), the one for
// `count`.
inline LocRes countedKey(qint64 count, LocRes one, LocRes few, LocRes many)
{
    const QString lang = GetLangCode();
    const bool threeForms = lang == QLatin1String("RU") || lang == QLatin1String("UA");
    const QString form =
        pluralForm(threeForms ? QStringLiteral("one|few|many") : QStringLiteral("one|many"), count, lang);
    return form == QLatin1String("one") ? one : form == QLatin1String("few") ? few : many;
}

} // namespace kl
