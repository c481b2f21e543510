#include "common/dates/DateCache.h"

#include <gtest/gtest.h>

#include <map>

using namespace kl;

namespace {

TDateNode node(int id, int year)
{
    return TDateNode{id, 0, 1, 1, 1, 1, year, -1, -1, -1, -1};
}

// Keys of every size a project file may hold: counted ones from 1, key 0, a
// negative one and keys far beyond the others; the cache answers for each
// exactly as a map would, through changes, removals and replaced texts.
TEST(DateCache, AnswersLikeAMapForKeysOfEverySize)
{
    DateCache cache;
    std::map<int, std::pair<TDateNode, QString>> expected;
    auto put = [&](int id, int year, const QString& text) {
        cache.upsert(node(id, year), text);
        expected[id] = {node(id, year), text};
    };
    for (int id = 1; id <= 10000; ++id)
        put(id, 1800 + id % 200, QStringLiteral("date %1").arg(id));
    put(0, 1700, QStringLiteral("zero"));
    put(-5, 1701, QStringLiteral("negative"));
    put(2147483647, 1702, QString::fromUtf8("последний"));
    put(20000000, 1703, QString());
    put(12345, 1704, QStringLiteral("just past the others"));

    cache.remove(5);
    expected.erase(5);
    cache.remove(2147483647);
    expected.erase(2147483647);
    cache.remove(777777); // never held
    cache.setText(7, QString::fromUtf8("около 1807"));
    expected[7].second = QString::fromUtf8("около 1807");
    cache.setText(999999, QStringLiteral("nothing to change"));
    cache.upsert(node(8, 1900)); // numbers only: the text stays
    expected[8].first = node(8, 1900);
    put(5, 1905, QStringLiteral("back again"));

    EXPECT_EQ(cache.size(), expected.size());
    for (int id : {-5, 0, 1, 5, 7, 8, 4096, 4097, 10000, 12345, 20000000}) {
        SCOPED_TRACE(id);
        ASSERT_NE(cache.find(id), nullptr);
        EXPECT_EQ(*cache.find(id), expected[id].first);
        EXPECT_EQ(cache.text(id), expected[id].second);
    }
    for (int id : {-1, 10001, 777777, 2147483647, -2147483647 - 1}) {
        EXPECT_FALSE(cache.contains(id)) << id;
        EXPECT_TRUE(cache.text(id).isEmpty()) << id;
    }
    std::size_t seen = 0;
    cache.forEach([&](const TDateNode& n, const QString& text) {
        ++seen;
        ASSERT_TRUE(expected.count(n.DATE_ID)) << n.DATE_ID;
        EXPECT_EQ(n, expected[n.DATE_ID].first);
        EXPECT_EQ(text, expected[n.DATE_ID].second);
    });
    EXPECT_EQ(seen, expected.size());

    cache.clear();
    EXPECT_TRUE(cache.empty());
    EXPECT_FALSE(cache.contains(1));
}

} // namespace
