/*
 * Composes the display text of a single date or a range, and tells which records hold only free
 * text. dateRecordToText and storedDateText both run compose, which writes the connecting and
 * qualifier words and calls appendOneDate for each date; that chooses part order, separator and
 * Julian marking and sends numbers to appendPart. Everything is appended to one string, so calls
 * must run in reading order.
 */
#include "common/dates/DateText.h"

#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateWords.h"
#include "common/dates/TDateStruct.h"

namespace kl {

namespace {

// Julian marking of the composer: the Julian display modes 0..2, or the
// suffix-everywhere rule of a field's text.
constexpr int kSuffixOnly = -100;

// -1 means unknown and is tested before the sign, so -560 gives "-560" but -1 gives "?". The width
// is a minimum: 7 at width 2 gives "07", while 1900 stays whole.
void appendPart(QString& out, int value, int width)
{
    if (value == -1) {
        out.append(QLatin1Char('?'));
        return;
    }
    if (value < 0) {
        out.append(QLatin1Char('-'));
        value = -value;
    }
    char buf[16];
    int n = 0;
    unsigned v = static_cast<unsigned>(value);
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    for (int i = n; i < width; ++i)
        out.append(QLatin1Char('0'));
    while (n)
        out.append(QLatin1Char(buf[--n]));
}

// A part that differs between the calendars: main value, "(", other value, ")".
void appendPair(QString& out, int shown, int other, int width)
{
    appendPart(out, shown, width);
    if (shown != other) {
        out.append(QLatin1Char('('));
        appendPart(out, other, width);
        out.append(QLatin1Char(')'));
    }
}

// The order of the tests matters: a wholly unknown date and a year alone are written before the
// format is looked at, so they appear even with a format outside 0..8, which otherwise adds
// nothing.
void appendOneDate(QString& out, int style, int d, int m, int y, int format, int julian, const DateWords& words,
                   const QString* freeText)
{
    if (d == -1 && m == -1 && y == -1) {
        if (freeText && !freeText->isEmpty())
            out.append(*freeText);
        else
            out.append(QLatin1Char('?'));
        return;
    }
    const bool isJulian = style == 1;
    if (d == -1 && m == -1) {
        appendPart(out, y, 1);
        if (isJulian && julian == kSuffixOnly)
            out.append(words.julianSuffix);
        return;
    }
    if (format < 0 || format > 8)
        return;
    const QString sep = dateSeparator(format);

    // Each part: its own value, or both calendars' values when marked so.
    int gd = d, gm = m, gy = y;
    const bool pairs = isJulian && (julian == 0 || julian == 1);
    // Mode 0 puts the Gregorian value first, mode 1 the Julian one, and parentheses appear only
    // where the two differ. Julian 10.03.1900 is Gregorian 23.03.1900, so format 0 gives
    // "23(10).03.1900" in mode 0 and "10(23).03.1900" in mode 1.
    if (pairs) {
        const DayMonthYear g = JulianToGregorian(d, m, y);
        gd = g.day;
        gm = g.month;
        gy = g.year;
    }
    auto part = [&](int which) {
        const int jv = which == 0 ? d : which == 1 ? m : y;
        const int gv = which == 0 ? gd : which == 1 ? gm : gy;
        // Years as written: 570, not 0570.
        const int width = which == 2 ? 1 : 2;
        if (!pairs)
            appendPart(out, jv, width);
        else if (julian == 0)
            appendPair(out, gv, jv, width);
        else
            appendPair(out, jv, gv, width);
    };
    // Index 0 is the day, 1 the month, 2 the year. Formats 0..2 keep that order, 3..5 swap the
    // ends, 6..8 swap the first two; format 4 thus writes 1900-03-10.
    int order[3] = {0, 1, 2};
    if (format >= 3 && format <= 5) {
        order[0] = 2;
        order[2] = 0;
    } else if (format >= 6) {
        order[0] = 1;
        order[1] = 0;
    }
    part(order[0]);
    out.append(sep);
    part(order[1]);
    out.append(sep);
    part(order[2]);
    if (isJulian && (julian == 2 || julian == kSuffixOnly))
        out.append(words.julianSuffix);
}

void appendWordBefore(QString& out, int q, int qualifierStyle, const DateWords& words)
{
    const QString& w = words.qualifierWord(q);
    if (qualifierStyle == 1 && !w.isEmpty()) {
        out.append(w);
        out.append(QLatin1Char(' '));
    }
}

void appendWordAfter(QString& out, int q, int qualifierStyle, const DateWords& words)
{
    const QString& w = words.qualifierWord(q);
    if (qualifierStyle == 0 && !w.isEmpty()) {
        out.append(QStringLiteral(" ("));
        out.append(w);
        out.append(QLatin1Char(')'));
    }
}

// A kind other than 1..3 gives an empty string. Both qualifier helpers are called around each date
// because each acts on its own style only: style 1 gives "Between about 1900 and 1910", style 0
// "Between 1900 (about) and 1910".
QString compose(const TDateStruct& r, int format, int julian, int qualifierStyle, const DateWords& words,
                bool freeTextForSingle)
{
    QString out;
    out.reserve(32);
    if (r.TYPE_ID == 1) {
        appendWordBefore(out, r.TYPE_D1, qualifierStyle, words);
        appendOneDate(out, r.STYLE_ID, r.D1, r.M1, r.Y1, format, julian, words,
                      freeTextForSingle ? &r.DATE_STR : nullptr);
        appendWordAfter(out, r.TYPE_D1, qualifierStyle, words);
    } else if (r.TYPE_ID == 2 || r.TYPE_ID == 3) {
        out.append(r.TYPE_ID == 2 ? words.between : words.start);
        out.append(QLatin1Char(' '));
        appendWordBefore(out, r.TYPE_D1, qualifierStyle, words);
        // With no free text passed, an unknown bound becomes "?" and the range keeps its shape:
        // "Between ? and 1910".
        appendOneDate(out, r.STYLE_ID, r.D1, r.M1, r.Y1, format, julian, words, nullptr);
        appendWordAfter(out, r.TYPE_D1, qualifierStyle, words);
        out.append(QLatin1Char(' '));
        out.append(r.TYPE_ID == 2 ? words.and_ : words.end);
        out.append(QLatin1Char(' '));
        appendWordBefore(out, r.TYPE_D2, qualifierStyle, words);
        appendOneDate(out, r.STYLE_ID, r.D2, r.M2, r.Y2, format, julian, words, nullptr);
        appendWordAfter(out, r.TYPE_D2, qualifierStyle, words);
    }
    return out;
}

} // namespace

// The result is a reference, so the empty case needs a static string that outlives the call; the
// other words live only as long as this object.
const QString& DateWords::qualifierWord(int qualifier) const
{
    static const QString kNone;
    switch (qualifier) {
    case 2: return about;
    case 3: return before;
    case 4: return after;
    case 5: return presumably;
    case 6: return calculated;
    default: return kNone;
    }
}

QString dateSeparator(int dateFormat)
{
    if (dateFormat < 0 || dateFormat > 8)
        return {};
    static const QString kSeps[] = {QStringLiteral("."), QStringLiteral("-"), QStringLiteral("/")};
    return kSeps[dateFormat % 3];
}

QString dateRecordToText(const TDateStruct& rec, int dateFormat, int qualifierStyle, const DateWords& words)
{
    return compose(rec, dateFormat, kSuffixOnly, qualifierStyle, words, true);
}

QString storedDateText(const TDateStruct& rec, int dateFormat, int julianMode, int qualifierStyle,
                       const DateWords& words)
{
    return compose(rec, dateFormat, julianMode, qualifierStyle, words, false);
}

void DateRecordToText(const TDateStruct& rec, QString& text)
{
    text = DateRecordToText(rec);
}

QString DateRecordToText(const TDateStruct& rec)
{
    const MainState& st = mainState();
    return dateRecordToText(rec, st.fDateFormat, st.fDateStrFormat, currentDateWords());
}

// Kind 1 ignores the second date. A range needs both dates wholly unknown, so kind 2 with only Y2
// = 1910 gives false.
bool isFreeTextDate(int typeId, int d1, int m1, int y1, int d2, int m2, int y2)
{
    const bool first = d1 == -1 && m1 == -1 && y1 == -1;
    const bool second = d2 == -1 && m2 == -1 && y2 == -1;
    if (typeId == 1)
        return first;
    if (typeId == 2 || typeId == 3)
        return first && second;
    return true;
}

} // namespace kl
