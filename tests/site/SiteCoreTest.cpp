/*
 * Exercises the site generator at two levels. The plain TEST cases feed text helpers (placeholder
 * substitution, link filtering, slash repair) from tables of input and expected output. The
 * SiteTest cases insert rows into a project database, set switches in opt, call build() and then
 * read the written pages back. build() returns an empty string on success and a message otherwise,
 * so it is asserted before a page is opened; result then holds the folder and the counts. Rows and
 * switches must be in place before build(), because the checks look only at what that run wrote.
 */
#include "SiteFixture.h"

#include "site/core/PageText.h"
#include "site/core/SiteFiles.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <QImageReader>

namespace kl::test {

// ---------------------------------------------------------------- placeholders

TEST(SitePlaceholders, OnePassTable)
{
    // The first value carries both an ampersand and another token's name. text() escapes what it
    // is given, so "A&B" comes out as "A&amp;B", while markup() inserts its quotes untouched. The
    // embedded @MENU_PERS@ would turn into class="hidden" if inserted values were scanned again.
    site::Placeholders p;
    p.text(QStringLiteral("SITE_NAME"), QStringLiteral("A&B @MENU_PERS@"))
        .markup(QStringLiteral("MENU_PERS"), QStringLiteral("class=\"hidden\""))
        .markup(QStringLiteral("EMPTY"), QString());
    // In "@@MENU_PERS@@" the first "@" is copied, the second opens the token and the last is left
    // over, which gives one "@" on each side of the value. A known token with a null value
    // vanishes ("x@EMPTY@y" gives "xy"), unlike an unknown one, which is kept.
    const struct {
        const char* page;
        const char* expected;
    } cases[] = {
        // An inserted value is never scanned again.
        {"<h1>@SITE_NAME@</h1>", "<h1>A&amp;B @MENU_PERS@</h1>"},
        // A lone "@" starts no name: the scan goes on after it.
        {"a@b.c @SITE_NAME@", "a@b.c A&amp;B @MENU_PERS@"},
        {"@@MENU_PERS@@", "@class=\"hidden\"@"},
        // Unknown tokens stay as they are.
        {"@UNKNOWN@ @MENU_PERS@", "@UNKNOWN@ class=\"hidden\""},
        {"x@EMPTY@y", "xy"},
        {"@", "@"},
        {"mail@", "mail@"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site::substitute(QString::fromUtf8(c.page), p), QString::fromUtf8(c.expected)) << c.page;
}

// The frame changes between 1220 and 1221. Up to 1220 the chart sits in a boxed page, and TAG_6
// has to close the three divs that TAG_5 opens. From 1221 both are empty and the width goes into
// the style of the outer div instead. The page's own closing div accounts for the last one in each
// expected string.
TEST(SitePlaceholders, ChartFrameFollowsTheWidth)
{
    // Tokens that stand for attributes have a space before them, so an empty value leaves
    // "<section >" or "<body >". The expected strings depend on that space.
    const QString page = QStringLiteral("<body @TAG_4@><section @TAG_2@><div @TAG_3@>@TAG_5@svg@TAG_6@</div>");
    const struct {
        int width;
        const char* expected;
    } cases[] = {
        {1220, "<body class=\"boxed-page\"><section ><div ><div class=\"container\"><div class=\"row\">"
               "<div class=\"col-md-12\">svg</div></div></div></div>"},
        {1221, "<body ><section class=\"full-sections\"><div style=\"width:1221px;\">svg</div>"},
    };
    for (const auto& c : cases) {
        site::Placeholders p;
        site::addChartFrame(p, c.width);
        EXPECT_EQ(site::substitute(page, p), QString::fromUtf8(c.expected)) << c.width;
    }
}

TEST(SitePlaceholders, LinksTable)
{
    // The two filters differ in their fallback and in relative paths. safeHref() lets through
    // http, https and mailto and answers an empty string for the rest. safeSlideLink() also
    // accepts pages of the site such as "person/person_1.html", but paths that climb with ".." or
    // start at the root become "#". The scheme is compared without regard to case, as the
    // "JavaScript:" row shows.
    const struct {
        const char* url;
        const char* href;
        const char* slide;
    } cases[] = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"http://x.org", "http://x.org", "http://x.org"},
        {"mailto:me@x.org", "mailto:me@x.org", "mailto:me@x.org"},
        {"javascript:alert(1)", "", "#"},
        {"JavaScript:alert(1)", "", "#"},
        {"data:text/html,<b>", "", "#"},
        {"file:///etc/passwd", "", "#"},
        {"persons.html", "", "persons.html"},
        {"person/person_1.html", "", "person/person_1.html"},
        {"../../etc/passwd", "", "#"},
        {"/etc/passwd", "", "#"},
        {"", "", "#"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(site::safeHref(QString::fromUtf8(c.url)), QString::fromUtf8(c.href)) << c.url;
        EXPECT_EQ(site::safeSlideLink(QString::fromUtf8(c.url)), QString::fromUtf8(c.slide)) << c.url;
    }
}

// ---------------------------------------------------------------- driver

TEST_F(SiteTest, DriverFolderBytesAndSwitches)
{
    person(QStringLiteral("Ivan"), "M");
    person(QStringLiteral("Anna"), "F");
    // The third argument marks the person as living. Living people are counted here, hence three
    // persons below; only hideLiving leaves them out.
    person(QStringLiteral("Olga"), "F", true);
    opt.ShowPageFam = false;
    opt.SetupShow = false;
    ASSERT_EQ(build(), QString());
    // The folder name comes from opt.clock, not from the real time: 3 February 2024, 14:05:09 is
    // written as 240203-140509. Tests that build more than once must move the clock to get a new
    // folder.
    EXPECT_EQ(result.siteFolder, opt.buildFolder + QStringLiteral("/KL_SITE_240203-140509"));
    // The temporary template folder carries the same kind of stamp and must be gone once the build
    // has succeeded.
    EXPECT_EQ(QDir(opt.buildFolder).entryList({QStringLiteral("TEMPL_TMP_*")}, QDir::AllEntries).size(), 0);
    EXPECT_EQ(result.persons, 3);

    // A sample of menu pages, scripts and one person card, because the byte rules below hold for
    // scripts as well as for HTML.
    const QStringList filled = {QStringLiteral("index.html"),      QStringLiteral("persons.html"),
                                QStringLiteral("families.html"),   QStringLiteral("events.html"),
                                QStringLiteral("docs.html"),       QStringLiteral("contact.html"),
                                QStringLiteral("stat.html"),       QStringLiteral("sitemap.html"),
                                QStringLiteral("js/table.init.js"), QStringLiteral("js/tree.init.js"),
                                QStringLiteral("person/person_1.html")};
    for (const QString& rel : filled) {
        QFile f(site(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rel.toStdString();
        const QByteArray b = f.readAll();
        // These three bytes are the UTF-8 byte order mark. The file is read as raw bytes, since
        // decoding it as text could hide the mark and the line ends.
        EXPECT_TRUE(b.startsWith("\xEF\xBB\xBF")) << rel.toStdString();
        EXPECT_TRUE(b.endsWith("\r\n")) << rel.toStdString();
        // Equal counts mean that every line feed has a carriage return before it. A single bare
        // "\n" would make the first count larger.
        EXPECT_EQ(b.count('\n'), b.count("\r\n")) << rel.toStdString();
        EXPECT_FALSE(b.contains("@SITE_NAME@")) << rel.toStdString();
    }
    const QString index = page(QStringLiteral("index.html"));
    // A switched-off entry gets class="hidden" in its list item. For an entry that is on, the same
    // placeholder is empty and leaves the space in "<li >".
    EXPECT_TRUE(index.contains(QStringLiteral("<li class=\"hidden\"><a href=\"families.html\">")));
    EXPECT_TRUE(index.contains(QStringLiteral("<li ><a href=\"persons.html\">")));
    EXPECT_TRUE(index.contains(QStringLiteral("class=\"setup-button hidden\"")));
    EXPECT_TRUE(index.contains(QStringLiteral("<header class=\"site-header \">")));
    // The switches hide entries only: the families page is written all the same.
    EXPECT_TRUE(exists(QStringLiteral("families.html")));
}

TEST_F(SiteTest, DriverProgressAndCancel)
{
    for (int i = 0; i < 4; ++i)
        person(QStringLiteral("P%1").arg(i), "M");
    // Both locals are captured by reference and the callbacks stay in progress for the second
    // build, so they have to outlive both calls to build().
    int steps = 0;
    QStringList statuses;
    progress.step = [&steps] { ++steps; };
    progress.status = [&statuses](const QString& s) { statuses << s; };
    ASSERT_EQ(build(), QString());
    EXPECT_EQ(steps, 4 + 1); // a page per person, and the full tree
    EXPECT_TRUE(statuses.contains(opt.texts.sUnzipFiles));

    // A cancel between pages removes the partial site.
    opt.clock = [] { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, 10)); };
    // The counter is not reset: it stands at 5 after the first build, so the cancel takes effect
    // after two more steps, in the middle of the pages. The clock is one second later, which gives
    // the second site a folder name of its own; otherwise the checks below would find the finished
    // first site.
    progress.cancelled = [&steps] { return steps >= 7; };
    EXPECT_EQ(build(), QStringLiteral("cancelled"));
    EXPECT_FALSE(QFile::exists(opt.buildFolder + QStringLiteral("/KL_SITE_240203-140510")));
    EXPECT_FALSE(QFile::exists(opt.buildFolder + QStringLiteral("/TEMPL_TMP_240203-140510")));
}

// ---------------------------------------------------------------- writers

TEST_F(SiteTest, PersonPhotosAndSexPictures)
{
    const int woman = person(QStringLiteral("Anna"), "F");
    const int man = person(QStringLiteral("Ivan"), "M");
    const int other = person(QStringLiteral("Kim"), "N");
    const int shown = person(QStringLiteral("Petr"), "M");
    // Each bound value is a pair with an empty first part, and the values follow the order of the
    // question marks in the statement.
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, jpeg()}, {{}, shown}});
    // Two more portraits beside the main photo make three pictures in all, which is why files _1
    // to _3 are expected for this person.
    for (QColor c : {Qt::green, Qt::yellow})
        exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, shown}, {{}, jpeg(c)}});
    // Portraits without a main photo are not shown.
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, man}, {{}, jpeg()}});
    ASSERT_EQ(build(), QString());
    const struct {
        int id;
        const char* picture;
    } defaults[] = {{woman, "images/miss.png"}, {man, "images/men.png"}, {other, "images/men.png"}};
    // Only "F" selects miss.png; the neutral sex "N" shares men.png with "M". Someone with just
    // the default picture also gets the gallery settings for a single image, without automatic
    // play.
    for (const auto& d : defaults) {
        const QString p = page(QStringLiteral("person/person_%1.html").arg(d.id));
        EXPECT_TRUE(p.contains(QStringLiteral("src=\"%1\"").arg(QLatin1String(d.picture)))) << d.id;
        EXPECT_TRUE(p.contains(QStringLiteral("data-auto=\"false\" data-single=\"true\""))) << d.id;
    }
    EXPECT_EQ(files(QStringLiteral("person/images"), QStringLiteral("%1_*.jpg").arg(shown)),
              QStringList({QStringLiteral("%1_1.jpg").arg(shown), QStringLiteral("%1_2.jpg").arg(shown),
                           QStringLiteral("%1_3.jpg").arg(shown)}));
    // The portrait stored for this man must not reach the disk either, since he has no main photo.
    EXPECT_TRUE(files(QStringLiteral("person/images"), QStringLiteral("%1_*").arg(man)).isEmpty());
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(shown)).contains(QStringLiteral("data-auto=\"true\" data-single=\"false\"")));
    EXPECT_TRUE(exists(QStringLiteral("person/images/men.png")));
    EXPECT_TRUE(exists(QStringLiteral("event/images/event.png")));
    // Finding the file is not enough here: the picture must also be in a format that Qt can
    // recognise and read.
    EXPECT_TRUE(QImageReader(site(QStringLiteral("ref/images/reward.png"))).canRead());
}

