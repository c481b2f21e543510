// A long report split into pages for the preview: where the cuts fall, links
// across pages, and odd or damaged report files.
#include "platform/core/Error.h"
#include "reports/preview/PreviewPages.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::test;

namespace {

// The pages are compared with this text byte for byte, so its CRLF line ends and the space before
// the first of them have to come through a split unchanged.
const QByteArray kHead = "<html xmlns=\"http://www.w3.org/1999/xhtml\"> \r\n<head>\r\n<style type=\"text/css\">\r\n"
                         "h1{color:red}\r\n</style>\r\n</head>\r\n<body>\r\n";
const QByteArray kTail = "</body></html>\r\n";

// A file that can't be opened reads as an empty array, so a missing page shows up in the caller's
// comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test runs on with the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A register-like body: per person a heading with its anchor, a table over
// several lines and a link to the person after the next.
QByteArray registerBody(int persons)
{
    QByteArray body = "<h1 align=\"center\">Register</h1>\r\n<br>\r\n";
    for (int i = 1; i <= persons; ++i) {
        body += "<p><b><a id=\"PERS_" + QByteArray::number(i) + "\">Person " + QByteArray::number(i) + "</a></b></p>\r\n";
        body += "<table border=\"0\" width=\"100%\">\r\n\t<tr>\r\n\t\t<td valign=\"top\">\r\n";
        // The modulo wraps the last links round to the start. With 40 persons, 1 links to 3, 39 to
        // 1 and 40 to 2, so every link has an anchor somewhere in the report.
        body += "<p>See <a href=\"#PERS_" + QByteArray::number((i + 1) % persons + 1) + "\">him</a></p>\r\n";
        body += "<p>Born: 1900</p>\r\n\t\t</td>\r\n\t</tr>\r\n</table>\r\n<br>\r\n";
    }
    body += "<hr />\r\n<p>Number of persons:  " + QByteArray::number(persons) + "</p>\r\n";
    return body;
}

QByteArray bodyOf(const QByteArray& page)
{
    // The 8 is the length of "<body>" plus CRLF, so the result begins with the first line after
    // the tag. The page must have exactly that line end there.
    const qsizetype start = page.indexOf("<body>\r\n") + 8;
    const qsizetype end = page.lastIndexOf("</body>");
    return page.mid(start, end - start);
}

// The page of `pages` holding the anchor.
int pageOfAnchor(const QStringList& pages, const QByteArray& id)
{
    // The closing quote is part of the search, so PERS_1 doesn't match the anchor of PERS_10. An
    // id found on no page gives -1.
    for (int i = 0; i < pages.size(); ++i)
        if (readBytes(pages[i]).contains(QByteArray("id=\"" + id + "\"")))
            return i;
    return -1;
}

} // namespace

