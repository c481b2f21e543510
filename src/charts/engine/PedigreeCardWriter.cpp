// One person's card on a card chart's page, and the large page's cards folded.
#include "charts/engine/PedigreeCardWriter.h"
#include "charts/engine/CardSupport.h"
#include "charts/engine/SvgHelpers.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/text/Escape.h"
#include "platform/text/Numbers.h"

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

// Appends one person's card to the page as a run of SVG lines: an opened group, the card's box,
// then the picture and marks that apply, the click area, the linked text and the group's end. With
// folding on, what follows the box is cut out again once written and kept with the index of the
// group's line; `foldWrittenCards` later puts the folded pieces into those group lines. Until that
// call, no line ahead of a recorded one may be added or removed.
QString num(int v)
{
    return QString::number(v);
}

QString f(double v)
{
    return FloatToSvg(v);
}

// A stock picture filling the card's picture shape: the shape is its clip.
// No shape (an unknown clip form) shows no picture, as an empty clip would.
QString stockPictureShape(int clip, const QString& picture, double px, double py, double pw, double ph)
{
    const QString place = QStringLiteral("transform=\"translate(%1,%2)\"").arg(f(px), f(py));
    const QString fill = QStringLiteral("fill=\"url(#%1)\"").arg(stockPatternId(picture));
    switch (clip) {
    case 0:
        return QStringLiteral("<rect %1 width=\"%2\" height=\"%3\" %4/>").arg(place, f(pw), f(ph), fill);
    case 1:
        return QStringLiteral("<ellipse %1 cx=\"%2\" cy=\"%3\" rx=\"%4\" ry=\"%5\" %6/>")
            .arg(place, f(pw / 2), f(ph / 2), f(pw / 2), f(ph / 2), fill);
    case 2: {
        // A tenth of the longer side: a picture of 80 by 100 gets 100 * 20 / 100 / 2 = 10. The
        // clip of an own photo in `writeCard` repeats this formula, and the two must agree for
        // both kinds of picture to have one outline.
        const double r = std::max(pw, ph) * 20 / 100 / 2;
        return QStringLiteral("<rect %1 rx=\"%2\" ry=\"%3\" width=\"%4\" height=\"%5\" %6/>")
            .arg(place, f(r), f(r), f(pw), f(ph), fill);
    }
    case 3:
        return QStringLiteral("<circle %1 cx=\"%2\" cy=\"%3\" r=\"%4\" %5/>")
            .arg(place, f(pw / 2), f(ph / 2), f(std::min(pw, ph) / 2), fill);
    default:
        return QString();
    }
}

// The generation of a card drawn on another generation's row: a small
// number on a light ground in the card's lower right corner, `right` and
// `bottom` the corner's inner edges.
QString generationMark(int generation, int cardFontSize, double right, double bottom)
{
    // Two below the card's font, within 8 to 11: font 12 gives 10, font 20 gives 11, font 9 gives
    // 8.
    const double size = std::clamp(cardFontSize - 2, 8, 11);
    const QString digits = QString::number(generation);
    // No font is measured: a character is taken as 0.62 of the font size, so generation 12 at size
    // 10 gives 2 * 10 * 0.62 + 4 = 16.4.
    const double w = static_cast<double>(digits.size()) * size * 0.62 + 4, h = size + 3;
    const double x = right - w - 1, y = bottom - h - 1;
    return QStringLiteral("<g class=\"genMark\"><rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"2\" "
                          "fill=\"#ffffff\" fill-opacity=\"0.9\" stroke=\"#606060\" stroke-width=\"0.6\"/>"
                          "<text x=\"%5\" y=\"%6\" font-family=\"sans-serif\" font-size=\"%7\" fill=\"#202020\" "
                          "text-anchor=\"middle\">%8</text></g>")
        .arg(f(x), f(y), f(w), f(h), f(x + w / 2), f(y + h - 2.5), f(size), digits);
}

} // namespace

