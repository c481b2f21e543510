// The copy of a report LibreOffice reads names no address and no file outside
// the report's folder, whatever a received project wrote into the page.
#include "reports/preview/OfficeExport.h"
#include "reports/preview/OfficeSafeCopy.h"
#include "support/HttpTestServer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// These tests pass fragments of HTML through officeSafeCopy and search the result: references
// leading out of the report's folder must be gone, while the report's own pictures, styles and
// text remain. References are judged against real files, so ReportFolder first lays out pictures
// inside and beside the folder, and wrapped puts each fragment into a full page with a marker text
// behind it. The last test runs a whole PDF conversion against a local HTTP server and expects no
// request to reach it.
void writePicture(const QString& path)
{
    // Saving an image does not create directories, so the folder is made first. This is also what
    // brings the report folder itself and its subfolder into being.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(image.save(path, "PNG"));
}

// A report folder "rep" with its own picture; a picture beside the folder
// and a link inside it that leads there.
struct ReportFolder {
    test::TempDir dir;
    // This initializer uses dir, so dir has to stay declared above it: members are initialized in
    // the order of declaration.
    QString folder = dir.file(QStringLiteral("rep"));
    ReportFolder()
    {
        // This comes first because it creates the folder in which the link below is placed.
        writePicture(folder + QStringLiteral("/own.png"));
        writePicture(dir.file(QStringLiteral("outside.png")));
        // By its name the link lies inside the folder, and only following it shows that the
        // picture is outside. A check that compares path texts alone would let it through.
        QFile::link(dir.file(QStringLiteral("outside.png")), folder + QStringLiteral("/link.png"));
    }
};

// The marker paragraph comes after the fragment, so finding it later proves that removing
// something did not swallow the rest of the page. The charset declaration is part of the page
// because the second test checks that it survives.
QString wrapped(const QString& body)
{
    return QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>")
        + body + QStringLiteral("<p>KEEP-TEXT</p></body></html>");
}

} // namespace

