/*
 * Turns a pattern with printf-like placeholders and a list of typed arguments into a text, and
 * compares the placeholders of two patterns. Both jobs rest on parsePlaceholder(), so what counts
 * as a placeholder when a translation is checked is what counts when it is filled. They differ on
 * a malformed one: FormatLocale() throws, while eachPlaceholder() reports it and walks on. Nothing
 * is kept between calls.
 */
#include "platform/text/Format.h"

#include "platform/core/Error.h"

#include <QStringList>

#include <algorithm>

namespace kl::text {

namespace {

// Caps on the numbers a pattern may ask for; one too large for an int is set to the cap as well.
constexpr int kMaxWidth = 256;
constexpr int kMaxPrecision = 1024;

// For width and precision, -1 means not given, which differs from 0: "%.0f" has no decimals, "%f"
// gets the default two.
struct Placeholder {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    QChar type;
    qsizetype end = 0; // index after the type character
};

// Reads one placeholder starting at pattern[start] == '%'; false when malformed.
bool parsePlaceholder(QStringView pattern, qsizetype start, Placeholder& ph)
{
    qsizetype i = start + 1;
    if (i < pattern.size() && pattern[i] == u'-') {
        ph.leftAlign = true;
        ++i;
    }
    qsizetype digits = i;
    while (i < pattern.size() && pattern[i].isDigit())
        ++i;
    // With no digits the width stays -1 and no padding follows.
    if (i > digits) {
        bool ok = false;
        ph.width = pattern.mid(digits, i - digits).toInt(&ok);
        if (!ok)
            ph.width = kMaxWidth;
    }
    if (i < pattern.size() && pattern[i] == u'.') {
        ++i;
        digits = i;
        while (i < pattern.size() && pattern[i].isDigit())
            ++i;
        bool ok = true;
        // A dot without digits counts as precision 0, so "%.s" gives an empty text.
        ph.precision = i > digits ? pattern.mid(digits, i - digits).toInt(&ok) : 0;
        if (!ok)
            ph.precision = kMaxPrecision;
    }
    // The pattern ended before a type character, as in "50%" or "%-5".
    if (i >= pattern.size())
        return false;
    // Patterns come from translation files: a width or precision of millions
    // would build a text of that size.
    ph.width = std::min(ph.width, kMaxWidth);
    ph.precision = std::min(ph.precision, kMaxPrecision);
    // The type is matched without regard to case: "%D" is "%d".
    ph.type = pattern[i].toLower();
    ph.end = i + 1;
    return ph.type == u's' || ph.type == u'd' || ph.type == u'f' || ph.type == u'n'
        || ph.type == u'x' || ph.type == u'u';
}

[[noreturn]] void fail(QStringView pattern, const QString& why)
{
    // One arg() call fills both places at once; with chained calls a "%2" inside the quoted
    // pattern would be replaced too.
    throw Error(QStringLiteral("Format '%1': %2").arg(pattern.toString(), why));
}

QString formatNumber(const QLocale& locale, double value, int precision, bool grouped)
{
    // Number options are set on a copy, as the caller's locale is const.
    QLocale l = locale;
    l.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', precision);
}

} // namespace

QString Format(QStringView pattern, std::initializer_list<FormatArg> args)
{
    // A default-constructed QLocale is the application's default locale.
    return FormatLocale(QLocale(), pattern, args);
}

QString FormatLocale(const QLocale& locale, QStringView pattern, std::initializer_list<FormatArg> args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    auto arg = args.begin();
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        // This has to come before parsing, which rejects "%" as a type.
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        Placeholder ph;
        if (!parsePlaceholder(pattern, i, ph))
            fail(pattern, QStringLiteral("invalid placeholder at position %1").arg(i));
        if (arg == args.end())
            fail(pattern, QStringLiteral("no argument for the placeholder at position %1").arg(i));
        const auto& value = arg->value();
        ++arg;
        QString text;
        const QChar type = ph.type;
        // The kind of the argument must fit the type letter; no text is converted to a number or
        // the other way round.
        if (type == u's') {
            if (!std::holds_alternative<QString>(value))
                fail(pattern, QStringLiteral("%s needs a text"));
            text = std::get<QString>(value);
            // For a text the precision is its greatest length: "%.3s" of "Monday" gives "Mon".
            if (ph.precision >= 0)
                text.truncate(ph.precision);
        } else if (type == u'd' || type == u'u' || type == u'x') {
            if (!std::holds_alternative<qint64>(value))
                fail(pattern, QStringLiteral("%%1 needs a whole number").arg(type));
            const qint64 v = std::get<qint64>(value);
            if (type == u'x') {
                text = QString::number(v, 16).toUpper();
            } else {
                // Zeros are added to the bare digits and the sign goes on last, so that "%.3d" of
                // -7 gives "-007".
                text = QString::number(v < 0 ? -v : v);
                if (ph.precision > text.size())
                    text = QString(ph.precision - text.size(), u'0') + text;
                if (v < 0)
                    text.prepend(u'-');
            }
        } else {
            double v = 0;
            // Whole numbers are accepted here too, 5 giving "5.00" in a locale with a decimal
            // point; the reverse, a double for "%d", throws.
            if (std::holds_alternative<double>(value))
                v = std::get<double>(value);
            else if (std::holds_alternative<qint64>(value))
                v = static_cast<double>(std::get<qint64>(value));
            else
                fail(pattern, QStringLiteral("%%1 needs a number").arg(type));
            text = formatNumber(locale, v, ph.precision < 0 ? 2 : std::min(ph.precision, 20), type == u'n');
        }
        // Width is a minimum: 42 under "%5d" gets three spaces before it, and a longer text is not
        // cut.
        if (ph.width > text.size()) {
            const QString pad(ph.width - text.size(), u' ');
            text = ph.leftAlign ? text + pad : pad + text;
        }
        out += text;
        i = ph.end;
    }
    return out;
}

