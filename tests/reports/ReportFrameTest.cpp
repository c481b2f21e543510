// The report frame and the shared helpers: file name and bytes, style lines,
// section lists, citations and life dates.
#include "ReportFixture.h"

#include <QDateTime>
#include <functional>

#include "platform/core/Error.h"
#include "reports/builders/ReportFile.h"
#include "reports/builders/ReportHelpers.h"
#include "reports/builders/ReportPictures.h"
#include "reports/builders/ReportQuery.h"
#include "reports/builders/SourceCitations.h"

using namespace kl;
using namespace kl::test;

namespace {

class ReportFrameTest : public ReportFixture {};

// Writes a report that has a head, a title and no sections, then reads it back. beginReport writes
// everything up to the title, finish() ends the document and gives the path. The record id 5 is
// what the first test finds again as "PersonID = 5" in the body.
QString frame(const ReportContext& ctx, const std::vector<StyleRow>& styles, QString* path = nullptr)
{
    ReportRequest r;
    r.styles = styles;
    r.recordId = 5;
    ReportSections sections;
    ReportFile file(ctx, QStringLiteral("PERS"));
    beginReport(file, *findReportKind(QStringLiteral("PERS")), r, sections, QStringLiteral("Title"));
    const QString p = file.finish();
    if (path)
        *path = p;
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST_F(ReportFrameTest, FileIsNamedByStampAndWrittenAsUtf8WithCrLf)
{
    QString p;
    const QString text = frame(ctx, {{QStringLiteral("h1"), QStringLiteral("color:red")},
                                     {QStringLiteral(".st2"), QStringLiteral("font-family:Тахома")}},
                               &p);
    // The name is the report code followed by the fixture's clock as yyMMdd-hhmmss: 2024-02-03
    // 14:05:09 becomes 240203-140509.
    EXPECT_EQ(p, out + QStringLiteral("PERS240203-140509.html"));
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read as raw bytes, without text mode, so that the line ends are compared as they stand in
    // the file.
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                                 "xmlns:o=\"urn:schemas-microsoft-com:office:office\"> \r\n<head>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</body></html>\r\n"));
    // Each CRLF holds one line feed, so equal counts mean that no line feed stands alone.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // The Cyrillic font name shows that style text passes through UTF-8 unchanged; the rows keep
    // the order they were given in.
    EXPECT_TRUE(text.contains(QStringLiteral("<style type=\"text/css\">\r\nh1{color:red}\r\n.st2{font-family:Тахома}\r\n"
                                             "</style>\r\n<script type=\"text/javascript\" >\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("</script>\r\n</head>\r\n<body>\r\n<!-- PersonID = 5 -->\r\n"
                                             "<h1 align=\"center\">Title</h1>\r\n</body></html>")));
    // With no style rows the element is still written, just empty.
    EXPECT_TRUE(frame(ctx, {}).contains(QStringLiteral("<style type=\"text/css\">\r\n</style>\r\n")));
}

TEST_F(ReportFrameTest, StyleRowsCannotEndTheStyleElement)
{
    // Both "</" become "<\/", because only a closing tag can end a style element. The opening
    // script tag and the extra brace are left as they are, so the line ends with the brace that
    // styleLine adds itself.
    EXPECT_EQ(styleLine({QStringLiteral("h1"), QStringLiteral("color:red}</style><script>alert(1)</script>")}),
              QStringLiteral("h1{color:red}<\\/style><script>alert(1)<\\/script>}"));
    // A row with no CSS still gives a rule, with empty braces.
    EXPECT_EQ(styleLine({QStringLiteral("p"), QString()}), QStringLiteral("p{}"));
}

TEST_F(ReportFrameTest, AFileThatCannotBeCreatedFailsNamingIt)
{
    // SetUp made only the out folder, so this subfolder does not exist and no file can be created
    // in it.
    ctx.tempDir = out + QStringLiteral("missing/");
    try {
        ReportFile file(ctx, QStringLiteral("PERS"));
        // Reached when the constructor does not throw: the error has to come from opening the
        // file, before anything is written.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing/PERS240203-140509.html"))) << e.message().toStdString();
    }
}

