// The fan chart: its sector table, sector geometry and texts, fills, layouts
// and page, and data that must not hang it or break its page.
#include "ChartFixture.h"

#include "charts/engine/NodeSnapshots.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/engine/fan/FanChart.h"
#include "charts/engine/fan/FanGeometry.h"
#include "charts/engine/fan/FanTextFit.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

struct Sector {
    int node, parent, level;
    double start, end;
    const char* sex;
    QString person; // empty: no person
};

} // namespace

class FanTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        tab.TreeType = 4;
        fan = std::make_unique<FanChart>(ctx);
    }
    void TearDown() override
    {
        fan.reset();
        ChartTest::TearDown();
    }
    void buildFor(int root)
    {
        tab.PersID = root;
        fan->BuildFanChart();
    }
    QString page() const { return fan->PageLines.join(QStringLiteral("\r\n")); }
    void setTemplate(const QString& assignments)
    {
        master.exec(QStringLiteral("UPDATE TEMPL_C SET %1 WHERE TEMPL_ID = 1").arg(assignments));
    }

    std::unique_ptr<FanChart> fan;
};

TEST_F(FanTest, SectorTableOfEveryLevel)
{
    // A root without parents: the root and an empty level.
    const int lone = person(QStringLiteral("Lone"), "F");
    buildFor(lone);
    ASSERT_EQ(fan->dxMemData.size(), 3u);
    const std::vector<Sector> three = {{1, -1, 1, 0, 360, "F", QStringLiteral("Lone")},
                                       {2, 1, 2, 0, 180, "M", {}},
                                       {3, 1, 2, 180, 360, "F", {}}};
    for (size_t i = 0; i < three.size(); ++i) {
        const FanNode& n = fan->dxMemData[i];
        EXPECT_EQ(n.NODE_ID, three[i].node) << i;
        EXPECT_EQ(n.PARENT_ID, three[i].parent) << i;
        EXPECT_EQ(n.LEVEL, three[i].level) << i;
        EXPECT_DOUBLE_EQ(n.ANGLE_START, three[i].start) << i;
        EXPECT_DOUBLE_EQ(n.ANGLE_END, three[i].end) << i;
        EXPECT_EQ(n.SEX, QString::fromLatin1(three[i].sex)) << i;
        EXPECT_EQ(n.PERS_ID, three[i].person.isEmpty() ? 0 : ids.value(three[i].person)) << i;
    }
    // Its page drops the empty level: the canvas is the root circle and the margin.
    fan->RenderFanChart(1);
    EXPECT_EQ(fan->dxMemData.size(), 1u);
    EXPECT_EQ(tab.CanvasWidth, 200);
    EXPECT_EQ(tab.CanvasHeight, 200 + fan->TitleHeight);

    // Both parents known: the grandparents' empty sectors are numbered 4 to 7
    // on the four quarters, father's father first.
    const int r = person(QStringLiteral("R"), "M");
    parents(r, person(QStringLiteral("F"), "M"), person(QStringLiteral("M"), "F"));
    buildFor(r);
    ASSERT_EQ(fan->dxMemData.size(), 7u);
    for (int k = 0; k < 4; ++k) {
        const FanNode& n = fan->dxMemData[static_cast<size_t>(3 + k)];
        EXPECT_EQ(n.NODE_ID, 4 + k);
        EXPECT_EQ(n.LEVEL, 3);
        EXPECT_DOUBLE_EQ(n.ANGLE_START, 90.0 * k);
        EXPECT_DOUBLE_EQ(n.ANGLE_END, 90.0 * (k + 1));
        EXPECT_EQ(n.SEX, k % 2 == 0 ? QStringLiteral("M") : QStringLiteral("F"));
        EXPECT_FALSE(n.hasPerson());
    }

    // A missing mother keeps her half; a known grandfather opens level 4, and a
    // family without a wife leaves the grandmother's sector empty.
    const int c = person(QStringLiteral("C"), "M"), cf = person(QStringLiteral("CF"), "M");
    parents(c, cf, 0);
    parents(cf, person(QStringLiteral("CFF"), "M"), 0);
    // Adoptive parents never appear.
    addChild(family(person(QStringLiteral("AdF"), "M"), person(QStringLiteral("AdM"), "F")), c, 2);
    buildFor(c);
    ASSERT_EQ(fan->dxMemData.size(), 15u);
    EXPECT_EQ(fan->dxMemData[1].PERS_ID, cf);
    EXPECT_FALSE(fan->dxMemData[2].hasPerson());
    EXPECT_EQ(fan->dxMemData[3].PERS_ID, ids.value(QStringLiteral("CFF")));
    EXPECT_FALSE(fan->dxMemData[4].hasPerson());
    EXPECT_DOUBLE_EQ(fan->dxMemData[5].ANGLE_START, 180);
    EXPECT_DOUBLE_EQ(fan->dxMemData[6].ANGLE_END, 360);
    EXPECT_EQ(fan->dxMemData[7].LEVEL, 4);
    EXPECT_DOUBLE_EQ(fan->dxMemData[7].ANGLE_END - fan->dxMemData[7].ANGLE_START, 45);
}

