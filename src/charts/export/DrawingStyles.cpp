/*
 * Turns style sheet text into a flat list of rules and, element by element, works out the font a
 * text may be drawn with and how wide that makes it. The constructor keeps only what a selector
 * says about its last element. fontOf then starts from the parent's font, so a caller goes from
 * the outer element inwards, and gathers the candidates for each property through valuesOf.
 * Numbers are settled by the largest candidate, bold and italic by any that says so, and families
 * and anchors by joining them. The result goes to width, which measures through a cache of font
 * metrics.
 */
#include "charts/export/DrawingStyles.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

// Fonts measured and kept, and families tried for one text: a drawing that
// names more is measured in the first ones and the widest counted.
constexpr qsizetype kKeptMetrics = 64;
constexpr qsizetype kFamiliesTried = 8;
// The pixel size texts are measured at; their widths scale with the size.
constexpr int kMeasureSize = 100;

// Names are lower-cased and values keep their case; a name given twice keeps its last value. A
// piece with no colon, or nothing before it, is skipped. "!important" is cut off and gives no
// precedence, so "Font-Size: 12px !important" becomes "font-size" with "12px".
QHash<QString, QString> declarations(QStringView text)
{
    QHash<QString, QString> out;
    for (QStringView d : text.split(QLatin1Char(';'))) {
        const qsizetype colon = d.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        QString value = d.mid(colon + 1).trimmed().toString();
        value.remove(QLatin1String("!important"), Qt::CaseInsensitive);
        out.insert(d.left(colon).trimmed().toString().toLower(), value.trimmed());
    }
    return out;
}

// Empty counts as "inherit" because valuesOf adds an empty string to say that the parent's value
// may apply.
bool inherits(const QString& v) { return v.isEmpty() || v.compare(QLatin1String("inherit"), Qt::CaseInsensitive) == 0; }

// A length in pixels; `em` the parent's font size. False for what it cannot tell.
bool length(QString v, double em, double* out)
{
    v = v.trimmed().toLower();
    static const struct {
        const char* name;
        double px;
    } keywords[] = {{"xx-small", 9},  {"x-small", 10}, {"small", 13},     {"medium", 16},
                    {"large", 18},    {"x-large", 24}, {"xx-large", 32},  {"xxx-large", 48}};
    for (const auto& k : keywords)
        if (v == QLatin1String(k.name)) {
            *out = k.px;
            return true;
        }
    // Relative to the parent's size: from 20 pixels, "larger" gives 24.
    if (v == QLatin1String("larger") || v == QLatin1String("smaller")) {
        *out = v == QLatin1String("larger") ? em * 1.2 : em / 1.2;
        return true;
    }
    static const struct {
        const char* unit;
        double factor; // pixels per unit; negative: times the parent's size
    } units[] = {{"px", 1},     {"pt", 4.0 / 3.0}, {"pc", 16},  {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
                 {"rem", 16},   {"em", -1},        {"ex", -0.5}, {"%", -0.01}};
    double factor = 1;
    // The first unit that fits wins, so "rem" has to stand before "em": "1.5rem" also ends in "em"
    // and would leave "1.5r", which is no number. With a parent size of 20, "50%" gets the factor
    // 0.01 * 20 = 0.2 and comes to 10 pixels; a number without a unit counts as pixels.
    for (const auto& u : units)
        if (v.endsWith(QLatin1String(u.unit))) {
            v.chop(static_cast<qsizetype>(qstrlen(u.unit)));
            factor = u.factor < 0 ? -u.factor * em : u.factor;
            break;
        }
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok) * factor;
    // On failure `out` is left untouched, so callers put their fallback there beforehand. Negative
    // lengths and calculations end here too.
    if (!ok || !std::isfinite(d) || d < 0 || d > 1e6)
        return false;
    *out = d;
    return true;
}

// 0 stands for a value that names no anchor, such as "inherit" or an empty one; fontOf then takes
// the parent's anchors.
int anchorBits(const QString& v)
{
    const QString a = v.trimmed().toLower();
    if (a == QLatin1String("start"))
        return DrawingStyles::kStart;
    if (a == QLatin1String("middle"))
        return DrawingStyles::kMiddle;
    if (a == QLatin1String("end"))
        return DrawingStyles::kEnd;
    return 0;
}

// Metrics are kept only as bold or not, so numeric weights are divided at 600: "500" measures as
// normal and "700" as bold.
bool boldWeight(const QString& v)
{
    const QString w = v.trimmed().toLower();
    bool number = false;
    const int n = w.toInt(&number);
    return w == QLatin1String("bold") || w == QLatin1String("bolder") || (number && n >= 600);
}

QStringList familiesOf(const QString& v)
{
    QStringList out;
    for (QString f : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        f = f.trimmed();
        // Quotes go only as a matching pair, so that the bare name reaches QFont.
        if (f.size() >= 2 && (f.front() == QLatin1Char('"') || f.front() == QLatin1Char('\'')) && f.back() == f.front())
            f = f.mid(1, f.size() - 2);
        if (!f.isEmpty())
            out << f;
    }
    return out;
}

