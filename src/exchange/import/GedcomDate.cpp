#include "exchange/import/GedcomDate.h"

#include "common/dates/DateArithmetic.h"
#include "common/dates/DateParse.h"
#include "common/dates/DualYear.h"

#include <QStringList>

namespace kl::gedcom {

namespace {

bool allDigits(const QString& w)
{
    if (w.isEmpty())
        return false;
    for (const QChar c : w)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

struct Part {
    int d = -1;
    int m = -1;
    int y = -1;
    int words = 0;
    bool valid = false; // a word count the grammar reads
    bool whole = false; // every word read
    QString yearText;   // a dual year as written ("1652/53"), else empty
};

Part readPart(const QStringList& words, int from, int to)
{
    Part p;
    const int count = to - from;
    p.words = count;
    auto w = [&](int k) { return words.value(from + k); };
    auto year = [&](const QString& word) {
        p.y = ParseGedcomYear(word);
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
        p.m = ParseGedcomMonth(w(0));
        year(w(1));
        p.valid = true;
        p.whole = p.m >= 0 && p.y >= 0;
    } else if (count == 3) {
        p.d = ParseGedcomDay(w(0));
        p.m = ParseGedcomMonth(w(1));
        year(w(2));
        p.valid = true;
        p.whole = p.d >= 0 && p.m >= 0 && p.y >= 0;
    }
    return p;
}

QString two(int v)
{
    return v < 0 ? QStringLiteral("?") : QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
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
    QString yy = p.yearText.isEmpty() ? four(p.y) : p.yearText;
    if (julian && p.words == 3 && p.d >= 0 && p.m >= 0 && p.y >= 0) {
        const DayMonthYear g = JulianToGregorian(p.d, p.m, p.y);
        auto both = [](const QString& first, const QString& second) {
            return first == second ? first : first + QLatin1Char('(') + second + QLatin1Char(')');
        };
        if (julianMode == 0) {
            dd = both(two(g.day), dd);
            mm = both(two(g.month), mm);
            yy = both(p.yearText.isEmpty() ? four(g.year) : p.yearText, yy);
        } else if (julianMode == 1) {
            dd = both(dd, two(g.day));
            mm = both(mm, two(g.month));
            yy = both(yy, p.yearText.isEmpty() ? four(g.year) : p.yearText);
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

int lastIndexOfWord(const QStringList& words, const QString& word, int from)
{
    for (int i = static_cast<int>(words.size()) - 1; i >= from; --i)
        if (words[i].compare(word, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

int ParseGedcomDay(const QString& word)
{
    if (!allDigits(word) || word.size() > 2)
        return -1;
    const int v = word.toInt();
    return v <= 31 ? v : -1;
}

int ParseGedcomMonth(const QString& word)
{
    const int m = monthOfWord(word);
    return m > 0 ? m : -1;
}

int ParseGedcomYear(const QString& word)
{
    if (!allDigits(word) || word.size() > 4)
        return -1;
    return word.toInt();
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
    QString text = value.simplified();
    const QString trimmedValue = text;
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        // A date phrase: the words are the date.
        r.TYPE_D1 = 1;
        r.DATE_STR = text.mid(1, text.size() - 2).trimmed();
        return r;
    }
    if (text.contains(QLatin1String("@#DJULIAN@"), Qt::CaseInsensitive)) {
        r.STYLE_ID = 1;
        text.remove(QLatin1String("@#DJULIAN@"), Qt::CaseInsensitive);
    }
    text.remove(QLatin1String("@#DGREGORIAN@"), Qt::CaseInsensitive);
    const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int n = static_cast<int>(w.size());
    // Other programs write the qualifier as an abbreviation with its full
    // stop ("ABT. 1956", "BEF. 1881"): the same word.
    QString first = w.value(0).toUpper();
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
    if (first == QLatin1String("BEF"))
        single(3, words.before, 1);
    else if (first == QLatin1String("AFT"))
        single(4, words.after, 1);
    else if (first == QLatin1String("BET")) {
        const int andAt = lastIndexOfWord(w, QStringLiteral("AND"), 1);
        if (andAt < 0) {
            whole = false;
            r.TYPE_ID = 2;
            r.TYPE_D1 = 1;
            r.TYPE_D2 = 1;
        } else {
            twoDates(2, words.between, words.and_, 1, andAt, andAt + 1);
        }
    } else if (first == QLatin1String("FROM")) {
        const int toAt = lastIndexOfWord(w, QStringLiteral("TO"), 1);
        if (toAt > 0 && toAt < n - 1) {
            twoDates(3, words.start, words.end, 1, toAt, toAt + 1);
        } else {
            single(1, words.start, 1);
            r.TYPE_ID = 3;
        }
    } else if (first == QLatin1String("TO")) {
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
    } else if (first == QLatin1String("ABT"))
        single(2, words.about, 1);
    else if (first == QLatin1String("CAL"))
        single(6, words.calculated, 1);
    else if (first == QLatin1String("EST"))
        single(5, words.presumably, 1);
    else
        single(1, QString(), 0);
    // A value the parts cannot hold whole (a word not read: "1076 OR 1088",
    // "ON BEF 969", another calendar, a day "1-3") keeps its own words, as
    // a phrase does, and none of its parts: a part alone would make it
    // definite.
    if (!whole || (r.D1 < 0 && r.M1 < 0 && r.Y1 < 0 && r.D2 < 0 && r.M2 < 0 && r.Y2 < 0)) {
        r.D1 = r.M1 = r.Y1 = r.D2 = r.M2 = r.Y2 = -1;
        r.DATE_STR = trimmedValue;
        if (keptAsText)
            *keptAsText = !trimmedValue.isEmpty();
    }
    return r;
}

} // namespace kl::gedcom
