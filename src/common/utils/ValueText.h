#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace kl {

// The value's text, trimmed, read as a whole number; 0 for null or non-numbers.
int VarToInt(const QVariant& value);

// A record id as an SQL literal: "null" for null and for 0, the decimal digits
// for a whole number. Anything else (text that is no whole number) throws
// kl::Error, so that no outside text can reach a statement.
QString VarToSqlID(const QVariant& value);

// "#RRGGBB" of a colour value holding red in its lowest byte, then green, then
// blue. A negative value is a system colour (0x80000000 | index): it is resolved
// through the application palette.
QString ColorToHtml(int color);

// "55° 45' 20.88'' N": degrees, minutes, seconds with two decimals and the
// hemisphere letter (N/S for a latitude, E/W for a longitude). The value is
// rounded to hundredths of a second before it is split, so 12.7 gives
// "12° 42' 0.00'' N", not 60 seconds.
QString LatLongToText(bool latitude, double degrees, const QLocale& locale = QLocale::system());

// Plain text of an HTML fragment: paragraph ends, "<br>", "<br/>" and "</div>"
// become CR LF, tags are dropped, runs of blanks before a break or tag are
// dropped, and the basic entities are decoded once.
QString HtmlToText(const QString& html);

// "1023 байт", "1.5 Кб", "2.0 Мб", "1.0 Гб": one decimal, in the locale's separators.
QString FileSizeText(qint64 size, const QLocale& locale = QLocale::system());

} // namespace kl
