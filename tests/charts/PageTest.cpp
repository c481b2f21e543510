#include "ChartFixture.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/templates/TemplatePreview.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

class ChartPageTest : public FamilyChartTest {
public:
    QByteArray writePage(int kind, int templId)
    {
        ctx.templ = TemplateRow::load(master, templId);
        tab.Folder = tempDir->file(QStringLiteral("tab%1").arg(kind));
        build(ids.value(QStringLiteral("R")), kind);
        chart->RenderPedigree(templId);
        QFile f(chart->PagePath);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << chart->PagePath.toStdString();
        return f.readAll();
    }
};

TEST_F(ChartPageTest, FileFormatAndRecordedLines)
{
    const int r = ids.value(QStringLiteral("R")), s = ids.value(QStringLiteral("S"));
    exec(QStringLiteral("INSERT INTO DRAG_SESSION (PERS_ID, TREE_TYPE_ID) VALUES (?, 0)"), {{{}, r}});
    tab.SessionID = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO DRAG_INFO (SESSION_ID, PERS_ID, OFFSET_X, OFFSET_Y) VALUES (?, ?, 30, -20)"),
         {{{}, tab.SessionID}, {{}, s}});
    master.exec(QStringLiteral("UPDATE TEMPL SET SHOW_TITLE = 1, TITLE = 'Line one' || char(13, 10) || 'A & B' WHERE TEMPL_ID = 78"));
    const QByteArray bytes = writePage(0, 78);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE html> \r\n"));
    EXPECT_TRUE(bytes.endsWith("</html>\r\n"));
    // Every item ends CR LF; items may hold line breaks of their own.
    const QStringList& lines = chart->PageLines;
    QByteArray joined("\xEF\xBB\xBF");
    for (const QString& l : lines)
        joined += l.toUtf8() + "\r\n";
    EXPECT_EQ(bytes, joined);
    EXPECT_TRUE(QFile::exists(tab.Folder + QStringLiteral("/draggingNodesV2.min.js")));

    const QString page = QString::fromUtf8(bytes);
    const int rootId = r;
    EXPECT_TRUE(lines.contains(
        QStringLiteral("<g class=\"g_node\" id=\"N%1\" v:groupContext=\"shape\" offsetx=\"0\" offsety=\"0\">").arg(rootId)));
    EXPECT_TRUE(lines.contains(QStringLiteral("<g class=\"g_node\" id=\"N%1\" transform=\"translate(30 -20)\" "
                                              "offsetx=\"30\" offsety=\"-20\" v:groupContext=\"shape\" >")
                                   .arg(s)));
    // The recorded positions.
    ASSERT_GE(tab.SizeLineIndex, 0);
    EXPECT_TRUE(lines.at(tab.SizeLineIndex).startsWith(QStringLiteral("width=\"")));
    EXPECT_TRUE(lines.at(tab.SizeLineIndex + 1).startsWith(QStringLiteral("viewBox=\"0 0 ")));
    EXPECT_TRUE(lines.at(chart->RowsBeforeIndex).contains(QStringLiteral("class=\"rowGenEven\"")))
        << "the title background";
    EXPECT_TRUE(lines.at(chart->RowsBeforeIndex).contains(QStringLiteral("y=\"0\"")));
    EXPECT_TRUE(lines.at(chart->LastRowIndex).startsWith(QStringLiteral("<rect x=\"0\" y=\"")));
    EXPECT_TRUE(lines.at(chart->LastRowIndex + 1).startsWith(QStringLiteral("<rect id=\"gridRect\"")));
    EXPECT_EQ(chart->LastRowIndex - chart->RowsBeforeIndex, chart->LevelCount);
    ASSERT_GE(chart->TitleIndex, 0);
    EXPECT_EQ(lines.at(chart->TitleIndex),
              QStringLiteral("<text text-anchor=\"middle\" x=\"%1\" y=\"76\" class=\"textTitle\">Line one</text>")
                  .arg(tab.CanvasWidth / 2));
    EXPECT_TRUE(page.contains(QStringLiteral(">A &amp; B</text>")));
    // Frame pictures: the frame's own style and drawing, no .st0 class.
    EXPECT_TRUE(page.contains(QStringLiteral(".frm_out{")));
    EXPECT_TRUE(page.contains(QStringLiteral("<g id=\"rect_M\"> \r\n   <use xlink:href=\"#frame_M\" transform=\"scale(0.700000, 0.750000)\"")));
    EXPECT_FALSE(page.contains(QStringLiteral(".st0 {")));
    // Only the local script; nothing from a server.
    EXPECT_FALSE(page.contains(QStringLiteral("http://")) && page.contains(QStringLiteral("<script src=\"http")));
    EXPECT_FALSE(page.contains(QStringLiteral("https://")));
    // The drawing names the program as it is spelt.
    EXPECT_TRUE(page.contains(QStringLiteral("<desc>Description Kinloom</desc>")));
    EXPECT_FALSE(page.contains(QStringLiteral("Kin Loom")));
}

