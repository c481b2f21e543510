// The chart's web-page exports: the line rules, the two blocks, the plain and
// the interactive page with its person pages, bad packages and project texts,
// and the exported page in the real browser engine.
#include "ChartFixture.h"
#include "ExportedPage.h"

#include "charts/export/HtmlExport.h"
#include "common/utils/OutputFolder.h"
#include "support/FileBytes.h"
#include "platform/core/Error.h"
#include "platform/web/BrowserView.h"
#include "support/RawZip.h"
#include "support/SyncTestClient.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// An old studio portrait: a sepia ground, shoulders in a dark coat, a face
// and hair.
QByteArray portrait(int tone, bool woman)
{
    // The pixels start uninitialised; the gradient fill over the whole rectangle sets every one of
    // them before the figure is drawn on top.
    QImage img(250, 333, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient ground(125, 140, 260);
    // The tone darkens the ground and warms the hair. With 0 the centre is (226, 206, 170) and the
    // rim (120, 96, 70); with 40 they are (186, 166, 130) and (100, 76, 50). A tone from 0 to 141
    // keeps every component within 0 to 255; past that the rim's blue goes below zero and the
    // colour becomes invalid.
    ground.setColorAt(0, QColor(226 - tone, 206 - tone, 170 - tone));
    ground.setColorAt(1, QColor(120 - tone / 2, 96 - tone / 2, 70 - tone / 2));
    p.fillRect(img.rect(), ground);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 40, 34));
    // The ellipse reaches down to 430 in a picture 333 high, so the lower edge cuts it and what is
    // left reads as a bust. The shapes are painted from back to front: each later one covers part
    // of those before it, so their order matters.
    p.drawEllipse(QRect(30, 230, 190, 200)); // shoulders
    p.setBrush(QColor(236, 226, 214));
    p.drawPolygon(QPolygon({QPoint(105, 232), QPoint(145, 232), QPoint(125, 275)})); // collar
    p.setBrush(QColor(214, 176, 146));
    p.drawRect(QRect(110, 190, 30, 45));      // neck
    p.drawEllipse(QRect(80, 90, 90, 120));    // face
    p.setBrush(QColor(70 + tone / 3, 50, 38));
    // Qt counts these angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // is the upper half of the ellipse.
    p.drawChord(QRect(74, 78, 102, 90), 0, 180 * 16); // hair
    if (woman) {
        // Long hair on both sides, painted after the face so that it overlaps the cheeks: the face
        // spans 80 to 170 across, these two 66 to 92 and 158 to 184.
        p.drawEllipse(QRect(66, 110, 26, 90));
        p.drawEllipse(QRect(158, 110, 26, 90));
    }
    p.setBrush(QColor(60, 44, 40));
    p.drawEllipse(QRect(103, 138, 10, 7)); // eyes
    p.drawEllipse(QRect(137, 138, 10, 7));
    p.setPen(QPen(QColor(150, 90, 80), 3));
    // From 200 degrees over 140 more to 340, which is the lower part of the ellipse and so a
    // smile.
    p.drawArc(QRect(110, 165, 30, 18), 200 * 16, 140 * 16); // mouth
    // The painter has to let go of the image before it is encoded.
    p.end();
    return encodedPicture(img, "JPG", 90);
}

// A scanned certificate: a cream sheet with a border, a heading and lines of writing.
QByteArray certificate(const QString& heading)
{
    // As in the portrait, the size alone sets no pixels, so the sheet is filled before anything is
    // drawn on it.
    QImage img(600, 420, QImage::Format_RGB32);
    img.fill(QColor(243, 233, 208));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 80, 50), 6));
    p.drawRect(img.rect().adjusted(18, 18, -18, -18));
    QFont f(QStringLiteral("DejaVu Serif"));
    // A size in pixels keeps the heading equally large whatever the resolution of the screen.
    f.setPixelSize(34);
    p.setFont(f);
    p.setPen(QColor(70, 45, 30));
    p.drawText(QRect(0, 50, 600, 50), Qt::AlignCenter, heading);
    p.setPen(QPen(QColor(90, 80, 110), 2));
    // Seven lines, from 140 to 332. The remainder by 3 varies their right ends like handwriting:
    // 140 leaves 2 and ends at 450, 172 leaves 1 and ends at 490, 204 leaves 0 and ends at 530,
    // then the pattern repeats.
    for (int y = 140; y < 360; y += 32)
        p.drawLine(70, y, 530 - (y % 3) * 40, y);
    p.end();
    return encodedPicture(img, "JPG", 90);
}

// A flat picture of one colour, for the tests that look at which picture files are written and
// linked rather than at what they show.
QByteArray jpeg(QColor colour)
{
    QImage img(60, 80, QImage::Format_RGB32);
    img.fill(colour);
    return encodedPicture(img, "JPG", 90);
}

// The body of a written chart page, as the window takes it from the browser.
QString bodyOf(const QStringList& pageLines)
{
    // Takes the text from the first "<body", whatever attributes follow, through the last
    // "</body>"; the 7 is the length of the closing tag. With the tags found at 10 and 50, 47
    // characters are taken, the last at 56. If either tag is missing the result is a null string.
    const QString all = pageLines.join(QStringLiteral("\r\n"));
    const qsizetype from = all.indexOf(QLatin1String("<body"));
    const qsizetype to = all.lastIndexOf(QLatin1String("</body>"));
    return from < 0 || to < 0 ? QString() : all.mid(from, to + 7 - from);
}

} // namespace

