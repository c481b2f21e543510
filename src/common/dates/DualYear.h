#pragma once

#include <QString>

namespace kl {

// Dual years: a date of the months before 25 March written in both the Old
// Style year and the New Style one ("21 JAN 1652/53"). The date holds the
// later, New Style year (for sorting and ages); its text keeps the year as
// written.

// The New Style year of a dual year as written: "1652/53", "1652/3",
// "1652/1653" and "1699/00" give 1653, 1653, 1653 and 1700; -1 for any
// other word (the two years must follow one another).
int dualYearOf(QStringView word);

// The dual year, as written, that `text` holds for `year`: "1652/53" in
// "21.01.1652/53" for 1653; empty when it holds none.
QString dualYearIn(QStringView text, int year);

// `composed` (a date's text made anew from its parts) with the year `y1` and
// the year `y2` written in the dual form that `old` held for them.
QString keepDualYears(const QString& composed, QStringView old, int y1, int y2);

} // namespace kl
