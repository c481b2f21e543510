/*
 * Draws a scaled picture with a selection frame over it and turns mouse drags into new frame
 * edges. A press records the zone under the pointer and a copy of the four edges; moves compute
 * the edges afresh from that copy, correct them for order, borders and aspect, then repaint or
 * report through the callback. Edges are held in picture pixels but the mouse works in view
 * pixels, so hit testing and dragging convert between the two.
 */
#include "common/ui/TScaleImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kl {

namespace {
// Rounds halves to even in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int N(double v)
{
    return static_cast<int>(std::nearbyint(v));
}
constexpr int kTolerance = 2;
const QColor kDim(227, 223, 224, 170);
const QColor kFrame(0x64, 0x95, 0xED);
} // namespace

TScaleImage::TScaleImage(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the cursor could not follow
    // the zones.
    setMouseTracking(true);
}

void TScaleImage::setBitmap(const QImage& image)
{
    bitmap_ = image;
    setScale(scale_);
}

void TScaleImage::setScale(double scale)
{
    // Zero, a negative value or NaN falls back to 1; the size stays at least 1 pixel, also for a
    // null picture.
    scale_ = scale > 0 ? scale : 1.0;
    setFixedSize(std::max(1, N(bitmap_.width() * scale_)), std::max(1, N(bitmap_.height() * scale_)));
    update();
}

void TScaleImage::setNoSelect(bool on)
{
    noSelect_ = on;
}

// An edge stops at its opposite one, so order matters when a whole frame is set: from the initial
// zeros, bottom must be opened before top can leave 0.
void TScaleImage::setSelectedTop(int v)
{
    top_ = std::min(std::clamp(v, 0, bitmap_.height()), bottom_);
}

void TScaleImage::setSelectedBottom(int v)
{
    bottom_ = std::max(std::clamp(v, 0, bitmap_.height()), top_);
}

void TScaleImage::setSelectedLeft(int v)
{
    left_ = std::min(std::clamp(v, 0, bitmap_.width()), right_);
}

void TScaleImage::setSelectedRight(int v)
{
    right_ = std::max(std::clamp(v, 0, bitmap_.width()), left_);
}

int TScaleImage::handleHalfSize() const
{
    const int w = bitmap_.width();
    const int h = bitmap_.height();
    // A 1000 x 800 picture gives 800 * 5 / 500 = 8; 300 x 200 gives 2, which is raised to 5.
    const int d = h <= w ? N(h * 5 / 500.0) : N(w * 5 / 400.0);
    return std::max(d, 5);
}

int TScaleImage::toView(int v, bool horizontal) const
{
    const int bm = horizontal ? bitmap_.width() : bitmap_.height();
    const int ctl = horizontal ? width() : height();
    return bm > 0 ? static_cast<int>(static_cast<qint64>(v) * ctl / bm) : 0;
}

// Zones run row by row from the top left, with 5 inside. For a frame at 100..200 across and
// 50..150 down, (101, 51) is 1, (150, 51) is 2 and (150, 100) is 5. A point exactly two pixels
// inside an edge passes both tests, so the order of the checks decides.
int TScaleImage::hitTest(const QPoint& p) const
{
    const int l = toView(left_, true), r = toView(right_, true);
    const int t = toView(top_, false), b = toView(bottom_, false);
    const int x = p.x(), y = p.y();
    auto near = [](int v, int edge) { return std::abs(v - edge) <= kTolerance; };
    auto between = [](int v, int a, int z) { return v >= a + kTolerance && v <= z - kTolerance; };
    if (near(x, l) && near(y, t))
        return 1;
    if (between(x, l, r) && near(y, t))
        return 2;
    if (near(x, r) && near(y, t))
        return 3;
    if (near(x, l) && between(y, t, b))
        return 4;
    if (between(x, l, r) && between(y, t, b))
        return 5;
    if (near(x, r) && between(y, t, b))
        return 6;
    if (near(x, l) && near(y, b))
        return 7;
    if (between(x, l, r) && near(y, b))
        return 8;
    if (near(x, r) && near(y, b))
        return 9;
    return 0;
}

void TScaleImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (bitmap_.isNull())
        return;
    p.drawImage(rect(), bitmap_);
    if (noSelect_)
        return;
    // The overlay is drawn in picture pixels and scaled with the picture.
    p.save();
    p.scale(static_cast<double>(width()) / bitmap_.width(), static_cast<double>(height()) / bitmap_.height());
    const int w = bitmap_.width(), h = bitmap_.height();
    // The four strips must not overlap: kDim is translucent, and a spot painted twice would come
    // out stronger.
    p.fillRect(QRect(0, 0, left_, h), kDim);
    p.fillRect(QRect(right_, 0, w - right_, h), kDim);
    p.fillRect(QRect(left_, 0, right_ - left_, top_), kDim);
    p.fillRect(QRect(left_, bottom_, right_ - left_, h - bottom_), kDim);
    QPen pen(kFrame);
    pen.setStyle(Qt::DashLine);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawRect(QRect(left_, top_, right_ - left_, bottom_ - top_));
    const int d = handleHalfSize();
    const int mx = left_ + (right_ - left_) / 2;
    const int my = top_ + (bottom_ - top_) / 2;
    auto handle = [&](int cx, int cy) {
        p.fillRect(QRect(QPoint(cx - d, cy - d), QPoint(cx + d - 1, cy + d - 1)), kFrame);
        p.fillRect(QRect(QPoint(cx - d + 1, cy - d + 1), QPoint(cx + d - 2, cy + d - 2)), Qt::white);
    };
    // A handle needs room between the frame and the picture's border, so a frame touching the left
    // border has none on its left side.
    if (d < left_ && d < top_)
        handle(left_, top_);
    if (d < w - right_ && d < top_)
        handle(right_, top_);
    if (d < left_ && d < h - bottom_)
        handle(left_, bottom_);
    if (d < w - right_ && d < h - bottom_)
        handle(right_, bottom_);
    if (d < top_)
        handle(mx, top_);
    if (d < h - bottom_)
        handle(mx, bottom_);
    if (d < left_)
        handle(left_, my);
    if (d < w - right_)
        handle(right_, my);
    p.restore();
}

void TScaleImage::mousePressEvent(QMouseEvent* event)
{
    if (bitmap_.isNull())
        return;
    // Another button gives mode 0 and so ends a drag in progress.
    mode_ = event->button() == Qt::LeftButton ? hitTest(event->position().toPoint()) : 0;
    if (mode_ != 0) {
        press_ = event->position().toPoint();
        pressTop_ = top_;
        pressLeft_ = left_;
        pressRight_ = right_;
        pressBottom_ = bottom_;
    }
}

void TScaleImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mode_ = 0;
}

void TScaleImage::clampAll()
{
    top_ = std::clamp(top_, 0, bitmap_.height());
    bottom_ = std::clamp(bottom_, 0, bitmap_.height());
    left_ = std::clamp(left_, 0, bitmap_.width());
    right_ = std::clamp(right_, 0, bitmap_.width());
}

// `edge` is top_ or bottom_ itself, by reference. CentreAcross fits the width to the height around
// the old centre: at aspect 0.75, a frame from 100 to 250 whose height becomes 240 needs a width
// of 180, so left moves by -15 to 85 and right becomes 265.
void TScaleImage::fixVertical(int& edge, bool isTop, Fix fix)
{
    edge = std::clamp(edge, 0, bitmap_.height());
    if (isTop && top_ > bottom_)
        top_ = bottom_;
    if (!isTop && bottom_ < top_)
        bottom_ = top_;
    if (Aspect <= 0 || fix != Fix::CentreAcross)
        return;
    const int w = right_ - left_;
    const int h = bottom_ - top_;
    left_ += N((w - h * Aspect) / 2);
    right_ = left_ + N(h * Aspect);
}

// The counterpart for left_ and right_. Corner drags hold the opposite horizontal edge: with
// bottom 300, width 150 and aspect 0.75, TopFromBottom gives a height of 200 and puts top at 100.
void TScaleImage::fixHorizontal(int& edge, bool isLeft, Fix fix)
{
    edge = std::clamp(edge, 0, bitmap_.width());
    if (isLeft && left_ > right_)
        left_ = right_;
    if (!isLeft && right_ < left_)
        right_ = left_;
    if (Aspect <= 0 || fix == Fix::Plain)
        return;
    const int w = right_ - left_;
    const int h = bottom_ - top_;
    if (fix == Fix::CentreAcross) {
        top_ += N((h - w / Aspect) / 2);
        bottom_ = top_ + N(w / Aspect);
    } else if (fix == Fix::TopFromBottom) {
        top_ = bottom_ - N(w / Aspect);
    } else {
        bottom_ = top_ + N(w / Aspect);
    }
}

