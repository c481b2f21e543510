#pragma once

#include "platform/text/NumberList.h"

#include <QRectF>
#include <QString>
#include <QStringView>

#include <cmath>
#include <functional>

class QTransform;

namespace kl::charts::drawing {

// What the cut of a chart drawing reads of its markup: the tags one by one,
// their attributes, and the numbers, transforms and path data they hold, each
// checked to lie within the drawing's reach.

// A coordinate past this is no place a chart draws at: the part is kept everywhere.
constexpr double kFar = 1e12;
constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";

struct Tag {
    qsizetype from = 0;
    qsizetype to = 0; // just past the '>'
    QStringView name;   // without its prefix
    QStringView prefix; // its name space's, when it names one
    QStringView body;   // the attributes
    bool closing = false;
    bool selfClosing = false;
};

// The next element tag from `pos` (comments, declarations and processing
// instructions are passed over); false at the end or at a tag that never ends.
bool nextTag(const QString& s, qsizetype& pos, Tag& tag, bool* malformed);
// An attribute's value, or a null view when the tag has none.
QStringView attribute(QStringView body, QLatin1StringView wanted);

inline bool finite(double v) { return std::isfinite(v) && std::abs(v) < kFar; }
// A plain number, in pixels ("px") or points ("pt"); false for anything else
// (percentages, other units, NaN, infinities, the far away).
bool number(QStringView v, double* out);

// The numbers of a list, each within the drawing's reach.
class NumberReader : public kl::text::NumberList {
public:
    using NumberList::NumberList;
    bool read(double* out)
    {
        double d = 0;
        if (!NumberList::read(&d) || !finite(d))
            return false;
        *out = d;
        return true;
    }
};

// An SVG transform list; false for one it does not know.
bool parseTransform(QStringView v, QTransform* out);
// The boxes a path's pieces draw in, one per command: a line's box from
// where it starts to where it ends, a curve's around its ends and control
// points (it stays inside them), an arc's its reach around its ends. False
// for a path it cannot read.
bool pathPoints(QStringView d, const std::function<void(QRectF)>& add);
// Whether an element of this name draws nothing where it stands (definitions,
// descriptions, styles).
bool notDrawn(QStringView name);
// Whether an element's content is not markup (a style sheet, a script).
bool rawContent(QStringView name);
// Passes over an element whose content is not markup; false when it never ends.
bool skipRaw(const QString& s, qsizetype& pos, QStringView name);

} // namespace kl::charts::drawing