TEST_F(SiteTest, FamilySectionAndNeutralSexPartner)
{
    // The father belongs to two families, one with the mother and one with the neutral person.
    // Only the first has a child, so the child's card must name the mother and not the other
    // partner.
    const int f = person(QStringLiteral("Father"), "M"), m = person(QStringLiteral("Mother"), "F");
    const int n = person(QStringLiteral("Neutral"), "N"), c = person(QStringLiteral("Child"), "F");
    const int fam = addFamily(f, m);
    addChild(fam, c);
    addFamily(f, n); // the neutral person is the second member
    ASSERT_EQ(build(), QString());
    const QString child = page(QStringLiteral("person/person_%1.html").arg(c));
    EXPECT_TRUE(child.contains(QStringLiteral("id=\"father\" type=\"button\" class=\"btn btn-link\" onclick=\"location.href = 'person_%1.html';\"").arg(f)));
    EXPECT_TRUE(child.contains(QStringLiteral("id=\"mother\"")));
    // The neutral person's partner is the family's other member, never itself.
    const QString neutral = page(QStringLiteral("person/person_%1.html").arg(n));
    // The partner is labelled from the neutral person's side: the other member is a man, so the
    // husband caption is expected.
    EXPECT_TRUE(neutral.contains(QStringLiteral("<b>%1:</b>").arg(opt.texts.sHusb1)));
    EXPECT_TRUE(neutral.contains(QStringLiteral("'person_%1.html'").arg(f)));
    // The quotes are part of the search text, so an id such as 1 cannot match inside a longer one
    // such as 11.
    EXPECT_FALSE(neutral.contains(QStringLiteral("'person_%1.html'").arg(n)));
    // Without recorded parents: the no-data forms.
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(f))
                    .contains(QStringLiteral("<button id=\"father\" type=\"button\" class=\"btn btn-link\"><%1></button>").arg(opt.texts.sNoData2)));
    EXPECT_TRUE(page(QStringLiteral("families.html")).contains(QStringLiteral("<td>1</td> ")));
}

