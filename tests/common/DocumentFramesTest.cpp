// Frames of marked areas: captions, drawing, and the pointer mapping shared by
// the image viewer and the documents page's preview.
#include "common/ui/DocumentFrames.h"
#include "common/ui/FramedPictureView.h"
#include "platform/settings/Registry.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Builds a marked area in picture pixels. Kind 4 is the text comment, which points to no object
// and so gets the id -1; the other kinds get an arbitrary id of 7.
TFotoRect frame(int kind, int l, int t, int r, int b, const QString& caption = QStringLiteral("Ivan Petrov"))
{
    TFotoRect f;
    f.kind = kind;
    f.objectId = kind == 4 ? -1 : 7;
    f.left = l;
    f.top = t;
    f.right = r;
    f.bottom = b;
    f.caption = caption;
    return f;
}

// A uniform background, so that any pixel differing from it must have been drawn.
QImage grey(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    return img;
}

// The comparison is exact: even a slightly blended pixel counts as drawn.
bool isGrey(const QImage& img, int x, int y)
{
    return img.pixelColor(x, y) == QColor(128, 128, 128);
}

} // namespace

TEST(FrameCaptions, textCommentsAreCutAndBrokenOthersStayWhole)
{
    const QString hundred = QString(100, QLatin1Char('a'));
    const QString seventy = QString(70, QLatin1Char('b'));
    // The limit for kind 4 is 70 characters: 70 stay whole, while 71 become the first 70 plus
    // three dots. A "#" breaks the line in kind 4 only; the caption "Birth #1" of kind 3 must keep
    // its sign.
    struct Case {
        int kind;
        QString caption;
        QString expected;
    } cases[] = {
        {4, hundred, QString(70, QLatin1Char('a')) + QStringLiteral("...")},
        {4, seventy, seventy},
        {4, seventy + QLatin1Char('c'), seventy + QStringLiteral("...")},
        {4, QStringLiteral("first#second"), QStringLiteral("first\nsecond")},
        {1, hundred, hundred},
        {3, QStringLiteral("Birth #1"), QStringLiteral("Birth #1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameCaptionText(frame(c.kind, 0, 0, 10, 10, c.caption)), c.expected) << c.caption.toStdString();
}

TEST(FrameCaptions, aTextCaptionWrapsAt185PixelsAndEachHashAddsALine)
{
    // Heights are compared with that of a one-line caption instead of fixed numbers, because they
    // depend on the font of the machine.
    const QSize one = frameCaptionSize(frame(4, 0, 0, 10, 10, QStringLiteral("Short")));
    const QSize twoByHash = frameCaptionSize(frame(4, 0, 0, 10, 10, QStringLiteral("Short#note")));
    EXPECT_EQ(twoByHash.height(), 2 * one.height());
    // 100 characters of words do not fit on one line of 185 pixels.
    const QString words = QStringLiteral("word ").repeated(20);
    const QSize wrapped = frameCaptionSize(frame(4, 0, 0, 10, 10, words));
    EXPECT_GE(wrapped.height(), 3 * one.height());
    // The 5 pixels leave room beyond the wrap width. The same bound is used below from the other
    // side, to show that captions of other kinds do go past it.
    EXPECT_LE(wrapped.width(), kFrameCaptionWrapWidth + 5);
    // Other captions stay on one line however long.
    const QSize line = frameCaptionSize(frame(1, 0, 0, 10, 10, words));
    EXPECT_EQ(line.height(), one.height());
    EXPECT_GT(line.width(), kFrameCaptionWrapWidth + 5);
}

TEST(FrameHits, onlyPointsStrictlyInsideHitAndTheEarlierFrameWins)
{
    // The two frames share the area from 30 to 50, so (40, 40) lies in both and the list order has
    // to decide.
    const QList<TFotoRect> frames = {frame(1, 10, 10, 50, 50), frame(2, 30, 30, 80, 80)};
    struct Case {
        QPoint p;
        int expected;
    } cases[] = {
        {{10, 20}, -1}, {{50, 20}, -1}, {{20, 10}, -1}, {{20, 50}, -1}, // borders
        {{11, 11}, 0},  {{49, 49}, 0},  {{40, 40}, 0},                  // overlap: the first
        {{60, 60}, 1},  {{80, 60}, -1}, {{5, 5}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameAt(frames, c.p), c.expected) << c.p.x() << "," << c.p.y();
    // -1 means that no frame was hit, which is also the answer for an empty list.
    EXPECT_EQ(frameAt({}, QPoint(1, 1)), -1);
}

TEST(FrameGeometry, theDrawnRectangleMapsThePointer)
{
    // A small picture stretched into a larger view is enlarged and centred.
    PictureGeometry g = PictureGeometry::fitted(QSize(100, 50), QSize(400, 400));
    EXPECT_EQ(g.drawn, QRect(0, 100, 400, 200));
    EXPECT_EQ(g.scalePercent(), 400);
    EXPECT_EQ(g.toPicture(QPoint(0, 100)), QPoint(0, 0));
    // The last drawn pixel must give the last picture pixel: 399 / 4 and (299 - 100) / 4 are 99.75
    // and 49.75, cut down to 99 and 49.
    EXPECT_EQ(g.toPicture(QPoint(399, 299)), QPoint(99, 49));
    EXPECT_EQ(g.toPicture(QPoint(200, 200)), QPoint(50, 25));
    // A point above the picture keeps a negative row. Holding it at 0 would let the empty margin
    // hit a frame at the top edge.
    EXPECT_LT(g.toPicture(QPoint(10, 50)).y(), 0);
    EXPECT_TRUE(g.fitsIn(QSize(400, 400)));

    // Zoomed: centred where it fits, shifted by the scroll position where not.
    g = PictureGeometry::zoomed(QSize(300, 100), QSize(200, 200), 100, QPoint(40, 99));
    EXPECT_EQ(g.drawn, QRect(-40, 50, 300, 100));
    EXPECT_EQ(g.toPicture(QPoint(0, 50)), QPoint(40, 0));
    EXPECT_FALSE(g.fitsIn(QSize(200, 200)));
    // At 50 % the picture is 150 x 50 and fits both ways: (200 - 150) / 2 = 25 and (200 - 50) / 2
    // = 75, with the scroll value 40 ignored. A point 75 right and 25 down in the drawing is then
    // picture pixel (150, 50).
    g = PictureGeometry::zoomed(QSize(300, 100), QSize(200, 200), 50, QPoint(40, 0));
    EXPECT_EQ(g.drawn, QRect(25, 75, 150, 50));
    EXPECT_EQ(g.toPicture(QPoint(25 + 75, 75 + 25)), QPoint(150, 50));
    // The zoom is held within 1..200 %.
    EXPECT_EQ(PictureGeometry::zoomed(QSize(100, 100), QSize(10, 10), 900, QPoint()).drawn.width(), 200);
}

TEST(FrameDrawing, rectanglesAndCaptionBoxesFollowTheStyle)
{
    const QImage picture = grey(300, 300);
    const QList<TFotoRect> frames = {frame(1, 50, 100, 200, 200)};
    FrameStyle style;
    style.lineThick = 2;

    // ShowCaption 0: the rectangle in the line colour (red by default), nothing else.
    style.showCaption = 0;
    QImage out = drawDocumentFrames(picture, frames, style);
    EXPECT_EQ(out.size(), picture.size());
    // (100, 100) lies on the top edge and (50, 150) on the left edge.
    EXPECT_EQ(out.pixelColor(100, 100), QColor(255, 0, 0));
    EXPECT_EQ(out.pixelColor(50, 150), QColor(255, 0, 0));
    EXPECT_TRUE(isGrey(out, 100, 150)); // inside stays
    EXPECT_TRUE(isGrey(out, 60, 90));   // no caption above
    EXPECT_TRUE(isGrey(out, 60, 210));  // nor below
    EXPECT_TRUE(isGrey(picture, 100, 100)); // the source is not touched

    // ShowCaption 1: a white box ending at the frame's top edge.
    style.showCaption = 1;
    out = drawDocumentFrames(picture, frames, style);
    const QSize caption = frameCaptionSize(frames[0]);
    // The sample sits 2 pixels right of the frame's left edge and half a caption height above its
    // top, so it falls in the box for any font size.
    EXPECT_FALSE(isGrey(out, 52, 100 - caption.height() / 2));
    EXPECT_TRUE(isGrey(out, 52, 210));
    // Three pixels above the measured height the picture must be untouched again, so the box is no
    // taller than frameCaptionSize says.
    EXPECT_TRUE(isGrey(out, 52, 100 - caption.height() - 3));
    // ... no wider than the frame.
    EXPECT_TRUE(isGrey(out, 205, 100 - caption.height() / 2));

    // ShowCaption 2: the box below the frame instead.
    style.showCaption = 2;
    out = drawDocumentFrames(picture, frames, style);
    EXPECT_TRUE(isGrey(out, 52, 100 - caption.height() / 2));
    EXPECT_FALSE(isGrey(out, 52, 200 + caption.height() / 2));

    // A colour value holds red in its low byte.
    style.showCaption = 0;
    // The low byte, red, is 0 and the third byte, blue, is 255. The default value 255 is red by
    // the same rule.
    style.lineColor = 0xFF0000;
    EXPECT_EQ(drawDocumentFrames(picture, frames, style).pixelColor(100, 100), QColor(0, 0, 255));
}

TEST(FrameDrawing, automaticColoursTakeThreeBytesPerFrameAtEveryDrawing)
{
    const QImage picture = grey(200, 200);
    const QList<TFotoRect> frames = {frame(1, 10, 10, 50, 50), frame(2, 100, 100, 150, 150)};
    FrameStyle style;
    style.lineColorAuto = true;
    style.showCaption = 0;
    int next = 0;
    const int bytes[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // The counter keeps counting calls while the index wraps at 12, so a surplus call shows up in
    // the last check instead of reading past the array.
    const auto source = [&] { return bytes[next++ % 12]; };
    QImage out = drawDocumentFrames(picture, frames, style, source);
    // The three bytes are taken as red, green and blue, in the order of the frames: the first
    // frame gets 10, 20, 30 and the second 40, 50, 60.
    EXPECT_EQ(out.pixelColor(30, 10), QColor(10, 20, 30));
    EXPECT_EQ(out.pixelColor(120, 100), QColor(40, 50, 60));
    out = drawDocumentFrames(picture, frames, style, source);
    // The colours are not kept between drawings. The second one goes on with the seventh byte, and
    // two drawings of two frames use 2 * 2 * 3 = 12 bytes.
    EXPECT_EQ(out.pixelColor(30, 10), QColor(70, 80, 90));
    EXPECT_EQ(next, 12);
}

TEST(FrameDrawing, framesAndCaptionsBeyondThePictureAreClipped)
{
    const QImage picture = grey(100, 100);
    FrameStyle style;
    style.showCaption = 2;
    // One frame runs past the right edge, one surrounds the whole picture and carries a caption
    // long enough to be cut, and one has neither width nor height.
    const QList<TFotoRect> frames = {frame(1, 50, 50, 300, 100), frame(4, -20, -20, 400, 400, QString(90, QLatin1Char('x'))),
                                     frame(1, 30, 30, 30, 30)};
    const QImage out = drawDocumentFrames(picture, frames, style);
    EXPECT_EQ(out.size(), QSize(100, 100));
    // (60, 50) is on the first frame's top edge, in the part that lies within the picture:
    // clipping must not drop the whole frame.
    EXPECT_FALSE(isGrey(out, 60, 50));
    // Nothing to draw on a missing picture.
    EXPECT_TRUE(drawDocumentFrames(QImage(), frames, style).isNull());
}

TEST(FrameStyleSettings, missingAndDamagedValuesGiveTheDefaults)
{
    {
        // The key is removed first so that values left by an earlier run cannot pass for defaults.
        // The inner block ends the Registry object before the settings are read.
        Registry reg;
        reg.deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
    }
    FrameStyle s = readFrameStyle();
    EXPECT_EQ(s.lineType, 0);
    EXPECT_EQ(s.lineThick, 2);
    EXPECT_FALSE(s.lineColorAuto);
    EXPECT_EQ(s.lineColor, 255);
    EXPECT_EQ(s.showCaption, 1);
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        reg.writeInteger(QStringLiteral("LineType"), 3);
        // The thickness, colour and caption values are out of range and must each fall back to
        // their default. The line type and the automatic colour are valid and must survive, so one
        // damaged value does not reset the rest.
        reg.writeInteger(QStringLiteral("LineThick"), -4);
        reg.writeBool(QStringLiteral("LineColorAuto"), true);
        reg.writeInteger(QStringLiteral("LineColor"), 0x7FFFFFFF);
        reg.writeInteger(QStringLiteral("ShowCaption"), 9);
    }
    s = readFrameStyle();
    EXPECT_EQ(s.lineType, 3);
    EXPECT_EQ(s.lineThick, 2);
    EXPECT_TRUE(s.lineColorAuto);
    EXPECT_EQ(s.lineColor, 255);
    EXPECT_EQ(s.showCaption, 1);
    // Removes the test values again. The checks above are all EXPECT, so a failing one still lets
    // the test reach this line.
    Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
}

TEST(FramedPictureView, hoverAndClickGoThroughTheDrawnPicture)
{
    FramedPictureView view;
    view.resize(420, 420);
    view.show();
    QImage picture = grey(100, 50);
    view.setPicture(picture);
    view.setFrames({frame(1, 10, 10, 30, 30, QStringLiteral("<b>Anna</b>"))});
    // A view stretches its picture until a zoom is set, and the positions computed below depend on
    // that.
    ASSERT_TRUE(view.fit());
    const PictureGeometry g = view.geometryNow();
    ASSERT_FALSE(g.drawn.isEmpty());
    // The centre of picture pixel (20, 20) in the enlarged picture.
    const double sx = g.drawn.width() / 100.0;
    const double sy = g.drawn.height() / 50.0;
    // The added half aims at the middle of the enlarged pixel, so cutting to whole numbers cannot
    // land in its neighbour.
    const QPoint inside(g.drawn.x() + int(20.5 * sx), g.drawn.y() + int(20.5 * sy));
    // Column 10 is the frame's left border, and a border does not count as a hit.
    const QPoint border(g.drawn.x() + int(10.5 * sx), g.drawn.y() + int(20.5 * sy));
    EXPECT_EQ(view.frameAtView(inside), 0);
    EXPECT_EQ(view.frameAtView(border), -1);

    QSignalSpy clicked(&view, &FramedPictureView::frameClicked);
    QSignalSpy hovered(&view, &FramedPictureView::hoveredFrameChanged);
    // The events go to the viewport, which is the widget that receives the mouse in a scroll area.
    // sendEvent delivers them at once, so the results can be checked without an event loop.
    QMouseEvent move(QEvent::MouseMove, QPointF(inside), view.viewport()->mapToGlobal(QPointF(inside)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(view.hoveredFrame(), 0);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_EQ(hovered.count(), 1);
    // The release alone has to give the click. As Qt reports it, the released button is named in
    // the event but is no longer among the buttons held down.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inside), view.viewport()->mapToGlobal(QPointF(inside)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &release);
    // ASSERT stops the test here if the signal did not come, as the next line reads the first
    // entry.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 0);

    // Frames switched off: nothing is hovered or clicked.
    view.setFramesShown(false);
    EXPECT_EQ(view.frameAtView(inside), -1);
    // The picture is converted to the shown image's format so that only the pixels are compared.
    EXPECT_EQ(view.shownImage(), view.picture().convertToFormat(view.shownImage().format()));

    // Actual size: the zoom maps the pointer, the centring follows the size.
    view.setFramesShown(true);
    // Setting a zoom also ends the stretching, which the next line checks.
    view.setZoom(100);
    EXPECT_FALSE(view.fit());
    EXPECT_TRUE(view.centred());
    const PictureGeometry z = view.geometryNow();
    EXPECT_EQ(z.drawn.size(), QSize(100, 50));
    // At 100 % an offset in the drawing equals the picture pixel, and (20, 20) is inside the frame
    // from 10 to 30.
    EXPECT_EQ(view.frameAtView(z.drawn.topLeft() + QPoint(20, 20)), 0);
    view.setZoom(200);
    EXPECT_EQ(view.shownPercent(), 200);
}

TEST(FramedPictureView, aZoomedPictureShowsThePartScrolledTo)
{
    FramedPictureView view;
    // Without a border the viewport begins at the view's own corner and loses no pixels to a
    // frame.
    view.setFrameShape(QFrame::NoFrame);
    view.resize(100, 100);
    view.show();
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Columns 0 to 99 stay red and 100 to 199 become blue, so one pixel tells which half is shown.
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 200; ++x)
            picture.setPixelColor(x, y, Qt::blue);
    view.setPicture(picture);
    view.setZoom(200); // 400 x 400 in a view of about 100 x 100
    EXPECT_FALSE(view.centred());
    QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    // At 200 % the colours meet at column 200 of the 400. Scrolling beyond that puts even the
    // view's left edge into the blue half.
    EXPECT_GT(view.horizontalScrollBar()->value(), 200);
    shot = view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::blue));
    // The pointer follows the scrolled picture.
    const QPoint pixel = view.geometryNow().toPicture(QPoint(10, 10));
    EXPECT_GE(pixel.x(), 100);
    // Stretched back into the view: the whole picture, both halves.
    view.setFit(true);
    shot = view.viewport()->grab().toImage();
    const PictureGeometry g = view.geometryNow();
    // The samples lie 5 pixels in from each side of the drawn picture, away from any smoothing at
    // its edges. Seeing both colours shows that the scroll position no longer counts.
    EXPECT_EQ(shot.pixelColor(g.drawn.left() + 5, g.drawn.center().y()), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(g.drawn.right() - 5, g.drawn.center().y()), QColor(Qt::blue));
}