// Passes every sample line alone through rewriteExportLines, once for each kind of export. The
// folder given differs too: the interactive page keeps an "images" level below its folder, while
// the plain page has its pictures directly in the folder, so the same link comes out in two forms.
TEST(HtmlExportRules, EachLineGetsItsFirstRuleOnce)
{
    // A line of the chart page and what each of the two exports has to make of it.
    struct Case {
        const char* line;
        const char* interactive;
        const char* plain;
    };
    // The blanks in the expected texts count. A removed script leaves one blank in its place, so
    // the line that also ended in a blank gives two. In the row with two triggers the onload
    // attribute comes first in the line and still stays, so it is the order of the rules that
    // decides, not the position in the text. The display:none of the cards goes in the interactive
    // page alone, and the bare word "images" triggers nothing.
    const Case cases[] = {
        // Picture links: only the first of a line.
        {"<image xlink:href=\"images/pers_12.jpg\"/><image xlink:href=\"images/pers_13.jpg\"/>",
         "<image xlink:href=\"family.html_files/images/pers_12.jpg\"/><image xlink:href=\"images/pers_13.jpg\"/>",
         "<image xlink:href=\"family.html_images/pers_12.jpg\"/><image xlink:href=\"images/pers_13.jpg\"/>"},
        // The pages' own backslash links become web links.
        {"<image xlink:href=\"images\\pers_12.jpg\" x=\"1\"/><text>a\\b</text>",
         "<image xlink:href=\"family.html_files/images/pers_12.jpg\" x=\"1\"/><text>a\\b</text>",
         "<image xlink:href=\"family.html_images/pers_12.jpg\" x=\"1\"/><text>a\\b</text>"},
        // Two triggers: only the earlier rule.
        {"<svg onload=\"makeDraggable(evt)\"><image xlink:href=\"images/a.png\"/>",
         "<svg onload=\"makeDraggable(evt)\"><image xlink:href=\"family.html_files/images/a.png\"/>",
         "<svg onload=\"makeDraggable(evt)\"><image xlink:href=\"family.html_images/a.png\"/>"},
        {"<svg id=\"svg2\" onload=\"makeDraggable(evt)\">", "<svg id=\"svg2\"  >", "<svg id=\"svg2\"  >"},
        {"body { background-image: url(\"images/back.jpg\"); }",
         "body { background-image: url(\"family.html_files/images/back.jpg\"); }",
         "body { background-image: url(\"family.html_images/back.jpg\"); }"},
        {"<script src=\"draggingNodesV2.min.js\"></script> ", "  ", "  "},
        {"<script src=\"https://example.org/js/draggingNodesV2.min.js\"></script>", " ", " "},
        {"a {}", "a {pointer-events: none;}", "a {pointer-events: none;}"},
        {"span.center { display: flex; justify-content: center; }", "span.center {   }", "span.center {   }"},
        {".stRectCard { fill:none; cursor:pointer; pointer-events: visible; display:none}",
         ".stRectCard { fill:none; cursor:pointer; pointer-events: visible;}",
         ".stRectCard { fill:none; cursor:pointer; pointer-events: visible; display:none}"},
        {"<text>images of a life</text>", "<text>images of a life</text>", "<text>images of a life</text>"},
    };
    for (const Case& c : cases) {
        const QStringList in{QString::fromUtf8(c.line)};
        // Taking the value at 0 gives an empty string for an empty result, so a lost line shows up
        // as a failed comparison with its sample instead of stopping the run.
        EXPECT_EQ(rewriteExportLines(in, QStringLiteral("family.html_files"), true).value(0), QString::fromUtf8(c.interactive))
            << c.line;
        EXPECT_EQ(rewriteExportLines(in, QStringLiteral("family.html_images"), false).value(0), QString::fromUtf8(c.plain))
            << c.line;
    }
}

// Checks the two block builders on their own first, then the insertion with one-line blocks, so
// that a failure tells whether the text of a block or its place is wrong.
TEST(HtmlExportRules, BlocksFollowTheStyleAndBodyLines)
{
    // The size class of a screen and the rule expected on the eighth line of the style block, null
    // where the class adds no such line.
    struct Size {
        const char* screen;
        const char* eighth;
    };
    const Size sizes[] = {{"SMALL", "width: 50%; height: 75%;"},
                          {"MEDIUM", "width: 70%; height: 85%;"},
                          {"BIG", "width: 70%; height: 85%;"},
                          {"", nullptr}};
    // Every line of the block ends in CR LF, so splitting gives one part more than there are
    // lines: eight lines for a known class make 9 parts, seven for the empty class make 8. The
    // size is asserted first because index 7 is read afterwards; without a known class that part
    // is merely the empty rest.
    for (const Size& s : sizes) {
        const QStringList lines = exportStyleBlock(QString::fromLatin1(s.screen)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), s.eighth ? 9 : 8) << s.screen; // the last is the empty rest after the final CR LF
        if (s.eighth) {
            EXPECT_TRUE(lines[7].startsWith(QLatin1String(".modal-content")) && lines[7].contains(QLatin1String(s.eighth)))
                << s.screen;
        }
    }
    const QString popup = exportPopupBlock(QStringLiteral("family.html_files"), QStringLiteral("Back"),
                                           QStringLiteral("Close \"now\""));
    const QStringList popupLines = popup.split(QStringLiteral("\r\n"));
    // Asserted rather than expected, since the checks below read fixed positions up to 26.
    ASSERT_EQ(popupLines.size(), 35);
    EXPECT_EQ(popupLines[0], QStringLiteral("<div id=\"persModalForm\" class=\"modal\"> "));
    // The caption goes into an attribute, so its quotes have to be escaped or they would end the
    // attribute early.
    EXPECT_TRUE(popupLines[3].contains(QLatin1String("title=\"Close &quot;now&quot;\"")));
    // The script of the pop-up puts the page's name together from the folder and the person's
    // number, so this pattern has to agree with the names under which the person pages are
    // written.
    EXPECT_TRUE(popupLines[26].contains(QLatin1String("src=\"family.html_files/person_' + i + '.html\"")));

    // One sample for each way a line can match or miss: a style tag with blanks around it, a body
    // tag with the cursor style, which counts as a body line, one with a class, which does not,
    // and one behind a tab.
    const QStringList page{QStringLiteral("<html>"), QStringLiteral("  <style> "), QStringLiteral("a {}"),
                           QStringLiteral("<body style=\"cursor: default;\">"), QStringLiteral("<body class=\"x\">"),
                           QStringLiteral("\t<body>")};
    // The blocks come with their final CR LF, yet each adds exactly one line and no empty one: six
    // lines go in and eight come out.
    const QStringList out = insertExportBlocks(page, QStringLiteral("S\r\n"), QStringLiteral("P\r\n"));
    // A tab is no blank: the last body line stays without a block, as does one with other attributes.
    EXPECT_EQ(out, (QStringList{QStringLiteral("<html>"), QStringLiteral("  <style> "), QStringLiteral("S"),
                                QStringLiteral("a {}"), QStringLiteral("<body style=\"cursor: default;\">"),
                                QStringLiteral("P"), QStringLiteral("<body class=\"x\">"), QStringLiteral("\t<body>")}));
}

