// The cards of the site's charts: their shared markup once per site, every
// card back in its place as the browser reads the page.
#include "SiteFixture.h"

#include "site/core/PageText.h"
#include "site/core/SiteCards.h"
#include "support/CollapseTree.h"
#include "support/CousinLadder.h"
#include "support/RoyalTree.h"
#include "support/Screenshot.h"
#include "support/web/WebStandIn.h"
#include "platform/web/BrowserView.h"
#include "platform/text/Escape.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QWebEngineSettings>
#include <cstdlib>

namespace kl::test {

namespace {

QString cardAt(int id, int x, int y, const QString& name)
{
    return QStringLiteral("<g class=\"g_node\" id=\"N%1\" transform=\"translate(%2 %3)\">\r\n"
                          "   <rect x=\"0\" y=\"0\" width=\"140\" height=\"80\" class=\"cardM\"/>\r\n"
                          "<rect x=\"0\" y=\"0\" width=\"140\" height=\"80\" class=\"stRectCard\" onclick=\"nodeclick(%1)\"/>\r\n"
                          "<a xlink:href=\"../person/person_%1.html\" xlink:title=\"Open person card\">\r\n"
                          "<svg x=\"62.000000\" y=\"0.000000\" width=\"78.000000\" height=\"80.000000\">\r\n"
                          " <text class=\"textCard\">\r\n  <tspan x=\"101.000000\" y=\"12.000000\">%4</tspan>\r\n"
                          "</text>\r\n</svg>\r\n</a>\r\n</g>")
        .arg(id)
        .arg(x)
        .arg(y)
        .arg(name);
}

} // namespace

// Each card of a page comes back exactly as the engine wrote it, whatever
// its values hold; cards that differ only in person, place and texts share
// one form across the pages of a site.
TEST(SiteCards, CardsComeBackAsWritten)
{
    const QString head = QStringLiteral("<svg><g id=\"areaRect\">\r\n");
    const QString tail = QStringLiteral("<path d=\"M 160 60 H 180\" class=\"lineTree\" />\r\n</g></svg>\r\n");
    const struct {
        const char* what;
        QString cards;
    } cases[] = {
        {"two persons", cardAt(12, 340, 200, QStringLiteral("Ann")) + QStringLiteral("\r\n") + cardAt(13, 20, 200, QStringLiteral("Bob"))},
        // A person whose number is one of the template's (the width) keeps the width.
        {"id as a width", cardAt(140, 140, 80, QStringLiteral("Ann")) + cardAt(7, 140, 80, QStringLiteral("Eve"))},
        {"quote, ampersand and separator-like text", cardAt(5, 0, 0, QStringLiteral("O&#39;Neil &amp; &lt;Co&gt;"))},
        {"negative place", cardAt(9, -40, -3, QStringLiteral("Ann"))},
        {"digits in a text", cardAt(21, 21, 21, QStringLiteral("21 1900 - 1970"))},
        {"a group inside the card",
         cardAt(4, 1, 2, QStringLiteral("Ann")).replace(QStringLiteral("<a "), QStringLiteral("<g transform=\"translate(3,4)\"><image/></g>\r\n<a "))},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        site::SiteCards cards;
        const QString body = head + c.cards + tail;
        const QString folded = cards.fold(body);
        EXPECT_FALSE(folded.contains(QStringLiteral("g_node"))) << c.what;
        EXPECT_TRUE(folded.endsWith(QStringLiteral("<script src=\"chart_cards.js\"></script>\r\n"))) << c.what;
        cards.write(dir.path());
        EXPECT_EQ(unfoldedCards(folded, scriptForms(dir.path())), body) << c.what;
    }
    // A drawing's style goes to a file of the tree folder, one per style.
    {
        site::SiteCards styled;
        const QString page = QStringLiteral("<svg>\r\n<style type=\"text/css\">\r\n<![CDATA[\r\n.cardM { fill: #E0F0FF; } \r\n]]>\r\n</style> \r\n</svg>");
        const QString kept = QStringLiteral("<svg>\r\n<style type=\"text/css\">@import url(\"chart_1.css\");</style> \r\n</svg>");
        EXPECT_EQ(styled.fold(page), kept);
        EXPECT_EQ(styled.fold(page), kept);
        styled.write(dir.path());
        EXPECT_EQ(readText(dir.filePath(QStringLiteral("chart_1.css"))), QStringLiteral("\r\n.cardM { fill: #E0F0FF; } \r\n"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chart_2.css"))));
    }
    // Two pages of one site: the cards of both share one form.
    site::SiteCards cards;
    cards.fold(head + cardAt(15, 340, 200, QStringLiteral("Ann")) + tail);
    cards.fold(head + cardAt(3000, 1220, 45, QStringLiteral("Bob")) + cardAt(77, 30, 5, QStringLiteral("Cy")) + tail);
    EXPECT_EQ(cards.formCount(), 1);
    // A chart without cards or lines met before stays as it is, without the script.
    const QString fan = QStringLiteral("<svg><path d=\"M1 2\"/><a xlink:href=\"../person/person_3.html\"></a></svg>");
    EXPECT_EQ(cards.fold(fan), fan);
}

// A line that is one element, met on many pages (a fan's sector), is kept
// once from then on; a line of one page, or one that is no element of the
// drawing, stays in its page.
TEST(SiteCards, ElementLinesMetOnManyPagesAreKeptOnce)
{
    const QString sector = QStringLiteral("\t<path d=\"M600.000000,550.000000 a50.000000,50.000000 0 0,0 -100.000000,0\" fill=\"#A2DBFD\" class=\"sectionM\" /> ");
    const QString style = QStringLiteral(".sectionM { stroke:#000000; stroke-width:1; stroke-dasharray:none; } <b/>");
    QTemporaryDir dir;
    site::SiteCards cards;
    QStringList pages, folded;
    for (int n = 1; n <= 40; ++n) {
        const QString own = QStringLiteral("<path d=\"M%1 0 a50.000000,50.000000 0 0,0 -100.000000,0\" fill=\"#A2DBFD\"/>").arg(n);
        pages << QStringLiteral("<svg>\r\n<style>\r\n%1\r\n</style>\r\n%2\r\n%3\r\n<text>Ann</text>\r\n</svg>\r\n").arg(style, sector, own);
        folded << cards.fold(pages.last());
    }
    cards.write(dir.path());
    const QJsonArray forms = scriptForms(dir.path());
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(unfoldedCards(folded[n], forms), pages[n]) << n;
        // Folded from the 32nd page on.
        EXPECT_EQ(folded[n].contains(sector), n < 31) << n;
        EXPECT_TRUE(folded[n].contains(style)) << n;
    }
    EXPECT_EQ(cards.formCount(), 1);
}

} // namespace kl::test

namespace kl::test {

namespace {

// What a chart page shows of its persons: each link of its cards or sectors
// to a person (`drawn`, counted as often as it stands) and the persons its
// list for readers without scripts names (`listed`); `hasList` false where
// the page has no such list.
struct ChartPagePersons {
    bool hasList = false;
    int drawn = 0;
    QSet<int> listed;
};

ChartPagePersons chartPagePersons(const QString& shown)
{
    static const QRegularExpression link(QStringLiteral("person_(\\d+)\\.html"));
    ChartPagePersons out;
    const qsizetype from = shown.indexOf(QStringLiteral("<noscript><ul class=\"chart-persons\">"));
    if (from < 0)
        return out;
    out.hasList = true;
    for (auto it = link.globalMatch(QStringView(shown).mid(from)); it.hasNext();)
        out.listed.insert(it.next().captured(1).toInt());
    for (auto it = link.globalMatch(QStringView(shown).left(from)); it.hasNext(); it.next())
        ++out.drawn;
    return out;
}

// A chart page without the plain list of its persons that readers without
// scripts get: the cards' own markup and the page around them.
QString withoutPersonList(const QString& page)
{
    const qsizetype from = page.indexOf(QStringLiteral("<noscript><ul class=\"chart-persons\">"));
    const qsizetype to = from < 0 ? -1 : page.indexOf(QStringLiteral("</noscript>"), from);
    return to < 0 ? page : page.left(from) + page.mid(to + 11);
}

// The persons of each nearest generation above `root` (the first entry the
// root itself), as far as `generations`.
std::vector<QSet<int>> ancestorsByGeneration(db::Connection& conn, int root, int generations)
{
    std::vector<QSet<int>> out{{root}};
    QSet<int> seen{root};
    for (int g = 1; g <= generations; ++g) {
        QSet<int> next;
        for (const int child : out.back())
            for (const char* column : {"PERS1_ID", "PERS2_ID"}) {
                const int parent = conn.scalar(QStringLiteral("SELECT F.%1 FROM CHILD AS C INNER JOIN FAM AS F ON F.FAM_ID = "
                                                              "C.FAM_ID WHERE C.PERS_ID = ? AND C.TYPE_ID = 1")
                                                   .arg(QLatin1String(column)),
                                               {{{}, child}})
                                       .toInt();
                if (parent > 0 && !seen.contains(parent)) {
                    seen.insert(parent);
                    next.insert(parent);
                }
            }
        out.push_back(next);
    }
    return out;
}

int cardsOn(const QString& page)
{
    return static_cast<int>(page.count(QStringLiteral("class=\"g_node\"")));
}

// The colour a chart page's style gives a class's fill.
QColor fillOf(const QString& page, const QString& cssClass)
{
    static const QRegularExpression fill(QStringLiteral("fill:\\s*(#[0-9A-Fa-f]{6})"));
    const qsizetype at = page.indexOf(QLatin1Char('.') + cssClass + QStringLiteral(" {"));
    const QRegularExpressionMatch m = fill.match(page, at);
    return at >= 0 && m.hasMatch() ? QColor(m.captured(1)) : QColor();
}

// Where two pictures of one size differ: the box around the differing pixels.
// The box of the pixels two pictures draw in visibly different colours. The
// engine's rasterizer rounds the coverage of an edge a little differently
// from one load to the next (seen under load: five pixels of one stroke, a
// few levels of each channel apart, spread over a strip 51 pixels wide); a
// card, line or portrait out of place differs by far more than that.
QRect differing(const QImage& a, const QImage& b)
{
    constexpr int kRounding = 24;
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > kRounding || std::abs(qGreen(p) - qGreen(q)) > kRounding
                || std::abs(qBlue(p) - qBlue(q)) > kRounding)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

int pixelsOf(const QImage& picture, const QColor& colour)
{
    int n = 0;
    const QRgb rgb = colour.rgb();
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        n += static_cast<int>(std::count(line, line + picture.width(), rgb));
    }
    return n;
}

// Pixels of a colour that is no grey: the page's frame and texts have none.
int colouredPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += QColor(picture.pixel(x, y)).hsvSaturation() > 40;
    return n;
}

int coloursIn(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return static_cast<int>(colours.size());
}

// The view's picture, without its scroll bars, once `good` holds of it and
// the pictures of the next frames are the same (the engine draws a large drawing tile by
// tile, and its pictures as they load); the last one taken when it never does.
QImage pictureWhen(web::BrowserView& view, const std::function<bool(const QImage&)>& good)
{
    QImage shot, before;
    int same = 0;
    pumpUntil([&] {
        before = shot;
        waitPainted(&view);
        const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot = whole.copy(0, 0, whole.width() - 20, whole.height() - 20);
        same = shot == before ? same + 1 : 0;
        return same >= 3 && good(shot);
    });
    return shot;
}

} // namespace

