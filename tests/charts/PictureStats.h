#pragma once
// Pixel statistics of a drawn chart picture.

#include <QImage>

#include <utility>

namespace kl::test {

// The fractions of near-black pixels and of pixels with ink in a picture.
inline std::pair<double, double> darkAndInk(const QImage& image)
{
    qint64 dark = 0, ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            dark += g < 40;
            ink += g < 200;
        }
    const double n = std::max(1.0, double(image.width()) * image.height());
    return {dark / n, ink / n};
}

} // namespace kl::test
