// A chart page in the real browser engine: scripts, pictures, editing calls,
// and the pages as a user sees them (written to build/screenshots).
#include "ChartFixture.h"

#include "charts/engine/butterfly/ButterflyChart.h"
#include "charts/engine/fan/FanChart.h"
#include "common/utils/OutputFolder.h"
#include "platform/web/BrowserView.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QImage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <random>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class ChartBrowserTest : public FamilyChartTest {
public:
    void SetUp() override
    {
        FamilyChartTest::SetUp();
        WebStandIn::install();
    }
    void TearDown() override
    {
        FamilyChartTest::TearDown();
        removeOutputRunFolder();
    }

    // Loads the page into a browser of 1600 x 1000 that records console errors and alerts.
    std::unique_ptr<web::BrowserView> show(const QString& path)
    {
        auto view = std::make_unique<web::BrowserView>();
        QObject::connect(view->browserPage(), &web::BrowserPage::consoleMessage,
                         [this](int level, const QString& message, int line, const QString&) {
                             if (level >= 2)
                                 errors << QStringLiteral("%1 (line %2)").arg(message).arg(line);
                         });
        QWebEngineScript guard;
        guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
        guard.setWorldId(QWebEngineScript::MainWorld);
        guard.setSourceCode(QStringLiteral("window.__alerts = []; window.alert = function(m) { window.__alerts.push(String(m)); };"));
        view->page()->scripts().insert(guard);
        view->resize(1600, 1000);
        view->show();
        view->load(QUrl::fromLocalFile(path));
        EXPECT_TRUE(waitLoaded(view.get()));
        return view;
    }
    // The chart's drawing shows once its texts are laid out.
    void screenshot(web::BrowserView* view, const char* name)
    {
        EXPECT_TRUE(saveScreenshotOfPage(view, QString::fromLatin1(name),
                                         QStringLiteral("document.querySelectorAll('svg text').length > 0")));
    }

    QStringList errors;
};

