#pragma once

#include <QString>

#include <functional>

namespace kl::charts {

class PageGrabber;

// The memory a picture export holds for the full-width rows it writes at a time.
constexpr qint64 kPictureStripBytes = 16LL * 1024 * 1024;
// The most column blocks a picture is drawn in (each is a file open while
// the picture is put together).
constexpr int kPictureMaxBlocks = 256;

// How many rows of a picture `width` pixels wide are written at a time.
int pictureStripRows(int width);

// Draws the whole drawing loaded in `grabber` at `factor` into a picture
// file (3 JPEG, 4 PNG, 5 BMP). A picture wider than a tile is drawn as
// column blocks, each packed as it comes into a temporary PNG, and the file
// is then written row by row from all the blocks at once: the memory held is
// one tile and the blocks' decoders, whatever the chart, and the browser
// holds only the parts of one block. `progress` is told the work done and
// the total (in rows, the final pass counted as one more block) before each
// step; false stops, and the result is false with no reason. False with the
// reason on failure; nothing is left at the file's name then, and no
// temporary either way.
bool writeChartPicture(PageGrabber& grabber, double factor, int kind, const QString& fileName,
                       const std::function<bool(int done, int total)>& progress, QString* error);

} // namespace kl::charts
