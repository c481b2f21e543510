// The chart page of kinds 0 to 3: one HTML document holding one inline SVG
// drawing, written as a list of lines whose positions the chart window keeps.
#include "charts/engine/PedigreePage.h"
#include "charts/engine/PedigreeCardWriter.h"
#include "charts/engine/PedigreeConnectors.h"
#include "charts/engine/PedigreeRelatives.h"
#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/engine/SvgHelpers.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ResUnit.h"
#include "common/utils/ValueText.h"
#include "platform/core/Error.h"
#include "platform/text/Escape.h"
#include "platform/text/Numbers.h"

#include <QDir>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

// One fixed grey for the classes ending in Disable, used whatever colours the template or the line
// style choose.
const QString kDisabled = QStringLiteral("#cfcece");

QString num(int v)
{
    return QString::number(v);
}

// Arguments are text and fill the placeholders in order, so a number goes through num first even
// where the pattern says %d.
QString fmt(const QString& pattern, const QStringList& args)
{
    return formatText(pattern, args);
}

// Takes six arguments in this order: class name, fill, font family, size in points, font style,
// font weight.
const QString kTextFormat =
    QStringLiteral(".%s { fill: %s; font-family: %s; font-size: %spt; font-style: %s; font-weight: %s; } ");

// Shared by writeBands and writeStatistics, so that a row rewritten for a wider canvas keeps the
// form it had. Arguments: top, width, height, class.
const QString kRowFormat = QStringLiteral("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" class=\"%s\" /> ");

} // namespace

PedigreePage::PedigreePage(PedigreeState& state) : s_(state), ctx_(state.ctx), out_(state.out) {}

// Builds the page in document order: the steps open and close elements across method borders, so
// moving one breaks the nesting. writeSvgStart opens the style block that writeCardStyles closes,
// writeCardStyles leaves open the definitions that writeShapes closes, and writeBands opens the
// areaRect group that writeEnd closes.
void PedigreePage::write(int templId)
{
    // A template already held under the wanted id is not read again, so values changed in memory
    // stay. Without a master database the held template is used whatever templId says.
    if (ctx_.master && ctx_.templ.TEMPL_ID != templId)
        ctx_.templ = TemplateRow::load(*ctx_.master, templId);
    s_.applyTemplateSizes();
    // Runs before the list is cleared, so a chart refused here leaves the lines of the previous
    // page in place.
    checkOneCardPerPerson();
    measure();
    QStringList& L = out_.PageLines;
    L.clear();
    // Stays -1 unless writeBands writes at least one title line.
    out_.TitleIndex = -1;
    writeHead();
    writeSvgStart();
    writeTextStyles();
    writeLineStyles();
    writeCardStyles();
    writeShapes();
    writeBands();
    writeCards();
    // Null lists choose page mode. The call has to stay between writeBands and writeEnd, so that
    // the lines fall inside the areaRect group and move and scale with the cards. SVG paints in
    // document order, so what is written here lies over the cards.
    PedigreeConnectors(s_).RenderConnectors(nullptr, nullptr, nullptr);
    writeStatistics();
    writeEnd();
}

void PedigreePage::checkOneCardPerPerson() const
{
    // One card per person: the ids of the card's elements must be unique.
    QSet<int> seen;
    for (const PersNode& n : s_.tables.dxPers) {
        if (seen.contains(n.PERS_ID))
            throw Error(QStringLiteral("The chart holds person %1 twice.").arg(n.PERS_ID));
        seen.insert(n.PERS_ID);
    }
}

// Works out the sizes and picture settings the later steps read. It takes the card height from the
// template, so the template has to be loaded and its sizes applied first.
void PedigreePage::measure()
{
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    titleLines_ = t.titleLines();
    out_.TitleHeight =
        GetTitleHeight(ctx_.siteMode, t.SHOW_TITLE, t.TITLE_FONT_SIZE, static_cast<int>(titleLines_.size()));
    titleH_ = out_.TitleHeight;
    // The distance from the top of one row to the top of the next: a card plus the gap below it.
    rowH_ = t.CARD_HEIGHT + t.LEVEL_OFFSET;
    // The 1 counts level 0 itself. HighLevel 2 and LowLevel -3 give 2 + 3 + 1 = 6 rows, for levels
    // 2, 1, 0, -1, -2, -3. This holds for a range that includes 0, with HighLevel not below it and
    // LowLevel not above it.
    rows_ = std::abs(out_.HighLevel) + std::abs(out_.LowLevel) + 1;
    out_.LevelCount = rows_;
    out_.GenerationCount = s_.tables.generationCount();
    const TBackData& back = tab.Back;
    // picture_ follows the setting alone and steers the sizes and the bands, even when the file is
    // gone. pictureExists_ also needs the file on disk, and without it the reference is empty.
    picture_ = back.Enabled;
    pictureExists_ = picture_ && !back.ImageFile.isEmpty() && QFile::exists(back.ImageFile);
    pictureRef_ = pictureExists_ ? BackgroundPictureRef(back.ImageFile) : QString();
    // The offset of the chart on its picture is kept only for an enabled picture with a nonzero
    // style. It is reset in the tab itself, so the old offset is lost and does not come back when
    // the picture is switched on again.
    if (!picture_ || back.ImageStyle == 0) {
        tab.Back.XG = 0;
        tab.Back.YG = 0;
    }
}

