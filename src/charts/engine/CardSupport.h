#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/NodeTables.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <QFontMetricsF>

// What every card chart shares: the person data and texts of its cards, the
// stock pictures, the kinship terms of ancestors and the text block of a card.
namespace kl::charts {

class ProjectReader;

// Fills the person data, card texts and (withPhotos) photo files of the rows
// of `tables.dxPers`, reading the project for those persons only.
void loadCardData(ChartContext& ctx, ProjectReader& reader, NodeTables& tables, const std::vector<int>& rows,
                  const QList<int>& tags, bool withPhotos);
// The seven stock pictures in the tab folder's "images".
void writeStockPictures(const QString& tabFolder);

// The stock picture of a card without a photo, by the person's age and sex.
QString stockPicture(const PersNode& n);
// Stock pictures are drawn once each, as patterns that the picture shapes of
// the cards without a photo are filled with: a chart of thousands of cards
// then loads a handful of pictures, not one per card. The pattern of
// "images\\men.png" is "pic_men", sized as the template's card picture.
QString stockPatternId(const QString& picture);
QStringList stockPicturePatterns(const TemplateRow& t, const QStringList& pictures);

// How wide and how high a text is drawn in a font of the page, in pixels:
// the font's own measures where the program can read them (a program with a
// window system, as the chart window and the site generator run), else an
// estimate on the generous side. The browser draws the same font files.
class TextMeasure {
public:
    explicit TextMeasure(const QString& family, bool bold = false, bool italic = false);
    // The advance of the text at `px` pixels.
    double width(const QString& text, double px) const;
    // The ink of the text above and below its base line.
    struct Ink {
        double above = 0, below = 0;
    };
    Ink ink(const QString& text, double px) const;
    // The font's own heights: above and below the base line for any letter,
    // and the height of a small letter.
    double ascent(double px) const;
    double descent(double px) const;
    double xHeight(double px) const;
    // Whether the measures are the font's own (false: estimated).
    bool exact() const { return metrics_.has_value(); }

private:
    // At a reference size, scaled to each size asked. A family the system
    // lacks is drawn by the browser in its default font, which the system
    // may substitute otherwise: both are measured and the larger taken.
    std::optional<QFontMetricsF> metrics_;
    std::optional<QFontMetricsF> fallback_;
    // Texts measured before, at the reference size: a text is tried at
    // several sizes while it is fitted.
    struct Measured {
        double width = -1;
        double above = -1, below = -1;
    };
    mutable QHash<QString, Measured> measured_;
};

// Points of a page's font size in pixels.
inline double pointsToPixels(double pt)
{
    return pt * 4.0 / 3.0;
}

// The text lines of a card: one tspan per line that has a text, centred on the
// text area. Lines follow each other (empty ones take no room) unless
// `keepGaps`, where each line stays at its own number's place. A line wider
// than `tw` (as EstimateTextWidth measures) is shortened at the end of its
// last texts with an ellipsis; dates, years, ages and ids stay whole (unless
// one alone is wider than the card), and dates of life that do not fit go over
// two lines at their dash.
QStringList cardTextLines(const std::vector<TField>& fields, const PersNode& node, int fontSize, double tx, double ty,
                          double tw, bool keepGaps);

// What one line of a card asks of it: the width of its texts that are never
// shortened (dates, years, ages, ids) on one line, and the least width they
// take when dates of life go over two lines at their dash.
struct CardLineNeed {
    double whole = 0;
    double least = 0;
};
// The lines of a card that have a text (every line up to the last field's
// when `keepGaps`: its lines keep their places).
std::vector<CardLineNeed> cardTextNeeds(const std::vector<TField>& fields, const PersNode& node, int fontSize,
                                        bool keepGaps);

// Where a card's picture goes: the inset of the card's frame and the picture's
// box on a card W x H whose corner is (X, Y). The box's size is the same on
// every card of a template; no box when the template shows no picture.
struct CardPictureBox {
    double ix = 0, iy = 0, px = 0, py = 0, pw = 0, ph = 0;
};
CardPictureBox cardPictureBox(const TemplateRow& t, double W, double H, double X, double Y);
// The text area of a card W x H whose corner is (X, Y), beside its photo when
// the photo takes room.
struct CardTextBox {
    double tx = 0, ty = 0, tw = 0, th = 0;
};
CardTextBox cardTextBox(const TemplateRow& t, double W, double H, bool photoRoom, double X, double Y);
// The card size at which every card's dates and lines fit: at most twice as
// wide as the template's card, as high as its lines ask.
// `keepingGaps` are cards whose lines keep their places.
QSize fittedCardSize(const TemplateRow& t, const std::vector<TField>& fields, const std::vector<const PersNode*>& cards,
                     const std::vector<const PersNode*>& keepingGaps = {});

// A large chart's card is written folded: its group holds only the card's
// shape, and the rest of its markup waits in the group's "data-card"
// attribute until the page script unfolds it as the card comes near the view.
// Most of a card's markup is the same on every card: the attribute holds the
// number of the card's form and the values that differ ("3<120<40<Ann"),
// and the forms wait once in the "data-card-forms" attribute of an empty
// group before the cards (a JSON list; each form a list of texts and of
// numbers, the number k standing for the card's k-th value).
struct FoldedCardPage {
    QString forms;         // the group holding the forms
    QStringList cards;     // each card's attribute (single-quoted, name and quotes included)
};
FoldedCardPage foldCardMarkup(const QStringList& cards);
// A serialised page or drawing (HTML or XML) with every folded card unfolded
// in place and the forms' group left out, for copies that must stand without
// the page script. A folded card's value that does not start with a digit is
// the card's markup as it stands.
QString unfoldCards(const QString& markup);
// The page's folded cards by group id: their attributes as the page holds them.
QHash<QString, QString> foldedCardsById(const QString& page);
// A serialised page whose folded cards were read with empty attributes (the
// markup read back from the browser is then a fraction of the page) with each
// attribute put back from `folds`; a card without one throws.
QString refillFoldedCards(const QString& markup, const QHash<QString, QString>& folds);

// The kinship term of an ancestor at `depth` (1 the parents) of sex `sex`: the
// direct line's terms, or for the parents of the root's partner (`partnerSex`
// the partner's sex) the in-law terms; empty elsewhere.
QString ancestorKinshipTerm(int depth, const QString& sex, bool direct, const QString& partnerSex);

} // namespace kl::charts