TEST_F(ChartPageTest, StockPicturesAreDrawnOncePerPageInTheClipShape)
{
    const int r = ids.value(QStringLiteral("R"));
    struct Case {
        int clip;
        int showPhoto;
        const char* shape; // the start of a stock picture's element; none: no stock picture
    };
    const Case cases[] = {
        {0, 0, "<rect transform=\"translate("},
        {1, 0, "<ellipse transform=\"translate("},
        {2, 0, "<rect transform=\"translate("},
        {3, 0, "<circle transform=\"translate("},
        {9, 0, nullptr}, // an unknown clip form shows no picture, as an empty clip did
        {0, 1, nullptr}, // photos only
        {0, 2, nullptr}, // no pictures
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clip << ", photos " << c.showPhoto);
        master.exec(QStringLiteral("UPDATE TEMPL SET FOTO_CLIP = %1, SHOW_FOTO = %2 WHERE TEMPL_ID = 76")
                        .arg(c.clip)
                        .arg(c.showPhoto));
        writePage(3, 76);
        // The root has a photo of its own from here on.
        QDir().mkpath(tab.Folder + QStringLiteral("/images"));
        QFile photo(tab.Folder + QStringLiteral("/images/pers_%1.jpg").arg(r));
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.close();
        chart->RenderPedigree(76);
        const QString page = chart->PageLines.join(QStringLiteral("\r\n"));
        const int cards = static_cast<int>(chart->tables().dxPers.size());

        QSet<QString> stock;
        for (const PersNode& n : chart->tables().dxPers)
            if (n.PERS_ID != r)
                stock.insert(stockPicture(n));
        // One pattern per stock picture shown, each drawing its picture once.
        const int patterns = static_cast<int>(page.count(QStringLiteral("<pattern id=\"pic_")));
        EXPECT_EQ(patterns, c.showPhoto == 0 ? stock.size() : 0);
        for (const QString& picture : stock) {
            const QString id = stockPatternId(picture);
            if (c.showPhoto == 0) {
                EXPECT_TRUE(page.contains(QStringLiteral("<pattern id=\"%1\"").arg(id))) << id.toStdString();
                EXPECT_EQ(page.count(QStringLiteral("xlink:href=\"%1\"").arg(picture)), 1) << picture.toStdString();
            }
        }
        // Every other card fills its clip shape with one of them.
        const int filled = static_cast<int>(page.count(QStringLiteral("fill=\"url(#pic_")));
        EXPECT_EQ(filled, c.shape ? cards - 1 : 0);
        if (c.shape) {
            EXPECT_EQ(page.count(QString::fromLatin1(c.shape)), cards - 1);
        }
        EXPECT_EQ(page.count(QStringLiteral("clip-path=\"url(#test_cp")), c.showPhoto == 2 ? 0 : 1)
            << "the photo keeps its own picture and clip";
        // A plain card is drawn in place, not as a copy of a shared shape.
        EXPECT_FALSE(page.contains(QStringLiteral("<use xlink:href=\"#rect_")));
        EXPECT_EQ(page.count(QStringLiteral("class=\"cardM\"")) + page.count(QStringLiteral("class=\"cardF\""))
                      + page.count(QStringLiteral("class=\"cardR\"")),
                  cards + 3)
            << "a card each, and the three shapes kept in the definitions";
    }
}