TEST_F(SiteTest, ChartKindsFollowTreeKinds)
{
    const int a = person(QStringLiteral("A"), "M");
    const int b = person(QStringLiteral("B"), "F");
    addChild(addFamily(a, b), person(QStringLiteral("C"), "M"));
    // Each character switches one chart kind by position: "1010" turns on t1 and t3 and turns off
    // t2 and t4.
    opt.TreeKinds = QStringLiteral("1010");
    ASSERT_EQ(build(), QString());
    const QString script = page(QStringLiteral("js/table.init.js"));
    // The markup sits inside a script string, hence the escaped quotes, and {id} remains in the
    // script as written. An enabled kind has an empty class placeholder, which leaves two spaces
    // after "<a"; a disabled one has class="hidden" there.
    EXPECT_TRUE(script.contains(QStringLiteral("\"<a  href=\\\"../tree/tree_t1_{id}.html\\\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("\"<a class=\\\"hidden\\\" href=\\\"../tree/tree_t2_{id}.html\\\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("\"<a class=\\\"hidden\\\" href=\\\"../tree/tree_t4_{id}.html\\\"")));
    // Three persons give three pages for each enabled kind. A disabled kind must write no page at
    // all, not merely hide its link.
    EXPECT_EQ(files(QStringLiteral("tree"), QStringLiteral("tree_t1_*.html")).size(), 3);
    EXPECT_TRUE(files(QStringLiteral("tree"), QStringLiteral("tree_t2_*")).isEmpty());
    EXPECT_TRUE(files(QStringLiteral("tree"), QStringLiteral("tree_t4_*")).isEmpty());
    EXPECT_EQ(files(QStringLiteral("tree"), QStringLiteral("tree_t3_*.html")).size(), 3);
    const QString butterfly = shownPage(QStringLiteral("tree/tree_t3_%1.html").arg(a));
    EXPECT_TRUE(butterfly.contains(QStringLiteral("<svg"))) << butterfly.left(400).toStdString();
    EXPECT_TRUE(butterfly.contains(QStringLiteral("../person/person_%1.html").arg(b)));
    const QString chart = shownPage(QStringLiteral("tree/tree_t1_%1.html").arg(a));
    EXPECT_TRUE(chart.contains(QStringLiteral("<svg"))) << chart.left(400).toStdString();
    EXPECT_TRUE(chart.contains(QStringLiteral("../person/person_%1.html").arg(b)));
    EXPECT_FALSE(chart.contains(QStringLiteral("@SVG_DATA@")));
    // The full tree centres on the lowest person.
    EXPECT_TRUE(shownPage(QStringLiteral("tree/trees.html")).contains(QStringLiteral("../person/person_%1.html").arg(a)));
}

