// What the cards of every chart kind share: the measures of their texts, their
// picture and text boxes, the card size their texts ask and the stock pictures.
#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/engine/SvgHelpers.h"

#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "platform/text/Escape.h"
#include "platform/text/Numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

QString f(double v)
{
    return FloatToSvg(v);
}

} // namespace

namespace {

// Measures are read at this size and scaled: sizes in a page are fractions
// of a pixel as often as not.
constexpr double kReferencePixels = 100;

} // namespace

TextMeasure::TextMeasure(const QString& family, bool bold, bool italic)
{
    // Fonts can be read only in a program with a window system.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || !app->inherits("QGuiApplication"))
        return;
    auto make = [&](const QString& name) {
        QFont font(name);
        font.setPixelSize(static_cast<int>(kReferencePixels));
        font.setBold(bold);
        font.setItalic(italic);
        font.setHintingPreference(QFont::PreferNoHinting);
        // Without kerning a text is measured as wide as it can be drawn.
        font.setKerning(false);
        return font;
    };
    const QFont font = make(family);
    metrics_.emplace(font);
    if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0)
        fallback_.emplace(make(QStringLiteral("serif")));
}

double TextMeasure::width(const QString& text, double px) const
{
    if (!metrics_)
        return static_cast<double>(text.size()) * 0.66 * px;
    Measured& m = measured_[text];
    if (m.width < 0) {
        m.width = metrics_->horizontalAdvance(text);
        if (fallback_)
            m.width = std::max(m.width, fallback_->horizontalAdvance(text));
    }
    return m.width * px / kReferencePixels;
}

TextMeasure::Ink TextMeasure::ink(const QString& text, double px) const
{
    Ink out;
    if (!metrics_) {
        out.above = 0.8 * px;
        out.below = 0.25 * px;
        return out;
    }
    Measured& m = measured_[text];
    if (m.above < 0) {
        m.above = m.below = 0;
        for (const auto* f : {&metrics_, &fallback_}) {
            if (!*f)
                continue;
            const QRectF r = (*f)->tightBoundingRect(text);
            m.above = std::max(m.above, -r.top());
            m.below = std::max(m.below, r.bottom());
        }
    }
    out.above = m.above * px / kReferencePixels;
    out.below = m.below * px / kReferencePixels;
    return out;
}

double TextMeasure::ascent(double px) const
{
    if (!metrics_)
        return 0.95 * px;
    return std::max(metrics_->ascent(), fallback_ ? fallback_->ascent() : 0.0) * px / kReferencePixels;
}

double TextMeasure::descent(double px) const
{
    if (!metrics_)
        return 0.25 * px;
    return std::max(metrics_->descent(), fallback_ ? fallback_->descent() : 0.0) * px / kReferencePixels;
}

double TextMeasure::xHeight(double px) const
{
    if (!metrics_)
        return 0.55 * px;
    return std::max(metrics_->xHeight(), fallback_ ? fallback_->xHeight() : 0.0) * px / kReferencePixels;
}

CardPictureBox cardPictureBox(const TemplateRow& t, double W, double H, double X, double Y)
{
    CardPictureBox b;
    if (t.framePicture()) {
        b.ix = t.OFFSET_PHOTO_X * W / t.SOUR_W;
        b.iy = t.OFFSET_PHOTO_Y * H / t.SOUR_H;
    } else {
        b.ix = b.iy = t.CARD_FRM1_THICK / 2;
    }
    if (t.SHOW_FOTO < 0 || t.SHOW_FOTO > 2)
        return b;
    const int layout = t.LAYOUT_FOTO;
    if (layout == 0 || layout == 2) {
        const double a = (W - 2 * b.ix) * 0.45;
        if (H >= a) {
            b.pw = a;
            b.ph = a * 4 / 3;
            if (H - 2 * b.iy < b.ph) {
                b.ph = H - 2 * b.iy;
                b.pw = b.ph * 3 / 4;
            }
            b.py = Y + b.iy + (H - 2 * b.iy - b.ph) / 2;
        } else {
            b.ph = H - 2 * b.iy;
            b.pw = b.ph * 3 / 4;
            b.py = Y + b.iy;
        }
        b.px = layout == 0 ? X + b.ix : X + W - b.pw - b.ix;
    } else {
        const double bh = (H - 2 * b.iy) * 0.6, c = bh * 3 / 4;
        if (W >= c) {
            b.pw = c;
            b.ph = bh;
            b.px = X + b.ix + (W - 2 * b.ix - c) / 2;
        } else {
            b.pw = W - 2 * b.ix;
            b.ph = b.pw * 4 / 3;
            b.px = X + b.ix;
        }
        b.py = layout == 1 ? Y + b.iy : Y + H - b.iy - b.ph;
    }
    return b;
}