// First cousins married: their child's four grandparents' families share
// one couple of great-grandparents. In complete rings that couple has
// sectors on both lines (and their parents beyond each); drawn once, the
// couple's second pair of sectors links to them and nothing lies beyond.
TEST_F(FanTest, AnAncestorMetOnTwoLinesIsFollowedOnceWithoutCompleteRings)
{
    const int gf = person(QStringLiteral("GreatF"), "M"), gm = person(QStringLiteral("GreatM"), "F");
    parents(gf, person(QStringLiteral("GreatGreatF"), "M"), person(QStringLiteral("GreatGreatM"), "F"));
    const int brother = person(QStringLiteral("Brother"), "M"), sister = person(QStringLiteral("Sister"), "F");
    parents(brother, gf, gm);
    parents(sister, gf, gm);
    const int father = person(QStringLiteral("Father"), "M"), mother = person(QStringLiteral("Mother"), "F");
    parents(father, brother, person(QStringLiteral("InLawW"), "F"));
    parents(mother, person(QStringLiteral("InLawH"), "M"), sister);
    const int root = person(QStringLiteral("Root"), "M");
    parents(root, father, mother);
    const auto sectorsOf = [&](int id) {
        return std::count_if(fan->dxMemData.begin(), fan->dxMemData.end(), [id](const FanNode& n) { return n.PERS_ID == id; });
    };
    struct Case {
        bool complete;
        long greatFather, greatGreatFather;
        size_t rows;
    };
    // Complete: every level whole up to the first empty one, 1 + 2 + ... +
    // 32 rows, the great-grandfather twice and his father beyond each. Once:
    // 1 + 2 + 4 + 8 rows, then two beyond each of the great-grandparents
    // once (none beyond an empty sector), and two beyond each of theirs.
    for (const Case c : {Case{true, 2, 2, 63}, Case{false, 2, 1, 23}}) {
        SCOPED_TRACE(c.complete);
        fan->completeRings = c.complete;
        buildFor(root);
        EXPECT_EQ(sectorsOf(gf), c.greatFather);
        EXPECT_EQ(sectorsOf(ids.value(QStringLiteral("GreatGreatF"))), c.greatGreatFather);
        EXPECT_EQ(fan->dxMemData.size(), c.rows);
        fan->RenderFanChart(1);
        EXPECT_EQ(page().count(QStringLiteral("PERS_%1\"").arg(gf)), c.greatFather);
    }
}