// Links with "/" whatever the chart engine wrote; texts outside links keep
// their backslashes.
TEST(SiteLinks, BackslashesInLinksOnly)
{
    // Doubled backslashes are C++ escapes for a single one. The rows cover either kind of quote,
    // spaces around "=", an upper-case HREF and url() in a style. The data-x row shows that being
    // an attribute is not enough to be changed, and the empty href row that the match does not run
    // on into the text behind it.
    const struct {
        const char* markup;
        const char* expected;
    } cases[] = {
        {"<image xlink:href=\"images\\men.png\" x=\"1\"/>", "<image xlink:href=\"images/men.png\" x=\"1\"/>"},
        {"<img src='images\\pers_7.jpg'>", "<img src='images/pers_7.jpg'>"},
        {"<a HREF = \"..\\person\\person_3.html\">A\\B</a>", "<a HREF = \"../person/person_3.html\">A\\B</a>"},
        {"<div style=\"background: url(images\\bg.jpg)\">", "<div style=\"background: url(images/bg.jpg)\">"},
        {"<text>C:\\Users\\x</text>", "<text>C:\\Users\\x</text>"},
        {"<text data-x=\"a\\b\">n</text>", "<text data-x=\"a\\b\">n</text>"},
        {"<a href=\"\">\\</a>", "<a href=\"\">\\</a>"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site::forwardSlashLinks(QString::fromUtf8(c.markup)), QString::fromUtf8(c.expected)) << c.markup;
}

// No page of a site with every chart kind, the full tree and photos on the
// cards links anything with a backslash; the pictures the charts name are there.
TEST_F(SiteTest, NoPageLinksWithABackslash)
{
    // The backslash in the name has to survive the build, while those in links must not appear;
    // the two rules are checked on the same site.
    const int a = person(QStringLiteral("A\\B Orlov"), "M");
    const int b = person(QStringLiteral("Vera"), "F");
    const int c = person(QStringLiteral("Old Ivan"), "M");
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, jpeg()}, {{}, b}});
    const int fam = addFamily(a, b);
    addChild(fam, person(QStringLiteral("Child"), "F"));
    // This family has a father and no second partner. It gives the first person an ancestor as
    // well as a child, so charts that go up and charts that go down both have something to draw.
    addChild(addFamily(c, QVariant()), a);
    opt.TreeKinds = QStringLiteral("1111");
    opt.ShowPageTree = true;
    ASSERT_EQ(build(), QString());
    // The three groups catch a target in double quotes, in single quotes and inside url().
    static const QRegularExpression link(
        QStringLiteral("(?:\\b(?:xlink:href|href|src)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'))|(?:\\burl\\(([^)]*)\\))"),
        QRegularExpression::CaseInsensitiveOption);
    int pages = 0, links = 0, chartPictures = 0;
    QStringList bad, missing;
    QDirIterator it(result.siteFolder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++pages;
        for (auto m = link.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            // Only one of the three groups takes part in a match and the others read as empty
            // strings, so joining them yields the target without asking which form was found.
            const QString target = one.captured(1) + one.captured(2) + one.captured(3);
            ++links;
            if (target.contains(QLatin1Char('\\')))
                bad << QDir(result.siteFolder).relativeFilePath(file) + QStringLiteral(": ") + target;
            // The charts' own pictures lie beside their pages.
            if (file.contains(QLatin1String("/tree/")) && target.startsWith(QLatin1String("images/"))) {
                ++chartPictures;
                // A relative target is resolved against the folder of the page that names it, as a
                // browser would do.
                if (!QFile::exists(QFileInfo(file).absolutePath() + QLatin1Char('/') + target))
                    missing << target;
            }
        }
    }
    // These lower bounds protect the checks after them: if no pages were found or the pattern
    // matched nothing, both lists would be empty and the test would pass without having looked at
    // anything.
    EXPECT_GT(pages, 20);
    EXPECT_GT(links, 100);
    EXPECT_GT(chartPictures, 0);
    EXPECT_TRUE(bad.isEmpty()) << bad.mid(0, 10).join(QLatin1Char('\n')).toStdString();
    // Many charts can name the same picture, so a missing one is reported once.
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    // A name's backslash is text, kept as it is.
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(a)).contains(QStringLiteral("A\\B Orlov")));
    // The butterfly and fan pages under the chart menu's names.
    EXPECT_TRUE(page(QStringLiteral("tree/tree_t3_%1.html").arg(a)).contains(opt.texts.sBaterfly2));
    EXPECT_TRUE(page(QStringLiteral("tree/tree_t4_%1.html").arg(a)).contains(opt.texts.sPieChat2));
}