void PedigreePage::writeHead()
{
    QStringList& L = out_.PageLines;
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    const TBackData& back = tab.Back;
    L << QStringLiteral("<!DOCTYPE html> ") << QStringLiteral("<html> ") << QStringLiteral("\t<head> ")
      << QStringLiteral("\t\t<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge; charset=utf-8\"> ");
    // Indexed by TreeType, so the order must follow the kinds 0 to 3. A kind outside that range
    // gets an empty name in the page title rather than a read past the array.
    static const LocRes kindNames[4] = {LocRes::sGraph0, LocRes::sGraph1, LocRes::sGraph2, LocRes::sGraph3};
    const QString kindName = tab.TreeType >= 0 && tab.TreeType <= 3 ? GetUIString(kindNames[tab.TreeType]) : QString();
    L << fmt(QStringLiteral("\t\t<title>%s - %s</title> "),
             {text::escapeHtml(kindName), text::escapeHtml(tab.DisplayName)});
    L << QStringLiteral("<style>");
    // Style 1 is singled out because writeBands then draws the picture as an image element inside
    // the drawing, where it shares the coordinates of the chart.
    L << BackgroundRules(picture_, pictureExists_, back.ImageStyle != 1, pictureRef_, t.BGR_TYPE, t.BGR_TYPE1_COLOR);
    L << QStringLiteral("\t    html, body {margin: 0px; padding: 0px; width: 100%; height: 100%; border: 0; outline: 0; } ")
      << QStringLiteral("\t    svg {overflow: hidden} ") << QStringLiteral("a {}") << QStringLiteral("\t  </style> ");
    // setScale finds the drawing by the id svg2, which writeSvgStart gives it; the two must be
    // changed together. It sets width and height but not the viewBox, so the content is scaled and
    // not cropped. The script file is named without a path and is therefore looked up beside the
    // page.
    L << QStringLiteral("<script src=\"draggingNodesV2.min.js\"></script> ")
      << QStringLiteral("   <script type=\"text/javascript\"> ")
      << QStringLiteral("       function setScale(mW, mH) { var se = document.getElementById(\"svg2\"); if (se != null) "
                        "{ se.setAttribute(\"width\", mW);\tse.setAttribute(\"height\", mH); } }")
      << QStringLiteral("   </script> ") << QStringLiteral("\t</head> ") << QStringLiteral("<body>")
      << QStringLiteral("\t\t<span class=\"center\"> ");
}

void PedigreePage::writeSvgStart()
{
    QStringList& L = out_.PageLines;
    TTabData& tab = *ctx_.tab;
    const TBackData& back = tab.Back;
    // Drawing and displayed sizes.
    int drawW = tab.CanvasWidth, drawH = tab.CanvasHeight + titleH_;
    // With style 1 the drawing is as large as the picture and the title takes no extra height.
    // Otherwise the title height is added: a canvas 600 high with a title of 50 gives a drawing of
    // 650.
    if (picture_ && back.ImageStyle == 1) {
        drawW = back.WidthB;
        drawH = back.HeightB;
    } else if (picture_) {
        drawW = back.ChartW;
        drawH = back.ChartH + titleH_;
    }
    // A scale of zero or less counts as 100 here. writeStatistics uses this value when it writes
    // the displayed size again.
    scale_ = tab.Scale > 0 ? tab.Scale : 100;
    // The returned index is kept because writeStatistics replaces that line with a new width and
    // height, and the line right after it with a new viewBox. The two must stay neighbours in the
    // list.
    tab.SizeLineIndex =
        AppendSvgStart(L, QStringLiteral("\t\t"), QSize(drawW, drawH), tab.Scale, ctx_.wholeChart, ctx_.browserSize,
                       QStringLiteral("preserve-AspectRatio=\"none\" id=\"svg2\" version=\"1.1\" onload=\"makeDraggable(evt)\">"));
    // The style block and its CDATA section stay open. What is added before writeCardStyles closes
    // them has to be style rules, not elements.
    L << QStringLiteral("<title>Kinloom</title> ") << QStringLiteral("<desc>Description Kinloom</desc> ")
      << QStringLiteral("<style type=\"text/css\">") << QStringLiteral("<![CDATA[");
}

