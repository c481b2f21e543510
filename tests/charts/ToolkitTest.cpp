/*
 * Checks the small pieces that chart pages are built from: number and text helpers, page files,
 * the page head and the line numbers of card fields, and then how template rows and card fields
 * are read. The ChartToolkit tests call free functions and need no database; the one for page
 * files works in a temporary directory of its own. The TemplateReaderTest cases change rows in the
 * master database of ChartTest and read them back through TemplateRow::load and loadCardFields.
 * Line numbering is covered twice, once on lists built in memory and once on stored rows, and both
 * must agree.
 */
#include "ChartFixture.h"

#include "charts/engine/ChartFiles.h"
#include "charts/engine/SvgHelpers.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cmath>
#include <cstdio>

using namespace kl;
using namespace kl::charts;

TEST(ChartToolkit, TextAndNumberHelpers)
{
    EXPECT_DOUBLE_EQ(EstimateTextWidth(14, QStringLiteral("abcd.efg.")), 84.0);
    EXPECT_DOUBLE_EQ(EstimateTextWidth(11, QStringLiteral("ab")), 17.0);
    // A locale with a decimal comma does not change page numbers.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied before the locale changes, because the string setlocale returns may be overwritten by
    // the next call.
    const std::string saved = old ? old : "C";
    // Where this locale is not installed, the call fails and leaves the current one in place; the
    // checks below then still hold but prove less.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(FloatToSvg(2.5), QStringLiteral("2.500000"));
    EXPECT_EQ(FloatToSvg(-0.1), QStringLiteral("-0.100000"));
    // The locale belongs to the whole process, and the next test compares with snprintf, which
    // would write a decimal comma if this were left out.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QString text;
    // The factors are 150 / 100 = 1.5 across and 100 / 200 = 0.5 down. The quotes are part of the
    // text, which is both returned and stored in the fourth argument.
    EXPECT_EQ(GetScaleTransform(100, 200, 150, text, 100), QStringLiteral("\"scale(1.500000, 0.500000)\""));
    EXPECT_EQ(text, QStringLiteral("\"scale(1.500000, 0.500000)\""));
    // The first argument picks the pattern. 0 and the unknown 9 both give "none", so a bad style
    // still yields a valid value.
    EXPECT_EQ(DashPattern(3, 2), QStringLiteral("8,4,2,4"));
    EXPECT_EQ(DashPattern(2, 1), QStringLiteral("4,4"));
    EXPECT_EQ(DashPattern(1, 3), QStringLiteral("3,3"));
    EXPECT_EQ(DashPattern(0, 2), QStringLiteral("none"));
    EXPECT_EQ(DashPattern(9, 2), QStringLiteral("none"));
    // The table is flat at both ends: -3 gives the same height as 10, and 200 the same as 72, so
    // out-of-range sizes are held at the limits.
    const std::pair<int, int> heights[] = {{-3, 12}, {10, 12}, {11, 14}, {13, 15}, {35, 30}, {47, 38}, {72, 76}, {200, 76}};
    for (const auto& [size, height] : heights)
        EXPECT_EQ(FontSizeToLineHeight(size), height) << size;
    EXPECT_EQ(GetTitleHeight(false, true, 16, 2), 112);
    EXPECT_EQ(GetTitleHeight(true, true, 16, 2), 0);
    EXPECT_EQ(GetTitleHeight(false, false, 16, 2), 0);
}

