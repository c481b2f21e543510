/*
 * Prepares the picture behind a chart: it finds the template's file, copies it into the tab's
 * images folder and works out how picture and chart are sized and offset against each other.
 * LoadBackground() runs the whole sequence and resets the tab's background record if the file
 * can't be used or copied. A placement stored for the same person, tree type and template takes
 * precedence over a computed one. The file lookup and size check are separate functions, which the
 * template settings dialog also uses for its preview.
 */
#include "charts/window/Background.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl::charts {

namespace {

// Rounds before the cast, because the cast alone drops the fraction: 149.6 would become 149
// instead of 150.
int rnd(double v) { return static_cast<int>(text::roundHalfEven(v)); }

} // namespace

// An empty result means no row exists, which placeOnBackground() answers by computing a placement;
// a row full of zeros would be taken as stored.
std::optional<StoredPlacement> readPlacement(db::Connection& project, int persId, int kind, int templId)
{
    db::Statement st(project, QStringLiteral("SELECT SCALE_G, WIDTH_G, HEIGHT_G, X_G, Y_G, SCALE_B, WIDTH_B, HEIGHT_B, "
                                             "X_B, Y_B FROM TREE_BACK_INFO WHERE PERS_ID = ? AND TREE_TYPE_ID = ? "
                                             "AND TEMPL_ID = ?"));
    st.bind(1, persId);
    st.bind(2, kind);
    st.bind(3, templId);
    if (!st.step())
        return std::nullopt;
    int v[10];
    // Null columns become 0. The values are passed on by position, so the SELECT list and the
    // members of StoredPlacement must keep the same order.
    for (int i = 0; i < 10; ++i)
        v[i] = st.isNull(i) ? 0 : static_cast<int>(st.int64(i));
    return StoredPlacement{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
}

QSize pictureSize(const QString& path)
{
    // A template's picture is outside data: its size is read by the
    // program's own image helper, never by a decoder that follows links.
    if (path.isEmpty() || QFileInfo(path).size() <= 0)
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QSize size = image::storedSize(f.readAll());
    // A size with a zero or negative side becomes an invalid QSize, so callers can rely on
    // isValid() or isEmpty(), and later divisions by width or height don't meet a zero.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QString backgroundFile(const QString& bgrFolder, const QString& name)
{
    // Accepts a bare file name: "tree.jpg" passes, while "a/tree.jpg" and "C:tree.jpg" give an
    // empty path. Two dots in a row are refused anywhere in the name.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QStringLiteral("..")) || name.contains(QLatin1Char(':')))
        return {};
    const QString path = QDir(bgrFolder).filePath(name);
    const QFileInfo fi(path);
    return fi.isFile() && !fi.isSymLink() ? path : QString();
}

// The image must have positive sides, as both are used as divisors. With a stored placement,
// b.ImageStyle must already be set, because it decides whether the picture may grow.
void placeOnBackground(TBackData& b, QSize image, int chartW, int chartH, int t,
                       const std::optional<StoredPlacement>& stored)
{
    b.ImageW = image.width();
    b.ImageH = image.height();
    b.ChartW = chartW;
    b.ChartH = chartH;
    if (stored) {
        b.ScaleG = stored->ScaleG;
        b.WidthG = stored->WidthG;
        b.HeightG = stored->HeightG;
        b.XG = stored->XG;
        b.YG = stored->YG;
        b.ScaleB = stored->ScaleB;
        b.WidthB = stored->WidthB;
        b.HeightB = stored->HeightB;
        b.XB = stored->XB;
        b.YB = stored->YB;
        if (b.ImageStyle == 1) {
            // Cards dragged past the stored picture grow it, keeping its proportions.
            const int h = rnd(chartH * b.ScaleG / 100.0) + b.YG;
            // With a picture of 800 by 400, a chart height of 1000, scale 100 and offset 20, h is
            // 1020. A stored height of 900 then grows to 1040, the width to 2080 and the scale to
            // 260.
            if (b.HeightB < h) {
                b.HeightB = h + 20;
                b.WidthB = rnd(double(b.HeightB) * b.ImageW / b.ImageH);
                b.ScaleB = rnd(b.HeightB * 100.0 / b.ImageH);
            }
            // Tests the width after the height step, which may already have enlarged it enough.
            const int w = rnd(chartW * b.ScaleG / 100.0) + b.XG;
            if (b.WidthB < w) {
                b.WidthB = w + 20;
                b.HeightB = rnd(double(b.WidthB) * b.ImageH / b.ImageW);
                b.ScaleB = rnd(b.WidthB * 100.0 / b.ImageW);
            }
        }
        return;
    }
    b.ScaleG = 100;
    b.WidthG = chartW;
    b.HeightG = chartH;
    b.XG = b.YG = 0;
    b.ScaleB = 100;
    b.WidthB = b.ImageW;
    b.HeightB = b.ImageH;
    b.XB = b.YB = 0;
    // A picture that fits inside the chart in both directions keeps its own size, and style 0
    // replaces the template's style.
    if (b.ImageW <= chartW && b.ImageH <= chartH) {
        b.ImageStyle = 0;
        return;
    }
    b.ImageStyle = 1;
    // Fits the picture to the chart's height. For a chart of 600 by 900, t of 60 and a picture of
    // 1600 by 1000, the height is 1000, the width 1600 and the offsets 500 and 80.
    const auto upright = [&] {
        b.HeightB = chartH + t + 40;
        b.WidthB = rnd(double(b.ImageW) * b.HeightB / b.ImageH);
        b.ScaleB = rnd(b.WidthB * 100.0 / b.ImageW);
        b.XG = (b.WidthB - chartW) / 2;
        b.YG = t + 20;
    };
    const auto wide = [&] {
        b.WidthB = chartW + 40;
        b.HeightB = rnd(double(b.WidthB) * b.ImageH / b.ImageW);
        b.ScaleB = rnd(b.WidthB * 100.0 / b.ImageW);
        b.XG = 20;
        b.YG = (b.HeightB - chartH) / 2;
    };
    // The chart's shape picks the first attempt; a margin below 20 switches to the other, which
    // overwrites all five values. With the same chart and a picture of 500 by 2000, upright()
    // gives XG -175, so wide() sets 640 by 2560.
    if (chartW < chartH + t) {
        upright();
        if (b.XG < 20)
            wide();
    } else {
        wide();
        if (b.YG < 20)
            upright();
    }
}

void LoadBackground(TTabData& tab, const TemplateRow& templ, db::Connection& project, const QString& bgrFolder,
                    int titleHeight)
{
    TBackData& b = tab.Back;
    if (templ.BGR_TYPE != 3) {
        b.reset();
        return;
    }
    const QString source = backgroundFile(bgrFolder, templ.BGR_IMAGE_FILE);
    const QSize size = pictureSize(source);
    if (size.isEmpty()) {
        // A missing, empty or unreadable picture draws the chart without one.
        b.reset();
        return;
    }
    const QString images = QDir(tab.Folder).filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    const QString copy = QDir(images).filePath(templ.BGR_IMAGE_FILE);
    // QFile::copy doesn't overwrite an existing file, so an earlier copy must go first.
    QFile::remove(copy);
    if (!QFile::copy(source, copy)) {
        b.reset();
        return;
    }
    b.Modified = false;
    b.Enabled = true;
    b.ImageStyle = templ.BGR_IMAGE_STYLE;
    b.ImageFile = copy;
    placeOnBackground(b, size, tab.ChartWidth + tab.ShiftRight - tab.ShiftLeft, tab.ChartHeight + tab.ShiftBottom,
                      titleHeight, readPlacement(project, tab.PersID, tab.TreeType, tab.TemplID));
}

} // namespace kl::charts