TEST_F(ChartPageTest, EveryKindWithoutTitleStartsRowsAtTop)
{
    for (const int kind : {0, 1, 2, 3}) {
        chart.reset();
        writePage(kind, 76);
        const QStringList& lines = chart->PageLines;
        EXPECT_EQ(chart->TitleHeight, 0);
        EXPECT_EQ(chart->TitleIndex, -1);
        EXPECT_TRUE(lines.at(chart->RowsBeforeIndex + 1).startsWith(QStringLiteral("<rect x=\"0\" y=\"0\" "))) << kind;
        EXPECT_EQ(lines.at(chart->RowsBeforeIndex), QStringLiteral("</defs> ")) << kind;
        int cards = 0;
        for (const QString& l : lines)
            cards += l.startsWith(QStringLiteral("<g class=\"g_node\""));
        EXPECT_EQ(cards, static_cast<int>(chart->tables().dxPers.size())) << kind;
    }
}

TEST_F(ChartPageTest, StatisticsAndSiteMode)
{
    tab.ShowStatC = true;
    tab.ShowStatL = true;
    tab.OrderType = 2;
    writePage(3, 76);
    const int rows = chart->LevelCount;
    const int rowH = ctx.templ.CARD_HEIGHT + ctx.templ.LEVEL_OFFSET;
    const QStringList& lines = chart->PageLines;
    EXPECT_EQ(tab.CanvasHeight, rows * rowH + 120);
    EXPECT_EQ(lines.at(tab.SizeLineIndex), QStringLiteral("width=\"%1\" height=\"%2\" ").arg(tab.CanvasWidth).arg(tab.CanvasHeight));
    const QString first = QStringLiteral("Generation: 1 (%1)").arg(-chart->HighLevel);
    int at = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(first))
            at = i;
    ASSERT_GE(at, 0);
    // With ancestors at the bottom, row 1 (the highest level) is the bottom row.
    EXPECT_TRUE(lines.at(at).contains(QStringLiteral("y=\"%1\"").arg(rowH * (rows - 1) + 14))) << lines.at(at).toStdString();
    EXPECT_TRUE(lines.join(QString()).contains(QStringLiteral("Number of generations: %1").arg(rows)));

    // Site mode: lines only, links to the person pages, no file.
    chart.reset();
    ctx.siteMode = true;
    tab.ShowStatC = tab.ShowStatL = false;
    tab.Folder = tempDir->file(QStringLiteral("site"));
    build(ids.value(QStringLiteral("R")), 0);
    chart->RenderPedigree(76);
    EXPECT_FALSE(QFile::exists(tab.Folder + QStringLiteral("/output_1.html")));
    EXPECT_TRUE(chart->PageLines.join(QString()).contains(
        QStringLiteral("<a xlink:href=\"../person/person_%1.html\"").arg(ids.value(QStringLiteral("R")))));
}

// Each bad input ends as stated.
// The text lines of one card on a written page, plain (tags and entities out).
QStringList cardLines(const QStringList& page, int persId)
{
    const QString group = QStringLiteral("id=\"N%1\"").arg(persId);
    QStringList lines;
    bool in = false;
    for (const QString& item : page)
        for (const QString& line : item.split(QLatin1Char('\n'))) {
            if (line.contains(group))
                in = true;
            else if (in && line.contains(QStringLiteral("class=\"g_node\"")))
                return lines;
            if (in && line.startsWith(QStringLiteral("  <tspan x="))) {
                QString text = line;
                text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
                text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
                lines << text.simplified();
            }
        }
    return lines;
}