TEST(FanGeometryTest, SectorAndTextPaths)
{
    FanGeometry g;
    g.cx = 250;
    g.cy = 250;
    g.width1 = 50;
    QString sector, p1, p2, p3;
    // The 0-90 sector of ring 2 (radii 50 to 100).
    FanSectorPath(g, 0, 5, 2, 0, 90, QStringLiteral("none"), 0, sector, p1, p2, p3);
    EXPECT_EQ(sector, QStringLiteral("<path d=\"M300.000000,250.000000 a50.000000,50.000000 0 0,0 -50.000000,-50.000000 "
                                     "L250.000000,150.000000 a100.000000,100.000000 0 0,1 100.000000,100.000000 z\" "
                                     "fill=\"none\" class=\"sectionM\" /> "));
    EXPECT_TRUE(p1.isEmpty());
    // The half ring's inner move; no negative zero anywhere.
    FanSectorPath(g, 0, 2, 2, 0, 180, QStringLiteral("#FFFFFF"), 4, sector, p1, p2, p3);
    EXPECT_TRUE(sector.contains(QStringLiteral(" 0 0,0 -100.000000,0.000000 "))) << sector.toStdString();
    EXPECT_FALSE(sector.contains(QStringLiteral("-0.000000")));
    EXPECT_TRUE(p1.isEmpty()) << "four lines make no text path";

    struct Case {
        int level;
        double start, end;
        int count;
        QString expected1;
    };
    g.width1 = 50;
    const Case cases[] = {
        // Upper half, radii 100-150, two lines: outermost first, sweep 1.
        {3, 0, 90, 2,
         QStringLiteral("<path id=\"myPath_9_1\" d=\"M250.000000,116.666667 a133.333333,133.333333 0 0,1 "
                        "133.333333,133.333333\" />")},
        // Lower half, three lines: innermost first, sweep 0.
        {3, 180, 270, 3,
         QStringLiteral("<path id=\"myPath_9_1\" d=\"M137.500000,250.000000 a112.500000,112.500000 0 0,0 "
                        "112.500000,112.500000\" />")},
    };
    for (const Case& c : cases) {
        FanSectorPath(g, 0, 9, c.level, c.start, c.end, QStringLiteral("none"), c.count, sector, p1, p2, p3);
        EXPECT_EQ(p1, c.expected1) << c.start;
        EXPECT_EQ(p3.isEmpty(), c.count < 3);
    }
    FanSectorPath(g, 0, 9, 3, 0, 90, QStringLiteral("none"), 2, sector, p1, p2, p3);
    EXPECT_TRUE(p2.contains(QStringLiteral("a116.666667,116.666667 0 0,1"))) << p2.toStdString();

    // Radial text from an inner radius of 200; arcs below it.
    g.width1 = 50;
    g.width2 = 100;
    FanSectorPath(g, 0, 7, 5, 0, 22.5, QStringLiteral("none"), 3, sector, p1, p2, p3);
    const double a = 16.875 * M_PI / 180;
    EXPECT_EQ(p1, QStringLiteral("<path id=\"myPath_7_1\" d=\"M%1,%2 L%3,%4\" />")
                      .arg(FloatToSvg(250 + 200 * std::cos(a)), FloatToSvg(250 - 200 * std::sin(a)),
                           FloatToSvg(250 + 300 * std::cos(a)), FloatToSvg(250 - 300 * std::sin(a))));
    FanSectorPath(g, 0, 7, 5, 90, 112.5, QStringLiteral("none"), 3, sector, p1, p2, p3);
    const double b = 95.625 * M_PI / 180;
    EXPECT_EQ(p1, QStringLiteral("<path id=\"myPath_7_1\" d=\"M%1,%2 L%3,%4\" />")
                      .arg(FloatToSvg(250 + 300 * std::cos(b)), FloatToSvg(250 - 300 * std::sin(b)),
                           FloatToSvg(250 + 200 * std::cos(b)), FloatToSvg(250 - 200 * std::sin(b))));
    g.width1 = 67; // ring 4 starts at 201: radial
    FanSectorPath(g, 0, 7, 4, 0, 45, QStringLiteral("none"), 1, sector, p1, p2, p3);
    EXPECT_TRUE(p1.contains(QLatin1Char('L')));
    g.width1 = 66; // 198: an arc
    FanSectorPath(g, 1, 7, 4, 0, 45, QStringLiteral("none"), 1, sector, p1, p2, p3);
    EXPECT_TRUE(p1.contains(QLatin1Char('a')) && !p1.contains(QLatin1Char('L')));
}

