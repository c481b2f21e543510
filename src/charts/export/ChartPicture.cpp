#include "charts/export/ChartPicture.h"

#include "charts/export/PageGrabber.h"
#include "charts/export/PictureFile.h"

#include <QRect>

#include <algorithm>

namespace kl::charts {

int pictureStripRows(int width)
{
    // Four bytes a pixel while drawn.
    return static_cast<int>(std::clamp<qint64>(kPictureStripBytes / (4LL * std::max(1, width)), 1, PageGrabber::kTileSide));
}

bool writeChartPicture(PageGrabber& grabber, double factor, int kind, const QString& fileName,
                       const std::function<bool(int rowsDone, int rows)>& progress, QString* error)
{
    const QSize size = grabber.pictureSize(factor);
    PictureFile file;
    if (!file.open(fileName, kind, size, error))
        return false;
    const int rows = pictureStripRows(size.width());
    for (int y = 0; y < size.height(); y += rows) {
        if (progress && !progress(y, size.height())) {
            if (error)
                error->clear();
            return false;
        }
        const QImage strip = grabber.drawPixels(QRect(0, y, size.width(), std::min(rows, size.height() - y)), factor, error);
        if (strip.isNull() || !file.write(strip, error))
            return false;
    }
    if (progress)
        progress(size.height(), size.height());
    return file.commit(error);
}

} // namespace kl::charts
