// The fan chart: its sector table and its page.
#include "charts/engine/fan/FanChart.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/engine/ProjectReader.h"
#include "charts/engine/SvgHelpers.h"
#include "charts/engine/fan/FanTextFit.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Escape.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace kl::charts {

namespace {

constexpr double kRad = M_PI / 180.0;
// More levels than this would hold millions of sectors: 2^(levels) - 1 rows.
constexpr int kMostGenerations = 20;

// The qint64 parameter lets int and 64-bit values share one helper; the argument lists of fmt take
// strings only.
QString num(qint64 v)
{
    return QString::number(v);
}

QString f(double v)
{
    return FloatToSvg(v);
}

QString fmt(const QString& pattern, const QStringList& args)
{
    return formatText(pattern, args);
}

// Both ends count as inside. Callers test a sector's start and end together, so a sector 90 to 180
// is not taken for the quarter 0 to 90, although its start lies on that border.
bool within(double a, double lo, double hi)
{
    return a >= lo && a <= hi;
}

// The size a fitted text is written at, where it differs from its rule's.
QString sizeStyle(const FanTextLine& line, double rulePt)
{
    // An exact comparison is enough here: a size the fitting left alone is still the same double
    // as the rule's, and the style sheet class already supplies it.
    if (line.pt == rulePt)
        return QString();
    return QStringLiteral(" style=\"font-size:%1pt\"").arg(QString::number(line.pt));
}

// Whether a line of a row's texts is one of its dates.
bool isDate(const FanDates& d, const QString& text)
{
    // A missing date is an empty string too, so without this test an empty text would match it.
    if (text.isEmpty())
        return false;
    return text == d.joined || (d.split && (text == d.birth || text == d.death));
}

} // namespace

// The excluded persons and families are handed to the reader by address, before any parents are
// looked up.
FanChart::FanChart(ChartContext& ctx) : ctx_(ctx), reader_(std::make_unique<ProjectReader>(*ctx.project, ctx.dates))
{
    reader_->exclude(&ctx_.excludedPersons, &ctx_.excludedFamilies);
}

// Defined here, where ProjectReader is a complete type, because destroying it through its smart
// pointer needs the full definition.
FanChart::~FanChart() = default;

// Rebuilds the sector table from the tab's person outward. Ids start at 1 and rise by one with
// each row appended, so the row with id n lies at index n - 1; the walk toward the root in
// AddFanGeneration depends on that.
void FanChart::BuildFanChart()
{
    dxMemData.clear();
    FanNodeCounter = 1;
    reader_->clearCache();
    const int root = ctx_.tab->PersID;
    FanNode r;
    r.NODE_ID = FanNodeCounter++;
    r.PARENT_ID = -1;
    r.LEVEL = 1;
    // The root owns the full circle in degrees, and each further level halves its child's range.
    r.ANGLE_START = 0;
    r.ANGLE_END = 360;
    r.PERS_ID = root;
    dxMemData.push_back(r);
    loadPersons(0, {root});
    // loadPersons sets the person id to 0 when the query does not return that person, which is how
    // a missing root shows here. The table is emptied before the throw so that no lone, unfilled
    // row stays behind.
    if (!dxMemData.front().hasPerson()) {
        dxMemData.clear();
        throw Error(QStringLiteral("There is no person %1.").arg(root));
    }
    AddFanGeneration(1);
    reader_->clearCache();
}

// Adds one ring per pass: pass L reads the rows of level L and appends those of level L + 1. It
// ends at the generation limit or after the first ring in which nobody was found.
void FanChart::AddFanGeneration(int level)
{
    // The limit counts the root's level, so a limit of 1 leaves the root alone and the loop below
    // does not run.
    const int most = std::clamp(maxGenerations, 1, kMostGenerations);
    // The persons whose parents have sectors already, nearest levels first.
    QSet<int> followed;
    for (int L = level; L < most; ++L) {
        // The index of the ring's first new row. It also bounds the loop over level L, so rows
        // appended during the pass are not visited in it.
        const size_t first = dxMemData.size();
        std::vector<int> persons;
        // Rows of one level lie together, in the order of their children's rows.
        size_t begin = first;
        // Walks back from the end of the table to the first row of level L. If that level has no
        // rows, begin stays equal to first and nothing is appended.
        while (begin > 0 && dxMemData[begin - 1].LEVEL == L)
            --begin;
        for (size_t i = begin; i < first; ++i) {
            // A copy, not a reference: appendParents grows dxMemData, which may move its rows
            // while this one is still in use.
            const FanNode row = dxMemData[i];
            if (!completeRings) {
                // Each person's ancestors once: met again, the person's
                // sector is drawn and links to the person, and nothing
                // beyond it; nor beyond a sector without a person.
                if (!row.hasPerson() || followed.contains(row.PERS_ID))
                    continue;
                followed.insert(row.PERS_ID);
            }
            // With complete rings even a sector without a person gets two sectors beyond it, so
            // level L + 1 holds 2^L rows: 2, 4, 8 and so on. An unfollowed row only passes its
            // angles on.
            bool follow = row.hasPerson();
            // A person met again on this sector's own line to the root: drawn, not followed.
            for (int up = row.PARENT_ID; follow && up >= 1 && up <= static_cast<int>(dxMemData.size());
                 up = dxMemData[static_cast<size_t>(up - 1)].PARENT_ID)
                if (dxMemData[static_cast<size_t>(up - 1)].PERS_ID == row.PERS_ID)
                    follow = false;
            appendParents(row, follow, persons);
        }
        // The whole ring is read with one query. It has to run before the next pass, because it
        // clears the ids of persons who do not exist and the next pass would otherwise look for
        // their parents.
        loadPersons(first, persons);
        if (progress)
            progress(static_cast<qint64>(dxMemData.size()));
        // A ring without any person ends the walk but stays in the table; layOutCanvas removes it
        // before drawing.
        const bool found = std::any_of(dxMemData.begin() + static_cast<std::ptrdiff_t>(first), dxMemData.end(),
                                       [](const FanNode& n) { return n.hasPerson(); });
        if (!found)
            break;
    }
}