TEST(FanGeometryTest, SectorTexts)
{
    struct Case {
        int level;
        const char* sex;
        QString surn, givn, midn, marr, birth, death;
        bool living;
        int style;
        int count;
        QStringList lines;
    };
    const QString pred = QStringLiteral("предположительно 1850");
    const Case cases[] = {
        // The root: surname, given name, middle name and the two Julian dates.
        {1, "M", QStringLiteral("Ivanov"), QStringLiteral("Ivan"), QStringLiteral("Ivanovich"), {},
         QStringLiteral("1.1.1800"), QStringLiteral("2.2.1870"), false, 1, 5,
         {QStringLiteral("Ivanov"), QStringLiteral("Ivan"), QStringLiteral("Ivanovich"), QStringLiteral("1.1.1800"),
          QStringLiteral("2.2.1870")}},
        // The root with a surname at birth: her own line in brackets.
        {1, "F", QStringLiteral("Petrova"), QStringLiteral("Anna"), QStringLiteral("Ivanovna"), QStringLiteral("Sidorova"),
         {}, {}, true, 0, 3,
         {QStringLiteral("Petrova"), QStringLiteral("(Sidorova)"), QStringLiteral("Anna Ivanovna")}},
        // A dead man of level 3 with only a presumed birth year.
        {3, "M", QStringLiteral("Ivanov"), QStringLiteral("Petr"), QString(), {}, pred, {}, false, 0, 2,
         {QStringLiteral("Ivanov Petr "), QStringLiteral("предп. 1850 - ?")}},
        // A living woman of level 2 with only a death date: an empty third line.
        {2, "F", QStringLiteral("Orlova"), QStringLiteral("Olga"), QString(), QStringLiteral("Orlova"), {},
         QStringLiteral("1990"), true, 0, 3, {QStringLiteral("Orlova"), QStringLiteral("Olga "), QString()}},
        // Blanks reduced past the root; the surname at birth in brackets.
        {2, "F", QStringLiteral("Orlova  Maria"), QStringLiteral("Olga"), QStringLiteral("  P"), QStringLiteral("Kim"),
         {}, QStringLiteral("1990"), false, 0, 3,
         {QStringLiteral("Orlova Maria (Kim)"), QStringLiteral("Olga P"), QStringLiteral("? - 1990")}},
        // Level 5 men show the surname alone; split Julian dates.
        {5, "M", QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("Jr"), {}, QStringLiteral("1700"),
         QStringLiteral("1760"), false, 1, 3,
         {QStringLiteral("Smith"), QStringLiteral("John Jr"), QStringLiteral("1700"), QStringLiteral("1760")}},
        // The same dates on level 3 stay one text.
        {3, "M", QStringLiteral("Smith"), QStringLiteral("John"), QString(), {}, QStringLiteral("1700"),
         QStringLiteral("1760"), false, 1, 2, {QStringLiteral("Smith John "), QStringLiteral("1700 - 1760")}},
        // No dates: a woman of level 4 has two lines.
        {4, "F", QStringLiteral("Lee"), QStringLiteral("Ann"), QString(), {}, {}, {}, false, 0, 2,
         {QStringLiteral("Lee"), QStringLiteral("Ann ")}},
    };
    for (const Case& c : cases) {
        FanNode n;
        n.LEVEL = c.level;
        n.SEX = QString::fromLatin1(c.sex);
        n.PERS_ID = 1;
        n.LAST_NAME = c.surn;
        n.FIRST_NAME = c.givn;
        n.MIDDLE_NAME = c.midn;
        n.MARR_NAME = c.marr;
        n.BIRTH_DATE = c.birth;
        n.DEATH_DATE = c.death;
        n.IS_LIFE = c.living;
        n.BIRTH_STYLE_ID = c.style;
        int count = -1;
        QString l[5];
        FanSectorText(n, count, l[0], l[1], l[2], l[3], l[4]);
        EXPECT_EQ(count, c.count) << c.surn.toStdString() << " level " << c.level;
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(l[i], c.lines.at(i)) << c.surn.toStdString() << " level " << c.level << " line " << i + 1;
    }
}

