// The chart drawing cut into the part every area needs and the chart's
// parts with their places: each kind of element the chart page writes is
// kept where it draws and left out far from it; a part whose place cannot be
// told, and a text that cannot be cut, are kept whole everywhere.
#include "charts/export/DrawingCut.h"
#include "charts/export/DrawingRaster.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using kl::charts::DrawingCut;
using kl::charts::DrawingRaster;

namespace {

// The style's '>' and '<' are not tags, so a reader that does not pass over styles whole would
// lose its place here. The classes lineTree and cardM tell the cases below which shapes are
// filled, and rect_M is what a reference shows. The row's rectangle stands before the parts'
// group, so it belongs to the head and is no part.
const char* const kHead = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20000\" height=\"1000\""
                          " viewBox=\"0 0 20000 1000\" id=\"svg2\">\n<style>.a > .b { fill: red; } /* 1 < 2 */</style>\n"
                          "<style>.lineTree { fill: none; stroke: black; } .cardM { fill: #ccc; }</style>\n"
                          "<defs><g id=\"rect_M\"><rect x=\"0\" y=\"0\" width=\"234\" height=\"80\"/></g></defs>\n"
                          "<rect x=\"0\" y=\"0\" width=\"20000\" height=\"120\" class=\"rowGenEven\"/>\n";
// The first closing tag ends the group that the drawing's opening tag began, so the footer lies
// outside the parts and stays in each area's drawing.
const char* const kTail = "</g>\n<text x=\"10\" y=\"990\">footer</text>\n</svg>\n";

// Puts the parts between the fixed head and tail. A test passes another opening tag to rename,
// move or nest the parts' group.
QString drawing(const QString& parts, const QString& open = QStringLiteral("<g id=\"areaRect\" transform=\"translate(0,0)\">"))
{
    return QString::fromUtf8(kHead) + open + QLatin1Char('\n') + parts + QString::fromUtf8(kTail);
}

// A square one unit wide with its top left corner at the point. It has a size, so it is never the
// null rectangle that means "kept everywhere" in the cases.
QRectF at(double x, double y) { return QRectF(x, y, 1, 1); }

} // namespace

