#include "platform/text/NumberList.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

using kl::text::NumberList;

namespace {

struct ListCase {
    const char* text;
    std::vector<double> numbers; // read until the first that fails
    char16_t stop;               // what is left at that point (0: nothing)
};

// How SVG writers pack numbers, and where a reader must stop without taking
// anything (a bad number must not swallow the command letter after it).
const ListCase kLists[] = {
    {"1 2,3 -4.5e1", {1, 2, 3, -45}, 0},
    {"1.5.5-.5", {1.5, 0.5, -0.5}, 0},
    {"  , 7 ,, ", {7}, 0},
    {"10L20", {10}, u'L'},
    {"2e", {2}, u'e'},
    {"2e+z", {2}, u'e'},
    {"3E-2x", {0.03}, u'x'},
    {"+4e+1", {40}, 0},
    {"+-1", {}, u'+'},
    {".", {}, u'.'},
    {"-.e1", {}, u'-'},
    {"\u0661\u0662", {}, u'\u0661'}, // digits of another script are not the grammar's
    {"", {}, 0},
};

TEST(NumberListTest, ReadsPackedNumbersAndStopsBeforeWhatIsNoNumber)
{
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        NumberList list(text);
        std::vector<double> got;
        double d = 0;
        while (!list.atEnd() && list.read(&d))
            got.push_back(d);
        EXPECT_EQ(got, c.numbers);
        EXPECT_EQ(list.atEnd(), c.stop == 0);
        EXPECT_EQ(list.peek(), QChar(c.stop));
    }
}

TEST(NumberListTest, PeekAndAdvanceStepOverOneCharacterAfterTheSeparators)
{
    NumberList list(u" , M1 2");
    EXPECT_EQ(list.peek(), QLatin1Char('M'));
    list.advance();
    double x = 0, y = 0;
    ASSERT_TRUE(list.read(&x));
    ASSERT_TRUE(list.read(&y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_TRUE(list.atEnd());
    EXPECT_FALSE(list.read(&x));
    EXPECT_EQ(x, 1); // a failed read leaves the target as it was
}

} // namespace
