// What the readers ask of the running program, without the program: the UI
// texts in English and the interface language. The real routines live with
// the localiser, which brings the whole interface with it.
#include "common/strings/UIStringTable.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"

namespace kl {

QString GetUIString(LocRes key)
{
    return UIStringTable::instance().text(static_cast<int>(key));
}

QString GetLangCode()
{
    return QStringLiteral("en");
}

} // namespace kl
