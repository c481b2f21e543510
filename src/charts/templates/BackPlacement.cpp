/*
 * Works out how a chart and its background picture lie on each other, and writes the result as an
 * HTML page with an SVG drawing. The state is one TBackData: fields ending in B hold the picture's
 * drawn place, size and scale, those ending in G the chart area's, and ChartW, ChartH, ImageW and
 * ImageH the natural sizes. The mode change sets a starting layout; placing, editing and reading
 * back an area then adjust it, and the page is built from whatever the fields hold at that moment.
 * Image style 0 uses the picture as page background, other styles show it once.
 */
#include "charts/templates/BackPlacement.h"

#include "platform/text/Escape.h"
#include "platform/text/Numbers.h"

#include <QUrl>

namespace kl::charts {

namespace {

// Scaled sizes and percentages all pass through here, so they round alike; centring offsets use
// plain integer division instead.
int rnd(double v) { return static_cast<int>(text::roundHalfEven(v)); }

// Each arg() call fills the lowest-numbered marker left, so the values must come in marker order,
// one for each marker.
QString line(const char* format, std::initializer_list<int> values)
{
    QString s = QString::fromLatin1(format);
    for (int v : values)
        s = s.arg(v);
    return s;
}

} // namespace

// Drops earlier scales and the chart area's offset and starts again from the natural sizes. XB and
// YB are left as they were.
void backModeChanged(TBackData& b, int imageStyle)
{
    b.Modified = true;
    b.ImageStyle = imageStyle;
    b.ScaleB = 100;
    b.ScaleG = 100;
    b.WidthG = b.ChartW;
    b.HeightG = b.ChartH;
    b.XG = b.YG = 0;
    // Also keeps a missing picture size out of the divisions below; the scales then stay at 100.
    if (imageStyle == 0 || b.ImageW <= 0 || b.ImageH <= 0) {
        b.WidthB = b.ImageW;
        b.HeightB = b.ImageH;
        return;
    }
    // The chart's longer side sets the picture's size, the other side follows in proportion, and
    // the chart is centred along it. A 600x800 chart with a 400x400 picture gives an 800x800
    // picture, ScaleB 200 and XG 100. A square chart takes the else branch.
    if (b.ChartW < b.ChartH) {
        b.HeightB = b.ChartH;
        b.WidthB = rnd(double(b.ChartH) * b.ImageW / b.ImageH);
        b.ScaleB = rnd(b.WidthB * 100.0 / b.ImageW);
        b.XG = (b.WidthB - b.ChartW) / 2;
        b.YG = 0;
    } else {
        b.WidthB = b.ChartW;
        b.HeightB = rnd(double(b.ChartW) * b.ImageH / b.ImageW);
        b.ScaleB = rnd(b.ChartW * 100.0 / b.ImageW);
        b.XG = 0;
        b.YG = (b.HeightB - b.ChartH) / 2;
    }
}

// Shrinks the chart area where it exceeds the picture, then puts it in one cell of a 3x3 grid: p
// counts row by row, from 0 at the top left to 8 at the bottom right.
void PlaceChart(TBackData& b, int p)
{
    if (b.ChartW <= 0 || b.ChartH <= 0)
        return;
    if (b.HeightB < b.HeightG) {
        b.HeightG = b.HeightB;
        b.WidthG = rnd(double(b.HeightB) * b.ChartW / b.ChartH);
    }
    // Tests the width the height step may just have reduced, so the order matters. With an 800x600
    // chart at full size and a 400x450 picture, the first step gives 600x450 and this one 400x300,
    // hence ScaleG 50. For p = 7 the offsets are then XG 0 and YG 150.
    if (b.WidthB < b.WidthG) {
        b.WidthG = b.WidthB;
        b.HeightG = rnd(double(b.WidthB) * b.ChartH / b.ChartW);
    }
    b.ScaleG = rnd(b.HeightG * 100.0 / b.ChartH);
    const int dx = b.WidthB - b.WidthG, dy = b.HeightB - b.HeightG;
    const int col = p % 3, row = p / 3;
    b.XG = col == 0 ? 0 : col == 1 ? dx / 2 : dx;
    b.YG = row == 0 ? 0 : row == 1 ? dy / 2 : dy;
    b.Modified = true;
}

// Takes one edited value and derives the other two of scale, width and height from the natural
// size, not from the previous drawn size, so rounding does not build up over edits. The position
// stays as it is.
void backEditChanged(TBackData& b, BackEdit edit, int v)
{
    const bool picture = edit == BackEdit::ScaleB || edit == BackEdit::WidthB || edit == BackEdit::HeightB;
    // The picture's or the chart's drawn size over its natural one.
    int& scale = picture ? b.ScaleB : b.ScaleG;
    // References, so the switch below writes straight into b for either the picture or the chart.
    int& w = picture ? b.WidthB : b.WidthG;
    int& h = picture ? b.HeightB : b.HeightG;
    const int nw = picture ? b.ImageW : b.ChartW, nh = picture ? b.ImageH : b.ChartH;
    // Both sizes serve as divisors below; without them nothing changes, not even Modified.
    if (nw <= 0 || nh <= 0)
        return;
    b.Modified = true;
    switch (edit) {
    case BackEdit::ScaleB:
    case BackEdit::ScaleG:
        scale = v;
        w = rnd(double(v) * nw / 100);
        h = rnd(double(nh) * v / 100);
        break;
    case BackEdit::WidthB:
    case BackEdit::WidthG:
        w = v;
        // For a natural size of 400x300, a width of 200 gives height 150 and scale 50.
        h = rnd(double(v) * nh / nw);
        scale = rnd(v * 100.0 / nw);
        break;
    case BackEdit::HeightB:
    case BackEdit::HeightG:
        h = v;
        w = rnd(double(v) * nw / nh);
        scale = rnd(v * 100.0 / nh);
        break;
    }
}

// Takes over position and size as given, without forcing the chart's proportions. The scale comes
// from the width alone and keeps its old value when the chart has no width.
void ReadChartArea(TBackData& b, int x, int y, int width, int height)
{
    b.Modified = true;
    b.XG = x;
    b.YG = y;
    b.WidthG = width;
    b.HeightG = height;
    if (b.ChartW > 0)
        b.ScaleG = rnd(width * 100.0 / b.ChartW);
}

// Returns the page line by line. In style 0 the picture is the body's CSS background, which
// repeats by default, and the drawing is as large as the chart; otherwise the drawing is as large
// as the picture and the chart area gets corner handles.
QStringList backSetupPageLines(const TBackData& b, const QString& pictureName, const QString& areaCaption)
{
    // The picture's name is outside data: percent-encoded it stays one
    // relative address inside the page's own folder.
    const QString ref = QString::fromLatin1(QUrl::toPercentEncoding(pictureName));
    const bool once = b.ImageStyle != 0;
    QStringList l;
    l << QStringLiteral("<!DOCTYPE html> ") << QStringLiteral("<html> ") << QStringLiteral("<head> ")
      << QStringLiteral("\t<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge; charset=utf-8\"> ")
      << QStringLiteral("\t<style> ");
    if (once)
        l << QStringLiteral("\t\t ");
    else
        l << QStringLiteral("  body { background-image: url(\"%1\"); display: flex; justify-content: center;} ").arg(ref);
    l << QStringLiteral("\t\thtml, body {margin: 0px; padding: 0px; width: 100%; height: 100%; border: 0; outline: 0; } ")
      << QStringLiteral("\t\tsvg {overflow: hidden} ") << QStringLiteral("\t</style> ")
      << QStringLiteral("\t<script src=\"draggingNodesSetup.min.js\"></script> ") << QStringLiteral("</head> ")
      << QStringLiteral("<body> ");
    // The view box equals the drawn size, so one SVG unit is one pixel and the fields of b can be
    // written as coordinates unchanged.
    const int w = once ? b.WidthB : b.ChartW, h = once ? b.HeightB : b.ChartH;
    l << QStringLiteral("<svg id=\"svg2\" xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns=\"http://www.w3.org/2000/svg\" "
                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" ")
      << QStringLiteral("     xmlns:v=\"http://schemas.microsoft.com/visio/2003/SVGExtensions/\" ")
      << line("     width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\" preserve-AspectRatio=\"none\" version=\"1.1\" "
              "onload=\"makeDraggable(evt)\"> ",
              {w, h, w, h});
    l << QStringLiteral("<style type=\"text/css\"> ") << QStringLiteral("<![CDATA[ ")
      << QStringLiteral(".textCard { fill: #000000; font-family: Arial; font-size: 12pt; font-style: normal; "
                        "font-weight: bold; } ");
    const int stroke = 2;
    if (once) {
        // Opposite corners share a resize cursor: left top with right bottom, left bottom with
        // right top.
        l << line(".card { stroke:#000000; stroke-width:%1; stroke-dasharray:1,0; cursor: move;} ", {stroke})
          << line(".c_lt { fill: white; stroke:black; stroke-width:%1; stroke-dasharray:1,0; cursor: nwse-resize;} ", {stroke})
          << line(".c_lb { fill: white; stroke:black; stroke-width:%1; stroke-dasharray:1,0; cursor: nesw-resize;} ", {stroke})
          << line(".c_rt { fill: white; stroke:black; stroke-width:%1; stroke-dasharray:1,0; cursor: nesw-resize;} ", {stroke})
          << line(".c_rb { fill: white; stroke:black; stroke-width:%1; stroke-dasharray:1,0; cursor: nwse-resize;} ", {stroke});
    } else {
        l << line(".card { stroke:#000000; stroke-width:%1; stroke-dasharray:1,0;} ", {stroke});
        for (const char* c : {"c_lt", "c_lb", "c_rt", "c_rb"})
            l << QStringLiteral(".%1 { fill: white; stroke:black; stroke-width:%2; stroke-dasharray:1,0;} ")
                     .arg(QString::fromLatin1(c))
                     .arg(stroke);
    }
    // The pattern hatches the chart area; the filter lays white under whatever uses it, which
    // keeps the caption readable over the hatching.
    l << QStringLiteral("]]> ") << QStringLiteral("</style> ") << QStringLiteral("<defs> ")
      << QStringLiteral("\t<pattern id=\"pattern-3\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"> ")
      << QStringLiteral("\t\t<path d=\"M-1,1 l4,-4 M0,8 l8,-8 M6,10 l4,-4\" stroke=\"currentcolor\" "
                        "style=\"stroke: var(--pattern-channel-1, currentcolor)\" /> ")
      << QStringLiteral("\t</pattern> ") << QStringLiteral(" <filter x=\"0\" y=\"0\" width=\"1\" height=\"1\" id=\"solid\"> ")
      << QStringLiteral("   <feFlood flood-color=\"white\" result=\"bg\" /> ") << QStringLiteral("   <feMerge> ")
      << QStringLiteral("     <feMergeNode in=\"bg\"/> ") << QStringLiteral("     <feMergeNode in=\"SourceGraphic\"/> ")
      << QStringLiteral("   </feMerge> ") << QStringLiteral(" </filter> ") << QStringLiteral("</defs> ");
    // The name is filled in by its own arg() and the numbers are joined on afterwards.
    // Percent-encoding turns "a+b.png" into "a%2Bb.png", and a later arg() on the same string
    // would take that %2 for a marker. In style 0 the image element is still written, with its
    // place and size, but hidden.
    l << QStringLiteral("<g id=\"back_img\" transform=\"translate(0,0) scale(1)\"> ")
      << QStringLiteral("\t<image id=\"img_elm\" xlink:href=\"%1\" ").arg(text::escapeHtml(ref))
             + line("x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" preserveAspectRatio=\"none\"", {b.XB, b.YB, b.WidthB, b.HeightB})
             + (once ? QStringLiteral("/> ") : QStringLiteral(" visibility=\"hidden\"/> "))
      << QStringLiteral("</g> ");
    l << line("<g id=\"g_elm\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" /> ", {b.XG, b.YG, b.WidthG, b.HeightG});
    // Shared by both modes, which differ in the element id put before it. ratiow and ratioh carry
    // the chart's natural width and height, not a quotient. The hatching shows because the card
    // class sets no fill, which would override this attribute.
    const QString area = line("x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" class=\"card\" ratiow=\"%5\" ratioh=\"%6\" "
                              "fill=\"url(#pattern-3)\"/> ",
                              {b.XG, b.YG, b.WidthG, b.HeightG, b.ChartW, b.ChartH});
    if (once) {
        l << QStringLiteral("<rect id=\"rect_elm\" ") + area;
        const std::pair<const char*, const char*> handles[] = {
            {"c_tl", "c_lt"}, {"c_tr", "c_rt"}, {"c_bl", "c_lb"}, {"c_br", "c_rb"}};
        // Same order as the handles: top left, top right, bottom left, bottom right. XG 100 with
        // WidthG 600 gives 100, 700, 100, 700.
        const int xs[] = {b.XG, b.XG + b.WidthG, b.XG, b.XG + b.WidthG};
        const int ys[] = {b.YG, b.YG, b.YG + b.HeightG, b.YG + b.HeightG};
        for (int i = 0; i < 4; ++i)
            l << QStringLiteral("<circle id=\"%1\" cx=\"%2\" cy=\"%3\" r=\"5\" class=\"%4\"/> ")
                     .arg(QString::fromLatin1(handles[i].first))
                     .arg(xs[i])
                     .arg(ys[i])
                     .arg(QString::fromLatin1(handles[i].second));
    } else {
        l << QStringLiteral("<rect id=\"rect_elm_tmp\" ") + area;
    }
    // Written last because SVG paints in document order, so the caption lies on top, centred in
    // the chart area. It is joined on after the numbers are filled in, so a percent sign in it
    // stays plain text.
    l << line("<text id=\"info_text\" x=\"%1\" y=\"%2\" dominant-baseline=\"middle\" text-anchor=\"middle\" "
              "filter=\"url(#solid)\" class=\"textCard\">",
              {b.XG + b.WidthG / 2, b.YG + b.HeightG / 2})
             + text::escapeHtml(areaCaption) + QStringLiteral("</text> ");
    l << QStringLiteral("</svg> ") << QStringLiteral("</body> ") << QStringLiteral("</html> ");
    return l;
}

} // namespace kl::charts