// A tree whose charts hold many cards: each chart page keeps a card in a
// fraction of the bytes its markup took, and the browser shows every card
// as drawn, its person's name, link, frame and portrait.
TEST_F(SiteTest, ChartCardsSharedOncePerSite)
{
    const CollapseTree tree = appendCollapseTree(conn(), CollapseTreeShape{});
    opt.TreeKinds = QStringLiteral("1111");
    opt.ShowPageTree = true;
    ASSERT_EQ(build(), QString());
    const QString pages[] = {QStringLiteral("tree/tree_t1_%1.html").arg(tree.root),
                             QStringLiteral("tree/tree_t2_%1.html").arg(tree.founder), QStringLiteral("tree/trees.html"),
                             QStringLiteral("tree/tree_t3_%1.html").arg(tree.root)};
    for (const QString& p : pages) {
        const QString text = page(p);
        const int cards = cardsOn(shownPage(p));
        EXPECT_GT(cards, 20) << p.toStdString();
        // The whole page, its frame and lines included: the cards' markup
        // alone took some 700 bytes a card.
        const qsizetype bytes = withoutPersonList(text).toUtf8().size();
        std::printf("%s: %d cards, %lld bytes, %lld a card\n", qPrintable(p), cards, static_cast<long long>(bytes),
                    static_cast<long long>(bytes / std::max(cards, 1)));
        EXPECT_LT(bytes / std::max(cards, 1), 300) << p.toStdString();
    }
    // Nothing of a chart page names a file outside the site.
    const QString script = readText(site(QStringLiteral("tree/") + site::SiteCards::kScript));
    EXPECT_TRUE(script.startsWith(QStringLiteral("var klCardForms = [")));
    EXPECT_FALSE(script.contains(QStringLiteral("file:")));
    EXPECT_FALSE(script.contains(QStringLiteral("../../")));

    web::BrowserView view;
    view.resize(1280, 900);
    view.show();
    const QJsonArray forms = scriptForms(site(QStringLiteral("tree")));
    // The page as the engine wrote it, its cards and lines in place without
    // the script, is drawn the same to the pixel.
    const auto sameAsWritten = [&](const QString& p, const QImage& drawn) {
        const QString reference = site(QStringLiteral("tree/reference.html"));
        QString drawnByEngine = unfoldedCards(page(p), forms);
        if (drawnByEngine.startsWith(QChar(0xFEFF)))
            drawnByEngine.remove(0, 1);
        site::writeNewPage(reference, drawnByEngine);
        view.loadUrl(QUrl::fromLocalFile(reference));
        ASSERT_TRUE(waitLoaded(&view));
        // The engine's rasterizer now and then rounds a few pixels of one
        // glyph or edge differently between two loads of the same drawing
        // (seen on busy machines: one box of 4 x 3 pixels); a card, line or
        // portrait out of place differs over far more than that.
        const auto nearlySame = [&](const QImage& shot) {
            const QRect diff = differing(shot, drawn);
            return shot.size() == drawn.size() && diff.width() <= 6 && diff.height() <= 6;
        };
        const QImage again = pictureWhen(view, nearlySame);
        EXPECT_TRUE(saveScreenshot(again, QStringLiteral("site-") + QFileInfo(p).baseName() + QStringLiteral("-reference.png")));
        const QRect diff = differing(again, drawn);
        EXPECT_TRUE(nearlySame(again)) << p.toStdString() << " differs in " << diff.x() << "," << diff.y() << " "
                                       << diff.width() << "x" << diff.height();
    };
    for (const QString& p : pages) {
        const QString text = page(p);
        // Every card is back, with its own person's name and link.
        view.loadUrl(QUrl::fromLocalFile(site(p)));
        ASSERT_TRUE(waitLoaded(&view)) << p.toStdString();
        const QVariant cards = evalScript(&view, QStringLiteral(
            "JSON.stringify({folded: document.querySelectorAll('g[data-card]').length,"
            " cards: Array.from(document.querySelectorAll('g.g_node')).map(g => [g.id.slice(1),"
            "  g.querySelector('a') ? g.querySelector('a').getAttribute('xlink:href') : '', g.textContent])})"));
        const QJsonObject seen = QJsonDocument::fromJson(cards.toString().toUtf8()).object();
        EXPECT_EQ(seen.value(QStringLiteral("folded")).toInt(), 0) << p.toStdString();
        const QJsonArray shown = seen.value(QStringLiteral("cards")).toArray();
        EXPECT_EQ(shown.size(), cardsOn(shownPage(p))) << p.toStdString();
        for (const QJsonValue card : shown) {
            const int id = card[0].toString().toInt();
            EXPECT_EQ(card[1].toString(), QStringLiteral("../person/person_%1.html").arg(id));
            EXPECT_TRUE(exists(QStringLiteral("person/person_%1.html").arg(id))) << id;
            const QString surname = conn().scalar(QStringLiteral("SELECT SURN FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
            EXPECT_TRUE(card[2].toString().contains(surname.left(5))) << id << " " << card[2].toString().toStdString();
        }
        // Drawn: the cards' frames and their portraits. The engine draws a
        // large drawing tile by tile: the picture is taken again until it shows them.
        const QString ready = QStringLiteral("document.readyState === 'complete' && !document.querySelector('g[data-card]')");
        ASSERT_TRUE(pumpUntil([&] { return evalScript(&view, ready).toBool(); })) << p.toStdString();
        // The boxes of the portraits in view (a shape the picture fills, or
        // the butterfly's clipped picture): each drawn whole has its picture
        // down to its foot, where an unfinished one shows the card.
        const QVariant portraits = evalScript(&view, QStringLiteral(
            "JSON.stringify(Array.from(document.querySelectorAll('g.g_node rect[fill^=\"url(#pic_\"], g.g_node image[clip-path]'))"
            " .map(e => e.getBoundingClientRect()).filter(r => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight - 20"
            " && r.right <= innerWidth - 20).map(r => [r.left, r.top, r.width, r.height].map(Math.round)))"));
        QList<QRect> faces;
        for (const QJsonValue r : QJsonDocument::fromJson(portraits.toString().toUtf8()).array())
            faces << QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        ASSERT_GT(faces.size(), 3) << p.toStdString();
        // The style the page imports from the file its pages of one style share.
        static const QRegularExpression imported(QStringLiteral("@import url\\(\"(chart_[0-9]+\\.css)\"\\);"));
        const QRegularExpressionMatch styleFile = imported.match(text);
        ASSERT_TRUE(styleFile.hasMatch()) << p.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(".cardM {"))) << p.toStdString();
        const QString style = readText(site(QStringLiteral("tree/") + styleFile.captured(1)));
        const QColor men = fillOf(style, QStringLiteral("cardM")), women = fillOf(style, QStringLiteral("cardF"));
        ASSERT_TRUE(men.isValid() && women.isValid()) << p.toStdString();
        const auto cardsDrawn = [&](const QImage& shot) {
            if (pixelsOf(shot, men) < 2000 || pixelsOf(shot, women) < 2000)
                return false;
            for (const QRect& face : faces) {
                const QImage foot = shot.copy(face.adjusted(0, face.height() * 3 / 4, 0, 0));
                if (coloursIn(shot.copy(face)) < 5 || pixelsOf(foot, men) + pixelsOf(foot, women) > foot.width() * foot.height() / 2)
                    return false;
            }
            return true;
        };
        const QImage drawn = pictureWhen(view, cardsDrawn);
        EXPECT_TRUE(cardsDrawn(drawn)) << p.toStdString();
        EXPECT_TRUE(saveScreenshot(drawn, QStringLiteral("site-") + QFileInfo(p).baseName() + QStringLiteral("-cards.png")));
        sameAsWritten(p, drawn);
    }
    // The fan: its sectors met on many earlier pages are kept once. The
    // butterfly: every drawing of it, a person drawn twice included, keeps a
    // card in as few bytes as the one above, and its cards share a few forms
    // (a card's ids that named its place or its number would make each card a form).
    for (const QString& kind : {QStringLiteral("tree_t4_*.html"), QStringLiteral("tree_t3_*.html")}) {
        qsizetype kept = 0, shown = 0, bytes = 0;
        int cards = 0;
        QSet<QString> formsUsed;
        static const QRegularExpression folded(QStringLiteral("data-card='([0-9]+)"));
        for (const QString& file : files(QStringLiteral("tree"), kind)) {
            const QString text = page(QStringLiteral("tree/") + file), whole = shownPage(QStringLiteral("tree/") + file);
            kept += text.size();
            shown += whole.size();
            // The drawing alone: a page of few cards spreads its frame (head,
            // menus, scripts) over few of them.
            const qsizetype from = text.indexOf(QStringLiteral("<svg")), to = text.lastIndexOf(QStringLiteral("</svg>"));
            bytes += from < 0 || to < from ? text.toUtf8().size() : text.mid(from, to - from).toUtf8().size();
            cards += cardsOn(whole);
            for (auto it = folded.globalMatch(text); it.hasNext();)
                formsUsed.insert(it.next().captured(1));
        }
        std::printf("%s: %lld of %lld characters, %d cards, %lld forms\n", qPrintable(kind), static_cast<long long>(kept),
                    static_cast<long long>(shown), cards, static_cast<long long>(formsUsed.size()));
        EXPECT_LT(kept, shown) << kind.toStdString();
        if (kind.startsWith(QLatin1String("tree_t3"))) {
            EXPECT_GT(cards, 100);
            EXPECT_LT(bytes / std::max(cards, 1), 300);
            EXPECT_LT(formsUsed.size() * 10, cards);
        }
    }
    {
        const QString p = QStringLiteral("tree/tree_t4_%1.html").arg(tree.root);
        const QString shown = shownPage(p);
        view.loadUrl(QUrl::fromLocalFile(site(p)));
        ASSERT_TRUE(waitLoaded(&view)) << p.toStdString();
        const QString ready = QStringLiteral("document.readyState === 'complete' && !document.querySelector('g[data-card]')");
        ASSERT_TRUE(pumpUntil([&] { return evalScript(&view, ready).toBool(); })) << p.toStdString();
        const QString words = evalScript(&view, QStringLiteral("document.getElementById('svg2').textContent")).toString();
        static const QRegularExpression link(QStringLiteral("person_(\\d+)\\.html"));
        int persons = 0;
        for (auto it = link.globalMatch(shown); it.hasNext(); ++persons) {
            const int id = it.next().captured(1).toInt();
            const QString surname = conn().scalar(QStringLiteral("SELECT SURN FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
            EXPECT_TRUE(words.contains(surname.left(5))) << p.toStdString() << " " << id;
        }
        EXPECT_GT(persons, 10) << p.toStdString();
        // Drawn: thousands of pixels of the sectors' colours.
        const QImage drawn = pictureWhen(view, [](const QImage& shot) { return colouredPixels(shot) > 5000; });
        EXPECT_GT(colouredPixels(drawn), 5000) << p.toStdString();
        EXPECT_TRUE(saveScreenshot(drawn, QStringLiteral("site-") + QFileInfo(p).baseName() + QStringLiteral(".png")));
        sameAsWritten(p, drawn);
    }
}

// A chart page read without scripts (a reader that runs none, a search
// engine) lists the persons of its chart: every person whose card the chart
// draws, once, linked to the person's page, the name escaped; a browser
// with scripts off shows the names as words.
TEST_F(SiteTest, ChartPagesListTheirPersonsForReadersWithoutScripts)
{
    const CollapseTree tree = appendCollapseTree(conn(), CollapseTreeShape{});
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = DISPLAY_NAME || ' <b>&' WHERE PERS_ID = ?"), {{{}, tree.root}});
    opt.TreeKinds = QStringLiteral("1111");
    opt.ShowPageTree = true;
    ASSERT_EQ(build(), QString());
    static const QRegularExpression link(QStringLiteral("person_(\\d+)\\.html"));
    const auto linked = [](QStringView text) {
        QList<int> ids;
        for (auto it = link.globalMatch(text); it.hasNext();)
            ids << it.next().captured(1).toInt();
        return ids;
    };
    const QString pages[] = {QStringLiteral("tree/tree_t1_%1.html").arg(tree.root), QStringLiteral("tree/tree_t2_%1.html").arg(tree.founder),
                             QStringLiteral("tree/tree_t3_%1.html").arg(tree.root), QStringLiteral("tree/tree_t4_%1.html").arg(tree.root),
                             QStringLiteral("tree/trees.html")};
    web::BrowserView view;
    view.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    view.resize(1280, 900);
    view.show();
    for (const QString& p : pages) {
        const QString shown = shownPage(p);
        const qsizetype from = shown.indexOf(QStringLiteral("<noscript><ul class=\"chart-persons\">"));
        ASSERT_GE(from, 0) << p.toStdString();
        const qsizetype to = shown.indexOf(QStringLiteral("</noscript>"), from);
        const QStringView list = QStringView(shown).mid(from, to - from);
        const QList<int> listed = linked(list);
        const QList<int> drawn = linked(QStringView(shown).left(from));
        EXPECT_EQ(QSet<int>(listed.begin(), listed.end()), QSet<int>(drawn.begin(), drawn.end())) << p.toStdString();
        EXPECT_EQ(QSet<int>(listed.begin(), listed.end()).size(), listed.size()) << "each person once: " << p.toStdString();
        EXPECT_GT(listed.size(), 5) << p.toStdString();
        if (listed.contains(tree.root)) {
            EXPECT_TRUE(list.contains(QStringLiteral(" &lt;b&gt;&amp;</a>"))) << p.toStdString();
        }

        view.loadUrl(QUrl::fromLocalFile(site(p)));
        ASSERT_TRUE(waitLoaded(&view)) << p.toStdString();
        QString words;
        ASSERT_TRUE(pumpUntil([&] {
            bool done = false;
            view.page()->toPlainText([&](const QString& text) {
                words = text;
                done = true;
            });
            pumpUntil([&] { return done; });
            return words.contains(conn().scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, listed.front()}}).toString());
        })) << p.toStdString() << ": " << words.left(400).toStdString();
        for (const int id : listed)
            EXPECT_TRUE(words.contains(conn().scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString()))
                << p.toStdString() << " " << id;
    }
}