TEST(HtmlExportRules, PackageByInterfaceLanguage)
{
    // RU and UA share the Russian package. DE stands for a language without a package of its own,
    // which falls back to the English one. The folder is given without a closing slash, so the
    // join has to supply it.
    const struct {
        const char* lang;
        const char* file;
    } cases[] = {{"RU", "template_1_RU.zip"}, {"UA", "template_1_RU.zip"}, {"EN", "template_1_EN.zip"},
                 {"DE", "template_1_EN.zip"}};
    for (const auto& c : cases)
        EXPECT_EQ(chartPackageFile(QStringLiteral("/opt/kl"), QString::fromLatin1(c.lang)),
                  QStringLiteral("/opt/kl/TEMPLATES/") + QString::fromLatin1(c.file));
}

// The fixture for the exports that need a real chart. SetUp adds two folders to the family project
// of the base class: one for the chart's own files and one for the export. A test first changes
// the database, then calls job(), which builds and renders the chart and fills in the export's
// parameters, then runs the export and reads the results back through page() and files().
class HtmlExportTest : public FamilyChartTest {
public:
    void SetUp() override
    {
        // The base class goes first, as tempDir, tab and the project are used right after it.
        FamilyChartTest::SetUp();
        // job() names the "images" folder below this one as the source of the chart's pictures.
        tab.Folder = tempDir->file(QStringLiteral("tab"));
        QDir().mkpath(tab.Folder);
        out = tempDir->file(QStringLiteral("out"));
        QDir().mkpath(out);
    }
    void TearDown() override
    {
        FamilyChartTest::TearDown();
        removeOutputRunFolder();
    }
    // Builds R's chart of kind 3 and returns the job of an export to "out/family.html".
    InteractiveHtmlJob job(const QString& package = {})
    {
        // The chart is built anew on each call, and its page lines are copied once it is rendered.
        // Whatever a test wants to see in the export therefore has to be in the database before it
        // calls job().
        build(ids.value(QStringLiteral("R")), 3);
        chart->RenderPedigree(76);
        InteractiveHtmlJob j;
        j.fileName = QDir(out).filePath(QStringLiteral("family.html"));
        j.pageLines = chart->PageLines;
        // Cut from the written page, which spares most tests a browser; the browser test replaces
        // it with the body the engine gives back.
        j.bodyHtml = bodyOf(chart->PageLines);
        j.imagesDir = QDir(tab.Folder).filePath(QStringLiteral("images"));
        // Without an argument the English package below the program's folder is used; the tests of
        // broken packages pass a file of their own.
        j.packageFile = package.isEmpty() ? chartPackageFile(binDir(), QStringLiteral("EN")) : package;
        j.screenClass = QStringLiteral("MEDIUM");
        // The job holds no connection of its own, just the address of the fixture's, so it has to
        // be run while the fixture is alive.
        j.project = &conn();
        return j;
    }
    // The path is relative to the output folder, where the chart page itself lies.
    QString page(const QString& rel) const { return textOf(QDir(out).filePath(rel)); }
    // The path is relative to the resource folder, whose name is the page's file name with
    // "_files" added. An empty path gives the folder itself, which the tests use to list it.
    QString files(const QString& rel) const { return QDir(out).filePath(QStringLiteral("family.html_files/") + rel); }
    int id(const char* name) const { return ids.value(QString::fromLatin1(name)); }

    // The folder the exports write to. It lies directly below tempDir, so a path that climbs one
    // level out of it still ends up within the test's own folder.
    QString out;
};

