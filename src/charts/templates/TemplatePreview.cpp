/*
 * Writes the preview page of a card template: an HTML document with an inline SVG in which a fixed
 * sample couple and two children are drawn with the template's settings. RedrawCardPreview first
 * fits the cards to the sample texts and places them, then lets the writers append to one list of
 * lines. Their order is fixed, because a writer may leave an element open for the next one to fill
 * or close. The rest estimates a card size, supplies sample data for a fan chart, builds the
 * script call that widens the page, and saves the page with its stock pictures.
 */
#include "charts/templates/TemplatePreview.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/engine/SvgHelpers.h"
#include "common/strings/FormatText.h"
#include "common/utils/ValueText.h"
#include "platform/core/Error.h"
#include "platform/text/Escape.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Picture.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kl::charts {

namespace {

// Values arrive already turned to text, so the caller picks the number format: num for whole
// pixels, f6 for fractions.
QString fmt(const char* pattern, const QStringList& args) { return formatText(QString::fromLatin1(pattern), args); }
QString num(int v) { return QString::number(v); }
QString f6(double v) { return FloatToSvg(v); }
// Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
int rnd(double v) { return static_cast<int>(text::roundHalfEven(v)); }

// Takes three numbers from the generator, red first, and packs red into the low byte. The same
// generator state gives the same colour.
QString randomColor(std::mt19937& random)
{
    std::uniform_int_distribution<int> d(0, 255);
    const int r = d(random), g = d(random), b = d(random);
    return ColorToHtml(r | (g << 8) | (b << 16));
}

// The class name comes with its dot, and the colour goes in unchanged, so it has to be CSS text
// already and not a stored number.
QString fontRule(const char* cls, const QString& color, const QString& name, int size, int style)
{
    return fmt("%s { fill: %s; font-family: %s; font-size: %spt; font-style: %s; font-weight: %s; } ",
               {QString::fromLatin1(cls), color, CssFontName(name), num(size), FontStyleWord(style),
                FontWeightWord(style)});
}

// The sample person as a chart card: the texts the chart would read for it.
PersNode sampleCard(const CardPreviewInput& in, const PreviewPerson& p)
{
    PersNode n;
    n.PERS_ID = p.PERS_ID;
    n.SEX = p.SEX;
    n.IS_LIFE = p.IS_LIFE;
    n.FAVORITE = p.FAVORITE;
    // An empty age is not converted, so the node keeps its own default instead of a 0.
    if (!p.AGE.isEmpty())
        n.AGE = p.AGE.toInt();
    // The texts belong to the input and not to the person, so the four cards read alike except for
    // what was copied above. Tags 0, 1 and 24 have their own fields in the node; other tags are
    // stored under their number.
    for (const auto& [tag, text] : in.sampleTexts) {
        switch (tag) {
        case 0: n.RELATION = text; break;
        case 1: n.PERSON_NAME = text; break;
        case 17: break; // the age is the sample person's own
        case 24: n.LIFE_TIME_STR = text; break;
        default: n.F.insert(tag, text); break;
        }
    }
    return n;
}

// Appends one card: shape, marks, picture and text lines, later parts being painted over earlier
// ones. s is the height of the title, by which the person's position is moved down.
void writeCard(const CardPreviewInput& in, const PreviewPerson& p, const PersNode& card, int s, QStringList& L)
{
    const TemplateRow& t = in.t;
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT;
    const int X = p.X2;
    const int Y = p.Y2 + s;
    // Person 9 plays the root when the template marks it; otherwise the shape goes by sex, and
    // anything but "F" takes the male one. The ids must match the groups written by
    // writeCardShapes.
    const QString templ = t.SHOW_ROOT == 1 && p.PERS_ID == 9
                              ? QStringLiteral("rect_R")
                              : QStringLiteral("rect_") + (p.SEX == QLatin1String("F") ? QStringLiteral("F")
                                                                                        : QStringLiteral("M"));
    L << fmt("<g id=\"N%s\" v:groupContext=\"shape\">", {num(p.PERS_ID)});
    L << fmt("   <use xlink:href=\"#%s\" x=\"%s\" y=\"%s\" />", {templ, num(X), num(Y)});
    const CardPictureBox box = cardPictureBox(t, W, H, X, Y);
    const double mx = box.ix, my = box.iy;
    // The 16-pixel star sits in the top right corner inside the padding: with X 0, W 200 and a
    // padding of 5 it starts at 179. Its caption becomes a tooltip and is escaped because it is
    // free text.
    if (t.MARK_FAV && p.FAVORITE)
        L << QStringLiteral("\t") + fmt("<image xlink:href=\"images/favorite.png\" x=\"%s\" y=\"%s\" width=\"16\" "
                                        "height=\"16\" preserveAspectRatio=\"xMidYMid meet\"><title>%s</title></image>",
                                        {f6(X + W - 16 - mx), f6(Y + my), text::escapeHtml(in.favoriteCaption)});
    // The parents, 7 and 8, get the older pictures. These names must match the files that
    // savePreviewPage puts into the images folder.
    const QString stock = p.SEX == QLatin1String("F")
                              ? (p.PERS_ID == 8 ? QStringLiteral("images/grandmiss.png") : QStringLiteral("images/miss.png"))
                              : (p.PERS_ID == 7 ? QStringLiteral("images/grandmen.png") : QStringLiteral("images/men.png"));
    // The sample has no photos of its own: its cards give the picture room
    // only where the template shows a picture on every card.
    const bool photo = t.SHOW_FOTO == 0;
    const double px = box.px, py = box.py, pw = box.pw, ph = box.ph;
    const CardTextBox text = cardTextBox(t, W, H, photo, X, Y);
    const double tx = text.tx, ty = text.ty, tw = text.tw, th = text.th;
    if (photo) {
        // The group is moved to the picture's corner, so the picture and its clip shape can both
        // count from 0,0. The clip id carries the person's id to stay unique in the page.
        L << fmt("<g transform=\"translate(%s,%s)\">  <image clip-path=\"url(#test_cp%s)\" xlink:href=\"%s\" x=\"0\" "
                 "y=\"0\" width=\"%s\" height=\"%s\" preserveAspectRatio=\"xMidYMid meet\"/> ",
                 {f6(px), f6(py), num(p.PERS_ID), stock, f6(pw), f6(ph)});
        L << QStringLiteral(" <defs>") << fmt(" <clipPath id=\"test_cp%s\"> ", {num(p.PERS_ID)});
        // A clip path uses just the geometry of its shape, so fill:none below does not make it
        // empty.
        switch (t.FOTO_CLIP) {
        case 1:
            L << fmt(" <ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" style=\"fill:none;stroke:black;stroke-width:2\" /> ",
                     {f6(pw / 2), f6(ph / 2), f6(pw / 2), f6(ph / 2)});
            break;
        case 2: {
            // The corner radius is a tenth of the longer side: 12 for a picture of 90 by 120.
            const double r = std::max(pw, ph) * 20 / 100 / 2;
            L << fmt(" <rect id=\"_S_\" x=\"0\" y=\"0\" rx=\"%s\" ry=\"%s\" width=\"%s\" height=\"%s\" "
                     "style=\"fill:none;stroke:black;stroke-width:1\"/> ",
                     {f6(r), f6(r), f6(pw), f6(ph)});
            break;
        }
        case 3:
            // Half the shorter side keeps the circle inside the picture: radius 45 for 90 by 120.
            L << fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" style=\"fill:none;stroke:black;stroke-width:1\" />",
                     {f6(pw / 2), f6(ph / 2), f6(std::min(pw, ph) / 2)});
            break;
        default:
            L << fmt(" <rect id=\"_S_\" x=\"0\" y=\"0\" ry=\"0\" width=\"%s\" height=\"%s\" "
                     "style=\"fill:none;stroke:black;stroke-width:1\"/> ",
                     {f6(pw), f6(ph)});
        }
        L << QStringLiteral(" </clipPath>") << QStringLiteral(" </defs> ") << QStringLiteral(" </g> ");
    }
    if (t.MARK_DEATH && !p.IS_LIFE) {
        // The mourning band crosses the top left corner. For a height of 120, k is 12: the band
        // starts on the left side between 12 and 22 below the corner and ends on the top side
        // between 12 and 22 to its right. With no fill given, SVG paints it black.
        const int k = rnd(H * 10 / 100.0);
        const double x0 = X + mx, y0 = Y + my;
        L << fmt("<path d=\"M%s %s L%s %s L%s %s L%s %s L%s %s Z\" stroke=\"black\" />",
                 {f6(x0), f6(y0 + k), f6(x0), f6(y0 + k + 10), f6(x0 + k + 10), f6(y0), f6(x0 + k), f6(y0), f6(x0),
                  f6(y0 + k)});
    }
    L << fmt("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" class=\"stRectCard\" onclick=\"nodeclick(%s)\"/>",
             {num(X), num(Y), num(W), num(H), num(p.PERS_ID)});
    L << fmt("<g id=\"shape%s\" v:mID=\"%s\" v:groupContext=\"shape\">", {num(p.PERS_ID), num(p.PERS_ID)});
    L << fmt("  <rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" class=\"stRectText\"/>", {f6(tx), f6(ty), f6(tw), f6(th)});
    // Text that would run past the text box is cut off by this clip path, again numbered by
    // person.
    L << fmt("<clipPath id=\"cliptxt%s\"><rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\"/></clipPath>",
             {num(p.PERS_ID), f6(tx), f6(ty), f6(tw), f6(th)});
    L << fmt(" <text class=\"textCard\" clip-path=\"url(#cliptxt%s)\" text-anchor=\"\"><v:paragraph "
             "v:horizAlign=\"1\"/><v:tabList/>",
             {num(p.PERS_ID)});
    // The lines as the chart's card draws them: shortened at their end,
    // dates whole or over two lines at their dash.
    L << cardTextLines(in.fields, card, t.CARD_FONT_SIZE, tx, ty, tw, false);
    // Closes the text, the shape group and the card's outer group; the picture's group was closed
    // with its clip path.
    L << QStringLiteral("</text>") << QStringLiteral("</g>") << QStringLiteral("</g>");
}

} // namespace