void PedigreePage::writeTextStyles()
{
    QStringList& L = out_.PageLines;
    const TemplateRow& t = ctx_.templ;
    L << fmt(kTextFormat, {QStringLiteral("textTitle"), t.TITLE_FONT_COLOR, CssFontName(t.TITLE_FONT_NAME),
                           num(t.TITLE_FONT_SIZE), FontStyleWord(t.TITLE_FONT_STYLE), FontWeightWord(t.TITLE_FONT_STYLE)});
    L << fmt(kTextFormat, {QStringLiteral("textFooter"), QStringLiteral("black"), QStringLiteral("Arial"),
                           QStringLiteral("10"), QStringLiteral("normal"), QStringLiteral("normal")});
    L << fmt(kTextFormat, {QStringLiteral("textStat"), QStringLiteral("black"), QStringLiteral("Arial"),
                           QStringLiteral("8"), QStringLiteral("normal"), QStringLiteral("normal")});
    L << fmt(kTextFormat, {QStringLiteral("textCard"), t.CARD_FONT_COLOR, CssFontName(t.CARD_FONT_NAME),
                           num(t.CARD_FONT_SIZE), FontStyleWord(t.CARD_FONT_STYLE), FontWeightWord(t.CARD_FONT_STYLE)});
    // Same as textCard except for the weight, which is bold whatever the template's font style
    // says.
    L << fmt(kTextFormat, {QStringLiteral("textCardFav"), t.CARD_FONT_COLOR, CssFontName(t.CARD_FONT_NAME),
                           num(t.CARD_FONT_SIZE), FontStyleWord(t.CARD_FONT_STYLE), QStringLiteral("bold")});
}

void PedigreePage::writeLineStyles()
{
    QStringList& L = out_.PageLines;
    const TemplateRow& t = ctx_.templ;
    const QString even = t.bandFill(true), odd = t.bandFill(false);
    L << fmt(QStringLiteral(".rowGenEven { fill: %s; stroke:none; } "), {even});
    L << fmt(QStringLiteral(".rowGenOdd  { fill: %s; stroke:none; } "), {odd});
    // With line style 0 the colour stands in the class. With any other style the stroke is left
    // out, because a stroke in a style rule would override a stroke attribute on the element
    // itself. A line of such a class that gets no colour of its own is not visible, as SVG draws
    // no stroke by default.
    const bool plainColours = ctx_.LineStyle == 0;
    const QString dash1 = DashPattern(t.LINE1_TYPE, t.LINE1_THICK);
    if (plainColours)
        L << fmt(QStringLiteral(".lineTree { fill: none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } \r\n"
                                ".circleTree { fill:%s; stroke:%s; } "),
                 {ColorToHtml(t.LINE1_COLOR), num(t.LINE1_THICK), dash1, ColorToHtml(t.LINE1_COLOR),
                  ColorToHtml(t.LINE1_COLOR)});
    else
        L << fmt(QStringLiteral(".lineTree { fill: none; stroke-width:%d; stroke-dasharray:%s; } \r\n.circleTree {  } "),
                 {num(t.LINE1_THICK), dash1});
    // Keeps its grey stroke in either line style, unlike the class it belongs to.
    L << fmt(QStringLiteral(".lineTreeDisable { fill: none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } \r\n"
                            ".circleTreeDisable { fill:%s; stroke:%s; } "),
             {kDisabled, num(t.LINE1_THICK), dash1, kDisabled, kDisabled});
    // Writes a pair of rules: the class under its name and a grey twin with Disable added, so
    // lineTreeAdop also gives lineTreeAdopDisable. Both share dash and thickness; the colour of
    // the first depends on plainColours.
    auto lineClass = [&](const QString& name, int color, int type, int thick) {
        const QString dash = DashPattern(type, thick);
        if (plainColours)
            L << fmt(QStringLiteral(".%s { fill: none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } "),
                     {name, ColorToHtml(color), num(thick), dash});
        else
            L << fmt(QStringLiteral(".%s { fill: none; stroke-width:%d; stroke-dasharray:%s; } "),
                     {name, num(thick), dash});
        L << fmt(QStringLiteral(".%sDisable { fill: none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } "),
                 {name, kDisabled, num(thick), dash});
    };
    lineClass(QStringLiteral("lineTreeAdop"), t.LINE1_COLOR_A, t.LINE1_TYPE_A, t.LINE1_THICK_A);
    const QString raz = ColorToHtml(t.RAZ_COLOR);
    // One colour both fills and outlines the divorce marks, and the line style has no influence on
    // it.
    for (const char* cls : {"divPath", "divCircle", "divRect"})
        L << fmt(QStringLiteral(".%s { fill:%s; stroke:%s; } "), {QString::fromLatin1(cls), raz, raz});
    for (const char* cls : {"divPathDisable", "divCircleDisable", "divRectDisable"})
        L << fmt(QStringLiteral(".%s { fill:%s; stroke:%s; } "), {QString::fromLatin1(cls), kDisabled, kDisabled});
    lineClass(QStringLiteral("lineBeetwenPart"), t.LINE2_COLOR, t.LINE2_TYPE, t.LINE2_THICK);
    lineClass(QStringLiteral("lineBeetwenPartRazvod"), t.LINE3_COLOR, t.LINE3_TYPE, t.LINE3_THICK);
    lineClass(QStringLiteral("lineBeetwenPartNoReg"), t.LINE4_COLOR, t.LINE4_TYPE, t.LINE4_THICK);
}

