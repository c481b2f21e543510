#pragma once

#include <QString>

namespace kl {

// One genealogical date as the editors hold it: the key of its DATES row, the
// calendar, the kind, a qualifier and day/month/year for each of up to two
// dates (-1 for an unknown part), the display text and what the user typed.
// A plain value: copied wherever it is passed. A new record is all zeros.
struct TDateStruct {
    int DATE_ID = 0;
    int STYLE_ID = 0;  // 0 Gregorian, 1 Julian
    int TYPE_ID = 0;   // 0 none, 1 single date, 2 between two dates, 3 period
    int TYPE_D1 = 0;   // qualifier: 1 exactly, 2 about, 3 before, 4 after, 5 estimated, 6 calculated
    int D1 = 0;
    int M1 = 0;
    int Y1 = 0;
    int TYPE_D2 = 0;
    int D2 = 0;
    int M2 = 0;
    int Y2 = 0;
    QString DATE_STR;
    // Non-empty while the field shows text the user typed and the numbers have
    // not been recomputed from it; it wins over the numbers before any use.
    QString TypedText;

    bool operator==(const TDateStruct&) const = default;
};

} // namespace kl
