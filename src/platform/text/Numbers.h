#pragma once

#include <QString>

namespace kl::text {

// A number for SVG, CSS, scripts and files: C locale, no exponent, no trailing
// zeros, at most `decimals` places ("12.5", "-3", "0.001").
QString floatToSvg(double value, int decimals = 4);
// Fixed decimals in the C locale ("1.50").
QString formatFixed(double value, int decimals);
// Rounds halves to the even neighbour (banker's rounding): 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
qint64 roundHalfEven(double value);
// The same at a number of decimal places.
double roundHalfEven(double value, int decimals);

} // namespace kl::text