// One part of each kind: kept for an area where it draws, left out for one
// far from it (none for a part kept everywhere).
TEST(DrawingCut, EachElementKeptWhereItDraws)
{
    struct Case {
        const char* name;
        // Exactly one element and no line break at its end, as the part's text is compared with
        // this character for character.
        const char* part;
        // For a part kept everywhere this is a place far from the part's own numbers, so that
        // being held there shows its place was not used.
        QRectF inside;
        QRectF outside; // null: kept everywhere
    };
    // The areas are chosen to tell the right place from a likely wrong one. In the nested case
    // 1000 is doubled and then moved by 100, so the rectangle draws from 2100 to 2120, and 1005
    // would hold it only if the transforms were ignored. The rotated rectangle turns about 12050,0
    // and ends up at 12040 to 12050 across and -50 to 50 down, so 12045,40 is held although the
    // unturned rectangle ends at 10 down.
    const Case cases[] = {
        {"rect", "<rect x=\"1000\" y=\"20\" width=\"234\" height=\"80\" rx=\"6\"/>", at(1100, 50), at(2000, 50)},
        {"card moved by its group",
         "<g class=\"g_node\" transform=\"translate(5000 10)\"><rect x=\"1000\" y=\"20\" width=\"100\" height=\"80\"/></g>",
         at(6050, 60), at(1050, 60)},
        {"nested translate and scale",
         "<g transform=\"translate(100,0)\"><g transform=\"scale(2)\"><rect x=\"1000\" y=\"0\" width=\"10\" height=\"10\"/></g></g>",
         at(2110, 5), at(1005, 5)},
        {"rect placed by its own transform", "<rect transform=\"translate(8000.5,20)\" width=\"60\" height=\"80\"/>",
         at(8030, 60), at(100, 60)},
        {"circle", "<circle cx=\"3000\" cy=\"50\" r=\"3.000000\"/>", at(3000, 50), at(3300, 50)},
        {"ellipse", "<ellipse cx=\"3000\" cy=\"500\" rx=\"300\" ry=\"3\"/>", at(3290, 500), at(3500, 500)},
        {"line", "<line x1=\"100\" y1=\"10\" x2=\"4000\" y2=\"10\"/>", at(3900, 10), at(4200, 10)},
        {"polygon", "<polygon points=\"100,100 4000,100 4000,300\"/>", at(3950, 250), at(4200, 250)},
        {"connector over many areas", "<path d=\"M 15188 843 V 862 H 1935 V 870.000000\" class=\"lineTree\"/>",
         at(8000, 850), at(16000, 850)},
        // A line that turns corners draws only along its stretches, not in
        // the whole rectangle it spans; a filled shape or one whose fill is
        // not known does.
        {"connector turning corners, no fill by its class",
         "<path d=\"M 100 100 V 900 H 9000 V 100\" class=\"lineTree\"/>", at(5000, 900), at(5000, 400)},
        {"line without fill", "<path d=\"M 100 100 V 900 H 9000\" fill=\"none\"/>", at(100, 500), at(5000, 400)},
        {"polyline without fill", "<polyline points=\"100,100 100,900 9000,900\" style=\"fill: none\"/>", at(4000, 900),
         at(4000, 300)},
        {"filled shape", "<path d=\"M 100 100 V 900 H 9000 Z\" class=\"cardM\"/>", at(5000, 400), at(9500, 400)},
        {"closing stretch", "<path d=\"M 100 100 H 9000 V 900 H 100 Z\" fill=\"none\"/>", at(100, 500), at(5000, 500)},
        {"lines of one family far apart",
         "<g><line x1=\"100\" y1=\"100\" x2=\"100\" y2=\"900\"/><line x1=\"100\" y1=\"900\" x2=\"9000\" y2=\"900\"/></g>",
         at(100, 500), at(5000, 300)},
        {"relative path", "<path d=\"m 100 100 l 5000 0 v 10 h -10 z\"/>", at(4000, 100), at(6000, 100)},
        {"curve reaches its control points", "<path d=\"M0 0 C 9000 0, 9000 100, 0 100\"/>", at(8900, 50), at(9500, 50)},
        {"arc reaches around its ends", "<path d=\"M 5000 500 A 200 200 0 0 1 5010 500\"/>", at(5005, 850), at(6000, 500)},
        {"card texts inside a nested drawing",
         "<svg x=\"7000\" y=\"20\" width=\"172\" height=\"80\" viewBox=\"7000 20 172 80\"><text class=\"textCard\">"
         "<tspan x=\"7086\" y=\"32\"><tspan font-weight=\"bold\">A very long name indeed, far past the card</tspan></tspan>"
         "</text></svg>",
         at(7100, 50), at(7400, 50)},
        {"text reaches its length either side", "<text x=\"5000\" y=\"50\" font-size=\"10\">Hello</text>", at(4955, 50),
         at(5300, 50)},
        {"picture with its clip", "<g transform=\"translate(9000,260)\"><image x=\"0\" y=\"0\" width=\"60\" height=\"80\"/>"
         "<defs><clipPath id=\"c1\"><rect x=\"-9000\" y=\"0\" width=\"60\" height=\"80\"/></clipPath></defs></g>",
         at(9030, 300), at(100, 300)},
        {"rotated", "<rect x=\"12000\" y=\"0\" width=\"100\" height=\"10\" transform=\"rotate(90 12050 0)\"/>",
         at(12045, 40), at(12200, 40)},
        {"attribute holding a '>'", "<rect title=\"a>b\" x=\"400\" y=\"0\" width=\"10\" height=\"10\"/>", at(405, 5),
         at(2000, 5)},
        {"reference to another element", "<use href=\"#rect_M\" x=\"10\" y=\"10\"/>", at(200, 80), at(1000, 50)},
        {"reference to an element not there", "<use href=\"#rect_X\" x=\"10\" y=\"10\"/>", at(19000, 900), {}},
        {"transform it does not know", "<rect transform=\"perspective(3)\" x=\"10\" width=\"5\" height=\"5\"/>",
         at(19000, 900), {}},
        {"transform in a style", "<rect style=\"transform: translateX(9000px)\" x=\"10\" width=\"5\" height=\"5\"/>",
         at(19000, 900), {}},
        {"not a number", "<rect x=\"NaN\" y=\"0\" width=\"10\" height=\"10\"/>", at(19000, 900), {}},
        {"huge number", "<rect x=\"1e300\" y=\"0\" width=\"10\" height=\"10\"/>", at(19000, 900), {}},
        {"infinite scale", "<g transform=\"scale(1e308)\"><rect x=\"10\" y=\"0\" width=\"10\" height=\"10\"/></g>",
         at(19000, 900), {}},
        {"percentage", "<rect x=\"0\" y=\"0\" width=\"100%\" height=\"10\"/>", at(19000, 900), {}},
        {"path it cannot read", "<path d=\"M 10 10 X 5\"/>", at(19000, 900), {}},
        {"path without a start", "<path d=\"10 10 20 20\"/>", at(19000, 900), {}},
        {"element of another kind", "<foo x=\"1\"/>", at(19000, 900), {}},
        {"group of nothing drawn", "<g><title>t</title></g>", at(19000, 900), {}},
        {"nested drawing showing its overflow",
         "<svg x=\"10\" y=\"10\" width=\"10\" height=\"10\" overflow=\"visible\"><rect x=\"0\" width=\"9000\" height=\"5\"/></svg>",
         at(19000, 900), {}},
    };
    // Stands in the bottom right corner, beyond all the areas the cases ask for; the nearest of
    // them, at 19000,900, is still 990 units to its left.
    const QString marker = QStringLiteral("<rect x=\"19990\" y=\"990\" width=\"1\" height=\"1\" id=\"far\"/>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString part = QString::fromUtf8(c.part);
        // A second part far from everything shows the cut is made.
        const DrawingCut cut(drawing(part + QLatin1Char('\n') + marker));
        // The checks below index the parts, so a drawing left whole must end the test here.
        ASSERT_TRUE(cut.isCut());
        // The line break between the two elements makes no part of its own.
        ASSERT_EQ(cut.parts().size(), 2u);
        EXPECT_EQ(cut.partText(cut.parts()[0]), part);
        // A case without an outside area is one whose place cannot be told, and the part's flag
        // has to say the same.
        EXPECT_EQ(cut.parts()[0].everywhere, c.outside.isNull());
        EXPECT_TRUE(cut.partsFor(c.inside).contains(part));
        // Without this a cut that handed out all parts for all areas would pass the cases kept
        // everywhere.
        EXPECT_FALSE(cut.partsFor(at(100, 500)).contains(marker));
        // A part kept everywhere has no area that lacks it, so there is nothing to ask.
        if (!c.outside.isNull()) {
            EXPECT_FALSE(cut.partsFor(c.outside).contains(part));
        }
        // The head and the tail stay in every area's drawing.
        const QString page = cut.drawingFor(c.inside);
        // Covers the text up to the parts' group; the group's own opening tag comes after it.
        EXPECT_TRUE(page.startsWith(QString::fromUtf8(kHead)));
        EXPECT_TRUE(page.endsWith(QString::fromUtf8(kTail)));
    }
}

