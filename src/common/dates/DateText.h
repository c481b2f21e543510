#pragma once

#include <QString>

namespace kl {

struct TDateStruct;
struct DateWords;

// Display texts of a date. Three composers differ on purpose:
// - dateRecordToText: what a field shows for a record; Julian dates get the
//   suffix after every date with a known day or month, and a single date with
//   no known part shows its DATE_STR (free text the user typed);
// - storedDateText: what DATE_STR holds after a rebuild or the date dialog;
//   Julian dates are shown by the Julian display mode, and only when day or
//   month is known (a year alone is never marked).
QString dateRecordToText(const TDateStruct& rec, int dateFormat, int qualifierStyle, const DateWords& words);
QString storedDateText(const TDateStruct& rec, int dateFormat, int julianMode, int qualifierStyle,
                       const DateWords& words);

// The record's text with the open project's settings and the current words.
void DateRecordToText(const TDateStruct& rec, QString& text);
QString DateRecordToText(const TDateStruct& rec);

// A record holding only free text: a kind other than 1..3, or every part its
// kind uses unknown. A rebuild leaves such rows as they are.
bool isFreeTextDate(int typeId, int d1, int m1, int y1, int d2, int m2, int y2);

} // namespace kl