// The order matters: writeFamilyLines takes the first two entries as the couple, and
// RedrawCardPreview pairs this list with the cards by index. Family 0 marks the parents and family
// 4 the children. Positions stay zero until RedrawCardPreview sets them.
std::vector<PreviewPerson> previewSample()
{
    return {
        {7, 0, QStringLiteral("M"), false, QString(), true, 0, 0},
        {8, 0, QStringLiteral("F"), true, QStringLiteral("60"), false, 0, 0},
        {9, 4, QStringLiteral("F"), true, QStringLiteral("30"), false, 0, 0},
        {10, 4, QStringLiteral("M"), true, QStringLiteral("25"), false, 0, 0},
    };
}

// Counts the margin above and below the text: a card preview with a 14-point title gets 14 + 2 *
// 40 = 94. Without a title the height is 0 and the drawing moves up.
int GetPreviewTitleHeight(bool showTitle, int titleFontSize, bool fan)
{
    return showTitle ? titleFontSize + 2 * (fan ? kFanPreviewTitleMargin : 40) : 0;
}

// Draws the connector from the couple's line at (x0, y0) by way of the height ym to the card whose
// top left corner is (cx, cy). The caller must keep r within half the level gap, or the rounded
// corners would not fit between ym and the card.
QString WritePreviewChildLine(const CardPreviewInput& in, int x0, int y0, int ym, int cx, int cy, int r,
                              const QString& familyAttr, std::mt19937& random)
{
    const TemplateRow& t = in.t;
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT;
    QString attr;
    if (in.lineColors == 1)
        attr = familyAttr;
    else if (in.lineColors == 2)
        attr = fmt("stroke=\"%s\"", {randomColor(random)});
    const int xc = cx + W / 2;
    // A frame picture may begin inside the card's edge, so the line is led further in by the
    // template's offset, scaled from the picture to the card: 10 at a source height of 240 is 5 on
    // a card of 120.
    const double reach = in.graphicFrame ? double(t.OFFSET_LINE_Y) * H / t.SOUR_H : 0.0;
    // With the parents on top the line ends at the child's upper edge, otherwise at its lower
    // edge.
    const double e = in.parentsUp ? cy + reach : H + cy - reach;
    const QString E = f6(e);
    // Style 0 goes straight to ym and then slants to the middle of the card.
    if (t.LINE1_STYLE == 0)
        return fmt("<path d=\"M %s %s V %s L %s %s\" class=\"lineTree\" %s /> ",
                   {num(x0), num(y0), num(ym), num(xc), E, attr});
    // Square corners. A child exactly in line with x0 comes here as well, since without a sideways
    // run there is nothing to round.
    if (t.LINE1_STYLE != 2 || xc == x0)
        return fmt("<path d=\"M %s %s V %s H %s V %s\" class=\"lineTree\" %s /> ",
                   {num(x0), num(y0), num(ym), num(xc), E, attr});
    const bool left = xc < x0;
    const bool below = in.parentsUp;
    // The upright parts stop r short of ym and resume r beyond it. With x0 250, ym 200, r 10 and a
    // child below at xc 100 the path goes down to 190, curves to (240, 200), runs to 110, curves
    // to (100, 210) and goes on down.
    const int y1 = below ? ym - r : ym + r;
    const int y2 = below ? ym + r : ym - r;
    // A sweep of 1 turns clockwise on the screen, which is right for going down and turning left
    // or going up and turning right. The second corner bends the other way.
    const int sweep1 = below == left ? 1 : 0;
    const int sweep2 = 1 - sweep1;
    const int ax = left ? x0 - r : x0 + r;
    const int hx = left ? xc + r : xc - r;
    return fmt("<path d=\"M %s %s V %s A %s,%s 90 0, %s %s %s H %s A %s,%s 90 0, %s %s %s V %s\" class=\"lineTree\" %s /> ",
               {num(x0), num(y0), num(y1), num(r), num(r), num(sweep1), num(ax), num(ym), num(hx), num(r), num(r),
                num(sweep2), num(xc), num(y2), E, attr});
}