TEST_F(SiteTest, DocumentsCopiedOnceWithSquareThumbnail)
{
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "F");
    // The album is stored with parent 0 on purpose. The last check of this test expects -1, so the
    // build itself rewrites the row in the project database.
    exec(QStringLiteral("INSERT OR REPLACE INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (1, 0, 'Main')"));
    // The extension is stored in capitals, yet the copied file ends in ".jpg".
    const int doc = document(QStringLiteral("Letter"), QStringLiteral("JPG"), 1);
    for (int p : {a, b})
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, p}, {{}, doc}});
    const int ev = event(a);
    exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {{{}, ev}, {{}, doc}});
    // A stored extension can name no other folder.
    const int odd = document(QStringLiteral("Odd"), QStringLiteral("../../x"), 1);
    ASSERT_EQ(build(), QString());
    // The document is linked from two persons and an event, but there is one copy and one "_sm"
    // thumbnail, shared by all the pages.
    EXPECT_EQ(files(QStringLiteral("doc"), QStringLiteral("doc_%1*").arg(doc)),
              QStringList({QStringLiteral("doc_%1.jpg").arg(doc), QStringLiteral("doc_%1_sm.jpg").arg(doc)}));
    EXPECT_EQ(QImageReader(site(QStringLiteral("doc/doc_%1_sm.jpg").arg(doc))).size(), QSize(340, 340));
    // The stored "../../x" is not used in the file name; the document is written as ".bin" inside
    // the doc folder.
    EXPECT_TRUE(exists(QStringLiteral("doc/doc_%1.bin").arg(odd)));
    // Two documents are counted: neither the three links to the first one nor its thumbnail adds
    // to the number.
    EXPECT_EQ(result.documents, 2);
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(b)).contains(QStringLiteral("data-fancybox=\" personGallery\"")));
    EXPECT_TRUE(page(QStringLiteral("event/event_%1.html").arg(ev)).contains(QStringLiteral("href=\"../doc/doc_%1.jpg\"").arg(doc)));
    EXPECT_TRUE(page(QStringLiteral("docs.html")).contains(QStringLiteral("<li id=\"doc%1\">").arg(doc)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM ALBUM WHERE ALBUM_ID = 1")).toInt(), -1);
}

TEST_F(SiteTest, DocColumnsAndEventSections)
{
    const int a = person(QStringLiteral("A"), "M");
    const int ev = event(a);
    const int doc = document(QStringLiteral("Scan"));
    exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {{{}, ev}, {{}, doc}});
    // Sections are switched by position too. Here the event card keeps its first section and hides
    // the participants and the documents.
    opt.EvenSections = QStringLiteral("100");
    opt.PersSections = QStringLiteral("11110");
    // The setting is an index and not the number of columns: 0 means two columns, 3 means five and
    // 4 means six. The out-of-range -1 falls back to six.
    const struct {
        int columns;
        const char* cls;
    } cases[] = {{0, "portfolio-2column"}, {3, "portfolio-5column"}, {4, "portfolio-6column"}, {-1, "portfolio-6column"}};
    // The four builds run at seconds 10 to 13, so each writes into a folder of its own. The lambda
    // copies the value, so the clock stands still during a build.
    int second = 10;
    for (const auto& c : cases) {
        opt.DocColumns = c.columns;
        opt.clock = [second] { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, second)); };
        ++second;
        ASSERT_EQ(build(), QString());
        EXPECT_TRUE(page(QStringLiteral("docs.html")).contains(QStringLiteral("<ul class=\"portfolio %1\">").arg(QLatin1String(c.cls)))) << c.columns;
    }
    // This is the card from the last of the four builds; the section switches were the same for
    // all of them.
    const QString card = page(QStringLiteral("event/event_%1.html").arg(ev));
    EXPECT_TRUE(card.contains(QStringLiteral("<section class=\"hidden\">\r\n  <h2>Participants")));
    EXPECT_TRUE(card.contains(QStringLiteral("<section class=\"hidden\">\r\n  <h2>Documents")));
    // The only document hangs on the event, whose documents section is off, so no copy and no
    // thumbnail is written for it.
    EXPECT_TRUE(files(QStringLiteral("doc"), QStringLiteral("doc_*")).isEmpty());
}