TEST_F(FanTest, FillsLayoutsAndPage)
{
    const int root = pedigree(4);
    tab.Folder = tempDir->path() + QStringLiteral("/tab4");
    // Four quarters fading from black: a third of the way to white per sector.
    setTemplate(QStringLiteral("CIRCLE_TYPE = 0, CIRCLE_COLOR = 3, COLOR_1 = 0, WIDTH_1 = 50, DELTA = 50, "
                               "SHOW_TITLE = 1"));
    fan->TitleLines = {QStringLiteral("Line one"), QStringLiteral("Line two")};
    // A Julian birth date on level 4 splits the dates into the smaller line.
    const int julian = ids.value(QStringLiteral("L4_0f"));
    exec(QStringLiteral("UPDATE DATES SET STYLE_ID = 1 WHERE DATE_ID = (SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?)"),
         {{{}, julian}});
    buildFor(root);
    fan->RenderFanChart(1);
    QStringList quarter;
    for (const FanNode& n : fan->dxMemData)
        if (n.ANGLE_START >= 0 && n.ANGLE_END <= 90)
            quarter << n.COLOR;
    EXPECT_EQ(quarter, (QStringList{QStringLiteral("#404040"), QStringLiteral("#808080"), QStringLiteral("#BFBFBF")}));
    // Four levels: a square of 2 x (50 + 4 x 50), the two-line title block above it.
    EXPECT_EQ(tab.ChartWidth, 500);
    EXPECT_EQ(fan->TitleHeight, 36 * 2 + 80);
    EXPECT_EQ(tab.CanvasHeight, 500 + fan->TitleHeight);
    const QString text = page();
    EXPECT_TRUE(text.contains(QStringLiteral(">Line one</text>")));
    EXPECT_FALSE(text.contains(QStringLiteral("Line two"))) << "only the first title line is drawn";
    const FanNode* split = nullptr;
    for (const FanNode& n : fan->dxMemData)
        if (n.PERS_ID == julian)
            split = &n;
    ASSERT_TRUE(split);
    EXPECT_EQ(split->LEVEL, 4);
    EXPECT_TRUE(text.contains(QStringLiteral("<text class=\"textSectionSm\"> <textPath xlink:href=\"#myPath_%1_3\" "
                                             "startOffset=\"50%\">%2 - %3</textPath> </text>")
                                  .arg(split->NODE_ID)
                                  .arg(split->BIRTH_DATE, split->DEATH_DATE)))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("textSectionSm\">")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("xlink:href=\"PERS_%1\"").arg(root)));
    // The root's three lines and its dates, 15 apart from cy - 20.
    const int cy = fan->geometry.cy;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("y=\"%1\" class=\"textSectionMain\"").arg(FloatToSvg(cy - 20 + 15 * i))))
            << i;
    // Every text path is defined once, in the definitions after the style sheet.
    const QStringList used = [&] {
        QStringList out;
        for (const auto& m : QRegularExpression(QStringLiteral("xlink:href=\"#(myPath_[0-9_]+)\"")).globalMatch(text))
            out << m.captured(1);
        return out;
    }();
    ASSERT_FALSE(used.isEmpty());
    for (const QString& id : used)
        EXPECT_EQ(text.count(QStringLiteral("id=\"%1\"").arg(id)), 1) << id.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("<defs>")), text.indexOf(QStringLiteral("<g id=\"back_img\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("-0.000000")));
    // The file: byte order mark, CR LF after every line.
    QFile file(fan->PagePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fan->PagePath.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE html> \r\n"));
    EXPECT_TRUE(bytes.endsWith("</html>\r\n"));

    // Cellular: the root circle and rings shrink by the gap, with connectors.
    setTemplate(QStringLiteral("CIRCLE_TYPE = 2, WIDTH_1 = 50, DELTA_R = 5"));
    fan->TitleLines.clear();
    fan->RenderFanChart(1);
    const QString cell = page();
    const int cx = fan->geometry.cx, cy2 = fan->geometry.cy;
    EXPECT_TRUE(cell.contains(QStringLiteral("r=\"45\" class=\"sectionM\"")));
    EXPECT_TRUE(cell.contains(QStringLiteral("<path d=\"M%1,%2 a55.000000,55.000000")
                                  .arg(FloatToSvg(cx + 55), FloatToSvg(cy2))));
    EXPECT_TRUE(cell.contains(QStringLiteral("L%1,%2 a95.000000,95.000000").arg(FloatToSvg(cx - 95), FloatToSvg(cy2))));
    EXPECT_TRUE(cell.contains(QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" class=\"lineBetweenSection\" />")
                                  .arg(cx)
                                  .arg(cy2 - 45)
                                  .arg(cy2 - 55)));
    EXPECT_GT(cell.count(QStringLiteral("class=\"lineBetweenSection\"")), 10);

    // Empty sectors: drawn without a link in the full layout only.
    const int c = person(QStringLiteral("Half"), "M");
    parents(c, person(QStringLiteral("HalfF"), "M"), 0);
    buildFor(c);
    for (const auto& [type, sectors] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{2, 1}}) {
        setTemplate(QStringLiteral("CIRCLE_TYPE = %1").arg(type));
        fan->RenderFanChart(1);
        EXPECT_EQ(page().count(QStringLiteral("class=\"sectionM\" /> ")), sectors) << type;
        EXPECT_EQ(page().count(QStringLiteral("<a xlink:href")), 2) << type;
    }
    setTemplate(QStringLiteral("CIRCLE_TYPE = 7"));
    fan->RenderFanChart(1);
    EXPECT_EQ(page().count(QStringLiteral("class=\"sectionM\"")), 1) << "only the root circle";
}