namespace {

// The preview's input with its cards as the chart draws them: a card without
// a usable frame picture is a simple one, and the cards grow as the chart's
// do to fit the sample's texts.
CardPreviewInput asChartCards(const CardPreviewInput& given, std::vector<PersNode>& cards)
{
    CardPreviewInput in = given;
    if (!in.graphicFrame)
        in.t.CARD_FRAME_TYPE = 0;
    cards.clear();
    for (const PreviewPerson& p : previewSample())
        cards.push_back(sampleCard(in, p));
    // The pointers are collected in a second loop, after the vector has its final size; growing it
    // would move the cards and leave earlier pointers dangling.
    std::vector<const PersNode*> shown;
    for (const PersNode& n : cards)
        shown.push_back(&n);
    const QSize size = fittedCardSize(in.t, in.fields, shown);
    // The fitted size replaces the one in this copy of the template, so the writers all read the
    // same card size while the caller's input is unchanged.
    in.t.fitCardSize(size.width(), size.height());
    return in;
}

} // namespace

// Goes through the same fitting as RedrawCardPreview, so the size returned is the one the page is
// drawn with.
QSize PreviewCardSize(const CardPreviewInput& in)
{
    std::vector<PersNode> cards;
    const TemplateRow t = asChartCards(in, cards).t;
    return {t.CARD_WIDTH, t.CARD_HEIGHT};
}

