/*
 * Lists the coming birthdays in one table that starts today and runs on into next year. The
 * query's persons are split into those whose day is still to come this year and those whose day
 * has passed; both lists are sorted by month and day and written one after the other, the second
 * with next year's dates. listedDay is used for the split and again for the rows, so a birthday on
 * 29 February is treated alike in both places. A stop request during the rows discards the report.
 */
#include "reports/builders/registers/BirthdayReport.h"

#include "common/dates/DateArithmetic.h"
#include "platform/db/Connection.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"

#include <QLocale>

#include <algorithm>

namespace kl {

namespace {

struct Birthday {
    QString name;
    QString dateText;
    bool living = false;
    int d = 0, m = 0, y = 0;
};

// The ages are matched exactly: 50 and 55 are marked, 51 and 65 are not.
bool isJubilee(int age)
{
    static const int kAges[] = {18, 25, 50, 55, 60, 70, 75, 80, 90, 100};
    return std::find(std::begin(kAges), std::end(kAges), age) != std::end(kAges);
}

// The birthday in `year`: 29 February falls on 28 February of a common year.
QDate listedDay(const Birthday& b, int year)
{
    // For 29 February this gives 28 February 2025 but 29 February 2024. Other impossible dates,
    // such as 31 April, are passed on unchanged and yield an invalid QDate, which the caller tests
    // for.
    const int day = b.m == 2 && b.d == 29 && !QDate::isLeapYear(year) ? 28 : b.d;
    return QDate(year, b.m, day);
}

// The calendar difference from `from` to `to` in years, months and days, a
// day borrow counting the days of `from`'s month.
void difference(const QDate& from, const QDate& to, int& years, int& months, int& days)
{
    // `to` must not lie before `from`, since the caller casts the results to unsigned. From 20
    // November 2024 to 5 February 2025 the raw parts are 1, -9 and -15. November's 30 days make
    // the days 15 and the months -10, then twelve months make the months 2 and the years 0: two
    // months and fifteen days.
    years = to.year() - from.year();
    months = to.month() - from.month();
    days = to.day() - from.day();
    if (days < 0) {
        days += from.daysInMonth();
        --months;
    }
    // This has to follow the day borrow, which can itself push the months from 0 to -1.
    if (months < 0) {
        months += 12;
        --years;
    }
}

} // namespace

QString CreateBirthdayReport(const ReportContext& context, const ReportRequest& request, ReportSections& sections)
{
    const ReportKind& kind = *findReportKind(QStringLiteral("PERS_BIRTHDAY"));
    ReportFile file(context, QString::fromLatin1(kind.prefix));
    beginReport(file, kind, request, sections, context.text(kind.title));
    file.line(QStringLiteral("<br>"));
    // Read once, so that the heading, the split into two lists and the time left all refer to the
    // same day.
    const QDate today = context.now().date();
    file.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + context.text(LocRes::sToday) + QLatin1Char(' ')
              + h(QLocale::system().toString(today, QLocale::LongFormat)) + QStringLiteral("</H3>"));
    file.line(QStringLiteral("<H3 ALIGN=\"LEFT\">") + context.text(LocRes::sUpcomBirthdays) + QStringLiteral(":</H3>"));

    ReportQuery q(*context.project,
                  QStringLiteral("SELECT P.PERS_ID, P.DISPLAY_NAME, P.IS_LIFE, D.D1, D.M1, D.Y1, D.DATE_STR FROM PERS AS P "
                                 "INNER JOIN DATES AS D ON P.BIRTH_DATE_ID = D.DATE_ID WHERE ")
                      + (context.BirthdayShowAll ? QString() : QStringLiteral("P.IS_LIFE <> 0 AND "))
                      + QStringLiteral("D.TYPE_ID = 1 AND D.D1 > 0 AND D.M1 > 0 AND D.Y1 > 0 AND D.M1 <= 12 "
                                       "AND D.D1 <= 31 ORDER BY P.PERS_ID"));
    std::vector<Birthday> thisYear, nextYear;
    for (q.run(); q.hasRow(); q.next()) {
        Birthday b{q.text("DISPLAY_NAME"), q.text("DATE_STR"), q.boolean("IS_LIFE"), q.integer("D1"), q.integer("M1"),
                   q.integer("Y1")};
        // A birthday that falls today belongs to this year's list. With today at 10 March 2025, 10
        // March and 1 April go to `thisYear`, while 5 March goes to `nextYear` and is shown for
        // 2026.
        const QDate inThisYear = listedDay(b, today.year());
        if (!inThisYear.isValid())
            continue; // a day its month does not have
        (inThisYear >= today ? thisYear : nextYear).push_back(b);
    }
    // Compares the stored day, so 29 February comes after 28 February even when both are listed on
    // the 28th. The year plays no part, and the stable sort keeps persons with the same day in
    // PERS_ID order.
    auto byDay = [](const Birthday& a, const Birthday& b) { return a.m != b.m ? a.m < b.m : a.d < b.d; };
    std::stable_sort(thisYear.begin(), thisYear.end(), byDay);
    std::stable_sort(nextYear.begin(), nextYear.end(), byDay);

