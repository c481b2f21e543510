// The butterfly chart's page: the head and style sheet, the card shapes and
// groups, the level bands, the cards of the couple, the ancestors and the
// children, and the connectors between them.
#include "charts/engine/butterfly/ButterflyPage.h"

#include "charts/engine/butterfly/ButterflyChart.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/engine/SvgHelpers.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "platform/core/Error.h"
#include "platform/text/Escape.h"
#include "platform/text/Numbers.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kl::charts {

namespace {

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

// The card shape of a sex: a person of neither sex takes the man's.
QString shapeSex(const QString& sex)
{
    return sex == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("M");
}

// The photo insets of a card: the frame picture's, scaled to the card, or
// half the drawn frame's thickness.
void cardInsets(const TemplateRow& t, double W, double H, double& ix, double& iy)
{
    if (t.framePicture()) {
        ix = double(t.OFFSET_PHOTO_X) * W / t.SOUR_W;
        iy = double(t.OFFSET_PHOTO_Y) * H / t.SOUR_H;
    } else {
        ix = iy = t.CARD_FRM1_THICK / 2;
    }
}

// The photo size of a card. Beside the text a child's photo fills the card's
// height; the couple's and ancestors' photos take at most 45% of its width.
void photoSize(const TemplateRow& t, double W, double H, double ix, double iy, bool child, double& pw, double& ph)
{
    if ((t.LAYOUT_FOTO == 0 || t.LAYOUT_FOTO == 2) && child) {
        ph = H - 2 * iy;
        pw = ph * 3 / 4;
    } else if (t.LAYOUT_FOTO == 0 || t.LAYOUT_FOTO == 2) {
        pw = 0.45 * (W - 2 * ix);
        ph = pw * 4 / 3;
        if (H < pw || H - 2 * iy < ph) {
            ph = H - 2 * iy;
            pw = ph * 3 / 4;
        }
    } else {
        ph = 0.6 * (H - 2 * iy);
        pw = ph * 3 / 4;
        if (W < pw) {
            pw = W - 2 * ix;
            ph = pw * 4 / 3;
        }
    }
}

} // namespace

// One card to write: its person, picture, photo place and text area.
struct ButterflyPage::CardBox {
    enum Kind { Person, Partner };
    const PersNode* person = nullptr;
    Kind kind = Person;
    QString clip;      // the clip number ("12", "7FA")
    int shape = 0;     // the shape number of the text block
    QString picture;   // the picture reference
    bool photo = false; // the picture is the person's own photo
    double px = 0, py = 0, pw = 0, ph = 0;
    double tx = 0, ty = 0, tw = 0, th = 0;
    bool favourite = false;
    double favX = 0, favY = 0;
    bool mourning = false;
    double bandX = 0, bandY = 0;
    int band = 0;
    qint64 clickX = 0, clickY = 0; // the card's corner
    bool keepGaps = false;
    QString frame; // a card that is a group of its own: its frame's shape ("rect_M_0")
    qint64 frameX = 0, frameY = 0;
};

QString ButterflyPage::uniqueId(const QString& base)
{
    // An id used before on this page (a person drawn twice, a family number
    // equal to a node number) takes the first free suffix.
    // Each base remembers the last suffix it took, so that a base used for
    // every card (a photo's clip shape) costs no search over the ones before.
    int& k = idSuffix_[base];
    QString id = k == 0 ? base : base + QLatin1Char('_') + QString::number(k);
    while (ids_.contains(id)) {
        k = std::max(k, 1) + 1;
        id = base + QLatin1Char('_') + QString::number(k);
    }
    ids_.insert(id);
    return id;
}

ButterflyPage::ButterflyPage(ButterflyChart& chart, ChartContext& ctx)
    : chart_(chart), ctx_(ctx), PageLines(chart.PageLines), dxNodesT5(chart.dxNodesT5), dxFamsT5(chart.dxFamsT5),
      dxChildsT5(chart.dxChildsT5)
{
}

void ButterflyPage::checkCancel() const
{
    if (ctx_.checkCancel)
        ctx_.checkCancel();
}

void ButterflyPage::write(int templId)
{
    if (ctx_.master && ctx_.templ.TEMPL_ID != templId)
        ctx_.templ = TemplateRow::load(*ctx_.master, templId);
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    ids_.clear();
    idSuffix_.clear();
    photoIds_ = tab.Folder.isEmpty() ? QSet<int>() : personPhotoIds(tab.Folder);

    chart_.caption = t.windowCaption();
    chart_.TitleHeight =
        GetTitleHeight(ctx_.siteMode, t.SHOW_TITLE, t.TITLE_FONT_SIZE, static_cast<int>(chart_.TitleLines.size()));
    chart_.CardWidth = t.CARD_WIDTH;
    chart_.CardHeight = t.CARD_HEIGHT;
    chart_.PagePath = tab.Folder.isEmpty() ? QString() : QDir(tab.Folder).filePath(QStringLiteral("output_1.html"));

    PageLines.clear();
    writeHead();
    writeStyles();
    writeShapes();
    writeBands();

    size_t written = 0;
    for (ButterflyRow& r : dxNodesT5) {
        if ((++written & 255) == 0)
            checkCancel();
        RenderButterflyFamilyCard(r);
    }
    for (ButterflyRow& c : dxChildsT5)
        RenderButterflyCard(c);
    renderConnectors();
    PageLines << QStringLiteral("</g>") << QStringLiteral("</svg>") << QStringLiteral("</span>")
              << QStringLiteral("</body>") << QStringLiteral("</html>");
    fitCanvasToTitle();

    if (ctx_.siteMode || tab.Folder.isEmpty())
        return;
    if (!QDir().mkpath(tab.Folder))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(tab.Folder)));
    writePageFile(chart_.PagePath, PageLines);
}