TEST_F(SiteTest, EventFieldsAndReferencePages)
{
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "F");
    exec(QStringLiteral("INSERT OR REPLACE INTO REWARD (REWARD_ID, REWARD_NAME, NOTES) VALUES (5, 'Order of Glory', ?)"),
         {{{}, QStringLiteral("line 1\r\nline 2")}});
    // One field for each way of showing a value: two checkboxes, a whole number, a reference to a
    // dictionary row and a decimal number. Only the DICT field has a dictionary id.
    const struct {
        int id;
        const char* type;
        int dict;
    } fields[] = {{901, "BOOL", 0}, {902, "BOOL", 0}, {903, "INTEGER", 0}, {904, "DICT", 1}, {905, "NUMBER", 0}};
    int sort = 0;
    for (const auto& f : fields)
        exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, "
                            "DICT_ID) VALUES (?, 13, ?, ?, ?, ?)"),
             {{{}, f.id}, {{}, QLatin1String(f.type)}, {{}, QStringLiteral("F%1").arg(f.id)}, {{}, ++sort}, {{}, f.dict}});
    const int e1 = event(a), e2 = event(b);
    // A value lies in either the number or the text column and the other one is null: booleans are
    // text, while numbers and dictionary keys use the number column.
    auto value = [this](int ev, int field, QVariant number, QVariant text) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER, VALUE_TEXT) "
                            "VALUES (?, ?, ?, ?)"),
             {{{}, ev}, {{}, field}, {{}, number}, {{}, text}});
    };
    // The spelling decides: "True" ticks the box and "true" leaves it empty, as the two checkbox
    // checks below show.
    value(e1, 901, {}, QStringLiteral("True"));
    value(e1, 902, {}, QStringLiteral("true"));
    value(e1, 903, 2.5, {});
    // In a DICT field the number is the key of the row, so 5 leads to the page reward_5.html. The
    // same 5 on the second event lets the reward page list both events.
    value(e1, 904, 5, {});
    value(e1, 905, 0.25, {});
    value(e2, 904, 5, {});
    ASSERT_EQ(build(), QString());
    const QString card = page(QStringLiteral("event/event_%1.html").arg(e1));
    EXPECT_TRUE(card.contains(QStringLiteral("id=\"bool_id_901\" name=\"columb\" type=\"checkbox\" checked disabled")));
    EXPECT_TRUE(card.contains(QStringLiteral("id=\"bool_id_902\" name=\"columb\" type=\"checkbox\" disabled")));
    // 2.5 in an INTEGER field is shown as 2, while the NUMBER field keeps its fraction.
    EXPECT_TRUE(card.contains(QStringLiteral("id=\"even_field_903\" value=\"2\"")));
    EXPECT_TRUE(card.contains(QStringLiteral("id=\"even_field_905\" value=\"0.25\"")));
    EXPECT_TRUE(card.contains(QStringLiteral("<a href=\"../ref/reward_5.html\" class=\"form-control\"")));
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(a)).contains(QStringLiteral("href=\"../ref/reward_5.html\"")));
    // reward_0.html appears although no reward with id 0 was inserted; the empty project below has
    // a person_0.html in the same way.
    EXPECT_EQ(files(QStringLiteral("ref"), QStringLiteral("reward_*.html")),
              QStringList({QStringLiteral("reward_0.html"), QStringLiteral("reward_5.html")}));
    const QString ref = page(QStringLiteral("ref/reward_5.html"));
    EXPECT_TRUE(ref.contains(QStringLiteral("<h1>Order of Glory</h1>")));
    // The carriage return and line feed together become one <br>, not two.
    EXPECT_TRUE(ref.contains(QStringLiteral("line 1<br>line 2")));
    EXPECT_TRUE(ref.contains(QStringLiteral("../event/event_%1.html").arg(e1)));
    EXPECT_TRUE(ref.contains(QStringLiteral("../event/event_%1.html").arg(e2)));
    EXPECT_TRUE(ref.contains(QStringLiteral("src=\"images/reward.png\"")));
}

