#pragma once

#include <QString>

#include <functional>

namespace kl::charts {

class PageGrabber;

// The memory a picture export holds for the rows it draws at a time.
constexpr qint64 kPictureStripBytes = 64LL * 1024 * 1024;

// How many rows of a picture `width` pixels wide are drawn at a time.
int pictureStripRows(int width);

// Draws the whole drawing loaded in `grabber` at `factor` into a picture
// file (3 JPEG, 4 PNG, 5 BMP), strip by strip: the memory held is one strip,
// whatever the chart. `progress` is told the rows done and the total before
// each strip; false stops, and the result is false with no reason. False
// with the reason on failure; nothing is left at the file's name then.
bool writeChartPicture(PageGrabber& grabber, double factor, int kind, const QString& fileName,
                       const std::function<bool(int rowsDone, int rows)>& progress, QString* error);

} // namespace kl::charts