void ButterflyPage::writeHead()
{
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    TBackData& back = tab.Back;
    QStringList& L = PageLines;
    L << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                        "\"http://www.w3.org/TR/html4/loose.dtd\"> ")
      << QStringLiteral("<html> ") << QStringLiteral("<head> ")
      << QStringLiteral("<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge; charset=utf-8\"> ")
      << QStringLiteral("<title>Kinloom</title> ") << QStringLiteral("<style> ");

    const bool pictureExists = back.Enabled && !back.ImageFile.isEmpty() && QFile::exists(back.ImageFile);
    const bool drawnIn = back.Enabled && back.ImageStyle != 0;
    pictureRef_.clear();
    visibility_.clear();
    if (back.Enabled && pictureExists) {
        pictureRef_ = BackgroundPictureRef(back.ImageFile);
        if (back.ImageStyle == 0) {
            visibility_ = QStringLiteral("visibility=\"hidden\"");
            back.XG = back.YG = 0;
        }
    } else if (!back.Enabled) {
        visibility_ = QStringLiteral("visibility=\"hidden\"");
        back.XG = back.YG = 0;
    }
    L << BackgroundRules(back.Enabled, pictureExists, back.ImageStyle == 0, pictureRef_, t.BGR_TYPE, t.BGR_TYPE1_COLOR);
    L << QStringLiteral("html, body {margin: 0px; padding: 0px; width: 100%; height: 100%; border: 0; outline: 0; } ")
      << QStringLiteral("svg {overflow: hidden} ") << QStringLiteral("a {} ") << QStringLiteral("</style> ")
      << QStringLiteral("<script type=\"text/javascript\">")
      << QStringLiteral("function setScale(mW, mH) { var se = document.getElementById(\"svg2\"); if (se != null) "
                        "{ se.setAttribute(\"width\", mW);\tse.setAttribute(\"height\", mH); } }")
      << QStringLiteral("</script>") << QStringLiteral("</head>  ") << QStringLiteral("<body>")
      << QStringLiteral("<span class=\"center\">");

    const int T = chart_.TitleHeight;
    QSize drawing(tab.CanvasWidth, tab.CanvasHeight + T);
    if (drawnIn)
        drawing = QSize(back.WidthB, back.HeightB);
    else if (back.Enabled)
        drawing = QSize(back.ChartW, back.ChartH + T);
    tab.SizeLineIndex = AppendSvgStart(L, QString(), drawing, tab.Scale, ctx_.wholeChart, ctx_.browserSize,
                                       QStringLiteral("preserve-AspectRatio=\"none\" id=\"svg2\" version=\"1.1\">"));
}

void ButterflyPage::writeStyles()
{
    const TemplateRow& t = ctx_.templ;
    QStringList& L = PageLines;
    L << QStringLiteral("<style type=\"text/css\"> ") << QStringLiteral("<![CDATA[ ");

    const QString even = t.bandFill(true), odd = t.bandFill(false);
    L << fmt(QStringLiteral(".rowGenEven { fill: %s; stroke:none; } \r\n.rowGenOdd { fill: %s; stroke:none; } "),
             {even, odd});
    const QString textRule =
        QStringLiteral(".%s { fill: %s; font-family: %s; font-size: %spt; font-style: %s; font-weight: %s;} ");
    const QString cardFont = CssFontName(t.CARD_FONT_NAME);
    const QString cardStyle = FontStyleWord(t.CARD_FONT_STYLE), cardWeight = FontWeightWord(t.CARD_FONT_STYLE);
    L << fmt(textRule, {QStringLiteral("textCard"), t.CARD_FONT_COLOR, cardFont, num(t.CARD_FONT_SIZE), cardStyle,
                        cardWeight});
    L << fmt(textRule, {QStringLiteral("textCardSmall"), t.CARD_FONT_COLOR, cardFont,
                        num(t.CARD_FONT_SIZE - 1 > 0 ? t.CARD_FONT_SIZE - 1 : t.CARD_FONT_SIZE), cardStyle, cardWeight});
    L << fmt(textRule, {QStringLiteral("textCardFav"), t.CARD_FONT_COLOR, cardFont, num(t.CARD_FONT_SIZE), cardStyle,
                        QStringLiteral("bold")});
    L << fmt(textRule, {QStringLiteral("textTitle"), t.TITLE_FONT_COLOR, CssFontName(t.TITLE_FONT_NAME),
                        num(t.TITLE_FONT_SIZE), FontStyleWord(t.TITLE_FONT_STYLE), FontWeightWord(t.TITLE_FONT_STYLE)});
    L << fmt(textRule, {QStringLiteral("textFooter"), QStringLiteral("black"), QStringLiteral("Arial"),
                        QStringLiteral("10"), QStringLiteral("normal"), QStringLiteral("normal")});
    L << fmt(textRule, {QStringLiteral("textStat"), QStringLiteral("black"), QStringLiteral("Arial"),
                        QStringLiteral("8"), QStringLiteral("normal"), QStringLiteral("normal")});
    const QString line1 = ColorToHtml(t.LINE1_COLOR);
    L << fmt(QStringLiteral(".lineTree { fill: none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } \r\n"
                            ".circleTree { fill:%s; stroke:%s; } "),
             {line1, num(t.LINE1_THICK), DashPattern(t.LINE1_TYPE, t.LINE1_THICK), line1, line1});
    const QString lineRule = QStringLiteral(".%s { fill: none; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } ");
    // An adopted child's line is drawn as in the other card charts.
    L << fmt(lineRule, {QStringLiteral("lineTreeAdop"), ColorToHtml(t.LINE1_COLOR_A), num(t.LINE1_THICK_A),
                        DashPattern(t.LINE1_TYPE_A, t.LINE1_THICK_A)});
    L << fmt(lineRule, {QStringLiteral("lineBeetwenPart"), ColorToHtml(t.LINE2_COLOR), num(t.LINE2_THICK),
                        DashPattern(t.LINE2_TYPE, t.LINE2_THICK)});
    L << fmt(lineRule, {QStringLiteral("lineBeetwenPartNoReg"), ColorToHtml(t.LINE3_COLOR), num(t.LINE3_THICK),
                        DashPattern(t.LINE3_TYPE, t.LINE3_THICK)});
    const bool frame = t.framePicture();
    if (frame)
        L << t.STYLE_CODE;
    const int d = frame ? 0 : t.CARD_FRM1_THICK;
    const QString fillM = t.cardFill(false), fillF = t.cardFill(true);
    const QString cardRule = QStringLiteral(".%s { fill: %s; stroke:%s; stroke-width:%d; stroke-dasharray:%s; } ");
    for (const auto& [cls, fill] : {std::pair{QStringLiteral("cardM"), fillM}, std::pair{QStringLiteral("cardF"), fillF}})
        L << fmt(cardRule, {cls, fill, ColorToHtml(t.CARD_FRM1_COLOR), num(d), DashPattern(t.CARD_FRM1_STYLE, d)});
    L << QStringLiteral(".stRectText {fill:none;stroke:none;stroke-linecap:round;stroke-linejoin:round;stroke-width:0.75}")
      << QStringLiteral(".stRectText2 {fill:none; stroke:red; stroke-width:2; stroke-dasharray:none;}")
      << QStringLiteral(".stRectCard { fill:none; cursor:pointer; pointer-events: visible; display:none}")
      << QStringLiteral("tspan { text-anchor:middle; dominant-baseline: middle; } ") << QStringLiteral("]]>")
      << QStringLiteral(" </style>");
}