namespace {

// The measures of the preview's page, shared by the parts that write it.
struct PreviewFrame {
    // RedrawCardPreview fills this struct by position, so a field added or moved here must be
    // matched there. In order: title height, card width and height, gap between the generations,
    // page width and height.
    int s = 0, W = 0, H = 0, L = 0, PW = 0, PH = 0;
    QString pictureRef;
    bool styleSheetPicture = false;
};

// Writes everything up to the opening of the SVG's style sheet and leaves that sheet and its CDATA
// section open for writeStyleRules.
void writeDocumentHead(const CardPreviewInput& in, const PreviewFrame& f, QStringList& out)
{
    const TemplateRow& t = in.t;
    const int s = f.s;
    const int PW = f.PW;
    const int PH = f.PH;
    const QString& pictureRef = f.pictureRef;
    const bool styleSheetPicture = f.styleSheetPicture;
    out << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html>") << QStringLiteral("<head>")
        << QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge; charset=utf-8\">")
        << QStringLiteral("<title>Kinloom</title>") << QStringLiteral("<style>") << QStringLiteral("body {");
    if (t.BGR_TYPE == 1)
        out << fmt("background-color: %s; ", {ColorToHtml(t.BGR_TYPE1_COLOR)});
    else if (styleSheetPicture)
        out << fmt("background-image: url(%s); ", {pictureRef});
    out << QStringLiteral("display: flex; justify-content: center; }")
        << QStringLiteral("html, body {margin: 0px; padding: 0px; width: 100%; height: 100%; border: 0; outline: 0; }")
        << QStringLiteral("svg {overflow: hidden}") << QStringLiteral("a {}") << QStringLiteral("</style>");
    // setNewArea is called with the text made by FitPreviewToBrowser. It enlarges the drawing,
    // stretches the bands, moves the card area and centres the title again, finding them by the
    // ids and classes that writeBands and this function write.
    out << QStringLiteral("<script type=\"text/javascript\">")
        << QStringLiteral("function setNewArea(mW, mH, mOffset, mOffsetY) {") << QStringLiteral("var transform;")
        << QStringLiteral("var se = document.getElementById(\"svg2\");") << QStringLiteral("if (se != null) {")
        << QStringLiteral("se.setAttribute(\"width\", mW);") << QStringLiteral("se.setAttribute(\"height\", mH);")
        << QStringLiteral("var mVB = \"0 0 \" + mW + \" \" + mH;") << QStringLiteral("se.setAttribute(\"viewBox\", mVB);")
        << QStringLiteral("}") << QStringLiteral("var list = document.getElementsByClassName(\"rowGenEven\");")
        << QStringLiteral("for (var i = 0; i < list.length; i++) { list[i].setAttribute(\"width\", mW);  }")
        << QStringLiteral("list = document.getElementsByClassName(\"rowGenOdd\");")
        << QStringLiteral("for (i = 0; i < list.length; i++) {  list[i].setAttribute(\"width\", mW);  }")
        << QStringLiteral("var areaR = document.getElementById(\"areaRect\");") << QStringLiteral("if (areaR != null) {")
        << QStringLiteral("var transforms = areaR.transform.baseVal;")
        << QStringLiteral("if (areaR.transform.baseVal.numberOfItems > 0 ) {")
        << QStringLiteral("transform = transforms.getItem(0);") << QStringLiteral("transform.setTranslate(mOffset, mOffsetY);")
        << QStringLiteral("}") << QStringLiteral("}")
        << QStringLiteral("var textE = document.getElementById(\"caption_elm\");")
        << QStringLiteral("if (textE != null) { textE.setAttribute(\"x\", Math.floor(mW/2) ); }") << QStringLiteral("}")
        << QStringLiteral("</script>") << QStringLiteral("</head>");
    out << QStringLiteral("<body>") << QStringLiteral("<span class=\"center\">")
        << QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "xmlns:v=\"http://schemas.microsoft.com/visio/2003/SVGExtensions/\" ")
        << fmt("width=\"%s\" height=\"%s\" ", {num(PW), num(PH + s)})
        << fmt("viewBox=\"0 0 %s %s\" ", {num(PW), num(PH + s)})
        << QStringLiteral("preserve-AspectRatio=\"none\" id=\"svg2\" version=\"1.1\">");
    out << QStringLiteral("<title>Kinloom</title>") << QStringLiteral("<desc>Description Kinloom</desc>")
        << QStringLiteral("<style type=\"text/css\">") << QStringLiteral("<![CDATA[");
}

// Fills the style sheet opened by writeDocumentHead, closes it, and opens the defs element that
// writeCardShapes closes.
void writeStyleRules(const CardPreviewInput& in, QStringList& out)
{
    const TemplateRow& t = in.t;
    out << fontRule(".textTitle", t.TITLE_FONT_COLOR, t.TITLE_FONT_NAME, t.TITLE_FONT_SIZE, t.TITLE_FONT_STYLE);
    out << fontRule(".textFooter", QStringLiteral("black"), QStringLiteral("Arial"), 10, 0);
    out << fontRule(".textStat", QStringLiteral("black"), QStringLiteral("Arial"), 8, 0);
    out << fontRule(".textCard", t.CARD_FONT_COLOR, t.CARD_FONT_NAME, t.CARD_FONT_SIZE, t.CARD_FONT_STYLE);
    // With any other background type the bands stay unfilled, so that a picture behind them shows
    // through.
    QString even = QStringLiteral("none"), odd = QStringLiteral("none");
    if (t.BGR_TYPE == 1)
        even = odd = ColorToHtml(t.BGR_TYPE1_COLOR);
    else if (t.BGR_TYPE == 2) {
        even = ColorToHtml(t.BGR_TYPE2_COLOR1);
        odd = ColorToHtml(t.BGR_TYPE2_COLOR2);
    }
    out << fmt(".rowGenEven { fill: %s; stroke:none; } ", {even}) << fmt(".rowGenOdd  { fill: %s; stroke:none; } ", {odd});
    // A style rule overrides a stroke attribute on the element. The line colour is therefore put
    // in the rule just for the single-colour mode and left out otherwise, so that the attributes
    // written by writeFamilyLines take effect.
    if (in.lineColors == 0) {
        const QString c = ColorToHtml(t.LINE1_COLOR);
        out << fmt(".lineTree { fill: none; stroke:%s; stroke-width:%s; stroke-dasharray:%s; } \r\n"
                   ".circleTree { fill:%s; stroke:%s; } ",
                   {c, num(t.LINE1_THICK), DashPattern(t.LINE1_TYPE, t.LINE1_THICK), c, c});
        out << fmt(".lineBeetwenPart { fill: none; stroke:%s; stroke-width:%s; stroke-dasharray:%s; } ",
                   {ColorToHtml(t.LINE2_COLOR), num(t.LINE2_THICK), DashPattern(t.LINE2_TYPE, t.LINE2_THICK)});
    } else {
        out << fmt(".lineTree { fill: none; stroke-width:%s; stroke-dasharray:%s; } \r\n.circleTree {  } ",
                   {num(t.LINE1_THICK), DashPattern(t.LINE1_TYPE, t.LINE1_THICK)});
        out << fmt(".lineBeetwenPart { fill: none; stroke-width:%s; stroke-dasharray:%s; } ",
                   {num(t.LINE2_THICK), DashPattern(t.LINE2_TYPE, t.LINE2_THICK)});
    }
    int T = t.CARD_FRM1_THICK;
    // A frame picture brings its own styles and border. The thickness is set to 0 before it is
    // used below, so no second outline is drawn round the inner rectangle.
    if (in.graphicFrame) {
        out << t.STYLE_CODE;
        T = 0;
    }
    // Type 1 gives both sexes one colour, type 2 one each; otherwise the cards are transparent.
    // The root class has its own colour in each case.
    QString fillM = QStringLiteral("none"), fillF = QStringLiteral("none");
    if (t.CARD_BGR_TYPE == 1)
        fillM = fillF = ColorToHtml(t.CARD_BGR_TYPE2_COLOR);
    else if (t.CARD_BGR_TYPE == 2) {
        fillM = ColorToHtml(t.CARD_BGR_TYPE3_COLM);
        fillF = ColorToHtml(t.CARD_BGR_TYPE3_COLF);
    }
    const QString frameColor = ColorToHtml(t.CARD_FRM1_COLOR);
    const QString dash = DashPattern(t.CARD_FRM1_STYLE, T);
    for (const auto& [cls, fill] : {std::pair{".card_M", fillM}, std::pair{".card_F", fillF},
                                    std::pair{".card_R", ColorToHtml(t.ROOT_COLOR)}})
        out << fmt("%s { fill: %s; stroke:%s; stroke-width:%s; stroke-dasharray:%s; } ",
                   {QString::fromLatin1(cls), fill, frameColor, num(T), dash});
    out << QStringLiteral(".stRectText { fill:none;stroke:none;stroke-linecap:round;stroke-linejoin:round;stroke-width:0.75 } ")
        << QStringLiteral(".stRectCard { fill:none; cursor:pointer; pointer-events: visible; display:none}")
        << QStringLiteral("tspan { text-anchor:middle; dominant-baseline: middle; } ")
        << QStringLiteral(".static { cursor: default; }") << QStringLiteral(".draggable { cursor: move; }");
    out << QStringLiteral("]]>") << QStringLiteral("</style>") << QStringLiteral("<defs>");
}