// Many parts over a wide drawing: areas side by side hold between them
// every part, each area only its near ones, and the whole area every part in order.
TEST(DrawingCut, AreasSideBySideHoldEveryPart)
{
    QString parts;
    // Cards stand 199 apart and are moved 20 to the right by their groups: card 0 covers 20 to
    // 170, and card 99 covers 19721 to 19871, still inside the drawing's 20000.
    for (int i = 0; i < 100; ++i)
        parts += QStringLiteral("<g transform=\"translate(20 10)\"><rect x=\"%1\" y=\"20\" width=\"150\" height=\"80\"/>"
                                "<text><tspan x=\"%2\" y=\"30\">N%3</tspan></text></g>\n")
                     .arg(i * 199)
                     .arg(i * 199 + 75)
                     .arg(i);
    const DrawingCut cut(drawing(parts));
    ASSERT_TRUE(cut.isCut());
    // One part for each group; the rectangle and text within it stay together.
    ASSERT_EQ(cut.parts().size(), 100u);
    std::vector<int> seen(100, 0);
    // Twenty areas of 1000 units cover the whole width without a gap.
    for (int x = 0; x < 20000; x += 1000) {
        const QString held = cut.partsFor(QRectF(x, 0, 1000, 1000));
        int here = 0;
        // The brackets around the name keep N1 from being found in N10 or N19.
        for (int i = 0; i < 100; ++i)
            if (held.contains(QStringLiteral(">N%1<").arg(i))) {
                ++seen[i];
                ++here;
            }
        // By their rectangles alone at most six cards touch an area, as 1000 plus a card's 150 is
        // less than six steps of 199. The limit of nine leaves room for texts whose reckoned reach
        // is wider than the card.
        EXPECT_LE(here, 9) << x;
    }
    // At least once, not exactly once: card 25 covers 4995 to 5145 and so belongs to the areas on
    // both sides of 5000.
    for (int i = 0; i < 100; ++i)
        EXPECT_GE(seen[i], 1) << i;
    QString all, inOrder;
    for (const DrawingCut::Part& p : cut.parts()) {
        all += cut.partText(p) + QLatin1Char('\n');
        // Parts kept everywhere are left out of this text on purpose, so that its length shows
        // whether there were any.
        inOrder += p.everywhere ? QString() : cut.partText(p).toString();
    }
    // An area over the whole drawing gives the parts in the order they were written, each followed
    // by a line break.
    EXPECT_EQ(cut.partsFor(QRectF(0, 0, 20000, 1000)), all);
    // The two texts differ by the hundred line breaks alone. A single part marked as kept
    // everywhere would be missing from the second and break the sum.
    EXPECT_EQ(inOrder.size() + 100, all.size());
}