void ButterflyPage::writeShapes()
{
    const TemplateRow& t = ctx_.templ;
    QStringList& L = PageLines;
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT;
    const QString shadowOffset = num(t.SHADOW_OFFSET);
    L << QStringLiteral("<defs> ");
    L << QStringLiteral("<filter id=\"f3\" x=\"0\" y=\"0\" width=\"200%\" height=\"200%\"> \r\n"
                        "   <feOffset result=\"offOut\" in=\"SourceAlpha\" dx=\"%1\" dy=\"%1\" /> \r\n"
                        "   <feGaussianBlur result=\"blurOut\" in=\"offOut\" stdDeviation=\"10\" /> \r\n"
                        "   <feBlend in=\"SourceGraphic\" in2=\"blurOut\" mode=\"normal\" /> \r\n</filter>")
             .arg(shadowOffset);
    ids_.insert(QStringLiteral("f3"));
    const QString shadow = t.SHADOW_SHOW == 0 ? QStringLiteral("filter=\"url(#f3)\"") : QString();
    if (t.framePicture()) {
        L << t.SVG_CODE;
        auto whole = [](double v) { return num(text::roundHalfEven(v)); };
        const QString ix = whole(t.OFFSET_INRECT_X), iy = whole(t.OFFSET_INRECT_Y);
        const QString iw = whole(t.INRECT_W), ih = whole(t.INRECT_H), op = num(t.CARD_OPACITY);
        L << fmt(QStringLiteral("<symbol id=\"%s\"> \r\n    <rect class=\"cardM\" x=\"%d\" y=\"%d\" width=\"%d\" "
                                "height=\"%d\" fill-opacity=\"%d%%\"/> \r\n    <use xlink:href=\"#frame_graph\" x=\"0\" "
                                "y=\"0\" /> \r\n</symbol> \r\n<symbol id=\"%s\"> \r\n   <rect class=\"cardF\" x=\"%d\" "
                                "y=\"%d\" width=\"%d\" height=\"%d\" fill-opacity=\"%d%%\"/> \r\n   <use "
                                "xlink:href=\"#frame_graph\" x=\"0\" y=\"0\" />  \r\n</symbol>"),
                 {uniqueId(QStringLiteral("frame_M")), ix, iy, iw, ih, op, uniqueId(QStringLiteral("frame_F")), ix, iy,
                  iw, ih, op});
        QString transform;
        GetScaleTransform(t.SOUR_W, t.SOUR_H, W, transform, H);
        for (const char* k : {"M", "F"})
            L << fmt(QStringLiteral("<g id=\"%s\"> \r\n   <use xlink:href=\"#frame_%s\" transform=%s %s />  \r\n</g>"),
                     {uniqueId(QStringLiteral("rect_") + QLatin1String(k)), QString::fromLatin1(k), transform, shadow});
    } else {
        for (const char* k : {"M", "F"}) {
            const QString s = QString::fromLatin1(k);
            const QString radius = t.CARD_FRM1_FORM == 1
                                       ? fmt(QStringLiteral("rx=\"%d\" ry=\"%d\" "),
                                             {num(t.CARD_FRM1_RADIUS), num(t.CARD_FRM1_RADIUS)})
                                       : QString();
            L << fmt(QStringLiteral("<g id=\"%s\" transform=\"scale(1)\"> \r\n   <rect x=\"0\"  y=\"0\" width=\"%d\" "
                                    "height=\"%d\" %sid=\"%s\" class=\"card%s\" %s fill-opacity=\"%d%%\"/>  \r\n</g> "),
                     {uniqueId(QStringLiteral("rect_") + s), num(W), num(H), radius, uniqueId(QStringLiteral("rectM")), s,
                      shadow, num(t.CARD_OPACITY)});
        }
    }
    int most = 0;
    for (const ButterflyRow& r : dxNodesT5)
        most = std::max(most, r.COUNT_PARTNER);
    for (int k = 0; k <= most; ++k)
        L << ButterflyGroupDefs(k);
    L << QStringLiteral("</defs> ");
}

void ButterflyPage::writeBands()
{
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    const TBackData& back = tab.Back;
    QStringList& L = PageLines;
    const int T = chart_.TitleHeight;
    const int S = t.CARD_WIDTH + t.LEVEL_OFFSET;
    const QString band = QStringLiteral("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" class=\"%s\" /> ");
    L << fmt(QStringLiteral("<rect x=\"0\" y=\"%d\" width=\"%d\" height=\"%d\" class=\"%s\" /> "),
             {num(0), num(tab.CanvasWidth), num(T), QStringLiteral("rowGenEven")});
    int bandNo = 0;
    auto addBand = [&](qint64 x, qint64 width) {
        L << fmt(band, {num(x), num(T), num(width), num(tab.CanvasHeight - T),
                        bandNo++ % 2 == 0 ? QStringLiteral("rowGenOdd") : QStringLiteral("rowGenEven")});
    };
    // The level bands hold the drawing's own height: the canvas does not count the title yet.
    for (int i = 0; i < tab.MaxLevelM; ++i)
        addBand(qint64(i) * S, S);
    addBand(qint64(tab.MaxLevelM) * S, tab.CenterWidth);
    for (int i = 0; i < tab.MaxLevelF; ++i)
        addBand(tab.CenterWidth + qint64(S) * (tab.MaxLevelM + i), S);

    L << QStringLiteral("<g id=\"back_img\" transform=\"translate(0,0) scale(1)\"> ")
      << fmt(QStringLiteral("\t<image id=\"img_elm\" xlink:href=\"%s\" x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" "
                            "preserveAspectRatio=\"none\" %s/> "),
             {pictureRef_, num(back.WidthB), num(back.HeightB), visibility_})
      << QStringLiteral("</g> ");
    ids_.insert(QStringLiteral("svg2"));
    ids_.insert(QStringLiteral("back_img"));
    ids_.insert(QStringLiteral("img_elm"));
    ids_.insert(QStringLiteral("areaRect"));

    const bool styleOne = back.Enabled && back.ImageStyle == 1;
    if (!ctx_.siteMode && t.SHOW_TITLE) {
        const int x = (styleOne ? back.WidthB : tab.CanvasWidth) / 2;
        for (int i = 0; i < chart_.TitleLines.size(); ++i)
            L << fmt(QStringLiteral("<text text-anchor=\"middle\" x=\"%d\" y=\"%d\" class=\"textTitle\">%s</text>"),
                     {num(x), num(t.TITLE_FONT_SIZE * (i + 1) + kTitleMargin + 4 * i),
                      text::escapeHtml(chart_.TitleLines.at(i))});
    }
    if (styleOne)
        L << fmt(QStringLiteral("<g id=\"areaRect\" transform=\"translate(%d,%d) scale(%s)\"> "),
                 {num(back.XG - tab.ShiftLeft), num(back.YG), f(back.ScaleG / 100.0)});
    else
        L << fmt(QStringLiteral("<g id=\"areaRect\" transform=\"translate(0,%d)\">"), {num(T)});
}

