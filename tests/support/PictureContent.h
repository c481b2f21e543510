#pragma once
// Whether a picture shows anything: shared by the tests' screenshots and the
// check scripts/test runs on them afterwards.

#include <QImage>
#include <QSet>

namespace kl::test {

// Whether the picture holds more than one colour.
inline bool hasContent(const QImage& picture)
{
    if (picture.isNull())
        return false;
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = p.pixel(0, 0);
    for (int y = 0; y < p.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            if (line[x] != first)
                return true;
    }
    return false;
}

// The distinct colours of a picture, counted up to `enough`: a screenshot of
// one colour (nothing drawn) gives 1.
inline int distinctColours(const QImage& picture, int enough = 16)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> seen;
    for (int y = 0; y < img.height() && seen.size() < enough; y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width() && seen.size() < enough; x += 2)
            seen.insert(line[x]);
    }
    return static_cast<int>(seen.size());
}

} // namespace kl::test