// `node` needs its page position (X2, Y2, set by `LoadNodeData`) and the context its tab. SVG
// paints later elements over earlier ones, so the order of the lines below is also the stacking of
// the card.
void PedigreeCardWriter::writeCard(const PersNode& node)
{
    const TemplateRow& t = s_.ctx.templ;
    const TTabData& tab = *s_.ctx.tab;
    QStringList& L = s_.out.PageLines;
    const int id = node.PERS_ID;
    const QString sid = num(id);
    const double W = t.CARD_WIDTH, H = t.CARD_HEIGHT;
    const bool frame = t.framePicture();

    const qsizetype groupLine = L.size();
    const bool atOrigin = s_.ctx.cardsAtOrigin;
    if (atOrigin)
        L << formatText(QStringLiteral("<g class=\"g_node\" id=\"N%d\" transform=\"translate(%d %d)\">"),
                        {sid, num(node.X2 + node.OFFSET_X), num(node.Y2 + s_.titleOffset() + node.OFFSET_Y)});
    else if (node.OFFSET_X == 0 && node.OFFSET_Y == 0)
        L << formatText(QStringLiteral("<g class=\"g_node\" id=\"N%d\" v:groupContext=\"shape\" offsetx=\"0\" offsety=\"0\">"),
                        {sid});
    else
        L << formatText(QStringLiteral("<g class=\"g_node\" id=\"N%d\" transform=\"translate(%d %d)\" offsetx=\"%d\" "
                                       "offsety=\"%d\" v:groupContext=\"shape\" >"),
                        {sid, num(node.OFFSET_X), num(node.OFFSET_Y), num(node.OFFSET_X), num(node.OFFSET_Y)});
    // With `cardsAtOrigin` the group's transform carries the whole position; otherwise the
    // contents stand at the layout position and the group moves them by the drag offset. X2 100
    // and OFFSET_X 20 give translate 120 with x 0, or translate 20 with x 100: the card is at 120
    // either way.
    const int X = atOrigin ? 0 : node.X2;
    const int Y = atOrigin ? 0 : node.Y2 + s_.titleOffset();
    QString kind;
    // The root's look wins over the sex when SHOW_ROOT is 1; a sex other than F, an empty one
    // included, falls to M.
    if (id == tab.PersID && t.SHOW_ROOT == 1)
        kind = QStringLiteral("R");
    else if (node.SEX == QLatin1String("F"))
        kind = QStringLiteral("F");
    else
        kind = QStringLiteral("M");
    // A plain card is drawn in place: a reference to the shared shape would
    // cost the browser a copy of it per card, which on a chart of thousands
    // of cards is most of its load time.
    if (frame)
        L << formatText(QStringLiteral("   <use xlink:href=\"#rect_%s\" x=\"%d\" y=\"%d\" />"), {kind, num(X), num(Y)});
    else
        L << QStringLiteral("   <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"%5 class=\"card%6\"%7 fill-opacity=\"%8%\"/>")
                 .arg(num(X), num(Y), num(t.CARD_WIDTH), num(t.CARD_HEIGHT),
                      t.CARD_FRM1_FORM == 1 ? QStringLiteral(" rx=\"%1\" ry=\"%1\"").arg(t.CARD_FRM1_RADIUS) : QString(),
                      kind, t.SHADOW_SHOW == 0 ? QStringLiteral(" filter=\"url(#f3)\"") : QString(),
                      num(t.CARD_OPACITY));
    // Folding takes what is appended from here on; the group's line and the card's box before it
    // stay in the page.
    const qsizetype contentLine = L.size();

    const CardPictureBox box = cardPictureBox(t, W, H, X, Y);
    const double ix = box.ix, iy = box.iy;
    if (t.MARK_FAV && node.FAVORITE)
        L << formatText(QStringLiteral("\t<image xlink:href=\"images\\favorite.png\" x=\"%s\" y=\"%s\" width=\"16\" "
                                       "height=\"16\" preserveAspectRatio=\"xMidYMid meet\"><title>%s</title></image>"),
                        {f(X + W - 16 - ix), f(Y + iy), text::escapeHtml(GetUIString(LocRes::sFavorite))});

    const bool ownPhoto = photoIds_.contains(id);
    const QString pictureRef = ownPhoto ? QStringLiteral("images\\pers_%1.jpg").arg(id) : stockPicture(node);
    // SHOW_FOTO 0 makes room for a picture on every card, with a stock one where the person has no
    // photo; 1 makes room for persons with their own photo; other values make none. `cardTextBox`
    // gets the same answer, so that text and picture agree.
    const bool photoRoom = t.SHOW_FOTO == 0 || (t.SHOW_FOTO == 1 && ownPhoto);
    const double px = box.px, py = box.py, pw = box.pw, ph = box.ph;
    const CardTextBox text = cardTextBox(t, W, H, photoRoom, X, Y);
    const double tx = text.tx, ty = text.ty, tw = text.tw, th = text.th;
    if (photoRoom && !ownPhoto) {
        const QString shape = stockPictureShape(t.FOTO_CLIP, pictureRef, px, py, pw, ph);
        if (!shape.isEmpty())
            L << shape;
    } else if (photoRoom) {
        const QString gap = t.SHOW_FOTO == 1 ? QStringLiteral("   ") : QStringLiteral("  ");
        L << QStringLiteral("<g transform=\"translate(%1,%2)\">%3<image clip-path=\"url(#test_cp%4)\" xlink:href=\"%5\" "
                            "x=\"0\" y=\"0\" width=\"%6\" height=\"%7\" preserveAspectRatio=\"xMidYMid meet\"/> ")
                 .arg(f(px), f(py), gap, sid, pictureRef, f(pw), f(ph));
        L << QStringLiteral(" <defs>") << QStringLiteral(" <clipPath id=\"test_cp%1\"> ").arg(sid);
        // A clip path uses the outline of its shape alone, so the fill and stroke styles below do
        // not show. The shapes count from 0,0 because the enclosing group does the moving.
        switch (t.FOTO_CLIP) {
        case 0:
            L << QStringLiteral(" <rect id=\"_S_\" x=\"0\" y=\"0\" ry=\"0\" width=\"%1\" height=\"%2\" "
                                "style=\"fill:none;stroke:black;stroke-width:1\"/>%3")
                     .arg(f(pw), f(ph), t.SHOW_FOTO == 1 ? QStringLiteral("  ") : QStringLiteral(" "));
            break;
        case 1:
            L << QStringLiteral(" <ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" "
                                "style=\"fill:none;stroke:black;stroke-width:2\" /> ")
                     .arg(f(pw / 2), f(ph / 2), f(pw / 2), f(ph / 2));
            break;
        case 2: {
            const double r = std::max(pw, ph) * 20 / 100 / 2;
            L << QStringLiteral(" <rect id=\"_S_\" x=\"0\" y=\"0\" rx=\"%1\" ry=\"%2\" width=\"%3\" height=\"%4\" "
                                "style=\"fill:none;stroke:black;stroke-width:1\"/> ")
                     .arg(f(r), f(r), f(pw), f(ph));
            break;
        }
        case 3:
            L << QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" style=\"fill:none;stroke:black;stroke-width:1\" />")
                     .arg(f(pw / 2), f(ph / 2), f(std::min(pw, ph) / 2));
            break;
        default:
            break;
        }
        L << QStringLiteral(" </clipPath>") << QStringLiteral(" </defs> ") << QStringLiteral(" </g> ");
    }
    if (t.MARK_DEATH && !node.IS_LIFE) {
        // A slanted band across the upper left corner. For a height of 100 `q` is 10, and from the
        // inset corner the band runs through 0,10, 0,20, 20,0 and 10,0. Ties round to the even
        // number: a height of 85 gives 8.
        const double q = static_cast<double>(text::roundHalfEven(H * 10 / 100));
        const double x0 = X + ix, y0 = Y + iy;
        L << QStringLiteral("<path d=\"M%1 %2 L%3 %4 L%5 %6 L%7 %8 L%9 %10 Z\" stroke=\"black\" />")
                 .arg(f(x0), f(y0 + q), f(x0), f(y0 + q + 10), f(x0 + q + 10), f(y0), f(x0 + q), f(y0))
                 .arg(f(x0), f(y0 + q));
    }
    if (node.offGeneration)
        L << generationMark(node.generation, t.CARD_FONT_SIZE, X + W - ix, Y + H - iy);
    L << formatText(QStringLiteral("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" class=\"stRectCard\" "
                                   "onclick=\"nodeclick(%d)\"/>"),
                    {num(X), num(Y), num(t.CARD_WIDTH), num(t.CARD_HEIGHT), sid});
    if (!frame && tab.CollapseStyle) {
        const TreeRow* tr = s_.tables.tree(id);
        // A person without a row in the tree table gets no plus sign, the same as one whose
        // parents are shown.
        if (tr && !tr->SHOW_PARENT)
            L << formatText(QStringLiteral("<use xlink:href=\"#plus_%d\" x=\"%d\" y=\"%d\" />"),
                            {QStringLiteral("1"), num(X + t.CARD_WIDTH / 2 - 30), num(Y - 19)});
    }
    if (s_.ctx.siteMode)
        L << formatText(QStringLiteral("<a xlink:href=\"../person/person_%d.html\" xlink:title=\"%s\">"),
                        {sid, text::escapeXmlAttr(GetUIString(LocRes::sOpenPersCard))});
    else
        L << formatText(QStringLiteral("<a xlink:href=\"PERS_%d\" xlink:title=\"%s\">"),
                        {sid, text::escapeXmlAttr(GetUIString(LocRes::sOpenMenu))});
    // The text area is a viewport of its own, in the page's coordinates: it
    // clips the text as a clip path would, with one element and no resource
    // per card.
    L << QStringLiteral("<svg x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" viewBox=\"%1 %2 %3 %4\">")
             .arg(f(tx), f(ty), f(tw), f(th));
    L << QStringLiteral(" <text class=\"textCard\">");

    L << cardTextLines(s_.ctx.cardFields, node, t.CARD_FONT_SIZE, tx, ty, tw, false);
    L << QStringLiteral("</text>") << QStringLiteral("</svg>") << QStringLiteral("</a>");
    if (foldCards_) {
        // Folded once every card is written: the forms are shared by all of them.
        foldingCards_.push_back({groupLine, QLatin1Char('N') + sid, L.mid(contentLine).join(QLatin1Char('\n'))});
        // Erasing before the next card starts keeps the recorded indexes right: the next group's
        // line is counted in the shortened page.
        L.erase(L.begin() + contentLine, L.end());
    }
    L << QStringLiteral("</g>");
}

// The forms are appended to an existing line, since a new line would shift the recorded indexes of
// the groups. `formsLine` must be a valid index ahead of the first card.
void PedigreeCardWriter::foldWrittenCards(qsizetype formsLine)
{
    if (foldingCards_.empty())
        return;
    QStringList markups;
    markups.reserve(static_cast<qsizetype>(foldingCards_.size()));
    for (const FoldingCard& card : foldingCards_)
        markups << card.markup;
    const FoldedCardPage page = foldCardMarkup(markups);
    // Before the first card: the page script reads the forms as a card unfolds.
    s_.out.PageLines[formsLine] += page.forms;
    for (size_t i = 0; i < foldingCards_.size(); ++i) {
        const FoldingCard& card = foldingCards_[i];
        const QString& attribute = page.cards[static_cast<qsizetype>(i)];
        QString& group = s_.out.PageLines[card.groupLine];
        // The group's line ends its tag with its last `>`, so the attribute lands inside the tag.
        group.insert(group.lastIndexOf(QLatin1Char('>')), QLatin1Char(' ') + attribute);
        s_.out.FoldedCards.insert(card.id, attribute);
    }
    // A second call then finds nothing to do instead of adding the attributes again.
    foldingCards_.clear();
}

} // namespace kl::charts