TEST_F(ChartBrowserTest, FullTreeLoadsAndEdits)
{
    const int r = ids.value(QStringLiteral("R")), s = ids.value(QStringLiteral("S"));
    const int rw = ids.value(QStringLiteral("RW"));
    const auto requestsBefore = WebStandIn::localRequests().size();
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, cardPortrait(QColor(0x30, 0x50, 0x80))}, {{}, r}});
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, cardPortrait(QColor(0x80, 0x30, 0x50))}, {{}, rw}});
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = '<script>alert(1)</script>' WHERE PERS_ID = ?"), {{{}, s}});
    exec(QStringLiteral("INSERT INTO DRAG_SESSION (PERS_ID, TREE_TYPE_ID) VALUES (?, 3)"), {{{}, r}});
    tab.SessionID = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO DRAG_INFO (SESSION_ID, PERS_ID, OFFSET_X, OFFSET_Y) VALUES (?, ?, 40, 30)"),
         {{{}, tab.SessionID}, {{}, ids.value(QStringLiteral("D"))}});
    exec(QStringLiteral("INSERT INTO TREE_INFO (M_PERS_ID, PERS_ID, SHOW_PARENT) VALUES (?, ?, 0)"),
         {{{}, r}, {{}, ids.value(QStringLiteral("GSW"))}});
    // The card shows the full name on its first line.
    TField name;
    name.TagId = 1;
    name.NewStr = true;
    ctx.cardFields.insert(ctx.cardFields.begin(), name);
    numberCardLines(ctx.cardFields);
    tab.CollapseStyle = true;
    tab.ShowStatC = true;
    tab.DisplayName = QStringLiteral("R");
    tab.Folder = chartTabFolder(1);
    build(r, 3);
    chart->RenderPedigree(76);
    ASSERT_FALSE(card(QStringLiteral("GSWF"))) << "the parents of the grandson's wife are switched off";
    ASSERT_TRUE(card(QStringLiteral("GSW")));

    auto view = show(chart->PagePath);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(evalScript(view.get(), QStringLiteral(
                    "Array.from(document.querySelectorAll('g.g_node')).every(g => g.getAttribute('class') === 'g_node static')"))
                    .toBool());
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.querySelectorAll('g.g_node').length")).toInt(),
              static_cast<int>(chart->tables().dxPers.size()));
    // The hostile name is text, not script.
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("window.__alerts.length")).toInt(), 0);
    // Wider than its card, the name ends in an ellipsis.
    const QString shown =
        evalScript(view.get(), QStringLiteral("document.querySelector('#N%1 text tspan').textContent.trim()").arg(s))
            .toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<script>")) && shown.endsWith(QChar(0x2026))) << shown.toStdString();

    // Edit mode swaps the connector classes for their disabled twins and back.
    const QString count = QStringLiteral("document.querySelectorAll('%1').length");
    const int lines = evalScript(view.get(), count.arg(QStringLiteral("path.lineTree"))).toInt();
    ASSERT_GT(lines, 0);
    evalScript(view.get(), QStringLiteral("editModeOn()"));
    EXPECT_EQ(evalScript(view.get(), count.arg(QStringLiteral("path.lineTree"))).toInt(), 0);
    EXPECT_EQ(evalScript(view.get(), count.arg(QStringLiteral("path.lineTreeDisable"))).toInt(), lines);
    EXPECT_EQ(evalScript(view.get(), count.arg(QStringLiteral("g.draggable"))).toInt(),
              static_cast<int>(chart->tables().dxPers.size()));
    evalScript(view.get(), QStringLiteral("editModeOff()"));
    EXPECT_EQ(evalScript(view.get(), count.arg(QStringLiteral("path.lineTree"))).toInt(), lines);
    EXPECT_EQ(evalScript(view.get(), count.arg(QStringLiteral("path.lineTreeDisable"))).toInt(), 0);

    // Moving connectors in place.
    std::vector<TPathCircleData> paths, circles, rects;
    chart->RenderConnectors(&paths, &circles, &rects);
    ASSERT_FALSE(paths.empty());
    const QString id = paths.front().Id;
    evalScript(view.get(), QStringLiteral("setPath('%1', 'M 1 2 H 30')").arg(id));
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.getElementById('%1').getAttribute('d')").arg(id)).toString(),
              QStringLiteral("M 1 2 H 30"));
    if (!circles.empty()) {
        evalScript(view.get(), QStringLiteral("setCircleXY('%1', 11, 12)").arg(circles.front().Id));
        EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.getElementById('%1').getAttribute('cx')")
                                             .arg(circles.front().Id))
                      .toString(),
                  QStringLiteral("11"));
    }
    // The connectors go back to the places collected from the layout, so that the
    // page a user sees is the page as drawn.
    evalScript(view.get(), QStringLiteral("setPath('%1', '%2')").arg(id, paths.front().Path));
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.getElementById('%1').getAttribute('d')").arg(id)).toString(),
              paths.front().Path);
    if (!circles.empty())
        evalScript(view.get(), QStringLiteral("setCircleXY('%1', %2, %3)")
                                   .arg(circles.front().Id)
                                   .arg(circles.front().X)
                                   .arg(circles.front().Y));

    // Photos and stock pictures load.
    evalScript(view.get(), QStringLiteral(
                               "window.__sizes = {}; window.__loading = 0; document.querySelectorAll('image').forEach(function(el) {"
                               " var href = el.getAttribute('xlink:href'); var img = new Image(); ++window.__loading;"
                               " img.onload = function() { window.__sizes[href] = img.naturalWidth; --window.__loading; };"
                               " img.onerror = function() { window.__sizes[href] = 0; --window.__loading; };"
                               " img.src = href.replace(/\\\\/g, '/'); });"
                               "document.querySelectorAll('image').length"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evalScript(view.get(), QStringLiteral("window.__loading")).toInt() == 0; }, kWaitMs));
    const QVariantMap sizes = evalScript(view.get(), QStringLiteral("window.__sizes")).toMap();
    ASSERT_FALSE(sizes.isEmpty());
    EXPECT_TRUE(sizes.contains(QStringLiteral("images\\pers_%1.jpg").arg(r)));
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        EXPECT_GT(it.value().toInt(), 0) << it.key().toStdString();
    // Every request is a file inside the tab folder.
    EXPECT_TRUE(WebStandIn::forbiddenRequests().isEmpty());
    const QString folder = QDir(tab.Folder).canonicalPath();
    for (const QString& file : WebStandIn::localRequests().mid(requestsBefore))
        EXPECT_TRUE(QFileInfo(file).canonicalFilePath().startsWith(folder + QLatin1Char('/'))
                    || QFileInfo(file).absoluteFilePath().startsWith(QDir(tab.Folder).absolutePath() + QLatin1Char('/')))
            << file.toStdString();
    screenshot(view.get(), "chart-full-tree.png");
}

