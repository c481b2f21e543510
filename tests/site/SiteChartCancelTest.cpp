// Cancel while the site draws a long chart: it is read inside the page's
// build, not only between pages.
#include "SiteFixture.h"

using namespace kl;

namespace kl::test {

TEST_F(SiteTest, CancelIsReadInsideAButterflyPage)
{
    // The first person's butterfly holds a line of 1,100 fathers.
    const int root = person(QStringLiteral("Root"), "M");
    int child = root;
    for (int k = 0; k < 1100; ++k) {
        const int father = person(QStringLiteral("F%1").arg(k), "M");
        addChild(addFamily(father, QVariant()), child);
        child = father;
    }
    opt.TreeKinds = QStringLiteral("0010");
    opt.ShowPageFam = opt.ShowPageEven = opt.ShowPageDoc = false;
    int steps = 0, stepsAtTheChart = -1;
    progress.step = [&steps] { ++steps; };
    progress.status = [&](const QString& s) {
        if (stepsAtTheChart < 0 && s.startsWith(opt.texts.sBaterfly2))
            stepsAtTheChart = steps;
    };
    // Cancel as soon as the first butterfly page is begun.
    progress.cancelled = [&stepsAtTheChart] { return stepsAtTheChart >= 0; };
    EXPECT_EQ(build(), QStringLiteral("cancelled"));
    ASSERT_GE(stepsAtTheChart, 0);
    // No page was finished after the chart began: the build stopped inside it.
    EXPECT_EQ(steps, stepsAtTheChart);
}

} // namespace kl::test