// Splits the child's sector at its middle, the father taking the first half and the mother the
// second. From the root's 0 to 360 the father gets 0 to 180 and the mother 180 to 360; the
// father's own parents then get 0 to 90 and 90 to 180. The child must not be a reference into
// dxMemData, since the first push_back may move the table before the second parent is made.
void FanChart::appendParents(const FanNode& child, bool follow, std::vector<int>& persons)
{
    const double s = child.ANGLE_START, e = child.ANGLE_END;
    const double m = s + (e - s) / 2;
    ProjectReader::Parents p;
    if (follow)
        p = reader_->parents(child.PERS_ID, 1);
    for (const bool father : {true, false}) {
        FanNode n;
        n.NODE_ID = FanNodeCounter++;
        n.PARENT_ID = child.NODE_ID;
        n.LEVEL = child.LEVEL + 1;
        n.ANGLE_START = father ? s : m;
        n.ANGLE_END = father ? m : e;
        // The sex follows the place in the fan, not the person's record, so empty sectors have one
        // too. Colours and the direction of the connectors rely on it.
        n.SEX = father ? QStringLiteral("M") : QStringLiteral("F");
        const int id = father ? p.father : p.mother;
        // Only real ids are queued for loading; an unknown parent still gets a row, just without a
        // person.
        if (id > 0) {
            n.PERS_ID = id;
            persons.push_back(id);
        }
        dxMemData.push_back(n);
    }
}

// Fills the rows from firstRow on with the data of the listed persons. The list may name someone
// twice, as when two lines lead to one ancestor: the query returns that person once and every
// matching row takes the data.
void FanChart::loadPersons(size_t firstRow, const std::vector<int>& persons)
{
    if (persons.empty())
        return;
    struct Person {
        QString sex, name, surn, givn, midn, marSurn, birth, death;
        bool living = false;
        int birthStyle = 0, deathStyle = 0;
    };
    QHash<int, Person> found;
    // The outer joins keep persons who have no birth or death date. The ids travel as one JSON
    // array in a single parameter, so the statement is the same for one person or thousands.
    db::Statement st(*ctx_.project,
                     QStringLiteral("SELECT P.PERS_ID, P.SEX, P.DISPLAY_NAME, P.SURN, P.GIVN, P.MIDN, P.MAR_SURN, "
                                    "P.IS_LIFE, D1.DATE_STR, D1.STYLE_ID, D2.DATE_STR, D2.STYLE_ID FROM (PERS AS P "
                                    "LEFT OUTER JOIN DATES AS D1 ON P.BIRTH_DATE_ID = D1.DATE_ID) LEFT OUTER JOIN "
                                    "DATES AS D2 ON P.DEAD_DATE_ID = D2.DATE_ID WHERE P.PERS_ID IN "
                                    "(SELECT value FROM json_each(?))"));
    st.bind(1, jsonIdList(persons));
    while (st.step()) {
        Person p;
        p.sex = st.text(1);
        p.name = st.text(2);
        p.surn = st.text(3);
        p.givn = st.text(4);
        p.midn = st.text(5);
        p.marSurn = st.text(6);
        // An unset living flag counts as not living, and an unset date style below counts as 0.
        p.living = !st.isNull(7) && st.int64(7) != 0;
        p.birth = st.text(8);
        p.birthStyle = st.isNull(9) ? 0 : static_cast<int>(st.int64(9));
        p.death = st.text(10);
        p.deathStyle = st.isNull(11) ? 0 : static_cast<int>(st.int64(11));
        found.insert(static_cast<int>(st.int64(0)), p);
    }
    for (size_t i = firstRow; i < dxMemData.size(); ++i) {
        FanNode& n = dxMemData[i];
        if (!n.hasPerson())
            continue;
        const auto it = found.constFind(n.PERS_ID);
        // A family naming a person who is not there leaves the sector empty.
        if (it == found.constEnd()) {
            // From here on hasPerson() is false for this row, so it is neither followed nor given
            // texts.
            n.PERS_ID = 0;
            continue;
        }
        // Only the root takes the sex from its record; the other rows keep the one appendParents
        // gave them.
        if (n.LEVEL == 1)
            n.SEX = it->sex;
        n.PERSON_NAME = it->name;
        n.IS_LIFE = it->living;
        n.BIRTH_DATE = it->birth;
        n.BIRTH_STYLE_ID = it->birthStyle;
        n.DEATH_DATE = it->death;
        n.DEATH_STYLE_ID = it->deathStyle;
        n.LAST_NAME = it->surn;
        n.FIRST_NAME = it->givn;
        n.MIDDLE_NAME = it->midn;
        n.MARR_NAME = it->marSurn;
    }
}