void PedigreePage::writeCardStyles()
{
    QStringList& L = out_.PageLines;
    const TemplateRow& t = ctx_.templ;
    const bool frame = t.framePicture();
    // Written as it stands into the open style block, so it has to consist of style rules.
    if (frame)
        L << t.STYLE_CODE;
    const QString fillM = t.cardFill(false), fillF = t.cardFill(true);
    // With a frame picture the border comes from the picture, so the card's own outline gets width
    // 0, which SVG does not draw. A template thickness of 3 therefore counts as 3 without a frame
    // picture and as 0 with one.
    const int frameWidth = frame ? 0 : t.CARD_FRM1_THICK;
    const QString frameDash = DashPattern(t.CARD_FRM1_STYLE, frameWidth);
    const QString frameColor = ColorToHtml(t.CARD_FRM1_COLOR);
    L << fmt(QStringLiteral(".cardM { fill: %s; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } "),
             {fillM, frameColor, num(frameWidth), frameDash});
    L << fmt(QStringLiteral(".cardF { fill: %s; stroke:%s; stroke-width:%d; stroke-dasharray:%s;} "),
             {fillF, frameColor, num(frameWidth), frameDash});
    L << fmt(QStringLiteral(".cardR { fill: %s; stroke:%s; stroke-width:%d; stroke-dasharray:%s;} "),
             {ColorToHtml(t.ROOT_COLOR), frameColor, num(frameWidth), frameDash});
    L << QStringLiteral(".stRectText { fill:none; stroke:none; stroke-linecap:round; stroke-linejoin:round; "
                        "stroke-width:0.75 }")
      << QStringLiteral(".stRectCard { fill:none; cursor:pointer; pointer-events: visible; display:none}")
      << QStringLiteral("tspan { text-anchor:middle; dominant-baseline: middle; } ")
      << QStringLiteral(".static { cursor: default; }") << QStringLiteral(".draggable { cursor: move; }");
    // The plus sign in writeShapes uses st0 and st1. With a frame picture these rules are left
    // out, because a later rule of equal weight wins and would replace what STYLE_CODE may set
    // under the same names.
    if (!frame) {
        L << fmt(QStringLiteral(".st0 {fill:none; stroke:%s; stroke-width:%d; stroke-miterlimit:10;}"),
                 {frameColor, num(frameWidth)});
        L << fmt(QStringLiteral(".st1 {fill:none; stroke:%s; stroke-width:2;  stroke-miterlimit:10;}"), {frameColor});
    }
    // Two defs elements are opened and one is closed at the end of these lines. The outer one
    // stays open for the shapes and is closed by writeShapes. The grid nests two patterns: a large
    // cell of 80 is filled with small cells of 8, ten to a side, and adds a thicker line on its
    // edge.
    L << QStringLiteral("]]>") << QStringLiteral("</style> ") << QStringLiteral("<defs> ") << QStringLiteral("<defs> ")
      << QStringLiteral("    <pattern id=\"smallGrid\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\"> ")
      << QStringLiteral("      <path d=\"M 8 0 L 0 0 0 8\" fill=\"none\" stroke=\"gray\" stroke-width=\"0.5\"/> ")
      << QStringLiteral("    </pattern> ")
      << QStringLiteral("    <pattern id=\"grid\" width=\"80\" height=\"80\" patternUnits=\"userSpaceOnUse\"> ")
      << QStringLiteral("      <rect width=\"80\" height=\"80\" fill=\"url(#smallGrid)\"/> ")
      << QStringLiteral("      <path d=\"M 80 0 L 0 0 0 80\" fill=\"none\" stroke=\"gray\" stroke-width=\"1\"/> ")
      << QStringLiteral("    </pattern> ") << QStringLiteral("</defs> ");
}