TEST_F(ChartBrowserTest, PedigreeWithPhotosAndFrames)
{
    const int r = ids.value(QStringLiteral("R"));
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, cardPortrait(QColor(0x30, 0x50, 0x80))}, {{}, r}});
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"),
         {{{}, cardPortrait(QColor(0x50, 0x70, 0x30))}, {{}, ids.value(QStringLiteral("F"))}});
    ctx.templ = TemplateRow::load(master, 78);
    TField name;
    name.TagId = 1;
    name.NewStr = true;
    ctx.cardFields.insert(ctx.cardFields.begin(), name);
    numberCardLines(ctx.cardFields);
    tab.DisplayName = QStringLiteral("R");
    tab.Folder = chartTabFolder(2);
    build(r, 0);
    chart->RenderPedigree(78);
    auto view = show(chart->PagePath);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    screenshot(view.get(), "chart-pedigree.png");
}

// The fan page in its three layouts: loads without an error, every text path
// its texts follow exists, the zoom call resizes the drawing.
TEST_F(ChartBrowserTest, FanLayoutsInTheBrowser)
{
    const int root = pedigree(5);
    // One grandmother's parents are not known: an empty place in the fan.
    exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), {{{}, ids.value(QStringLiteral("L3_1m"))}});
    master.exec(QStringLiteral("UPDATE TEMPL_C SET SHOW_TITLE = 1, TITLE_FONT_SIZE = 20 WHERE TEMPL_ID = 1"));
    tab.TreeType = 4;
    tab.PersID = root;
    tab.Folder = chartTabFolder(3);
    FanChart fan(ctx);
    fan.TitleLines = {QStringLiteral("Ancestors of Ivan Petrovich Orlov")};
    fan.BuildFanChart();
    const char* shots[] = {"chart-fan.png", "chart-fan-sectoral.png", "chart-fan-cellular.png"};
    for (int layout = 0; layout < 3; ++layout) {
        master.exec(QStringLiteral("UPDATE TEMPL_C SET CIRCLE_TYPE = ? WHERE TEMPL_ID = 1"), {{{}, layout}});
        fan.RenderFanChart(1);
        errors.clear();
        auto view = show(fan.PagePath);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(evalScript(view.get(), QStringLiteral("document.querySelectorAll('textPath').length")).toInt(), 40);
        EXPECT_TRUE(evalScript(view.get(), QStringLiteral(
                                               "Array.from(document.querySelectorAll('textPath')).every(t => "
                                               "document.getElementById(t.getAttribute('xlink:href').slice(1)))"))
                        .toBool())
            << layout;
        EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.querySelectorAll('a').length")).toInt(), 25);
        EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.querySelectorAll('path.sectionM').length")).toInt(),
                  layout == 0 ? 30 : 24);
        screenshot(view.get(), shots[layout]);
        if (layout == 0) {
            evalScript(view.get(), QStringLiteral("setScale(400, 300)"));
            EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.getElementById('svg2').getAttribute('width')"))
                          .toString(),
                      QStringLiteral("400"));
        }
    }
    EXPECT_TRUE(WebStandIn::forbiddenRequests().isEmpty());
}

// The butterfly page of a man with two wives, children, photos and both
// ancestries: loads without an error, photos and stock pictures load, the zoom
// call resizes the drawing, a hostile name stays text.
// The lines of every card wider than the card's text area, as the browser
// draws them ("none" when every line fits).
QString linesWiderThanTheirCards(web::BrowserView* view)
{
    return evalScript(view, QStringLiteral(
        "(function () { var out = [];"
        " document.querySelectorAll('text.textCard').forEach(function (t) {"
        "  var p = t.parentElement, w = p.tagName === 'svg' ? +p.getAttribute('width')"
        "   : +t.closest('g').querySelector('rect.stRectText').getAttribute('width');"
        "  Array.from(t.children).forEach(function (line) {"
        "   if (line.tagName === 'tspan' && line.getComputedTextLength() > w + 0.5)"
        "    out.push(line.textContent + ' (' + Math.round(line.getComputedTextLength()) + ' > ' + w + ')'); }); });"
        " return out.length ? out.join('; ') : 'none'; })()")).toString();
}

