#include "common/dates/DateParse.h"

#include "common/MainState.h"
#include "common/dates/CalendarDate.h"
#include "common/dates/DualYear.h"
#include "common/dates/TDateStruct.h"
#include "common/dates/TcxDateEditM.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <cstring>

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
    // Most dates hold none of the markers' first letters: one pass says so.
    bool any = false;
    for (const QChar c : s)
        if (c == QLatin1Char('J') || c == QLatin1Char('j') || c == QChar(u'с') || c == QChar(u'С')) {
            any = true;
            break;
        }
    if (!any)
        return -1;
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

bool endsWithAsciiDigit(QStringView s)
{
    return !s.isEmpty() && s.back() >= QLatin1Char('0') && s.back() <= QLatin1Char('9');
}

// The Russian and Ukrainian year abbreviations written after a year
// ("1900г.", "1900 года", "1840 р.").
const QString kYearSuffixes[] = {QString::fromUtf8("года"), QString::fromUtf8("году"), QString::fromUtf8("гг."),
                                 QString::fromUtf8("гг"),   QString::fromUtf8("г."),   QString::fromUtf8("г"),
                                 QString::fromUtf8("року"), QString::fromUtf8("році"), QString::fromUtf8("рр."),
                                 QString::fromUtf8("рр"),   QString::fromUtf8("р."),   QString::fromUtf8("р")};

// The words of a text, split at blanks and commas, with the year
// abbreviations after a number dropped, joined to it or not.
QStringList textWords(const QString& s)
{
    QStringList out;
    QStringList split;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == QLatin1Char(' ') || s[i] == QLatin1Char(',')) {
            if (i > start)
                split.append(s.mid(start, i - start));
            start = i + 1;
        }
    for (QString& w : split) {
        // A number neither is nor ends with an abbreviation.
        if (endsWithAsciiDigit(w)) {
            out.append(w);
            continue;
        }
        bool suffix = false;
        for (const QString& sfx : kYearSuffixes) {
            if (w.compare(sfx, Qt::CaseInsensitive) == 0 && !out.isEmpty() && endsWithAsciiDigit(out.back())) {
                suffix = true;
                break;
            }
            if (w.size() > sfx.size() && w.endsWith(sfx, Qt::CaseInsensitive)
                && endsWithAsciiDigit(QStringView(w).chopped(sfx.size()))) {
                w.chop(sfx.size());
                break;
            }
        }
        if (!suffix)
            out.append(w);
    }
    return out;
}

// A word compared with the word lists: lower case, without the full stop of
// an abbreviation ("Abt.") and the parentheses of a composed text ("(about)").
QString wordKey(QStringView w)
{
    QString k = w.toString().toLower();
    if (k.startsWith(QLatin1Char('(')) && k.endsWith(QLatin1Char(')')))
        k = k.mid(1, k.size() - 2);
    if (k.size() > 1 && k.endsWith(QLatin1Char('.')))
        k.chop(1);
    return k;
}

QStringList wordList(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list)
        out << QString::fromUtf8(w);
    return out;
}

// The qualifier a word names, 2 (about) .. 6 (calculated), or 0: GEDCOM's
// words, the program's own words of its three languages and the common
// abbreviations.
int qualifierOfWord(QStringView word)
{
    static const QStringList kWords[] = {
        wordList({"abt", "about", "ca", "circa", "около", "ок", "примерно", "приблизительно", "близько", "біля",
                  "приблизно"}),
        wordList({"bef", "before", "до", "перед"}),
        wordList({"aft", "after", "после", "після"}),
        wordList({"est", "estimated", "probably", "предположительно", "вероятно", "імовірно", "ймовірно"}),
        wordList({"cal", "calc", "calculated", "вычислено", "обчислено"}),
    };
    const QString k = wordKey(word);
    for (int i = 0; i < 5; ++i)
        if (kWords[i].contains(k))
            return i + 2;
    return 0;
}

