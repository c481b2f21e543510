// The background placement dialog: its arithmetic, its page, and the page in
// the real browser with the chart area dragged, resized and placed.
#include "ChartFixture.h"

#include "charts/templates/BackPlacement.h"
#include "charts/templates/TfmBackSetup.h"
#include "common/utils/OutputFolder.h"
#include "platform/ui/ModalRunner.h"
#include "platform/web/BrowserView.h"
#include "support/web/WebStandIn.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// Fills only the natural sizes of chart and picture. Scales, drawn sizes, offsets and style stay
// at the record's defaults, so a test that needs them sets them afterwards.
TBackData sizes(int chartW, int chartH, int imageW, int imageH)
{
    TBackData b;
    b.Enabled = true;
    b.ChartW = chartW;
    b.ChartH = chartH;
    b.ImageW = imageW;
    b.ImageH = imageH;
    return b;
}

// A parchment with a framed border, as template backgrounds look.
QString parchment(const QString& folder, QSize size)
{
    // A new QImage starts with undefined pixels, so the gradient has to cover the whole rectangle
    // before the two frames are drawn on it.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0xf3, 0xe6, 0xc4));
    g.setColorAt(1, QColor(0xd9, 0xc2, 0x8f));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x2b), 12));
    p.drawRect(img.rect().adjusted(24, 24, -24, -24));
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x2b), 3));
    p.drawRect(img.rect().adjusted(44, 44, -44, -44));
    p.end();
    const QString path = folder + QStringLiteral("/parchment.png");
    img.save(path);
    return path;
}

} // namespace

// Each row is one edit with the six fields expected after it. An edit of the picture (B) must
// leave the chart's fields (G) alone, and the other way round. For example, width 1500 on a
// picture 1000 wide gives 150 %, and the height follows as 800 x 1.5 = 1200.
TEST(ChartBackground, PlacementEditsKeepProportions)
{
    struct Case {
        BackEdit edit;
        int value;
        int scaleB, widthB, heightB, scaleG, widthG, heightG;
    };
    // Picture 1000 x 800 at 100 %, chart 400 x 300 at 100 %.
    const Case cases[] = {
        {BackEdit::ScaleB, 50, 50, 500, 400, 100, 400, 300},
        {BackEdit::WidthB, 1500, 150, 1500, 1200, 100, 400, 300},
        {BackEdit::HeightB, 400, 50, 500, 400, 100, 400, 300},
        {BackEdit::ScaleG, 150, 100, 1000, 800, 150, 600, 450},
        {BackEdit::WidthG, 500, 100, 1000, 800, 125, 500, 375},
        {BackEdit::HeightG, 150, 100, 1000, 800, 50, 200, 150},
        // Halves go to the even neighbour: 301 x 3 / 4 = 225.75, 302 x 3 / 4 = 226.5.
        {BackEdit::WidthG, 302, 100, 1000, 800, 76, 302, 226},
    };
    // In the last row the scale is 302 / 400 = 75.5 %, shown as 76, yet the height is 226. It
    // comes from the width itself, as the rounded scale would give 300 x 0.76 = 228.
    for (const Case& c : cases) {
        // Every case starts from a fresh record, so no edit builds on the one before and Modified
        // can only come from this edit.
        TBackData b = sizes(400, 300, 1000, 800);
        b.ScaleB = 100, b.WidthB = 1000, b.HeightB = 800;
        b.ScaleG = 100, b.WidthG = 400, b.HeightG = 300;
        backEditChanged(b, c.edit, c.value);
        // Both arrays list the fields in the same order, so the index in a failure message names
        // the field: 0 to 2 are the picture's scale, width and height, 3 to 5 the chart's.
        const int got[] = {b.ScaleB, b.WidthB, b.HeightB, b.ScaleG, b.WidthG, b.HeightG};
        const int want[] = {c.scaleB, c.widthB, c.heightB, c.scaleG, c.widthG, c.heightG};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], want[i]) << "edit " << int(c.edit) << " value " << c.value << " field " << i;
        EXPECT_TRUE(b.Modified);
    }
    // A picture or chart without a size changes nothing (no division by zero).
    TBackData empty = sizes(0, 0, 0, 0);
    for (BackEdit e : {BackEdit::ScaleB, BackEdit::WidthB, BackEdit::HeightG})
        backEditChanged(empty, e, 100);
    EXPECT_FALSE(empty.Modified);
    EXPECT_EQ(empty.WidthB, 0);
    // A drag read back: the scale follows the width.
    TBackData read = sizes(400, 300, 1000, 800);
    // The arguments are x, y, width and height; 500 of a chart 400 wide is 125 %.
    ReadChartArea(read, 10, 20, 500, 375);
    EXPECT_EQ(read.ScaleG, 125);
    EXPECT_EQ(read.XG, 10);
    EXPECT_EQ(read.YG, 20);
}