void PedigreePage::writeShapes()
{
    QStringList& L = out_.PageLines;
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    const bool frame = t.framePicture();
    const QString shadowOffset = num(t.SHADOW_OFFSET);
    // The filter shifts the outline of the shape, blurs it and puts the shape itself on top. Its
    // region is twice the shape in width and height, as a shadow falling to the right and below
    // would otherwise be cut off at the edge of the card.
    L << QStringLiteral("<filter id=\"f3\" x=\"0\" y=\"0\" width=\"200%\" height=\"200%\"> \r\n   <feOffset "
                        "result=\"offOut\" in=\"SourceAlpha\" dx=\"")
                 + shadowOffset + QStringLiteral("\" dy=\"") + shadowOffset + QStringLiteral("\" /> ")
                 + QStringLiteral("\r\n")
                 + QStringLiteral("   <feGaussianBlur result=\"blurOut\" in=\"offOut\" stdDeviation=\"10\" /> ")
                 + QStringLiteral("\r\n")
                 + QStringLiteral("   <feBlend in=\"SourceGraphic\" in2=\"blurOut\" mode=\"normal\" /> ")
                 + QStringLiteral("\r\n") + QStringLiteral("</filter>");
    // The value 0 switches the shadow on; any other value leaves the attribute out.
    const QString shadow = t.SHADOW_SHOW == 0 ? QStringLiteral("filter=\"url(#f3)\"") : QString();
    const QString W = num(t.CARD_WIDTH), H = num(t.CARD_HEIGHT), O = num(t.CARD_OPACITY);
    // Both branches define the same three ids, rect_M, rect_F and rect_R, so a card shape is found
    // under one name with or without a frame picture. They differ in how the shape is built: a
    // plain rectangle here, a scaled frame over a filled rectangle below.
    if (!frame) {
        for (const char* k : {"M", "F", "R"}) {
            const QString s = QString::fromLatin1(k);
            // Form 1 has rounded corners, with one radius used in both directions; other forms are
            // plain rectangles.
            if (t.CARD_FRM1_FORM == 1)
                L << fmt(QStringLiteral("<g id=\"rect_%s\" transform=\"scale(1)\"> \r\n   <rect x=\"0\"  y=\"0\" "
                                        "width=\"%d\" height=\"%d\" rx=\"%d\" ry=\"%d\" id=\"rect%s\" class=\"card%s\" "
                                        "%s fill-opacity=\"%d%%\"/>  \r\n</g> "),
                         {s, W, H, num(t.CARD_FRM1_RADIUS), num(t.CARD_FRM1_RADIUS), s, s, shadow, O});
            else
                L << fmt(QStringLiteral("<g id=\"rect_%s\" transform=\"scale(1)\"> \r\n   <rect x=\"0\"  y=\"0\" "
                                        "width=\"%d\" height=\"%d\" id=\"rect%s\" class=\"card%s\" %s "
                                        "fill-opacity=\"%d%%\"/>  \r\n</g> "),
                         {s, W, H, s, s, shadow, O});
        }
    } else {
        // Written unchanged among the definitions. The symbols below refer to the id frame_graph,
        // which has to come from this code, as none of the text written here defines it.
        L << t.SVG_CODE;
        // The inner rectangle is placed in whole units. A half goes to the even neighbour, so 2.5
        // becomes 2 and 3.5 becomes 4.
        const QString ix = num(static_cast<int>(text::roundHalfEven(t.OFFSET_INRECT_X)));
        const QString iy = num(static_cast<int>(text::roundHalfEven(t.OFFSET_INRECT_Y)));
        const QString iw = num(static_cast<int>(text::roundHalfEven(t.INRECT_W)));
        const QString ih = num(static_cast<int>(text::roundHalfEven(t.INRECT_H)));
        // The filled rectangle comes before the frame in each symbol, so the frame is painted over
        // its edges. The five values x, y, width, height and opacity are passed three times, once
        // for each symbol, since placeholders are used up in order.
        L << fmt(QStringLiteral("<symbol id=\"frame_M\"> \r\n    <rect class=\"cardM\" x=\"%d\" y=\"%d\" width=\"%d\" "
                                "height=\"%d\" fill-opacity=\"%d%%\"/> \r\n    <use xlink:href=\"#frame_graph\" "
                                "x=\"0\" y=\"0\" /> \r\n</symbol> \r\n<symbol id=\"frame_F\"> \r\n   <rect "
                                "class=\"cardF\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill-opacity=\"%d%%\"/> "
                                "\r\n   <use xlink:href=\"#frame_graph\" x=\"0\" y=\"0\" />  \r\n</symbol><symbol "
                                "id=\"frame_R\"> \r\n   <rect class=\"cardR\" x=\"%d\" y=\"%d\" width=\"%d\" "
                                "height=\"%d\" fill-opacity=\"%d%%\"/> \r\n   <use xlink:href=\"#frame_graph\" x=\"0\" "
                                "y=\"0\" />  \r\n</symbol>"),
                 {ix, iy, iw, ih, O, ix, iy, iw, ih, O, ix, iy, iw, ih, O});
        QString transform;
        // Fills transform, which fits a frame of the source size to the card size. The pattern
        // below puts no quotes around it, so the text is used as the complete attribute value.
        GetScaleTransform(t.SOUR_W, t.SOUR_H, t.CARD_WIDTH, transform, t.CARD_HEIGHT);
        for (const char* k : {"M", "F", "R"})
            L << fmt(QStringLiteral("<g id=\"rect_%s\"> \r\n   <use xlink:href=\"#frame_%s\" transform=%s %s />  "
                                    "\r\n</g>"),
                     {QString::fromLatin1(k), QString::fromLatin1(k), transform, shadow});
    }
    if (tab.CollapseStyle)
        L << QStringLiteral("<g id=\"plus_1\">")
          << QStringLiteral(" \t<path class=\"st0\" d=\"M59.2,19H1.5v0c3.6-0.1,6.6-3.3,6.6-7.4V8.3c0-0.6,0.1-1.2,0.2-1.7"
                            "C9,3.4,11.6,1,14.8,1h31.1")
          << QStringLiteral("\t  \tc3.2,0,5.8,2.4,6.5,5.7c0.1,0.6,0.2,1.1,0.2,1.7v3.3C52.5,15.7,55.5,19,59.2,19z\"/>")
          << QStringLiteral("\t  <line class=\"st1\" x1=\"30.6\" y1=\"5.9\" x2=\"30.6\" y2=\"14.3\"/>")
          << QStringLiteral("\t  <line class=\"st1\" x1=\"26.4\" y1=\"10.2\" x2=\"34.8\" y2=\"10.2\"/>")
          << QStringLiteral("</g>");
    // Read even when no stock pictures are wanted, because writeCards hands the same ids to the
    // card writer and empties them afterwards.
    photoIds_ = personPhotoIds(tab.Folder);
    // The value 0 means that pictures are shown. People without a photo of their own then need a
    // stock picture, and its pattern must be defined before the cards.
    if (t.SHOW_FOTO == 0) {
        QStringList stock;
        for (const PersNode& n : s_.tables.dxPers)
            if (!photoIds_.contains(n.PERS_ID))
                stock << stockPicture(n);
        // Many people share a stock picture, and one pattern for each is enough. Sorting makes the
        // result independent of the order of the cards: b, a, b becomes b, a and then a, b.
        stock.removeDuplicates();
        std::sort(stock.begin(), stock.end());
        L << stockPicturePatterns(t, stock);
    }
    // Closes the outer definitions that writeCardStyles left open; from here on elements are
    // drawn.
    L << QStringLiteral("</defs> ");
}