TEST(OfficeSafeCopy, NoHostileReferenceRemains)
{
    ReportFolder r;
    // The absolute path goes into two cases, once behind a file scheme and once bare, so both
    // spellings of the same existing picture are tried.
    const QString outside = r.dir.file(QStringLiteral("outside.png"));
    // Each case holds the word EVIL wherever it names what must not be read.
    const QStringList cases = {
        QStringLiteral("<img src=\"http://127.0.0.1:9/EVIL.png\">"),
        QStringLiteral("<img src='https://example.org/EVIL.png'>"),
        QStringLiteral("<img src=//example.org/EVIL.png>"),
        QStringLiteral("<img src=\"file:///home/user/EVIL.jpg\">"),
        QStringLiteral("<img src=\"file://%1?EVIL\">").arg(outside),
        QStringLiteral("<img src=\"%1?EVIL\">").arg(outside),
        QStringLiteral("<img src=\"../outside.png?EVIL\">"),
        QStringLiteral("<img src=\"own.png/../../outside.png?EVIL\">"),
        QStringLiteral("<img src=\"%2e%2e/outside.png?EVIL\">"),
        QStringLiteral("<img src=\"&#46;&#46;/outside.png?EVIL\">"),
        QStringLiteral("<img src=\"&#x68;ttp://127.0.0.1/EVIL\">"),
        QStringLiteral("<img src=\"..\\outside.png?EVIL\">"),
        QStringLiteral("<img src=\"link.png?EVIL\">"),
        QStringLiteral("<img SRC = \"http://127.0.0.1/EVIL\" alt=x>"),
        QStringLiteral("<img src=\"own.png\" srcset=\"own.png 1x, http://127.0.0.1/EVIL.png 2x\">"),
        QStringLiteral("<img lowsrc=\"http://127.0.0.1/EVIL\" dynsrc=\"http://127.0.0.1/EVIL\">"),
        QStringLiteral("<div style=\"background: url(http://127.0.0.1/EVIL.png)\">x</div>"),
        QStringLiteral("<div style=\"background-image: URL( 'file:///home/EVIL.png' )\">x</div>"),
        QStringLiteral("<div style=\"background:u\\72l(http://127.0.0.1/EVIL)\">x</div>"),
        QStringLiteral("<div style=\"background:url(/**/http://127.0.0.1/EVIL)\">x</div>"),
        QStringLiteral("<div style=\"background:url(&quot;http://127.0.0.1/EVIL&quot;)\">x</div>"),
        QStringLiteral("<style>@import url(http://127.0.0.1/EVIL.css); p { color: red }</style>"),
        QStringLiteral("<style>@import 'http://127.0.0.1/EVIL.css'; p { color: red }</style>"),
        QStringLiteral("<style>body { background: url(\"../outside.png?EVIL\") }</style>"),
        QStringLiteral("<style>@font-face { font-family: x; src: url(http://127.0.0.1/EVIL.ttf) }</style>"),
        QStringLiteral("<link rel=\"stylesheet\" href=\"http://127.0.0.1/EVIL.css\">"),
        QStringLiteral("<link rel=stylesheet href=own.png title=EVIL>"),
        QStringLiteral("<object data=\"http://127.0.0.1/EVIL.svg\">EVIL-fallback</object>"),
        QStringLiteral("<object data=\"own.png\"><param name=src value=EVIL></object>"),
        QStringLiteral("<iframe src=\"file:///etc/EVIL\"></iframe>"),
        QStringLiteral("<iframe srcdoc=\"&lt;img src=http://127.0.0.1/EVIL&gt;\"></iframe>"),
        QStringLiteral("<embed src=\"http://127.0.0.1/EVIL.swf\">"),
        QStringLiteral("<frameset><frame src=\"http://127.0.0.1/EVIL\"></frameset>"),
        QStringLiteral("<base href=\"http://127.0.0.1/EVIL/\"><img src=\"own.png\">"),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=http://127.0.0.1/EVIL\">"),
        QStringLiteral("<table background=\"http://127.0.0.1/EVIL.png\"><tr><td>x</td></tr></table>"),
        QStringLiteral("<body background=\"http://127.0.0.1/EVIL.png\">"),
        QStringLiteral("<video poster=\"http://127.0.0.1/EVIL.png\" src=\"http://127.0.0.1/EVIL\"></video>"),
        QStringLiteral("<svg><image xlink:href=\"file:///home/EVIL.png\"/><image href=\"../outside.png?EVIL\"/></svg>"),
        QStringLiteral("<svg><use href=\"http://127.0.0.1/EVIL.svg#a\"/></svg>"),
        QStringLiteral("<a href=\"http://127.0.0.1/EVIL\">link</a>"),
        QStringLiteral("<a href=\"file:///home/EVIL\">link</a>"),
        QStringLiteral("<form action=\"http://127.0.0.1/EVIL\"><input type=image src=\"http://127.0.0.1/EVIL\"></form>"),
        QStringLiteral("<img src=\"own.png\" onerror=\"fetch('http://127.0.0.1/EVIL')\">"),
        QStringLiteral("<script>new Image().src='http://127.0.0.1/EVIL'</script>"),
        QStringLiteral("<script/>EVIL</script>"),
        QStringLiteral("<!-- <img src=\"http://127.0.0.1/EVIL\"> -->"),
        QStringLiteral("<![CDATA[<img src=http://127.0.0.1/EVIL>]]>"),
        QStringLiteral("<img src=\"own.png?x=1&EVIL\">"),
        QStringLiteral("<img src=\"http://127.0.0.1/EVIL"),
    };
    // The cases vary the spelling as well as the place: character references, percent and CSS
    // escapes, backslashes, missing quotes, capitals. They also cover elements that must vanish
    // with their contents, such as the fallback text of an object.
    for (const QString& c : cases) {
        const QString out = officeSafeCopy(wrapped(c), r.folder);
        // The word is searched in any letter case and anywhere in the page, so a reference moved
        // into another attribute or left behind as plain text fails too.
        EXPECT_FALSE(out.contains(QStringLiteral("EVIL"), Qt::CaseInsensitive))
            << c.toStdString() << "\n  -> " << out.toStdString();
        // This catches a reference that lost only its tail. If "../outside.png?EVIL" were merely
        // cut at the question mark, the word would be gone but the picture outside would still be
        // named.
        EXPECT_FALSE(out.contains(QStringLiteral("127.0.0.1")) || out.contains(QStringLiteral("file:"))
                     || out.contains(QStringLiteral("outside.png")))
            << c.toStdString() << "\n  -> " << out.toStdString();
        // What follows an unclosed quote is part of the value.
        if (c.count(QLatin1Char('"')) % 2 == 0) {
            // Without this check an empty result would pass every case. The only case with an odd
            // number of quotes is the last one, whose single open quote takes in the marker
            // paragraph as well.
            EXPECT_TRUE(out.contains(QStringLiteral("KEEP-TEXT"))) << c.toStdString() << "\n  -> " << out.toStdString();
        }
    }
}