// With style 1 the page is as large as the picture and holds a movable chart area; with style 0
// the picture becomes a repeated background, the page is as large as the chart and nothing can be
// dragged.
TEST(ChartBackground, PlacementPageByMode)
{
    TBackData once = sizes(400, 300, 1000, 800);
    once.ImageStyle = 1;
    // The area ends at 600 + 400 = 1000 and 500 + 300 = 800, flush with the picture's bottom right
    // corner. The corner handle is expected there and the caption at the area's middle, 800 and
    // 650.
    once.WidthB = 1000, once.HeightB = 800, once.WidthG = 400, once.HeightG = 300, once.XG = 600, once.YG = 500;
    const QString once_ = backSetupPageLines(once, QStringLiteral("a\"b <c>.png"), QStringLiteral("<b>Area</b>")).join(u'\n');
    EXPECT_TRUE(once_.contains(QStringLiteral("width=\"1000\" height=\"800\" viewBox=\"0 0 1000 800\"")));
    EXPECT_TRUE(once_.contains(QStringLiteral("<rect id=\"rect_elm\" x=\"600\" y=\"500\" width=\"400\" height=\"300\"")));
    EXPECT_TRUE(once_.contains(QStringLiteral("<circle id=\"c_br\" cx=\"1000\" cy=\"800\" r=\"5\" class=\"c_rb\"/>")));
    EXPECT_TRUE(once_.contains(QStringLiteral("<text id=\"info_text\" x=\"800\" y=\"650\"")));
    // The picture's name cannot leave its attribute; the caption is text.
    EXPECT_TRUE(once_.contains(QStringLiteral("xlink:href=\"a%22b%20%3Cc%3E.png\"")));
    EXPECT_TRUE(once_.contains(QStringLiteral("&lt;b&gt;Area&lt;/b&gt;</text>")));
    EXPECT_FALSE(once_.contains(QStringLiteral("background-image")));
    EXPECT_TRUE(once_.contains(QStringLiteral("cursor: move;")));

    // The copy keeps the offset and the picture's size, so the checks also show that this mode
    // ignores both when it sizes the page.
    TBackData repeat = once;
    repeat.ImageStyle = 0;
    const QString repeat_ = backSetupPageLines(repeat, QStringLiteral("p.png"), QStringLiteral("Area")).join(u'\n');
    EXPECT_TRUE(repeat_.contains(QStringLiteral("background-image: url(\"p.png\")")));
    EXPECT_TRUE(repeat_.contains(QStringLiteral("width=\"400\" height=\"300\" viewBox=\"0 0 400 300\"")));
    EXPECT_TRUE(repeat_.contains(QStringLiteral("<rect id=\"rect_elm_tmp\"")));
    // The closing quote in the pattern matters: without it the text would also match rect_elm_tmp,
    // which this mode does draw.
    EXPECT_FALSE(repeat_.contains(QStringLiteral("id=\"rect_elm\"")));
    EXPECT_FALSE(repeat_.contains(QStringLiteral("<circle")));
    EXPECT_FALSE(repeat_.contains(QStringLiteral("cursor:")));
    EXPECT_TRUE(repeat_.contains(QStringLiteral("visibility=\"hidden\"")));
}