// Each built-in template draws every card field on its line: the surname on
// the first, given and middle names on the second, the dates of life whole
// on the third, the place of birth on the fourth, shortened at its end when
// it is wider than the card.
TEST_F(ChartTest, BuiltInTemplatesDrawEveryFieldWholeOrShortenedAtItsEnd)
{
    const int root = named(QStringLiteral("Warren"), "M", QStringLiteral("Warner"), QStringLiteral("Warren"),
                           QStringLiteral("W."), QStringLiteral("15.08.1740"), QStringLiteral("14.10.1827"));
    const int wife = named(QStringLiteral("Abigail"), "F", QStringLiteral("Smith"), QStringLiteral("Abigail"),
                           QString(), QStringLiteral("abt 1745"), QStringLiteral("1801"));
    family(root, wife);
    exec(QStringLiteral("INSERT INTO PLACE (LONG_NAME) VALUES ('Mount Pleasant, Titus County, Texas, United States "
                        "of America')"));
    exec(QStringLiteral("UPDATE PERS SET BIRTH_PLACE_ID = ? WHERE PERS_ID = ?"),
         {{{}, static_cast<int>(conn().lastInsertId())}, {{}, root}});
    for (const int templ : {76, 77, 78}) {
        SCOPED_TRACE(templ);
        ctx.templ = TemplateRow::load(master, templ);
        chart.reset();
        build(root, 0);
        chart->RenderPedigree(templ);
        const TemplateRow& t = ctx.templ;
        const QStringList lines = cardLines(chart->PageLines, root);
        // The dates of life whole on one line, or over two at their dash.
        const QStringList dates = lines.size() == 5
            ? QStringList{QStringLiteral("15.08.1740"), QStringLiteral("- 14.10.1827")}
            : QStringList{QStringLiteral("15.08.1740 - 14.10.1827")};
        ASSERT_EQ(lines.size(), 3 + dates.size()) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Warner"));
        EXPECT_EQ(lines[1], QStringLiteral("Warren W."));
        EXPECT_EQ(lines.mid(2, dates.size()), dates);
        EXPECT_TRUE(lines.back().startsWith(QStringLiteral("Mount Ple"))) << lines.back().toStdString();
        EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
        // Every line fits the text area as the chart measures it, and the
        // lines fit its height: the card grew where it had to.
        const CardTextBox box = cardTextBox(t, t.CARD_WIDTH, t.CARD_HEIGHT, true, 0, 0);
        for (const QString& line : lines)
            EXPECT_LE(EstimateTextWidth(t.CARD_FONT_SIZE, line), box.tw) << line.toStdString();
        EXPECT_GE(box.th, lines.size() * FontSizeToLineHeight(t.CARD_FONT_SIZE));
        EXPECT_GE(t.CARD_WIDTH, TemplateRow::load(master, templ).CARD_WIDTH);
        // The wife's card has her lines too; an empty line takes no room.
        const QStringList hers = cardLines(chart->PageLines, wife);
        EXPECT_EQ(hers, hers.size() == 4 ? (QStringList{QStringLiteral("Smith"), QStringLiteral("Abigail"),
                                                         QStringLiteral("abt 1745"), QStringLiteral("- 1801")})
                                         : (QStringList{QStringLiteral("Smith"), QStringLiteral("Abigail"),
                                                        QStringLiteral("abt 1745 - 1801")}));
        // The settings dialog's preview draws a card of the same person as
        // the chart does: the same lines, at the same grown size.
        const PersNode* warren = chart->tables().pers(root);
        ASSERT_TRUE(warren);
        CardPreviewInput preview;
        preview.t = TemplateRow::load(master, templ);
        preview.graphicFrame = preview.t.framePicture();
        preview.fields = ctx.cardFields;
        preview.sampleTexts = {{0, warren->RELATION}, {1, warren->PERSON_NAME}, {24, warren->LIFE_TIME_STR}};
        for (auto it = warren->F.cbegin(); it != warren->F.cend(); ++it)
            preview.sampleTexts.emplace_back(it.key(), it.value());
        std::mt19937 random(1);
        const QStringList previewPage = RedrawCardPreview(preview, random);
        const QString page = previewPage.join(QLatin1Char('\n'));
        const qsizetype father = page.indexOf(QStringLiteral("id=\"N7\""));
        ASSERT_GE(father, 0);
        // The sample's father is dead, as Warren is: the same fields show.
        EXPECT_EQ(cardLines({page.mid(father, page.indexOf(QStringLiteral("id=\"N8\"")) - father)}, 7), lines);
        EXPECT_EQ(PreviewCardSize(preview), QSize(t.CARD_WIDTH, t.CARD_HEIGHT));
        // The next build starts from the template's own size.
        const int widened = t.CARD_WIDTH;
        exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = NULL, IS_LIFE = 1 WHERE PERS_ID = ?"), {{{}, root}});
        build(root, 0);
        EXPECT_LE(ctx.templ.CARD_WIDTH, widened);
        exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = (SELECT MAX(DATE_ID) FROM DATES WHERE DATE_STR = "
                            "'14.10.1827'), IS_LIFE = 0 WHERE PERS_ID = ?"),
             {{{}, root}});
    }
}