TEST_F(FanTest, SiteModeLinksAndWritesNothing)
{
    const int root = pedigree(2);
    setTemplate(QStringLiteral("SHOW_TITLE = 1"));
    ctx.siteMode = true;
    tab.Folder = tempDir->path() + QStringLiteral("/site");
    fan->TitleLines = {QStringLiteral("Title")};
    buildFor(root);
    fan->RenderFanChart(1);
    const QString text = page();
    EXPECT_TRUE(text.contains(QStringLiteral("<a xlink:href=\"../person/person_%1.html\" xlink:title=\"Open person card\">")
                                  .arg(root)));
    EXPECT_FALSE(text.contains(QStringLiteral("PERS_")));
    EXPECT_FALSE(text.contains(QStringLiteral("textTitle\">")));
    EXPECT_EQ(fan->TitleHeight, 0);
    EXPECT_FALSE(QFile::exists(tab.Folder));
}

// The outer rings of a deep site fan: no text below the readable size;
// names too long for their sector there are shortened with an ellipsis.
TEST_F(FanTest, OuterRingsKeepAReadableSize)
{
    const int root = pedigree(9);
    exec(QStringLiteral("UPDATE PERS SET SURN = 'Konstantinopolsky-Vyshnegradsky', "
                        "DISPLAY_NAME = 'Maximilian-Alexander Konstantinopolsky-Vyshnegradsky'"));
    ctx.siteMode = true;
    tab.Folder = tempDir->path() + QStringLiteral("/site");
    buildFor(root);
    fan->RenderFanChart(1);
    const QString text = page();
    static const QRegularExpression size(QStringLiteral("font-size:\\s*([0-9.]+)pt"));
    double least = 1e9;
    for (auto it = size.globalMatch(text); it.hasNext();)
        least = std::min(least, it.next().captured(1).toDouble());
    EXPECT_GE(least, kFanLeastPt);
    EXPECT_TRUE(text.contains(QChar(0x2026))) << "names shortened at the floor";
}