// Whether measuring in fonts is possible here: fonts belong to the
// program's windowing thread.
bool canMeasure()
{
    // The cast fails for a missing application or one without a GUI, and it comes first so that
    // qApp is not null when its thread is asked for.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QThread::currentThread() == qApp->thread();
}

} // namespace

DrawingStyles::DrawingStyles(QStringView sheets)
{
    QString css = sheets.toString();
    css.remove(QLatin1String("<![CDATA[")).remove(QLatin1String("]]>"));
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    // Comments go before the rules are matched, since a brace or semicolon inside one would split
    // a rule in the wrong place.
    css.remove(comment);
    // The innermost blocks: a rule inside an at-rule is taken as one that may apply.
    static const QRegularExpression rule(QStringLiteral("([^{};]*)\\{([^{}]*)\\}"));
    static const QRegularExpression split(QStringLiteral("[\\s>+~]+"));
    static const QRegularExpression extras(QStringLiteral("::?[A-Za-z-]+(\\([^)]*\\))?|\\[[^\\]]*\\]|#[A-Za-z0-9_-]+"));
    // In "@media print { .a { fill: red } }" the outer block cannot match because its body holds a
    // brace, so the match is ".a" with its declarations. Semicolons are barred from the selector
    // so that a statement such as "@import" before a rule does not become part of it.
    for (auto it = rule.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QHash<QString, QString> decl = declarations(m.capturedView(2));
        if (decl.isEmpty())
            continue;
        for (const QString& selector : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList compounds = selector.trimmed().split(split, Qt::SkipEmptyParts);
            if (compounds.isEmpty() || compounds.back().startsWith(QLatin1Char('@')))
                continue;
            // The element the rule styles: its name and classes; what else
            // the selector asks (ancestors, states, attributes) may hold.
            QString last = compounds.back();
            // For "g.node > text.label:hover" the last compound is "text.label:hover", which
            // leaves "text.label": element "text", class "label". Ids are dropped as well, so "#a"
            // alone ends up with no element and no classes and matches any element.
            last.remove(extras);
            Rule r;
            const QStringList bits = last.split(QLatin1Char('.'));
            r.element = bits.front() == QLatin1String("*") ? QString() : bits.front();
            for (qsizetype i = 1; i < bits.size(); ++i)
                if (!bits[i].isEmpty())
                    r.classes << bits[i];
            r.declarations = decl;
            rules_.push_back(std::move(r));
        }
    }
}

// With matching rules giving "14px" and "18px", an element without the attribute yields both and
// an empty string, while one with the attribute "12" yields "14px", "18px" and "12". In the second
// case the parent's value is left out, because the attribute would apply if the rules did not.
QStringList DrawingStyles::valuesOf(QLatin1StringView property, const std::vector<const Rule*>& rules,
                                    const QHash<QString, QString>& style, const Attributes& attribute) const
{
    const QString key(property);
    const auto own = style.constFind(key);
    if (own != style.constEnd())
        return {*own};
    QStringList out;
    for (const Rule* r : rules) {
        const auto v = r->declarations.constFind(key);
        if (v != r->declarations.constEnd())
            out << *v;
    }
    const QStringView a = attribute(property);
    // Null means the attribute is absent; one that is present but empty is passed on and read as
    // inherited.
    if (!a.isNull())
        out << a.toString();
    else if (!out.isEmpty())
        // A rule that may not apply leaves the parent's value.
        out << QString();
    return out;
}