void PedigreePage::writeBands()
{
    QStringList& L = out_.PageLines;
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    const TBackData& back = tab.Back;
    // Uses the even colour because the first row below it is odd, so the bands go on alternating.
    if (t.SHOW_TITLE && !ctx_.siteMode)
        L << fmt(QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" class=\"%s\" /> "),
                 {num(tab.CanvasWidth), num(titleH_), QStringLiteral("rowGenEven")});
    out_.RowsBeforeIndex = static_cast<int>(L.size()) - 1;
    if (!picture_) {
        // Rows are counted from 1 at the top. With a row height of 150 and a title of 50, row 3
        // starts at 2 * 150 + 50 = 350.
        for (int k = 1; k <= rows_; ++k)
            L << fmt(kRowFormat, {num((k - 1) * rowH_ + titleH_), num(tab.CanvasWidth), num(rowH_),
                                 k % 2 == 1 ? QStringLiteral("rowGenOdd") : QStringLiteral("rowGenEven")});
    } else if (back.ImageStyle == 1) {
        L << QStringLiteral("<g id=\"back_img\" transform=\"translate(0,0) scale(1)\"> ")
          << fmt(QStringLiteral("\t<image id=\"img_elm\" xlink:href=\"%s\" x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" "
                                "preserveAspectRatio=\"none\" %s/> "),
                 {pictureRef_, num(back.WidthB), num(back.HeightB), QString()})
          << QStringLiteral("</g> ");
    }
    // The grid is part of the page from the start but hidden, so it can be shown without writing
    // the page again.
    const QString gridFormat =
        QStringLiteral("<rect id=\"gridRect\" style=\"display: none;\" x= \"0\" y=\"0\" width=\"%d\" height=\"%d\" "
                       "fill=\"url(#grid)\"/>");
    if (!picture_)
        L << fmt(gridFormat, {num(tab.CanvasWidth), num(tab.CanvasHeight)});
    else if (back.ImageStyle == 1)
        L << fmt(gridFormat, {num(back.WidthB), num(back.HeightB)}) + QLatin1Char(' ');
    else
        L << fmt(gridFormat, {num(back.ChartW), num(back.ChartH)}) + QLatin1Char(' ');
    if (t.SHOW_TITLE) {
        // The middle of the picture with style 1, else the middle of the canvas. The statistics
        // column is added later, so the title stays centred over the cards and not over the
        // widened page.
        const int x = (picture_ && back.ImageStyle == 1 ? back.WidthB : tab.CanvasWidth) / 2;
        for (int i = 0; i < titleLines_.size(); ++i) {
            if (i == 0)
                out_.TitleIndex = static_cast<int>(L.size());
            // A font size of 20 puts the first line at 20 + 40 = 60 and the second at 40 + 40 + 4
            // = 84, so lines are the font size plus 4 apart. The text is escaped because it is
            // free text from the template.
            L << fmt(QStringLiteral("<text text-anchor=\"middle\" x=\"%d\" y=\"%d\" class=\"textTitle\">%s</text>"),
                     {num(x), num(t.TITLE_FONT_SIZE * (i + 1) + 40 + 4 * i), text::escapeHtml(titleLines_.at(i))});
        }
    }
    // Only with style 1 is the chart moved and scaled on its picture; ScaleG is a percentage, so
    // 50 gives a factor of 0.5. Cards, connectors and statistics are written inside this group and
    // share the change, which leaves the picture and the title as they are.
    if (picture_ && back.ImageStyle == 1)
        L << fmt(QStringLiteral("<g id=\"areaRect\" transform=\"translate(%d,%d) scale(%s)\"> "),
                 {num(back.XG - tab.ShiftLeft), num(back.YG), FloatToSvg(back.ScaleG / 100.0)});
    else
        L << QStringLiteral("<g id=\"areaRect\" transform=\"translate(0,0)\">");
    // The line of the lowest band, 39 + 6 = 45 for six rows. With a background picture no row
    // lines are written, and the index does not point at one.
    out_.LastRowIndex = out_.RowsBeforeIndex + rows_;
}