// Gives the rows their fill by the template's CIRCLE_COLOR: none, one colour for all, one per sex,
// or fading quarters. For any other value the colours stay as they are.
void FanChart::fillColours()
{
    const TemplateRow& t = templ_;
    switch (t.CIRCLE_COLOR) {
    case 0:
        for (FanNode& n : dxMemData)
            n.COLOR = QStringLiteral("none");
        return;
    case 1:
        for (FanNode& n : dxMemData)
            n.COLOR = ColorToHtml(t.COLOR_1);
        return;
    case 2:
        // Whatever is not "M" takes the second colour, including a root whose sex is not recorded.
        for (FanNode& n : dxMemData)
            n.COLOR = ColorToHtml(n.SEX == QLatin1String("M") ? t.COLOR_1 : t.COLOR_2);
        return;
    case 3: break;
    default: return;
    }
    // Four quarters, each fading from its colour toward white sector by sector.
    const int colours[4] = {t.COLOR_1, t.COLOR_2, t.COLOR_3, t.COLOR_4};
    double value[4][3], step[4][3];
    // Starts at 1 so that the fade stops one step short of white. With 3 rows in the first quarter
    // N is 4, and a channel starting at 55 moves by (255 - 55) / 4 = 50 to 105, 155 and 205.
    int N = 1;
    for (const FanNode& n : dxMemData)
        if (within(n.ANGLE_START, 0, 90) && within(n.ANGLE_END, 0, 90))
            ++N;
    for (int q = 0; q < 4; ++q) {
        // Going through the HTML form lets QColor split the template's colour number into its
        // channels.
        const QColor c(ColorToHtml(colours[q]));
        const int rgb[3] = {c.red(), c.green(), c.blue()};
        for (int k = 0; k < 3; ++k) {
            value[q][k] = rgb[k];
            step[q][k] = (255.0 - rgb[k]) / N;
        }
    }
    for (FanNode& n : dxMemData) {
        // The root spans 360 degrees and its parents 180 each, so they fit into no quarter; they
        // get a fixed colour here and leave at the q < 0 test.
        if (n.LEVEL <= 2)
            n.COLOR = ColorToHtml(n.SEX == QLatin1String("F") ? t.COLOR_4 : t.COLOR_1);
        int q = -1;
        for (int k = 0; k < 4; ++k)
            if (within(n.ANGLE_START, 90.0 * k, 90.0 * (k + 1)) && within(n.ANGLE_END, 90.0 * k, 90.0 * (k + 1))) {
                q = k;
                break;
            }
        if (q < 0)
            continue;
        int rgb[3];
        for (int k = 0; k < 3; ++k) {
            // The step is added before the colour is used, so even a quarter's first sector is
            // lighter than the template's colour. Rows run level by level, so the inner rings keep
            // the stronger shades.
            value[q][k] += step[q][k];
            rgb[k] = static_cast<int>(std::nearbyint(value[q][k]));
        }
        // Red goes into the lowest byte and blue into the third, the order in which ColorToHtml is
        // given its colours here.
        n.COLOR = ColorToHtml(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
    }
}

// What every sector's texts share on one page: the template's sizes, the
// font they are fitted in and the link around a person's texts.
struct FanChart::SectorStyle {
    // RenderFanChart fills this struct by position, so the order of the fields must match its
    // initializer. When cellular is set, sectors are drawn apart by DR on each side and joined by
    // connectors.
    bool cellular = false;
    int W1 = 0, DR = 0;
    // A pattern with two places: the person id, then the link's title, which is already escaped
    // for an attribute.
    QString link, linkTitle;
    TextMeasure measure;
    // These sizes must equal those writeStyles gives the text classes, because sizeStyle writes
    // nothing when a text has its rule's size.
    double sectionPt = 0, smallPt = 0, mainPt = 0;
};

// Draws the table BuildFanChart left. The canvas comes first: it may drop the outermost level,
// which must be gone before fillColours counts rows, and it sets the geometry the sectors use. The
// text paths are known only once the sectors are written, so finishPage inserts them at the place
// writePageHead returns.
void FanChart::RenderFanChart(int templId)
{
    // The fan template is the chart's own: the context's stays the card template.
    templ_ = ctx_.master ? TemplateRow::loadFan(*ctx_.master, templId) : ctx_.templ;
    const TemplateRow& t = templ_;
    TTabData& tab = *ctx_.tab;
    caption = t.windowCaption();
    PagePath = tab.Folder.isEmpty() ? QString() : QDir(tab.Folder).filePath(QStringLiteral("output_1.html"));
    layOutCanvas();
    fillColours();

    PageLines.clear();
    const int defsAfter = writePageHead();
    const QString cardFont = CssFontName(t.CARD_FONT_NAME);
    // Texts are fitted in the font the page draws them in.
    const SectorStyle style{t.CIRCLE_TYPE == 2,
                            t.WIDTH_1,
                            t.DELTA_R,
                            ctx_.siteMode ? QStringLiteral("<a xlink:href=\"../person/person_%d.html\" xlink:title=\"%s\">")
                                          : QStringLiteral("<a xlink:href=\"PERS_%d\" xlink:title=\"%s\">"),
                            text::escapeXmlAttr(GetUIString(ctx_.siteMode ? LocRes::sOpenPersCard : LocRes::sOpenMenu)),
                            TextMeasure(cardFont, FontWeightWord(t.CARD_FONT_STYLE) == QLatin1String("bold"),
                                        FontStyleWord(t.CARD_FONT_STYLE) == QLatin1String("italic")),
                            double(t.CARD_FONT_SIZE),
                            double(t.CARD_FONT_SIZE - 2),
                            double(t.CARD_FONT_SIZE - 2)};
    // Built after layOutCanvas so that the indexes match the rows that are really drawn.
    QHash<int, size_t> byNode;
    for (size_t i = 0; i < dxMemData.size(); ++i)
        byNode.insert(dxMemData[i].NODE_ID, i);
    QStringList defs;
    for (const FanNode& row : dxMemData) {
        if (row.LEVEL <= 1) {
            writeRoot(row, style);
            continue;
        }
        // For a circle type outside 0 to 2 only the root is drawn.
        if (t.CIRCLE_TYPE < 0 || t.CIRCLE_TYPE > 2)
            continue;
        // Type 0 alone draws sectors without a person; the other types leave a gap there.
        if (t.CIRCLE_TYPE != 0 && !row.hasPerson())
            continue;
        // writeSector returns true only for a sector with a person, so no connector leads to an
        // empty place.
        if (writeSector(row, style, defs) && style.cellular)
            writeConnectors(row, byNode);
    }
    finishPage(defs, defsAfter);
}

void FanChart::layOutCanvas()
{
    const TemplateRow& t = templ_;
    TTabData& tab = *ctx_.tab;
    TBackData& back = tab.Back;
    const int W1 = t.WIDTH_1, W2 = t.WIDTH_2;
    TitleHeight =
        GetTitleHeight(ctx_.siteMode, t.SHOW_TITLE, t.TITLE_FONT_SIZE, static_cast<int>(TitleLines.size()));
    // The margin counts twice in the height: a TitleMargin 5 above kTitleMargin adds 10. Without a
    // title the height stays 0.
    if (TitleHeight > 0)
        TitleHeight += 2 * (TitleMargin - kTitleMargin);

    // Levels and canvas: an outermost level without a person is not drawn.
    int n = 1;
    for (const FanNode& r : dxMemData)
        n = std::max(n, r.LEVEL);
    // Dropping one level is enough, because AddFanGeneration stops after its first empty ring. The
    // root's level is kept in any case. The dropped rows are the last in the table, so the
    // remaining ones keep their indexes.
    if (n > 1 && std::none_of(dxMemData.begin(), dxMemData.end(),
                              [n](const FanNode& r) { return r.LEVEL == n && r.hasPerson(); })) {
        dxMemData.erase(std::remove_if(dxMemData.begin(), dxMemData.end(),
                                       [n](const FanNode& r) { return r.LEVEL == n; }),
                        dxMemData.end());
        --n;
    }
    // The side is twice the outer radius: up to four levels WIDTH_1 thick, the rest WIDTH_2, plus
    // the margin DELTA. With DELTA 10, widths 100 and 150 and 6 levels it is 2 * (10 + 400 + 300)
    // = 1420. The sum is made in 64 bits, so large template values do not overflow before the
    // clamp.
    const qint64 side = n <= 4 ? 2 * (qint64(t.DELTA) + qint64(n) * W1)
                               : 2 * (qint64(t.DELTA) + 4 * qint64(W1) + qint64(n - 4) * W2);
    tab.CanvasWidth = tab.CanvasHeight = static_cast<int>(std::clamp<qint64>(side, 0, 1 << 28));
    if (!ctx_.siteMode && !TitleLines.isEmpty()) {
        // A first title line wider than the fan widens the canvas; as the chart width is taken
        // afterwards, the fan stays centred beneath it.
        const double w = EstimateTextWidth(t.TITLE_FONT_SIZE, TitleLines.first());
        if (tab.CanvasWidth < w)
            tab.CanvasWidth = static_cast<int>(std::nearbyint(w));
    }
    // The chart size is taken before the title height is added, so it measures the drawing alone
    // while the canvas includes the title.
    tab.ChartWidth = tab.CanvasWidth;
    tab.ChartHeight = tab.CanvasHeight;
    tab.CanvasHeight += TitleHeight;
    if (back.Enabled && back.ImageStyle == 1) {
        back.ChartW = tab.ChartWidth;
        back.ChartH = tab.ChartHeight;
    }
    geometry.cx = tab.ChartWidth / 2;
    // The title lies above the fan, so the centre moves down by its whole height.
    geometry.cy = tab.ChartHeight / 2 + TitleHeight;
    geometry.width1 = W1;
    geometry.width2 = W2;
}

// Writes everything up to the opening of the drawing's group and returns the index of the last
// line of the style block, behind which finishPage puts the text paths.
int FanChart::writePageHead()
{
    const TemplateRow& t = templ_;
    TTabData& tab = *ctx_.tab;
    TBackData& back = tab.Back;
    QStringList& L = PageLines;
    L << QStringLiteral("<!DOCTYPE html> ") << QStringLiteral("<html> ") << QStringLiteral("<head> ")
      << QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge; charset=utf-8\"> ")
      << QStringLiteral("<title>Kinloom</title> ") << QStringLiteral("<style> ");

    // Page background.
    const bool pictureExists = back.Enabled && !back.ImageFile.isEmpty() && QFile::exists(back.ImageFile);
    const QString pictureRef = pictureExists ? BackgroundPictureRef(back.ImageFile) : QString();
    QString visibility;
    // The image element is written in every case, but hidden when the background is off or an
    // existing picture has ImageStyle 0; the offsets are then reset as well.
    if (!back.Enabled || (pictureExists && back.ImageStyle == 0)) {
        back.XG = back.YG = 0;
        visibility = QStringLiteral("visibility=\"hidden\"");
    }
    L << BackgroundRules(back.Enabled, pictureExists, back.ImageStyle == 0, pictureRef, t.BGR_TYPE, t.BGR_TYPE1_COLOR);
    L << QStringLiteral("html, body {margin: 0px; padding: 0px; width: 100%; height: 100%; border: 0; outline: 0; } ")
      << QStringLiteral("svg {overflow: hidden} ") << QStringLiteral("a {} ") << QStringLiteral("</style> ");
    L << QStringLiteral("<script type=\"text/javascript\">")
      << QStringLiteral("function setScale(mW, mH) { var se = document.getElementById(\"svg2\"); if (se != null) "
                        "{ se.setAttribute(\"width\", mW);\tse.setAttribute(\"height\", mH); } }")
      << QStringLiteral("</script>") << QStringLiteral("</head>  ") << QStringLiteral("<body>")
      << QStringLiteral("<span class=\"center\">");

    // The svg takes the canvas size without a background, the chart size plus the title for
    // ImageStyle 0, and the background's own size for the other styles.
    int drawW = tab.CanvasWidth, drawH = tab.CanvasHeight;
    if (back.Enabled && back.ImageStyle == 0) {
        drawW = back.ChartW;
        drawH = back.ChartH + TitleHeight;
    } else if (back.Enabled) {
        drawW = back.WidthB;
        drawH = back.HeightB;
    }
    tab.SizeLineIndex = AppendSvgStart(L, QString(), QSize(drawW, drawH), tab.Scale, ctx_.wholeChart, ctx_.browserSize,
                                       QStringLiteral("preserve-AspectRatio=\"none\" id=\"svg2\" version=\"1.1\">"));
    writeStyles();
    // Must directly follow writeStyles, whose last line is the empty one that this index names.
    const int defsAfter = static_cast<int>(L.size()) - 1;

    L << QStringLiteral("<g id=\"back_img\" transform=\"translate(0,0) scale(1)\"> ")
      << fmt(QStringLiteral("\t<image id=\"img_elm\" xlink:href=\"%s\" x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" "
                            "preserveAspectRatio=\"none\" %s/> "),
             {pictureRef, num(back.WidthB), num(back.HeightB), visibility})
      << QStringLiteral("</g> ");
    // The title is centred on the background's width for ImageStyle 1 and on the canvas otherwise.
    // A site page gets no title here.
    if (t.SHOW_TITLE && !ctx_.siteMode && !TitleLines.isEmpty())
        L << fmt(QStringLiteral("<text text-anchor=\"middle\" x=\"%d\" y=\"%d\" class=\"textTitle\">%s</text>"),
                 {num((back.Enabled && back.ImageStyle == 1 ? back.WidthB : tab.CanvasWidth) / 2),
                  num(t.TITLE_FONT_SIZE + TitleMargin), text::escapeHtml(TitleLines.first())});
    // ScaleG is a percentage, so 50 gives scale 0.5. The fan's centre already includes the title
    // height, which is why the vertical shift takes it off.
    if (back.Enabled && back.ImageStyle == 1)
        L << fmt(QStringLiteral("<g id=\"areaRect\" transform=\"translate(%d,%d) scale(%s)\"> "),
                 {num(back.XG - tab.ShiftLeft), num(back.YG - TitleHeight), f(back.ScaleG / 100.0)});
    else
        L << QStringLiteral("<g id=\"areaRect\" transform=\"translate(0,0)\">");
    return defsAfter;
}