// A picture file already written is kept while it is unchanged; anything
// else about it (other bytes, a file changed or removed meanwhile) writes it anew.
TEST_F(ReportFrameTest, PicturesBesideTheReportAreNeverStale)
{
    const QByteArray a = jpeg(40, 30), b = jpeg(30, 40);
    struct Case {
        const char* name;
        // Runs between the two writes of the same name and plays what happens to the file on disk
        // in that time.
        std::function<void(const QString& path)> meanwhile;
        QByteArray second;
    };
    const Case cases[] = {
        {"same bytes", [](const QString&) {}, a},
        {"other bytes", [](const QString&) {}, b},
        {"file removed", [](const QString& path) { QFile::remove(path); }, a},
        {"file changed", [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("not a picture");
         }, a},
        {"same size, older date", [&a](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The length stays a.size(), so a check of the size alone would take the altered file
             // for the right one; the older date below also gets past a check that looks only for
             // newer files.
             f.write(QByteArray(a.size(), 'x'));
             // Flushed before the date is set, since a buffered write reaching the disk later
             // would move the date to now again.
             f.flush();
             f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
         }, a},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own name, PIC_1.jpg to PIC_5.jpg, so what is remembered about one file
        // cannot influence the next case.
        const QString name = QStringLiteral("PIC_%1.jpg").arg(++n);
        writeReportPicture(ctx, name, a, QStringLiteral("the picture"));
        c.meanwhile(out + name);
        writeReportPicture(ctx, name, c.second, QStringLiteral("the picture"));
        QFile f(out + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.second);
    }
}

TEST_F(ReportFrameTest, PicturesOfAnEarlierRunAreKeptOnlyWhileTheirBytesAreTheSame)
{
    const QByteArray a = jpeg(40, 30);
    // The date serves as the mark of a rewrite: writing the file again sets it to now, so a file
    // still dated yesterday was left alone.
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    struct Case {
        const char* name;
        QByteArray before;
        bool kept;
    } cases[] = {
        {"same bytes", a, true},
        {"same size, other bytes", QByteArray(a.size(), 'x'), false},
        {"other size", a + "x", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written by an earlier run of the program: unknown to this one.
        const QString name = QStringLiteral("EARLIER_%1.jpg").arg(++n);
        {
            // The block closes the file before writeReportPicture looks at it.
            QFile f(out + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
            f.flush();
            ASSERT_TRUE(f.setFileTime(yesterday, QFileDevice::FileModificationTime));
        }
        writeReportPicture(ctx, name, a, QStringLiteral("the picture"));
        QFile f(out + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), a);
        // The content is right in all three cases; only the date tells a kept file from one
        // written again.
        EXPECT_EQ(QFileInfo(out + name).lastModified() == yesterday, c.kept);
    }
}

TEST_F(ReportFrameTest, SectionListsAreReadItemByItem)
{
    struct Case {
        const char* text;
        std::vector<std::pair<const char*, std::optional<int>>> rows;
    };
    // Empty items between semicolons are dropped. Within an item the code comes first and the flag
    // second: no underscore leaves the flag unset, a third part is ignored, so A_1_2 gives A with
    // 1, and a doubled underscore counts as one, so EVEN__2 gives 2.
    const Case cases[] = {
        {"HEAD_1;;NOTE_0;", {{"HEAD", 1}, {"NOTE", 0}}},
        {"HEAD", {{"HEAD", std::nullopt}}},
        {"A_1_2", {{"A", 1}}},
        {";;", {}},
        {"", {}},
        {"EVEN__2", {{"EVEN", 2}}},
    };
    for (const Case& c : cases) {
        ReportSections s;
        LoadReportSections(QString::fromLatin1(c.text), s);
        // Ends the test on a different size, so the index into c.rows below stays in range.
        ASSERT_EQ(s.size(), c.rows.size()) << c.text;
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].SEC_CODE, QString::fromLatin1(c.rows[i].first)) << c.text;
            EXPECT_EQ(s[i].VIEW_FLAG, c.rows[i].second) << c.text;
        }
    }
    ReportSections s;
    try {
        LoadReportSections(QStringLiteral("HEAD_1;NOTE_x"), s);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'x'")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("VIEW_FLAG")));
    }
    // Items are added as they are read: HEAD_1 was in the list before NOTE_x failed, and it stays
    // there. A caller that catches the error holds a partial list.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].SEC_CODE, QStringLiteral("HEAD"));
    // A SOUR row with 0 turns citations off even when a later SOUR row has 1. The code is compared
    // with case, so "sour" has no effect, and without a SOUR row citations are on.
    EXPECT_FALSE(citationSwitch({{QStringLiteral("SOUR"), 0}, {QStringLiteral("SOUR"), 1}}));
    EXPECT_TRUE(citationSwitch({{QStringLiteral("sour"), 0}}));
    EXPECT_TRUE(citationSwitch({}));
}

TEST_F(ReportFrameTest, DefaultSectionListsByCode)
{
    EXPECT_TRUE(defaultReportSections(QStringLiteral("PERS")).contains(QStringLiteral("EVEN_0")));
    EXPECT_TRUE(defaultReportSections(QStringLiteral("DOC")).startsWith(QStringLiteral("IMAGE_1")));
    EXPECT_EQ(defaultReportSections(QStringLiteral("STAT")), QStringLiteral("PROJ_1;STATC_1;STATF_1"));
    // Codes without a default list give an empty string. The comparison does not tell null from
    // empty, as QString treats the two as equal.
    EXPECT_EQ(defaultReportSections(QStringLiteral("PERS_BOOK")), QString());
    EXPECT_EQ(defaultReportSections(QStringLiteral("BATTLE")), QString());
    // The lookup is case-sensitive and gives nullptr for an unknown code, so a caller must use the
    // exact code or check the pointer.
    EXPECT_EQ(findReportKind(QStringLiteral("pers")), nullptr);
}

