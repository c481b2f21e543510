// A card's lines stay inside the card: in every built-in template the last
// line's descenders lie above the card's bottom edge, on the pedigree page
// and on the butterfly page; measured from the page in its own font, and by
// the browser engine (build/screenshots/card-lines-landscape.png).
#include "ChartFitChecks.h"
#include "ChartFixture.h"

#include "charts/engine/TemplateRow.h"
#include "charts/engine/butterfly/ButterflyChart.h"
#include "common/utils/OutputFolder.h"
#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// The card rectangles of a pedigree page (cards drawn in place).
std::vector<page::Box> pedigreeCardBoxes(const QString& html)
{
    std::vector<page::Box> out;
    static const QRegularExpression re(
        QStringLiteral("<rect x=\"(-?[0-9]+)\" y=\"(-?[0-9]+)\" width=\"([0-9]+)\" height=\"([0-9]+)\"[^>]*class=\"card[MFR]\""));
    int group = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.push_back(page::Box{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                m.captured(4).toDouble(), group++});
    }
    return out;
}

// Every card line of the page whose letters (its base line half a small
// letter below its place, as "dominant-baseline: middle" draws it, and the
// font's full descent below that) reach outside the card it stands on.
QStringList linesOutsideTheirCards(const QString& html, const std::vector<page::Box>& cards)
{
    QStringList faults;
    const page::TextRule rule = page::textRule(html, QStringLiteral("textCard"));
    const page::PageFont font(rule.family, rule.bold, rule.italic);
    const double px = rule.pt * 4 / 3;
    static const QRegularExpression lineRe(QStringLiteral("<tspan x=\"([-0-9.]+)\" y=\"([-0-9.]+)\">(.*)</tspan>"));
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    int lines = 0;
    for (auto it = lineRe.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        const QString text = page::unescape(QString(m.captured(3)).remove(tags)).trimmed();
        const auto card = std::find_if(cards.begin(), cards.end(), [&](const page::Box& b) { return b.contains(x, y, 0); });
        if (card == cards.end()) {
            faults << QStringLiteral("\"%1\" at (%2, %3) stands on no card").arg(text).arg(x).arg(y);
            continue;
        }
        ++lines;
        const double base = y + font.xHeight(px) / 2;
        const double top = base - font.ascent(px), bottom = base + font.descent(px);
        if (top < card->y || bottom > card->y + card->h)
            faults << QStringLiteral("\"%1\" from %2 to %3 on a card from %4 to %5")
                          .arg(text).arg(top).arg(bottom).arg(card->y).arg(card->y + card->h);
    }
    if (lines == 0)
        faults << QStringLiteral("no card lines");
    return faults;
}

} // namespace

class CardLinesFitTest : public ChartTest {
public:
    // A couple and their parents with every card line filled, names with
    // descenders, a place of birth on the fourth line.
    int family4()
    {
        const int root = named(QStringLiteral("root"), "M", QStringLiteral("Gypsyjay"), QStringLiteral("Gregory"),
                               QStringLiteral("Yugo"), QStringLiteral("15.08.1940"), QStringLiteral("14.10.2007"));
        const int wife = named(QStringLiteral("wife"), "F", QStringLiteral("Pappyjohn"), QStringLiteral("Peggy"),
                               QStringLiteral("Jayne"), QStringLiteral("abt 1945"), QStringLiteral("2011"));
        addChild(family(root, wife), named(QStringLiteral("kid"), "M", QStringLiteral("Gypsyjay"),
                                           QStringLiteral("Jory"), QString(), QStringLiteral("1970")));
        parents(root, named(QStringLiteral("f"), "M", QStringLiteral("Gypsyjay"), QStringLiteral("Yaggy"), QString(),
                            QStringLiteral("1910"), QStringLiteral("1980")),
                named(QStringLiteral("m"), "F", QStringLiteral("Quigley"), QStringLiteral("Pygmy"), QString(),
                      QStringLiteral("1912"), QStringLiteral("1990")));
        exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME) VALUES ('Pyongyang')"));
        exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ?"), {{{}, static_cast<int>(conn().lastInsertId())}});
        return root;
    }
};

TEST_F(CardLinesFitTest, LastLineStaysAboveTheCardsEdge)
{
    const int root = family4();
    for (const int templ : {77, 76, 78}) {
        SCOPED_TRACE(templ);
        ctx.templ = TemplateRow::load(master, templ);
        if (ctx.templ.framePicture())
            continue; // the page draws frame pictures through definitions of their own
        chart.reset();
        build(root, 0);
        chart->RenderPedigree(templ);
        const QString html = chart->PageLines.join(QStringLiteral("\r\n"));
        QStringList faults = linesOutsideTheirCards(html, pedigreeCardBoxes(html));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // The given and middle names stand one blank apart (the middle name
        // may be shortened on a narrow card).
        const QString words = page::unescape(QString(html).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
        EXPECT_TRUE(words.contains(QStringLiteral("Gregory Y"))) << words.simplified().right(600).toStdString();

        tab.TreeType = 5;
        tab.PartnerMode = 2;
        tab.PartnerID = -1;
        tab.TemplID = templ;
        ButterflyChart butterfly(ctx);
        butterfly.BuildButterfly();
        butterfly.LayoutTreeT5();
        butterfly.RenderButterfly(templ);
        const QString page5 = butterfly.PageLines.join(QStringLiteral("\r\n"));
        faults = linesOutsideTheirCards(page5, page::butterflyCardBoxes(page5));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// The browser's own boxes of the card texts in the Standard (Landscape)
// template lie inside their cards.
TEST_F(CardLinesFitTest, TheBrowserDrawsTheLastLineInsideTheCard)
{
    WebStandIn::install();
    const int root = family4();
    ctx.templ = TemplateRow::load(master, 77);
    tab.Folder = chartTabFolder(7);
    build(root, 0);
    chart->RenderPedigree(77);
    web::BrowserView view;
    view.resize(1200, 800);
    view.show();
    view.load(QUrl::fromLocalFile(chart->PagePath));
    ASSERT_TRUE(waitLoaded(&view));
    const QString script = QStringLiteral(
        "(function() { var bad = [], n = 0;"
        " document.querySelectorAll('g.g_node').forEach(function(g) {"
        "  var card = g.querySelector('rect[class^=card]'); var c = card.getBBox();"
        "  g.querySelectorAll('text.textCard').forEach(function(t) { var b = t.getBBox(); ++n;"
        "   if (b.y < c.y - 0.5 || b.y + b.height > c.y + c.height + 0.5)"
        "    bad.push(t.textContent.trim() + ': ' + b.y + '..' + (b.y + b.height) + ' on ' + c.y + '..' + (c.y + c.height)); }); });"
        " return n ? bad.join('\\n') : 'no card texts'; })()");
    const QString bad = evalScript(&view, script).toString();
    EXPECT_TRUE(bad.isEmpty()) << bad.toStdString();
    EXPECT_TRUE(waitPainted(&view));
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/card-lines-landscape.png")));
    chart.reset();
    removeOutputRunFolder();
}

} // namespace kl::test