void FanChart::writeStyles()
{
    const TemplateRow& t = templ_;
    QStringList& L = PageLines;
    L << QStringLiteral("<title>Kinloom</title> ") << QStringLiteral("<desc>Description Kinloom</desc> ")
      << QStringLiteral("<style type=\"text/css\"> ") << QStringLiteral("<![CDATA[ ");
    const QString textRule = QStringLiteral(".%s { fill: %s; font-family: %s; font-size: %spt; font-style: %s; "
                                            "font-weight: %s; text-anchor:middle;} ");
    const QString cardFont = CssFontName(t.CARD_FONT_NAME);
    const QString cardStyle = FontStyleWord(t.CARD_FONT_STYLE), cardWeight = FontWeightWord(t.CARD_FONT_STYLE);
    L << fmt(textRule, {QStringLiteral("textSection"), t.CARD_FONT_COLOR, cardFont, num(t.CARD_FONT_SIZE), cardStyle,
                        cardWeight});
    // This class and the next are two points smaller than textSection, matching smallPt and mainPt
    // in RenderFanChart; change them together, or unshrunk texts will be fitted at one size and
    // drawn at another.
    L << fmt(textRule, {QStringLiteral("textSectionSm"), t.CARD_FONT_COLOR, cardFont, num(t.CARD_FONT_SIZE - 2),
                        cardStyle, cardWeight});
    L << fmt(textRule, {QStringLiteral("textSectionMain"), t.CARD_FONT_COLOR, cardFont, num(t.CARD_FONT_SIZE - 2),
                        cardStyle, cardWeight});
    L << fmt(textRule, {QStringLiteral("textTitle"), t.TITLE_FONT_COLOR, CssFontName(t.TITLE_FONT_NAME),
                        num(t.TITLE_FONT_SIZE), FontStyleWord(t.TITLE_FONT_STYLE), FontWeightWord(t.TITLE_FONT_STYLE)});
    L << QStringLiteral(".textFooter { fill: black; font-family: Arial; font-size: 10pt; font-style: normal; "
                        "font-weight: normal;}");
    L << fmt(QStringLiteral(".lineBetweenSection { fill:none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } "),
             {t.LINE_COLOR, num(t.LINE_THICK), DashPattern(t.LINE_TYPE, t.LINE_THICK)});
    // The rule sets no fill on purpose of effect: a style rule would override the fill attribute
    // that carries each row's own colour.
    L << fmt(QStringLiteral(".sectionM { stroke:%s; stroke-width:%d; stroke-dasharray:%s; } "),
             {t.FRAME_COLOR, num(t.FRAME_THICK), DashPattern(t.FRAME_STYLE, t.FRAME_THICK)});
    L << QStringLiteral("]]>") << QStringLiteral("</style>") << QString();
}

