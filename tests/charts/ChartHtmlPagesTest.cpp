// The interactive web page of a small chart in a larger project: person
// pages for the chart's persons only, and no link of the export that leads
// to a missing file.
#include "ChartFixture.h"

#include "charts/export/HtmlExport.h"
#include "common/utils/OutputFolder.h"
#include "support/FileBytes.h"
#include "support/Wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// Every address a page names: attributes, the person buttons' scripts and
// the cards' clicks (a card opens "<folder>/person_<id>.html").
QStringList addressesOf(const QString& page, const QString& cardFolder)
{
    static const QRegularExpression attribute(QStringLiteral("(?:xlink:href|href|src)=\"([^\"]*)\""));
    static const QRegularExpression button(QStringLiteral("location\\.href = '([^']*)'"));
    static const QRegularExpression card(QStringLiteral("nodeclick\\((\\d+)\\)"));
    QStringList out;
    for (const QRegularExpression* re : {&attribute, &button}) {
        QRegularExpressionMatchIterator it = re->globalMatch(page);
        while (it.hasNext())
            out << it.next().captured(1);
    }
    QRegularExpressionMatchIterator it = card.globalMatch(page);
    while (it.hasNext())
        out << cardFolder + QStringLiteral("/person_") + it.next().captured(1) + QStringLiteral(".html");
    return out;
}

// Addresses inside the export that lead to no file.
QStringList deadLinks(const QString& folder)
{
    QStringList dead;
    QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QDir here = QFileInfo(file).dir();
        for (QString a : addressesOf(textOf(file), QStringLiteral("family.html_files"))) {
            // Places in the page, outside addresses and the pop-up's address template.
            if (a.isEmpty() || a.startsWith(QLatin1Char('#')) || a.contains(QLatin1Char('\''))
                || a.contains(QLatin1String("://")) || a.startsWith(QLatin1String("mailto:")))
                continue;
            a = QUrl::fromPercentEncoding(a.toUtf8()).section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0);
            if (!QFileInfo::exists(here.filePath(a)))
                dead << QFileInfo(file).fileName() + QStringLiteral(": ") + a;
        }
    }
    return dead;
}

} // namespace

class ChartHtmlPagesTest : public FamilyChartTest {
public:
    void TearDown() override
    {
        FamilyChartTest::TearDown();
        removeOutputRunFolder();
    }
};

// GS's ancestors (a chart of a dozen cards) in a project of a few hundred
// persons, where the chart's persons have relatives outside it.
TEST_F(ChartHtmlPagesTest, PagesForTheChartsPersonsOnlyAndNoDeadLink)
{
    for (int i = 0; i < 300; ++i) {
        const int man = person(QStringLiteral("Other %1").arg(i), "M", 1900 + i % 90);
        addChild(family(man, person(QStringLiteral("Wife %1").arg(i), "F")), person(QStringLiteral("Child %1").arg(i), "F"));
    }
    // A confidential brother of GS: his parents' pages must not name him.
    const int secret = person(QStringLiteral("Secret Brother"), "M", 2003);
    exec(QStringLiteral("UPDATE PERS SET RESN = 1 WHERE PERS_ID = ?"), {{{}, secret}});
    addChild(scalar(QStringLiteral("SELECT FAM_ID FROM CHILD WHERE PERS_ID = ?"), {{{}, ids.value(QStringLiteral("GS"))}}).toInt(),
             secret);

    tab.Folder = tempDir->file(QStringLiteral("tab"));
    QDir().mkpath(tab.Folder);
    build(ids.value(QStringLiteral("GS")), 0);
    chart->RenderPedigree(76);
    QSet<int> shown;
    for (const PersNode& c : chart->tables().dxPers)
        shown.insert(c.PERS_ID);
    ASSERT_GE(shown.size(), 5);
    ASSERT_LT(shown.size() * 10, count(QStringLiteral("PERS")));

    const QString out = tempDir->file(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString all = chart->PageLines.join(QStringLiteral("\r\n"));
    const qsizetype from = all.indexOf(QLatin1String("<body")), to = all.lastIndexOf(QLatin1String("</body>"));
    InteractiveHtmlJob job;
    job.fileName = QDir(out).filePath(QStringLiteral("family.html"));
    job.pageLines = chart->PageLines;
    job.bodyHtml = all.mid(from, to + 7 - from);
    job.imagesDir = QDir(tab.Folder).filePath(QStringLiteral("images"));
    job.packageFile = chartPackageFile(binDir(), QStringLiteral("EN"));
    job.screenClass = QStringLiteral("MEDIUM");
    job.project = &conn();
    int total = -1;
    job.progress = [&total](int, int n) {
        total = n;
        return true;
    };
    ASSERT_EQ(exportInteractiveHtml(job), HtmlExportOutcome::Done);

    // One page for each of the chart's persons, and no other (a confidential
    // one has none, and its card opens nothing).
    QSet<int> paged = shown;
    paged.remove(secret);
    const QString resources = QDir(out).filePath(QStringLiteral("family.html_files"));
    QSet<int> pages;
    for (const QString& f : QDir(resources).entryList({QStringLiteral("person_*.html")}, QDir::Files))
        pages.insert(f.mid(7).chopped(5).toInt());
    EXPECT_EQ(pages, paged);
    EXPECT_EQ(total, paged.size());
    EXPECT_EQ(chartPersonIds(textOf(job.fileName)), paged);

    // Relatives outside the chart are named without a link: R's daughter D.
    const QString rPage = textOf(QDir(resources).filePath(QStringLiteral("person_%1.html").arg(ids.value(QStringLiteral("R")))));
    ASSERT_FALSE(shown.contains(ids.value(QStringLiteral("D"))));
    EXPECT_TRUE(rPage.contains(QLatin1String("disabled>D</button>"))) << rPage.toStdString();
    EXPECT_FALSE(rPage.contains(QStringLiteral("person_%1.html").arg(ids.value(QStringLiteral("D")))));
    const QString sPage = textOf(QDir(resources).filePath(QStringLiteral("person_%1.html").arg(ids.value(QStringLiteral("S")))));
    EXPECT_FALSE(sPage.contains(QLatin1String("Secret Brother")));

    const QStringList dead = deadLinks(out);
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
}

// The chart's persons in its markup, and the cards and links of persons
// without a page made to lead nowhere.
TEST(ChartHtmlPages, ChartPersonsAndTheirLinks)
{
    const QString markup = QStringLiteral(
        "<rect class=\"stRectCard\" onclick=\"nodeclick(12)\"/><a xlink:href=\"PERS_7\" xlink:title=\"x\">"
        "<rect onclick=\"nodeclick(30)\"/><a xlink:href=\"PERS_30\"><text>PERS_99 nodeclick(x)</text>");
    EXPECT_EQ(chartPersonIds(markup), (QSet<int>{12, 7, 30}));
    const QStringList lines = linkChartPersons({markup}, {12, 7}, QStringLiteral("a%20b.html_files"));
    EXPECT_EQ(lines.value(0),
              QStringLiteral("<rect class=\"stRectCard\" onclick=\"nodeclick(12)\"/><a xlink:href=\"a%20b.html_files/person_7.html\" "
                             "xlink:title=\"x\"><rect/><a ><text>PERS_99 nodeclick(x)</text>"));
}

} // namespace kl::test