TEST_F(SiteTest, StatisticsRoundHalfToEven)
{
    // Two men and two women, all dead: life spans 2 and 3 (men), 3 and 4 (women).
    const double spans[] = {2, 3, 3, 4};
    // Paired with the spans above, the men average 2.5 and the women 3.5. Half to even gives 2 and
    // 4, whereas rounding up would give 3 for the men and cutting off would give 3 for the women,
    // so the two groups together tell the methods apart. All four average 12 / 4 = 3.
    const char* sexes[] = {"M", "M", "F", "F"};
    for (int i = 0; i < 4; ++i) {
        const int p = person(QStringLiteral("P%1").arg(i), sexes[i]);
        exec(QStringLiteral("UPDATE PERS SET LIFE_TIME = ?, LIFE_TIME_TYPE = 0 WHERE PERS_ID = ?"), {{{}, spans[i]}, {{}, p}});
    }
    ASSERT_EQ(build(), QString());
    const QString stat = page(QStringLiteral("stat.html"));
    EXPECT_TRUE(stat.contains(QStringLiteral("<td>4</td>"))) << "persons";
    EXPECT_TRUE(stat.contains(QStringLiteral("{{StLifeMen}}")) == false);
    auto figure = [&stat](const QString& caption) {
        // The closing tag right after the caption keeps "Average life span" from matching the
        // longer captions for men and women.
        const qsizetype at = stat.indexOf(QStringLiteral("<td>") + caption + QStringLiteral("</td><td>"));
        if (at < 0)
            return QStringLiteral("<none>");
        // Searching from at + 4 skips the caption's own <td>, so the next one found opens the cell
        // with the figure; the second + 4 steps past that tag.
        const qsizetype from = stat.indexOf(QStringLiteral("<td>"), at + 4) + 4;
        return stat.mid(from, stat.indexOf(QStringLiteral("</td>"), from) - from);
    };
    EXPECT_EQ(figure(QStringLiteral("Average life span of men")), QStringLiteral("2"));   // 2.5
    EXPECT_EQ(figure(QStringLiteral("Average life span of women")), QStringLiteral("4")); // 3.5
    EXPECT_EQ(figure(QStringLiteral("Average life span")), QStringLiteral("3"));
}

TEST_F(SiteTest, EmptyProjectShowsZeros)
{
    ASSERT_EQ(build(), QString());
    const QString stat = page(QStringLiteral("stat.html"));
    EXPECT_FALSE(stat.contains(QStringLiteral("@STAT")));
    // The search text spans the end of the caption cell and the whole figure cell, so only zeros
    // that stand as figures are counted.
    EXPECT_EQ(stat.count(QStringLiteral("</td><td>0</td>")), 21);
    // With no person there is nothing to draw, and the token stays in the page just as
    // substitute() leaves any name it does not know.
    EXPECT_TRUE(page(QStringLiteral("tree/trees.html")).contains(QStringLiteral("@SVG_DATA@")));
    EXPECT_TRUE(files(QStringLiteral("person"), QStringLiteral("person_*.html")) == QStringList({QStringLiteral("person_0.html")}));
}

// ---------------------------------------------------------------- privacy