// Defines the shadow filter and the groups rect_M, rect_F and rect_R, which writeCard places by id
// for the cards.
void writeCardShapes(const CardPreviewInput& in, const PreviewFrame& f, QStringList& out)
{
    const TemplateRow& t = in.t;
    const int W = f.W;
    const int H = f.H;
    const QString offset = num(t.SHADOW_OFFSET);
    // The shadow is the shape's outline moved by the offset and blurred, with the shape blended
    // over it. The filter region is twice the shape's size, starting at its top left corner, which
    // leaves room for a shadow to the right and below.
    out << QStringLiteral("<filter id=\"f3\" x=\"0\" y=\"0\" width=\"200%\" height=\"200%\"> \r\n"
                          "   <feOffset result=\"offOut\" in=\"SourceAlpha\" dx=\"")
               + offset + QStringLiteral("\" dy=\"") + offset
               + QStringLiteral("\" /> \r\n   <feGaussianBlur result=\"blurOut\" in=\"offOut\" stdDeviation=\"10\" /> \r\n"
                                "   <feBlend in=\"SourceGraphic\" in2=\"blurOut\" mode=\"normal\" /> \r\n</filter>");
    // Here 0 is the value that turns the shadow on; any other leaves the attribute out.
    const QString A = t.SHADOW_SHOW == 0 ? QStringLiteral("filter=\"url(#f3)\"") : QString();
    const QString P = num(t.CARD_OPACITY);
    if (!in.graphicFrame) {
        for (const char* k : {"M", "F", "R"}) {
            const QString key = QString::fromLatin1(k);
            const QString rectId = key == QLatin1String("R") ? QStringLiteral("rectR") : QStringLiteral("rectM");
            const QString rect =
                t.CARD_FRM1_FORM == 1
                    ? fmt("   <rect x=\"0\"  y=\"0\" width=\"%s\" height=\"%s\" rx=\"%s\" ry=\"%s\" id=\"%s\" class=\"card_%s\" "
                          "%s fill-opacity=\"%s%\" />  ",
                          {num(W), num(H), num(t.CARD_FRM1_RADIUS), num(t.CARD_FRM1_RADIUS), rectId, key, A, P})
                    : fmt("   <rect x=\"0\"  y=\"0\" width=\"%s\" height=\"%s\" id=\"%s\" class=\"card_%s\" %s "
                          "fill-opacity=\"%s%\"/>  ",
                          {num(W), num(H), rectId, key, A, P});
            out << fmt("<g id=\"rect_%s\" transform=\"scale(1)\"> \r\n", {key}) + rect + QStringLiteral("\r\n</g> ");
        }
    } else {
        // The template's drawing goes in as it is. The symbols below refer to the id frame_graph,
        // which no line of this page writer defines, so SVG_CODE has to supply it.
        out << t.SVG_CODE;
        QString symbols;
        for (const char* k : {"M", "F", "R"})
            symbols += fmt("<symbol id=\"frame_%s\"> \r\n    <rect class=\"card_%s\" x=\"%s\" y=\"%s\" width=\"%s\" "
                           "height=\"%s\" fill-opacity=\"%s%\" /> \r\n    <use xlink:href=\"#frame_graph\" x=\"0\" "
                           "y=\"0\" /> \r\n</symbol> \r\n",
                           {QString::fromLatin1(k), QString::fromLatin1(k), f6(t.OFFSET_INRECT_X),
                            f6(t.OFFSET_INRECT_Y), f6(t.INRECT_W), f6(t.INRECT_H), P});
        out << symbols;
        QString scale;
        // The scale brings the source size to the card's W by H, and is applied where the symbol
        // is used. The shadow filter sits on the same element.
        GetScaleTransform(t.SOUR_W, t.SOUR_H, W, scale, H);
        for (const char* k : {"M", "F", "R"})
            out << fmt("<g id=\"rect_%s\"> \r\n   <use xlink:href=\"#frame_%s\" transform=%s %s />  \r\n</g>",
                       {QString::fromLatin1(k), QString::fromLatin1(k), scale, A});
    }
    out << QStringLiteral("</defs>");
}

