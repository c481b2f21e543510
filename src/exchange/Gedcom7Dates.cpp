/*
 * Converts date texts between GEDCOM 5.5.1 and 7.0, where a 7.0 date is a strict value plus a free
 * phrase. Going to 7.0, the text is rewritten word by word and then checked against the 7.0
 * grammar; what does not pass travels whole as the phrase. Going back, the phrase is folded into
 * the 5.5.1 text where that form has room for it, and the forward conversion is run again to
 * recognise phrases it made itself. Calendar names are translated by the helpers of Gedcom7Terms.
 */
#include "exchange/Gedcom7Dates.h"

#include "exchange/Gedcom7Terms.h"

#include <QRegularExpression>
#include <QStringList>

namespace kl::gedcom7 {

namespace {

// Matches a whole word only, so "1/2/1900" is not taken for a dual year.
const QRegularExpression& dualYear()
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})/(\\d{1,2})$"));
    return re;
}

// The year a dual year ends in: "1652/53" -> 1653, "1699/00" -> 1700.
QString laterYear(const QRegularExpressionMatch& m)
{
    // The tail replaces as many final digits as it has: "1652/3" has base 10, so 1650 + 3 = 1653.
    // A result not after the first year moves on by one base, as 1600 does to 1700 for "1699/00".
    const int first = m.captured(1).toInt();
    const QString tail = m.captured(2);
    int base = 1;
    for (int i = 0; i < tail.size(); ++i)
        base *= 10;
    int later = first - first % base + tail.toInt();
    if (later <= first)
        later += base;
    return QString::number(later);
}

// One list serves the month codes of all the calendars. The comparison is exact, so words must
// already be in upper case.
bool isMonth(QStringView w)
{
    static const QStringList kMonths = {
        QStringLiteral("JAN"),  QStringLiteral("FEB"),  QStringLiteral("MAR"),  QStringLiteral("APR"),  QStringLiteral("MAY"),
        QStringLiteral("JUN"),  QStringLiteral("JUL"),  QStringLiteral("AUG"),  QStringLiteral("SEP"),  QStringLiteral("OCT"),
        QStringLiteral("NOV"),  QStringLiteral("DEC"),  QStringLiteral("TSH"),  QStringLiteral("CSH"),  QStringLiteral("KSL"),
        QStringLiteral("TVT"),  QStringLiteral("SHV"),  QStringLiteral("ADR"),  QStringLiteral("ADS"),  QStringLiteral("NSN"),
        QStringLiteral("IYR"),  QStringLiteral("SVN"),  QStringLiteral("TMZ"),  QStringLiteral("AAV"),  QStringLiteral("ELL"),
        QStringLiteral("VEND"), QStringLiteral("BRUM"), QStringLiteral("FRIM"), QStringLiteral("NIVO"), QStringLiteral("PLUV"),
        QStringLiteral("VENT"), QStringLiteral("GERM"), QStringLiteral("FLOR"), QStringLiteral("PRAI"), QStringLiteral("MESS"),
        QStringLiteral("THER"), QStringLiteral("FRUC"), QStringLiteral("COMP")};
    return kMonths.contains(w.toString());
}

bool isNumber(QStringView w, int maxDigits)
{
    if (w.isEmpty() || w.size() > maxDigits)
        return false;
    // isDigit() also accepts digits of other scripts; the code limit leaves only ASCII ones.
    for (QChar c : w)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

// "[calendar] [[day] month] year [BCE]", the words from `at` on.
bool isDate(const QStringList& w, qsizetype at, qsizetype end)
{
    // `end` is exclusive. "JULIAN 5 MAR 1700 BCE" starts as 0..5 and shrinks to 1..4, leaving
    // three words for day, month and year. A keyword with nothing after it leaves no words and is
    // refused.
    if (at < end && (w[at] == u"GREGORIAN" || w[at] == u"JULIAN" || w[at] == u"HEBREW" || w[at] == u"FRENCH_R"))
        ++at;
    if (at < end && w[end - 1] == u"BCE")
        --end;
    const qsizetype n = end - at;
    if (n == 1)
        return isNumber(w[at], 9);
    if (n == 2)
        return isMonth(w[at]) && isNumber(w[at + 1], 9);
    if (n == 3)
        return isNumber(w[at], 2) && isMonth(w[at + 1]) && isNumber(w[at + 2], 9);
    return false;
}

} // namespace

// Checks form only, and expects single blanks and upper case. An empty value is valid, so callers
// that need a date must test for that themselves.
bool isGedcom7DateValue(QStringView value)
{
    if (value.isEmpty())
        return true;
    const QStringList w = value.toString().split(QLatin1Char(' '));
    // Splitting keeps empty parts, so a doubled, leading or trailing blank shows up here as an
    // empty word.
    if (w.contains(QString()))
        return false;
    const qsizetype n = w.size();
    const QString& first = w.front();
    if (first == u"ABT" || first == u"CAL" || first == u"EST" || first == u"BEF" || first == u"AFT")
        return isDate(w, 1, n);
    if (first == u"BET") {
        const qsizetype mid = w.indexOf(QStringLiteral("AND"));
        // `mid` is -1 without AND and 1 when nothing stands before it; both are refused.
        return mid > 1 && isDate(w, 1, mid) && isDate(w, mid + 1, n);
    }
    if (first == u"FROM" || first == u"TO") {
        const qsizetype mid = first == u"FROM" ? w.indexOf(QStringLiteral("TO")) : -1;
        // A period may be open: "FROM 1900" and "TO 1900" each hold one date after the keyword.
        if (mid < 0)
            return isDate(w, 1, n);
        return mid > 1 && isDate(w, 1, mid) && isDate(w, mid + 1, n);
    }
    return isDate(w, 0, n);
}

