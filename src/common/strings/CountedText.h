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

} // namespace kl
