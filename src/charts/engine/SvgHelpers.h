#pragma once

#include <QString>

namespace kl::charts {

// The line height in page units of text of a point size.
int FontSizeToLineHeight(int size);
// Fixed notation with six decimals and "." whatever the locale: 2.5 -> "2.500000".
QString FloatToSvg(double value);
// The quoted transform attribute value that stretches a source size to a
// target size: "\"scale(1.500000, 0.500000)\"". Also stored into `text`.
QString GetScaleTransform(double sourceWidth, double sourceHeight, double targetWidth, QString& text,
                          double targetHeight);
// The width a text takes at a font size, by a per-size character width; dots do not count.
double EstimateTextWidth(int fontSize, const QString& text);
// The stroke-dasharray text of a line type at a thickness.
QString DashPattern(int lineType, int thickness);
// The height of a page's title block: 0 without a title, else the title font
// size times the number of lines plus two margins of 40.
int GetTitleHeight(bool noTitle, bool showTitle, int titleFontSize, int titleLineCount);

inline constexpr int kTitleMargin = 40;

// A font name for a page's style sheet: letters, digits, blanks, "-" and "_"
// only, so that a template cannot end the rule or the sheet.
QString CssFontName(const QString& name);
// The CSS font-style and font-weight words of a template font style (its low
// byte: 1 bold, 2 italic, 3 both, anything else regular).
QString FontStyleWord(int style);
QString FontWeightWord(int style);
// A page size at a zoom in percent, rounded half to even.
int ZoomedSize(int size, int scale);

} // namespace kl::charts