void FanChart::writeRoot(const FanNode& row, const SectorStyle& s)
{
    QStringList& L = PageLines;
    const int cx = geometry.cx, cy = geometry.cy;
    // The cellular type draws the circle DR smaller, leaving room for the connectors to the second
    // level.
    const int radius = s.cellular ? s.W1 - s.DR : s.W1;
    L << fmt(QStringLiteral("<circle cx=\"%d\" cy=\"%d\" r=\"%d\" class=\"sectionM\" fill=\"%s\" />"),
             {num(cx), num(cy), num(radius), text::escapeXmlAttr(row.COLOR)});
    int count = 0;
    QString lines[5];
    FanSectorText(row, count, lines[0], lines[1], lines[2], lines[3], lines[4]);
    // The link opens after the circle, so it encloses only the texts.
    L << fmt(s.link, {num(row.PERS_ID), s.linkTitle});
    const FanDates dates = FanDateTexts(row);
    // Empty lines are left out before fitting, so the remaining ones are placed without gaps.
    std::vector<FanTextLine> rootLines;
    for (int i = 0; i < 5; ++i)
        if (!lines[i].isEmpty())
            rootLines.push_back(FanTextLine{lines[i], s.mainPt, isDate(dates, lines[i]), 0});
    for (const FanTextLine& line : fitFanRootLines(s.measure, rootLines, cy, radius))
        L << fmt(QStringLiteral("<text text-anchor=\"middle\" x=\"%d\" y=\"%s\" class=\"textSectionMain\"%s>%s</text>"),
                 {num(cx), f(line.y), sizeStyle(line, s.mainPt), text::escapeHtml(line.text)});
    L << QStringLiteral("</a>");
}

