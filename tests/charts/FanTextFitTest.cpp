// The fan chart's texts fit their places: names and dates in the rings and in
// the centre are written smaller, down to a floor, then names shortened at
// their ends; dates stay whole. Read back from the page and measured in the
// page's font, and measured again by the browser engine itself.
#include "ChartFitChecks.h"
#include "ChartFixture.h"

#include "charts/engine/fan/FanChart.h"
#include "charts/engine/fan/FanTextFit.h"
#include "common/utils/OutputFolder.h"
#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class FanTextFitTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        tab.TreeType = 4;
        tab.Scale = 100;
    }
    FanChart& render(int root, int templ = 1)
    {
        fan = std::make_unique<FanChart>(ctx);
        tab.PersID = root;
        fan->BuildFanChart();
        fan->RenderFanChart(templ);
        return *fan;
    }
    QString page() const { return fan->PageLines.join(QStringLiteral("\r\n")); }

    // Seven levels above a root, named at length as a Russian register
    // names them (women with their birth names), dated to the day; the
    // fathers' line in the Julian calendar, so that their dates stand apart.
    int longNamedPedigree()
    {
        const int root = named(QStringLiteral("root"), "M", QStringLiteral("Konstantinopolsky"),
                               QStringLiteral("Maximilian-Alexander"), QStringLiteral("Konstantinovich"),
                               QStringLiteral("07.12.1911"), QStringLiteral("14.12.1991"));
        std::vector<int> ring{root};
        int n = 0;
        for (int level = 2; level <= 7; ++level) {
            std::vector<int> next;
            for (const int child : ring) {
                ++n;
                const int year = 1911 - 28 * (level - 1);
                const QString born = QStringLiteral("%1.%2.%3").arg(10 + n % 18).arg(1 + n % 12, 2, 10, QLatin1Char('0')).arg(year);
                const QString died = QStringLiteral("%1.%2.%3").arg(10 + n % 17).arg(1 + (n + 5) % 12, 2, 10, QLatin1Char('0')).arg(year + 61);
                const int f = named(QStringLiteral("f%1").arg(n), "M", QStringLiteral("Vyshnegradsky-Pogorelsky"),
                                    QStringLiteral("Bogdan-Gyorgy"), QStringLiteral("Yakovlevich"), born, died, false,
                                    n % 2 == 0);
                const int m = named(QStringLiteral("m%1").arg(n), "F", QStringLiteral("Pyatnitskaya"),
                                    QStringLiteral("Yevgenia-Agrippina"), QStringLiteral("Gennadyevna"),
                                    QStringLiteral("about ") + born, died);
                exec(QStringLiteral("UPDATE PERS SET MAR_SURN = 'Zhigulevskaya-Yaroslavtseva' WHERE PERS_ID = ?"), {{{}, m}});
                parents(child, f, m);
                next.push_back(f);
                next.push_back(m);
            }
            ring = std::move(next);
        }
        return root;
    }

    std::unique_ptr<FanChart> fan;
};