void ButterflyPage::fitCanvasToTitle()
{
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    const TBackData& back = tab.Back;
    if (back.Enabled && back.ImageStyle == 1)
        return;
    const int T = chart_.TitleHeight;
    double widest = 0;
    for (const QString& line : std::as_const(chart_.TitleLines))
        widest = std::max(widest, EstimateTextWidth(t.TITLE_FONT_SIZE, line));
    if (tab.CanvasWidth < widest && !ctx_.siteMode && t.SHOW_TITLE) {
        tab.CanvasWidth = static_cast<int>(text::roundHalfEven(widest));
        PageLines[tab.SizeLineIndex] =
            QStringLiteral("width=\"%1\" height=\"%2\" ").arg(tab.CanvasWidth).arg(tab.CanvasHeight + T);
    }
    tab.CanvasHeight += T;
}

QString ButterflyPage::ButterflyGroupDefs(int k)
{
    const TemplateRow& t = ctx_.templ;
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT, c = t.CARD_WIDTH + t.CARD_OFFSET;
    const bool frame = t.framePicture();
    QStringList out;
    auto open = [&](const QString& sex, int count) {
        out << fmt(QStringLiteral("<g id=\"%s\" transform=\"scale(1)\"> "),
                   {uniqueId(QStringLiteral("rect_%1_%2").arg(sex).arg(count))});
    };
    if (k == 0) {
        for (const char* s : {"M", "F"}) {
            open(QString::fromLatin1(s), 0);
            out << fmt(QStringLiteral("  <use xlink:href=\"#rect_%s\" x=\"%d\" y=\"0\" />  "),
                       {QString::fromLatin1(s), num(c / 2)})
                << QStringLiteral("</g> ");
        }
    } else if (k == 1) {
        for (const char* s : {"M", "F"}) {
            open(QString::fromLatin1(s), 1);
            out << QStringLiteral("   <use xlink:href=\"#rect_M\" x=\"0\"  y=\"0\" />  ")
                << fmt(QStringLiteral("   <use xlink:href=\"#rect_F\" x=\"%d\" y=\"0\" />  "), {num(c)});
            if (*s == 'F') {
                const int x1 = frame ? W - t.OFFSET_LINE_X - 1 : W, x2 = frame ? c + t.OFFSET_LINE_X - 1 : c;
                out << fmt(QStringLiteral("   <line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"lineBeetwenPart\" />  "),
                           {num(x1), num(H / 2), num(x2), num(H / 2)});
            }
            out << QStringLiteral("</g> ");
        }
    } else {
        // The root's card and a whole card for every partner, one below
        // another in the partners' column.
        const int wide = W + ButterflyChart::coupleGap(t.CARD_OFFSET, k), step = ButterflyChart::partnerStep(H);
        for (const char* s : {"M", "F"}) {
            const bool man = *s == 'M';
            open(QString::fromLatin1(s), k);
            out << fmt(QStringLiteral("   <use xlink:href=\"#rect_%s\" x=\"%d\" y=\"0\" /> "),
                       {QString::fromLatin1(s), num(man ? 0 : wide)});
            for (int i = 0; i < k; ++i)
                out << fmt(QStringLiteral("   <use xlink:href=\"#rect_%s\" x=\"%d\" y=\"%d\" />  "),
                           {man ? QStringLiteral("F") : QStringLiteral("M"), num(man ? wide : 0), num(i * step)});
            out << QStringLiteral("</g> ");
        }
    }
    return out.join(QStringLiteral("\r\n"));
}