QString stockPicture(const PersNode& n)
{
    const std::optional<int> age = n.IS_LIFE ? n.AGE : n.LIFE_TIME;
    auto band = [&age](const char* young, const char* adult, const char* old) {
        if (age && *age >= 0 && *age <= 15)
            return QString::fromLatin1(young);
        if (age && *age >= 61)
            return QString::fromLatin1(old);
        return QString::fromLatin1(adult);
    };
    if (n.SEX == QLatin1String("M"))
        return band("images\\boy.png", "images\\men.png", "images\\oldmen.png");
    if (n.SEX == QLatin1String("F"))
        return band("images\\girl.png", "images\\miss.png", "images\\oldmiss.png");
    return QStringLiteral("images\\men.png");
}

QString stockPatternId(const QString& picture)
{
    QString name = picture.mid(picture.lastIndexOf(QLatin1Char('\\')) + 1);
    name.chop(name.size() - name.lastIndexOf(QLatin1Char('.')));
    return QStringLiteral("pic_") + name;
}

QStringList stockPicturePatterns(const TemplateRow& t, const QStringList& pictures)
{
    const CardPictureBox box = cardPictureBox(t, t.CARD_WIDTH, t.CARD_HEIGHT, 0, 0);
    QStringList out;
    // The tile is a unit wider than the picture on every side: the browser
    // samples a shape's edge from the tile's opposite side, which would draw
    // a line of the picture's other edge.
    for (const QString& picture : pictures)
        out << QStringLiteral("<pattern id=\"%1\" patternUnits=\"userSpaceOnUse\" x=\"-1\" y=\"-1\" width=\"%2\" "
                              "height=\"%3\"><image xlink:href=\"%4\" x=\"1\" y=\"1\" width=\"%5\" height=\"%6\" "
                              "preserveAspectRatio=\"xMidYMid meet\"/></pattern>")
                   .arg(stockPatternId(picture), f(box.pw + 2), f(box.ph + 2), picture, f(box.pw), f(box.ph));
    return out;
}

