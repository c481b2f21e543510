// The chart window's own page on trees of heavy pedigree collapse: every
// ancestor of the root stands on one of his generations' rows, judged from
// the cards' places on the page and the project's lines alone.
#include "ChartFixture.h"
#include "ChartPageEval.h"
#include "PageAncestorRows.h"

#include "charts/window/TfmTree.h"
#include "platform/settings/Registry.h"
#include "support/CollapseTree.h"
#include "support/RoyalTree.h"
#include "support/Wait.h"
#include "support/web/WebStandIn.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class AncestorRowsPageTest : public ChartTest {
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
    // The page the window shows for `root` in `kind`, once it has loaded;
    // the window's picture saved as `shot` when one is named.
    QString windowPage(int root, int kind, const QString& shot = {})
    {
        window = std::make_unique<TfmTree>();
        EXPECT_TRUE(window->start(root, kind));
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(pumpUntil([this] { return window->current() && window->current()->pageLoaded; }, 120000));
        QFile f(QDir(window->current()->data.Folder).filePath(QStringLiteral("output_1.html")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(f.readAll());
        if (!shot.isEmpty()) {
            // The window opens at the root: its picture shows the root's card.
            const QString rootInView =
                QStringLiteral("(function () { var e = document.getElementById('N%1'); if (!e) return false;"
                               " var r = e.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;"
                               " return x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight; })()")
                    .arg(root);
            EXPECT_TRUE(pumpUntil([&] { return evalInChart(*window, rootInView).toBool(); })) << "the root in view";
            const QString folder = binDir() + QStringLiteral("../screenshots");
            QDir().mkpath(folder);
            EXPECT_TRUE(windowShowingChart(*window).save(folder + QLatin1Char('/') + shot));
        }
        window->close();
        window.reset();
        return page;
    }
    // Every kind that draws ancestors, on the window's page.
    QStringList offRowsOfEveryKind(int root, const char* tree)
    {
        QStringList faults;
        for (const int kind : {0, 1, 2, 3}) {
            const QString shot = kind == 0 ? QStringLiteral("chart-window-rows-%1.png").arg(QString::fromLatin1(tree)) : QString();
            const AncestorRows r = ancestorRowsOnPage(conn(), windowPage(root, kind, shot), root);
            EXPECT_GT(r.drawn, 0) << tree << " kind " << kind;
            EXPECT_EQ(r.drawn, r.ancestors) << tree << " kind " << kind << ": every ancestor drawn";
            if (!r.offRows.isEmpty())
                faults << QStringLiteral("%1 kind %2: %3 of %4 ancestors off their generations' rows, on %5 rows")
                              .arg(QString::fromLatin1(tree)).arg(kind).arg(r.offRows.size()).arg(r.drawn).arg(r.rows);
            for (const QString& f : r.offRows.mid(0, 5))
                faults << QStringLiteral("%1 kind %2: %3").arg(QString::fromLatin1(tree)).arg(kind).arg(f);
        }
        return faults;
    }

    std::unique_ptr<TfmTree> window;
};

// A royal-shaped tree (44 generations of a few houses marrying among
// themselves) and a collapse-heavy one (cousins, double cousins, an uncle
// and his niece, over ten generations).
TEST_F(AncestorRowsPageTest, GeneratedTreesKeepEveryAncestorOnItsGenerationsRows)
{
    struct Case {
        const char* name;
        std::function<int(db::Connection&)> make;
    };
    const Case cases[] = {
        {"royal", [](db::Connection& c) { return appendRoyalTree(c, RoyalTreeShape{44, 4, 11}).root; }},
        {"collapse", [](db::Connection& c) { return appendCollapseTree(c, CollapseTreeShape{10, 24, 5}).root; }},
    };
    for (const Case& c : cases) {
        const int root = c.make(conn());
        const QStringList faults = offRowsOfEveryKind(root, c.name);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// Gramps' example tree, at its person with the most ancestors.
TEST_F(AncestorRowsPageTest, ExampleTreeKeepsEveryAncestorOnItsGenerationsRows)
{
    if (exampleTreeGedcom().isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no GEDCOM file";
    ASSERT_TRUE(importExampleTree());
    TdmMain::connectTo(dm->ADOConnectionM, master.path());
    int root = 0;
    size_t most = 0;
    db::Statement st(conn(), QStringLiteral("SELECT PERS_ID FROM PERS"));
    while (st.step()) {
        const int id = static_cast<int>(st.int64(0));
        if (const size_t n = static_cast<size_t>(ancestorGenerations(conn(), id).size()); n > most) {
            most = n;
            root = id;
        }
    }
    ASSERT_GT(most, 20u);
    const QStringList faults = offRowsOfEveryKind(root, "example");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace kl::test