TEST_F(HtmlExportTest, InteractivePageWithAPageForEveryPersonOfTheChart)
{
    const int r = id("R"), rw = id("RW"), s = id("S"), d = id("D"), gf = id("GF");
    // R: a main photo and two portraits; RW: portraits without a main photo.
    exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {{{}, jpeg(Qt::red)}, {{}, r}});
    // R ends up with three pictures, the main one and two portraits, and RW with two portraits and
    // no main one. The checks below rest on these numbers.
    for (int i = 0; i < 2; ++i) {
        exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, r}, {{}, jpeg(Qt::green)}});
        exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, rw}, {{}, jpeg(Qt::blue)}});
    }
    // A document shared by S and D; one whose extension would name another folder.
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO) VALUES ('Letter', 'jpg', '', ?)"),
         {{{}, jpeg(Qt::yellow)}});
    // Read at once, because the next insert replaces the connection's last number.
    const int doc = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO) VALUES ('Odd', '../x', '', X'0102')"));
    const int odd = static_cast<int>(conn().lastInsertId());
    // Both persons refer to the same row, so the export meets this document twice and is expected
    // to keep one file for it.
    for (int p : {s, d})
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, p}, {{}, doc}});
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, s}, {{}, odd}});
    // A person of neither sex in a family: the page names the other partner.
    const int n = person(QStringLiteral("N"), "N"), np = person(QStringLiteral("NP"), "F");
    family(n, np);
    // N is GF's child, and so in the chart; a stranger is not, and gets no page.
    addChild(scalar(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ?"), {{{}, gf}}).toInt(), n);
    const int stranger = person(QStringLiteral("Stranger"), "M");
    // A confidential person gets no page and is named nowhere.
    const int secret = person(QStringLiteral("Secret Person"), "F");
    // RESN = 1 makes the person confidential. She is then made S's partner and the mother of a
    // child, so that she does stand in the chart and her page is missing because of the mark, not
    // because she was never reached.
    exec(QStringLiteral("UPDATE PERS SET RESN = 1 WHERE PERS_ID = ?"), {{{}, secret}});
    addChild(family(s, secret), person(QStringLiteral("Kid"), "M"));

    InteractiveHtmlJob j = job();
    int calls = 0;
    // Counts the calls and always answers true, since the count is above zero after the first
    // increment, so the export is never cancelled here.
    j.progress = [&calls](int, int) { return ++calls > 0; };
    ASSERT_EQ(exportInteractiveHtml(j), HtmlExportOutcome::Done);

    // Package parts as the table places them, the chart's and the stock pictures.
    for (const char* part : {"css/yellow.css", "css/style.css", "asset/css/bootstrap.min.css", "js/script.min.js",
                             "images/kl_icon.png", "images/lightbox/close.png", "images/men.png", "images/oldmiss.png"})
        EXPECT_TRUE(QFile::exists(files(QString::fromLatin1(part)))) << part;
    EXPECT_TRUE(QFileInfo(files(QStringLiteral("fonts"))).isDir());
    // The package holds this sheet under css/colors, but its place in the export is directly under
    // css. It must have been moved there, not written to both.
    EXPECT_FALSE(QFile::exists(files(QStringLiteral("css/colors/yellow.css"))));
    // A page for every person of the chart but the confidential one.
    QSet<int> shown;
    // A set, because pages are counted by person and not by card.
    for (const PersNode& c : chart->tables().dxPers)
        shown.insert(c.PERS_ID);
    // Without this the checks for missing pages would prove nothing: the confidential person has
    // to be in the chart and the stranger outside it.
    ASSERT_TRUE(shown.contains(secret) && shown.contains(n) && !shown.contains(stranger));
    const int persons = static_cast<int>(shown.size());
    // One less than the persons of the chart, for the confidential one.
    EXPECT_EQ(QDir(files(QString())).entryList({QStringLiteral("person_*.html")}, QDir::Files).size(), persons - 1);
    EXPECT_FALSE(QFile::exists(files(QStringLiteral("person_%1.html").arg(secret))));
    EXPECT_FALSE(QFile::exists(files(QStringLiteral("person_%1.html").arg(stranger))));
    // Progress is reported once for each page written, so the person left out is not counted
    // either.
    EXPECT_EQ(calls, persons - 1);

    // The chart page: blocks after "<style>" and "<body>", pictures and pages linked into the folder.
    const QString chartPage = page(QStringLiteral("family.html"));
    QFile raw(j.fileName);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The UTF-8 byte order mark is looked for in the raw bytes, before any decoding to text could
    // drop it.
    EXPECT_TRUE(raw.read(3) == QByteArray("\xEF\xBB\xBF"));
    EXPECT_TRUE(chartPage.contains(QLatin1String("<style>\r\n.modal { display: none;")));
    // The rule for the MEDIUM screen class that job() sets.
    EXPECT_TRUE(chartPage.contains(QLatin1String("width: 70%; height: 85%;")));
    EXPECT_TRUE(chartPage.contains(QLatin1String("<div id=\"persModalForm\" class=\"modal\"> ")));
    EXPECT_TRUE(chartPage.contains(QLatin1String("src=\"family.html_files/person_' + i + '.html\"")));
    EXPECT_TRUE(chartPage.contains(QLatin1String("xlink:href=\"family.html_files/images")));
    // The line rules change just the first picture link of a line, so this also requires that the
    // chart never writes two into one line.
    EXPECT_FALSE(chartPage.contains(QLatin1String("xlink:href=\"images")));
    // The rule has lost its display:none, which leaves the card rectangles there to take the
    // clicks that open the pop-up.
    EXPECT_TRUE(chartPage.contains(QLatin1String(".stRectCard { fill:none; cursor:pointer; pointer-events: visible;}")));
    EXPECT_FALSE(chartPage.contains(QLatin1String("draggingNodesV2")));
    EXPECT_FALSE(chartPage.contains(QLatin1String("makeDraggable(evt)\"")));

    // Photos: main and portraits, the slider on; portraits alone give the stock picture.
    const QString rPage = textOf(files(QStringLiteral("person_%1.html").arg(r)));
    // The pictures of a person are numbered from 1, so the main photo and two portraits give the
    // files 1 to 3. The page is then checked for the last of them.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(QFile::exists(files(QStringLiteral("person_images/%1_%2.jpg").arg(r).arg(k)))) << k;
    EXPECT_TRUE(rPage.contains(QStringLiteral("src=\"person_images/%1_3.jpg\"").arg(r)));
    // The slider is on when there are several photos. RW below has two portraits but no main
    // photo, which counts as a single stock picture: the slider stays off and none of her
    // portraits is written.
    EXPECT_TRUE(rPage.contains(QLatin1String("data-slider=\"true\" data-single=\"false\"")));
    const QString rwPage = textOf(files(QStringLiteral("person_%1.html").arg(rw)));
    // The stock picture by sex and age (RW was born in 1951 and is living).
    EXPECT_TRUE(rwPage.contains(QLatin1String("src=\"images/oldmiss.png\"")));
    EXPECT_TRUE(rwPage.contains(QLatin1String("data-slider=\"false\" data-single=\"true\"")));
    EXPECT_FALSE(QFile::exists(files(QStringLiteral("person_images/%1_1.jpg").arg(rw))));
    // Relatives: parents, partner and children as buttons to their pages.
    EXPECT_TRUE(rPage.contains(QStringLiteral("onclick=\"location.href = 'person_%1.html';\" title=\"Open person card\">F</button>")
                                   .arg(id("F"))));
    EXPECT_TRUE(rPage.contains(QStringLiteral("'person_%1.html';\" title=\"Open person card\">RW</button>").arg(rw)));
    // The label follows the sex of the child, while the id of the button does not: it is dau1 here
    // under the label "Son".
    EXPECT_TRUE(rPage.contains(QStringLiteral("<b>Son:</b></label> \r\n   <button id=\"dau1\"")));
    EXPECT_TRUE(rPage.contains(QStringLiteral("'person_%1.html';\" title=\"Open person card\">D</button>").arg(d)));
    // No natural parents: two "<No data>" buttons, written as text.
    const QString gfPage = textOf(files(QStringLiteral("person_%1.html").arg(gf)));
    // One button for each parent. The angle brackets of the text have to be escaped, or the
    // browser would take it for a tag.
    EXPECT_EQ(gfPage.count(QLatin1String("class=\"btn btn-link\">&lt;No data&gt;</button>")), 2);
    // A section without rows is hidden with its heading; one with rows shows.
    const QString sPageSections = textOf(files(QStringLiteral("person_%1.html").arg(s)));
    // A page, the class of one of its sections and whether that section should be hidden. The
    // pages are held by pointer, so both strings have to exist before the table is built.
    const struct {
        const QString* page;
        const char* section;
        bool hidden;
    } sections[] = {
        {&gfPage, "person-facts", true},         {&gfPage, "person-events", true},
        {&gfPage, "person-docs", true},          {&gfPage, "person-family", false},
        {&sPageSections, "person-docs", false},  {&sPageSections, "person-facts", true},
    };
    for (const auto& c : sections)
        EXPECT_EQ(c.page->contains(QStringLiteral("<section class=\"%1\" hidden>").arg(QLatin1String(c.section))),
                  c.hidden)
            << c.section;
    // Sex "N": the other partner, never the person itself.
    const QString nPage = textOf(files(QStringLiteral("person_%1.html").arg(n)));
    // NP is named, linked only when her page is written (she is in the chart).
    EXPECT_TRUE(nPage.contains(shown.contains(np)
                                   ? QStringLiteral("'person_%1.html';\" title=\"Open person card\">NP</button>").arg(np)
                                   : QStringLiteral("disabled>NP</button>")));
    // The page must not link to itself, which is what would happen if N were taken for the other
    // partner of the family.
    EXPECT_FALSE(nPage.contains(QStringLiteral("'person_%1.html';").arg(n)));
    // The confidential partner is left out; the child of that family is still shown.
    const QString sPage = textOf(files(QStringLiteral("person_%1.html").arg(s)));
    EXPECT_FALSE(sPage.contains(QLatin1String("Secret Person")));
    EXPECT_TRUE(sPage.contains(QLatin1String(">Kid</button>")));
    // The shared document once, shown on both pages; a bad extension gives ".bin".
    EXPECT_TRUE(QFile::exists(files(QStringLiteral("images/doc/doc_%1.jpg").arg(doc))));
    EXPECT_TRUE(QFile::exists(files(QStringLiteral("images/doc/doc_%1_sm.jpg").arg(doc))));
    EXPECT_TRUE(QFile::exists(files(QStringLiteral("images/doc/doc_%1.bin").arg(odd))));
    // Both pages have to link to the same file name, as the document is written once.
    for (int p : {s, d})
        EXPECT_TRUE(textOf(files(QStringLiteral("person_%1.html").arg(p)))
                        .contains(QStringLiteral("href=\"images/doc/doc_%1.jpg\"").arg(doc)))
            << p;
    // No page loads an outside script.
    QDirIterator it(files(QString()), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    // Matches script tags with an http or https source in double quotes; scripts from the export's
    // own folder have relative sources and do not match.
    static const QRegularExpression outside(QStringLiteral("<script[^>]*src=\"https?:"));
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_FALSE(textOf(f).contains(outside)) << f.toStdString();
    }
}

TEST_F(HtmlExportTest, ProjectTextsArePlainText)
{
    // Puts markup, quotes, an ampersand, a placeholder and line breaks into the name, the surname,
    // the notes and an event's note, then looks for them on the page as readable text.
    const int r = id("R");
    exec(QStringLiteral("UPDATE PERS SET DISPLAY_NAME = ?, SURN = ?, NOTES = ? WHERE PERS_ID = ?"),
         {{{}, QStringLiteral("<b>\"O'Brien\" & Co</b>")},
          {{}, QStringLiteral("@LAST_NAME@")},
          {{}, QStringLiteral("<script>x()</script>\r\nnext")},
          {{}, r}});
    exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, NOTES) VALUES (13, ?, ?)"),
         {{{}, r}, {{}, QStringLiteral("<img src=x onerror=y()>\r\nsecond")}});
    ASSERT_EQ(exportInteractiveHtml(job()), HtmlExportOutcome::Done);
    const QString p = textOf(files(QStringLiteral("person_%1.html").arg(r)));
    // The apostrophe may be escaped or left as it is, since both read the same inside an element;
    // the angle brackets, double quotes and ampersand have to be escaped.
    EXPECT_TRUE(p.contains(QLatin1String("<h1>&lt;b&gt;&quot;O&#39;Brien&quot; &amp; Co&lt;/b&gt;</h1>"))
                || p.contains(QLatin1String("<h1>&lt;b&gt;&quot;O'Brien&quot; &amp; Co&lt;/b&gt;</h1>")));
    // A value is never scanned again for placeholders.
    EXPECT_TRUE(p.contains(QLatin1String("<span>@LAST_NAME@</span>")));
    // The line break becomes a real <br> while the tags around it are escaped. The escaping
    // therefore has to come before the breaks are put in, or the <br> would be shown as text.
    EXPECT_TRUE(p.contains(QLatin1String("&lt;script&gt;x()&lt;/script&gt;<br>next")));
    EXPECT_TRUE(p.contains(QLatin1String("&lt;img src=x onerror=y()&gt;<br>second")));
    EXPECT_FALSE(p.contains(QLatin1String("<script>x()")));
    // The partner's page names R as text too.
    EXPECT_TRUE(textOf(files(QStringLiteral("person_%1.html").arg(id("RW"))))
                    .contains(QLatin1String(">&lt;b&gt;&quot;O")));
}