namespace {

// Dates, years, ages and ids mean nothing when cut: a line never shortens them.
bool keptWhole(int tagId)
{
    switch (tagId) {
    case -1: case 8: case 11: case 12: case 14: case 15: case 17: case 19: case 20: case 34: case 35:
        return true;
    default:
        return false;
    }
}

// One field's text on a card line, with the attributes of its own span.
struct LinePiece {
    QString attributes; // empty: plain text
    QString text;       // prefix, value and suffix, not escaped
    bool bold = false;
    bool whole = false;
    bool lifeSpan = false; // "birth - death": may go over two lines at its dash
};

const QString kDash = QStringLiteral(" - ");

// The pieces of one line of a card, filtered by the person's sex and life.
std::vector<LinePiece> linePieces(const std::vector<TField>& fields, const PersNode& node, int line)
{
    std::vector<LinePiece> pieces;
    for (const TField& fld : fields) {
        if (fld.LineNo != line)
            continue;
        if ((fld.ShowSex == 1 && node.SEX != QLatin1String("M")) || (fld.ShowSex == 2 && node.SEX != QLatin1String("F")))
            continue;
        if ((fld.ShowLife == 1 && !node.IS_LIFE) || (fld.ShowLife == 2 && node.IS_LIFE))
            continue;
        // Plain text needs no element of its own: a page of thousands of
        // cards loads as many elements fewer.
        if (fld.TagId == -1) {
            LinePiece blank;
            blank.text = QStringLiteral("  ");
            blank.whole = true;
            pieces.push_back(blank);
            continue;
        }
        const QString value = node.cardValue(fld.TagId);
        if (value.isEmpty())
            continue;
        const QString weight =
            fld.FontStyle == 2 || fld.FontStyle == 3 ? QStringLiteral("font-weight=\"bold\"") : QString();
        const QString style =
            fld.FontStyle == 1 || fld.FontStyle == 3 ? QStringLiteral("font-style=\"italic\"") : QString();
        QString decoration;
        if (fld.FontCross && fld.FontUnderline)
            decoration = QStringLiteral("text-decoration=\"underline line-through\"");
        else if (fld.FontCross)
            decoration = QStringLiteral("text-decoration=\"line-through\"");
        else if (fld.FontUnderline)
            decoration = QStringLiteral("text-decoration=\"underline\"");
        const QString colour =
            fld.FontColor != 0 ? QStringLiteral("fill=\"%1\"").arg(ColorToHtml(fld.FontColor)) : QString();
        LinePiece piece;
        if (!weight.isEmpty() || !style.isEmpty() || !decoration.isEmpty() || !colour.isEmpty())
            piece.attributes = QStringLiteral("%1 %2 %3 %4").arg(weight, style, decoration, colour);
        // Pieces of a line stand a blank apart; a field whose own text after
        // it is a blank (the given name's, in the seeded fields) gives no second one.
        piece.text = fld.Pref + value + fld.Sufx;
        if (!piece.text.endsWith(QLatin1Char(' ')))
            piece.text += QLatin1Char(' ');
        piece.bold = !weight.isEmpty();
        piece.whole = keptWhole(fld.TagId);
        piece.lifeSpan = (fld.TagId == 11 || fld.TagId == 12) && piece.text.contains(kDash);
        pieces.push_back(piece);
    }
    return pieces;
}

// The width a line takes on the page, as EstimateTextWidth counts it, with
// room to spare: the browser draws letters somewhat wider than that count,
// and bold ones wider still. Blanks at the ends take no room.
double lineWidth(int fontSize, const std::vector<LinePiece>& pieces)
{
    QString plain;
    double bold = 0;
    for (const LinePiece& p : pieces) {
        plain += p.text;
        if (p.bold)
            bold += EstimateTextWidth(fontSize, p.text.trimmed());
    }
    return EstimateTextWidth(fontSize, plain.trimmed()) * 1.06 + bold * 0.1;
}

void fitCardLine(std::vector<LinePiece>& pieces, int fontSize, double width)
{
    const QChar ellipsis(0x2026);
    auto fits = [&]() { return lineWidth(fontSize, pieces) <= width; };
    // The last texts that may be shortened give way first, from their ends;
    // a date is shortened only when it alone is wider than the card.
    for (size_t i = pieces.size() * 2; i-- > 0 && !fits();) {
        LinePiece& p = pieces[i % pieces.size()];
        if (p.whole != (i < pieces.size()) || p.text.trimmed().isEmpty())
            continue;
        QString text = p.text.trimmed();
        // A text longer than the line could hold is first cut to about that
        // (each letter at least its estimated width), then a letter at a time.
        const double perLetter = std::max(1.0, EstimateTextWidth(fontSize, QStringLiteral("x")));
        const qsizetype most = static_cast<qsizetype>(width / perLetter) + 2;
        if (text.size() > most)
            text.truncate(most);
        while (!text.isEmpty()) {
            p.text = text + ellipsis + QLatin1Char(' ');
            if (fits())
                break;
            text.chop(1);
            // No blank before the ellipsis.
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
        }
        if (text.isEmpty())
            p.text.clear();
    }
}

// A line whose dates of life do not fit goes over two lines at their dash:
// the birth on the first, "- death" and what follows on the second. False
// when the line has no such dates.
bool splitAtLifeSpan(const std::vector<LinePiece>& pieces, std::vector<LinePiece>& first,
                     std::vector<LinePiece>& second)
{
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (!pieces[k].lifeSpan)
            continue;
        const qsizetype dash = pieces[k].text.indexOf(kDash);
        first.assign(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        first.back().text = pieces[k].text.left(dash) + QLatin1Char(' ');
        second.assign(pieces.begin() + static_cast<std::ptrdiff_t>(k), pieces.end());
        second.front().text = pieces[k].text.mid(dash + 1);
        return true;
    }
    return false;
}

// The width of the texts of a line that are never shortened.
double wholeWidth(const std::vector<LinePiece>& pieces, int fontSize)
{
    std::vector<LinePiece> whole;
    for (const LinePiece& p : pieces)
        if (p.whole)
            whole.push_back(p);
    return lineWidth(fontSize, whole);
}

} // namespace

