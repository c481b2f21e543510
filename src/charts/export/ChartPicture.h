#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace kl::charts {

// What a chart's picture is drawn from: the whole picture's size at a
// factor, and any rectangle of that picture (pixels of it), so that pieces
// of one picture meet without a seam.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual QSize pictureSize(double factor) const = 0;
    // Null with the reason.
    virtual QImage drawPixels(const QRect& target, double factor, QString* error) = 0;
};

// The size of a drawing's picture at `factor`, at least a pixel a side.
QSize pictureSizeOf(QSize drawing, double factor);

// The memory a picture export holds for the full-width rows it writes at a time.
constexpr qint64 kPictureStripBytes = 16LL * 1024 * 1024;
// The most column blocks a picture is drawn in (each is a file open while
// the picture is put together).
constexpr int kPictureMaxBlocks = 256;

// How many rows of a picture `width` pixels wide are written at a time.
int pictureStripRows(int width);

// Draws the whole drawing of `source` at `factor` into a picture file (3
// JPEG, 4 PNG, 5 BMP). A picture wider than a tile is drawn as column
// blocks, each packed as it comes into a temporary PNG, and the file is then
// written row by row from all the blocks at once: the memory held is one
// tile and the blocks' decoders, whatever the chart. `progress` is told the
// work done and the total (in rows, the final pass counted as one more
// block) before each step; false stops, and the result is false with no
// reason. False with the reason on failure; nothing is left at the file's
// name then, and no temporary either way.
bool writeChartPicture(PictureSource& source, double factor, int kind, const QString& fileName,
                       const std::function<bool(int done, int total)>& progress, QString* error);

} // namespace kl::charts