// Writes the layers behind the cards from back to front: bands, picture, title. It ends by opening
// the group that holds the cards and lines, which RedrawCardPreview closes.
void writeBands(const CardPreviewInput& in, const PreviewFrame& f, QStringList& out)
{
    const TemplateRow& t = in.t;
    const int s = f.s;
    const int H = f.H;
    const int L = f.L;
    const int PW = f.PW;
    const QString& pictureRef = f.pictureRef;
    const bool styleSheetPicture = f.styleSheetPicture;
    if (t.SHOW_TITLE)
        out << fmt("<rect x=\"0\" y=\"%s\" width=\"%s\" height=\"%s\" class=\"%s\" />",
                   {num(0), num(PW), num(s), QStringLiteral("rowGenEven")});
    // A band covers a card and one level gap. With a title of 94, H 120 and L 60 the bands start
    // at 94 and 274, each 180 high. The title took the even class, so the first one is odd and the
    // colours alternate.
    for (int i = 1; i <= 2; ++i)
        out << fmt("<rect x=\"0\" y=\"%s\" width=\"%s\" height=\"%s\" class=\"%s\" />",
                   {num((i - 1) * (H + L) + s), num(PW), num(H + L),
                    i == 1 ? QStringLiteral("rowGenOdd") : QStringLiteral("rowGenEven")});
    out << QStringLiteral("<g id=\"back_img\" transform=\"translate(0,0) scale(1)\">");
    // The element is written for every background type and stretched to the stored picture size.
    // It is hidden when the page body already repeats the picture, which would otherwise appear
    // twice.
    out << fmt("<image id=\"img_elm\" xlink:href=\"%s\" x=\"0\" y=\"0\" width=\"%s\" height=\"%s\" "
               "preserveAspectRatio=\"none\" %s/>",
               {pictureRef, num(in.back.ImageW), num(in.back.ImageH),
                styleSheetPicture ? QStringLiteral("visibility=\"hidden\"") : QString()});
    out << QStringLiteral("</g>");
    if (t.SHOW_TITLE)
        out << fmt("<text id=\"caption_elm\" text-anchor=\"middle\" x=\"%s\" y=\"%s\" class=\"textTitle\">%s</text>",
                   {num(PW / 2), num(s / 2), text::escapeHtml(in.header)});
    // The cards and their lines share this group, so setNewArea can move them together.
    out << QStringLiteral("<g id=\"areaRect\" transform=\"translate(0,0)  scale(1.000000)\">");
}

void writeFamilyLines(const CardPreviewInput& in, const std::vector<PreviewPerson>& pers, const PreviewFrame& f,
                      std::mt19937& random, QStringList& out)
{
    const TemplateRow& t = in.t;
    const int s = f.s;
    const int W = f.W;
    const int H = f.H;
    const int L = f.L;
    // Drawn once for the family, so the couple's line and the child mark match, and in mode 1 the
    // children's lines too. In mode 0 the generator is not touched here.
    const QString familyColor = in.lineColors == 0 ? QString() : randomColor(random);
    const QString spouseAttr = familyColor.isEmpty() ? QString() : fmt("stroke=\"%s\"", {familyColor});
    const QString markAttr = familyColor.isEmpty() ? QString() : fmt("fill=\"%s\" stroke=\"%s\"", {familyColor, familyColor});
    const PreviewPerson& man = pers[0];
    const PreviewPerson& woman = pers[1];
    const int x1 = man.X2, y1 = man.Y2 + s, x2 = woman.X2, y2 = woman.Y2 + s;
    // The middle of the gap between the two cards: with x1 0, W 200 and x2 240 it is 200 + 40 / 2
    // = 220. The children's lines start there, at half the card's height.
    const int ap = x1 + W + (x2 - x1 - W) / 2;
    const int ay = y1 + H / 2;
    // Half-way into the level gap, on the side of the couple where the children stand.
    const int by = in.parentsUp ? y1 + H + L / 2 : y1 - L / 2;
    // Limiting the radius to half the gap keeps both rounded corners of a child line between the
    // two generations.
    const int r = std::min(L / 2, in.radius);
    // These are the left edges of the two cards; the line runs from one card width after a up to
    // b. A frame picture shifts both, so that the line reaches the drawn border inside the card.
    double a = x1, b = x2;
    if (in.graphicFrame) {
        if (x1 < x2) {
            a = x1 - double(t.OFFSET_LINE_X) * W / t.SOUR_W;
            b = x2 + double(t.OFFSET_LINE_X) * H / t.SOUR_H;
        } else {
            a = x1 + double(t.OFFSET_LINE_X) * W / t.SOUR_W;
            b = x2 - double(t.OFFSET_LINE_X) * W / t.SOUR_W;
        }
    }
    if (a < b)
        out << fmt("<path d=\"M %s %s H %s\" class=\"%s\" %s /> ",
                   {f6(W + a), num(ay), f6(b), QStringLiteral("lineBeetwenPart"), spouseAttr});
    else
        out << fmt("<path d=\"M %s %s H %s\" class=\"%s\" %s /> ",
                   {f6(W + b), num(y2 + H / 2), f6(a), QStringLiteral("lineBeetwenPart"), spouseAttr});
    bool first = true;
    for (const PreviewPerson& c : pers) {
        if (c.FAM_ID != 4)
            continue;
        // The child mark is drawn once, with the first child found, on the middle of the couple's
        // line. Its size is a full width, so a circle of size 8 gets a radius of 4.
        if (first) {
            const int z = t.CHILD_SIZE;
            if (t.CHILD_MARK == 1)
                out << fmt("<circle cx=\"%s\" cy=\"%s\" r=\"%s\" class=\"circleTree\" %s />",
                           {num(ap), num(ay), f6(z / 2.0), markAttr});
            else if (t.CHILD_MARK == 2)
                out << fmt("<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" class=\"circleTree\" %s />",
                           {f6(ap - z / 2.0), f6(ay - z / 2.0), num(z), num(z), markAttr});
            first = false;
        }
        out << WritePreviewChildLine(in, ap, ay, by, c.X2, c.Y2 + s, r, spouseAttr, random);
    }
}

} // namespace