bool opensRange(QStringView w)
{
    static const QStringList kWords = wordList({"bet", "betw", "between", "между", "між"});
    return kWords.contains(wordKey(w));
}

bool joinsRange(QStringView w)
{
    static const QStringList kWords = wordList({"and", "и", "і", "та", "&"});
    return kWords.contains(wordKey(w));
}

bool opensPeriod(QStringView w)
{
    static const QStringList kWords = wordList({"from", "start", "с", "со", "з", "із", "від", "начало", "початок"});
    return kWords.contains(wordKey(w));
}

bool joinsPeriod(QStringView w)
{
    static const QStringList kWords = wordList({"to", "end", "по", "до", "окончание", "закінчення"});
    return kWords.contains(wordKey(w));
}

// "в 1890 году", "у 1890 році", "in 1890": the preposition before a date
// says nothing of it.
bool isDatePreposition(QStringView w)
{
    static const QStringList kWords = wordList({"в", "во", "у", "in"});
    return kWords.contains(w.toString().toLower());
}

// A decade as Russian, Ukrainian and English users write it ("1890-е",
// "в 1890-х годах", "1890-ті рр.", "the 1890s"): the range of its ten years.
bool readDecade(TDateStruct& rec, const QString& s)
{
    static const QRegularExpression decade(
        QString::fromUtf8("^(?:(?:в|во|у|in|in the|the)\\s+)?([0-9]{3,4})(?:-?(?:е|ые|ых|х|x|ті|тих)|'?s)"
                          "(?:\\s+(?:гг\\.?|годы|годах|годов|рр\\.?|роки|роках|років))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = decade.match(s);
    if (!m.hasMatch())
        return false;
    const int year = m.capturedView(1).toInt();
    if (year % 10 != 0)
        return false;
    rec.TYPE_ID = 2;
    rec.TYPE_D1 = 1;
    rec.TYPE_D2 = 1;
    rec.Y1 = year;
    rec.Y2 = year + 9;
    return true;
}

struct OneDate {
    int d = -1;
    int m = -1;
    int y = -1;
};

// A part written as a number, 0 meaning unknown ("00.05.1900"); "?" is
// unknown too, as the program itself writes an unknown part ("?.05.1900").
std::optional<int> partNumber(QStringView w)
{
    if (w == u"?")
        return -1;
    for (const QChar c : w)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const auto v = parseDateInt(w);
    if (!v)
        return std::nullopt;
    return *v == 0 ? -1 : *v;
}

// The New Style year of a dual year as a user types it ("1652/53",
// "1652/3", "1699/00", "1652/1653"), or -1. The older year has three or four
// digits, so that a day or a month joined to the next part by a slash
// ("01/02/1900") is never taken for one.
int typedDualYear(QStringView w)
{
    const qsizetype slash = w.indexOf(QLatin1Char('/'));
    if (slash < 3 || slash > 4)
        return -1;
    return dualYearOf(w);
}

// The numbers and month words of a date, split at every date separator: the
// format's own and any other ("12/08/1900" in a project that writes dots).
// With `joinDualYears`, a year and the last digits of the next one joined by
// a slash stay one word ("21.01.1652/53", "21/01/1652/53").
using Pieces = QVarLengthArray<QStringView, 8>;

Pieces datePieces(const QStringList& textWords, bool joinDualYears)
{
    auto separates = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-'); };
    Pieces words;
    for (const QString& t : textWords) {
        qsizetype i = 0;
        while (i < t.size()) {
            if (separates(t[i])) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < t.size() && !separates(t[i]))
                ++i;
            if (joinDualYears && i + 1 < t.size() && t[i] == QLatin1Char('/')) {
                qsizetype end = i + 1;
                while (end < t.size() && !separates(t[end]))
                    ++end;
                if (typedDualYear(QStringView(t).mid(start, end - start)) > 0)
                    i = end;
            }
            words.append(QStringView(t).mid(start, i - start));
        }
    }
    return words;
}

// A piece that is a year written as a dual year.
bool isDualPiece(QStringView w)
{
    return w.contains(QLatin1Char('/'));
}

// One date of the calendar's style from its pieces, or none. `shortYear`
// lets a year of one to three digits stand alone (after a qualifier word).
std::optional<OneDate> readDatePieces(const Pieces& words, int dateFormat, int style, bool shortYear)
{
    if (words.isEmpty() || words.size() > 3)
        return std::nullopt;
    int monthAt = -1;
    int monthOf = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (const int m = monthOfWord(words[i])) {
            if (monthAt >= 0)
                return std::nullopt;
            monthAt = i;
            monthOf = m;
        } else if (!isDualPiece(words[i]) && !partNumber(words[i])) {
            return std::nullopt; // an unknown word: free text
        }
    }
    auto num = [&](int i) { return partNumber(words[i]).value_or(-1); };
    // A dual year stands only where the year does.
    int yearAt = -1;
    auto year = [&](int i) {
        yearAt = i;
        return isDualPiece(words[i]) ? typedDualYear(words[i]) : num(i);
    };
    OneDate d;
    if (monthAt < 0) {
        if (words.size() == 1) {
            if (words[0].size() != 4 && !(shortYear && words[0].size() < 4) && !isDualPiece(words[0]))
                return std::nullopt;
            d.y = year(0);
        } else if (words.size() == 3) {
            int di = 0, mi = 1, yi = 2;
            if (dateFormat >= 3 && dateFormat <= 5) {
                di = 2;
                yi = 0;
            } else if (dateFormat >= 6 && dateFormat <= 8) {
                di = 1;
                mi = 0;
            }
            d = {num(di), num(mi), year(yi)};
        } else {
            return std::nullopt;
        }
    } else {
        d.m = monthOf;
        if (words.size() == 1)
            return std::nullopt;
        // The year is the word of three or four digits, or the last one.
        const auto longWord = [&](int i) { return words[i].size() >= 3; };
        if (words.size() == 2) {
            d.y = year(1 - monthAt);
        } else if (monthAt == 0) { // "May 12, 1900"
            d.d = num(1);
            d.y = year(2);
        } else if (monthAt == 1) { // "12 May 1900", "1900-May-12"
            const bool yearFirst = longWord(0) && !longWord(2);
            d.d = num(yearFirst ? 2 : 0);
            d.y = year(yearFirst ? 0 : 2);
        } else {
            return std::nullopt;
        }
    }
    for (int i = 0; i < words.size(); ++i)
        if (i != yearAt && isDualPiece(words[i]))
            return std::nullopt;
    // A year is always known; a day needs its month.
    if (d.y <= 0 || (d.d > 0 && d.m < 0))
        return std::nullopt;
    if (!isCalendarDate(d.y, d.m > 0 ? d.m : 1, d.d > 0 ? d.d : 1, style))
        return std::nullopt;
    return d;
}