TEST(ReportPages, CutsBetweenPersonsKeepEveryLineAndLinksLeadToThePageOfTheirAnchor)
{
    TempDir dir;
    const QString report = dir.path() + QStringLiteral("/PERS3250615-100000.html");
    const QByteArray body = registerBody(40);
    writeBytes(report, kHead + body + kTail);
    // A person's block is a little under 200 bytes, so 40 of them make nearly 8000. That is far
    // enough above 1500 for more than three pages.
    const QStringList pages = splitReportPages(report, 1500);
    ASSERT_GT(pages.size(), 3);
    EXPECT_EQ(QFileInfo(pages[0]).fileName(), QStringLiteral("PERS3250615-100000-page1.html"));
    EXPECT_EQ(QFileInfo(pages[1]).fileName(), QStringLiteral("PERS3250615-100000-page2.html"));
    EXPECT_EQ(readBytes(report), kHead + body + kTail) << "the report itself stays whole";

    QByteArray joined;
    int crossLinks = 0;
    // The first group is the file name before the #, empty for a link within the page; the second
    // is the anchor's id.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)#(PERS_\\d+)\""));
    for (int i = 0; i < pages.size(); ++i) {
        const QByteArray page = readBytes(pages[i]);
        EXPECT_TRUE(page.startsWith(kHead)) << i;
        EXPECT_TRUE(page.endsWith(kTail)) << i;
        const QByteArray pageBody = bodyOf(page);
        EXPECT_EQ(pageBody.count("<table"), pageBody.count("</table>")) << "a table cut on page " << i;
        if (i > 0) {
            // Lines inside a person's table begin with <p> too, so this check proves a cut between
            // persons only together with the equal table counts above. The first page is left out
            // because it opens with the report's heading.
            EXPECT_TRUE(pageBody.startsWith("<p>")) << "page " << i << " starts within a person";
        }
        for (auto it = link.globalMatch(QString::fromUtf8(pageBody)); it.hasNext();) {
            const auto m = it.next();
            const int target = pageOfAnchor(pages, m.captured(2).toUtf8());
            // Has to stop the test here, as a target of -1 would index outside the list below.
            ASSERT_GE(target, 0);
            if (target == i) {
                EXPECT_TRUE(m.captured(1).isEmpty()) << "a link within the page names a file";
            } else {
                EXPECT_EQ(m.captured(1), QFileInfo(pages[target]).fileName());
                ++crossLinks;
            }
        }
        joined += pageBody;
    }
    // Without this the test could pass with no link ever having led to another page.
    EXPECT_GT(crossLinks, 0);
    // Nothing lost, nothing twice: the pages' bodies, links made local again, are the report's.
    for (const QString& p : pages)
        joined.replace(QByteArray(QFileInfo(p).fileName().toUtf8() + "#"), "#");
    EXPECT_EQ(joined, body);

    removeReportPages(pages);
    for (const QString& p : pages)
        EXPECT_FALSE(QFile::exists(p));
    EXPECT_TRUE(QFile::exists(report));
}

