// Built pages in the real browser engine: the album script evaluates, and
// project texts stay text on every page kind.
#include "SiteFixture.h"

#include "support/ExampleTree.h"
#include "platform/web/BrowserView.h"
#include "support/SyncTestClient.h"
#include "support/Wait.h"
#include "support/web/WebStandIn.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>

#include <cstdio>

namespace kl::test {

namespace {

// Loads a page and gives the value of a script run in it.
// Shows `file` and runs `script` in it. With `home`, the site's home page is
// shown first and `file` reached from it as a visitor's link does, so that the
// page may read the whole site's folder (the site preview shows the home page).
QVariant evaluate(web::BrowserView& view, const QString& file, const QString& script, const QString& home = {})
{
    bool loaded = false;
    auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = loaded || ok; });
    view.loadUrl(QUrl::fromLocalFile(home.isEmpty() ? file : home));
    pumpUntil([&loaded] { return loaded; }, kl::test::kWaitMs);
    if (!home.isEmpty() && home != file) {
        loaded = false;
        view.page()->runJavaScript(QStringLiteral("location.href = %1;")
                                       .arg(QString::fromUtf8(QJsonDocument(QJsonArray{QUrl::fromLocalFile(file).toString()})
                                                                  .toJson(QJsonDocument::Compact))
                                                .mid(1)
                                                .chopped(1)));
        pumpUntil([&loaded] { return loaded; }, kl::test::kWaitMs);
    }
    QObject::disconnect(c);
    QVariant value;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    pumpUntil([&done] { return done; }, kl::test::kWaitMs);
    return value;
}

} // namespace

TEST_F(SiteTest, PagesStayTextInTheBrowser)
{
    const QString evil = QStringLiteral("<script>window.x=1</script>@SITE_NAME@");
    opt.SiteName = evil;
    const int a = addPerson(evil, QStringLiteral("M"), false);
    const int b = addPerson(QStringLiteral("Wife"), QStringLiteral("F"), false);
    const int fam = addFamily(a, b);
    exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_TYPE_NAME = ? WHERE EVEN_TYPE_ID = 13"), {{{}, evil}});
    const int ev = event(a, 13, evil);
    exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME) VALUES (?)"), {{{}, evil}});
    exec(QStringLiteral("UPDATE PERS_EVEN SET PLACE_ID = ? WHERE PERS_EVEN_ID = ?"), {{{}, conn().lastInsertId()}, {{}, ev}});
    exec(QStringLiteral("INSERT OR REPLACE INTO REWARD (REWARD_ID, REWARD_NAME) VALUES (5, ?)"), {{{}, evil}});
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) "
                        "VALUES (950, 13, 'DICT', 'Award', 1, 1)"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, 950, 5)"), {{{}, ev}});
    exec(QStringLiteral("DELETE FROM ALBUM"));
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (1, -1, ?)"), {{{}, QStringLiteral("a\"b</script>")}});
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (2, 1, ?)"), {{{}, evil}});
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (3, 1, 'Third')"));
    const int doc = document(evil, QStringLiteral("jpg"), 2);
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, a}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME) VALUES (?)"), {{{}, evil}});
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_ID, FACT_TYPE_NAME, COLUMN_TYPE) VALUES (903, 'Site', 'URL')"));
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 903, 'javascript:alert(1)')"), {{{}, a}});
    ASSERT_EQ(build(), QString());

    web::BrowserView view;
    view.resize(1000, 700);
    const QStringList pages = {QStringLiteral("index.html"),           QStringLiteral("persons.html"),
                               QStringLiteral("person/person_%1.html").arg(a), QStringLiteral("families.html"),
                               QStringLiteral("family/family_%1.html").arg(fam), QStringLiteral("events.html"),
                               QStringLiteral("event/event_%1.html").arg(ev), QStringLiteral("ref/reward_5.html"),
                               QStringLiteral("docs.html"),            QStringLiteral("contact.html"),
                               QStringLiteral("tree/trees.html")};
    for (const QString& p : pages) {
        const QVariant seen = evaluate(view, site(p),
                                       QStringLiteral("JSON.stringify([typeof window.x, document.body.innerText.indexOf('<script>window.x=1</script>') >= 0])"));
        EXPECT_EQ(seen.toString(), QStringLiteral("[\"undefined\",true]")) << p.toStdString();
    }
    // The album tree: evaluated, album 1 selected, the odd name as text.
    const QVariant tree = evaluate(view, site(QStringLiteral("docs.html")),
                                   QStringLiteral("JSON.stringify([klAlbumTree.length, klAlbumTree[0].text, klAlbumTree[0].state.selected, "
                                                  "klAlbumTree[0].nodes.length, klAlbumDocs('#node2'), "
                                                  "document.querySelector('#album-tree a').textContent])"));
    EXPECT_EQ(tree.toString(), QStringLiteral("[1,\"a\\\"b</script>\",true,2,[\"doc%1\"],\"a\\\"b</script>\"]").arg(doc));
    // A URL fact with a script address is no link.
    const QVariant links = evaluate(view, site(QStringLiteral("person/person_%1.html").arg(a)),
                                    QStringLiteral("Array.from(document.querySelectorAll('a')).filter(e => (e.getAttribute('href') || '').startsWith('javascript')).length"));
    EXPECT_EQ(links.toInt(), 0);
}

} // namespace kl::test