TEST_F(SiteTest, ConfidentialAndLivingStayOff)
{
    const int pub = person(QStringLiteral("Public Person"), "M");
    const int secret = person(QStringLiteral("Secret Person"), "F");
    const int living = person(QStringLiteral("Living Person"), "F", true);
    exec(QStringLiteral("UPDATE PERS SET RESN = 1 WHERE PERS_ID = ?"), {{{}, secret}});
    // This family is not marked itself; it only has a confidential partner, so its page is still
    // written with that side blank. The next family is marked and disappears as a whole.
    const int famSecret = addFamily(pub, secret);
    const int famHidden = addFamily(pub, living);
    exec(QStringLiteral("UPDATE FAM SET RESN = 1 WHERE FAM_ID = ?"), {{{}, famHidden}});
    const int child = person(QStringLiteral("Child Person"), "M");
    addChild(famSecret, child);
    const int evPub = event(pub, 13, QStringLiteral("public note"));
    const int evSecret = event(pub, 13, QStringLiteral("secret note"));
    exec(QStringLiteral("UPDATE PERS_EVEN SET RESN = 1 WHERE PERS_EVEN_ID = ?"), {{{}, evSecret}});
    // Neither this event nor the document further down carries a mark of its own. They must stay
    // out because the person they belong to is left out.
    const int evOfSecret = event(secret, 13, QStringLiteral("secret person's note"));
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_ID, FACT_TYPE_NAME, COLUMN_TYPE) VALUES (901, 'Nick', 'TEXT')"));
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, RESN) VALUES (?, 901, 'secret fact', 1)"), {{{}, pub}});
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 901, 'public fact')"), {{{}, pub}});
    exec(QStringLiteral("INSERT OR REPLACE INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (1, -1, 'Main')"));
    const int secretDoc = document(QStringLiteral("Secret document"), QStringLiteral("jpg"), 1);
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, secret}, {{}, secretDoc}});
    opt.hideLiving = true;
    opt.TreeKinds = QStringLiteral("1000");
    ASSERT_EQ(build(), QString());

    // Searching the joined text of the site finds a leaked name or note even on a page that this
    // test does not mention.
    const QString all = everything();
    for (const char* text : {"Secret Person", "Living Person", "secret note", "secret person's note", "secret fact",
                             "Secret document"})
        EXPECT_FALSE(all.contains(QLatin1String(text))) << text;
    EXPECT_TRUE(all.contains(QStringLiteral("public note")));
    EXPECT_TRUE(all.contains(QStringLiteral("public fact")));
    // The files are checked by name as well, because a page with its texts blanked would pass the
    // search above and still show that the record exists.
    for (const QString& f : {QStringLiteral("person/person_%1.html").arg(secret), QStringLiteral("person/person_%1.html").arg(living),
                             QStringLiteral("family/family_%1.html").arg(famHidden), QStringLiteral("event/event_%1.html").arg(evSecret),
                             QStringLiteral("event/event_%1.html").arg(evOfSecret), QStringLiteral("tree/tree_t1_%1.html").arg(secret)})
        EXPECT_FALSE(exists(f)) << f.toStdString();
    EXPECT_TRUE(files(QStringLiteral("doc"), QStringLiteral("doc_%1*").arg(secretDoc)).isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("event/event_%1.html").arg(evPub)));
    // A family with one omitted partner reads as a one-partner family.
    const QString fam = page(QStringLiteral("family/family_%1.html").arg(famSecret));
    EXPECT_TRUE(fam.contains(QStringLiteral("<h1>Public Person - </h1>")));
    EXPECT_TRUE(fam.contains(QStringLiteral("../person/images/miss.png")));
    // The child's mother is omitted: the no-data form.
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(child)).contains(QStringLiteral("<button id=\"mother\" type=\"button\" class=\"btn btn-link\"><")));
    // Of the four persons, the public one and the child remain; the confidential one and the
    // living one are not counted.
    EXPECT_EQ(result.persons, 2);
}

// ---------------------------------------------------------------- escaping

TEST_F(SiteTest, ProjectTextsStayText)
{
    // The text tries both ways in: a tag that must be escaped, and a token that must not be
    // replaced. As it is also the site's name, the token refers to the very value it stands in.
    const QString evil = QStringLiteral("<script>window.x=1</script>@SITE_NAME@");
    opt.SiteName = evil;
    const int a = addPerson(evil, QStringLiteral("M"), false);
    exec(QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = ?"), {{{}, evil}, {{}, a}});
    exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_ID, FACT_TYPE_NAME, COLUMN_TYPE) VALUES (902, 'Site', 'URL')"));
    // The fact type is URL, so its value is a candidate for a link. The javascript scheme must not
    // end up in an href.
    exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 902, 'javascript:alert(1)')"), {{{}, a}});
    // The album name goes into a script file, where a bare quote would end the string around it.
    exec(QStringLiteral("INSERT OR REPLACE INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (1, -1, ?)"), {{{}, QStringLiteral("a\"b</script>")}});
    ASSERT_EQ(build(), QString());
    const QString all = everything();
    // The pages may have script elements of their own, so the search looks for the tag together
    // with the start of the injected code.
    EXPECT_FALSE(all.contains(QStringLiteral("<script>window")));
    EXPECT_TRUE(page(QStringLiteral("person/person_%1.html").arg(a)).contains(QStringLiteral("&lt;script&gt;window.x=1&lt;/script&gt;@SITE_NAME@")));
    EXPECT_FALSE(all.contains(QStringLiteral("href=\"javascript:")));
    EXPECT_FALSE(page(QStringLiteral("js/tree.init.js")).contains(QStringLiteral("</script>")));
}

} // namespace kl::test