TEST(ReportPages, OddAndDamagedReports)
{
    // This block is 83 bytes, more than the limit of 60 used below, so four of them are expected
    // to give four pages. A single one still stays whole, since its heading and table are not to
    // be parted.
    const QByteArray person = "<p><b>Someone with a long enough name</b></p>\r\n<table><tr><td>x</td></tr></table>\r\n";
    // The text is the whole file, not just the body, because some cases leave out the head, the
    // closing lines or everything.
    struct Case {
        const char* name;
        QByteArray text;
        int pages; // 0: shown whole
    } cases[] = {
        {"fits in one page", kHead + person + kTail, 0},
        {"no body", "<html><p>a</p>\r\n" + person.repeated(20) + "</html>", 0},
        {"empty file", QByteArray(), 0},
        {"a table never closed", kHead + "<table>\r\n" + person.repeated(20) + kTail, 0},
        {"a script in the body is never cut", kHead + "<script>\r\n" + QByteArray("<p>var a;</p>\r\n").repeated(40) + "</script>\r\n" + kTail, 0},
        {"closing tags without opening ones", kHead + "</table></div>\r\n" + person.repeated(4) + kTail, 4},
        {"upper-case tags", kHead + QByteArray("<P><B>Someone with a long name</B></P>\r\n<TABLE>\r\n<TR><TD>x</TD></TR>\r\n</TABLE>\r\n").repeated(4) + kTail, 4},
        {"line feeds only", kHead + QByteArray(person).replace("\r\n", "\n").repeated(4) + kTail, 4},
        {"cut short before the closing lines", kHead + person.repeated(4), 4},
        {"one line of text", kHead + QByteArray(4000, 'x') + kTail, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so that the file count at the end sees this case's files
        // only.
        TempDir dir;
        const QString report = dir.path() + QStringLiteral("/R.html");
        writeBytes(report, c.text);
        const QStringList pages = splitReportPages(report, 60);
        EXPECT_EQ(pages.size(), c.pages) << c.name;
        for (const QString& p : pages) {
            const QByteArray page = readBytes(p);
            // Also holds for the report that is cut short: its pages must get the closing lines
            // the source lacks. Case and trailing line ends are ignored.
            EXPECT_TRUE(page.trimmed().toLower().endsWith("</html>")) << c.name;
            EXPECT_TRUE(page.toLower().contains("<body>")) << c.name;
        }
        // The 1 is the report. When it is shown whole, the list is empty and no page file may be
        // left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1 + c.pages) << c.name;
    }
}

TEST(ReportPages, ATopLevelTableIsCutBetweenRowsButNotWithinASpan)
{
    // One row is 65 bytes, just over the limit of 60, so a cut is due after each and four rows
    // give four pages.
    const QByteArray row = "<tr>\r\n<td>Someone with a rather long name, for sure</td>\r\n</tr>\r\n";
    // The first row alone is 79 bytes and already passes the limit, but its rowspan of 3 reaches
    // over the two rows after it. A cut may come only after all three, so three groups give three
    // pages.
    const QByteArray spanned = "  <tr>\r\n<td rowspan=3>A</td>\r\n<td>Someone with a rather long name</td>\r\n</tr>\r\n"
        + QByteArray("<tr><td>Another person with a long name</td></tr>\r\n").repeated(2);
    struct Case {
        const char* name;
        QByteArray body;
        int pages;
    } cases[] = {
        {"a row a page", "<table class=\"st1\" width=\"100%\">\r\n" + row.repeated(4) + "</table>\r\n", 4},
        {"spanned rows stay together", "<table class=\"st1\">\r\n" + spanned.repeated(3) + "</table>\r\n", 3},
        {"rows of a nested table are not cut", "<table class=\"st1\"><tr><td>\r\n<table>\r\n" + row.repeated(4)
                                                   + "</table>\r\n</td></tr></table>\r\n", 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString report = dir.path() + QStringLiteral("/R.html");
        writeBytes(report, kHead + c.body + kTail);
        const QStringList pages = splitReportPages(report, 60);
        ASSERT_EQ(pages.size(), c.pages) << c.name;
        QByteArray joined;
        for (int i = 0; i < pages.size(); ++i) {
            QByteArray body = bodyOf(readBytes(pages[i]));
            // A page that goes on with the table has to open it again with its class, or the style
            // for that class would no longer apply to its rows.
            EXPECT_TRUE(body.startsWith("<table class=\"st1\"")) << c.name << " page " << i;
            EXPECT_EQ(body.count("<table"), body.count("</table>")) << c.name << " page " << i;
            // Without the tags the cut added, the pages join into the report's body.
            if (i > 0)
                body.remove(0, body.indexOf("\r\n") + 2);
            // The 10 is the length of "</table>" plus CRLF, which each page but the last has been
            // given to close its part. The last page ends with the report's own closing tag, just
            // as the first begins with its own opening one.
            if (i + 1 < pages.size())
                body.chop(10);
            joined += body;
        }
        // With no pages there is nothing joined to compare.
        if (c.pages > 0) {
            EXPECT_EQ(joined, c.body) << c.name;
        }
    }
}

TEST(ReportPages, PicturesBesideTheReportGoIntoThePage)
{
    TempDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/r/sub"));
    const QString folder = dir.path() + QStringLiteral("/r/");
    // The space after \xe0 ends the escape; an "a" directly behind it would be read as another hex
    // digit.
    const QByteArray jpeg = "\xff\xd8\xff\xe0 a picture";
    // All four files hold the same bytes, so the image/png expected for b.PNG can come only from
    // the name's ending, whatever its case. For the same reason note.txt is refused by its name,
    // not its content.
    for (const char* name : {"a.jpg", "b.PNG", "note.txt", "sub/c.jpg"})
        writeBytes(folder + QString::fromLatin1(name), jpeg);
    writeBytes(dir.path() + QStringLiteral("/outside.jpg"), jpeg);
    // In base64 these 614,400 bytes become 819,200, still below the page limit of 1,048,576 passed
    // later. The picture is therefore left out for its own size, not because the page would be
    // full.
    writeBytes(folder + QStringLiteral("big.jpg"), QByteArray(600 * 1024, 'x'));
    // The link's name lies in the report's folder but its target doesn't, so a check of the name
    // alone would let it through. The target exists and is a picture, which rules out a missing
    // file as the reason.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside.jpg"), folder + QStringLiteral("link.jpg")));
    const QByteArray data = "data:image/jpeg;base64," + jpeg.toBase64();
    struct Case {
        const char* name;
        QByteArray line;
        QByteArray expected; // empty: unchanged
    } cases[] = {
        {"a picture beside the report", "<img src='a.jpg' height=\"90\" alt=\"Doc\">",
         "<img src='" + data + "' height=\"90\" alt=\"Doc\">"},
        {"upper case, double quotes, two on a line", "<td><IMG height=\"9\" SRC=\"b.PNG\"> <img src='a.jpg'></td>",
         "<td><IMG height=\"9\" SRC=\"data:image/png;base64," + jpeg.toBase64() + "\"> <img src='" + data + "'></td>"},
        {"missing", "<img src='none.jpg'>", {}},
        {"a folder up", "<img src='../outside.jpg'>", {}},
        {"an absolute path", "<img src='" + dir.path().toUtf8() + "/outside.jpg'>", {}},
        {"a sub-folder", "<img src='sub/c.jpg'>", {}},
        {"an address", "<img src='file:a.jpg'>", {}},
        {"no picture type", "<img src='note.txt'>", {}},
        {"a link out of the folder", "<img src='link.jpg'>", {}},
        {"too large", "<img src='big.jpg'>", {}},
        {"escaped text", "<p>&lt;img src='a.jpg'&gt;</p>", {}},
        {"another attribute", "<img data-src='a.jpg'>", {}},
        {"unquoted", "<img src=a.jpg>", {}},
        {"a tag never closed", "<img src='a.jpg'", {}},
    };
    for (const Case& c : cases) {
        const QString report = folder + QStringLiteral("R.html");
        writeBytes(report, kHead + "<p>x</p>\r\n" + c.line + "\r\n" + kTail);
        // The limit of 1 MiB is far above these reports, so nothing is cut, and a page is needed
        // only to carry a changed picture tag.
        const QStringList pages = splitReportPages(report, 1 << 20);
        ASSERT_LE(pages.size(), 1) << c.name;
        // An empty list means the report itself is what gets shown, so its own body is compared
        // then.
        const QByteArray shown = pages.isEmpty() ? readBytes(report) : readBytes(pages[0]);
        EXPECT_EQ(bodyOf(shown), "<p>x</p>\r\n" + (c.expected.isEmpty() ? c.line : c.expected) + "\r\n") << c.name;
        // All cases share one folder and one report name, so the pages go before the next case is
        // written.
        removeReportPages(pages);
    }
}

TEST(ReportPages, FailuresThrowAndLeaveNoPages)
{
    TempDir dir;
    EXPECT_THROW(splitReportPages(dir.path() + QStringLiteral("/missing.html"), 100), Error);

    const QString report = dir.path() + QStringLiteral("/R.html");
    // Twenty persons come to nearly 4000 bytes, so with a limit of 500 the split is bound to reach
    // a third page.
    writeBytes(report, kHead + registerBody(20) + kTail);
    // The third page's name is taken by a folder.
    QDir().mkpath(dir.path() + QStringLiteral("/R-page3.html"));
    EXPECT_THROW(splitReportPages(report, 500), Error);
    // QDir::Files leaves out the folder that blocks the third page, so an empty list means that
    // the pages written before the failure were removed again.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("R-page*")}, QDir::Files), QStringList());
    EXPECT_TRUE(QFile::exists(report));
}
