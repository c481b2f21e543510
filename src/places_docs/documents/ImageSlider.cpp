/*
 * Shows one picture at a time and paints the change to the next as a transition. next() keeps the
 * outgoing picture in previous_, takes the new one into current_ and starts the animation, which
 * drives setProgress and so the repaints; paintEvent mixes the two by progress_. A null previous_
 * or a progress of 1 means that no transition is on. After each move a zero timer decodes the
 * following picture, which picture() then hands over without calling the loader again. setPictures
 * has to come first, since without a count both moves do nothing.
 */
#include "places_docs/documents/ImageSlider.h"

#include "platform/image/ImageFile.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace kl {

namespace {
// Must stay at 2 or more, because paintEvent divides by kStrips - 1.
constexpr int kStrips = 10;
}

ImageSlider::ImageSlider(QWidget* parent)
    : QWidget(parent)
    , animation_(new QPropertyAnimation(this, "progress", this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // Frees the outgoing picture when a transition runs to its end. One stopped midway does not
    // emit finished, so finish() clears it itself.
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        previous_ = QImage();
        update();
    });
}

void ImageSlider::setPictures(int count, Loader loader)
{
    finish();
    count_ = std::max(0, count);
    loader_ = std::move(loader);
    // At -1 nothing is shown, and next() leads to position 0.
    position_ = -1;
    current_ = previous_ = preloaded_ = QImage();
    preloadedAt_ = -1;
    update();
}

QImage ImageSlider::picture(int position)
{
    if (position == preloadedAt_ && position >= 0) {
        preloadedAt_ = -1;
        // The preloaded picture is handed over once and its slot emptied, so preload() can fill it
        // for the next position.
        return std::exchange(preloaded_, QImage());
    }
    if (!loader_)
        return {};
    ++decoded_;
    return loader_(position);
}

void ImageSlider::preload()
{
    if (count_ < 2 || position_ < 0)
        return;
    // Wraps round: with 5 pictures, position 4 preloads 0. A second queued call finds the position
    // already there and returns.
    const int at = (position_ + 1) % count_;
    if (at == preloadedAt_)
        return;
    preloaded_ = QImage();
    preloadedAt_ = -1;
    if (!loader_)
        return;
    ++decoded_;
    preloaded_ = loader_(at);
    preloadedAt_ = at;
}

// A position out of range is ignored and leaves a running transition alone. The current position
// is neither decoded nor signalled again.
void ImageSlider::setPosition(int position)
{
    if (position < 0 || position >= count_)
        return;
    finish();
    if (position != position_) {
        current_ = picture(position);
        position_ = position;
        Q_EMIT positionChanged(position_);
    }
    update();
    // The next picture is decoded once this one is on the screen.
    QTimer::singleShot(0, this, [this] { preload(); });
}

void ImageSlider::next()
{
    if (count_ == 0)
        return;
    finish();
    const int to = (position_ + 1) % count_;
    previous_ = current_;
    current_ = picture(to);
    position_ = to;
    Q_EMIT positionChanged(position_);
    if (effect_ == None || previous_.isNull() || duration_ <= 0) {
        previous_ = QImage();
        progress_ = 1.0;
        update();
    } else {
        stripOrder_.resize(kStrips);
        std::iota(stripOrder_.begin(), stripOrder_.end(), 0);
        if (effect_ == RandomSegmentedFade)
            std::shuffle(stripOrder_.begin(), stripOrder_.end(), *QRandomGenerator::global());
        animation_->setDuration(duration_);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        // Starting writes progress 0 at once, replacing the 1.0 left by finish().
        animation_->start();
    }
    QTimer::singleShot(0, this, [this] { preload(); });
}

bool ImageSlider::animating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void ImageSlider::finish()
{
    if (animating())
        animation_->stop();
    progress_ = 1.0;
    previous_ = QImage();
    update();
}

void ImageSlider::setProgress(qreal progress)
{
    progress_ = std::clamp(progress, 0.0, 1.0);
    update();
}

QRect ImageSlider::placed(const QImage& image) const
{
    const QSize size = image::fitSize(image.size(), this->size(), false);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void ImageSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto draw = [&](const QImage& img, QPoint shift = {}) {
        if (!img.isNull())
            p.drawImage(placed(img).translated(shift), img);
    };
    if (previous_.isNull() || progress_ >= 1.0) {
        draw(current_);
        return;
    }
    const qreal t = progress_;
    switch (effect_) {
    case Slide: {
        // In a view 800 wide at t = 0.25, the old picture is shifted 200 to the left and the new
        // one starts at 600.
        const int dx = static_cast<int>(width() * t);
        draw(previous_, QPoint(-dx, 0));
        draw(current_, QPoint(width() - dx, 0));
        break;
    }
    case Fade:
        draw(previous_);
        p.setOpacity(t);
        draw(current_);
        break;
    case SegmentedFade:
    case RandomSegmentedFade: {
        // The strip width is rounded up so that the strips cover the view: 805 gives 81, and ten
        // strips reach 810.
        draw(previous_);
        // Each strip fades in over half of the transition, the strips one after another.
        const int stripWidth = (width() + kStrips - 1) / kStrips;
        for (int k = 0; k < kStrips; ++k) {
            const int strip = stripOrder_.empty() ? k : stripOrder_[static_cast<size_t>(k)];
            // The starts run from 0 for the first strip to 0.5 for the last. At t = 0.5 the first
            // is fully shown and the last just begins.
            const qreal start = 0.5 * k / (kStrips - 1);
            const qreal local = std::clamp((t - start) / 0.5, 0.0, 1.0);
            if (local <= 0)
                continue;
            p.save();
            p.setClipRect(QRect(strip * stripWidth, 0, stripWidth, height()));
            p.setOpacity(local);
            draw(current_);
            p.restore();
        }
        break;
    }
    default:
        draw(current_);
        break;
    }
}

} // namespace kl
