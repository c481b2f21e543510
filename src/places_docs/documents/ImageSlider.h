#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class QPropertyAnimation;

namespace kl {

// The slide show's picture area: one picture of a list at a time, moving to
// the next with a transition effect animated by a QPropertyAnimation. Pictures
// are decoded only when shown, and the one after the shown picture is decoded
// in advance, so that at most two are held.
class ImageSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    enum Effect { None = 0, Slide = 1, Fade = 2, SegmentedFade = 3, RandomSegmentedFade = 4 };
    // Decodes the picture at a position (a null image shows an empty area).
    using Loader = std::function<QImage(int position)>;

    explicit ImageSlider(QWidget* parent = nullptr);

    // The pictures: how many, and how to decode one. Clears what was held.
    void setPictures(int count, Loader loader);
    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Shows a position at once, without an effect.
    void setPosition(int position);
    int position() const { return position_; }
    // Moves to the next picture (after the last: the first) with the effect.
    void next();

    void setEffect(Effect effect) { effect_ = effect; }
    Effect effect() const { return effect_; }
    void setDuration(int ms) { duration_ = ms; }
    bool animating() const;
    // Ends a running transition at once.
    void finish();
    // How many pictures were decoded so far (tests check the preloading).
    int decoded() const { return decoded_; }
    int preloadedPosition() const { return preloadedAt_; }

    qreal progress() const { return progress_; }
    void setProgress(qreal progress);

Q_SIGNALS:
    void positionChanged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture(int position);
    void preload();
    QRect placed(const QImage& image) const;

    int count_ = 0;
    Loader loader_;
    int position_ = -1;
    QImage current_;
    QImage previous_;
    int preloadedAt_ = -1;
    QImage preloaded_;
    Effect effect_ = Slide;
    int duration_ = 700;
    qreal progress_ = 1.0;
    std::vector<int> stripOrder_;
    QPropertyAnimation* animation_;
    int decoded_ = 0;
};

} // namespace kl