TEST_F(FanTest, BadDataEndsAndStaysText)
{
    // Own grandfather: drawn in that sector, his parents left empty, and the build ends.
    const int a = person(QStringLiteral("A"), "M"), b = person(QStringLiteral("B"), "M");
    parents(a, b, 0);
    parents(b, a, 0);
    buildFor(a);
    ASSERT_GE(fan->dxMemData.size(), 7u);
    EXPECT_EQ(fan->dxMemData[3].PERS_ID, a);
    for (const FanNode& n : fan->dxMemData) {
        if (n.PARENT_ID == fan->dxMemData[3].NODE_ID) {
            EXPECT_FALSE(n.hasPerson());
        }
    }
    EXPECT_EQ(fan->dxMemData.size(), 15u);

    // Fifteen known generations: ten levels. A single line of thirty: ten too.
    struct Depth {
        int generations;
        size_t rows;
    };
    for (const Depth d : {Depth{15, 1023}, Depth{30, 1023}}) {
        int child = person(QStringLiteral("Line%1").arg(d.generations), "M");
        const int root = child;
        for (int k = 1; k < d.generations; ++k) {
            const int father = person(QStringLiteral("Line%1_%2").arg(d.generations).arg(k), "M");
            parents(child, father, 0);
            child = father;
        }
        buildFor(root);
        EXPECT_EQ(fan->dxMemData.size(), d.rows) << d.generations;
        EXPECT_EQ(fan->dxMemData.back().LEVEL, 10) << d.generations;
    }

    // Hostile texts: the drawing stays well-formed and shows them as written.
    const int h = named(QStringLiteral("H"), "M", QStringLiteral("<b>\"A & B\"</b>"), QStringLiteral("X & Y"),
                        QStringLiteral("</text><script>alert(1)</script>"));
    parents(h, named(QStringLiteral("HF"), "M", QStringLiteral("<i>"), QStringLiteral("&amp;"), QString()), 0);
    // A centre wide enough to hold the hostile names whole.
    setTemplate(QStringLiteral("CARD_FONT_NAME = 'Arial;}</style><script>', TITLE_FONT_NAME = 'Times New Roman', "
                               "SHOW_TITLE = 1, WIDTH_1 = 150"));
    const QString picture = tempDir->path() + QStringLiteral("/a b'.png");
    QFile(picture).open(QIODevice::WriteOnly);
    tab.Back.Enabled = true;
    tab.Back.ImageStyle = 1;
    tab.Back.ImageFile = picture;
    fan->TitleLines = {QStringLiteral("A < B")};
    buildFor(h);
    fan->RenderFanChart(1);
    const QString text = page();
    const qsizetype from = text.indexOf(QStringLiteral("<svg")), to = text.indexOf(QStringLiteral("</svg>"));
    QXmlStreamReader xml(text.mid(from, to - from + 6));
    QStringList texts;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>\"A & B\"</b>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("X & Y")));
    EXPECT_TRUE(texts.contains(QStringLiteral("</text><script>alert(1)</script>")));
    EXPECT_TRUE(texts.contains(QStringLiteral("A < B")));
    EXPECT_TRUE(text.contains(QStringLiteral("font-family: Arialstylescript;")));
    EXPECT_TRUE(text.contains(QStringLiteral("font-family: Times New Roman;")));
    EXPECT_TRUE(text.contains(QStringLiteral("xlink:href=\"images/a%20b%27.png\"")));
    tab.Back.reset();

    // A template row of NULLs draws 50-wide rings, not empty ones.
    master.exec(QStringLiteral("INSERT INTO TEMPL_C (TEMPL_ID, TEMPL_NAME, CAT_ID) VALUES (900, 'Empty', 4)"));
    // Its root's family names a father who is not there: his sector stays empty.
    const int r = person(QStringLiteral("NR"), "M");
    parents(r, 999999, person(QStringLiteral("NRM"), "F"));
    buildFor(r);
    EXPECT_FALSE(fan->dxMemData[1].hasPerson());
    EXPECT_EQ(fan->dxMemData[2].PERS_ID, ids.value(QStringLiteral("NRM")));
    fan->RenderFanChart(900);
    EXPECT_EQ(tab.ChartWidth, 2 * (50 + 2 * 50));
    EXPECT_TRUE(page().contains(QStringLiteral("a100.000000,100.000000 0 0,1")));
    // A template that is not there names itself.
    try {
        fan->RenderFanChart(901);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("901")));
    }
    // A root that is not there.
    tab.PersID = 888888;
    EXPECT_THROW(fan->BuildFanChart(), Error);
}