DrawingStyles::Font DrawingStyles::fontOf(const Font& parent, QStringView name, const Attributes& attribute) const
{
    Font f = parent;
    const QStringView classText = attribute(QLatin1StringView("class"));
    const QStringList classes = classText.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QHash<QString, QString> style = declarations(attribute(QLatin1StringView("style")));
    std::vector<const Rule*> rules;
    // A rule is kept when its element, if it names one, equals `name` and the element carries all
    // of its classes. The pointers lead into rules_, which does not change during this call.
    for (const Rule& r : rules_)
        if ((r.element.isEmpty() || r.element == name)
            && std::all_of(r.classes.begin(), r.classes.end(), [&classes](const QString& c) { return classes.contains(c); }))
            rules.push_back(&r);
    const auto values = [&](const char* property) { return valuesOf(QLatin1StringView(property), rules, style, attribute); };

    if (!values("font").isEmpty())
        f.sizeKnown = false;
    const QStringList sizes = values("font-size");
    if (!sizes.isEmpty()) {
        double best = 0;
        for (const QString& v : sizes) {
            // The parent's size is the fallback for inherited and unreadable values alike, but
            // only the unreadable ones clear sizeKnown. Candidates "14px" and empty under a parent
            // of 20 give 20.
            double px = parent.size;
            if (!inherits(v) && !length(v, parent.size, &px))
                f.sizeKnown = false;
            best = std::max(best, px);
        }
        f.size = best;
    }
    const QStringList families = values("font-family");
    if (!families.isEmpty()) {
        QStringList all;
        for (const QString& v : families)
            all << (inherits(v) ? parent.families : familiesOf(v));
        // Duplicates go before the cut, so that repeated names do not use up the places of
        // families still to be tried.
        all.removeDuplicates();
        f.families = all.mid(0, kFamiliesTried);
    }
    const QStringList weights = values("font-weight");
    if (!weights.isEmpty())
        f.bold = std::any_of(weights.begin(), weights.end(), [&](const QString& v) { return inherits(v) ? parent.bold : boldWeight(v); });
    const QStringList slants = values("font-style");
    if (!slants.isEmpty())
        f.italic = std::any_of(slants.begin(), slants.end(), [&](const QString& v) {
            return inherits(v) ? parent.italic : v.trimmed().toLower() != QLatin1String("normal");
        });
    const QStringList anchors = values("text-anchor");
    if (!anchors.isEmpty()) {
        f.anchors = 0;
        // Candidates add up as bits: "middle" and "end" give 2 | 4 = 6, and the text may reach as
        // far as either puts it.
        for (const QString& v : anchors)
            f.anchors |= anchorBits(v) ? anchorBits(v) : parent.anchors;
    }
    const QStringList directions = values("direction");
    // The mirrored anchor is added and the first one kept: start (1) becomes start and end (5),
    // while middle alone stays as it is.
    if (std::any_of(directions.begin(), directions.end(), [](const QString& v) { return v.trimmed().toLower() == QLatin1String("rtl"); }))
        // Right to left, a text's start is its right end.
        f.anchors |= ((f.anchors & kStart) ? kEnd : 0) | ((f.anchors & kEnd) ? kStart : 0);
    // This has to follow the font size, since an "em" here is measured against f.size. Both
    // properties share one number, the larger of them and the parent's: 2 pixels between letters
    // and 5 between words count as 5 per character. A value that cannot be read, negative ones
    // included, counts as one font size.
    for (const char* spacing : {"letter-spacing", "word-spacing"}) {
        const QStringList v = values(spacing);
        if (v.isEmpty())
            continue;
        double most = 0;
        for (const QString& s : v) {
            double px = parent.spacing;
            if (!inherits(s) && s.trimmed().toLower() != QLatin1String("normal") && !length(s, f.size, &px))
                px = f.size;
            most = std::max(most, std::abs(px));
        }
        f.spacing = std::max(f.spacing, most);
    }
    return f;
}

// The pointer belongs to the cache and holds only until a later call, which may empty it; width
// uses it at once. The line break in the key keeps the family's name apart from the two style
// letters.
const QFontMetricsF* DrawingStyles::metrics(const QString& family, bool bold, bool italic) const
{
    const QString key = family + QLatin1Char('\n') + QLatin1Char(bold ? 'b' : 'n') + QLatin1Char(italic ? 'i' : 'n');
    const auto kept = metrics_.constFind(key);
    if (kept != metrics_.constEnd())
        return kept->get();
    QFont font(family);
    const QString generic = family.toLower();
    if (generic == QLatin1String("serif"))
        font.setStyleHint(QFont::Serif);
    else if (generic == QLatin1String("monospace"))
        font.setStyleHint(QFont::Monospace);
    else if (generic == QLatin1String("sans-serif"))
        font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kMeasureSize);
    font.setBold(bold);
    font.setItalic(italic);
    // A full cache is emptied whole before the new entry goes in, so the metrics returned here are
    // not among those dropped.
    if (metrics_.size() >= kKeptMetrics)
        metrics_.clear();
    auto m = std::make_shared<QFontMetricsF>(font);
    metrics_.insert(key, m);
    return m.get();
}

double DrawingStyles::width(const Font& font, QStringView text) const
{
    if (text.isEmpty())
        return 0;
    const double spacing = font.spacing * static_cast<double>(text.size());
    // Fonts are not touched in this case, so the metrics cache is used from the GUI thread alone.
    // Ten characters at size 16 count as 160 pixels plus spacing.
    if (!canMeasure())
        // About a size per character: wider than most letters of any script.
        return font.size * static_cast<double>(text.size()) + spacing;
    const QString s = text.toString();
    double widest = 0;
    const QStringList families = font.families.isEmpty() ? QStringList{QStringLiteral("sans-serif")} : font.families;
    for (const QString& family : families)
        widest = std::max(widest, metrics(family, font.bold, font.italic)->horizontalAdvance(s));
    // An advance of 540 at the measuring size of 100 gives 64.8 pixels for a font of size 12.
    // Spacing is added afterwards because it is already in real pixels.
    return widest * font.size / kMeasureSize + spacing;
}

} // namespace kl::charts
