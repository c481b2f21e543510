#include "exchange/import/ParsedDates.h"

#include <gtest/gtest.h>

#include <vector>

namespace kl::test {

namespace {

using gedcom::ParsedDates;

TDateStruct dateOf(int n, const QString& shown)
{
    TDateStruct d;
    d.STYLE_ID = n % 2;
    d.TYPE_ID = 1 + n % 3;
    d.TYPE_D1 = n % 7;
    d.D1 = n % 31 - 1;
    d.M1 = n % 12;
    d.Y1 = 1000 + n;
    d.TYPE_D2 = (n + 1) % 7;
    d.D2 = (n + 3) % 31;
    d.M2 = (n + 5) % 12 - 1;
    d.Y2 = -n;
    d.DATE_STR = shown;
    return d;
}

} // namespace

// A value is found again by the address of the text it was added with (the
// parser's one shared copy of a repeated value), never by equal words at
// another address.
TEST(ParsedDates, FindsAValueByItsTextsAddressOnly)
{
    const QString added = QStringLiteral("12 MAR 1887").toUpper();
    ParsedDates dates;
    dates.add(added, dateOf(7, QStringLiteral("12.03.1887")), false);
    const QString sharedCopy = added;
    struct Case {
        const char* name;
        QString text;
        bool found;
    } const cases[] = {
        {"the text added", added, true},
        {"a copy sharing its letters", sharedCopy, true},
        {"the same words made anew", QString::fromLatin1("12 MAR 1887"), false},
        {"other words", QStringLiteral("1887"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dates.find(c.text) != nullptr, c.found);
    }
}

// Many values, past every growth of the table: each is found with its own
// numbers and its DATE_STR (words of any script, or none), while the table
// alone holds their texts.
TEST(ParsedDates, HoldsEveryValueAndItsTextPastManyValues)
{
    constexpr int kCount = 5000;
    ParsedDates dates;
    std::vector<const QChar*> addresses;
    std::vector<QString> shown;
    {
        std::vector<QString> texts;
        for (int i = 0; i < kCount; ++i) {
            texts.push_back(QStringLiteral("ABT %1").arg(i));
            shown.push_back(i % 3 == 0 ? QStringLiteral("около %1 г.").arg(i) : i % 3 == 1 ? QString() : texts.back());
            dates.add(texts.back(), dateOf(i, shown.back()), i % 5 == 0);
            addresses.push_back(texts.back().constData());
        }
        ASSERT_EQ(dates.size(), size_t(kCount));
        for (int i = 0; i < kCount; ++i) {
            const ParsedDates::Entry* e = dates.find(texts[size_t(i)]);
            ASSERT_NE(e, nullptr) << i;
            const TDateStruct want = dateOf(i, shown[size_t(i)]);
            const TDateStruct got = e->value();
            EXPECT_EQ(got.STYLE_ID, want.STYLE_ID) << i;
            EXPECT_EQ(got.TYPE_ID, want.TYPE_ID) << i;
            EXPECT_EQ(got.TYPE_D1, want.TYPE_D1) << i;
            EXPECT_EQ(got.D1, want.D1) << i;
            EXPECT_EQ(got.M1, want.M1) << i;
            EXPECT_EQ(got.Y1, want.Y1) << i;
            EXPECT_EQ(got.TYPE_D2, want.TYPE_D2) << i;
            EXPECT_EQ(got.D2, want.D2) << i;
            EXPECT_EQ(got.M2, want.M2) << i;
            EXPECT_EQ(got.Y2, want.Y2) << i;
            EXPECT_EQ(got.DATE_STR, want.DATE_STR) << i;
            EXPECT_EQ(e->storedText.kind(), db::BoundValue::Kind::Text) << i;
            EXPECT_EQ(e->keptAsText, i % 5 == 0) << i;
        }
    }
    // The callers' texts are gone: the table still holds their addresses,
    // so that no new text of the run can be taken for one of them.
    for (int i = 0; i < kCount; ++i) {
        const QString fresh = QStringLiteral("ABT %1").arg(i);
        EXPECT_EQ(dates.find(fresh), nullptr) << i;
        EXPECT_NE(fresh.constData(), addresses[size_t(i)]) << i;
    }
}

} // namespace kl::test
