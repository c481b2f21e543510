// The slide show's picture area: decoding on demand, wrapping and the five effects.
#include "places_docs/documents/ImageSlider.h"
#include "support/Wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Neighbouring positions get different pure colours, so one pixel tells which picture is on the
// screen.
const QColor kColours[] = {Qt::red, Qt::green, Qt::blue};

QImage picture(int position)
{
    // 60 by 40 has the same proportions as the 120 by 80 slider, so a picture scaled to fit leaves
    // no margins at the sampled points.
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(kColours[position % 3]);
    return img;
}

} // namespace

TEST(ImageSlider, everyEffectEndsOnTheNextPictureAndWrapsAfterTheLast)
{
    const ImageSlider::Effect effects[] = {ImageSlider::None, ImageSlider::Slide, ImageSlider::Fade,
                                           ImageSlider::SegmentedFade, ImageSlider::RandomSegmentedFade};
    for (const ImageSlider::Effect effect : effects) {
        ImageSlider slider;
        slider.resize(120, 80);
        slider.show();
        QList<int> asked;
        slider.setPictures(3, [&](int pos) {
            asked << pos;
            return picture(pos);
        });
        slider.setEffect(effect);
        slider.setDuration(60);
        slider.setPosition(1);
        // Lets work queued by setPosition run before the list of requested positions is compared.
        QApplication::processEvents();
        // The shown picture and the one after it, nothing more.
        EXPECT_EQ(asked, QList<int>({1, 2})) << effect;
        slider.next();
        EXPECT_EQ(slider.position(), 2);
        EXPECT_EQ(slider.animating(), effect != ImageSlider::None) << effect;
        if (slider.animating()) {
            // Half-way both pictures are on the screen.
            slider.setProgress(0.5);
            const QImage mid = slider.grab().toImage();
            if (effect == ImageSlider::Slide) {
                // In a slide the new picture enters from the right: at half-way x = 10 still shows
                // picture 1 and x = 100 already shows picture 2.
                EXPECT_EQ(mid.pixelColor(10, 40), kColours[1]);
                EXPECT_EQ(mid.pixelColor(100, 40), kColours[2]);
            } else if (effect == ImageSlider::Fade) {
                const QColor c = mid.pixelColor(60, 40);
                // An even mix of pure green and pure blue has about 127 in both channels, so 60
                // leaves room for rounding but fails if either picture is missing.
                EXPECT_GT(c.green(), 60);
                EXPECT_GT(c.blue(), 60);
            } else if (effect == ImageSlider::SegmentedFade) {
                // The strips on the left come first.
                EXPECT_GT(mid.pixelColor(31, 40).blue(), mid.pixelColor(31, 40).green());
                EXPECT_GT(mid.pixelColor(89, 40).green(), mid.pixelColor(89, 40).blue());
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !slider.animating(); }, kl::test::kWaitMs)) << effect;
        QApplication::processEvents();
        EXPECT_EQ(slider.grab().toImage().pixelColor(60, 40), kColours[2]) << effect;
        slider.next();
        // finish() ends the running effect without waiting for it. With None there is nothing to
        // end, and the call must do no harm.
        slider.finish();
        EXPECT_EQ(slider.position(), 0) << effect;
        EXPECT_EQ(slider.grab().toImage().pixelColor(60, 40), kColours[0]) << effect;
        // Each picture decoded once on the way: 1, 2 (ahead), 0 (ahead), 1 (ahead).
        QApplication::processEvents();
        // Picture 1 is counted twice although it was shown at the start, so the slider does not
        // keep what it has moved past.
        EXPECT_EQ(slider.decoded(), 4) << effect;
    }
}

TEST(ImageSlider, anEmptyListDoesNothing)
{
    ImageSlider slider;
    // With no pictures neither next() nor setPosition(0) may select anything, so the position
    // stays at -1.
    slider.setPictures(0, [](int) { return QImage(); });
    slider.next();
    slider.setPosition(0);
    EXPECT_EQ(slider.position(), -1);
    EXPECT_TRUE(slider.isEmpty());
}