// Builds the complete page from a fitted copy of the input. The generator belongs to the caller:
// passing it in the same state gives the same line colours again.
QStringList RedrawCardPreview(const CardPreviewInput& given, std::mt19937& random)
{
    std::vector<PersNode> cards;
    const CardPreviewInput in = asChartCards(given, cards);
    const TemplateRow& t = in.t;
    const int s = GetPreviewTitleHeight(t.SHOW_TITLE, t.TITLE_FONT_SIZE, false);
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT, D = t.CARD_OFFSET, L = t.LEVEL_OFFSET;
    // Two cards with the gap between them, and 100 pixels to spare.
    const int PW = 2 * W + D + 100;
    const int PH = s + 2 * H + L + 40;
    std::vector<PreviewPerson> pers = previewSample();
    for (PreviewPerson& p : pers) {
        const bool parent = p.FAM_ID == 0;
        p.X2 = p.PERS_ID == 7 || p.PERS_ID == 9 ? 0 : W + D;
        // The comparison is true for parents when they belong on top and for children when the
        // parents do not, so one test places both. With H 120 and L 60 the rows start at 20 and
        // 200.
        p.Y2 = parent == in.parentsUp ? 20 : H + L + 20;
    }
    // The folder is dropped, since the page refers to the picture by its file name.
    const QString pictureName = QFileInfo(in.back.ImageFile).fileName();
    // Without a usable picture the reference stays empty and the picture background is not drawn.
    const bool pictureBackground = t.BGR_TYPE == 3 && in.hasPicture && !pictureName.isEmpty();
    const bool styleSheetPicture = pictureBackground && in.back.ImageStyle == 0;
    const QString pictureRef = pictureBackground ? BackgroundPictureRef(pictureName) : QString();
    const PreviewFrame f{s, W, H, L, PW, PH, pictureRef, styleSheetPicture};
    QStringList out;
    // These calls cannot be reordered: the first three hand over an open style sheet and then an
    // open defs element, and writeBands opens the group that the cards go into.
    writeDocumentHead(in, f, out);
    writeStyleRules(in, out);
    writeCardShapes(in, f, out);
    writeBands(in, f, out);
    // Cards and persons both follow the order of previewSample, so one index serves for both.
    for (size_t i = 0; i < pers.size(); ++i)
        writeCard(in, pers[i], cards[i], s, out);
    // Lines come after the cards and are painted over them, which keeps the parts that reach into
    // a frame picture visible.
    writeFamilyLines(in, pers, f, random, out);
    // The first tag closes the card area opened by writeBands, the others the elements opened by
    // writeDocumentHead.
    out << QStringLiteral("</g>") << QStringLiteral("</svg>") << QStringLiteral("</span>") << QStringLiteral("</body>")
        << QStringLiteral("</html>");
    return out;
}

// A step table: a size between two steps takes the next higher one, so 12 counts as 13 and gives
// 170. Zero and negative sizes give 140, sizes above 71 give 940.
int FontSizeToTextWidth(int size)
{
    if (size <= 10)
        return 140;
    if (size == 11)
        return 160;
    if (size <= 13)
        return 170;
    if (size <= 17)
        return 190;
    if (size <= 19)
        return 220;
    if (size <= 21)
        return 250;
    if (size <= 23)
        return 270;
    if (size <= 25)
        return 290;
    if (size <= 27)
        return 310;
    if (size <= 35)
        return 330;
    if (size <= 47)
        return 440;
    if (size <= 71)
        return 640;
    return 940;
}

// Estimates a card size from the font and the fields alone, without measuring any text: first the
// text block, then the room for a picture, then the margins.
QSize FitCardSize(int fontSize, const std::vector<TField>& fields, int showPhoto, int layoutPhoto, bool graphicFrame,
                  int frameThick, int sourW, int sourH, int offsetPhotoX, int offsetPhotoY)
{
    const int lh = FontSizeToLineHeight(fontSize);
    int n = 0;
    // A field that does not start a new line shares the line before it and adds no height; a
    // negative tag always counts as a line.
    for (const TField& f : fields)
        if (f.NewStr || f.TagId < 0)
            ++n;
    // One line more than counted is allowed for: four lines of 15 pixels give 75.
    const int TH = (n + 1) * lh;
    const int TW = FontSizeToTextWidth(fontSize);
    double w, h;
    // In these two layouts the picture adds to the width; in the others it adds to the height. A
    // showPhoto of 2 reserves no room for it.
    if (layoutPhoto == 0 || layoutPhoto == 2) {
        if (showPhoto == 2) {
            w = TW;
            h = TH;
        } else {
            // The picture gets 45 percent of the width and a 3:4 shape. For a text width of 140, F
            // is 255, pw 115 and ph 153.
            const int F = rnd(TW / (1 - 0.45));
            const int pw = F - TW;
            const int ph = rnd(pw * 4 / 3.0);
            if (TH > ph) {
                h = TH;
                // Text taller than the picture sets the height, and the picture grows with it: a
                // TH of 200 makes the width 140 + 150 = 290.
                w = TW + rnd(TH * 3 / 4.0);
            } else {
                h = ph;
                w = F;
            }
        }
    } else {
        w = TW;
        // The text keeps 40 percent of the height and the picture gets the rest, so a text height
        // of 80 gives a card of 200.
        h = showPhoto == 2 ? TH : rnd(TH / (1 - 0.6));
    }
    double mx, my;
    // The source size is checked because it is divided by; without it the card gets the plain
    // margin.
    if (graphicFrame && sourW > 0 && sourH > 0) {
        mx = double(offsetPhotoX) * w / sourW;
        my = double(offsetPhotoY) * h / sourH;
    } else {
        // A whole-number division: a thickness of 3 gives a margin of 1.
        mx = my = frameThick / 2;
    }
    // The margin counts on both sides. With w 255, an offset of 20 and a source width of 400, mx
    // is 12.75 and the width 280.5, which rounds to 280.
    return {rnd(w + 2 * mx), rnd(h + 2 * my)};
}

