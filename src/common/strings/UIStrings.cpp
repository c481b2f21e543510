#include "common/strings/UIStrings.h"

#include "common/strings/UIStringTable.h"

namespace kl {

QString GetUIString(LocRes key)
{
    return UIStringTable::instance().text(static_cast<int>(key));
}

QString GetUIStringByText(const QString& englishText)
{
    return UIStringTable::instance().textByEnglish(englishText);
}

} // namespace kl
