// The key order of the persons and families lists: every key once, ascending
// or descending, whether the keys lie close together or far apart.
#include "support/DmTestProject.h"

#include "database/lists/ListRows.h"

#include <algorithm>
#include <functional>

using namespace kl;
using kl::test::DmTestProject;

namespace {

class ListKeys : public DmTestProject {};

TEST_F(ListKeys, KeyOrderHoldsEveryKeyOnce)
{
    struct Case {
        const char* name;
        std::vector<int> extraKeys; // persons inserted with these keys after ten in a row
    };
    const Case cases[] = {
        {"close together", {}},
        {"a gap", {40, 41}},
        {"far apart", {1 << 28}},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("DELETE FROM PERS"));
        std::vector<int> expected;
        for (int i = 0; i < 10; ++i)
            expected.push_back(addPerson(QStringLiteral("P%1").arg(i)));
        // One deleted inside the run.
        exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), {{{}, expected[4]}});
        expected.erase(expected.begin() + 4);
        for (int key : c.extraKeys) {
            exec(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, DISPLAY_NAME) VALUES (?, 'M', 'X')"), {{{}, key}});
            expected.push_back(key);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(personKeysSorted(conn(), QString(), false), expected) << c.name;
        EXPECT_EQ(personKeysSorted(conn(), QStringLiteral("PERS_ID"), false), expected) << c.name;
        std::vector<int> descending = expected;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(personKeysSorted(conn(), QStringLiteral("PERS_ID"), true), descending) << c.name;
        // Another column's descending order leaves the key order ascending.
        EXPECT_EQ(personKeysSorted(conn(), QStringLiteral("NO_SUCH_FIELD"), true), expected) << c.name;
    }
    exec(QStringLiteral("DELETE FROM PERS"));
    EXPECT_TRUE(personKeysSorted(conn(), QString(), false).empty());
}

} // namespace