void TScaleImage::mouseMoveEvent(QMouseEvent* event)
{
    if (bitmap_.isNull())
        return;
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        static const Qt::CursorShape shapes[10] = {Qt::ArrowCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                   Qt::SizeHorCursor, Qt::SizeAllCursor,   Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                                   Qt::SizeVerCursor, Qt::SizeFDiagCursor};
        setCursor(shapes[hitTest(pos)]);
        return;
    }
    if (mode_ == 0)
        return;
    // Measured from the press point, not from the last move, so rounding does not add up; the
    // 64-bit product avoids overflow.
    const int dx = static_cast<int>(static_cast<qint64>(pos.x() - press_.x()) * bitmap_.width() / std::max(1, width()));
    const int dy = static_cast<int>(static_cast<qint64>(pos.y() - press_.y()) * bitmap_.height() / std::max(1, height()));
    switch (mode_) {
    case 1:
        top_ = pressTop_ + dy;
        left_ = pressLeft_ + dx;
        // With an aspect this replaces the dragged top_ by one derived from the width, so dx alone
        // sizes the frame; the vertical fix then merely clamps.
        fixHorizontal(left_, true, Fix::TopFromBottom);
        fixVertical(top_, true, Fix::Plain);
        break;
    case 2:
        top_ = pressTop_ + dy;
        fixVertical(top_, true, Fix::CentreAcross);
        break;
    case 3:
        top_ = pressTop_ + dy;
        right_ = pressRight_ + dx;
        fixHorizontal(right_, false, Fix::TopFromBottom);
        fixVertical(top_, true, Fix::Plain);
        break;
    case 4:
        left_ = pressLeft_ + dx;
        fixHorizontal(left_, true, Fix::CentreAcross);
        break;
    case 5:
        left_ = pressLeft_ + dx;
        right_ = pressRight_ + dx;
        top_ = pressTop_ + dy;
        bottom_ = pressBottom_ + dy;
        // Pushed past a border, the frame shrinks around its middle. At aspect 0.75, a frame
        // 0..150 by 100..300 moved by -20 across has left clamped to 0 and right at 130; the
        // height becomes 173, from 113 to 286. Dragging back restores the size, as the edges start
        // from the press copy.
        fixHorizontal(left_, true, Fix::CentreAcross);
        fixVertical(top_, true, Fix::CentreAcross);
        fixHorizontal(right_, false, Fix::CentreAcross);
        fixVertical(bottom_, false, Fix::CentreAcross);
        break;
    case 6:
        right_ = pressRight_ + dx;
        fixHorizontal(right_, false, Fix::CentreAcross);
        break;
    case 7:
        left_ = pressLeft_ + dx;
        bottom_ = pressBottom_ + dy;
        fixHorizontal(left_, true, Fix::BottomFromTop);
        fixVertical(bottom_, false, Fix::Plain);
        break;
    case 8:
        bottom_ = pressBottom_ + dy;
        fixVertical(bottom_, false, Fix::CentreAcross);
        break;
    case 9:
        right_ = pressRight_ + dx;
        bottom_ = pressBottom_ + dy;
        fixHorizontal(right_, false, Fix::BottomFromTop);
        fixVertical(bottom_, false, Fix::Plain);
        break;
    default:
        break;
    }
    clampAll();
    if (!OnSelectChange) {
        update();
    } else if (Aspect != 0) {
        OnSelectChange(true, true, true, true);
    } else {
        // The flags are top, left, right, bottom; mode 7, for instance, reports left and bottom.
        OnSelectChange(mode_ == 1 || mode_ == 2 || mode_ == 3 || mode_ == 5, mode_ == 1 || mode_ == 4 || mode_ == 5 || mode_ == 7,
                       mode_ == 3 || mode_ == 5 || mode_ == 6 || mode_ == 9, mode_ == 5 || mode_ == 7 || mode_ == 8 || mode_ == 9);
    }
}

} // namespace kl
