#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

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

// The page's reference to its background picture, which the chart folder's
// "images" holds: the file name percent-encoded, so that blanks, quotes and
// brackets stay inside url(...) and the href.
QString BackgroundPictureRef(const QString& imageFile);
// The body rules of a page's style sheet for its background: without a picture
// the template's colour (type 1) or centring (type 2); with a picture file the
// picture as page background (`asPageBackground`) or centring only.
QStringList BackgroundRules(bool picture, bool pictureExists, bool asPageBackground, const QString& pictureRef,
                            int bgrType, int bgrColor);
// The svg start tag in four page lines: the namespaces (after `indent`), the
// displayed size, the view box of the drawing and `last`, which closes the tag.
// The displayed size is the drawing at the zoom (a zoom of 0 or less means 100,
// or the browser's size when one is known), or the browser's size less 20 in
// both directions for the whole chart. Returns the index of the size line.
int AppendSvgStart(QStringList& lines, const QString& indent, QSize drawing, int scale, bool wholeChart,
                   QSize browser, const QString& last);

} // namespace kl::charts
