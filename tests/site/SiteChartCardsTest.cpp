// The cards of the site's charts: their shared markup once per site, every
// card back in its place as the browser reads the page.
#include "SiteFixture.h"

#include "site/core/PageText.h"
#include "site/core/SiteCards.h"
#include "support/CollapseTree.h"
#include "support/Screenshot.h"
#include "support/web/WebStandIn.h"
#include "platform/web/BrowserView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kl::test {

namespace {

QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The forms of the tree folder's script, as the page script reads them.
QJsonArray scriptForms(const QString& treeFolder)
{
    const QString script = readText(QDir(treeFolder).filePath(site::SiteCards::kScript));
    const qsizetype from = script.indexOf(QLatin1Char('['));
    const qsizetype to = script.indexOf(QStringLiteral("];"));
    if (from < 0 || to < from)
        return {};
    QString list = script.mid(from, to - from + 1);
    list.replace(QStringLiteral(",\n]"), QStringLiteral("]"));
    return QJsonDocument::fromJson(list.toUtf8()).array();
}

// A folded page with its cards put back as the page script does, and without
// the script's element: the body the engine wrote.
QString unfolded(const QString& page, const QJsonArray& forms)
{
    static const QRegularExpression card(QStringLiteral("<g data-card='([^']*)'/>"));
    QString out = page;
    out.remove(QStringLiteral("<script src=\"%1\"></script>\r\n").arg(site::SiteCards::kScript));
    QString result;
    qsizetype done = 0;
    for (auto it = card.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(out).mid(done, m.capturedStart() - done);
        QString value = m.captured(1);
        value.replace(QStringLiteral("&#39;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QStringList values = value.split(QLatin1Char('<'));
        for (const QJsonValue part : forms.at(values[0].toInt()).toArray())
            result += part.isString() ? part.toString() : values.value(part.toInt() + 1);
        done = m.capturedEnd();
    }
    return result + QStringView(out).mid(done);
}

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
        EXPECT_EQ(unfolded(folded, scriptForms(dir.path())), body) << c.what;
    }
    // Two pages of one site: the cards of both share one form.
    site::SiteCards cards;
    cards.fold(head + cardAt(15, 340, 200, QStringLiteral("Ann")) + tail);
    cards.fold(head + cardAt(3000, 1220, 45, QStringLiteral("Bob")) + cardAt(77, 30, 5, QStringLiteral("Cy")) + tail);
    EXPECT_EQ(cards.formCount(), 1);
    // A chart without cards (the fan chart) stays as it is, without the script.
    const QString fan = QStringLiteral("<svg><path d=\"M1 2\"/><a xlink:href=\"../person/person_3.html\"></a></svg>");
    EXPECT_EQ(cards.fold(fan), fan);
}

} // namespace kl::test

namespace kl::test {

namespace {

int cardsOn(const QString& page)
{
    return static_cast<int>(page.count(QStringLiteral("class=\"g_node\"")) + page.count(QStringLiteral("data-card=")));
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
QRect differing(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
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

int coloursIn(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return static_cast<int>(colours.size());
}

// The view's picture, without its scroll bars, once `good` holds of it and
// the next picture is the same (the engine draws a large drawing tile by
// tile, and its pictures as they load); the last one taken when it never does.
QImage pictureWhen(web::BrowserView& view, const std::function<bool(const QImage&)>& good)
{
    QImage shot, before;
    pumpUntil([&] {
        before = shot;
        const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot = whole.copy(0, 0, whole.width() - 20, whole.height() - 20);
        return shot == before && good(shot);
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
                             QStringLiteral("tree/tree_t2_%1.html").arg(tree.founder), QStringLiteral("tree/trees.html")};
    for (const QString& p : pages) {
        const QString text = page(p);
        const int cards = cardsOn(text);
        EXPECT_GT(cards, 20) << p.toStdString();
        // The whole page, its frame and lines included: the cards' markup
        // alone took some 700 bytes a card.
        const qsizetype bytes = text.toUtf8().size();
        std::printf("%s: %d cards, %lld bytes, %lld a card\n", qPrintable(p), cards, static_cast<long long>(bytes),
                    static_cast<long long>(bytes / std::max(cards, 1)));
        EXPECT_LT(bytes / std::max(cards, 1), 300) << p.toStdString();
    }
    // Nothing of a chart page names a file outside the site.
    const QString script = readText(site(QStringLiteral("tree/") + site::SiteCards::kScript));
    EXPECT_FALSE(script.contains(QStringLiteral("file:")));
    EXPECT_FALSE(script.contains(QStringLiteral("../../")));

    web::BrowserView view;
    view.resize(1280, 900);
    view.show();
    const QJsonArray forms = scriptForms(site(QStringLiteral("tree")));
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
        EXPECT_EQ(shown.size(), cardsOn(text)) << p.toStdString();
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
        // The boxes of the portraits in view: each drawn whole has its
        // picture down to its foot, where an unfinished one shows the card.
        const QVariant portraits = evalScript(&view, QStringLiteral(
            "JSON.stringify(Array.from(document.querySelectorAll('g.g_node rect[fill^=\"url(#pic_\"]'))"
            " .map(e => e.getBoundingClientRect()).filter(r => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight - 20"
            " && r.right <= innerWidth - 20).map(r => [r.left, r.top, r.width, r.height].map(Math.round)))"));
        QList<QRect> faces;
        for (const QJsonValue r : QJsonDocument::fromJson(portraits.toString().toUtf8()).array())
            faces << QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        ASSERT_GT(faces.size(), 3) << p.toStdString();
        const QColor men = fillOf(text, QStringLiteral("cardM")), women = fillOf(text, QStringLiteral("cardF"));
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
        // The page as the engine wrote it, its cards in place without the
        // script, is drawn the same to the pixel.
        const QString reference = site(QStringLiteral("tree/reference.html"));
        QString drawnByEngine = unfolded(text, forms);
        if (drawnByEngine.startsWith(QChar(0xFEFF)))
            drawnByEngine.remove(0, 1);
        site::writeNewPage(reference, drawnByEngine);
        view.loadUrl(QUrl::fromLocalFile(reference));
        ASSERT_TRUE(waitLoaded(&view));
        const QImage again = pictureWhen(view, [&](const QImage& shot) { return shot == drawn; });
        EXPECT_TRUE(saveScreenshot(again, QStringLiteral("site-") + QFileInfo(p).baseName() + QStringLiteral("-reference.png")));
        const QRect diff = differing(again, drawn);
        EXPECT_TRUE(diff.isEmpty()) << p.toStdString() << " differs in " << diff.x() << "," << diff.y() << " "
                                    << diff.width() << "x" << diff.height();
    }
}

} // namespace kl::test