TEST(OfficeSafeCopy, TheReportsOwnPicturesStylesAndTextStay)
{
    ReportFolder r;
    // A picture in a subfolder still belongs to the report, so "inside the folder" must cover
    // deeper levels too.
    writePicture(r.folder + QStringLiteral("/sub/deep.png"));
    struct Case {
        QString in;
        QString kept;
    };
    // The expected texts also fix how tags are written back. Attribute values end up in double
    // quotes, with a quote inside them turned into a reference, and bare values gain quotes. A
    // link that does not begin with "#" loses its target but keeps its words, and a picture that
    // does not exist loses its source while the tag stays.
    const std::vector<Case> cases = {
        {QStringLiteral("<img src=\"own.png\" height=\"200\" width=\"120\" alt=\"A &amp; B\">"),
         QStringLiteral("<img src=\"own.png\" height=\"200\" width=\"120\" alt=\"A &amp; B\">")},
        {QStringLiteral("<img src='own.png' title='say \"hi\"'>"),
         QStringLiteral("<img src=\"own.png\" title=\"say &quot;hi&quot;\">")},
        {QStringLiteral("<img src=\"sub/deep.png\">"), QStringLiteral("<img src=\"sub/deep.png\">")},
        {QStringLiteral("<img src=\"./own.png#x\">"), QStringLiteral("<img src=\"./own.png#x\">")},
        {QStringLiteral("<img src=\"own.png\" srcset=\"own.png 1x, sub/deep.png 2x\">"),
         QStringLiteral("srcset=\"own.png 1x, sub/deep.png 2x\"")},
        {QStringLiteral("<div style=\"background: url(own.png); color: red\">x</div>"),
         QStringLiteral("<div style=\"background: url(own.png); color: red\">x</div>")},
        {QStringLiteral("<style>p.x { font-family: Verdana; } /* note */ td { background: url('own.png') }</style>"),
         QStringLiteral("td { background: url('own.png') }")},
        {QStringLiteral("<a href=\"#PERS_12\">Ivan</a>"), QStringLiteral("<a href=\"#PERS_12\">Ivan</a>")},
        {QStringLiteral("<a href=\"PERS_12\">Ivan</a>"), QStringLiteral("<a>Ivan</a>")},
        {QStringLiteral("<p>1 &lt; 2 &amp;&amp; x</p>"), QStringLiteral("<p>1 &lt; 2 &amp;&amp; x</p>")},
        {QStringLiteral("<sdfield type=PAGE subtype=RANDOM format=PAGE>1</sdfield>"),
         QStringLiteral("<sdfield type=\"PAGE\" subtype=\"RANDOM\" format=\"PAGE\">1</sdfield>")},
        {QStringLiteral("<div title=\"header\"><p><font face=\"Verdana\">Title</font></p></div>"),
         QStringLiteral("<div title=\"header\"><p><font face=\"Verdana\">Title</font></p></div>")},
        {QStringLiteral("<title>A &amp; B</title>"), QStringLiteral("<title>A &amp; B</title>")},
        {QStringLiteral("<img src=\"missing.png\"><p>after</p>"), QStringLiteral("<img><p>after</p>")},
    };
    for (const Case& c : cases) {
        const QString out = officeSafeCopy(wrapped(c.in), r.folder);
        // Only the given fragment has to appear, so a case may check one part of its input, as the
        // style case does with its second rule.
        EXPECT_TRUE(out.contains(c.kept)) << c.in.toStdString() << "\n  -> " << out.toStdString();
    }
    // The character set stays declared.
    EXPECT_TRUE(officeSafeCopy(wrapped(QString()), r.folder)
                    .contains(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")));
}

// LibreOffice itself, given a report that names a picture on a server of this
// machine and one beside the report's folder: the server hears nothing and
// the PDF is written.
TEST(OfficeSafeCopy, APdfOfAHostileReportFetchesNothing)
{
    // Without LibreOffice the test fails instead of being skipped, so a machine lacking it cannot
    // give a green result that proves nothing.
    if (officeProgram().isEmpty() || !missingOfficePackage(OfficeKind::Pdf).isEmpty())
        FAIL() << "LibreOffice with Writer is not installed";
    ReportFolder r;
    test::HttpTestServer server;
    const QString report = r.folder + QStringLiteral("/report.html");
    {
        // The file lives in a block of its own so that it is flushed and closed before the
        // conversion reads it.
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The page mixes the folder's own picture with four addresses on the test server, used as
        // a picture, a background, a style sheet and a frame, plus the picture beside the folder.
        // The four addresses are filled in by one arg call, so a percent sign in one of them
        // cannot be taken for a placeholder.
        f.write(wrapped(QStringLiteral("<h1>Card</h1><img src=\"%1\"><img src=\"../outside.png\"><img src=\"own.png\">"
                                       "<div style=\"background:url(%2)\">x</div>"
                                       "<link rel=stylesheet href=\"%3\"><iframe src=\"%4\"></iframe>")
                            .arg(server.url(QStringLiteral("/img.png")), server.url(QStringLiteral("/bg.png")),
                                 server.url(QStringLiteral("/s.css")), server.url(QStringLiteral("/frame"))))
                    .toUtf8());
    }
    const QString target = r.dir.file(QStringLiteral("out/card.pdf"));
    OfficeConversion conversion;
    // The spy is attached before the start, so a finish signal sent during the start itself is
    // recorded as well.
    QSignalSpy done(&conversion, &OfficeConversion::finished);
    conversion.start(OfficeKind::Pdf, report, target, {QStringLiteral("Card"), QStringLiteral("Kinloom"),
                                                       QStringLiteral("Page "), QStringLiteral(" of ")});
    // The count is looked at first because wait only notices signals that arrive after it is
    // called. The limit is in milliseconds, that is two minutes.
    ASSERT_TRUE(done.count() > 0 || done.wait(120000));
    // The second argument of the signal carries the error text, and an empty one means success.
    EXPECT_EQ(done.last().at(1).toString(), QString());
    // A written PDF shows that the conversion really ran; a silent server would mean little if
    // nothing had been converted.
    EXPECT_GT(QFileInfo(target).size(), 0);
    // The message after the check is evaluated only on failure, when the list has at least one
    // request, so taking the first one does not touch an empty list.
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().first().target.toStdString();
}
