#include "exchange/import/GedcomDate.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include "common/dates/DateArithmetic.h"
#include "common/dates/DateParse.h"
#include "common/dates/DualYear.h"
#include "common/dates/EraYear.h"

#include <QRegularExpression>
#include <QStringView>
#include <QVarLengthArray>

namespace kl::gedcom {

namespace {

// A date value is read a word at a time, as views into its text: a large
// file has hundreds of thousands of them.
using Words = QVarLengthArray<QStringView, 8>;

// The words between the spaces.
Words wordsOf(QStringView text)
{
    Words out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == QLatin1Char(' ')) {
            if (i > start)
                out.append(text.mid(start, i - start));
            start = i + 1;
        }
    return out;
}

bool allDigits(QStringView w)
{
    if (w.isEmpty())
        return false;
    for (const QChar c : w)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int dayOf(QStringView word)
{
    if (!allDigits(word) || word.size() > 2)
        return -1;
    const int v = word.toInt();
    return v <= 31 ? v : -1;
}

int monthOf(QStringView word)
{
    const int m = monthOfWord(word);
    return m > 0 ? m : -1;
}

int yearOf(QStringView word)
{
    if (!allDigits(word) || word.size() > 4)
        return -1;
    return word.toInt();
}

// The text with its blanks simplified (QString::simplified()): the text
// itself, not a copy, when they are already.
QString simplifiedText(const QString& s)
{
    bool blankBefore = true; // the start counts as one
    for (const QChar c : s) {
        const bool blank = c.isSpace();
        if (blank && (blankBefore || c != QLatin1Char(' ')))
            return s.simplified();
        blankBefore = blank;
    }
    return blankBefore && !s.isEmpty() ? s.simplified() : s;
}

// Whether the word in upper case is `upper` (ASCII capitals).
bool upperIs(QStringView word, QLatin1String upper)
{
    for (const QChar c : word)
        if (c.unicode() >= 0x80) // a letter beyond ASCII may turn into one, or two
            return word.toString().toUpper() == upper;
    if (word.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != char16_t(upper[i].unicode()))
            return false;
    }
    return true;
}

struct Part {
    int d = -1;
    int m = -1;
    int y = -1;
    int words = 0;
    bool valid = false; // a word count the grammar reads
    bool whole = false; // every word read
    QStringView yearText; // a dual year as written ("1652/53"), else empty
    QStringView era; // the era word of a year before 1 as written ("BC", "B.C."), else empty
};

Part readPart(const Words& words, int from, int to)
{
    Part p;
    // A year before 1 ("560 BC") is held with its sign, as a typed "-560"
    // is; 1 BC stays text, since -1 stands for an unknown year.
    if (to - from >= 2 && isEraWord(words.value(to - 1))) {
        p = readPart(words, from, to - 1);
        p.era = words.value(to - 1);
        p.words = to - from - 1;
        if (!p.yearText.isEmpty() || p.y <= 1)
            p.whole = false;
        p.y = p.y > 1 ? -p.y : -1;
        return p;
    }
    const int count = to - from;
    p.words = count;
    auto w = [&](int k) { return words.value(from + k); };
    auto year = [&](QStringView word) {
        p.y = yearOf(word);
        if (p.y < 0) {
            // Old Style and New Style: the later year counts.
            p.y = dualYearOf(word);
            if (p.y >= 0)
                p.yearText = word;
        }
    };
    if (count == 1) {
        year(w(0));
        p.valid = true;
        p.whole = p.y >= 0;
    } else if (count == 2) {
        p.m = monthOf(w(0));
        year(w(1));
        p.valid = true;
        p.whole = p.m >= 0 && p.y >= 0;
    } else if (count == 3) {
        p.d = dayOf(w(0));
        p.m = monthOf(w(1));
        year(w(2));
        p.valid = true;
        p.whole = p.d >= 0 && p.m >= 0 && p.y >= 0;
    }
    return p;
}

QString two(int v)
{
    if (v < 0)
        return QStringLiteral("?");
    if (v < 100) {
        const QChar digits[2] = {QChar(u'0' + v / 10), QChar(u'0' + v % 10)};
        return QString(digits, 2);
    }
    return QString::number(v);
}

// A year as written: 570, not 0570.
QString four(int v)
{
    return v < 0 ? QStringLiteral("?") : QString::number(v);
}

// Text of one date; empty when it has none. `suffix` carries the Julian
// suffix on to the following dates of the value.
QString partText(const Part& p, bool julian, int dateFormat, int julianMode, const DateWords& words, QString& suffix)
{
    if (!p.valid)
        return {};
    const QString sep = dateSeparator(dateFormat);
    QString dd = two(p.d);
    QString mm = two(p.m);
    QString yy = p.yearText.isEmpty() ? four(p.y) : p.yearText.toString();
    if (!p.era.isEmpty()) {
        // The era word after the whole date, a word of its own in any format.
        Part plain = p;
        plain.era = {};
        plain.y = -p.y;
        const QString t = partText(plain, julian, dateFormat, julianMode, words, suffix);
        return t.isEmpty() ? t : t + QLatin1Char(' ') + p.era.toString();
    }
    if (julian && p.words == 3 && p.d >= 0 && p.m >= 0 && p.y >= 0) {
        const DayMonthYear g = JulianToGregorian(p.d, p.m, p.y);
        auto both = [](const QString& first, const QString& second) {
            return first == second ? first : first + QLatin1Char('(') + second + QLatin1Char(')');
        };
        if (julianMode == 0) {
            dd = both(two(g.day), dd);
            mm = both(two(g.month), mm);
            yy = both(p.yearText.isEmpty() ? four(g.year) : p.yearText.toString(), yy);
        } else if (julianMode == 1) {
            dd = both(dd, two(g.day));
            mm = both(mm, two(g.month));
            yy = both(yy, p.yearText.isEmpty() ? four(g.year) : p.yearText.toString());
        } else if (julianMode == 2) {
            suffix = words.julianSuffix;
        }
    }
    if (p.words == 1)
        return yy;
    if (sep.isEmpty())
        return {};
    const int order = dateFormat / 3;
    if (p.words == 2) {
        if (order == 0)
            return QStringLiteral("?") + sep + mm + sep + yy;
        if (order == 1)
            return yy + sep + mm + sep + QStringLiteral("?");
        return mm + sep + QStringLiteral("?") + sep + yy;
    }
    if (order == 0)
        return dd + sep + mm + sep + yy + suffix;
    if (order == 1)
        return yy + sep + mm + sep + dd + suffix;
    return mm + sep + dd + sep + yy + suffix;
}

// A value in words of another language than GEDCOM's (a letter outside
// ASCII) that the program's own date reading reads whole: its date, the
// value as its text.
std::optional<TDateStruct> typedDate(const QString& value, int dateFormat)
{
    if (value.contains(QLatin1Char('@')) || std::none_of(value.begin(), value.end(), [](QChar c) { return c.unicode() >= 0x80 && c.isLetter(); }))
        return std::nullopt;
    TDateStruct t;
    t.TypedText = value;
    ParseDateText(t, dateFormat);
    const bool first = t.Y1 > 0;
    const bool second = t.Y2 > 0;
    const bool read = t.TYPE_ID == 1 ? first && t.TYPE_D1 >= 1 : (t.TYPE_ID == 2 || t.TYPE_ID == 3) && first && second;
    if (!read)
        return std::nullopt;
    t.DATE_STR = value;
    t.TypedText.clear();
    return t;
}

// "BET 1700 AND @#DJULIAN@ 1750", "FROM @#DJULIAN@ 1700 TO 1750": the two
// ends of a range or period in calendars of their own.
bool mixesCalendars(const QString& text)
{
    static thread_local const QRegularExpression twoEnds(QStringLiteral("^(?:BET|FROM) (.*) (?:AND|TO) (.*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = twoEnds.match(text);
    if (!m.hasMatch())
        return false;
    const auto julian = [](const QString& end) { return end.contains(QLatin1String("@#DJULIAN@"), Qt::CaseInsensitive); };
    return julian(m.captured(1)) != julian(m.captured(2));
}

int lastIndexOfWord(const Words& words, QLatin1String word, int from)
{
    for (int i = static_cast<int>(words.size()) - 1; i >= from; --i)
        if (words[i].compare(word, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

KeptDateReason keptDateReason(const QString& value, QString* word)
{
    bool number = false;
    for (const QChar c : value)
        number = number || c.isDigit();
    if (!number)
        return KeptDateReason::NoNumber;
    static const QRegularExpression dash(QStringLiteral("\\d\\s*[-\u2012\u2013\u2014]\\s*\\d"));
    if (dash.match(value).hasMatch())
        return KeptDateReason::Range;
    static const char* const kKeywords[] = {"BEF", "AFT", "BET", "AND", "FROM", "TO", "ABT", "CAL", "EST", "INT"};
    static const QRegularExpression wordRun(QStringLiteral("[^\\s,;]+"));
    for (auto it = wordRun.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringView w = m.capturedView();
        if (w.size() > 1 && w.endsWith(QLatin1Char('.')))
            w.chop(1);
        bool letter = false;
        for (const QChar c : w)
            letter = letter || c.isLetter();
        if (!letter || monthOf(w) > 0 || isEraWord(m.capturedView()) || dualYearOf(w) >= 0
            || w.compare(QLatin1String("@#DJULIAN@"), Qt::CaseInsensitive) == 0
            || w.compare(QLatin1String("@#DGREGORIAN@"), Qt::CaseInsensitive) == 0)
            continue;
        bool keyword = false;
        for (const char* k : kKeywords)
            keyword = keyword || upperIs(w, QLatin1String(k));
        if (keyword)
            continue;
        if (word)
            *word = m.captured();
        return KeptDateReason::Word;
    }
    return KeptDateReason::Order;
}

int ParseGedcomDay(const QString& word)
{
    return dayOf(word);
}

int ParseGedcomMonth(const QString& word)
{
    return monthOf(word);
}

int ParseGedcomYear(const QString& word)
{
    return yearOf(word);
}

TDateStruct parseGedcomDate(const QString& value, int dateFormat, int julianMode, const DateWords& words, bool* keptAsText)
{
    if (keptAsText)
        *keptAsText = false;
    TDateStruct r;
    r.STYLE_ID = 0;
    r.TYPE_ID = 1;
    r.TYPE_D1 = -1;
    r.TYPE_D2 = -1;
    r.D1 = r.M1 = r.Y1 = r.D2 = r.M2 = r.Y2 = -1;
    QString text = simplifiedText(value);
    const QString trimmedValue = text;
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        // A date phrase: the words are the date.
        r.TYPE_D1 = 1;
        r.DATE_STR = text.mid(1, text.size() - 2).trimmed();
        return r;
    }
    // An interpreted date, "INT 5 JAN 1901 (as the census gives it)": the
    // date with its words, the phrase after it in the text.
    if (text.size() > 4 && upperIs(QStringView(text).left(4), QLatin1String("INT ")) && text.endsWith(QLatin1Char(')'))) {
        const qsizetype open = text.indexOf(QLatin1Char('('));
        if (open > 4) {
            bool innerKept = false;
            TDateStruct inner = parseGedcomDate(text.mid(4, open - 4), dateFormat, julianMode, words, &innerKept);
            if (!innerKept && inner.TYPE_ID == 1 && inner.Y1 != -1) {
                inner.DATE_STR += QStringLiteral(" (") + text.mid(open + 1, text.size() - open - 2).trimmed() + QLatin1Char(')');
                return inner;
            }
        }
        if (keptAsText)
            *keptAsText = true;
        r.TYPE_D1 = 1;
        r.DATE_STR = trimmedValue;
        return r;
    }
    if (text.contains(QLatin1Char('@'))) {
        // A range or period of which one end alone is Julian has no one
        // calendar for both: it keeps its words.
        if (mixesCalendars(text)) {
            if (keptAsText)
                *keptAsText = true;
            r.TYPE_D1 = 1;
            r.DATE_STR = trimmedValue;
            return r;
        }
        if (text.contains(QLatin1String("@#DJULIAN@"), Qt::CaseInsensitive)) {
            r.STYLE_ID = 1;
            text.remove(QLatin1String("@#DJULIAN@"), Qt::CaseInsensitive);
        }
        text.remove(QLatin1String("@#DGREGORIAN@"), Qt::CaseInsensitive);
    }
    const Words w = wordsOf(text);
    const int n = static_cast<int>(w.size());
    // Other programs write the qualifier as an abbreviation with its full
    // stop ("ABT. 1956", "BEF. 1881"): the same word.
    QStringView first = w.value(0);
    if (first.size() > 1 && first.endsWith(QLatin1Char('.')))
        first.chop(1);
    const bool julian = r.STYLE_ID == 1;
    QString suffix;
    // Every date of the value read whole; a value of which a word is not
    // read is kept as its text.
    bool whole = true;
    auto single = [&](int qualifier, const QString& word, int from) {
        r.TYPE_ID = 1;
        r.TYPE_D1 = qualifier;
        const Part p = readPart(w, from, n);
        whole = whole && p.whole;
        r.D1 = p.d;
        r.M1 = p.m;
        r.Y1 = p.y;
        const QString t = partText(p, julian, dateFormat, julianMode, words, suffix);
        if (!t.isEmpty())
            r.DATE_STR = word.isEmpty() ? t : word + QLatin1Char(' ') + t;
    };
    auto twoDates = [&](int kind, const QString& w1, const QString& w2, int from1, int to1, int from2) {
        r.TYPE_ID = kind;
        r.TYPE_D1 = 1;
        r.TYPE_D2 = 1;
        const Part p1 = readPart(w, from1, to1);
        const Part p2 = readPart(w, from2, n);
        whole = whole && p1.whole && p2.whole;
        r.D1 = p1.d;
        r.M1 = p1.m;
        r.Y1 = p1.y;
        r.D2 = p2.d;
        r.M2 = p2.m;
        r.Y2 = p2.y;
        const QString t1 = partText(p1, julian, dateFormat, julianMode, words, suffix);
        const QString t2 = partText(p2, julian, dateFormat, julianMode, words, suffix);
        QString s = t1.isEmpty() ? QString() : w1 + QLatin1Char(' ') + t1;
        if (!t2.isEmpty())
            s += QLatin1Char(' ') + w2 + QLatin1Char(' ') + t2;
        r.DATE_STR = s;
    };
    if (upperIs(first, QLatin1String("BEF")))
        single(3, words.before, 1);
    else if (upperIs(first, QLatin1String("AFT")))
        single(4, words.after, 1);
    else if (upperIs(first, QLatin1String("BET"))) {
        const int andAt = lastIndexOfWord(w, QLatin1String("AND"), 1);
        if (andAt < 0) {
            whole = false;
            r.TYPE_ID = 2;
            r.TYPE_D1 = 1;
            r.TYPE_D2 = 1;
        } else {
            twoDates(2, words.between, words.and_, 1, andAt, andAt + 1);
        }
    } else if (upperIs(first, QLatin1String("FROM"))) {
        const int toAt = lastIndexOfWord(w, QLatin1String("TO"), 1);
        if (toAt > 0 && toAt < n - 1) {
            twoDates(3, words.start, words.end, 1, toAt, toAt + 1);
        } else {
            single(1, words.start, 1);
            r.TYPE_ID = 3;
        }
    } else if (upperIs(first, QLatin1String("TO"))) {
        r.TYPE_ID = 3;
        r.TYPE_D1 = -1;
        r.TYPE_D2 = 1;
        const Part p = readPart(w, 1, n);
        whole = whole && p.whole;
        r.D2 = p.d;
        r.M2 = p.m;
        r.Y2 = p.y;
        const QString t = partText(p, julian, dateFormat, julianMode, words, suffix);
        if (!t.isEmpty())
            r.DATE_STR = words.end + QLatin1Char(' ') + t;
    } else if (upperIs(first, QLatin1String("ABT")))
        single(2, words.about, 1);
    else if (upperIs(first, QLatin1String("CAL")))
        single(6, words.calculated, 1);
    else if (upperIs(first, QLatin1String("EST")))
        single(5, words.presumably, 1);
    else
        single(1, QString(), 0);
    // A value the parts cannot hold whole (a word not read: "1076 OR 1088",
    // "ON BEF 969", another calendar, a day "1-3") keeps its own words, as
    // a phrase does, and none of its parts: a part alone would make it
    // definite.
    if (!whole || (r.D1 < 0 && r.M1 < 0 && r.Y1 == -1 && r.D2 < 0 && r.M2 < 0 && r.Y2 == -1)) {
        // A date some program wrote in the words of its user's language
        // ("10 березня 1861 р.", "близько 1880") is read as the program's
        // own date field reads them.
        if (std::optional<TDateStruct> typed = typedDate(trimmedValue, dateFormat)) {
            typed->STYLE_ID = r.STYLE_ID == 1 ? 1 : typed->STYLE_ID;
            return *typed;
        }
        r.D1 = r.M1 = r.Y1 = r.D2 = r.M2 = r.Y2 = -1;
        r.DATE_STR = trimmedValue;
        if (keptAsText)
            *keptAsText = !trimmedValue.isEmpty();
    }
    return r;
}

} // namespace kl::gedcom
