/*
 * Turns chart settings and sizes into text for an SVG drawing and the CSS of the page around it,
 * and estimates text and title sizes for layout. The functions keep no state between calls:
 * results depend on the arguments, and two of them also write into a string or list of the
 * caller's. Number formatting feeds the scale transform, and percent zooming feeds the opening svg
 * tag, whose lines are appended in the order they must be read.
 */
#include "charts/engine/SvgHelpers.h"

#include "common/strings/FormatText.h"
#include "common/utils/ValueText.h"

#include <QFileInfo>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

namespace kl::charts {

// A step table: each test relies on the smaller sizes having returned already, so the limits must
// stay ascending. Size 14 passes the 13 test and gets 17.
int FontSizeToLineHeight(int size)
{
    if (size <= 10)
        return 12;
    if (size == 11)
        return 14;
    if (size <= 13)
        return 15;
    if (size <= 15)
        return 17;
    if (size <= 17)
        return 18;
    if (size <= 19)
        return 20;
    if (size <= 21)
        return 23;
    if (size <= 23)
        return 24;
    if (size <= 25)
        return 26;
    if (size <= 27)
        return 28;
    if (size <= 35)
        return 30;
    if (size <= 47)
        return 38;
    if (size <= 71)
        return 50;
    return 76;
}

QString FloatToSvg(double value)
{
    // Fixed notation, six decimals, "." whatever the locale (to_chars ignores it).
    char buf[400];
    // The longest finite double in this notation has 309 digits before the point, so with sign,
    // point and six decimals it fits the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return QStringLiteral("0.000000");
    QLatin1StringView text(buf, r.ptr - buf);
    // A tiny negative (cos 90 degrees) would read "-0.000000".
    if (text == QLatin1StringView("-0.000000"))
        text = text.sliced(1);
    // Copies the characters, since the view points into the local buffer.
    return QString(text);
}

// The double quotes are part of the result, so the caller adds none. Scaling 200 x 100 to 100 x
// 100 gives "scale(0.500000, 1.000000)"; a zero source side gives factor 0 instead of a division
// by zero.
QString GetScaleTransform(double sourceWidth, double sourceHeight, double targetWidth, QString& text,
                          double targetHeight)
{
    const double sx = sourceWidth != 0 ? targetWidth / sourceWidth : 0;
    const double sy = sourceHeight != 0 ? targetHeight / sourceHeight : 0;
    text = QStringLiteral("\"scale(%1, %2)\"").arg(FloatToSvg(sx), FloatToSvg(sy));
    return text;
}

double EstimateTextWidth(int fontSize, const QString& text)
{
    double w = 0;
    switch (fontSize) {
    case 8: w = 6.5; break;
    case 9: w = 7; break;
    case 10: w = 8; break;
    case 11: w = 8.5; break;
    case 12: w = 9; break;
    case 22: w = 14; break;
    case 24: w = 15; break;
    case 26: w = 16; break;
    case 28: w = 18; break;
    case 36: w = 23; break;
    case 48: w = 30; break;
    default: w = fontSize - 2; break;
    }
    // Full stops count as having no width: "J. Smith" at size 12 is 7 characters of 9, so 63.
    const qsizetype n = text.size() - text.count(QLatin1Char('.'));
    return static_cast<double>(n) * w;
}

QString DashPattern(int lineType, int t)
{
    switch (lineType) {
    case 1: return QStringLiteral("%1,%1").arg(t);
    case 2: return QStringLiteral("%1,%1").arg(4 * t);
    // With t = 2 this gives "8,4,2,4": long dash, gap, dot, gap.
    case 3: return QStringLiteral("%1,%2,%3,%2").arg(4 * t).arg(2 * t).arg(t);
    // A solid line is drawn as one: a dash pattern of "1,0" looks the same
    // but the browser draws it dash by dash, which made a large chart take
    // seconds for every part of it drawn.
    default: return QStringLiteral("none");
    }
}

int GetTitleHeight(bool noTitle, bool showTitle, int titleFontSize, int titleLineCount)
{
    if (noTitle || !showTitle)
        return 0;
    return titleFontSize * titleLineCount + 2 * kTitleMargin;
}

// Dropping quotes, semicolons and braces keeps a name from ending the CSS declaration it is put
// in. Commas go too, so a list of fonts would merge into one name.
QString CssFontName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    return out;
}

