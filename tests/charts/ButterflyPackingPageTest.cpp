// The butterfly of a couple with a thousand ancestors, as the chart window
// shows it: its columns packed (a drawing of little more than the cards'
// room, no card on another, every card joined to the one it hangs from),
// and the couple in view once the page has drawn its first frame.
#include "ChartFitChecks.h"
#include "ChartFixture.h"
#include "ChartPageEval.h"
#include "PageGeometry.h"

#include "charts/window/TfmTree.h"
#include "platform/settings/Registry.h"
#include "support/CollapseTree.h"
#include "support/RoyalTree.h"
#include "support/Wait.h"
#include "support/web/WebStandIn.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class ButterflyPackingPageTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        WebStandIn::install();
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
    }
    void TearDown() override
    {
        window.reset();
        ChartTest::TearDown();
    }
    std::unique_ptr<TfmTree> window;
};

// Whether a person's card (the link around it) lies wholly in the view.
QString cardInView(int persId)
{
    return QStringLiteral("(function () { var a = document.getElementsByTagName('a');"
                          " for (var i = 0; i < a.length; ++i) {"
                          "  if ((a[i].getAttribute('xlink:href') || a[i].getAttribute('href')) !== 'PERS_%1') continue;"
                          "  var r = a[i].getBoundingClientRect();"
                          "  return r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth"
                          "   && r.bottom <= window.innerHeight; }"
                          " return false; })()")
        .arg(persId);
}

// Royal-shaped trees (a few houses marrying among themselves over 44
// generations) and collapse-heavy ones: the root from one tree and his wife
// from another, so that both sides carry a deep ancestry. Centring every
// card exactly between its parents drew them 17,900 px tall, 94 % and 87 %
// of the drawing empty.
TEST_F(ButterflyPackingPageTest, LargeButterflyIsPackedAndOpensAtTheCouple)
{
    struct Case {
        const char* name;
        std::function<std::pair<int, int>(db::Connection&)> make; // the root and his wife
        double emptyShare;                                       // at most
        double height;                                           // at most, in pixels
    };
    const Case cases[] = {
        {"royal", [](db::Connection& c) {
             const RoyalTree a = appendRoyalTree(c, RoyalTreeShape{44, 4, 11});
             const RoyalTree b = appendRoyalTree(c, RoyalTreeShape{44, 4, 12});
             return std::pair{a.root, b.root};
         }, 0.91, 12000},
        {"collapse", [](db::Connection& c) {
             const CollapseTree a = appendCollapseTree(c, CollapseTreeShape{12, 24, 5});
             const CollapseTree b = appendCollapseTree(c, CollapseTreeShape{12, 24, 6});
             return std::pair{a.root, b.root};
         }, 0.83, 13500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [root, wife] = c.make(conn());
        conn().exec(QStringLiteral("UPDATE PERS SET SEX = 'M' WHERE PERS_ID = ?"), {{{}, root}});
        conn().exec(QStringLiteral("UPDATE PERS SET SEX = 'F' WHERE PERS_ID = ?"), {{{}, wife}});
        conn().exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                    {{{}, root}, {{}, wife}});

        window = std::make_unique<TfmTree>();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(window->start(root, 5));
        ASSERT_TRUE(pumpUntil([this] {
            const ChartTab* t = window->current();
            return t && t->pageLoaded && t->placedSerial == t->loadSerial;
        }, 120000));
        // The couple is in view once the page has drawn.
        ASSERT_TRUE(chartPainted(*window));
        EXPECT_TRUE(evalInChart(*window, cardInView(root)).toBool()) << "the root's card in view";
        EXPECT_TRUE(evalInChart(*window, cardInView(wife)).toBool()) << "the wife's card in view";
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(windowShowingChart(*window).save(
            folder + QStringLiteral("/chart-window-butterfly-%1.png").arg(QString::fromLatin1(c.name))));

        QFile f(QDir(window->current()->data.Folder).filePath(QStringLiteral("output_1.html")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        window->close();
        window.reset();

        const std::vector<page::Box> boxes = page::butterflyCardBoxes(html);
        ASSERT_GT(boxes.size(), 800u) << "a butterfly of many cards";
        double left = boxes.front().x, right = left, top = boxes.front().y, bottom = top, cards = 0;
        for (const page::Box& b : boxes) {
            left = std::min(left, b.x);
            right = std::max(right, b.x + b.w);
            top = std::min(top, b.y);
            bottom = std::max(bottom, b.y + b.h);
            cards += b.w * b.h;
        }
        const double empty = 1 - cards / ((right - left) * (bottom - top));
        EXPECT_LE(empty, c.emptyShare) << boxes.size() << " cards, " << bottom - top << " px tall";
        EXPECT_LE(bottom - top, c.height) << boxes.size() << " cards, " << empty << " of the drawing empty";
        const QStringList faults = butterflyPageFaults(html, -1);
        EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 10).join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace kl::test