QStringList cardTextLines(const std::vector<TField>& fields, const PersNode& node, int fontSize, double tx, double ty,
                          double tw, bool keepGaps)
{
    QStringList out;
    int lines = 0;
    for (const TField& fld : fields)
        lines = std::max(lines, fld.LineNo);
    const int h = FontSizeToLineHeight(fontSize);
    int written = 0;
    int added = 0; // lines added by dates of life over two lines
    auto write = [&](std::vector<LinePiece>& pieces, int line) {
        // A line wider than the text area is shortened at its end rather
        // than cut at both edges of the card.
        fitCardLine(pieces, fontSize, tw);
        QString content;
        for (const LinePiece& p : pieces) {
            if (p.text.isEmpty())
                continue;
            if (p.attributes.isEmpty())
                content += text::escapeHtml(p.text);
            else
                content += QStringLiteral("<tspan %1>%2</tspan>").arg(p.attributes, text::escapeHtml(p.text));
        }
        // An empty line takes no room on a packed card; on a child card it keeps its place.
        if (content.isEmpty())
            return;
        ++written;
        out << QStringLiteral("  <tspan x=\"%1\" y=\"%2\">%3</tspan>")
                   .arg(FloatToSvg(tx + tw / 2), FloatToSvg(ty + (keepGaps ? line + added : written) * h), content);
    };
    for (int line = 1; line <= lines; ++line) {
        std::vector<LinePiece> pieces = linePieces(fields, node, line);
        std::vector<LinePiece> first, second;
        if (wholeWidth(pieces, fontSize) > tw && splitAtLifeSpan(pieces, first, second)) {
            write(first, line);
            ++added;
            write(second, line);
            continue;
        }
        write(pieces, line);
    }
    return out;
}

std::vector<CardLineNeed> cardTextNeeds(const std::vector<TField>& fields, const PersNode& node, int fontSize,
                                        bool keepGaps)
{
    // Lines that keep their places count empty ones too.
    std::vector<CardLineNeed> needs;
    int lines = 0;
    for (const TField& fld : fields)
        lines = std::max(lines, fld.LineNo);
    for (int line = 1; line <= lines; ++line) {
        const std::vector<LinePiece> pieces = linePieces(fields, node, line);
        if (pieces.empty() && !keepGaps)
            continue;
        CardLineNeed need;
        need.whole = need.least = wholeWidth(pieces, fontSize);
        std::vector<LinePiece> first, second;
        if (splitAtLifeSpan(pieces, first, second))
            need.least = std::max(wholeWidth(first, fontSize), wholeWidth(second, fontSize));
        needs.push_back(need);
    }
    return needs;
}