    file.line(QStringLiteral("<table class=\"st1\" border=\"0\" width=\"100%\">"));
    file.line(QStringLiteral("<tr><th>№</th><th>") + context.text(LocRes::sBirthDate) + QStringLiteral("</th>")
              + QStringLiteral("<th>") + context.text(LocRes::sPersonName) + QStringLiteral("</th>")
              + QStringLiteral("<th>") + context.text(LocRes::sAge) + QStringLiteral("</th>") + QStringLiteral("<th>")
              + context.text(LocRes::sOstalos) + QStringLiteral("</th>") + QStringLiteral("</tr>"));
    int number = 0;
    bool markWritten = false;
    const int total = static_cast<int>(thisYear.size() + nextYear.size());
    // The list's index is also the number of years to add: 0 for this year's list, 1 for next
    // year's. The row number runs on across both.
    for (int list = 0; list < 2; ++list) {
        const int year = today.year() + list;
        for (const Birthday& b : list == 0 ? thisYear : nextYear) {
            if (context.stopped(number, total))
                return file.discard();
            ++number;
            const QDate day = listedDay(b, year);
            QString left;
            // On the day itself the cell for the time left stays empty.
            if (day != today) {
                int years = 0, months = 0, days = 0;
                difference(today, day, years, months, days);
                left = ageText(static_cast<quint16>(days), static_cast<quint16>(months), static_cast<quint16>(years),
                               true, context.langCode);
            }
            // The age reached on the listed birthday, not today's age: someone born in 1975 whose
            // next birthday is in 2026 is shown with 51.
            const int age = year - b.y;
            file.line(QStringLiteral("<tr>"));
            file.line(QStringLiteral("    <td class=\"st2\" align=\"center\">") + QString::number(number)
                      + QStringLiteral("</td>"));
            file.line(QStringLiteral("    <td class=\"st2\" align=\"center\">") + h(b.dateText) + QStringLiteral("</td>"));
            file.line(QStringLiteral("    <td class=\"st2\">") + h(b.name) + QStringLiteral("</td>"));
            // Tested before the jubilee, so a person who is not living gets the "would have
            // turned" wording even at a round age. Such persons are in the query's result just
            // when BirthdayShowAll is set.
            if (!b.living) {
                file.line(QStringLiteral("    <td class=\"st2\" align=\"center\">") + QString::number(age)
                          + QStringLiteral("<br>") + context.text(LocRes::sBirthdayWouldHaveTurned)
                          + QStringLiteral("</td>"));
            } else if (isJubilee(age)) {
                // The picture file is written at the first jubilee and shared by the later ones; a
                // report without jubilees does not get the file.
                if (!markWritten) {
                    writeReportBytes(context, QStringLiteral("birthday-32.png"), context.picture(BuiltInPicture::Birthday));
                    markWritten = true;
                }
                file.line(QStringLiteral("    <td class=\"st2\" align=\"center\" bgcolor=\"#fbe5d5\">") + QString::number(age)
                          + QStringLiteral("<br><img src=\"birthday-32.png\" height=\"32\" width=\"32\" border=\"0\" "
                                           "alt=\"\" title=\"")
                          + h(context.text(LocRes::sBirthdayJubilee)) + QStringLiteral("\"></td>"));
            } else {
                file.line(QStringLiteral("    <td class=\"st2\" align=\"center\">") + QString::number(age)
                          + QStringLiteral("</td>"));
            }
            file.line(QStringLiteral("    <td class=\"st2\">") + left + QStringLiteral("</td>"));
            file.line(QStringLiteral("</tr>"));
        }
    }
    file.line(QStringLiteral("</table>"));
    return file.finish();
}

} // namespace kl
