/*
 * Draws marked rectangles and their captions onto a copy of a picture, and converts between
 * positions in a view and pixels of the picture. The style comes from the registry, with every
 * value checked against its range. Caption size is measured first and the text is then drawn
 * through the same layout code, so that both break lines by the same rules. The geometry part
 * works out where the picture lies in the view, and its result is what turns a view position into
 * a picture pixel that can be looked up among the frames.
 */
#include "common/ui/DocumentFrames.h"

#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextLayout>

#include <cmath>

namespace kl {

namespace {

const QString kSetupKey = QStringLiteral("SOFTWARE\\KL\\fmSetup");

// A value outside the range is replaced by the fallback, not moved to the nearest limit: a line
// thickness of 60 with limits 1 to 50 gives the default thickness, not 50.
int bounded(int value, int low, int high, int fallback)
{
    return value < low || value > high ? fallback : value;
}

Qt::PenStyle penStyle(int lineType)
{
    switch (lineType) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// The caption font: the application's family at 14 points of a 96-dpi
// screen, in pixels so that a picture's own resolution does not change it.
QFont captionFont()
{
    QFont font = QGuiApplication::font();
    // At 14 points this is 14 * 96 / 72 = 18.67, rounded to 19 pixels.
    font.setPixelSize(static_cast<int>(std::nearbyint(kFrameCaptionPointSize * 96.0 / 72.0)));
    return font;
}

// The lines of a text caption wrapped at `width`: their count and the widest.
struct Wrapped {
    int lines = 0;
    qreal widest = 0;
};

// Lays each paragraph of `text` out in lines of `width`, one font height
// apart, and hands it with its line count to `done`: measuring and drawing
// both lay out through here, so a caption is drawn in the lines measured.
template <class Done>
void layParagraphs(const QString& text, const QFont& font, int width, const Done& done)
{
    const int lineHeight = QFontMetrics(font).height();
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, lines * lineHeight));
            ++lines;
        }
        layout.endLayout();
        // The layout lives only for this paragraph, so the callback must finish with it before
        // returning.
        done(layout, lines);
    }
}

Wrapped wrapText(const QString& text, const QFont& font, int width)
{
    Wrapped result;
    layParagraphs(text, font, width, [&](const QTextLayout& layout, int lines) {
        for (int i = 0; i < lines; ++i)
            result.widest = std::max(result.widest, layout.lineAt(i).naturalTextWidth());
        // A paragraph counts as at least one line, so a blank one takes up height. drawWrapped
        // advances by the same rule; the two must stay equal or the text would not fit its box.
        result.lines += std::max(1, lines);
    });
    return result;
}

// Draws a text caption wrapped at the box's width the way wrapText measures it.
void drawWrapped(QPainter& p, const QRect& box, const QString& text, const QFont& font)
{
    const int lineHeight = QFontMetrics(font).height();
    qreal y = box.top();
    layParagraphs(text, font, box.width(), [&](const QTextLayout& layout, int lines) {
        layout.draw(&p, QPointF(box.left(), y));
        y += std::max(1, lines) * lineHeight;
    });
}

} // namespace

FrameStyle readFrameStyle(const Registry& reg)
{
    FrameStyle s;
    // The default serves twice, as the result for a value that cannot be read and as the
    // replacement for one out of range.
    s.lineType = bounded(reg.readInteger(QStringLiteral("LineType"), s.lineType), 0, 4, s.lineType);
    s.lineThick = bounded(reg.readInteger(QStringLiteral("LineThick"), s.lineThick), 1, 50, s.lineThick);
    s.lineColorAuto = reg.readBool(QStringLiteral("LineColorAuto"), s.lineColorAuto);
    s.lineColor = bounded(reg.readInteger(QStringLiteral("LineColor"), s.lineColor), 0, 0xFFFFFF, s.lineColor);
    s.showCaption = bounded(reg.readInteger(QStringLiteral("ShowCaption"), s.showCaption), 0, 2, s.showCaption);
    return s;
}

