// Every person of Gramps' example tree (KL_EXAMPLE_GED) as the root of a
// butterfly and of a fan chart, read back from the pages: no card on another
// or cut at the drawing's edge, every ancestor and child joined; every fan
// text inside its sector or the centre, dates whole.
#include "ChartFitChecks.h"
#include "ChartFixture.h"

#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "platform/db/Statement.h"
#include "platform/web/BrowserView.h"
#include "support/ExampleTree.h"
#include "support/web/WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class ExampleTreeFitTest : public ChartTest {
public:
    // The example tree as the project of the chart context; false when it is not named.
    bool importExample()
    {
        if (!importExampleTree())
            return false;
        ctx.siteMode = true; // the pages stay in memory
        tab.Scale = 100;
        return true;
    }
    // The page at `path` as the browser draws it, into build/screenshots.
    void screenshot(const QString& path, const QSize& size, const QString& name)
    {
        WebStandIn::install();
        web::BrowserView view;
        view.resize(size);
        view.show();
        view.load(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitLoaded(&view));
        evalScript(&view, QStringLiteral("setScale(%1, %2)").arg(size.width() - 20).arg(size.height() - 20));
        EXPECT_TRUE(waitPainted(&view));
        const QString folder = binDir() + QStringLiteral("../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(view.grab().save(folder + QLatin1Char('/') + name));
    }
    std::vector<int> everyone()
    {
        std::vector<int> ids;
        db::Statement st(conn(), QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID"));
        while (st.step())
            ids.push_back(static_cast<int>(st.int64(0)));
        return ids;
    }
};

TEST_F(ExampleTreeFitTest, EveryButterflyKeepsItsCardsApart)
{
    if (!importExample())
        FAIL() << kNoExampleTree;
    tab.TreeType = 5;
    tab.PartnerMode = 2;
    tab.PartnerID = -1;
    tab.TemplID = ctx.templ.TEMPL_ID;
    ButterflyChart chart(ctx);
    const std::vector<int> persons = everyone();
    ASSERT_GT(persons.size(), 2000u);
    int faulty = 0, withoutPartner = 0;
    int shown = 0; // the root without a partner with the most ancestors
    size_t most = 0;
    for (const int id : persons) {
        tab.PersID = id;
        chart.BuildButterfly();
        chart.LayoutTreeT5();
        chart.RenderButterfly(ctx.templ.TEMPL_ID);
        if (!chart.dxFamsT5.empty() && chart.dxFamsT5.front().person.PERS_ID <= 0) {
            ++withoutPartner;
            if (chart.dxNodesT5.size() > most) {
                most = chart.dxNodesT5.size();
                shown = id;
            }
        }
        const QStringList faults = butterflyPageFaults(chart);
        if (!faults.isEmpty() && ++faulty <= 5)
            ADD_FAILURE() << "person " << id << ": " << faults.mid(0, 4).join(QStringLiteral("; ")).toStdString();
    }
    EXPECT_EQ(faulty, 0) << "of " << persons.size() << " butterflies";
    // The tree has roots whose family names no partner.
    EXPECT_GT(withoutPartner, 10);
    ASSERT_GT(shown, 0);
    ctx.siteMode = false;
    tab.Folder = chartTabFolder(5);
    tab.PersID = shown;
    chart.BuildButterfly();
    chart.LayoutTreeT5();
    chart.RenderButterfly(ctx.templ.TEMPL_ID);
    screenshot(chart.PagePath, QSize(1400, 900), QStringLiteral("example-butterfly-no-partner.png"));
    removeOutputRunFolder();
}

TEST_F(ExampleTreeFitTest, EveryFanKeepsItsTextsInTheirPlaces)
{
    if (!importExample())
        FAIL() << kNoExampleTree;
    tab.TreeType = 4;
    const std::vector<int> persons = everyone();
    ASSERT_GT(persons.size(), 2000u);
    int faulty = 0, deep = 0;
    int shown = 0; // the root with the most ancestors on the fan
    qsizetype most = 0;
    // The chart window's fan template, and the monochrome one in the
    // cellular layout, its rings narrowed at both edges.
    for (const int templ : {1, 76}) {
        if (templ == 76)
            master.exec(QStringLiteral("UPDATE TEMPL_C SET CIRCLE_TYPE = 2 WHERE TEMPL_ID = 76"));
        FanChart fan(ctx);
        for (const int id : persons) {
            tab.PersID = id;
            fan.BuildFanChart();
            fan.RenderFanChart(templ);
            int levels = 0;
            for (const FanNode& n : fan.dxMemData)
                levels = std::max(levels, n.LEVEL);
            deep += levels >= 6;
            const qsizetype known = std::count_if(fan.dxMemData.begin(), fan.dxMemData.end(),
                                                  [](const FanNode& n) { return n.hasPerson(); });
            if (templ == 1 && known > most) {
                most = known;
                shown = id;
            }
            const QStringList faults = fanPageFaults(fan);
            if (!faults.isEmpty() && ++faulty <= 5)
                ADD_FAILURE() << "template " << templ << ", person " << id << ": "
                              << faults.mid(0, 4).join(QStringLiteral("; ")).toStdString();
        }
    }
    EXPECT_EQ(faulty, 0) << "of " << 2 * persons.size() << " fans";
    EXPECT_GT(deep, 100) << "fans of six rings and more";
    ASSERT_GT(shown, 0);
    ctx.siteMode = false;
    tab.Folder = chartTabFolder(4);
    tab.PersID = shown;
    FanChart fan(ctx);
    fan.BuildFanChart();
    fan.RenderFanChart(1);
    screenshot(fan.PagePath, QSize(1400, 1400), QStringLiteral("example-fan.png"));
    removeOutputRunFolder();
}

} // namespace kl::test