int ButterflyPage::writeCard(CardBox b)
{
    const TemplateRow& t = ctx_.templ;
    QStringList& L = PageLines;
    const PersNode& n = *b.person;
    const QString sid = num(n.PERS_ID);
    // A card drawn at its corner, in a group that moves it into place, is
    // the same markup as every card of its kind but for its person and
    // texts; its ids take its person's number, which its group names too.
    const bool atOrigin = ctx_.cardsAtOrigin;
    int frameLine = -1;
    if (atOrigin) {
        const qint64 x = b.clickX, y = b.clickY;
        L << fmt(QStringLiteral("<g class=\"g_node\" id=\"N%d\" transform=\"translate(%d %d)\">"), {sid, num(x), num(y)});
        b.px -= x, b.tx -= x, b.favX -= x, b.bandX -= x, b.clickX = 0, b.frameX -= x;
        b.py -= y, b.ty -= y, b.favY -= y, b.bandY -= y, b.clickY = 0, b.frameY -= y;
        b.clip = sid;
        b.shape = n.PERS_ID;
        if (!b.frame.isEmpty()) {
            L << fmt(QStringLiteral(" <use xlink:href=\"#%s\" x=\"%d\" y=\"%d\" />"), {b.frame, num(b.frameX), num(b.frameY)});
            frameLine = static_cast<int>(L.size()) - 1;
        }
    }
    // The clip shape's own id is named by nothing: a card at its corner has none.
    const auto shapeId = [&] { return atOrigin ? QString() : QStringLiteral(" id=\"%1\"").arg(uniqueId(QStringLiteral("_S_"))); };
    if (b.favourite)
        L << fmt(QStringLiteral("\t<image xlink:href=\"images\\favorite.png\" x=\"%s\" y=\"%s\" width=\"16\" height=\"16\" "
                                "preserveAspectRatio=\"xMidYMid meet\"><title>%s</title></image>"),
                 {f(b.favX), f(b.favY), text::escapeHtml(GetUIString(LocRes::sFavorite))});
    if (t.SHOW_FOTO == 0 || (t.SHOW_FOTO == 1 && b.photo)) {
        const bool one = t.SHOW_FOTO == 1;
        const bool partner = b.kind != CardBox::Person;
        const QString clipId = uniqueId((partner ? QStringLiteral("test_cpF") : QStringLiteral("test_cp")) + b.clip);
        const QString image =
            QStringLiteral("<g transform=\"translate(%1,%2)\">%3<image clip-path=\"url(#%4)\" xlink:href=\"%5\" x=\"0\" "
                           "y=\"0\" width=\"%6\" height=\"%7\" preserveAspectRatio=\"xMidYMid meet\"/> ")
                .arg(f(b.px), f(b.py), b.kind == CardBox::Person && !one ? QString() : QStringLiteral(" "), clipId,
                     b.picture, f(b.pw), f(b.ph));
        L << image;
        L << ((b.kind == CardBox::Person && one) ? QStringLiteral("   <defs>") : QStringLiteral(" <defs>"));
        L << ((b.kind == CardBox::Partner && one) ? QStringLiteral("  <clipPath id=\"%1\"> ")
                                                     : QStringLiteral(" <clipPath id=\"%1\"> "))
                 .arg(clipId);
        const double w = b.pw, h = b.ph;
        switch (t.FOTO_CLIP) {
        case 1:
            L << QStringLiteral(" <ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" "
                                "style=\"fill:none;stroke:black;stroke-width:2\" /> ")
                     .arg(f(w / 2), f(h / 2), f(w / 2), f(h / 2));
            break;
        case 2: {
            const double r = std::max(w, h) * 20 / 100 / 2;
            L << QStringLiteral(" <rect%1 x=\"0\" y=\"0\" rx=\"%2\" ry=\"%3\" width=\"%4\" height=\"%5\" "
                                "style=\"fill:none;stroke:black;stroke-width:1\"/>  ")
                     .arg(shapeId(), f(r), f(r), f(w), f(h));
            break;
        }
        case 3:
            L << QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" style=\"fill:none;stroke:black;stroke-width:1\" />")
                     .arg(f(w / 2), f(h / 2), f(std::min(w, h) / 2));
            break;
        default:
            L << QStringLiteral("%1<rect%2 x=\"0\" y=\"0\" ry=\"0\" width=\"%3\" height=\"%4\" "
                                "style=\"fill:none;stroke:black;stroke-width:1\"/>  ")
                     .arg(b.kind == CardBox::Partner && one ? QStringLiteral("  ") : QStringLiteral(" "), shapeId(),
                          f(w), f(h));
            break;
        }
        L << QStringLiteral(" </clipPath>") << QStringLiteral(" </defs> ") << QStringLiteral(" </g> ");
    }
    if (b.mourning) {
        const double x0 = b.bandX, y0 = b.bandY, q = b.band;
        L << QStringLiteral("<path d=\"M%1 %2 L%3 %4 L%5 %6 L%7 %8 L%9 %10 Z\" stroke=\"black\" />")
                 .arg(f(x0), f(y0 + q), f(x0), f(y0 + q + 10), f(x0 + q + 10), f(y0), f(x0 + q), f(y0))
                 .arg(f(x0), f(y0 + q));
    }
    L << fmt(QStringLiteral("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" class=\"stRectCard\" "
                            "onclick=\"nodeclick(%d)\"/>"),
             {num(b.clickX), num(b.clickY), num(t.CARD_WIDTH), num(t.CARD_HEIGHT), sid});
    if (b.kind != CardBox::Person)
        L << QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" class=\"stRectCard\"/>")
                 .arg(f(b.tx), f(b.ty), f(b.tw), f(b.th));
    L << fmt(QStringLiteral("<g id=\"%s\" v:mID=\"%d\" v:groupContext=\"shape\">"),
             {uniqueId(QStringLiteral("shape%1").arg(b.shape)), num(b.shape)});
    L << QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" class=\"stRectText\"/>")
             .arg(f(b.tx), f(b.ty), f(b.tw), f(b.th));
    if (ctx_.siteMode)
        L << fmt(QStringLiteral("<a xlink:href=\"../person/person_%d.html\" xlink:title=\"%s\">"),
                 {sid, text::escapeXmlAttr(GetUIString(LocRes::sOpenPersCard))});
    else
        L << fmt(QStringLiteral("<a xlink:href=\"PERS_%d\" xlink:title=\"%s\">"),
                 {sid, text::escapeXmlAttr(GetUIString(LocRes::sOpenMenu))});
    const QString clip = uniqueId(QStringLiteral("cliptxt") + sid);
    L << QStringLiteral("<clipPath id=\"%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"/></clipPath>")
             .arg(clip, f(b.tx), f(b.ty), f(b.tw), f(b.th));
    L << QStringLiteral(" <text class=\"textCard\" clip-path=\"url(#%1)\" text-anchor=\"\"><v:paragraph "
                        "v:horizAlign=\"1\"/><v:tabList/>")
             .arg(clip);
    L << cardTextLines(ctx_.cardFields, n, t.CARD_FONT_SIZE, b.tx, b.ty, b.tw, b.keepGaps);
    L << QStringLiteral("</text>") << QStringLiteral("</a>") << QStringLiteral("</g>");
    if (atOrigin)
        L << QStringLiteral("</g>");
    return frameLine;
}

namespace {

// Photo and text area of a card by the photo layout. The x values are
// absolute, the y values relative to the card's top.
struct Areas {
    double px = 0, py = 0, pw = 0, ph = 0, tx = 0, ty = 0, tw = 0, th = 0;
};

} // namespace