FrameStyle readFrameStyle()
{
    Registry reg;
    if (!reg.openKey(kSetupKey, false))
        return {};
    return readFrameStyle(reg);
}

// Red is in the lowest byte, as in a Windows COLORREF: 255 is pure red and 0xFF0000 is pure blue.
// Bits above the lowest 24 are ignored.
QColor colourFromValue(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString frameCaptionText(const TFotoRect& frame)
{
    if (frame.kind != 4)
        return frame.caption;
    QString text = frame.caption;
    // The cut comes before the "#" signs become line breaks, so they count towards the limit, and
    // the three dots are added on top of it.
    if (text.size() > kFrameCaptionMaxChars)
        text = text.left(kFrameCaptionMaxChars) + QStringLiteral("...");
    text.replace(QLatin1Char('#'), QLatin1Char('\n'));
    return text;
}

// Measures the caption box in picture pixels. The 5 extra pixels cover the margins: drawing insets
// the text by 2 on the left and 1 on the right, which leaves 2 to spare.
QSize frameCaptionSize(const TFotoRect& frame)
{
    const QFont font = captionFont();
    const QFontMetrics fm(font);
    const QString text = frameCaptionText(frame);
    if (frame.kind != 4)
        return {fm.horizontalAdvance(text) + 5, fm.height()};
    const Wrapped wrapped = wrapText(text, font, kFrameCaptionWrapWidth);
    return {static_cast<int>(std::ceil(wrapped.widest)) + 5, wrapped.lines * fm.height()};
}

// Frames are painted in list order, so later ones cover earlier ones. With automatic colours the
// random source is asked three times per frame, for red, green and blue in that order, whether or
// not a caption is shown; a source with a fixed sequence therefore gives repeatable colours.
QImage drawDocumentFrames(const QImage& picture, const QList<TFotoRect>& frames, const FrameStyle& style,
                          const std::function<int()>& randomByte)
{
    // Painted on a copy in a format the painter draws on directly (a large
    // photograph is not converted pixel by pixel first).
    QImage canvas = picture;
    if (canvas.format() != QImage::Format_RGB32 && canvas.format() != QImage::Format_ARGB32_Premultiplied)
        canvas = canvas.convertToFormat(canvas.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    // A painter cannot work on a null image. Without frames the picture comes back unpainted,
    // though possibly already converted to the other format.
    if (canvas.isNull() || frames.isEmpty())
        return canvas;
    const auto nextByte = [&]() -> int {
        // The mask keeps a supplied number within 0 to 255, the range QColor accepts.
        if (randomByte)
            return randomByte() & 0xFF;
        return static_cast<int>(QRandomGenerator::global()->bounded(256));
    };
    const QFont font = captionFont();
    const QFontMetrics fm(font);
    // QImage shares its pixels until one copy is written to, so painting here leaves the caller's
    // picture as it was.
    QPainter p(&canvas);
    p.setFont(font);
    for (const TFotoRect& frame : frames) {
        QColor colour;
        if (style.lineColorAuto) {
            const int red = nextByte();
            const int green = nextByte();
            const int blue = nextByte();
            colour = QColor(red, green, blue);
        } else {
            colour = colourFromValue(style.lineColor);
        }
        QPen pen(colour, style.lineThick, penStyle(style.lineType), Qt::SquareCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top));
        if (style.showCaption != 1 && style.showCaption != 2)
            continue;
        const QSize size = frameCaptionSize(frame);
        // The box never reaches past the frame's right edge: with a frame from 100 to 180 and a
        // caption 120 wide, the box is 80 wide.
        const int boxRight = std::min(frame.right, frame.left + size.width());
        const int boxTop = style.showCaption == 1 ? frame.top - size.height() : frame.bottom;
        const QRect box(frame.left, boxTop, std::max(0, boxRight - frame.left), size.height());
        // A frame whose right edge is not beyond its left has no room for a caption.
        if (box.width() <= 0)
            continue;
        // Above the frame the box has a hairline border, below it the frames' own width.
        p.setPen(QPen(colour, style.showCaption == 1 ? 1 : style.lineThick));
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.setPen(Qt::black);
        const QString text = frameCaptionText(frame);
        const QRect inner = box.adjusted(2, 0, -1, 0);
        p.save();
        // The height was measured for the full caption width. In a box narrowed by its frame the
        // text can wrap into more lines than that, and the clip keeps them from running over the
        // picture. The surrounding save and restore stop the clip from cutting off the next frame.
        p.setClipRect(box);
        if (frame.kind == 4)
            drawWrapped(p, QRect(inner.topLeft(), QSize(std::min(inner.width(), kFrameCaptionWrapWidth), inner.height())),
                        text, font);
        else
            p.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       fm.elidedText(text, Qt::ElideRight, inner.width()));
        p.restore();
    }
    return canvas;
}