QString FontStyleWord(int style)
{
    // Only the low byte counts, and it is compared whole, not bit by bit: 3 is both italic and
    // bold, while 7 is neither.
    const int s = style & 0xFF;
    return s == 2 || s == 3 ? QStringLiteral("italic") : QStringLiteral("normal");
}

QString FontWeightWord(int style)
{
    const int s = style & 0xFF;
    return s == 1 || s == 3 ? QStringLiteral("bold") : QStringLiteral("normal");
}

int ZoomedSize(int size, int scale)
{
    // Halves go to the even number in the default rounding mode: 25 at 50 percent gives 12, 27
    // gives 14.
    return static_cast<int>(std::nearbyint(static_cast<double>(size) * scale / 100.0));
}

QString BackgroundPictureRef(const QString& imageFile)
{
    // Only the file name is kept, so "pics/my tree.jpg" becomes "images/my%20tree.jpg". Encoding
    // also covers brackets and quotes, which lets the result stand unquoted inside url().
    return QStringLiteral("images/") + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(imageFile).fileName()));
}

QStringList BackgroundRules(bool picture, bool pictureExists, bool asPageBackground, const QString& pictureRef,
                            int bgrType, int bgrColor)
{
    // The drawing is centred by its side margins, not by the row's
    // alignment: a drawing wider than the view would overflow on both sides
    // and its left part would lie where no scroll reaches; auto margins give
    // way to nothing instead.
    const QString centre = QStringLiteral("display: flex; ");
    const QString margins = QStringLiteral(" body > * { margin-left: auto; margin-right: auto; } ");
    if (!picture) {
        if (bgrType == 1)
            return {QStringLiteral(" body { "),
                    formatText(QStringLiteral("  background-color: %s; "), {ColorToHtml(bgrColor)}), centre,
                    QStringLiteral(" } "), margins};
        if (bgrType == 2)
            return {QStringLiteral(" body { "), centre, QStringLiteral(" } "), margins};
        return {};
    }
    // A chosen picture that is missing yields no rules at all, not even centring, and the
    // background colour is not used in its place.
    if (!pictureExists)
        return {};
    if (!asPageBackground)
        return {QStringLiteral(" body { "), centre, QStringLiteral(" } "), margins};
    return {QStringLiteral(" body { "), formatText(QStringLiteral(" background-image: url(%s); "), {pictureRef}), centre,
            QStringLiteral(" } "), margins};
}

int AppendSvgStart(QStringList& lines, const QString& indent, QSize drawing, int scale, bool wholeChart,
                   QSize browser, const QString& last)
{
    int showW = 0, showH = 0;
    if ((wholeChart || scale <= 0) && browser.isValid()) {
        showW = browser.width() - 20;
        showH = browser.height() - 20;
    } else {
        const int zoom = scale > 0 ? scale : 100;
        showW = ZoomedSize(drawing.width(), zoom);
        showH = ZoomedSize(drawing.height(), zoom);
    }
    lines << indent
                 + QStringLiteral("<svg xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns=\"http://www.w3.org/2000/svg\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                  "xmlns:v=\"http://schemas.microsoft.com/visio/2003/SVGExtensions/\" ");
    // Taken before the append, so it is the index of the width and height line; it holds until
    // lines are inserted or removed ahead of it.
    const int sizeLine = static_cast<int>(lines.size());
    lines << QStringLiteral("width=\"%1\" height=\"%2\" ").arg(showW).arg(showH);
    // The viewBox keeps the unzoomed size, which is what makes the zoom work: a 1000 x 600 drawing
    // at 50 percent is shown 500 x 300.
    lines << QStringLiteral("viewBox=\"0 0 %1 %2\" ").arg(drawing.width()).arg(drawing.height());
    lines << last;
    return sizeLine;
}

} // namespace kl::charts
