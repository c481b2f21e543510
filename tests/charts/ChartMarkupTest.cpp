// A received project holds markup in every column, numbers, dates and flags
// included: no chart page and no web-page export shows it as markup.
#include "ChartFixture.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/butterfly/ButterflyChart.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/export/HtmlExport.h"
#include "common/utils/OutputFolder.h"
#include "support/MarkedProject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// Every page, script and drawing under `folder`, by its path.
QHash<QString, QString> textFiles(const QString& folder)
{
    QHash<QString, QString> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString ext = QFileInfo(path).suffix().toLower();
        if (ext != QLatin1String("html") && ext != QLatin1String("htm") && ext != QLatin1String("js")
            && ext != QLatin1String("svg") && ext != QLatin1String("xml") && ext != QLatin1String("css"))
            continue;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(path, QString::fromUtf8(f.readAll()));
    }
    return out;
}

QString bodyOfPage(const QStringList& pageLines)
{
    const QString all = pageLines.join(QStringLiteral("\r\n"));
    const qsizetype from = all.indexOf(QLatin1String("<body"));
    const qsizetype to = all.lastIndexOf(QLatin1String("</body>"));
    return from < 0 || to < 0 ? QString() : all.mid(from, to + 7 - from);
}

} // namespace

class ChartMarkupTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        ids = MarkedProject(conn()).build();
    }
    void TearDown() override
    {
        ChartTest::TearDown();
        removeOutputRunFolder();
    }
    // Draws the chart of `kind` around Ivan into a folder of its own and
    // returns the folder.
    QString draw(int kind)
    {
        tab.Folder = tempDir->file(QStringLiteral("tab%1").arg(kind));
        QDir().mkpath(tab.Folder);
        tab.TreeType = kind;
        tab.PersID = ids.ivan;
        if (kind == 4) {
            ctx.templ = TemplateRow::loadFan(master, 1);
            tab.TemplID = 1;
            FanChart fan(ctx);
            fan.BuildFanChart();
            fan.RenderFanChart(1);
        } else if (kind == 5) {
            ctx.templ = TemplateRow::load(master, 76);
            tab.TemplID = 76;
            tab.PartnerMode = 2;
            tab.PartnerID = -1;
            ButterflyChart butterfly(ctx);
            butterfly.BuildButterfly();
            butterfly.LayoutTreeT5();
            butterfly.RenderButterfly(76);
        } else {
            ctx.templ = TemplateRow::load(master, 76);
            tab.TemplID = 76;
            build(ids.ivan, kind);
            chart->RenderPedigree(76);
        }
        return tab.Folder;
    }

    MarkedProject::Ids ids;
};

TEST_F(ChartMarkupTest, NoChartKindShowsMarkupFromAnyColumn)
{
    // Drawn whole, and with every card folded into an attribute that the
    // page's script unfolds: the unfolded cards are checked as the browser
    // would build them.
    for (const bool folded : {false, true}) {
        ctx.foldCardsFrom = folded ? 1 : kFoldCardsFrom;
        for (int kind = 0; kind <= 5; ++kind) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (folded ? " folded" : ""));
            const QHash<QString, QString> files = textFiles(draw(kind));
            ASSERT_FALSE(files.isEmpty());
            bool shown = false;
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                const QString page = folded ? unfoldCards(it.value()) : it.value();
                EXPECT_EQ(MarkedProject::elementsIn(page), QStringList()) << it.key().toStdString();
                shown = shown || page.contains(MarkedProject::escapedStart());
            }
            // The cards do show the marked names, as text.
            EXPECT_TRUE(shown);
        }
    }
}

TEST_F(ChartMarkupTest, WebPageExportsShowNoMarkupFromAnyColumn)
{
    draw(3);
    const QString out = tempDir->file(QStringLiteral("out"));
    QDir().mkpath(out);
    InteractiveHtmlJob j;
    j.fileName = QDir(out).filePath(QStringLiteral("family.html"));
    j.pageLines = chart->PageLines;
    j.bodyHtml = bodyOfPage(chart->PageLines);
    j.imagesDir = QDir(tab.Folder).filePath(QStringLiteral("images"));
    j.packageFile = chartPackageFile(binDir(), QStringLiteral("EN"));
    j.screenClass = QStringLiteral("MEDIUM");
    j.project = &conn();
    ASSERT_EQ(exportInteractiveHtml(j), HtmlExportOutcome::Done);
    exportPlainHtml(QDir(out).filePath(QStringLiteral("plain.html")), chart->PageLines, bodyOfPage(chart->PageLines),
                    QDir(tab.Folder).filePath(QStringLiteral("images")));

    const QHash<QString, QString> files = textFiles(out);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_EQ(MarkedProject::elementsIn(it.value()), QStringList()) << it.key().toStdString();
    // Every person's page and both chart pages show the marked values as text.
    for (const int p : {ids.father, ids.ivan, ids.anna, ids.petr, ids.olga}) {
        const QString page = QDir(out).filePath(QStringLiteral("family.html_files/person_%1.html").arg(p));
        ASSERT_TRUE(files.contains(page)) << page.toStdString();
        EXPECT_TRUE(files.value(page).contains(MarkedProject::escapedStart())) << page.toStdString();
    }
    EXPECT_TRUE(files.value(j.fileName).contains(MarkedProject::escapedStart()));
    EXPECT_TRUE(files.value(QDir(out).filePath(QStringLiteral("plain.html"))).contains(MarkedProject::escapedStart()));
}

} // namespace kl::test