// The page numbers are the C library's "%.6f" of the classic locale, but for a
// negative zero, which cos 90 degrees and sin 180 degrees leave behind.
TEST(ChartToolkit, FloatToSvgWritesFixedSixDecimals)
{
    // Values such as 0.0000005 and 2.0000005 lie next to the middle between two sixth decimals,
    // where the result depends on the exact binary value; rounding in a simpler way could differ
    // in the last digit.
    const double values[] = {0.0, 1.0, -1.0, 0.5, 2.0000005, 123456.789, -98765.4321, 1e-7, 0.0000005,
                             0.0000015, 1e15, -1e-9, 3.141592653589793, 43.5, 523.75, 1e300};
    for (const double v : values) {
        // 1e300 has 301 digits before the point, so with the point and six decimals it needs 308
        // characters plus the end mark.
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.6f", v);
        QString want = QString::fromLatin1(expected);
        // snprintf keeps the sign when a tiny negative such as -1e-9 rounds to zero, while
        // FloatToSvg drops it, so the expected text is adjusted.
        if (want == QStringLiteral("-0.000000"))
            want = QStringLiteral("0.000000");
        EXPECT_EQ(FloatToSvg(v), want) << v;
    }
    EXPECT_EQ(FloatToSvg(-0.0), QStringLiteral("0.000000"));
    EXPECT_EQ(FloatToSvg(std::cos(M_PI / 2) * 50), QStringLiteral("0.000000"));
    EXPECT_EQ(FloatToSvg(-0.0000004), QStringLiteral("0.000000"));
    // The sign is judged after rounding: -0.0000004 becomes plain zero, but -0.0000006 rounds to
    // the last decimal and keeps its minus.
    EXPECT_EQ(FloatToSvg(-0.0000006), QStringLiteral("-0.000001"));
}

// The page file and the folder's photo list.
TEST(ChartToolkit, PageFilesAndPhotoList)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("output_1.html"));
    writePageFile(page, {QStringLiteral("<p>Иван</p>"), QString(), QStringLiteral("end")});
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are compared: a UTF-8 byte order mark, two bytes for each Cyrillic letter, and
    // CRLF after every line including the last. The empty string in the list becomes a bare CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF<p>\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD</p>\r\n\r\nend\r\n"));
    // The same QFile is opened again after the rewrite, and open() fails on a file that is still
    // open.
    f.close();
    // Rewritten in place; no temporary file stays behind.
    writePageFile(page, {QStringLiteral("second")});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A hex escape takes in all hex digits that follow it, so a text starting with a digit or a
    // letter from a to f could not stand directly after \xBF.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBFsecond\r\n"));
    f.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("output_1.html")});
    // A folder that is not there: the error names the file.
    const QString missing = dir.filePath(QStringLiteral("gone/output_1.html"));
    // A try block instead of EXPECT_THROW, because the message has to be examined as well.
    try {
        writePageFile(missing, {QStringLiteral("x")});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("output_1.html"))) << e.message().toStdString();
    }

    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("images")));
    for (const char* name : {"pers_12.jpg", "pers_7.jpg", "pers_012.jpg", "pers_x.jpg", "men.png", "pers_.jpg"})
        writeFileAtomically(dir.filePath(QStringLiteral("images/") + QString::fromLatin1(name)), "x");
    QDir(dir.path()).mkpath(QStringLiteral("images/pers_9.jpg"));
    // Only 12 and 7 come out. A name with no number or with letters in its place is skipped,
    // pers_012.jpg adds no further id, and pers_9.jpg does not count because it is a folder.
    EXPECT_EQ(personPhotoIds(dir.path()), (QSet<int>{12, 7}));
    // No folder at all, by an empty or an unknown path, means no photos and is not an error.
    EXPECT_TRUE(personPhotoIds(QString()).isEmpty());
    EXPECT_TRUE(personPhotoIds(dir.filePath(QStringLiteral("nothing"))).isEmpty());
}