// In every layout of the rings, every text lies inside its sector or the
// centre, no two lines of one place meet, and every date is whole.
TEST_F(FanTextFitTest, LongNamesAndDatesStayInsideTheirSectors)
{
    const int root = longNamedPedigree();
    struct Layout {
        const char* name;
        int templ;
        const char* change;
    };
    const Layout layouts[] = {
        {"full circle", 1, nullptr},
        {"sectoral", 76, nullptr},
        {"cellular", 76, "CIRCLE_TYPE = 2, DELTA_R = 6"},
        {"larger letters", 1, "CARD_FONT_SIZE = 12"},
        {"narrow rings, bold italic", 1, "WIDTH_1 = 35, WIDTH_2 = 60, CARD_FONT_STYLE = 3"},
    };
    // How far out the dates are all on the page: a date is never drawn below
    // the least readable size, so the outermost ring of seven levels, and
    // narrow rings further in, leave the longest dates out rather than cut
    // them or write them too small to read.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        if (l.change)
            master.exec(QStringLiteral("UPDATE TEMPL_C SET %1 WHERE TEMPL_ID = %2").arg(QLatin1String(l.change)).arg(l.templ));
        render(root, l.templ);
        const QStringList faults = fanPageFaults(*fan, QLatin1String(l.name).startsWith(QLatin1String("narrow")) ? 3 : 6);
        EXPECT_TRUE(faults.isEmpty()) << faults.mid(0, 8).join(QLatin1Char('\n')).toStdString();
        const page::FanPage p = page::readFanPage(page());
        // Every person keeps a text: the rings of seven levels hold a line each at least.
        int people = 0, written = 0;
        for (const FanNode& n : fan->dxMemData)
            people += n.hasPerson() && n.LEVEL >= 2;
        QSet<int> shown;
        for (const page::FanText& t : p.texts)
            if (t.sector >= 0 && !t.text.isEmpty())
                shown.insert(t.sector);
        written = static_cast<int>(shown.size());
        EXPECT_EQ(written, people);
        // Shortened names are the start of the name they stand for.
        for (const page::FanText& t : p.texts)
            if (t.text.endsWith(QChar(0x2026))) {
                const QString start = t.text.chopped(1);
                EXPECT_TRUE(QStringLiteral("Vyshnegradsky-Pogorelsky Bogdan-Gyorgy Yakovlevich").startsWith(start)
                            || QStringLiteral("Pyatnitskaya (Zhigulevskaya-Yaroslavtseva)").startsWith(start)
                            || QStringLiteral("Yevgenia-Agrippina Gennadyevna").startsWith(start)
                            || QStringLiteral("Bogdan-Gyorgy Yakovlevich").startsWith(start)
                            || QStringLiteral("Konstantinopolsky Maximilian-Alexander Konstantinovich").startsWith(start)
                            || QStringLiteral("Maximilian-Alexander").startsWith(start))
                    << t.text.toStdString();
            }
    }
}

// Texts that fit stay as they were: the template's size, no style of their
// own, the centre's lines at their places; the centre's long dates go over
// two lines at their dash rather than under the first ring.
TEST_F(FanTextFitTest, ShortTextsKeepTheirSizeAndTheCentreSplitsLongDates)
{
    const int root = named(QStringLiteral("root"), "M", QStringLiteral("Orlov"), QStringLiteral("Ivan"), QString(),
                           QStringLiteral("1911"), QStringLiteral("1991"));
    parents(root, named(QStringLiteral("f"), "M", QStringLiteral("Orlov"), QStringLiteral("Petr"), QString(),
                        QStringLiteral("1880"), QStringLiteral("1950")),
            named(QStringLiteral("m"), "F", QStringLiteral("Orlova"), QStringLiteral("Anna"), QString(),
                  QStringLiteral("1885"), QStringLiteral("1960")));
    render(root);
    QString html = page();
    EXPECT_FALSE(html.contains(QStringLiteral("style=\"font-size")));
    // Three lines in the centre, 15 apart from cy - 15 (the page's own places).
    const page::FanPage p = page::readFanPage(html);
    std::vector<double> ys;
    for (const page::FanText& t : p.texts)
        if (t.sector < 0)
            ys.push_back(t.y);
    EXPECT_EQ(ys, (std::vector<double>{p.cy - 15, p.cy, p.cy + 15}));
    EXPECT_TRUE(html.contains(QStringLiteral("<textPath xlink:href=\"#myPath_2_1\" startOffset=\"50%\">Orlov Petr </textPath>")));

    // Dates to the day, and a long name: the first ring no longer covers the
    // centre's dates; they stand whole, the dash opening the second line.
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '07.12.1911' WHERE DATE_STR = '1911'"));
    exec(QStringLiteral("UPDATE DATES SET DATE_STR = '14.12.1991' WHERE DATE_STR = '1991'"));
    exec(QStringLiteral("UPDATE PERS SET SURN = 'Konstantinopolsky-Vyshnegradsky' WHERE PERS_ID = ?"), {{{}, root}});
    render(root);
    html = page();
    const QStringList faults = fanPageFaults(*fan);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    QStringList centre;
    for (const page::FanText& t : page::readFanPage(html).texts)
        if (t.sector < 0)
            centre << t.text;
    EXPECT_TRUE(centre.contains(QStringLiteral("07.12.1911"))) << centre.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(centre.contains(QStringLiteral("- 14.12.1991"))) << centre.join(QLatin1Char('|')).toStdString();
}

