#include "charts/export/ChartPicture.h"

#include "charts/export/PageGrabber.h"
#include "charts/export/PictureFile.h"
#include "platform/core/FreedMemory.h"

#include <QRect>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kl::charts {

namespace {

struct Layout {
    int blockWidth = 0;
    int blocks = 0;
    int bandRows = 0;
};

// Column blocks a tile wide (wider only past the most blocks), each drawn
// in bands of equal height within a tile's area.
Layout layoutOf(QSize size)
{
    Layout l;
    l.blockWidth = std::max(PageGrabber::tileSide(), (size.width() + kPictureMaxBlocks - 1) / kPictureMaxBlocks);
    l.blockWidth = std::min(l.blockWidth, size.width());
    l.blocks = (size.width() + l.blockWidth - 1) / l.blockWidth;
    const qint64 bands = std::max<qint64>(1, (qint64(size.height()) * l.blockWidth + PageGrabber::kTileArea - 1) / PageGrabber::kTileArea);
    l.bandRows = static_cast<int>((size.height() + bands - 1) / bands);
    return l;
}

// Draws one column of the picture band by band into `file`.
bool drawColumn(PictureSource& source, double factor, const QRect& column, int bandRows, PictureFile& file,
                const std::function<bool(int)>& step, QString* error)
{
    for (int y = 0; y < column.height(); y += bandRows) {
        if (!step(y))
            return false;
        const QImage band = source.drawPixels(
            QRect(column.x(), column.y() + y, column.width(), std::min(bandRows, column.height() - y)), factor, error);
        if (band.isNull() || !file.write(band, error))
            return false;
    }
    return true;
}

bool writeBlocks(PictureSource& source, double factor, int kind, const QString& fileName, const Layout& l,
                 const std::function<bool(int, int)>& progress, QString* error)
{
    const QSize size = source.pictureSize(factor);
    // The work in rows of every block and of the final pass, told over the picture's height.
    const auto report = [&](qint64 done) {
        return !progress || progress(static_cast<int>(done / (l.blocks + 1)), size.height());
    };
    // The file is started first: no block is drawn for a picture the
    // format cannot hold or the place cannot take.
    PictureFile file;
    if (!file.open(fileName, kind, size, error))
        return false;
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        if (error)
            *error = temporary.errorString();
        return false;
    }
    std::vector<QString> parts;
    for (int b = 0; b < l.blocks; ++b) {
        const int x = b * l.blockWidth, w = std::min(l.blockWidth, size.width() - x);
        parts.push_back(temporary.filePath(QStringLiteral("block%1.png").arg(b)));
        PictureFile block;
        if (!block.open(parts.back(), 4, QSize(w, size.height()), error))
            return false;
        const qint64 before = qint64(b) * size.height();
        if (!drawColumn(source, factor, QRect(x, 0, w, size.height()), l.bandRows, block,
                        [&](int y) { return report(before + y); }, error)
            || !block.commit(error))
            return false;
    }
    // The file row by row from every block at once.
    std::vector<std::unique_ptr<PngRows>> readers;
    for (int b = 0; b < l.blocks; ++b) {
        readers.push_back(std::make_unique<PngRows>());
        const int w = std::min(l.blockWidth, size.width() - b * l.blockWidth);
        if (!readers.back()->open(parts[b], QSize(w, size.height()), error))
            return false;
    }
    // A few rows at a time at most, so that the progress moves in this pass too.
    const int rows = std::min(pictureStripRows(size.width()), 64);
    QImage strip(size.width(), std::min(rows, size.height()), QImage::Format_RGB888);
    if (strip.isNull()) {
        if (error)
            *error = QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(size.width()).arg(rows);
        return false;
    }
    const qint64 before = qint64(l.blocks) * size.height();
    for (int y = 0; y < size.height(); y += rows) {
        if (!report(before + y))
            return false;
        const int n = std::min(rows, size.height() - y);
        for (int r = 0; r < n; ++r)
            for (int b = 0; b < l.blocks; ++b)
                if (!readers[b]->read(strip.scanLine(r) + qsizetype(b) * l.blockWidth * 3, error))
                    return false;
        if (!file.write(n == strip.height() ? strip : strip.copy(0, 0, size.width(), n), error))
            return false;
    }
    readers.clear();
    return file.commit(error);
}

} // namespace

QSize pictureSizeOf(QSize drawing, double factor)
{
    return QSize(std::max(1, static_cast<int>(std::lround(drawing.width() * factor))),
                 std::max(1, static_cast<int>(std::lround(drawing.height() * factor))));
}

int pictureStripRows(int width)
{
    // Four bytes a pixel at most while written (a BMP's rows are turned round).
    return static_cast<int>(std::clamp<qint64>(kPictureStripBytes / (4LL * std::max(1, width)), 1, PageGrabber::kTileSide));
}

bool writeChartPicture(PictureSource& source, double factor, int kind, const QString& fileName,
                       const std::function<bool(int done, int total)>& progress, QString* error)
{
    const QSize size = source.pictureSize(factor);
    const Layout l = layoutOf(size);
    // A stop asked for ends the work with no reason given.
    bool stopped = false;
    const auto told = [&](int done, int total) {
        stopped = progress && !progress(done, total);
        return !stopped;
    };
    bool ok = false;
    if (l.blocks > 1) {
        ok = writeBlocks(source, factor, kind, fileName, l, told, error);
    } else {
        // One block: its bands go straight into the file.
        PictureFile file;
        ok = file.open(fileName, kind, size, error)
            && drawColumn(source, factor, QRect(QPoint(0, 0), size), l.bandRows, file,
                          [&](int y) { return told(y, size.height()); }, error)
            && file.commit(error);
    }
    if (stopped && error)
        error->clear();
    // The tiles, blocks and rows went in pieces of many megabytes each.
    releaseFreedMemory();
    if (ok && progress)
        progress(size.height(), size.height());
    return ok;
}

} // namespace kl::charts