void ButterflyPage::renderPartnerLines(const ButterflyRow& row, qint64 gx, qint64 gy,
                                        const std::vector<const ButterflyFamily*>& sorted)
{
    const TemplateRow& t = ctx_.templ;
    QStringList& L = PageLines;
    const int n = static_cast<int>(sorted.size());
    const qint64 W = t.CARD_WIDTH, H = t.CARD_HEIGHT, O = ButterflyChart::coupleGap(t.CARD_OFFSET, n);
    const qint64 step = ButterflyChart::partnerStep(t.CARD_HEIGHT);
    const bool man = row.person.SEX != QLatin1String("F");
    auto lineClass = [](const ButterflyFamily& fam) {
        return fam.TYPE_FAM_ID == 2 ? QStringLiteral("lineBeetwenPartNoReg") : QStringLiteral("lineBeetwenPart");
    };
    // The first partner stands beside the root: a straight line between
    // their cards. Each further partner's line leaves the one above at the
    // trunk, near the root's side of the gap, and runs down and across to
    // the partner's card; the children's lines meet each family's line
    // between the trunk and the partner.
    qint64 x1 = gx + W, x2 = gx + W + O;
    if (t.framePicture()) {
        x1 -= t.OFFSET_LINE_X + 1;
        x2 += t.OFFSET_LINE_X - 1;
    }
    const qint64 q = O / (n + 1);
    const qint64 trunk = man ? gx + W + q / 2 : gx + W + O - q / 2;
    const qint64 edge = man ? x2 : x1;
    for (int j = 1; j <= n; ++j) {
        const qint64 y = gy + (j - 1) * step + H / 2;
        if (j == 1)
            L << fmt(QStringLiteral("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" class=\"%s\" />"),
                     {num(x1), num(y), num(x2), num(y), lineClass(*sorted[0])});
        else
            L << fmt(QStringLiteral("<path d=\"M %d %d V %d H %d\" class=\"%s\" />"),
                     {num(trunk), num(y - step), num(y), num(edge), lineClass(*sorted[static_cast<size_t>(j - 1)])});
    }
}

void ButterflyPage::RenderButterflyFamilyCard(ButterflyRow& row)
{
    const TemplateRow& t = ctx_.templ;
    const TTabData& tab = *ctx_.tab;
    // The root's main partner is drawn inside the root's group.
    if (row.LEVEL_NO == 0 && row.person.PERS_ID != tab.PersID)
        return;
    QStringList& L = PageLines;
    const int n = row.LEVEL_NO == 0 ? row.COUNT_PARTNER : 0;
    const qint64 W = t.CARD_WIDTH, H = t.CARD_HEIGHT, O = ButterflyChart::coupleGap(t.CARD_OFFSET, n), G = 2 * W + O;
    const qint64 X = row.X, Y = row.Y;
    const qint64 gx = X - G / 2, gy = Y - H / 2;

    const QString frame = QStringLiteral("rect_%1_%2")
                              .arg(shapeSex(row.person.SEX))
                              .arg(row.LEVEL_NO == 0 ? static_cast<int>(dxFamsT5.size()) : 0);

    std::vector<const ButterflyFamily*> sorted;
    for (const ButterflyFamily& fam : dxFamsT5)
        sorted.push_back(&fam);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ButterflyFamily* a, const ButterflyFamily* b) { return a->SORT_NO < b->SORT_NO; });
    if (n >= 1) {
        openFrame(row, frame, gx, gy);
        if (!sorted.empty()) {
            if (static_cast<int>(sorted.size()) > n)
                sorted.resize(static_cast<size_t>(n));
            renderPartnerLines(row, gx, gy, sorted);
        }
    }

    const bool man = row.person.SEX != QLatin1String("F");
    const qint64 left = gx, right = gx + W + O, lone = gx + (G - W) / 2;
    const qint64 s = n == 0 ? lone : man ? left : right;
    const qint64 p = man ? right : left;
    double ix = 0, iy = 0, pw = 0, ph = 0;
    cardInsets(t, W, H, ix, iy);
    photoSize(t, W, H, ix, iy, false, pw, ph);
    // The photo and text areas of the card at (c, top).
    auto areas = [&](qint64 c, qint64 top) {
        Areas a;
        a.pw = pw;
        a.ph = ph;
        const bool isLone = n == 0;
        switch (t.LAYOUT_FOTO) {
        case 0:
            a.px = c + ix, a.py = iy, a.tx = c + ix + pw + 2, a.ty = iy, a.tw = W - 2 * ix - pw, a.th = H - 2 * iy;
            break;
        case 2:
            a.px = c + W - pw - ix, a.py = iy, a.tx = c + ix, a.ty = iy, a.tw = W - 2 * ix - pw, a.th = H - 2 * iy;
            break;
        case 1:
            a.px = isLone ? gx + G / 2 - pw / 2 : c + W / 2 - pw / 2;
            a.py = iy, a.tx = c + ix, a.ty = isLone ? ph + iy : ph + iy + 2, a.tw = W - 2 * ix, a.th = H - ph - 2 * iy;
            break;
        default:
            a.px = isLone ? gx + G / 2 - pw / 2 : c + W / 2 - pw / 2;
            a.py = H - ph, a.tx = c + ix, a.ty = iy, a.tw = W - 2 * ix, a.th = H - ph - 2 * iy;
            break;
        }
        a.py += top;
        a.ty += top;
        return a;
    };
    const int bandSize = static_cast<int>(text::roundHalfEven(H * 10.0 / 100));
    auto box = [&](const PersNode& person, CardBox::Kind kind, qint64 c, qint64 top, const QString& clip, int shape) {
        CardBox b;
        b.person = &person;
        b.kind = kind;
        b.clip = clip;
        b.shape = shape;
        b.photo = person.PERS_ID > 0 && photoIds_.contains(person.PERS_ID);
        b.picture = b.photo ? QStringLiteral("images\\pers_%1.jpg").arg(person.PERS_ID) : stockPicture(person);
        const Areas a = areas(c, top);
        b.px = a.px, b.py = a.py, b.pw = a.pw, b.ph = a.ph, b.tx = a.tx, b.ty = a.ty, b.tw = a.tw, b.th = a.th;
        b.mourning = t.MARK_DEATH && !person.IS_LIFE;
        b.bandX = c + ix;
        b.bandY = a.py;
        b.band = bandSize;
        b.clickX = c;
        b.clickY = top;
        return b;
    };
    CardBox own = box(row.person, CardBox::Person, s, gy, num(row.NODE_ID), row.NODE_ID);
    own.favourite = t.MARK_FAV && row.person.FAVORITE;
    own.favX = s + W - 16 - ix;
    own.favY = gy + iy;
    if (n == 0) {
        own.frame = frame;
        own.frameX = gx;
        own.frameY = gy;
        writeFramedCard(row, own);
        return;
    }
    writeCard(own);

    // Every partner a card of its own in the partners' column, the first
    // beside the root. The main partner's texts come from the partner's own
    // node row; the others' from their family rows.
    for (size_t j = 0; j < sorted.size() && n >= 1; ++j) {
        const ButterflyFamily& fam = *sorted[j];
        // A family naming no partner leaves the partner's card empty.
        if (fam.person.PERS_ID <= 0)
            continue;
        const PersNode* partner = &fam.person;
        if (fam.IS_MAIN)
            for (const ButterflyRow& r : dxNodesT5)
                if (r.LEVEL_NO == 0 && r.person.PERS_ID == fam.person.PERS_ID) {
                    partner = &r.person;
                    break;
                }
        const qint64 top = gy + static_cast<qint64>(j) * ButterflyChart::partnerStep(t.CARD_HEIGHT);
        CardBox b = box(*partner, CardBox::Partner, p, top, j == 0 ? num(row.NODE_ID) : num(fam.FAM_ID),
                        j == 0 ? row.NODE_ID : fam.FAM_ID);
        b.mourning = t.MARK_DEATH && !fam.person.IS_LIFE;
        writeCard(b);
    }
    L << QStringLiteral("</g>");
}