// The sector table's snapshot: the same rows back, a damaged file refused with
// the rows kept, rows no fan can hold left out, and a stored colour kept as text.
TEST_F(FanTest, SnapshotRoundTripAndBadFiles)
{
    const QString folder = tempDir->path() + QStringLiteral("/fan-snap");
    QDir().mkpath(folder);
    buildFor(pedigree(3));
    fan->RenderFanChart(1);
    saveFanSnapshot(fan->dxMemData, folder);
    std::vector<FanNode> loaded;
    loadFanSnapshot(loaded, folder);
    ASSERT_EQ(loaded.size(), fan->dxMemData.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const FanNode &a = fan->dxMemData[i], &b = loaded[i];
        EXPECT_EQ(std::tie(a.NODE_ID, a.PARENT_ID, a.LEVEL, a.PERS_ID, a.SEX, a.COLOR, a.LAST_NAME, a.BIRTH_DATE),
                  std::tie(b.NODE_ID, b.PARENT_ID, b.LEVEL, b.PERS_ID, b.SEX, b.COLOR, b.LAST_NAME, b.BIRTH_DATE))
            << i;
        EXPECT_DOUBLE_EQ(a.ANGLE_END, b.ANGLE_END);
    }

    const QString path = QDir(folder).filePath(QStringLiteral("data1.bin"));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    for (const QByteArray& bad : {bytes.left(bytes.size() / 2), QByteArray(), QByteArray(300, '\x7f')}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bad);
        out.close();
        EXPECT_THROW(loadFanSnapshot(loaded, folder), Error);
        EXPECT_EQ(loaded.size(), fan->dxMemData.size());
    }

    std::vector<FanNode> odd = fan->dxMemData;
    odd[1].LEVEL = 5000;
    odd[2].ANGLE_END = 720;
    odd[3].NODE_ID = odd[4].NODE_ID;
    odd[5].COLOR = QStringLiteral("red\" onload=\"alert(1)");
    saveFanSnapshot(odd, folder);
    loadFanSnapshot(loaded, folder);
    EXPECT_EQ(loaded.size(), odd.size() - 3);
    fan->dxMemData = loaded;
    setTemplate(QStringLiteral("CIRCLE_COLOR = 9"));
    fan->RenderFanChart(1);
    EXPECT_FALSE(page().contains(QStringLiteral("\" onload=")));
    EXPECT_TRUE(page().contains(QStringLiteral("red&quot; onload=")));
}

} // namespace kl::test