// Where frames overlap, the one with the lowest index is found, although later frames are painted
// over it. The point is in picture pixels, so a view position must go through toPicture first.
int frameAt(const QList<TFotoRect>& frames, QPoint pixel)
{
    for (int i = 0; i < frames.size(); ++i) {
        if (frames[i].contains(pixel))
            return i;
    }
    return -1;
}

PictureGeometry PictureGeometry::fitted(QSize picture, QSize view)
{
    PictureGeometry g;
    g.picture = picture;
    if (picture.isEmpty() || view.isEmpty())
        return g;
    const QSize size = image::fitSize(picture, view, true);
    // Half the free space goes on each side: a picture drawn 600 wide in a view of 800 starts at
    // 100.
    g.drawn = QRect(QPoint((view.width() - size.width()) / 2, (view.height() - size.height()) / 2), size);
    return g;
}

PictureGeometry PictureGeometry::zoomed(QSize picture, QSize view, int zoomPercent, QPoint scroll)
{
    PictureGeometry g;
    g.picture = picture;
    if (picture.isEmpty())
        return g;
    const int zoom = std::clamp(zoomPercent, 1, 200);
    // Each side keeps at least one pixel, so a thin picture at a low zoom still has a drawn area
    // for toPicture to divide by.
    const QSize size(std::max(1, static_cast<int>(std::nearbyint(picture.width() * zoom / 100.0))),
                     std::max(1, static_cast<int>(std::nearbyint(picture.height() * zoom / 100.0))));
    // Each axis is decided separately: a side that fits is centred and its scroll ignored, a
    // larger one is moved by the scroll. A 1000 x 500 picture at 50 percent is 500 x 250; in a
    // view of 800 x 200 it starts at x = 150 and at y = minus the vertical scroll.
    const int x = size.width() <= view.width() ? (view.width() - size.width()) / 2 : -scroll.x();
    const int y = size.height() <= view.height() ? (view.height() - size.height()) / 2 : -scroll.y();
    g.drawn = QRect(QPoint(x, y), size);
    return g;
}

// The result is not limited to the picture: a point beside the drawn area gives a pixel outside
// it, and an empty geometry gives (-1, -1).
QPoint PictureGeometry::toPicture(QPoint viewPoint) const
{
    if (picture.isEmpty() || drawn.isEmpty())
        return {-1, -1};
    // The pixel whose drawn square holds the point.
    const double x = std::floor((viewPoint.x() - drawn.x()) * static_cast<double>(picture.width()) / drawn.width());
    const double y =
        std::floor((viewPoint.y() - drawn.y()) * static_cast<double>(picture.height()) / drawn.height());
    return {static_cast<int>(x), static_cast<int>(y)};
}

int PictureGeometry::scalePercent() const
{
    if (picture.isEmpty())
        return 100;
    // The longer side is used because rounding to whole pixels distorts it least: a 1000 x 10
    // picture drawn at 333 x 3 reads 33 percent by its width but 30 by its height.
    if (picture.width() > picture.height())
        return static_cast<int>(std::nearbyint(drawn.width() * 100.0 / picture.width()));
    return static_cast<int>(std::nearbyint(drawn.height() * 100.0 / picture.height()));
}

} // namespace kl