// The page head both chart pages share: the background picture's reference,
// the background rules and the displayed size.
TEST(ChartToolkit, PageHeadPieces)
{
    // The folder is dropped and the file name is percent-encoded. Quotes, parentheses and
    // semicolons matter because the reference is put into url(...) without quotes, where a bare
    // closing parenthesis would end it early.
    EXPECT_EQ(BackgroundPictureRef(QStringLiteral("/pics/a b'.png")), QStringLiteral("images/a%20b%27.png"));
    EXPECT_EQ(BackgroundPictureRef(QStringLiteral("/pics/(1);x.jpg")), QStringLiteral("images/%281%29%3Bx.jpg"));
    EXPECT_EQ(BackgroundRules(true, true, true, QStringLiteral("images/p.png"), 0, 0).join(QString()),
              QStringLiteral(" body {  background-image: url(images/p.png); display: flex;  }  body > * { margin-left: auto; "
                             "margin-right: auto; } "));
    EXPECT_TRUE(BackgroundRules(true, false, true, QStringLiteral("x"), 1, 0).isEmpty()) << "a missing picture";
    // The colour number holds red in its lowest byte, so 0x0000FF is written as #FF0000; the bytes
    // are turned round for CSS.
    EXPECT_EQ(BackgroundRules(false, false, true, QString(), 1, 0x0000FF).at(1), QStringLiteral("  background-color: #FF0000; "));

    struct Case {
        int scale;
        bool whole;
        QSize browser;
        QString size;
    };
    // The chart is 800 by 660. A zoom of 150 gives 1200 by 990 and ignores the browser size, the
    // whole chart takes the browser size less 20 each way, 1000 by 700 giving 980 by 680, and a
    // zoom of 0 counts as 100.
    const Case cases[] = {
        {50, false, {}, QStringLiteral("width=\"400\" height=\"330\" ")},
        {150, false, QSize(1000, 700), QStringLiteral("width=\"1200\" height=\"990\" ")},
        {100, true, QSize(1000, 700), QStringLiteral("width=\"980\" height=\"680\" ")},
        // The whole chart without a known browser size keeps the zoom.
        {100, true, {}, QStringLiteral("width=\"800\" height=\"660\" ")},
        {0, false, {}, QStringLiteral("width=\"800\" height=\"660\" ")},
    };
    for (const Case& c : cases) {
        QStringList lines{QStringLiteral("<body>")};
        const int at = AppendSvgStart(lines, QStringLiteral("\t"), QSize(800, 660), c.scale, c.whole, c.browser,
                                      QStringLiteral("id=\"svg2\">"));
        // The returned index is that of the line with width and height: <body> is 0, the svg tag
        // 1, so this one is 2. The viewBox keeps the chart's own size in every case.
        ASSERT_EQ(at, 2);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("\t<svg ")));
        EXPECT_EQ(lines.at(2), c.size) << c.scale;
        EXPECT_EQ(lines.at(3), QStringLiteral("viewBox=\"0 0 800 660\" "));
        EXPECT_EQ(lines.at(4), QStringLiteral("id=\"svg2\">"));
    }
}