// Texts that cannot be cut are kept whole: whatever area is asked, the
// drawing is the text as it came.
TEST(DrawingCut, TextsThatCannotBeCutStayWhole)
{
    // Draws from 10 to 20 both ways, so the area at 15,15 asked for below falls on it.
    const QString body = QStringLiteral("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>\n");
    struct Case {
        const char* name;
        QString text;
    };
    // Each text spoils one thing the cut relies on. In the unended quote the value swallows the
    // rest of the text, closing tags included. In the comment and self-closed cases the rectangle
    // is never inside a group of the right id. Under the group scaled by 3 the rectangle would
    // show at 30, not at the 10 it states. With an unreadable view box the picture's origin is
    // unknown, so no place could be reckoned.
    const Case cases[] = {
        {"empty", QString()},
        {"no parts' group", drawing(body, QStringLiteral("<g id=\"other\">"))},
        {"group never closed", QString::fromUtf8(kHead) + QStringLiteral("<g id=\"areaRect\">\n<g>") + body},
        {"tag never ended", QString::fromUtf8(kHead) + QStringLiteral("<g id=\"areaRect\">\n<rect x=\"1")},
        {"quote never ended", QString::fromUtf8(kHead) + QStringLiteral("<g id=\"areaRect\">\n<rect x=\"1>\n</g></svg>")},
        {"comment never ended", QString::fromUtf8(kHead) + QStringLiteral("<g id=\"areaRect\">\n<!-- ") + body},
        {"group in a comment", QString::fromUtf8(kHead) + QStringLiteral("<!-- <g id=\"areaRect\"> -->") + body
                                   + QStringLiteral("</svg>")},
        {"group self-closed", QString::fromUtf8(kHead) + QStringLiteral("<g id=\"areaRect\"/>") + body
                                  + QStringLiteral("</svg>")},
        {"group inside a moved group", drawing(body, QStringLiteral("<g transform=\"scale(3)\"><g id=\"areaRect\">"))
                                           + QStringLiteral("</g>")},
        {"group transform it does not know", drawing(body, QStringLiteral("<g id=\"areaRect\" transform=\"spin(3)\">"))},
        {"root view box unreadable",
         drawing(body).replace(QStringLiteral("viewBox=\"0 0 20000 1000\""), QStringLiteral("viewBox=\"x y\""))},
        {"closing tags past the root", QStringLiteral("</svg></svg><svg><g id=\"areaRect\">") + body + QStringLiteral("</g>")},
        {"style never ended", QStringLiteral("<svg viewBox=\"0 0 9 9\"><style>a < b") + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingCut cut(c.text);
        EXPECT_FALSE(cut.isCut());
        // No half-found parts may remain when reading stops midway, as in the cases that never
        // end.
        EXPECT_TRUE(cut.parts().empty());
        // The whole text comes back unchanged, even when it is not well formed; for the empty case
        // that is an empty text.
        EXPECT_EQ(cut.drawingFor(at(15, 15)), c.text);
        // A null area touches nothing, yet it too gets the whole text.
        EXPECT_EQ(cut.drawingFor(QRectF()), c.text);
    }
}

// A shifted origin and a moved parts' group place the parts where the
// picture shows them; a style or script among the parts is passed over whole.
TEST(DrawingCut, PlacesFollowTheOriginAndTheGroup)
{
    // The second part's style holds a '<' in its comment. Read as a tag it would upset the
    // nesting, and the rectangle after it would be lost or misplaced.
    QString text = drawing(QStringLiteral("<rect x=\"1000\" y=\"0\" width=\"10\" height=\"10\"/>\n"
                                          "<g><style>.x { } /* a < b */</style><rect x=\"3000\" y=\"0\" width=\"10\" height=\"10\"/></g>\n"),
                           QStringLiteral("<g id=\"areaRect\" transform=\"translate(500,0)\">"));
    // Starting the view box at -200 moves everything in the picture 200 to the right.
    text.replace(QStringLiteral("viewBox=\"0 0 20000 1000\""), QStringLiteral("viewBox=\"-200 0 20000 1000\""));
    const DrawingCut cut(text);
    ASSERT_TRUE(cut.isCut());
    // The style lies inside the second group and does not count as a part.
    ASSERT_EQ(cut.parts().size(), 2u);
    EXPECT_FALSE(cut.parts()[0].everywhere);
    // 1000 plus the group's 500 plus the origin's 200 gives 1700.
    EXPECT_EQ(cut.parts()[0].bounds, QRectF(1700, 0, 10, 10));
    // Exactly the rectangle's size: the style beside it adds nothing to the group's bounds.
    EXPECT_EQ(cut.parts()[1].bounds, QRectF(3700, 0, 10, 10));
    // Areas are given as places in the picture, counted from its top left corner, while the part's
    // text keeps the numbers it was written with.
    EXPECT_TRUE(cut.partsFor(at(1705, 5)).contains(QLatin1String("x=\"1000\"")));
    // This is where the rectangle would be if both the origin and the group's move were passed
    // over.
    EXPECT_FALSE(cut.partsFor(at(1005, 5)).contains(QLatin1String("x=\"1000\"")));
}

namespace {

// A chart drawing's head as the chart page writes it: texts sized by their
// classes, lines of cards centred on their places, cards, a framed card and
// the branch mark defined once and shown by reference.
const char* const kStyledHead =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:v=\"http://schemas.microsoft.com/visio/2003/SVGExtensions/\" width=\"20000\" height=\"2000\""
    " viewBox=\"0 0 20000 2000\">\n<style type=\"text/css\"><![CDATA[\n"
    ".textStat { fill: black; font-family: Arial; font-size: 8pt; font-style: normal; font-weight: normal; }\n"
    ".textCard { fill: black; font-family: Arial; font-size: 9pt; }\n"
    "tspan { text-anchor:middle; dominant-baseline: middle; }\n.lineTree { fill: none; stroke: black; }\n]]></style>\n"
    "<defs>\n<g id=\"rect_M\" transform=\"scale(1)\"><rect x=\"0\" y=\"0\" width=\"140\" height=\"80\" class=\"cardM\"/></g>\n"
    "<g id=\"plus_1\"><path class=\"st0\" d=\"M59.2,19H1.5v0c3.6-0.1,6.6-3.3,6.6-7.4V8.3\"/>"
    "<line x1=\"30.6\" y1=\"5.9\" x2=\"30.6\" y2=\"14.3\"/></g>\n"
    "<g id=\"frame_graph\"><path d=\"M0 0 H 300 V 200 H 0 Z\" fill=\"none\" stroke=\"black\"/></g>\n"
    "<symbol id=\"frame_F\"><rect class=\"cardF\" x=\"10\" y=\"10\" width=\"280\" height=\"180\"/>"
    "<use xlink:href=\"#frame_graph\" x=\"0\" y=\"0\"/></symbol>\n"
    "<g id=\"rect_F\"><use xlink:href=\"#frame_F\" transform=\"scale(0.5)\"/></g>\n"
    "<path id=\"myPath_1_1\" d=\"M 9000 1500 L 9600 1500\"/>\n"
    "<g id=\"loop\"><use xlink:href=\"#loop\"/></g>\n</defs>\n"
    "<g id=\"areaRect\" transform=\"translate(0,0)\">\n";

} // namespace

// A print page is kept only where a part puts something on it: a text
// reaches as far as its characters in its class's font from its anchor, a
// reference reaches where the element it shows is drawn, an editor's notes
// and definitions draw nothing, and a part whose place cannot be told holds
// every page.
TEST(DrawingCut, PartsHoldPagesOnlyWhereTheyDraw)
{
    // Either list may be empty: definitions hold no page, and a reference to itself leaves no page
    // empty.
    struct Case {
        const char* name;
        const char* part;
        std::vector<QRectF> held;   // ink there: the page must print
        std::vector<QRectF> empty;  // nothing there
    };
    // Many areas sit just inside or outside the ink. The card shown at 12000,300 is 140 by 80, so
    // 12138,378 is in its last corner. The framed card is 300 by 200 at half scale and ends at
    // 14150,700, just past 14148,698. The clipped text is far wider than its box of 5000 to 5078,
    // so 5076 is held and 5150 is not. The text along the path starts halfway between 9000 and
    // 9600, at 9300, and stands on the line at 1500.
    const Case cases[] = {
        {"statistics line anchored at its start",
         "<text text-anchor=\"start\" x=\"9758\" y=\"1854\" class=\"textStat\">Number of persons: 1209 (M:741, F:468)</text>",
         {at(9760, 1850), at(9900, 1850)},
         {QRectF(8000, 1700, 1700, 300), QRectF(10300, 1700, 1000, 300), at(9800, 1700)}},
        {"line ending at its anchor", "<text text-anchor=\"end\" x=\"5000\" y=\"500\" class=\"textStat\">Living people: 0</text>",
         {at(4940, 497)},
         {QRectF(5010, 400, 500, 200), QRectF(3000, 400, 1500, 200)}},
        {"card line centred on its place",
         "<text class=\"textCard\"><tspan x=\"3000\" y=\"1000\">Maximilian Habsburg-Lothringen</tspan></text>",
         {at(2930, 1000), at(3070, 1000)},
         {at(2700, 1000), at(3400, 1000), at(3000, 1100)}},
        {"editor's notes inside a text",
         "<text class=\"textCard\" text-anchor=\"\"><v:paragraph v:horizAlign=\"1\"/><v:tabList/>"
         "<tspan x=\"6000\" y=\"1200\">Anna</tspan></text>",
         {at(6000, 1200)},
         {at(8000, 1200), at(100, 100)}},
        {"card text clipped to its box",
         "<g><clipPath id=\"cliptxt7\"><rect x=\"5000\" y=\"300\" width=\"78\" height=\"80\"/></clipPath>"
         "<text class=\"textCard\" clip-path=\"url(#cliptxt7)\"><tspan x=\"5039\" y=\"320\">"
         "A very long name indeed, far past the card's text box</tspan></text></g>",
         {at(5039, 320), at(5076, 320)},
         {at(5150, 320), at(4950, 320)}},
        {"card shown by reference", "<use xlink:href=\"#rect_M\" x=\"12000\" y=\"300\"/>", {at(12138, 378)},
         {at(12300, 300), at(11800, 300)}},
        {"framed card through a symbol", "<g transform=\"translate(14000 600)\"><use xlink:href=\"#rect_F\"/></g>",
         {at(14148, 698)},
         {at(14400, 650), at(14000, 900)}},
        {"branch mark by reference", "<use xlink:href=\"#plus_1\" x=\"7000\" y=\"1500\"/>", {at(7050, 1510)},
         {at(7200, 1510), at(7050, 1600)}},
        {"text along a path", "<text class=\"textCard\"> <textPath xlink:href=\"#myPath_1_1\" startOffset=\"50%\">Anna</textPath> </text>",
         {at(9300, 1495)},
         {at(100, 100), at(9300, 1300)}},
        {"definitions only", "<defs><linearGradient id=\"g1\"><stop offset=\"0\"/></linearGradient></defs>", {}, {at(100, 100)}},
        {"reference to itself", "<use xlink:href=\"#loop\" x=\"10\" y=\"10\"/>", {at(100, 100), at(19000, 1900)}, {}},
    };
    // One folder serves all the cases and has to outlive each raster loaded with it.
    const kl::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString part = QString::fromUtf8(c.part);
        // As the print preview asks.
        DrawingRaster raster;
        QString why;
        // The styled head already opens the parts' group, so the text is joined here by hand and
        // the tail closes that group. On failure the reason that load gives is printed.
        ASSERT_TRUE(raster.load(QString::fromUtf8(kStyledHead) + part + QLatin1Char('\n') + QString::fromUtf8(kTail), dir.path(), &why))
            << why.toStdString();
        ASSERT_TRUE(raster.cut().isCut());
        // Even definitions that draw nothing count as a part; they merely hold no page.
        ASSERT_EQ(raster.cut().parts().size(), 1u);
        // Both answers must agree: a page said to hold parts but drawn without this one would come
        // out blank.
        for (const QRectF& a : c.held) {
            EXPECT_TRUE(raster.holdsParts(a)) << a.x() << "," << a.y();
            EXPECT_TRUE(raster.cut().partsFor(a).contains(part)) << "drawn on the page that holds it";
        }
        // Some of these are whole pages and not points, since one stray unit of reach anywhere on
        // a page is enough to have it printed.
        for (const QRectF& a : c.empty)
            EXPECT_FALSE(raster.holdsParts(a)) << a.x() << "," << a.y() << " " << a.width() << "x" << a.height();
    }
}