// Templates that leave no room: rings of no width, huge letters, a font size
// of nothing. The page is written, and no text stands outside its place.
TEST_F(FanTextFitTest, TemplatesWithoutRoomWriteNoTextOutside)
{
    const int root = longNamedPedigree();
    const char* changes[] = {
        "WIDTH_1 = 0, WIDTH_2 = 0",
        "WIDTH_1 = 8, WIDTH_2 = 12",
        "CARD_FONT_SIZE = 400",
        "CARD_FONT_SIZE = 0",
        "CARD_FONT_NAME = NULL",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        master.exec(QStringLiteral("UPDATE TEMPL_C SET WIDTH_1 = 50, WIDTH_2 = 100, CARD_FONT_SIZE = 9, "
                                   "CARD_FONT_NAME = 'Arial' WHERE TEMPL_ID = 1"));
        master.exec(QStringLiteral("UPDATE TEMPL_C SET %1 WHERE TEMPL_ID = 1").arg(QLatin1String(change)));
        render(root);
        EXPECT_TRUE(page().contains(QStringLiteral("</svg>")));
        const page::FanPage p = page::readFanPage(page());
        const page::TextRule rule = page::textRule(page(), QStringLiteral("textSection"));
        const page::PageFont font(rule.family, rule.bold, rule.italic);
        for (const page::FanText& t : p.texts) {
            if (t.text.isEmpty() || t.px <= 0)
                continue;
            std::vector<std::pair<double, double>> band;
            const QString fault = page::fanTextFault(p, t, font, band);
            EXPECT_TRUE(fault.isEmpty()) << t.text.toStdString() << ": " << fault.toStdString();
        }
    }
}

// The browser engine measures the texts itself: no text is longer than the
// path it runs along, and the centre's lines lie inside the centre circle.
// The fan is written to build/screenshots/fan-texts-fit.png.
TEST_F(FanTextFitTest, TheBrowserDrawsEveryTextWhole)
{
    WebStandIn::install();
    const int root = longNamedPedigree();
    tab.Folder = chartTabFolder(4);
    render(root);
    web::BrowserView view;
    view.resize(1400, 1400);
    view.show();
    view.load(QUrl::fromLocalFile(fan->PagePath));
    ASSERT_TRUE(waitLoaded(&view));
    const QString script = QStringLiteral(
        "(function() { var bad = [];"
        " document.querySelectorAll('textPath').forEach(function(tp) {"
        "  var path = document.getElementById(tp.getAttribute('xlink:href').substring(1));"
        "  var text = tp.parentNode;"
        "  if (text.getComputedTextLength() > path.getTotalLength() + 0.5)"
        "   bad.push(tp.textContent + ': ' + text.getComputedTextLength() + ' > ' + path.getTotalLength()); });"
        " var c = document.querySelector('circle.sectionM'); var cx = +c.getAttribute('cx'), cy = +c.getAttribute('cy'),"
        " r = +c.getAttribute('r');"
        " document.querySelectorAll('text.textSectionMain').forEach(function(t) {"
        "  var w = t.getComputedTextLength(), y = +t.getAttribute('y'), fs = parseFloat(getComputedStyle(t).fontSize);"
        "  [y, y - 0.7 * fs].forEach(function(yy) { var d = Math.abs(yy - cy);"
        "   if (w * w / 4 + d * d > r * r + 1) bad.push(t.textContent + ' leaves the centre'); }); });"
        " return bad.join('\\n') + (document.querySelectorAll('textPath').length ? '' : 'no texts'); })()");
    const QString bad = evalScript(&view, script).toString();
    EXPECT_TRUE(bad.isEmpty()) << bad.toStdString();
    EXPECT_TRUE(saveScreenshotOfPage(&view, QStringLiteral("fan-texts-fit"),
                                     QStringLiteral("document.querySelectorAll('textPath').length > 0")));
    removeOutputRunFolder();
}

} // namespace kl::test