// A tree where many paths lead from a person to one ancestor (cousins
// marrying through many generations, as in a royal house): each chart page
// of every kind draws each of its persons once, and so stays within a size
// linear in the persons it lists; the fan's sectors follow an ancestor met
// on several lines once (they grew with the paths to him, 2^levels).
TEST_F(SiteTest, ChartPagesGrowWithTheirPersonsNotWithThePathsToThem)
{
    CollapseTreeShape shape;
    shape.generations = 12;
    shape.familiesPerGeneration = 6;
    shape.seed = 89;
    const CollapseTree tree = appendCollapseTree(conn(), shape);
    ASSERT_GT(tree.rootPaths, 100) << "many paths to the founders";
    opt.TreeKinds = QStringLiteral("1111");
    opt.ShowPageTree = true;
    ASSERT_EQ(build(), QString());
    const QJsonArray forms = scriptForms(site(QStringLiteral("tree")));
    qint64 siteBytes = 0;
    int pages = 0;
    for (const char* kind : {"tree_t1_*.html", "tree_t2_*.html", "tree_t3_*.html", "tree_t4_*.html", "trees.html"}) {
        qint64 bytes = 0, listedTotal = 0, drawnTotal = 0;
        for (const QString& file : files(QStringLiteral("tree"), QString::fromLatin1(kind))) {
            const QString p = QStringLiteral("tree/") + file;
            const QString text = page(p);
            const ChartPagePersons persons = chartPagePersons(unfoldedCards(text, forms));
            ASSERT_TRUE(persons.hasList) << p.toStdString();
            const QSet<int>& listed = persons.listed;
            // Each card or sector links to its person. The ascendants', the
            // descendants' and the full tree draw each person once; the fan
            // and the butterfly follow each person's relatives once, a
            // person met again drawn as one more card or sector that links
            // to the person and leads no further.
            const int drawn = persons.drawn;
            const qint64 pageBytes = withoutPersonList(text).toUtf8().size();
            if (QByteArray(kind).startsWith("tree_t3") || QByteArray(kind).startsWith("tree_t4"))
                EXPECT_LE(drawn, 2 * listed.size() + 1) << p.toStdString();
            else
                EXPECT_EQ(drawn, listed.size()) << p.toStdString();
            EXPECT_LE(pageBytes, 20000 + 1000 * drawn) << p.toStdString();
            bytes += pageBytes;
            listedTotal += listed.size();
            drawnTotal += drawn;
            ++pages;
        }
        std::printf("%s: %lld bytes, %lld persons listed, %lld drawn\n", kind, static_cast<long long>(bytes),
                    static_cast<long long>(listedTotal), static_cast<long long>(drawnTotal));
        siteBytes += bytes;
    }
    std::printf("%d persons, %lld paths to the founder, %d chart pages, %lld bytes\n", tree.persons, tree.rootPaths, pages,
                static_cast<long long>(siteBytes));
    // The whole: each page at most twice all the persons.
    EXPECT_LE(siteBytes, pages * (20000 + 2000LL * tree.persons));
}