// One date from the words of a text. A slash between a year and the last
// digits of the next one makes a dual year only where the text reads as no
// date without it: "1900/01/12" in a year-first format is 12 January 1900.
std::optional<OneDate> readOneDate(const QStringList& textWords, int dateFormat, int style, bool shortYear)
{
    if (auto d = readDatePieces(datePieces(textWords, false), dateFormat, style, shortYear))
        return d;
    for (const QString& t : textWords)
        if (t.contains(QLatin1Char('/')))
            return readDatePieces(datePieces(textWords, true), dateFormat, style, shortYear);
    return std::nullopt;
}

struct QualifiedDate {
    int qualifier = 1;
    OneDate date;
};

// A date with its qualifier word before it ("abt 1850", "около 1850") or,
// as the program's own texts write it, in parentheses after it
// ("1850 (about)").
// Inside a range or period a year may have fewer than four digits.
std::optional<QualifiedDate> readQualifiedDate(QStringList words, int dateFormat, int style, bool shortYear)
{
    QualifiedDate out;
    if (words.size() > 1) {
        if (const int q = qualifierOfWord(words.front())) {
            out.qualifier = q;
            words.removeFirst();
        } else if (words.back().startsWith(QLatin1Char('('))) {
            if (const int q2 = qualifierOfWord(words.back())) {
                out.qualifier = q2;
                words.removeLast();
            }
        }
    }
    const auto d = readOneDate(words, dateFormat, style, shortYear || out.qualifier != 1);
    if (!d)
        return std::nullopt;
    out.date = *d;
    return out;
}