namespace {

// Calls `found(start, ph)` for each placeholder of `pattern` in order, "%%"
// passed over; `ph` is null where the one at `start` is malformed, and the
// walk goes on after its "%".
template <class Found>
void eachPlaceholder(QStringView pattern, const Found& found)
{
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != u'%') {
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
            i += 2;
            continue;
        }
        Placeholder ph;
        if (!parsePlaceholder(pattern, i, ph)) {
            found(i, nullptr);
            // Only the "%" is passed over, so a valid placeholder later in the text is still
            // found.
            ++i;
            continue;
        }
        found(i, &ph);
        i = ph.end;
    }
}

// Reduces each text to a string of type letters and compares these: "%d of %s" and "%5x / %s" both
// become "ds". Order therefore counts, width and precision do not.
bool sameFormPlaceholders(QStringView english, QStringView translation)
{
    auto kinds = [](QStringView pattern, bool* malformed) {
        QString out;
        eachPlaceholder(pattern, [&](qsizetype, const Placeholder* ph) {
            if (!ph) {
                *malformed = true;
                return;
            }
            // %d, %u and %x all take a whole number; %f and %n a number.
            out += ph->type == u'u' || ph->type == u'x' ? QChar(u'd') : ph->type == u'n' ? QChar(u'f') : ph->type;
        });
        return out;
    };
    // A malformed placeholder adds no letter, so it is tracked apart from the strings compared.
    bool englishMalformed = false;
    bool translationMalformed = false;
    const QString a = kinds(english, &englishMalformed);
    const QString b = kinds(translation, &translationMalformed);
    if (a != b)
        return false;
    // A text used as a pattern must not gain a placeholder that cannot be filled.
    return a.isEmpty() || !translationMalformed || englishMalformed;
}

} // namespace

bool samePlaceholders(QStringView english, QStringView translation)
{
    if (!english.contains(u'|') && !translation.contains(u'|'))
        return sameFormPlaceholders(english, translation);
    // Plural forms, whose number differs between languages: every form of the
    // translation has the placeholders the English forms share.
    const QList<QStringView> en = english.split(u'|');
    // If the English parts differ among themselves, "|" is taken as an ordinary character and the
    // texts are compared whole.
    for (QStringView form : en)
        if (!sameFormPlaceholders(en.front(), form))
            return sameFormPlaceholders(english, translation);
    // "%d file|%d files" accepts a translation of three forms with one "%d" in each; a single form
    // without it rejects the whole translation.
    for (QStringView form : translation.split(u'|'))
        if (!sameFormPlaceholders(en.front(), form))
            return false;
    return true;
}

QStringList formatPlaceholders(QStringView pattern)
{
    QStringList list;
    // A malformed one is listed as its "%" and the character after it.
    eachPlaceholder(pattern, [&](qsizetype at, const Placeholder* ph) {
        // At the very end of the pattern mid() has one character left to give, and the entry is
        // just "%".
        list << pattern.mid(at, ph ? ph->end - at : 2).toString();
    });
    return list;
}

} // namespace kl::text