// Returns a fixed ancestor tree of four levels. Node n has its father at 2n and its mother at 2n +
// 1, who split its angle between them, so sectors shrink from 360 to 45 degrees. PARENT_ID
// therefore names the node one ring further in, not a parent in the family sense.
std::vector<FanNode> FillFanSample()
{
    auto node = [](int id, int parent, int level, double a, double b, const char* sex) {
        FanNode n;
        n.NODE_ID = id;
        n.PARENT_ID = parent;
        n.LEVEL = level;
        n.ANGLE_START = a;
        n.ANGLE_END = b;
        n.SEX = QString::fromLatin1(sex);
        return n;
    };
    // Turns a bare sector into a known person. Sectors made by node alone stand for unknown
    // ancestors.
    auto person = [](FanNode n, int id, const char* last, const char* first, const char* middle, const char* birth,
                     const char* death) {
        n.PERS_ID = id;
        n.IS_LIFE = false;
        n.LAST_NAME = QString::fromUtf8(last);
        n.FIRST_NAME = QString::fromUtf8(first);
        n.MIDDLE_NAME = QString::fromUtf8(middle);
        QStringList parts{n.LAST_NAME, n.FIRST_NAME};
        // An empty middle name is left out, or the joined name would end in a space.
        if (!n.MIDDLE_NAME.isEmpty())
            parts << n.MIDDLE_NAME;
        n.PERSON_NAME = parts.join(QLatin1Char(' '));
        n.BIRTH_DATE = QString::fromLatin1(birth);
        n.DEATH_DATE = QString::fromLatin1(death);
        return n;
    };
    std::vector<FanNode> rows;
    rows.push_back(person(node(1, -1, 1, 0, 360, "M"), 1, "Smith", "John", "Peter", "12.03.1948", "05.11.2019"));
    rows.push_back(person(node(2, 1, 2, 0, 180, "M"), 2, "Smith", "Peter", "George", "1921", "1990"));
    FanNode mother = person(node(3, 1, 2, 180, 360, "F"), 3, "Smith", "Mary", "Anne", "1925", "1999");
    // Set after person(), which composes a name without a married name; the full name has to be
    // replaced along with it.
    mother.MARR_NAME = QStringLiteral("Brown");
    mother.PERSON_NAME = QStringLiteral("Smith (Brown) Mary Anne");
    rows.push_back(mother);
    rows.push_back(person(node(4, 2, 3, 0, 90, "M"), 4, "Smith", "George", "William", "1893", "1960"));
    rows.push_back(person(node(5, 2, 3, 90, 180, "F"), 5, "Smith", "Helen", "Rose", "1897", "1971"));
    rows.push_back(person(node(6, 3, 3, 180, 270, "M"), 6, "Brown", "Thomas", "James", "1899", "1966"));
    rows.push_back(person(node(7, 3, 3, 270, 360, "F"), 7, "Brown", "Alice", "Mary", "1901", "1980"));
    rows.push_back(person(node(8, 4, 4, 0, 45, "M"), 8, "Smith", "William", "", "1862", "1930"));
    rows.push_back(node(9, 4, 4, 45, 90, "F"));
    rows.push_back(node(10, 5, 4, 90, 135, "M"));
    rows.push_back(node(11, 5, 4, 135, 180, "F"));
    rows.push_back(person(node(12, 6, 4, 180, 225, "M"), 12, "Brown", "Edward", "", "1870", "1941"));
    rows.push_back(node(13, 6, 4, 225, 270, "F"));
    rows.push_back(node(14, 7, 4, 270, 315, "M"));
    rows.push_back(node(15, 7, 4, 315, 360, "F"));
    return rows;
}

// Gives the script call that spreads the drawing over the browser, or nothing when the drawing is
// at least as wide as the free space. For a browser of 1000 by 700 and a drawing of 500 at offset
// 0 it is setNewArea(980, 680, 240, 0).
std::optional<QString> FitPreviewToBrowser(QSize browser, int drawingWidth, int offsetY)
{
    const int bw = browser.width() - 20;
    const int bh = browser.height() - 20;
    const int ox = (bw - drawingWidth) / 2;
    if (drawingWidth >= bw)
        return std::nullopt;
    return QStringLiteral("setNewArea(%1, %2, %3, %4)").arg(bw).arg(bh).arg(ox).arg(offsetY);
}

// Writes the page into the folder and returns its path. The pictures are put in place first, so
// the page does not appear before the files it names. A folder or picture that cannot be written
// throws an Error.
QString savePreviewPage(const QString& folder, const QStringList& lines)
{
    const QString images = QDir(folder).filePath(QStringLiteral("images"));
    if (!QDir().mkpath(images))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(images)));
    // The file names are the ones writeCard links to; the sizes are the pixels at which the vector
    // resources are drawn.
    static const struct {
        const char* resource;
        int w, h;
        const char* file;
    } stock[] = {{"men.svg", 240, 320, "men.png"},
                 {"miss.svg", 240, 320, "miss.png"},
                 {"grandmen.svg", 240, 320, "grandmen.png"},
                 {"grandmiss.svg", 240, 320, "grandmiss.png"},
                 {"favorite.svg", 16, 16, "favorite.png"}};
    for (const auto& s : stock) {
        const QString path = QDir(images).filePath(QString::fromLatin1(s.file));
        // An existing picture is kept, so repeated previews skip the drawing; a changed resource
        // does not replace a file already there.
        if (QFile::exists(path))
            continue;
        const ui::Picture picture(QStringLiteral(":/pictures/") + QString::fromLatin1(s.resource), QSize(s.w, s.h));
        if (!writeFileAtomically(path, picture.png()))
            throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(path)));
    }
    const QString path = QDir(folder).filePath(QStringLiteral("preview.html"));
    writePageFile(path, lines);
    return path;
}

} // namespace kl::charts
