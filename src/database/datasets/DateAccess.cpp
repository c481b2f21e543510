#include "database/datasets/DateAccess.h"


namespace kl::datasets {

namespace {

DateLookup& lookupSlot()
{
    static DateLookup lookup;
    return lookup;
}

// Julian to Gregorian for a complete Julian date (the calendars agree up to 4 October 1582).
QDate julianToGregorian(int d, int m, int y)
{
    const int a = (14 - m) / 12;
    const int yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    const qint64 jdn = d + (153 * mm + 2) / 5 + 365LL * yy + yy / 4 - 32083;
    if (y < 1582 || (y == 1582 && (m < 10 || (m == 10 && d <= 4))))
        return QDate(y, m, d);
    return QDate::fromJulianDay(jdn);
}

QString& languageSlot()
{
    static QString code = QStringLiteral("EN");
    return code;
}

QString ageLanguageCode()
{
    return languageSlot();
}

bool russian()
{
    const QString lang = ageLanguageCode();
    return lang.compare(QLatin1String("RU"), Qt::CaseInsensitive) == 0
        || lang.compare(QLatin1String("UA"), Qt::CaseInsensitive) == 0;
}

QString unitWord(int n, int unit)
{
    if (russian()) {
        static const char* const words[3][3] = {{"год", "года", "лет"},
                                                {"месяц", "месяца", "месяцев"},
                                                {"день", "дня", "дней"}};
        int form = 2;
        if (n % 100 >= 11 && n % 100 <= 14)
            form = 2;
        else if (n % 10 == 1)
            form = 0;
        else if (n % 10 >= 2 && n % 10 <= 4)
            form = 1;
        return QString::fromUtf8(words[unit][form]);
    }
    static const char* const one[3] = {"year", "month", "day"};
    static const char* const many[3] = {"years", "months", "days"};
    return QString::fromLatin1(n == 1 ? one[unit] : many[unit]);
}

} // namespace

void setAgeLanguage(const QString& code)
{
    languageSlot() = code;
}

void setDateLookup(DateLookup lookup)
{
    lookupSlot() = std::move(lookup);
}

std::optional<DateParts> lookupDate(int dateId)
{
    if (dateId <= 0 || !lookupSlot())
        return std::nullopt;
    return lookupSlot()(dateId);
}

std::optional<QDate> boundDate(const DateParts& p, bool second, bool upper)
{
    const int d = second ? p.d2 : p.d1;
    const int m = second ? p.m2 : p.m1;
    const int y = second ? p.y2 : p.y1;
    if (p.style == 1 && d > 0 && m > 0 && y > 0) {
        const QDate g = julianToGregorian(d, m, y);
        return g.isValid() ? std::optional<QDate>(g) : std::nullopt;
    }
    if (p.style != 0 && p.style != 1)
        return std::nullopt;
    const QDate date(y > 0 ? y : (upper ? 2099 : 1600), m > 0 ? m : (upper ? 12 : 1), d > 0 ? d : (upper ? 31 : 1));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDate> calendarValue(const DateParts& p)
{
    if (p.kind == 1 && p.y1 > 0)
        return boundDate(p, false, false);
    if ((p.kind == 2 || p.kind == 3) && p.y1 > 0 && p.y2 > 0) {
        // The bounds as parts, so that a day 31 of a short month still averages.
        auto parts = [&p](bool second, bool upper, int& d, int& m, int& y) {
            const int pd = second ? p.d2 : p.d1;
            const int pm = second ? p.m2 : p.m1;
            const int py = second ? p.y2 : p.y1;
            if (p.style == 1 && pd > 0 && pm > 0 && py > 0) {
                const QDate g = julianToGregorian(pd, pm, py);
                d = g.day();
                m = g.month();
                y = g.year();
                return;
            }
            d = pd > 0 ? pd : (upper ? 31 : 1);
            m = pm > 0 ? pm : (upper ? 12 : 1);
            y = py > 0 ? py : (upper ? 2099 : 1600);
        };
        int d1, m1, y1, d2, m2, y2;
        parts(false, false, d1, m1, y1);
        parts(true, true, d2, m2, y2);
        const QDate mid((y1 + y2) / 2, (m1 + m2) / 2, (d1 + d2) / 2);
        return mid.isValid() ? std::optional<QDate>(mid) : std::nullopt;
    }
    return std::nullopt;
}

DateSpan dateDifference(const QDate& a, const QDate& b)
{
    const QDate e = a <= b ? a : b;
    const QDate l = a <= b ? b : a;
    DateSpan s;
    s.years = l.year() - e.year();
    if (l.month() < e.month()) {
        s.months = 12;
        --s.years;
    }
    s.months += l.month() - e.month();
    if (l.day() < e.day()) {
        s.days += e.daysInMonth();
        if (s.months == 0) {
            --s.years;
            s.months = 11;
        } else {
            --s.months;
        }
    }
    s.days += l.day() - e.day();
    return s;
}

int yearsSince(int year, int month, int day, const QDate& today)
{
    if (year <= 0)
        return 0;
    const QDate d(year, month >= 1 && month <= 12 ? month : 1, day >= 1 && day <= 31 ? day : 1);
    if (!d.isValid())
        return 0;
    return dateDifference(d, today).years;
}

QString ageText(int days, int months, int years)
{
    if (years > 0)
        return QStringLiteral("%1 %2").arg(years).arg(unitWord(years, 0));
    if (months > 0)
        return QStringLiteral("%1 %2").arg(months).arg(unitWord(months, 1));
    if (days > 0)
        return QStringLiteral("%1 %2").arg(days).arg(unitWord(days, 2));
    return {};
}

} // namespace kl::datasets