TEST_F(ReportFrameTest, CitationTextsByMediaType)
{
    struct Case {
        QVariant media;
        const char* text;
        const char* expected;
    };
    // Text of blanks counts as no text. For media type 1 the page becomes a link without the "Page
    // or position" label. A NULL type with no text is the one case with the label "Page/position".
    const Case cases[] = {
        {QStringLiteral("0"), "T", "Page or position: p.5, Text from source: T"},
        {QStringLiteral("0"), "  ", "Page or position: p.5"},
        {QStringLiteral("1"), "T", "<a href=\"https://e.org/a\" target=\"_blank\" title=\"Open link\">https://e.org/a</a>, "
                                   "Text from source: T"},
        {QStringLiteral("1"), "", "<a href=\"https://e.org/a\" target=\"_blank\" title=\"Open link\">https://e.org/a</a>"},
        // A story or a source without pages: the citation's own page is not left out.
        {QStringLiteral("2"), "T", "Page or position: p.5, Text from source: T"},
        {QStringLiteral("2"), "  ", "Page or position: p.5"},
        {QStringLiteral("3"), "T", "Page or position: p.5, Text from source: T"},
        {QStringLiteral("3"), "", "Page or position: p.5"},
        {QVariant(), "T", "Page or position: p.5, Text from source: T"},
        {QVariant(), "", "Page/position: p.5"},
    };
    // A SELECT without a table turns bound values into a row with the column names the formatter
    // reads, so no source has to be stored for each case.
    ReportQuery row(conn(), QStringLiteral("SELECT ? AS SOUR_ID, ? AS PAGE, ? AS SOUR_TEXT, ? AS MEDIA_TYPE"));
    for (const Case& c : cases) {
        const bool link = c.media.toString() == QLatin1String("1");
        row.run({{{}, 4}, {{}, link ? QStringLiteral("https://e.org/a") : QStringLiteral("p.5")},
                 {{}, QString::fromLatin1(c.text)}, {{}, c.media}});
        CitedSources cited;
        int n = -1;
        QString text;
        FormatSourCitation(ctx, cited, row, n, text);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.media.toString().toStdString() << "/" << c.text;
        // n is the zero-based place of the source in cited. The list is new in each case, so the
        // first source gets 0; the start value of -1 shows that the call did set it.
        EXPECT_EQ(n, 0);
    }
    // Without a page, such a citation is its text alone.
    for (const char* media : {"2", "3"}) {
        row.run({{{}, 4}, {{}, QString()}, {{}, QStringLiteral("T")}, {{}, QString::fromLatin1(media)}});
        CitedSources cited;
        int n = -1;
        QString text;
        FormatSourCitation(ctx, cited, row, n, text);
        EXPECT_EQ(text, QStringLiteral("Text from source: T")) << media;
    }
    // A page that is no web or mail link stays text.
    row.run({{{}, 4}, {{}, QStringLiteral("javascript:alert(1)")}, {{}, QString()}, {{}, QStringLiteral("1")}});
    // The list already holds source 9, so source 4 is appended at index 1. The second call below
    // finds it there: n is 1 again and the list does not grow.
    CitedSources cited{QStringLiteral("9")};
    int n = -1;
    QString text;
    FormatSourCitation(ctx, cited, row, n, text);
    EXPECT_EQ(text, QStringLiteral("javascript:alert(1)"));
    EXPECT_EQ(n, 1);
    FormatSourCitation(ctx, cited, row, n, text);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(cited, (QStringList{QStringLiteral("9"), QStringLiteral("4")}));
}

TEST_F(ReportFrameTest, LifeDates)
{
    // With false as first argument a single missing date shows as "?", while two missing dates
    // give nothing. With true the second date is left out even when it is given, so only the first
    // can appear, without a dash.
    EXPECT_EQ(FormatLifeDates(false, QStringLiteral("1900"), QString()), QStringLiteral("1900 - ?"));
    EXPECT_EQ(FormatLifeDates(false, QString(), QStringLiteral("1950")), QStringLiteral("? - 1950"));
    EXPECT_EQ(FormatLifeDates(false, QString(), QString()), QString());
    EXPECT_EQ(FormatLifeDates(true, QString(), QStringLiteral("1950")), QString());
    EXPECT_EQ(FormatLifeDates(true, QStringLiteral("1900"), QString()), QStringLiteral("1900"));
}