// "between A and B", "from A to B" and their Russian and Ukrainian forms.
bool readTwoDates(TDateStruct& rec, const QStringList& words, int dateFormat)
{
    if (words.size() < 4)
        return false;
    const bool range = opensRange(words.front());
    if (!range && !opensPeriod(words.front()))
        return false;
    for (int j = 2; j < words.size() - 1; ++j) {
        if (!(range ? joinsRange(words[j]) : joinsPeriod(words[j])))
            continue;
        const auto a = readQualifiedDate(words.mid(1, j - 1), dateFormat, rec.STYLE_ID, true);
        const auto b = readQualifiedDate(words.mid(j + 1), dateFormat, rec.STYLE_ID, true);
        if (!a || !b)
            continue;
        rec.TYPE_ID = range ? 2 : 3;
        rec.TYPE_D1 = a->qualifier;
        rec.D1 = a->date.d;
        rec.M1 = a->date.m;
        rec.Y1 = a->date.y;
        rec.TYPE_D2 = b->qualifier;
        rec.D2 = b->date.d;
        rec.M2 = b->date.m;
        rec.Y2 = b->date.y;
        return true;
    }
    return false;
}

// "1900-1910": a period of two years written as one word, where the dash is
// not the format's separator.
bool readYearPeriod(TDateStruct& rec, QString s, QChar separator)
{
    if (splitWords(s, separator).size() != 1)
        return false;
    s.remove(QLatin1Char(' '));
    if (s.size() != 9)
        return false;
    const auto years = splitWords(s, QLatin1Char('-'));
    if (years.size() != 2)
        return false;
    rec.TYPE_ID = 3;
    rec.TYPE_D1 = 1;
    rec.TYPE_D2 = 1;
    const auto y1 = parseDateInt(years[0]);
    const auto y2 = parseDateInt(years[1]);
    rec.Y1 = y1 && y2 ? *y1 : -1;
    rec.Y2 = y1 && y2 ? *y2 : -1;
    return true;
}

// "1652/53-1660": a period of years one of which is a dual year, read where
// "1900-1910" is (the dash is not the format's separator).
bool readDualYearPeriod(TDateStruct& rec, QStringView s, QChar separator)
{
    const qsizetype dash = s.indexOf(QLatin1Char('-'));
    if (separator == QLatin1Char('-') || dash < 0 || s.indexOf(QLatin1Char('-'), dash + 1) >= 0)
        return false;
    int years[2] = {-1, -1};
    bool dual = false;
    const QStringView parts[2] = {s.left(dash), s.mid(dash + 1)};
    for (int i = 0; i < 2; ++i) {
        if (parts[i].contains(QLatin1Char('/'))) {
            years[i] = typedDualYear(parts[i]);
            dual = true;
        } else if (parts[i].size() == 4) {
            years[i] = partNumber(parts[i]).value_or(-1);
        }
        if (years[i] <= 0)
            return false;
    }
    if (!dual)
        return false;
    rec.TYPE_ID = 3;
    rec.TYPE_D1 = 1;
    rec.TYPE_D2 = 1;
    rec.Y1 = years[0];
    rec.Y2 = years[1];
    return true;
}

} // namespace