void PedigreePage::writeCards()
{
    QStringList& L = out_.PageLines;
    out_.FoldedCards.clear();
    // Folding starts when the number of cards reaches foldCardsFrom, and never in site mode.
    const bool fold = !ctx_.siteMode && static_cast<qsizetype>(s_.tables.dxPers.size()) >= ctx_.foldCardsFrom;
    // Taken before the first card is written, while the last line is still the opening of the
    // areaRect group. Later it would point at a card.
    const qsizetype areaLine = L.size() - 1;
    PedigreeCardWriter cards(s_, photoIds_, fold);
    for (const PersNode& n : s_.tables.dxPers)
        cards.writeCard(n);
    cards.foldWrittenCards(areaLine);
    photoIds_.clear();
}

void PedigreePage::writeStatistics()
{
    QStringList& L = out_.PageLines;
    TTabData& tab = *ctx_.tab;
    const TBackData& back = tab.Back;
    // The column of figures widens the stored canvas and chart by 300, so the sizes must not
    // include it yet on entry. The height is set anew: six rows of 150 give 900, and the block of
    // totals below them adds 120, which makes 1020.
    if (tab.ShowStatC || tab.ShowStatL) {
        tab.CanvasWidth += 300;
        tab.CanvasHeight = rows_ * rowH_ + (tab.ShowStatC ? 120 : 0);
        tab.ChartWidth += 300;
        tab.ChartHeight = tab.CanvasHeight;
        // The size lines were written before the column was added and are replaced here. The
        // displayed size is zoomed, the viewBox is not, and so the zoom works as a scale. With
        // style 1 the drawing keeps the size of its picture.
        if (!(picture_ && back.ImageStyle == 1)) {
            L[tab.SizeLineIndex] = fmt(QStringLiteral("width=\"%d\" height=\"%d\" "),
                                       {num(ZoomedSize(tab.CanvasWidth, scale_)),
                                        num(ZoomedSize(tab.CanvasHeight + titleH_, scale_))});
            L[tab.SizeLineIndex + 1] = fmt(QStringLiteral("viewBox=\"0 0 %d %d\" "),
                                           {num(tab.CanvasWidth), num(tab.CanvasHeight + titleH_)});
        }
        // The left edge of the new column, which is the old canvas width: 1000 grows to 1300, and
        // 1300 - 300 is 1000 again.
        const int x = tab.CanvasWidth - 300;
        const QString heading =
            QStringLiteral("<text text-anchor=\"start\" x=\"%d\" y=\"%d\" class=\"textStat\" style=\"font-weight: bold;\">%s</text>");
        const QString plain = QStringLiteral("<text text-anchor=\"start\" x=\"%d\" y=\"%d\" class=\"textStat\">%s</text>");
        // A value of -1 stands for no data and gives a notice, or 0 where zeroChildren is set. The
        // split into men and women is added only when both are known: 71 with men 68 and women -1
        // is written as 71 alone.
        auto value = [](int all, int men, int women, bool zeroChildren) {
            if (all == -1)
                return zeroChildren ? QStringLiteral("0") : GetUIString(LocRes::sNoDataStat);
            QString s = QString::number(all);
            if (men != -1 && women != -1)
                s += fmt(GetUIString(LocRes::sStat1), {num(men), num(women)});
            return s;
        };
        // Six lines, 14 apart, the last at top + 84, which fits in the 120 reserved below the
        // rows. perRow decides how a missing number of children is shown: as 0 for a single row,
        // as the notice for the totals.
        auto block = [&](int top, const QString& head, const TreeStatistics& s, bool perRow) {
            L << fmt(heading, {num(x), num(top + 14), text::escapeHtml(head)});
            L << fmt(plain, {num(x), num(top + 28),
                             text::escapeHtml(fmt(GetUIString(LocRes::sStatPers),
                                                  {num(s.total), num(s.males), num(s.females)}))});
            L << fmt(plain, {num(x), num(top + 42),
                             text::escapeHtml(fmt(GetUIString(LocRes::sStatLive),
                                                  {num(s.living), num(s.livingMales), num(s.livingFemales)}))});
            L << fmt(plain, {num(x), num(top + 56),
                             text::escapeHtml(fmt(GetUIString(LocRes::sStatLife),
                                                  {value(s.lifeAll, s.lifeMen, s.lifeWomen, false)}))});
            L << fmt(plain, {num(x), num(top + 70),
                             text::escapeHtml(fmt(GetUIString(LocRes::sStatAge),
                                                  {value(s.ageAll, s.ageMen, s.ageWomen, false)}))});
            L << fmt(plain, {num(x), num(top + 84),
                             text::escapeHtml(fmt(GetUIString(LocRes::sStatChild),
                                                  {value(s.childrenPerFamily, -1, -1, perRow)}))});
        };
        // The totals stand below the last row: six rows of 150 under a title of 50 put the block
        // at 950.
        if (tab.ShowStatC)
            block(rows_ * rowH_ + titleH_, fmt(GetUIString(LocRes::sStatGenerats), {num(out_.GenerationCount)}),
                  PedigreeRelatives(s_).CalcTreeStatistics(-250), false);
        if (tab.ShowStatL) {
            for (int k = 1; k <= rows_; ++k) {
                // Row 1 is the highest level and each row goes one lower: with HighLevel 2, row 3
                // is level 0. The heading shows the level with its sign turned, so level 2 appears
                // as -2.
                const int level = out_.HighLevel - (k - 1);
                // The bands were written with the narrower canvas and would end before the
                // figures. With a picture there are no band lines, and this index would hit other
                // lines of the page.
                if (!picture_)
                    L[out_.RowsBeforeIndex + k] =
                        fmt(kRowFormat, {num((k - 1) * rowH_ + titleH_), num(tab.CanvasWidth), num(rowH_),
                                        k % 2 == 1 ? QStringLiteral("rowGenOdd") : QStringLiteral("rowGenEven")});
                // Order type 2 puts row 1 at the bottom, so the figures follow the cards: of six
                // rows of 150 under a title of 50, row 1 is at 5 * 150 + 50 = 800 instead of 50.
                const int top = tab.OrderType == 2 ? rowH_ * (rows_ - k) + titleH_ : (k - 1) * rowH_ + titleH_;
                block(top, fmt(GetUIString(LocRes::sStatGenerat), {num(k), num(-level)}),
                      PedigreeRelatives(s_).CalcTreeStatistics(level), true);
            }
        }
    }
}

void PedigreePage::writeEnd()
{
    QStringList& L = out_.PageLines;
    TTabData& tab = *ctx_.tab;
    // Closes in reverse order the areaRect group, the drawing, the centred span and the page.
    L << QStringLiteral("   </g>") << QStringLiteral("\t\t</svg> ") << QStringLiteral("</span>")
      << QStringLiteral("</body>") << QStringLiteral("</html>");

    // In site mode or without a folder the page exists only as the list of lines; nothing is
    // written to disk and PagePath is not set here.
    if (ctx_.siteMode || tab.Folder.isEmpty())
        return;
    // Creates missing parent folders too, and succeeds when the folder is already there.
    if (!QDir().mkpath(tab.Folder))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(tab.Folder)));
    out_.PagePath = QDir(tab.Folder).filePath(QStringLiteral("output_1.html"));
    // A failed write keeps the page that was there.
    writePageFile(out_.PagePath, L);
    // Comes after the page, so a page write that throws leaves this step undone.
    writePageScript(tab.Folder);
}

} // namespace kl::charts