TEST_F(HtmlExportTest, EventsFollowTheUsersOrder)
{
    const int r = id("R");
    // Adds an event of R dated with the year alone and returns its number, which the sort rows
    // below refer to.
    auto event = [&](int type, int year) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID) VALUES (?, ?, ?)"),
             {{{}, type}, {{}, r}, {{}, addDate(year)}});
        return static_cast<int>(conn().lastInsertId());
    };
    // Entered in the order of their dates, so any other order on the page can only come from the
    // sort rows.
    const int e1970 = event(13, 1970), e1980 = event(13, 1980), e1990 = event(13, 1990);
    // Adds a row that moves an event behind another; 0 as the previous event means the top of the
    // list.
    auto order = [&](int even, int prev) {
        exec(QStringLiteral("INSERT INTO EVEN_SORT (PERS_ID, EVEN_ID, PREV_EVEN_ID) VALUES (?, ?, ?)"),
             {{{}, r}, {{}, even}, {{}, prev}});
    };
    // Taken one after another, the three rows turn 1970, 1980, 1990 first into 1990, 1970, 1980,
    // then into 1990, 1980, 1970, and the last one leaves that as it is.
    order(e1990, 0);      // to the top
    order(e1970, e1980);  // to the place 1980 had before 1970 left its own: just after 1980
    order(e1980, 987654); // an unknown event moves nothing
    ASSERT_EQ(exportInteractiveHtml(job()), HtmlExportOutcome::Done);
    const QString p = textOf(files(QStringLiteral("person_%1.html").arg(r)));
    // Looks for the year together with the markup that follows it in the events table, so that the
    // same digits elsewhere on the page are not found. A missing year gives -1, which is why 1970
    // is required to be present first.
    auto at = [&p](int year) { return p.indexOf(QString::number(year) + QStringLiteral("<br><i>")); };
    ASSERT_GE(at(1970), 0);
    EXPECT_LT(at(1990), at(1980));
    EXPECT_LT(at(1980), at(1970));
    // A section that is shown has a blank where a hidden one has the word "hidden".
    EXPECT_TRUE(p.contains(QLatin1String("<section class=\"person-events\" >")));
    EXPECT_TRUE(p.contains(QLatin1String("</tr></table>")) || p.contains(QLatin1String("</table>")));
}