namespace kl::test {

// Gramps' example tree (KL_EXAMPLE_GED names its GEDCOM file, whose media
// paths name another machine): imported, its site built with the full tree
// and the ancestor charts, and its home page, a person page and the full tree
// drawn by the browser engine into build/screenshots.
TEST_F(SiteTest, ExampleTreeSiteInTheBrowser)
{
    const QString example = exampleTreeGedcom();
    if (example.isEmpty())
        FAIL() << "KL_EXAMPLE_GED names no file";
    const gedcom::ImportOptions io = exampleTreeImport(example, master.path(), binDir(), tempDir->path());
    const gedcom::ImportResult imported = gedcom::runGedcomImport(io);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    db::Connection project;
    project.open(io.details.file);
    opt.docFolder = io.details.folder;
    opt.TreeKinds = QStringLiteral("1000");
    opt.ShowPageTree = true;
    opt.SiteName = QStringLiteral("Gramps example");
    QString error;
    QElapsedTimer t;
    t.start();
    std::thread worker([&] {
        try {
            result = site::GenerateSite(project, master, opt, progress);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    worker.join();
    ASSERT_EQ(error, QString());
    std::printf("example site: %d persons, %d documents, %d left out (%s), %d chart pages, %lld ms\n", result.persons,
                result.documents, static_cast<int>(result.leftOut.size()), qPrintable(result.leftOut.join(QStringLiteral(", "))),
                result.chartPages, static_cast<long long>(t.elapsed()));
    EXPECT_GT(result.persons, 2000);
    const int someone = project.scalar(QStringLiteral("SELECT MIN(P.PERS_ID) FROM PERS P JOIN FAM F ON F.PERS1_ID = P.PERS_ID "
                                                      "JOIN PERS_EVEN E ON E.PERS_ID = P.PERS_ID")).toInt();
    web::BrowserView view;
    view.resize(1280, 900);
    view.show();
    const QString shown = QStringLiteral("document.body && document.body.innerText.trim().length > 0");
    // The full tree's top left corner may hold no card: its picture is taken
    // with the first card drawn brought into view.
    const QString cardInView = QStringLiteral(
        "(function() { const c = document.querySelector('g.g_node'); if (!c) return false;"
        " c.scrollIntoView({block: 'center', inline: 'center'}); const r = c.getBoundingClientRect();"
        " return r.width > 0 && r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth; })()");
    const struct {
        QString page;
        const char* shot;
        QString sign;
    } pages[] = {{QStringLiteral("index.html"), "example-site-home.png", shown},
                 {QStringLiteral("person/person_%1.html").arg(someone), "example-site-person.png", shown},
                 {QStringLiteral("tree/trees.html"), "example-site-full-tree.png", cardInView}};
    for (const auto& p : pages) {
        // Every picture of the page has loaded and has a size.
        const QVariant broken = evaluate(view, site(p.page),
                                         QStringLiteral("Array.from(document.images).filter(i => i.complete && i.naturalWidth == 0 "
                                                        "&& i.getAttribute('src')).map(i => i.getAttribute('src')).slice(0, 5)"),
                                         site(QStringLiteral("index.html")));
        EXPECT_TRUE(broken.toList().isEmpty()) << p.page.toStdString() << ": "
                                               << broken.toStringList().join(QLatin1Char(' ')).toStdString();
        // The page shows its text: the first grab after a load may still be the blank frame.
        EXPECT_TRUE(saveScreenshotOfPage(&view, QLatin1String(p.shot), p.sign)) << p.page.toStdString();
    }
}

} // namespace kl::test
