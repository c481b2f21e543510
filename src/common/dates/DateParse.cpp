#include "common/dates/DateParse.h"

#include "common/MainState.h"
#include "common/dates/CalendarDate.h"
#include "common/dates/TDateStruct.h"
#include "common/dates/TcxDateEditM.h"

#include <QVarLengthArray>

namespace kl {

std::optional<int> parseDateInt(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL || value < -2147483648LL)
        return std::nullopt;
    return static_cast<int>(value);
}

namespace {

// Text with every run of blanks shortened to one blank.
QString squeezeBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool lastBlank = false;
    for (const QChar c : text) {
        const bool blank = c == QLatin1Char(' ');
        if (blank && lastBlank)
            continue;
        out.append(c);
        lastBlank = blank;
    }
    return out;
}

// Maximal runs of characters other than the separator and the blank.
QVarLengthArray<QStringView, 8> splitWords(QStringView s, QChar separator)
{
    QVarLengthArray<QStringView, 8> words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        const bool delim = i == s.size() || s[i] == separator || s[i] == QLatin1Char(' ');
        if (delim) {
            if (start >= 0) {
                words.append(s.mid(start, i - start));
                start = -1;
            }
        } else if (start < 0) {
            start = i;
        }
    }
    return words;
}

// Where the Julian marker stands, or -1. The markers are looked for in this
// order, each case-exact, and one counts only outside a word:
// neither preceded nor followed by a letter ("12.05.1900ст", "1900 JC",
// "JC 1900"); the "ст" of "августа" or of "Рождество" is no marker.
qsizetype julianMarkerAt(const QString& s)
{
    static const QString kMarkers[] = {QStringLiteral("JC"), QString::fromUtf8("ст"), QString::fromUtf8("СТ"),
                                       QStringLiteral("jc")};
    for (const QString& marker : kMarkers) {
        for (qsizetype p = s.indexOf(marker); p >= 0; p = s.indexOf(marker, p + 1)) {
            const qsizetype after = p + marker.size();
            const bool startsWord = p == 0 || !s[p - 1].isLetter();
            const bool endsWord = after == s.size() || !s[after].isLetter();
            if (startsWord && endsWord)
                return p;
        }
    }
    return -1;
}

// The text without the Russian year suffix "г", "г." or "года" after a number,
// joined to it or after a blank ("1900г.", "12.05.1900 года").
QString withoutYearSuffix(const QString& s)
{
    static const QString kSuffixes[] = {QString::fromUtf8("года"), QString::fromUtf8("г."), QString::fromUtf8("г")};
    for (const QString& suffix : kSuffixes) {
        if (!s.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        QString rest = s.left(s.size() - suffix.size());
        if (rest.endsWith(QLatin1Char(' ')))
            rest.chop(1);
        if (!rest.isEmpty() && rest.back().isDigit() && rest.back().unicode() < 128)
            return rest;
    }
    return s;
}

} // namespace

bool ParseDateText(TDateStruct& rec, int dateFormat)
{
    if (rec.TypedText.isEmpty())
        return false;
    rec.TYPE_D1 = rec.D1 = rec.M1 = rec.Y1 = -1;
    rec.TYPE_D2 = rec.D2 = rec.M2 = rec.Y2 = -1;
    rec.DATE_STR = rec.TypedText;

    QString s = squeezeBlanks(rec.TypedText);

    // A Julian marker after the date makes it Julian; what follows it is dropped.
    rec.STYLE_ID = 0;
    if (const qsizetype p = julianMarkerAt(s); p >= 0) {
        rec.STYLE_ID = 1;
        s = s.left(p);
    }
    // Blanks around the date carry no meaning ("1900 " is the year 1900).
    s = withoutYearSuffix(s.trimmed());

    QChar separator = QLatin1Char('.');
    if (dateFormat == 1 || dateFormat == 4 || dateFormat == 7)
        separator = QLatin1Char('-');
    else if (dateFormat == 2 || dateFormat == 5 || dateFormat == 8)
        separator = QLatin1Char('/');

    const auto words = splitWords(s, separator);
    if (words.size() == 3) {
        int di = 0, mi = 1, yi = 2;
        if (dateFormat >= 3 && dateFormat <= 5) {
            di = 2;
            yi = 0;
        } else if (dateFormat >= 6 && dateFormat <= 8) {
            di = 1;
            mi = 0;
        }
        // Three words are a date only when they name a day of the calendar;
        // anything else ("весной 1900 года", "45.13.1900") stays free text.
        const auto day = parseDateInt(words[di]);
        const auto month = parseDateInt(words[mi]);
        const auto year = parseDateInt(words[yi]);
        if (day && month && year && isCalendarDate(*year, *month, *day, rec.STYLE_ID)) {
            rec.D1 = *day;
            rec.M1 = *month;
            rec.Y1 = *year;
            rec.TYPE_ID = 1;
            rec.TYPE_D1 = 1;
        }
    } else if (words.size() == 1) {
        if (s.size() == 4) {
            if (const auto y = parseDateInt(s)) {
                rec.Y1 = *y;
                rec.TYPE_ID = 1;
                rec.TYPE_D1 = 1;
            }
        } else {
            s.remove(QLatin1Char(' '));
            if (s.size() == 9) {
                const auto years = splitWords(s, QLatin1Char('-'));
                if (years.size() == 2) {
                    rec.TYPE_ID = 3;
                    rec.TYPE_D1 = 1;
                    rec.TYPE_D2 = 1;
                    const auto y1 = parseDateInt(years[0]);
                    const auto y2 = parseDateInt(years[1]);
                    rec.Y1 = y1 && y2 ? *y1 : -1;
                    rec.Y2 = y1 && y2 ? *y2 : -1;
                }
            }
        }
    }
    return false;
}

bool ParseDateText(TDateStruct& rec)
{
    return ParseDateText(rec, mainState().fDateFormat);
}

void editTextToDate(TDateStruct& rec, bool fieldHasText, int dateFormat, quint16& year, quint16& month,
                    quint16& day)
{
    year = month = day = 0;
    if (!rec.TypedText.isEmpty())
        ParseDateText(rec, dateFormat);
    else if (!fieldHasText)
        return;
    year = static_cast<quint16>(rec.Y1);
    month = static_cast<quint16>(rec.M1);
    day = static_cast<quint16>(rec.D1);
    if (rec.Y1 == -1 || rec.Y1 < 1000)
        year = 0;
    if (month > 12)
        month = 0;
    if (day > 31)
        day = 0;
}

void EditTextToDate(TcxDateEditM& edit, quint16& year, quint16& month, quint16& day)
{
    editTextToDate(edit.DateRec, !edit.text().isEmpty(), mainState().fDateFormat, year, month, day);
}

} // namespace kl
