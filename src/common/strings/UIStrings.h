#pragma once

#include <QString>

namespace kl {

// Named UI strings used by the date services. The string table replaces this.
enum LocRes {
    sAboutD, sBefore, sAfter, sPresumably, sCalculated, sBetween, sAnd, sStart, sEnd, sJulianSuffix,
    sEditotDate, sCalendar, sGregorian, sJulian, sDate, sRange, sPeriod, sCancel, sBetweenDate, sAndDate,
    sDay, sMonth, sYear, sSelectAccu, sDisplayCalendar, sExactly, sJanuary, sFebruary, sMarch, sApril, sMay,
    sJune, sJuly, sAugust, sSeptember, sOctober, sNovember, sDecember, sError, sInvalidDate, sSelectDate,
    sChroneFather, sChroneMother, sChroneBrother, sChroneSister, sChroneHusband, sChroneWife, sChroneSon,
    sChroneDaughter, sChroneChild
};

QString GetUIString(LocRes key);
QString GetLangCode();

} // namespace kl