TEST_F(ChartTest, BadInputTable)
{
    tab.Folder = tempDir->file(QStringLiteral("bad"));
    // A person his own ancestor, by birth and by adoption.
    const int p = person(QStringLiteral("P"), "M"), q = person(QStringLiteral("Q"), "M"), z = person(QStringLiteral("Z"), "M");
    addChild(family(p, -1), q);
    addChild(family(q, -1), z);
    addChild(family(z, -1), p, 2);
    addChild(family(z, -1), p);
    // Three mutual partners.
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "F"), c = person(QStringLiteral("C"), "F");
    family(a, b);
    family(a, c);
    family(c, b);
    // Hostile texts and a link row naming no person.
    const int h = person(QStringLiteral("<script>alert(1)</script>"), "M");
    const int hf = family(h, b);
    addChild(hf, 987654);
    tab.ShowAdopParents = true;
    TField name;
    name.TagId = 1;
    name.NewStr = true;
    ctx.cardFields.insert(ctx.cardFields.begin(), name);
    numberCardLines(ctx.cardFields);
    tab.DisplayName = QStringLiteral("<script>alert(2)</script>");
    for (const int root : {p, a, h}) {
        for (const int kind : {0, 1, 2, 3}) {
            chart.reset();
            build(root, kind);
            QSet<int> seen;
            for (const PersNode& n : chart->tables().dxPers) {
                EXPECT_FALSE(seen.contains(n.PERS_ID)) << "person " << n.PERS_ID << " twice, kind " << kind;
                seen.insert(n.PERS_ID);
            }
            EXPECT_FALSE(seen.contains(987654));
            chart->RenderPedigree(76);
        }
    }
    const QString page = chart->PageLines.join(QLatin1Char('\n'));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert")));
    // The name, wider than its card, is shortened: still text.
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;alert(2)&lt;/script&gt;</title>")));

    // A tag without a value column writes nothing and stops nothing.
    TField odd;
    odd.TagId = 99;
    odd.LineNo = 1;
    ctx.cardFields.push_back(odd);
    build(a, 3);
    chart->RenderPedigree(76);
    EXPECT_FALSE(chart->tables().pers(a)->F.contains(99));

    // Drag rows of persons off the chart change nothing.
    exec(QStringLiteral("INSERT INTO DRAG_SESSION (PERS_ID, TREE_TYPE_ID) VALUES (?, 3)"), {{{}, a}});
    tab.SessionID = static_cast<int>(conn().lastInsertId());
    exec(QStringLiteral("INSERT INTO DRAG_INFO (SESSION_ID, PERS_ID, OFFSET_X, OFFSET_Y) VALUES (?, 31337, 500, 500)"),
         {{{}, tab.SessionID}});
    const int width = tab.CanvasWidth;
    build(a, 3);
    EXPECT_EQ(tab.CanvasWidth, width);
    EXPECT_EQ(tab.ShiftRight, 0);
}

} // namespace kl::test
