#include "common/strings/UIStrings.h"

namespace kl {

QString GetUIString(LocRes key)
{
    static const char* kTexts[] = {
        "about", "before", "after", "probably", "calculated", "Between", "and", "Start", "end", " JC",
        "Editor of date", "Calendar", "Gregorian ('New style')", "Julian ('Old style')", "Date", "Range", "Period",
        "&Cancel", "Between date", "and date", "Day", "Month", "Year", "Select Accuracy", "Display calendar",
        "exactly", "january", "february", "march", "april", "may", "june", "july", "august", "september",
        "october", "november", "december", "Error", "Invalid date format", "Open date editor", "of the father",
        "of the mother", "of a brother", "of a sister", "of a husband", "of the wife", "of a son", "of a daughter",
        "of a child"};
    return QString::fromLatin1(kTexts[key]);
}

QString GetLangCode()
{
    return QStringLiteral("EN");
}

} // namespace kl