// First cousins marrying in each of 30 generations: 2^30 lines lead from
// the last child to each founder. The ascendants' and the descendants' pages
// walk each person's ancestors once, so the site is built (it was not within
// hours while each line was walked), and each page draws each of its persons
// once, the last child's ascendants of the generations near it.
TEST_F(SiteTest, AscendantPagesOfADenseTreeWalkEachAncestorOnce)
{
    const CousinLadder ladder = appendCousinLadder(conn(), 30);
    opt.TreeKinds = QStringLiteral("1100");
    opt.ShowPageFam = opt.ShowPageEven = opt.ShowPageDoc = false;
    ASSERT_EQ(build(), QString());
    const QJsonArray forms = scriptForms(site(QStringLiteral("tree")));
    int pages = 0;
    for (const char* kind : {"tree_t1_*.html", "tree_t2_*.html"})
        for (const QString& file : files(QStringLiteral("tree"), QString::fromLatin1(kind))) {
            const QString p = QStringLiteral("tree/") + file;
            const QString text = page(p);
            const ChartPagePersons persons = chartPagePersons(unfoldedCards(text, forms));
            ASSERT_TRUE(persons.hasList) << p.toStdString();
            const QSet<int>& listed = persons.listed;
            const int drawn = persons.drawn;
            EXPECT_EQ(drawn, listed.size()) << p.toStdString();
            EXPECT_LE(withoutPersonList(text).toUtf8().size(), 20000 + 1000 * drawn) << p.toStdString();
            if (file == QStringLiteral("tree_t1_%1.html").arg(ladder.root)) {
                // The generations near the last child, each of its ancestors there.
                const std::vector<QSet<int>> above = ancestorsByGeneration(conn(), ladder.root, 4);
                for (size_t g = 1; g < above.size(); ++g)
                    for (const int id : above[g])
                        EXPECT_TRUE(listed.contains(id)) << "generation " << g << ": " << id;
                EXPECT_FALSE(listed.contains(ladder.founder)) << "the founders have pages of their own";
            }
            ++pages;
        }
    EXPECT_EQ(pages, 2 * ladder.persons);
}

