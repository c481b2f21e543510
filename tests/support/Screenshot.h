#pragma once

#include <QImage>
#include <QSet>

namespace kl::test {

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