void ButterflyPage::RenderButterflyCard(ButterflyRow& row)
{
    const TemplateRow& t = ctx_.templ;
    const qint64 W = t.CARD_WIDTH, H = t.CARD_HEIGHT, O = t.CARD_OFFSET, G = 2 * W + O;
    const qint64 X = row.X, Y = row.Y, gx = X - G / 2, gy = Y - H / 2, C = gx + (G - W) / 2;
    double ix = 0, iy = 0, pw = 0, ph = 0;
    cardInsets(t, W, H, ix, iy);
    photoSize(t, W, H, ix, iy, true, pw, ph);
    CardBox b;
    b.person = &row.person;
    b.kind = CardBox::Person;
    b.clip = num(row.NODE_ID);
    b.shape = row.NODE_ID;
    b.photo = photoIds_.contains(row.person.PERS_ID);
    b.picture = b.photo ? QStringLiteral("images\\pers_%1.jpg").arg(row.person.PERS_ID) : stockPicture(row.person);
    b.pw = pw;
    b.ph = ph;
    switch (t.LAYOUT_FOTO) {
    case 0: b.px = C + ix, b.py = iy, b.tx = C + ix + pw + 2, b.ty = iy, b.tw = W - 2 * ix - pw, b.th = H - 2 * iy; break;
    case 2: b.px = C + W - pw - ix, b.py = iy, b.tx = C + ix, b.ty = iy, b.tw = W - 2 * ix - pw, b.th = H - 2 * iy; break;
    case 1: b.px = gx + G / 2 - pw / 2, b.py = iy, b.tx = C + ix, b.ty = ph + iy, b.tw = W - 2 * ix, b.th = H - ph - 2 * iy; break;
    default: b.px = gx + G / 2 - pw / 2, b.py = H - ph, b.tx = C + ix, b.ty = iy, b.tw = W - 2 * ix, b.th = H - ph - 2 * iy; break;
    }
    b.py += gy;
    b.ty += gy;
    b.favourite = t.MARK_FAV && row.person.FAVORITE;
    b.favX = X - W / 2 + W - 16 - ix;
    b.favY = gy + iy;
    b.mourning = t.MARK_DEATH && !row.person.IS_LIFE;
    b.bandX = C + ix;
    b.bandY = b.py;
    b.band = static_cast<int>(text::roundHalfEven(H * 10.0 / 100));
    b.clickX = X - W / 2;
    b.clickY = gy;
    b.keepGaps = true;
    b.frame = QStringLiteral("rect_%1_0").arg(shapeSex(row.person.SEX));
    b.frameX = gx;
    b.frameY = gy;
    writeFramedCard(row, b);
}

void ButterflyPage::openFrame(ButterflyRow& row, const QString& frame, qint64 x, qint64 y)
{
    PageLines << QStringLiteral("<g v:groupContext=\"shape\">");
    PageLines << fmt(QStringLiteral(" <use xlink:href=\"#%s\" x=\"%d\" y=\"%d\" />"), {frame, num(x), num(y)});
    row.ITEM_INDEX = static_cast<int>(PageLines.size()) - 1;
}

void ButterflyPage::writeFramedCard(ButterflyRow& row, const CardBox& b)
{
    // A card drawn at its corner is a group of its own, its frame inside it.
    if (ctx_.cardsAtOrigin) {
        row.ITEM_INDEX = writeCard(b);
        return;
    }
    openFrame(row, b.frame, b.frameX, b.frameY);
    writeCard(b);
    PageLines << QStringLiteral("</g>");
}

QString butterflyParentLine(const TemplateRow& t, int x0, int y0, int dir, int y1, int x1, int xm)
{
    if (t.framePicture())
        x0 -= t.OFFSET_LINE_X;
    const auto n = [](int v) { return QString::number(v); };
    switch (t.LINE1_STYLE) {
    case 0:
        return fmt(QStringLiteral("<path d=\"M %d %d L %d %d H %d\" class=\"lineTree\" />"),
                   {n(x0), n(y0), n(x1), n(y1), n(xm)});
    case 1:
        return fmt(QStringLiteral("<path d=\"M %d %d H %d V %d H %d\" class=\"lineTree\" />"),
                   {n(x0), n(y0), n(xm), n(y1), n(x1)});
    case 2: {
        const int dy = std::abs(y0 - y1);
        const int r = dy > 10 ? 10 : dy / 2;
        int ya = 0, yb = 0, f1 = 0, f2 = 0;
        if (y1 < y0) {
            ya = y0 - r, yb = y1 + r;
            f1 = dir == 1 ? 1 : 0, f2 = dir == 1 ? 0 : 1;
        } else {
            ya = y0 + r, yb = y1 - r;
            f1 = dir == 1 ? 0 : 1, f2 = dir == 1 ? 1 : 0;
        }
        return fmt(QStringLiteral("<path d=\"M %d %d H %d A %d,%d 90 0, %d %d %d V %d A %d,%d 90 0, %d %d %d H %d\" "
                                  "class=\"lineTree\" />"),
                   {n(x0), n(y0), n(xm + dir * r), n(r), n(r), n(f1), n(xm), n(ya), n(yb), n(r), n(r), n(f2),
                    n(xm - dir * r), n(y1), n(x1)});
    }
    default: return {};
    }
}