TEST_F(HtmlExportTest, PlainPageWithItsPictures)
{
    // Builds the chart directly, as this export needs neither a package nor the project, just the
    // page lines, the body and the folder of pictures.
    build(id("R"), 3);
    chart->RenderPedigree(76);
    const QString file = QDir(out).filePath(QStringLiteral("plain.html"));
    exportPlainHtml(file, chart->PageLines, bodyOf(chart->PageLines), QDir(tab.Folder).filePath(QStringLiteral("images")));
    const QString p = page(QStringLiteral("plain.html"));
    EXPECT_TRUE(p.contains(QLatin1String("xlink:href=\"plain.html_images")));
    EXPECT_FALSE(p.contains(QLatin1String("xlink:href=\"images")));
    // The pictures lie directly in the folder, without the "images" level of the interactive
    // export.
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("plain.html_images/men.png"))));
    // None of the interactive parts may appear: no pop-up, no style for it and no resource folder.
    // The cards also keep their display:none, as there is nothing to click.
    EXPECT_FALSE(p.contains(QLatin1String("persModalForm")));
    EXPECT_FALSE(p.contains(QLatin1String(".modal {")));
    EXPECT_TRUE(p.contains(QLatin1String("display:none}")));
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("plain.html_files"))));
}

TEST_F(HtmlExportTest, BadPackagesAndFoldersWriteNothing)
{
    const QString shipped = chartPackageFile(binDir(), QStringLiteral("EN"));
    // A single bad entry and a part of its name that the error message has to contain, so that the
    // user can tell which entry was refused.
    struct Case {
        const char* name;
        RawEntry extra;
        const char* error;
    };
    // An entry that climbs out of the folder, one with an absolute path and a symbolic link;
    // AE_IFREG and AE_IFLNK are libarchive's types for a regular file and a link.
    const Case cases[] = {
        {"dotdot", {QStringLiteral("../evil.txt"), AE_IFREG, "x"}, "evil"},
        {"absolute", {QStringLiteral("/tmp/kl-evil-abs.txt"), AE_IFREG, "x"}, "kl-evil-abs"},
        {"link", {QStringLiteral("css/link"), AE_IFLNK, "/etc/passwd"}, "link"},
    };
    for (const Case& c : cases) {
        const QString zip = tempDir->file(QStringLiteral("bad-%1.zip").arg(QLatin1String(c.name)));
        // Each package is a full copy of the shipped one with the bad entry added at the end.
        // Everything the export needs is there, so the extra entry is the one reason to refuse it,
        // and it is met after all the good ones.
        std::vector<RawEntry> entries = shippedEntries(shipped, {});
        entries.push_back(c.extra);
        writeRaw(zip, entries);
        // Caught by hand rather than with EXPECT_THROW, because the message is checked too;
        // getting past the call is itself a failure.
        try {
            exportInteractiveHtml(job(zip));
            ADD_FAILURE() << c.name << ": exported";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.error))) << c.name << ": " << e.message().toStdString();
        }
        // The refusal has to leave nothing at all: no chart page, no resource folder with the good
        // entries in it, and no file at the places the bad paths point to.
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("family.html")))) << c.name;
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("family.html_files")))) << c.name;
        EXPECT_FALSE(QFile::exists(tempDir->file(QStringLiteral("evil.txt")))) << c.name;
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kl-evil-abs.txt"))) << c.name;
    }
    // A missing package, a package without the person page.
    try {
        exportInteractiveHtml(job(tempDir->file(QStringLiteral("none.zip"))));
        ADD_FAILURE() << "missing package exported";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Template file not found: "))) << e.message().toStdString();
    }
    // One is the template of the person pages, the other an ordinary sheet; the export has to fail
    // for either. The second argument of shippedEntries names the entries to leave out.
    for (const char* missing : {"person/persmod_0.html", "css/colors/yellow.css"}) {
        const QString partial = tempDir->file(QStringLiteral("partial.zip"));
        writeRaw(partial, shippedEntries(shipped, {QString::fromLatin1(missing)}));
        EXPECT_THROW(exportInteractiveHtml(job(partial)), Error) << missing;
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("family.html")))) << missing;
        EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("family.html_files")))) << missing;
    }
    // The resource folder's place taken by a plain file: the "cannot create" message with its path.
    QFile blocker(QDir(out).filePath(QStringLiteral("family.html_files")));
    // Opening for writing creates the file and closing leaves it there empty, so a folder of that
    // name can no longer be made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        exportInteractiveHtml(job());
        ADD_FAILURE() << "blocked folder exported";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(blocker.fileName()))) << e.message().toStdString();
    }
    // The chart page must not be there without its resource folder, since all its pictures and
    // person pages would be missing.
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("family.html"))));
}