CardTextBox cardTextBox(const TemplateRow& t, double W, double H, bool photoRoom, double X, double Y)
{
    const CardPictureBox box = cardPictureBox(t, W, H, X, Y);
    const double ix = box.ix, iy = box.iy, px = box.px, pw = box.pw, ph = box.ph;
    CardTextBox b;
    if (t.SHOW_FOTO < 0 || t.SHOW_FOTO > 2)
        return b;
    if (!photoRoom) {
        b.tx = X + ix;
        b.ty = Y + iy;
        b.tw = W - 2 * ix;
        b.th = H - 2 * iy;
        return b;
    }
    switch (t.LAYOUT_FOTO) {
    case 0:
        b.tx = X + ix + pw + 2;
        b.ty = Y + iy;
        b.tw = X + W - ix - b.tx;
        b.th = H - 2 * iy;
        break;
    case 1:
        b.tx = X + ix;
        b.ty = Y + iy + ph + 2;
        b.tw = W - 2 * ix;
        b.th = Y + H - iy - b.ty;
        break;
    case 2:
        b.tx = X + ix;
        b.ty = Y + iy;
        b.tw = px - b.tx;
        b.th = H - 2 * iy;
        break;
    default:
        b.tx = X + ix;
        b.ty = Y + iy;
        b.tw = W - 2 * ix;
        b.th = H - 2 * iy - ph;
        break;
    }
    return b;
}

QSize fittedCardSize(const TemplateRow& t, const std::vector<TField>& fields, const std::vector<const PersNode*>& cards,
                     const std::vector<const PersNode*>& keepingGaps)
{
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT;
    if (W <= 0 || H <= 0 || t.SHOW_FOTO < 0 || t.SHOW_FOTO > 2)
        return QSize(W, H);
    // The photo of a card that shows one takes room beside or above the text.
    const bool photoRoom = t.SHOW_FOTO == 0 || t.SHOW_FOTO == 1;
    int w = W, h = H;
    // A child's card beside its photo gives the photo the card's whole height.
    auto box = [&](bool child) {
        CardTextBox b = cardTextBox(t, w, h, photoRoom, 0, 0);
        if (child && photoRoom && (t.LAYOUT_FOTO == 0 || t.LAYOUT_FOTO == 2)) {
            const double ix = t.framePicture() ? double(t.OFFSET_PHOTO_X) * w / t.SOUR_W : t.CARD_FRM1_THICK / 2;
            const double iy = t.framePicture() ? double(t.OFFSET_PHOTO_Y) * h / t.SOUR_H : t.CARD_FRM1_THICK / 2;
            b.tw = w - 2 * ix - (h - 2 * iy) * 3 / 4;
        }
        return b;
    };
    struct Needs {
        std::vector<CardLineNeed> lines;
        bool child = false;
    };
    std::vector<Needs> needs;
    needs.reserve(cards.size() + keepingGaps.size());
    double width = 0, childWidth = 0;
    for (const auto* list : {&cards, &keepingGaps})
        for (const PersNode* n : *list) {
            const bool child = list == &keepingGaps;
            needs.push_back({cardTextNeeds(fields, *n, t.CARD_FONT_SIZE, child), child});
            for (const CardLineNeed& line : needs.back().lines)
                (child ? childWidth : width) = std::max(child ? childWidth : width, line.least);
        }
    // A card grows to twice its width at most: dates of life wider than the
    // card go over two lines, and a single date wider still is shortened.
    while ((box(false).tw < width || box(true).tw < childWidth) && w < 2 * W)
        w += 2;
    int lines = 0;
    for (const Needs& card : needs) {
        const double tw = box(card.child).tw;
        int count = 0;
        for (const CardLineNeed& line : card.lines)
            count += line.whole > tw && line.least < line.whole ? 2 : 1;
        lines = std::max(lines, count);
    }
    // Lines are centred on their places, a line height apart; the last
    // line's letters reach half a small letter and a descender below its
    // place, and a letter of the font may reach that far.
    const TextMeasure measure(CssFontName(t.CARD_FONT_NAME));
    const double px = pointsToPixels(t.CARD_FONT_SIZE);
    const double below = std::ceil(measure.xHeight(px) / 2 + measure.descent(px)) + 1;
    const double height = lines > 0 ? lines * FontSizeToLineHeight(t.CARD_FONT_SIZE) + below : 0.0;
    while (box(false).th < height && h < 3 * H)
        h += 2;
    return QSize(w, h);
}

} // namespace kl::charts