QString butterflyChildLine(const TemplateRow& t, int x0, int y0, bool mark, int ya, int xa, int ym, int childType)
{
    const QString cls = childType == 2 ? QStringLiteral("lineTreeAdop") : QStringLiteral("lineTree");
    if (t.framePicture())
        y0 += t.OFFSET_LINE_Y;
    const auto n = [](int v) { return QString::number(v); };
    QString marker;
    if (mark && (t.LINE1_STYLE == 1 || t.LINE1_STYLE == 2)) {
        if (t.CHILD_MARK == 1)
            marker = fmt(QStringLiteral("<circle cx=\"%d\" cy=\"%d\" r=\"%s\" class=\"circleTree\" />"),
                         {n(xa), n(ya), f(t.CHILD_SIZE / 2.0)});
        else if (t.CHILD_MARK == 2)
            marker = fmt(QStringLiteral("<rect x=\"%s\" y=\"%s\" width=\"%d\" height=\"%d\" class=\"circleTree\" />"),
                         {f(xa - t.CHILD_SIZE / 2.0), f(ya - t.CHILD_SIZE / 2.0), n(t.CHILD_SIZE), n(t.CHILD_SIZE)});
        if (!marker.isEmpty())
            marker += QStringLiteral("\r\n");
    }
    switch (t.LINE1_STYLE) {
    case 0:
        return fmt(QStringLiteral("<path d=\"M %d %d L %d %d V %d\" class=\"%s\" />"),
                   {n(x0), n(y0), n(xa), n(ym), n(ya), cls});
    case 1:
        return marker + fmt(QStringLiteral("<path d=\"M %d %d V %d H %d V %d\" class=\"%s\" />"),
                            {n(x0), n(y0), n(ym), n(xa), n(ya), cls});
    case 2: {
        const int dx = std::abs(x0 - xa);
        const int r = dx > 10 ? 10 : dx / 2;
        int tt = 0, u = 0, f1 = 0, f2 = 0;
        if (x0 < xa)
            tt = xa - r, u = x0 + r, f1 = 1, f2 = 0;
        else
            tt = xa + r, u = x0 - r, f1 = 0, f2 = 1;
        return marker
               + fmt(QStringLiteral("<path d=\"M %d %d V %d A %d,%d 90 0, %d %d %d H %d A %d,%d 90 0, %d %d %d V %d\" "
                                    "class=\"%s\" />"),
                     {n(xa), n(ya), n(ym - r), n(r), n(r), n(f1), n(tt), n(ym), n(u), n(r), n(r), n(f2), n(x0),
                      n(ym + r), n(y0), cls});
    }
    default: return {};
    }
}

void ButterflyPage::renderConnectors()
{
    const TemplateRow& t = ctx_.templ;
    TTabData& tab = *ctx_.tab;
    QStringList& L = PageLines;
    const int n = static_cast<int>(dxFamsT5.size());
    const int W = t.CARD_WIDTH, H = t.CARD_HEIGHT, O = ButterflyChart::coupleGap(t.CARD_OFFSET, n), LO = t.LEVEL_OFFSET, G = 2 * W + O;
    QHash<int, std::vector<const ButterflyRow*>> parents;
    for (const ButterflyRow& r : dxNodesT5)
        if (r.PARENT_ID > 0)
            parents[r.PARENT_ID].push_back(&r);
    for (const ButterflyRow& r : dxNodesT5) {
        const auto it = parents.constFind(r.NODE_ID);
        if (it == parents.constEnd())
            continue;
        const int dir = r.TYPE == QLatin1String("M") ? 1 : -1;
        const int X = static_cast<int>(r.X), Y = static_cast<int>(r.Y);
        // The couple's lines leave the outer edge of the root's card and of
        // the first partner's, who stands beside the root.
        const int x0 = r.LEVEL_NO == 0 && n >= 1 ? X - dir * G / 2 : X - dir * W / 2;
        for (const ButterflyRow* p : *it) {
            const int x1 = static_cast<int>(p->X) + dir * W / 2, y1 = static_cast<int>(p->Y);
            int xm = x1;
            if (t.LINE1_STYLE == 1 || t.LINE1_STYLE == 2)
                xm = p->LEVEL_NO == 1 ? x1 + dir * LO / 2 : x1 + (x0 - x1) / 2;
            const QString line = butterflyParentLine(t, x0, Y, dir, y1, x1, xm);
            if (!line.isEmpty())
                L << line;
        }
    }

    tab.OrderType = 1;
    const ButterflyRow* root = nullptr;
    for (const ButterflyRow& r : dxNodesT5)
        if (r.LEVEL_NO == 0) {
            root = &r;
            break;
        }
    if (!root || n == 0)
        return;
    const int RX = static_cast<int>(root->X), RY = static_cast<int>(root->Y);
    QHash<int, const ButterflyFamily*> families;
    for (const ButterflyFamily& fam : dxFamsT5)
        families.insert(fam.FAM_ID, &fam);
    // The children's lines run across the middle of the gap below the
    // couple's lowest card, then up to their family's line. With several
    // partners each family has its own place in the gap between the root and
    // the partners, and its own height below the couple, so that no child's
    // line runs on into another family's.
    const int bottom = RY + (n - 1) * ButterflyChart::partnerStep(H) + H / 2;
    for (const ButterflyRow& c : dxChildsT5) {
        const int x0 = static_cast<int>(c.X), y0 = static_cast<int>(c.Y) - H / 2;
        int ym = y0 - (y0 - bottom) / 2;
        int xa = RX, ya = RY;
        if (n > 1) {
            const ButterflyFamily* fam = families.value(c.FAM_ID);
            const int s = std::clamp(fam ? fam->SORT_NO : 1, 1, n);
            xa = RX - O / 2 + s * (O / (n + 1));
            ya = RY + (s - 1) * ButterflyChart::partnerStep(H);
            ym = bottom + s * (y0 - bottom) / (n + 1);
        }
        const QString line = butterflyChildLine(t, x0, y0, true, ya, xa, ym, c.CHILD_TYPE);
        if (!line.isEmpty())
            L << line;
    }
}

} // namespace kl::charts