int monthOfWord(QStringView word)
{
    // English in full and as GEDCOM abbreviates, Russian and Ukrainian in
    // the nominative (the month lists) and the genitive ("12 мая 1900").
    static const char* const kMonths[12][7] = {
        {"january", "jan", "январь", "января", "січень", "січня", nullptr},
        {"february", "feb", "февраль", "февраля", "лютий", "лютого", nullptr},
        {"march", "mar", "март", "марта", "березень", "березня", nullptr},
        {"april", "apr", "апрель", "апреля", "квітень", "квітня", nullptr},
        {"may", "май", "мая", "травень", "травня", nullptr, nullptr},
        {"june", "jun", "июнь", "июня", "червень", "червня", nullptr},
        {"july", "jul", "июль", "июля", "липень", "липня", nullptr},
        {"august", "aug", "август", "августа", "серпень", "серпня", nullptr},
        {"september", "sep", "sept", "сентябрь", "сентября", "вересень", "вересня"},
        {"october", "oct", "октябрь", "октября", "жовтень", "жовтня", nullptr},
        {"november", "nov", "ноябрь", "ноября", "листопад", "листопада", nullptr},
        {"december", "dec", "декабрь", "декабря", "грудень", "грудня", nullptr},
    };
    static const auto kKeys = [] {
        QHash<QString, int> keys;
        for (int m = 0; m < 12; ++m)
            for (const char* w : kMonths[m])
                if (w)
                    keys.insert(QString::fromUtf8(w), m + 1);
        return keys;
    }();
    // Most words read are numbers: they name no month and need no lookup.
    if (word.isEmpty() || word.size() > 12 || (word[0] >= QLatin1Char('0') && word[0] <= QLatin1Char('9')))
        return 0;
    if (word.size() == 3 && word[0].unicode() < 0x80 && word[1].unicode() < 0x80 && word[2].unicode() < 0x80) {
        // The months as GEDCOM writes them, the words most often read: of
        // three ASCII letters, only these are in the table.
        static const char kShort[] = "janfebmaraprmayjunjulaugsepoctnovdec";
        char lower[3];
        for (int i = 0; i < 3; ++i) {
            const char c = static_cast<char>(word[i].unicode());
            lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        for (int m = 0; m < 12; ++m)
            if (std::memcmp(kShort + 3 * m, lower, 3) == 0)
                return m + 1;
        return 0;
    }
    return kKeys.value(word.toString().toLower(), 0);
}

// A dual year ("21.01.1652/53", "1741/42": a year and the next one, by its
// last digits or in full) counts as the later year wherever a year is read;
// the text stays as typed.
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
    s = s.trimmed();

    QChar separator = QLatin1Char('.');
    if (dateFormat == 1 || dateFormat == 4 || dateFormat == 7)
        separator = QLatin1Char('-');
    else if (dateFormat == 2 || dateFormat == 5 || dateFormat == 8)
        separator = QLatin1Char('/');
    if (readYearPeriod(rec, s, separator) || readDualYearPeriod(rec, s, separator) || readDecade(rec, s))
        return false;
    // A year before the era written with its sign ("-900", the year 900 BC):
    // four characters read as one number, whatever the format's separator.
    if (s.size() == 4 && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+'))) {
        if (const auto year = parseDateInt(s); year && *year != 0) {
            rec.TYPE_ID = 1;
            rec.TYPE_D1 = 1;
            rec.Y1 = *year;
            return false;
        }
    }

    QStringList words = textWords(s);
    if (words.size() > 1 && isDatePreposition(words.front()) && endsWithAsciiDigit(words.back()))
        words.removeFirst();
    if (words.isEmpty() || words.size() > 12 || readTwoDates(rec, words, dateFormat))
        return false;
    if (const auto one = readQualifiedDate(words, dateFormat, rec.STYLE_ID, false)) {
        rec.TYPE_ID = 1;
        rec.TYPE_D1 = one->qualifier;
        rec.D1 = one->date.d;
        rec.M1 = one->date.m;
        rec.Y1 = one->date.y;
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
