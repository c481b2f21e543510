#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

class QFontMetricsF;

namespace kl::charts {

// How far a chart drawing's texts reach, from its style sheets and the
// attributes of their elements: the font, the anchor and the spacing a text
// may be drawn with, and the width of its characters in that font.
//
// Where the sheets leave open which of several values applies (a rule whose
// selector also names ancestors, a rule beside an attribute), every one is
// taken and the text reaches as far as the widest would draw it: a print
// page must never be left out for a text counted too short.
class DrawingStyles {
public:
    // The anchors a text may take.
    static constexpr int kStart = 1, kMiddle = 2, kEnd = 4;

    struct Font {
        double size = 16; // pixels: the largest that may apply
        // False for a size that cannot be told (a "font" shorthand, a
        // calculation): the text is then given a generous reach.
        bool sizeKnown = true;
        QStringList families;
        bool bold = false;
        bool italic = false;
        int anchors = kStart;
        double spacing = 0; // extra pixels per character: letter and word spacing
    };

    // An element's attribute by name; a null view when it has none.
    using Attributes = std::function<QStringView(QLatin1StringView)>;

    DrawingStyles() = default;
    // `sheets`: the text of the drawing's style elements.
    explicit DrawingStyles(QStringView sheets);

    // The font of an element named `name` with the attributes `attribute`,
    // drawn inside an element of font `parent`.
    Font fontOf(const Font& parent, QStringView name, const Attributes& attribute) const;
    // The width of `text` drawn in `font`, its spacing included: measured
    // in the font where the program has fonts, else a size per character.
    double width(const Font& font, QStringView text) const;

private:
    struct Rule {
        QString element; // empty: any
        QStringList classes;
        QHash<QString, QString> declarations;
    };
    // The values of `property` that may apply to an element: its style
    // attribute's alone when that names it, else the matching rules' and its
    // presentation attribute's. No value: the parent's applies; an empty
    // value among them: the parent's may (a rule's selector may not hold).
    QStringList valuesOf(QLatin1StringView property, const std::vector<const Rule*>& rules,
                         const QHash<QString, QString>& style, const Attributes& attribute) const;
    const QFontMetricsF* metrics(const QString& family, bool bold, bool italic) const;

    std::vector<Rule> rules_;
    mutable QHash<QString, std::shared_ptr<QFontMetricsF>> metrics_;
};

} // namespace kl::charts
