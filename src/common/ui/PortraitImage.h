#pragma once

#include <QByteArray>
#include <QImage>

namespace kl {

// A person's portrait is 220 × 293 pixels (3:4), cut from a larger photo.
inline constexpr int kPortraitWidth = 220;
inline constexpr int kPortraitHeight = 293;

// A frame in picture pixels: left, top, right and bottom edges (right and bottom exclusive).
struct CropFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// To the nearest integer, halves to even (the rounding of frames and scales).
int roundEven(double v);

// The first crop frame for a picture of w × h pixels, as the person editor and
// the persons page open the portrait selection.
CropFrame initialCropFrame(int w, int h);

// The portrait a frame yields: the framed part of the picture stretched
// (nearest neighbour) to 220 × 293 pixels. A null image for an empty frame.
QImage cropPortrait(const QImage& picture, const CropFrame& frame);
// A stored portrait: JPEG of 24-bit pixels (transparency over white) at the
// program's JPEG quality; empty when the picture is null.
QByteArray portraitJpeg(const QImage& picture);

} // namespace kl