TEST_F(HtmlExportTest, CancelRemovesTheExport)
{
    InteractiveHtmlJob j = job();
    // Goes on until the count reaches 3, so the cancel comes when the export is already under way
    // and there is something to remove. It is reported as an outcome and not as an error.
    j.progress = [](int done, int) { return done < 3; };
    EXPECT_EQ(exportInteractiveHtml(j), HtmlExportOutcome::Cancelled);
    EXPECT_FALSE(QFile::exists(j.fileName));
    EXPECT_FALSE(QFile::exists(j.fileName + QStringLiteral("_files")));
}

// The exported page in the real browser engine: a card's click opens the
// person's page in the pop-up, whose scripts run without an error.
TEST_F(HtmlExportTest, CardOpensThePersonPageInTheBrowser)
{
    WebStandIn::install();
    const int r = id("R");
    // A family as a genealogist keeps it: names, dates and places, notes,
    // a portrait and a later photo, events and a scanned certificate.
    struct Named {
        // The fixture's short name of a person, then the new name parts and the birth date as it
        // should be shown.
        const char* key;
        const char* givn;
        const char* midn;
        const char* surn;
        const char* born;
    };
    const Named names[] = {
        {"GF", "George", "Henry", "Harrington", "3 March 1900"},   {"GM", "Alice", "May", "Harrington", "17 June 1902"},
        {"F", "William", "James", "Harrington", "9 January 1925"}, {"U", "Arthur", "John", "Harrington", "1927"},
        {"M", "Elizabeth", "Mary", "Harrington", "22 August 1928"}, {"R", "Thomas", "Edward", "Harrington", "12 May 1950"},
        {"B", "Robert", "George", "Harrington", "4 April 1952"},   {"RW", "Margaret", "Anne", "Harrington", "30 July 1951"},
        {"RWF", "Frederick", "", "Collins", "1920"},             {"RWM", "Dorothy", "", "Collins", "1922"},
        {"S", "Daniel", "Thomas", "Harrington", "2 October 1975"}, {"D", "Catherine", "Louise", "Harrington", "14 February 1977"},
    };
    for (const Named& n : names) {
        const int who = id(n.key);
        // The display name is made of the first name and the surname without the middle name,
        // which is why the pop-up is searched for "Margaret Harrington" below.
        exec(QStringLiteral("UPDATE PERS SET GIVN = ?, MIDN = ?, SURN = ?, DISPLAY_NAME = ? WHERE PERS_ID = ?"),
             {{{}, QString::fromLatin1(n.givn)},
              {{}, QString::fromLatin1(n.midn)},
              {{}, QString::fromLatin1(n.surn)},
              {{}, QStringLiteral("%1 %2").arg(QLatin1String(n.givn), QLatin1String(n.surn))},
              {{}, who}});
        // Replaces just the text of the date; the row and its other columns stay as the fixture
        // made them.
        exec(QStringLiteral("UPDATE DATES SET DATE_STR = ? WHERE DATE_ID = (SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?)"),
             {{{}, QString::fromLatin1(n.born)}, {{}, who}});
    }
    exec(QStringLiteral("UPDATE PERS SET MAR_SURN = 'Collins' WHERE PERS_ID = ?"), {{{}, id("RW")}});
    // The fixture's project is a Russian one; this family's is kept in English.
    exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_TYPE_NAME = 'Birth' WHERE EVEN_TYPE_ID = 67"));
    exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_TYPE_NAME = 'Marriage' WHERE EVEN_TYPE_ID = 83"));
    auto place = [this](const char* name) {
        exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME) VALUES (?)"), {{{}, QString::fromUtf8(name)}});
        return static_cast<int>(conn().lastInsertId());
    };
    const int bristol = place("Bristol, Gloucestershire, England"), bath = place("Bath, Somerset, England");
    const int church = place("St Mary Redcliffe, Bristol, England");
    // Makes a date row from its parts and then overwrites its text, so that the page shows the
    // wording given here. The number returned can be used for several records.
    auto dated = [this](const char* text, int y, int m, int d) {
        const int date = addDate(y, m, d);
        exec(QStringLiteral("UPDATE DATES SET DATE_STR = ? WHERE DATE_ID = ?"), {{{}, QString::fromLatin1(text)}, {{}, date}});
        return date;
    };
    exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ?, IMAGE_FOTO = ?, NOTES = ? WHERE PERS_ID = ?"),
         {{{}, bristol},
          {{}, portrait(0, false)},
          {{}, QStringLiteral("Aircraft engineer at Filton for thirty years; kept the family's letters and photographs.")},
          {{}, r}});
    // A second, darker picture beside the main one: two photos are what turns the slider on, and
    // its buttons are counted below.
    exec(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO) VALUES (?, ?)"), {{{}, r}, {{}, portrait(40, false)}});
    exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ? WHERE PERS_ID = ?"), {{{}, bath}, {{}, id("RW")}});
    // The second person is a QVariant so that {} can be passed for an event with one person, which
    // stores NULL instead of a number.
    auto event = [this](int type, int pers, const QVariant& pers2, int date, int at, const QString& notes = {}) {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, NOTES) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {{{}, type}, {{}, pers}, {{}, pers2}, {{}, date}, {{}, at}, {{}, notes}});
        return static_cast<int>(conn().lastInsertId());
    };
    // Refers to the date row already used for the birth in PERS, so the event shows the text set
    // above and the two cannot differ.
    event(67, r, {}, scalar(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, r}}).toInt(), bristol);
    const int wedding = dated("21 September 1974", 1974, 9, 21);
    event(83, r, id("RW"), wedding, church, QStringLiteral("Married by the Reverend A. Lloyd; the reception at the Grand Hotel."));
    for (const char* kid : {"S", "D"}) {
        const int birth = event(67, id(kid), {},
                                scalar(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, id(kid)}}).toInt(),
                                bristol);
        // Records R in the birth event of each child as well, so that these events concern him and
        // not just the child.
        exec(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 3, ?)"),
             {{{}, birth}, {{}, r}});
    }
    exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO, DATE_ID, PLACE_ID) "
                        "VALUES ('Marriage certificate', 'jpg', '', ?, ?, ?)"),
         {{{}, certificate(QStringLiteral("Certificate of Marriage"))}, {{}, wedding}, {{}, church}});
    // The number is read while the arguments are put together, before this insert runs, so it is
    // still that of the certificate.
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, r}, {{}, conn().lastInsertId()}});
    // Called after all the data is in, because the chart is built here; the body it fills in is
    // replaced below.
    InteractiveHtmlJob j = job();
    // The body as the browser serialises it.
    web::BrowserView chartView;
    chartView.resize(1200, 800);
    chartView.load(QUrl::fromLocalFile(chart->PagePath));
    ASSERT_TRUE(waitLoaded(&chartView));
    // The engine writes the body out anew from its own tree, so its text need not match the
    // file's. This is the form the window hands to the export, and the checks below run on the
    // result of it.
    j.bodyHtml = evalScript(&chartView, QStringLiteral("document.body.outerHTML")).toString();
    ASSERT_FALSE(j.bodyHtml.isEmpty());
    ASSERT_EQ(exportInteractiveHtml(j), HtmlExportOutcome::Done);

    // Declared before the view, so that it is destroyed after it: the handler below refers to this
    // list and may be called as long as the view exists.
    QStringList errors;
    web::BrowserView view;
    // Connected before the page is loaded, so that errors during loading are caught too. Messages
    // below level 2 are ignored.
    QObject::connect(view.browserPage(), &web::BrowserPage::consoleMessage,
                     [&errors](int level, const QString& message, int line, const QString& source) {
                         if (level >= 2)
                             errors << QStringLiteral("%1 (%2:%3)").arg(message, source).arg(line);
                     });
    view.resize(1600, 1000);
    view.show();
    view.load(QUrl::fromLocalFile(j.fileName));
    ASSERT_TRUE(waitLoaded(&view));
    EXPECT_EQ(evalScript(&view, QStringLiteral("document.querySelectorAll('.stRectCard').length > 0")).toBool(), true);
    // Calls the handler of the cards directly instead of sending a mouse click. The closing "true"
    // gives the script a plain result to return.
    evalScript(&view, QStringLiteral("nodeclick(%1); true").arg(r));
    QString seen;
    // The person's page loads in its frame some time after the call, so its text is polled. The
    // last text read stays in "seen" for the failure message and for the checks that follow.
    ASSERT_TRUE(pumpUntil([&] {
        seen = shownPersonPage(&view);
        return seen.contains(QLatin1String("Open person card")) || seen.contains(QLatin1String("Father"));
    }, 10000)) << seen.toStdString();
    // The text starts with the address of the framed page, relative to the chart page, and a bar;
    // what the page shows comes after it.
    EXPECT_TRUE(seen.startsWith(QStringLiteral("family.html_files/person_%1.html|").arg(r))) << seen.toStdString();
    // The partner and the document come from separate tables, so finding both shows that the
    // sections of the page were filled from the project.
    EXPECT_TRUE(seen.contains(QLatin1String("Margaret Harrington"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QLatin1String("Marriage certificate"))) << seen.toStdString();
    EXPECT_EQ(evalScript(&view, QStringLiteral("document.getElementById('persModalForm').style.display")).toString(),
              QStringLiteral("block"));
    // The slider of two photos gives its buttons.
    EXPECT_EQ(evalScript(&view, QStringLiteral("document.getElementById('idetail').contentDocument"
                                               ".querySelectorAll('.carousel-control').length")).toInt(), 2);
    // The back button after one load closes the pop-up.
    evalScript(&view, QStringLiteral("document.getElementsByClassName('buttonBack')[0].click(); true"));
    EXPECT_EQ(evalScript(&view, QStringLiteral("document.getElementById('persModalForm').style.display")).toString(),
              QStringLiteral("none"));
    // Checked after the pop-up has been opened and closed, so it covers the scripts of the chart
    // page, of the person's page and of the back button.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The page as a user sees it, the pop-up open.
    evalScript(&view, QStringLiteral("nodeclick(%1); true").arg(r));
    // Waits for the frame to have its text again, as the picture would otherwise show an empty
    // pop-up.
    pumpUntil([&] { return shownPersonPage(&view).contains(QLatin1String("Margaret")); }, kl::test::kWaitMs);
    // Outside the temporary folder, so that the picture is still there after the test.
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    // Text in the document does not mean that it is on the screen yet; the grab takes what has
    // been painted.
    EXPECT_TRUE(waitPainted(&view));
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/chart-html-export.png")));
}

} // namespace kl::test