TEST(ChartToolkit, CardLinesAndCaptions)
{
    auto fields = [](std::initializer_list<std::pair<int, bool>> tags) {
        std::vector<TField> out;
        for (const auto& [tag, newStr] : tags) {
            TField f;
            f.TagId = tag;
            f.NewStr = newStr;
            out.push_back(f);
        }
        // Numbers the fields in place, so it must run after the list is complete and before LineNo
        // is read.
        numberCardLines(out);
        std::vector<int> lines;
        for (const TField& f : out)
            lines.push_back(f.LineNo);
        return lines;
    };
    // The fields before the first break are on line 1, as is a first field that starts a line.
    EXPECT_EQ(fields({{2, false}, {4, false}, {-1, false}, {14, false}, {15, false}}), (std::vector<int>{1, 1, 2, 2, 2}));
    EXPECT_EQ(fields({{2, false}, {4, false}, {-1, false}, {14, true}, {15, false}}), (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_EQ(fields({{2, true}, {4, true}, {5, false}}), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(fields({{-1, false}, {4, false}}), (std::vector<int>{1, 1}));
    QString caption = QStringLiteral("kept");
    CardFieldCaption(6, caption);
    // A tag without a caption leaves the caller's text untouched, so the variable should hold a
    // sensible value before the call.
    EXPECT_EQ(caption, QStringLiteral("kept"));
    CardFieldCaption(-1, caption);
    EXPECT_EQ(caption, QStringLiteral("Новая строка"));
    CardFieldCaption(8, caption);
    EXPECT_EQ(caption, QStringLiteral("Id"));
    EXPECT_FALSE(tagHasColumn(17));
    EXPECT_FALSE(tagHasColumn(99));
    // Tag 17 has a value name although tagHasColumn denies it a column, so the two functions
    // answer different questions and neither can stand in for the other.
    EXPECT_EQ(cardValueColumn(17), QStringLiteral("AGE"));
    EXPECT_EQ(cardValueColumn(24), QStringLiteral("LIFE_TIME_STR"));
}

namespace kl::test {

// Adds nothing to ChartTest but a suite name of its own; GoogleTest does not allow TEST and TEST_F
// to share one, so these cases cannot join ChartToolkit.
class TemplateReaderTest : public ChartTest {};

TEST_F(TemplateReaderTest, DefaultsPinnedValuesAndBadRows)
{
    // A row of NULLs draws with the store's defaults (colours of text "black").
    master.exec(QStringLiteral("INSERT INTO TEMPL (TEMPL_ID, TEMPL_NAME, CAT_ID) VALUES (500, 'Bare', 6)"));
    const TemplateRow bare = TemplateRow::load(master, 500);
    EXPECT_EQ(bare.CARD_WIDTH, 130);
    EXPECT_EQ(bare.CARD_HEIGHT, 80);
    EXPECT_EQ(bare.CARD_OFFSET, 20);
    EXPECT_EQ(bare.LEVEL_OFFSET, 40);
    EXPECT_EQ(bare.TITLE_FONT_COLOR, QStringLiteral("black"));
    EXPECT_EQ(bare.CARD_FONT_COLOR, QStringLiteral("black"));
    EXPECT_EQ(bare.LINE1_STYLE, 1);
    EXPECT_EQ(bare.RAZ_COLOR, 255);
    EXPECT_EQ(bare.SHADOW_SHOW, 1);

    struct Case {
        const char* sql;
        int frame, bgr, layout;
    };
    // The cases run in order on the same row and build on each other: the third sets neither
    // BGR_TYPE nor LAYOUT_FOTO and still expects the 2 and 3 of the second. Out-of-range values
    // read as 0. Frame type 1 holds only while CARD_FRM2_STYLE names a frame with a usable width,
    // so NULL, or SOUR_W set to 0 in the last case, brings it back to 0.
    const Case cases[] = {
        {"UPDATE TEMPL SET CARD_FRAME_TYPE = 7, BGR_TYPE = 9, LAYOUT_FOTO = -1 WHERE TEMPL_ID = 500", 0, 0, 0},
        {"UPDATE TEMPL SET CARD_FRAME_TYPE = 1, CARD_FRM2_STYLE = NULL, BGR_TYPE = 2, LAYOUT_FOTO = 3 WHERE TEMPL_ID = 500", 0, 2, 3},
        {"UPDATE TEMPL SET CARD_FRAME_TYPE = 1, CARD_FRM2_STYLE = 1 WHERE TEMPL_ID = 500", 1, 2, 3},
        {"UPDATE FRAME SET SOUR_W = 0 WHERE FRAME_ID = 1", 0, 2, 3},
    };
    for (const Case& c : cases) {
        master.exec(QString::fromLatin1(c.sql));
        const TemplateRow t = TemplateRow::load(master, 500);
        EXPECT_EQ(t.CARD_FRAME_TYPE, c.frame) << c.sql;
        EXPECT_EQ(t.BGR_TYPE, c.bgr) << c.sql;
        EXPECT_EQ(t.LAYOUT_FOTO, c.layout) << c.sql;
    }

    // A missing column is named; a missing template too.
    master.exec(QStringLiteral("ALTER TABLE TEMPL DROP COLUMN RAZ_SIZE"));
    // Dropping the column makes even the built-in row unreadable, so this step has to stay behind
    // the checks that load templates successfully.
    try {
        TemplateRow::load(master, 76);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("RAZ_SIZE"))) << e.what();
    }
    EXPECT_THROW(TemplateRow::load(master, 4242), Error);
}

TEST_F(TemplateReaderTest, CardFieldsReadNegativeTagsAsBreaks)
{
    master.exec(QStringLiteral("DELETE FROM CARD_FIELDS"));
    master.exec(QStringLiteral("INSERT INTO CARD_FIELDS (TAG_ID, NEW_STR, SORT_NO) VALUES (2, 0, 1), (4, 0, 2), "
                               "(-5, 0, 3), (14, 0, 4), (15, 0, 5), (99, 0, 6)"));
    const std::vector<TField> f = loadCardFields(master);
    // All six rows are kept, the one with the unknown tag 99 included, so an unknown tag does not
    // shift the fields around it.
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[2].TagId, -1);
    const std::vector<int> lines{f[0].LineNo, f[1].LineNo, f[2].LineNo, f[3].LineNo, f[4].LineNo};
    EXPECT_EQ(lines, (std::vector<int>{1, 1, 2, 2, 2}));
}

} // namespace kl::test
