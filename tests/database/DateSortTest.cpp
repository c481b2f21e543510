/*
 * Checks how stored dates are compared and put in order. The fixture writes rows into DATES and
 * returns their keys, which the comparison and the sort take as QVariants, a null one being an
 * empty cell. One test fixes the result for chosen pairs and one holds the day arithmetic against
 * QDate. The other two sort whole lists, in which a key and its date share the same position.
 */
#include "database/datasets/DateSort.h"

#include "support/DmTestProject.h"

#include <QRandomGenerator>

namespace kl::test {

namespace {

class DateSort : public DmTestProject {
protected:
    // Parts left at -1 are unset. The style needs a second statement because addDate is given only
    // the parts and the kind.
    int date(int kind, int y, int m = -1, int d = -1, int y2 = -1, int m2 = -1, int d2 = -1, int style = 0)
    {
        const int id = addDate(y, m, d, kind, y2, m2, d2);
        exec(QStringLiteral("UPDATE DATES SET STYLE_ID = ? WHERE DATE_ID = ?"), {{{}, style}, {{}, id}});
        return id;
    }
};

} // namespace

TEST_F(DateSort, PairwiseRelations)
{
    const int range = date(2, 1900, -1, -1, 1910);
    const int y1905 = date(1, 1905), y1899 = date(1, 1899), y1911 = date(1, 1911);
    const int yearOnly = date(1, 1900), jan2 = date(1, 1900, 1, 2);
    // Style 1 is the Julian calendar: its 25.12.1899 is 6.01.1900 in the Gregorian one, so julian
    // must follow greg despite the earlier written year.
    const int julian = date(1, 1899, 12, 25, -1, -1, -1, 1), greg = date(1, 1900, 1, 1);
    // April has 30 days, so april31 names no day and is expected to tie with 1899; kind0 ties with
    // both 1899 and 1911.
    const int april31 = date(1, 1900, 4, 31), kind0 = date(0, 1900);
    struct Case {
        QVariant a, b;
        int expected;
    };
    // A year inside the range ties with it. A bare year counts from 1 January, so it ties with
    // greg and precedes jan2. Key 424242 has no row and sorts like an empty cell.
    const Case cases[] = {
        {range, y1905, 0},  {range, y1899, 1},     {range, y1911, -1}, {y1905, range, 0},
        {QVariant(), y1905, -1}, {y1905, QVariant(), 1}, {QVariant(), QVariant(), 0}, {424242, y1905, -1},
        {yearOnly, jan2, -1}, {yearOnly, greg, 0}, {julian, greg, 1}, {april31, y1899, 0}, {kind0, y1911, 0},
        {kind0, y1899, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toString().toStdString() + " vs " + c.b.toString().toStdString());
        EXPECT_EQ(datasets::CompareDateIds(c.a, c.b), c.expected);
    }
}

// Days are worked out without QDate, to the same Julian day numbers.
TEST(DateDays, SingleDaysAreQDatesJulianDays)
{
    // The years exercise the leap rule: 1900 is a common year, 2000 a leap year. Day 32 or 30
    // February must give no days.
    for (int y : {1, 2, 3, 4, 99, 100, 400, 1582, 1600, 1700, 1899, 1900, 2000, 2023, 2024, 9999}) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 32; ++d) {
                datasets::DateParts p;
                p.kind = 1;
                p.y1 = y;
                p.m1 = m;
                p.d1 = d;
                const QDate q(y, m, d);
                const std::optional<datasets::DayPair> days = datasets::dateDays(p);
                ASSERT_EQ(days.has_value(), q.isValid()) << y << '-' << m << '-' << d;
                if (days) {
                    ASSERT_EQ(days->first, q.toJulianDay()) << y << '-' << m << '-' << d;
                }
            }
        }
    }
}

// Years whose days lie beyond 32 bits keep their place in the order, before
// and after years of every day's use.
TEST_F(DateSort, FarYearsKeepTheirPlace)
{
    // Nine million years are about 3.29 billion days, past the signed 32-bit limit of
    // 2,147,483,647.
    const int far = date(1, 9000000), farBack = date(1, -9000000), y1900 = date(1, 1900), y1901 = date(1, 1901);
    for (const bool descending : {false, true}) {
        std::vector<int> keys{1, 2, 3, 4, 5};
        datasets::sortKeysByDate(keys, {far, y1901, QVariant(), farBack, y1900}, descending);
        const std::vector<int> ascending{3, 4, 5, 2, 1};
        EXPECT_EQ(keys, descending ? std::vector<int>(ascending.rbegin(), ascending.rend()) : ascending);
    }
}

TEST_F(DateSort, MixedDatesSortToOneOrder)
{
    QRandomGenerator rng(7);
    std::vector<int> keys;
    std::vector<QVariant> dates;
    {
        db::Transaction t(conn());
        for (int i = 0; i < 2000; ++i) {
            const int kind = static_cast<int>(rng.bounded(4));
            QVariant id;
            // Every tenth cell stays null, which makes 200 empty cells among 2000.
            if (i % 10 != 0) {
                const int y = 1800 + static_cast<int>(rng.bounded(200));
                id = kind >= 2 ? date(kind, y, -1, -1, y + static_cast<int>(rng.bounded(5)))
                               : date(kind, y, 1 + static_cast<int>(rng.bounded(12)), 1 + static_cast<int>(rng.bounded(28)));
            }
            keys.push_back(i + 1);
            dates.push_back(id);
        }
        t.commit();
    }
    std::vector<int> once = keys;
    datasets::sortKeysByDate(once, dates, false);
    // Sorting again from the reversed order gives the same answer, for keys
    // as close as a table's and for keys far apart.
    for (const int spread : {1, 1000}) {
        // Ties settled by input position would come out flipped from the reversed lists, so equal
        // results show that the order does not depend on it.
        std::vector<int> k2;
        std::vector<QVariant> d2;
        for (size_t i = keys.size(); i-- > 0;) {
            k2.push_back(keys[i] * spread);
            d2.push_back(dates[i]);
        }
        datasets::sortKeysByDate(k2, d2, false);
        for (int& k : k2)
            k /= spread;
        EXPECT_EQ(once, k2) << spread;
    }
    // Empty cells lead.
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(dates[static_cast<size_t>(once[static_cast<size_t>(i)] - 1)].isNull());
}

} // namespace kl::test