// Holds one dialog and drives its page by script. open() has to come first, because eval(),
// pageArea() and drag() all go through the dialog's browser. Answers arrive asynchronously, so
// each helper keeps the event loop running until its answer is there or the wait runs out.
class ChartBackSetupTest : public ChartTest {
public:
    void SetUp() override
    {
        ChartTest::SetUp();
        WebStandIn::install();
    }
    void TearDown() override
    {
        // The dialog goes before the run folder, which holds the picture and the script its page
        // uses.
        dialog.reset();
        removeOutputRunFolder();
        ChartTest::TearDown();
    }
    TfmBackSetup& open(const TBackData& back)
    {
        dialog = std::make_unique<TfmBackSetup>();
        dialog->back = back;
        dialog->resize(1200, 760);
        dialog->show();
        bool ready = false;
        // Connected before LoadControls(), so that the signal cannot be missed however early it
        // comes.
        const auto c = QObject::connect(dialog.get(), &TfmBackSetup::previewReady, [&ready] { ready = true; });
        dialog->LoadControls();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ready; }, kl::test::kWaitMs));
        // The handler writes to a local variable, so it must be gone before this method returns;
        // the dialog may send the signal again later.
        QObject::disconnect(c);
        return *dialog;
    }
    // If the page does not answer in time, the test is marked as failed and an invalid QVariant
    // comes back, which callers then see as an empty string or false.
    QVariant eval(const QString& script)
    {
        QVariant result;
        bool done = false;
        dialog->WebBrowser->runScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kl::test::kWaitMs));
        return result;
    }
    // The chart area as the page holds it: "x y width height".
    QString pageArea()
    {
        return eval(QStringLiteral("var g = document.getElementById('g_elm'); [g.getAttribute('x'), "
                                   "g.getAttribute('y'), g.getAttribute('width'), g.getAttribute('height')].join(' ')"))
            .toString();
    }
    // Presses on an element, moves by (dx, dy) drawing units and releases
    // there, as the mouse does; waits for the dialog to read the area back.
    void drag(const char* id, double dx, double dy)
    {
        // Listening starts before the events are sent, since the release is what makes the dialog
        // read the area back.
        bool read = false;
        const auto c = QObject::connect(dialog.get(), &TfmBackSetup::chartAreaRead, [&read] { read = true; });
        // The screen matrix turns drawing units into the window pixels a mouse event carries: a
        // and d scale, e and f shift. The press lands on the middle of the element's box. There is
        // a single move event, so the page sees no sizes between start and end.
        eval(QStringLiteral(
                 "(function () { var s = document.getElementById('svg2'), e = document.getElementById('%1');"
                 " var m = s.getScreenCTM(), b = e.getBBox();"
                 " var x = m.a * (b.x + b.width / 2) + m.e, y = m.d * (b.y + b.height / 2) + m.f;"
                 " var fire = function (t, type, cx, cy) { t.dispatchEvent(new MouseEvent(type, {clientX: cx,"
                 " clientY: cy, bubbles: true, cancelable: true})); };"
                 " fire(e, 'mousedown', x, y); fire(s, 'mousemove', x + m.a * %2, y + m.d * %3);"
                 " fire(e, 'mouseup', x + m.a * %2, y + m.d * %3);"
                 " return 1; })()")
                 .arg(QString::fromLatin1(id))
                 .arg(dx)
                 .arg(dy));
        EXPECT_TRUE(QTest::qWaitFor([&] { return read; }, kl::test::kWaitMs)) << id;
        QObject::disconnect(c);
    }
    // Empty until open(). The reference open() returns is valid only until the next open() or
    // TearDown().
    std::unique_ptr<TfmBackSetup> dialog;
};

