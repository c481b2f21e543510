#pragma once
// Pictures of windows for build/screenshots: a picture of one colour shows
// nothing a reader can judge, so saving one fails the test.

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QString>

class QWidget;

namespace kl::test {

// The folder build/screenshots, made when missing.
QString screenshotFolder();
// Whether the picture holds more than one colour.
bool hasContent(const QImage& picture);
// Saves the picture as build/screenshots/<name> (".png" added when the name
// has no suffix); fails when it is empty, of one colour or not written.
::testing::AssertionResult saveScreenshot(const QImage& picture, const QString& name);
// The same with a picture of the widget.
::testing::AssertionResult saveScreenshot(QWidget* widget, const QString& name);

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