// A dynastic tree of 44 generations whose houses marry among themselves:
// every person's chart page of each kind shows the generations near the
// person, so that no page grows with the depth of the tree and the site grows
// with its persons (each ascendants' page held half of such a tree, and the
// site grew with the square of its persons). The full tree still shows all.
TEST_F(SiteTest, DenseTreeSiteGrowsWithItsPersons)
{
    const RoyalTree tree = appendRoyalTree(conn(), RoyalTreeShape{44, 4, 11});
    ASSERT_GT(tree.rootAncestors, 150);
    opt.TreeKinds = QStringLiteral("1111");
    opt.ShowPageTree = true;
    opt.ShowPageFam = opt.ShowPageEven = opt.ShowPageDoc = false;
    ASSERT_EQ(build(), QString());
    const QJsonArray forms = scriptForms(site(QStringLiteral("tree")));
    qint64 siteBytes = 0;
    int pages = 0;
    for (const char* kind : {"tree_t1_*.html", "tree_t2_*.html", "tree_t3_*.html", "tree_t4_*.html"}) {
        int most = 0;
        qint64 largest = 0, kindBytes = 0;
        for (const QString& file : files(QStringLiteral("tree"), QString::fromLatin1(kind))) {
            const QString p = QStringLiteral("tree/") + file;
            const QString text = page(p);
            const ChartPagePersons persons = chartPagePersons(unfoldedCards(text, forms));
            ASSERT_TRUE(persons.hasList) << p.toStdString();
            const qint64 bytes = text.toUtf8().size();
            most = std::max(most, static_cast<int>(persons.listed.size()));
            largest = std::max(largest, bytes);
            kindBytes += bytes;
            ++pages;
        }
        siteBytes += kindBytes;
        std::printf("%s: %lld bytes, at most %d persons and %lld bytes on a page\n", kind, static_cast<long long>(kindBytes),
                    most, static_cast<long long>(largest));
        EXPECT_LE(most, 400) << kind;
        EXPECT_LE(largest, 150000) << kind;
    }
    EXPECT_EQ(pages, 4 * tree.persons);
    std::printf("%d persons, %d chart pages, %lld bytes\n", tree.persons, pages, static_cast<long long>(siteBytes));
    // Four pages a person, none of them larger than the generations near him.
    EXPECT_LE(siteBytes, 150000LL * tree.persons);

    // By words: the root's ascendants' page names the four generations above
    // the root, and not the founders far above, who have pages of their own.
    const auto listed = [&](const QString& p) { return chartPagePersons(shownPage(p)); };
    const auto named = [&](const QString& p, int id) {
        const QString name = conn().scalar(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, id}}).toString();
        return page(p).contains(QStringLiteral("person_%1.html\">%2</a>").arg(id).arg(text::escapeHtml(name)));
    };
    const QString rootPage = QStringLiteral("tree/tree_t1_%1.html").arg(tree.root);
    const std::vector<QSet<int>> above = ancestorsByGeneration(conn(), tree.root, 4);
    for (size_t g = 1; g < above.size(); ++g) {
        ASSERT_FALSE(above[g].isEmpty()) << g;
        for (const int id : above[g])
            EXPECT_TRUE(named(rootPage, id)) << "generation " << g << ": " << id;
    }
    EXPECT_FALSE(listed(rootPage).listed.contains(tree.founder));
    for (const int kindNo : {1, 2, 3, 4}) {
        const QString own = QStringLiteral("tree/tree_t%1_%2.html").arg(kindNo).arg(tree.founder);
        EXPECT_TRUE(named(own, tree.founder)) << own.toStdString();
    }
    const ChartPagePersons full = listed(QStringLiteral("tree/trees.html"));
    EXPECT_TRUE(full.listed.contains(tree.founder));
    EXPECT_TRUE(full.listed.contains(tree.root));
}

