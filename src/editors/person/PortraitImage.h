#pragma once

#include "editors/person/PersonRules.h"

#include <QByteArray>
#include <QImage>

namespace kl::person {

// The portrait a crop frame yields: the framed part of the picture stretched
// (nearest neighbour) to 220 × 293 pixels. A null image for an empty frame.
QImage cropPortrait(const QImage& picture, const CropFrame& frame);
// A stored portrait: JPEG of 24-bit pixels (transparency over white) at the
// program's JPEG quality; empty when the picture is null.
QByteArray portraitJpeg(const QImage& picture);

inline constexpr int kPortraitWidth = 220;
inline constexpr int kPortraitHeight = 293;

} // namespace kl::person