// Writes one sector: its shape, then its texts inside the person's link. Each text runs along a
// path that is added to defs under the id myPath_node_line, and the text refers to it by that id.
// Returns whether the sector has a person.
bool FanChart::writeSector(const FanNode& row, const SectorStyle& s, QStringList& defs)
{
    QStringList& L = PageLines;
    const int inset = s.cellular ? s.DR : 0;
    int count = 0;
    QString lines[5];
    FanSectorText(row, count, lines[0], lines[1], lines[2], lines[3], lines[4]);
    // The lines as the sector holds them: a level-4 sector's split dates
    // go on its third line in the smaller size.
    std::vector<FanTextLine> fitted;
    if (row.hasPerson() && count >= 1 && count <= 3) {
        const FanDates dates = FanDateTexts(row);
        for (int k = 1; k <= count; ++k) {
            // From level 4 on, a fourth text joins the third on one small line: "1850" and "1900"
            // become "1850 - 1900".
            const bool small = k == 3 && row.LEVEL >= 4 && !lines[3].isEmpty();
            const QString text = small ? lines[2] + QStringLiteral(" - ") + lines[3] : lines[k - 1];
            fitted.push_back(FanTextLine{text, small ? s.smallPt : s.sectionPt, small || isDate(dates, text), 0});
        }
        // Fitting may change the number of lines as well as their sizes, so the code below counts
        // the result and no longer uses count.
        fitted = fitFanSectorLines(s.measure, geometry, inset, row.LEVEL, row.ANGLE_START, row.ANGLE_END,
                                   std::move(fitted));
    }
    QString sector, paths[4];
    const int written = static_cast<int>(fitted.size());
    // FanSectorPath supplies at most three text paths. For more lines it is asked for none, and
    // the branch below makes all four.
    FanSectorPath(geometry, inset, row.NODE_ID, row.LEVEL, row.ANGLE_START, row.ANGLE_END,
                  row.COLOR.isEmpty() ? QStringLiteral("none") : text::escapeXmlAttr(row.COLOR),
                  written <= 3 ? written : 0, sector, paths[0], paths[1], paths[2]);
    if (written > 3) {
        // Dates over two lines: four lines share the sector.
        const double ri = geometry.ringStart(row.LEVEL) + inset;
        const double ro = geometry.ringEnd(row.LEVEL) - inset;
        // An inner radius under 200 gets paths along the arc, a larger one paths along the radius.
        // The bound of 4 is the size of the paths array.
        for (int k = 1; k <= written && k <= 4; ++k)
            paths[k - 1] = ri < 200 ? FanArcTextPath(geometry, row.NODE_ID, k, written, ri, ro, row.ANGLE_START,
                                                     row.ANGLE_END)
                                    : FanRadialTextPath(geometry, row.NODE_ID, k, written, ri, ro, row.ANGLE_START,
                                                        row.ANGLE_END);
    }
    L << sector;
    if (!row.hasPerson())
        return false;
    L << fmt(s.link, {num(row.PERS_ID), s.linkTitle});
    for (int k = 1; k <= 4; ++k) {
        // An empty path means there is no such line. This test also guards the index into fitted
        // below, which relies on paths beyond the fitted lines being empty.
        if (paths[k - 1].isEmpty())
            continue;
        defs << paths[k - 1];
        const FanTextLine& line = fitted[static_cast<size_t>(k - 1)];
        const bool small = k == 3 && row.LEVEL >= 4 && !lines[3].isEmpty();
        // The class and the size given to sizeStyle must be chosen by the same flag, or a size
        // that differs from the class's rule would go unwritten.
        L << fmt(QStringLiteral("<text class=\"%s\"%s> <textPath xlink:href=\"#myPath_%d_%d\" startOffset=\"%s\">%s</textPath> </text>"),
                 {small ? QStringLiteral("textSectionSm") : QStringLiteral("textSection"),
                  sizeStyle(line, small ? s.smallPt : s.sectionPt), num(row.NODE_ID), num(k), QStringLiteral("50%"),
                  text::escapeHtml(line.text)});
    }
    L << QStringLiteral("</a>");
    return true;
}