// An ancestor beyond the generations a page draws who is also the second
// husband of an ancestor on its last row: he stands beside her as her
// partner (he was held back for his own row, which the page does not draw,
// and left out).
TEST_F(SiteTest, AnAncestorBeyondThePageIsDrawnWhereItMeetsIt)
{
    int child = addPerson(QStringLiteral("Root"), QStringLiteral("M"), false);
    const int root = child;
    int wifeOfTop = 0, top = 0;
    for (int g = 1; g <= 4; ++g) {
        const int father = addPerson(QStringLiteral("Father%1").arg(g), QStringLiteral("M"), false);
        const int mother = addPerson(QStringLiteral("Mother%1").arg(g), QStringLiteral("F"), false);
        addChild(addFamily(father, mother), child);
        child = father;
        top = father;
        wifeOfTop = mother;
    }
    const int far = addPerson(QStringLiteral("Faraway"), QStringLiteral("M"), false);
    addChild(addFamily(far, addPerson(QStringLiteral("Farwife"), QStringLiteral("F"), false)), top);
    addFamily(far, wifeOfTop);
    opt.TreeKinds = QStringLiteral("1000");
    ASSERT_EQ(build(), QString());
    const QString p = QStringLiteral("tree/tree_t1_%1.html").arg(root);
    const ChartPagePersons persons = chartPagePersons(shownPage(p));
    EXPECT_TRUE(persons.listed.contains(far));
    EXPECT_TRUE(page(p).contains(QStringLiteral("person_%1.html\">Faraway</a>").arg(far)));
    EXPECT_EQ(persons.drawn, persons.listed.size());
    EXPECT_EQ(persons.listed.size(), 10) << "the root, four couples and the far husband";
}

} // namespace kl::test