// The steps share one dialog and each starts from the area the last one left, so their order
// matters.
TEST_F(ChartBackSetupTest, ChartAreaDraggedResizedAndPlacedInThePreview)
{
    TBackData b = sizes(400, 300, 1000, 800);
    b.ImageFile = parchment(tempDir->path(), QSize(1000, 800));
    b.ImageStyle = 1;
    b.ScaleB = 100, b.WidthB = 1000, b.HeightB = 800;
    b.ScaleG = 100, b.WidthG = 400, b.HeightG = 300, b.XG = 100, b.YG = 100;
    TfmBackSetup& d = open(b);
    EXPECT_TRUE(QFileInfo::exists(QDir(outputRunFolder()).filePath(QStringLiteral("setup/parchment.png"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(outputRunFolder()).filePath(QStringLiteral("setup/draggingNodesSetup.min.js"))));
    EXPECT_EQ(pageArea(), QStringLiteral("100 100 400 300"));
    // One drawing unit to one pixel, so that the mouse moves by whole units.
    eval(QStringLiteral("setScale(1000, 800)"));

    // Moved by the mouse: the position follows, the size stays.
    drag("rect_elm", 50, 30);
    EXPECT_EQ(d.back.XG, 150);
    EXPECT_EQ(d.back.YG, 130);
    EXPECT_EQ(d.back.WidthG, 400);
    EXPECT_EQ(d.edOffsetG_X->value(), 150);
    EXPECT_TRUE(d.back.Modified);

    // Resized by a corner: the height keeps the chart's proportions, whatever
    // the pointer does vertically.
    drag("c_br", 100, -40);
    // 400 + 100 = 500 wide, and 500 x 300 / 400 = 375 high, although the pointer also went up by
    // 40.
    EXPECT_EQ(d.back.WidthG, 500);
    EXPECT_EQ(d.back.HeightG, 375);
    EXPECT_EQ(d.back.ScaleG, 125);
    EXPECT_EQ(d.edScaleG->value(), 125);
    // Past the smallest size the area keeps its last accepted size.
    drag("c_br", -495, 0);
    // The drag would have left a width of 500 - 495 = 5.
    EXPECT_EQ(d.back.WidthG, 500);

    // Bottom right, then a typed offset: a later click keeps both.
    d.positionButtons[8]->click();
    // Flush with the picture's far edges: 1000 - 500 = 500 and 800 - 375 = 425.
    EXPECT_EQ(d.back.XG, 500);
    EXPECT_EQ(d.back.YG, 425);
    EXPECT_EQ(pageArea(), QStringLiteral("500 425 500 375"));
    d.edOffsetG_X->setValue(120);
    EXPECT_EQ(pageArea(), QStringLiteral("120 425 500 375"));
    // A press and release without movement still makes the dialog read the page. Had the typed 120
    // not reached the page, the old 500 would come back here.
    drag("img_elm", 0, 0);
    EXPECT_EQ(d.back.XG, 120);
    EXPECT_EQ(d.back.YG, 425);

    // The picture's scale sizes the picture and the drawing.
    d.edScaleB->setValue(50);
    EXPECT_EQ(d.edWidthB_C->value(), 500);
    EXPECT_EQ(d.edHeightB_C->value(), 400);
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('svg2').getAttribute('viewBox')")).toString(),
              QStringLiteral("0 0 500 400"));
    // Back to full size, so that the placement and the screenshot below use the 1000 x 800 picture
    // again.
    d.edScaleB->setValue(100);

    d.positionButtons[4]->click();
    d.FitPreview();
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    // The browser paints asynchronously; a grab taken too early could miss the page.
    EXPECT_TRUE(waitPainted(d.WebBrowser));
    EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/chart-background.png")));
}

TEST_F(ChartBackSetupTest, ModeSwitchPlacesTheChartAndRepeatLocksPlacement)
{
    // The chart is higher than the picture (900 against 500), so placing it once forces the
    // picture to grow.
    TBackData b = sizes(600, 900, 1000, 500);
    b.ImageFile = parchment(tempDir->path(), QSize(1000, 500));
    b.ImageStyle = 0;
    b.WidthB = 1000, b.HeightB = 500, b.WidthG = 600, b.HeightG = 900;
    TfmBackSetup& d = open(b);
    // Repeat: the picture tiles the page, nothing can be placed.
    for (QSpinBox* e : {d.edScaleG, d.edWidthG_C, d.edOffsetG_X, d.edScaleB, d.edWidthB_C})
        EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    for (QToolButton* p : d.positionButtons)
        EXPECT_FALSE(p->isEnabled());
    // The page itself has no draggable rectangle, so the lock does not rest on the disabled
    // controls alone.
    EXPECT_EQ(eval(QStringLiteral("document.getElementById('rect_elm') === null && "
                                  "document.getElementById('rect_elm_tmp') !== null"))
                  .toBool(),
              true);

    bool ready = false;
    QObject::connect(&d, &TfmBackSetup::previewReady, [&ready] { ready = true; });
    // The switch brings a second previewReady; the values and the page are read only after it.
    d.cbModeB->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, kl::test::kWaitMs));
    // The picture grows until the chart fits: 900 / 500 = 180 %, so 1800 x 900. The chart is
    // centred across at (1800 - 600) / 2 = 600, and no height is left over, so y is 0.
    EXPECT_EQ(d.edWidthB_C->value(), 1800);
    EXPECT_EQ(d.edScaleB->value(), 180);
    EXPECT_EQ(d.edOffsetG_X->value(), 600);
    EXPECT_TRUE(d.positionButtons[0]->isEnabled());
    EXPECT_EQ(pageArea(), QStringLiteral("600 0 600 900"));
}

TEST_F(ChartBackSetupTest, SetHandsTheRecordBackCancelKeepsIt)
{
    TBackData b = sizes(400, 300, 1000, 800);
    b.ImageStyle = 1;
    b.WidthB = 1000, b.HeightB = 800, b.WidthG = 400, b.HeightG = 300, b.ScaleG = 100, b.ScaleB = 100;
    ui::ScriptedModals modals;
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        // Queued before the dialog opens: the handler acts in the user's place and its return
        // value ends the dialog. Both rounds place the chart alike, so only the result can make
        // the difference.
        modals.push([result](QDialog& dialog) {
            auto* d = qobject_cast<TfmBackSetup*>(&dialog);
            EXPECT_TRUE(d);
            if (d)
                d->PlaceChartAt(8);
            return result;
        });
        // A new copy for each round, so that nothing carries over from the round before.
        TBackData edited = b;
        const bool set = ShowBackSetup(edited);
        EXPECT_EQ(set, result == QDialog::Accepted);
        // Bottom right again, 1000 - 400 = 600 and 800 - 300 = 500; after a cancel the caller's
        // record still has its offset of 0.
        EXPECT_EQ(edited.XG, set ? 600 : 0);
        EXPECT_EQ(edited.YG, set ? 500 : 0);
        EXPECT_EQ(edited.Modified, set);
    }
    // Without this count, the cancel round would also pass if no dialog had opened at all.
    EXPECT_EQ(modals.shown(), 2);
}

} // namespace kl::test