// Joins a sector to the child's sector one ring further in, for the cellular type. The line has
// three parts: a stub from each sector to the middle of the gap, and an arc between the stubs.
void FanChart::writeConnectors(const FanNode& row, const QHash<int, size_t>& byNode)
{
    QStringList& L = PageLines;
    const int cx = geometry.cx, cy = geometry.cy;
    const int W1 = templ_.WIDTH_1, DR = templ_.DELTA_R;
    // Connectors from the person's ring to the child's.
    if (row.LEVEL == 2) {
        // The father's half lies above the centre and svg y grows downward, hence -1. With cy 500,
        // WIDTH_1 100 and DELTA_R 10 his line runs from y 410 to y 390.
        const int dir = row.SEX == QLatin1String("M") ? -1 : 1;
        L << fmt(QStringLiteral("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"lineBetweenSection\" />"),
                 {num(cx), num(cy + dir * (W1 - DR)), num(cx), num(cy + dir * (W1 + DR))});
        return;
    }
    const auto parent = byNode.constFind(row.PARENT_ID);
    if (parent == byNode.constEnd())
        return;
    // PARENT_ID names the row nearer the root, which is the child of the person in this row.
    const FanNode& child = dxMemData[*parent];
    const double b = geometry.ringStart(row.LEVEL);
    // Both stubs leave from the middle of their sectors: th is the person's middle angle and tp
    // the child's, in radians.
    const double th = (row.ANGLE_START + (row.ANGLE_END - row.ANGLE_START) / 2) * kRad;
    const double tp = (child.ANGLE_START + (child.ANGLE_END - child.ANGLE_START) / 2) * kRad;
    const QString line = QStringLiteral("<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" class=\"lineBetweenSection\" />");
    // Angles run counterclockwise from the right, so the sine is subtracted to turn them into svg
    // coordinates.
    L << fmt(line, {f(cx + (b + DR) * std::cos(th)), f(cy - (b + DR) * std::sin(th)), f(cx + b * std::cos(th)),
                    f(cy - b * std::sin(th))});
    L << fmt(line, {f(cx + (b - DR) * std::cos(tp)), f(cy - (b - DR) * std::sin(tp)), f(cx + b * std::cos(tp)),
                    f(cy - b * std::sin(tp))});
    // The arc's end is relative to its start. A father's middle angle is smaller than the child's,
    // 45 against 90 for example, so his arc runs counterclockwise with sweep flag 0, and a
    // mother's the other way with 1. It spans 45 degrees at most, so the large-arc flag stays 0.
    L << fmt(QStringLiteral("<path d=\"M%s,%s a%s,%s 0 0,%d %s,%s\" class=\"lineBetweenSection\" />"),
             {f(cx + b * std::cos(th)), f(cy - b * std::sin(th)), f(b), f(b), num(row.SEX == QLatin1String("M") ? 0 : 1),
              f(b * std::cos(tp) - b * std::cos(th)), f(b * std::sin(th) - b * std::sin(tp))});
}