// Cards of generated trees as the browser draws them: long names and places
// end in an ellipsis, dates stay whole, no line runs past its card; the
// butterfly of an irregular ancestry has every card apart.
TEST_F(ChartBrowserTest, CardTextsAndIrregularButterflyInTheBrowser)
{
    const int root = named(QStringLiteral("CT"), "M", QStringLiteral("Warner-Montgomery"),
                           QStringLiteral("Warren Wellington"), QStringLiteral("William"),
                           QStringLiteral("about 15.08.1740"), QStringLiteral("before 14.10.1827"));
    const int wife = named(QStringLiteral("CTW"), "F", QStringLiteral("Abercrombie-Fitzgerald"),
                           QStringLiteral("Abigail Elisabeth"), QString(), QStringLiteral("Between 1746 and 1755"),
                           QStringLiteral("1801"));
    const int couple = family(root, wife);
    exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME) VALUES ('Mount Pleasant, Titus County, Texas, United States "
                        "of America')"));
    exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ?"), {{{}, static_cast<int>(conn().lastInsertId())}});
    for (const char* key : {"K1", "K2", "K3"})
        addChild(couple, named(QString::fromLatin1(key), "F", QStringLiteral("Warner-Montgomery"),
                               QStringLiteral("Katherine"), QString(), QStringLiteral("12.03.1770"),
                               QStringLiteral("after 01.10.1837")));
    std::mt19937 random(5);
    irregularAncestry({root, wife}, 12, random);
    tab.Folder = chartTabFolder(1);
    build(root, 1);
    chart->RenderPedigree(76);
    auto view = show(chart->PagePath);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(linesWiderThanTheirCards(view.get()), QStringLiteral("none"));
    // The surname heads the card; the dates of life are there whole.
    const QString rootText =
        evalScript(view.get(), QStringLiteral("document.getElementById('N%1').textContent").arg(root)).toString();
    EXPECT_TRUE(rootText.contains(QStringLiteral("Warner-Montgomery"))) << rootText.toStdString();
    EXPECT_TRUE(rootText.contains(QStringLiteral("about 15.08.1740"))) << rootText.toStdString();
    EXPECT_TRUE(rootText.contains(QStringLiteral("before 14.10.1827"))) << rootText.toStdString();
    EXPECT_TRUE(rootText.contains(QChar(0x2026))) << rootText.toStdString();
    const PersNode* rootCard = card(QStringLiteral("CT"));
    evalScript(view.get(), QStringLiteral("window.scrollTo(%1, %2)")
                               .arg(std::max(0, rootCard->X2 - 500))
                               .arg(std::max(0, rootCard->Y2 + chart->TitleHeight - 500)));
    screenshot(view.get(), "chart-cards-texts.png");

    tab.TreeType = 5;
    tab.PersID = root;
    tab.TemplID = 76;
    tab.PartnerMode = 2;
    tab.PartnerID = -1;
    tab.Folder = chartTabFolder(5);
    ButterflyChart butterfly(ctx);
    butterfly.BuildButterfly();
    butterfly.LayoutTreeT5();
    butterfly.RenderButterfly(76);
    view = show(butterfly.PagePath);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(linesWiderThanTheirCards(view.get()), QStringLiteral("none"));
    // No two card areas of the drawing overlap.
    EXPECT_EQ(evalScript(view.get(), QStringLiteral(
                  "(function () { var r = Array.from(document.querySelectorAll('rect.stRectCard[onclick]'))"
                  ".map(function (e) { return e.getBBox(); }), n = 0;"
                  " for (var i = 0; i < r.length; ++i) for (var j = i + 1; j < r.length; ++j) {"
                  "  var a = r[i], b = r[j];"
                  "  if (a.x < b.x + b.width - 1 && b.x < a.x + a.width - 1 && a.y < b.y + b.height - 1"
                  "      && b.y < a.y + a.height - 1) ++n; }"
                  " return n; })()")).toInt(),
              0);
    screenshot(view.get(), "chart-butterfly-irregular.png");
}

