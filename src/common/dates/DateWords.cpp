#include "common/dates/DateWords.h"

#include "common/strings/UIStrings.h"

namespace kl {

DateWords currentDateWords()
{
    DateWords w;
    w.about = GetUIString(sAboutD);
    w.before = GetUIString(sBefore);
    w.after = GetUIString(sAfter);
    w.presumably = GetUIString(sPresumably);
    w.calculated = GetUIString(sCalculated);
    w.between = GetUIString(sBetween);
    w.and_ = GetUIString(sAnd);
    w.start = GetUIString(sStart);
    w.end = GetUIString(sEnd);
    w.julianSuffix = GetUIString(sJulianSuffix);
    return w;
}

} // namespace kl