// Closes the page, inserts the collected text paths and, outside site mode, saves the file. The
// caller's defs list is changed by the wrapping tags.
void FanChart::finishPage(QStringList& defs, int defsAfter)
{
    TTabData& tab = *ctx_.tab;
    QStringList& L = PageLines;
    L << QStringLiteral("   </g>") << QStringLiteral("</svg>") << QStringLiteral("</span>") << QStringLiteral("</body>")
      << QStringLiteral("</html>");
    if (!defs.isEmpty()) {
        defs.prepend(QStringLiteral("<defs>"));
        defs.append(QStringLiteral("</defs>"));
        // Inserting at a rising index keeps the paths in order between their opening and closing
        // tags.
        for (qsizetype i = 0; i < defs.size(); ++i)
            L.insert(defsAfter + 1 + i, defs.at(i));
        // The stored index of the svg size line has to move along if that line lies behind the
        // inserted block.
        if (tab.SizeLineIndex > defsAfter)
            tab.SizeLineIndex += static_cast<int>(defs.size());
    }

    // In site mode, or without a folder, the page remains only in PageLines.
    if (ctx_.siteMode || tab.Folder.isEmpty())
        return;
    // mkpath also succeeds when the folder already exists, so writing the page again is no error.
    if (!QDir().mkpath(tab.Folder))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(tab.Folder)));
    writePageFile(PagePath, L);
}

} // namespace kl::charts