TEST_F(ChartBrowserTest, ButterflyInTheBrowser)
{
    const int r = ids.value(QStringLiteral("R")), rw = ids.value(QStringLiteral("RW"));
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, cardPortrait(QColor(0x30, 0x50, 0x80))}, {{}, r}});
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, cardPortrait(QColor(0x80, 0x30, 0x50))}, {{}, rw}});
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"),
         {{{}, cardPortrait(QColor(0x50, 0x70, 0x30))}, {{}, ids.value(QStringLiteral("S"))}});
    const int second = person(QStringLiteral("R2W"), "F", 1949);
    const int halfSon = person(QStringLiteral("HS"), "M", 1970);
    addChild(family(r, second), halfSon);
    const std::pair<const char*, const char*> names[] = {
        {"R", "Ivan Petrov"},    {"RW", "Maria Volkova"},    {"R2W", "Vera Orlova"},    {"F", "Pyotr Petrov"},
        {"M", "Anna Petrova"},   {"GF", "Nikolai Petrov"},   {"GM", "Elena Petrova"},   {"RWF", "Oleg Volkov"},
        {"RWM", "Tatiana Volkova"}, {"S", "Sergei Petrov"}, {"D", "Olga Petrova"},     {"HS", "Pavel Petrov"}};
    for (const auto& [key, name] : names) {
        const QStringList parts = QString::fromUtf8(name).split(QLatin1Char(' '));
        exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?, GIVN = ?, SURN = ? WHERE PERS_ID = ?"),
             {{{}, QString::fromUtf8(name)}, {{}, parts.value(0)}, {{}, parts.value(1)},
              {{}, ids.value(QString::fromLatin1(key))}});
    }
    master.exec(QStringLiteral("UPDATE TEMPL SET SHOW_TITLE = 1, TITLE_FONT_SIZE = 18 WHERE TEMPL_ID = 76"));
    ctx.templ = TemplateRow::load(master, 76);
    tab.TreeType = 5;
    tab.PersID = r;
    tab.TemplID = 76;
    tab.PartnerMode = 2;
    tab.PartnerID = -1;
    tab.PartnerOrder = QStringLiteral("%1,%2").arg(rw).arg(second);
    tab.Scale = 100;
    tab.Folder = chartTabFolder(4);
    ButterflyChart butterfly(ctx);
    butterfly.BuildButterfly();
    butterfly.LayoutTreeT5();
    butterfly.RenderButterfly(76);
    auto view = show(butterfly.PagePath);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // A link on every card: each node's, the other partners' and the children's.
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.querySelectorAll('a').length")).toInt(),
              static_cast<int>(butterfly.dxNodesT5.size() + butterfly.dxFamsT5.size() - 1 + butterfly.dxChildsT5.size()));
    evalScript(view.get(), QStringLiteral(
                               "window.__sizes = {}; window.__loading = 0; document.querySelectorAll('image').forEach(function(el) {"
                               " var href = el.getAttribute('xlink:href'); if (!href) return; var img = new Image(); ++window.__loading;"
                               " img.onload = function() { window.__sizes[href] = img.naturalWidth; --window.__loading; };"
                               " img.onerror = function() { window.__sizes[href] = 0; --window.__loading; };"
                               " img.src = href.replace(/\\\\/g, '/'); });"
                               "document.querySelectorAll('image').length"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evalScript(view.get(), QStringLiteral("window.__loading")).toInt() == 0; }, kWaitMs));
    const QVariantMap sizes = evalScript(view.get(), QStringLiteral("window.__sizes")).toMap();
    for (const int id : {r, ids.value(QStringLiteral("S"))})
        EXPECT_TRUE(sizes.contains(QStringLiteral("images\\pers_%1.jpg").arg(id))) << id;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        EXPECT_GT(it.value().toInt(), 0) << it.key().toStdString();
    EXPECT_TRUE(WebStandIn::forbiddenRequests().isEmpty());
    screenshot(view.get(), "chart-butterfly.png");
    evalScript(view.get(), QStringLiteral("setScale(400, 300)"));
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.getElementById('svg2').getAttribute('width')")).toString(),
              QStringLiteral("400"));

    // A hostile name stays text.
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?1, GIVN = ?1, SURN = ?1 WHERE PERS_ID = ?2"),
         {{{}, QStringLiteral("<b>\"A & B\"</b>")}, {{}, halfSon}});
    butterfly.BuildButterfly();
    butterfly.LayoutTreeT5();
    butterfly.RenderButterfly(76);
    view = show(butterfly.PagePath);
    EXPECT_EQ(evalScript(view.get(), QStringLiteral("document.querySelectorAll('b').length")).toInt(), 0);
    EXPECT_TRUE(evalScript(view.get(), QStringLiteral("document.body.textContent.indexOf('<b>\"A &') >= 0")).toBool());
}

} // namespace kl::test