// Returns the value and its phrase, both empty for blank input. When the text cannot be expressed
// as a 7.0 value, the value is empty and the phrase holds the trimmed original, so no wording is
// lost.
Date7 dateToGedcom7(QStringView value551)
{
    const QString original = value551.trimmed().toString();
    if (original.isEmpty())
        return {};
    if (original.startsWith(QLatin1Char('(')) && original.endsWith(QLatin1Char(')')))
        return {QString(), original.mid(1, original.size() - 2).trimmed()};
    QString text = original;
    QString phrase;
    if (text.startsWith(QLatin1String("INT "), Qt::CaseInsensitive)) {
        const qsizetype open = text.indexOf(QLatin1Char('('));
        // "INT 1900 (stone)" has its bracket at 9, giving the phrase "stone" and the text "1900".
        // Without a closing bracket the INT stays in the text, fails the check below, and the
        // whole original becomes the phrase.
        if (open > 0 && text.endsWith(QLatin1Char(')'))) {
            phrase = text.mid(open + 1, text.size() - open - 2).trimmed();
            text = text.mid(4, open - 4).trimmed();
        }
    }
    // Calendar escapes, written before each date of a range.
    static const QRegularExpression kEscape(QStringLiteral("@#D[A-Z ]+@"), QRegularExpression::CaseInsensitiveOption);
    bool unknownCalendar = false;
    QString out;
    qsizetype from = 0;
    for (auto it = kEscape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString keyword = calendarKeyword(m.captured());
        // Must be remembered, because an unknown escape is replaced by nothing and the remaining
        // words could pass as a valid date without a calendar.
        unknownCalendar = unknownCalendar || keyword.isEmpty();
        out += text.mid(from, m.capturedStart() - from) + keyword;
        from = m.capturedEnd();
    }
    out += text.mid(from);
    // The grammar check needs single blanks and upper case, which the source text need not have.
    QStringList words = out.simplified().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString& w = words[i];
        if (w == u"B.C." || w == u"BC" || w == u"(B.C.)") {
            // 7.0 has one spelling; another than the one read back ("B.C.")
            // is the file's own, kept as the phrase.
            if (w != u"B.C." && phrase.isEmpty())
                phrase = original;
            w = QStringLiteral("BCE");
        }
        const QRegularExpressionMatch dual = dualYear().match(w);
        if (dual.hasMatch()) {
            w = laterYear(dual);
            // "5 FEB 1699/00" becomes "5 FEB 1700" with the original as phrase, so the double year
            // can be restored. An INT phrase already found is kept instead.
            if (phrase.isEmpty())
                phrase = original;
        }
    }
    const QString value = words.join(QLatin1Char(' '));
    if (unknownCalendar || !isGedcom7DateValue(value))
        return {QString(), original};
    return {value, phrase};
}

// `phraseTaken` tells the caller whether the returned text already carries the phrase; it is false
// when there is none or when it found no place.
QString dateFromGedcom7(QStringView value7, QStringView phrase, bool& phraseTaken)
{
    phraseTaken = false;
    const QString value = value7.trimmed().toString();
    if (!phrase.trimmed().isEmpty()) {
        const QString p = phrase.trimmed().toString();
        if (value.isEmpty()) {
            phraseTaken = true;
            return QLatin1Char('(') + p + QLatin1Char(')');
        }
        // A phrase that is the 5.5.1 form of this very date (a dual year).
        const Date7 again = dateToGedcom7(p);
        // For value "5 FEB 1700" and phrase "5 FEB 1699/00" the forward conversion yields exactly
        // this pair, so the phrase alone is the full 5.5.1 date. Both parts must match, otherwise
        // an unrelated phrase would replace the date.
        if (again.value == value && again.phrase == p) {
            phraseTaken = true;
            return p;
        }
    }
    QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool plain = !words.isEmpty();
    // Words are changed in place. `plain` ends up true only for a non-empty value without a range,
    // period or approximation keyword, since INT takes a single plain date.
    for (QString& w : words) {
        const QString escape = calendarEscape(w);
        if (!escape.isEmpty())
            w = escape;
        else if (w == u"BCE")
            w = QStringLiteral("B.C.");
        else if (w == u"ABT" || w == u"CAL" || w == u"EST" || w == u"BEF" || w == u"AFT" || w == u"BET" || w == u"FROM"
                 || w == u"TO")
            plain = false;
    }
    QString out = words.join(QLatin1Char(' '));
    // The check uses `value`, not `out`, which may already hold 5.5.1 escapes and "B.C.". "1900"
    // with "stone" gives "INT 1900 (stone)", which dateToGedcom7 splits back into the same pair.
    if (!phrase.trimmed().isEmpty() && plain && isGedcom7DateValue(value)) {
        phraseTaken = true;
        out = QStringLiteral("INT ") + out + QStringLiteral(" (") + phrase.trimmed().toString() + QLatin1Char(')');
    }
    return out;
}

} // namespace kl::gedcom7
