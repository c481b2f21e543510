#pragma once

#include "charts/export/DrawingCut.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace kl::web {
class BrowserView;
}

namespace kl::charts {

// Draws a chart's SVG drawing into pictures, on white, one area at a time: a
// browser that never shows on screen loads a page holding only the drawing,
// sized for the factor asked; each area is grabbed tile by tile once the
// browser has drawn it (a sentinel row under the tile shows the colour set
// for that tile). Memory stays with the area asked for, never the whole
// chart: the page holds only the chart's parts near the area being drawn
// (see DrawingCut), and print pages of any chart are drawn one at a time.
//
// The calls wait for the browser, each within a time limit: the browser
// engine answers only through the event loop. The picture files, print and
// the print preview are drawn without a browser (DrawingRaster, ChartPdf).
class PageGrabber : public QObject {
    Q_OBJECT
public:
    // The most a tile holds: a side, and an area. The program and the
    // engine hold several copies of a tile while it is drawn and grabbed, 4
    // MB each at this area; a smaller one takes more grabs for little less.
    static constexpr int kTileSide = 8192;
    static constexpr qint64 kTileArea = 1024 * 1024;
    // Tests take pictures in small tiles to see them put together; 0 restores kTileSide.
    static void setTileSide(int side);
    static int tileSide();

    explicit PageGrabber(QObject* parent = nullptr);
    ~PageGrabber() override;

    // Loads a drawing (a stand-alone SVG whose pictures are linked relative
    // to `folder`); the page copy is written into `folder`. False with the reason.
    bool load(const QString& svgText, const QString& folder, QString* error);
    // The drawing's own size (its view box).
    QSize drawingSize() const { return drawing_; }
    // The area of the drawing (in drawing pixels) at `factor`: a picture of
    // the area's size times the factor. Null with the reason.
    QImage draw(const QRectF& area, double factor, QString* error);
    // The same for a rectangle of the picture of the whole drawing at
    // `factor` (pixels of that picture), so that strips of one picture meet
    // without a seam.
    QImage drawPixels(const QRect& target, double factor, QString* error);
    // The whole drawing's picture size at `factor`.
    QSize pictureSize(double factor) const;

    // The view box of an SVG text's root element; empty when it has none.
    static QSize viewBoxOf(const QString& svgText);

private:
    bool setFactor(double factor, QString* error);
    // Puts into the page the parts an area of the drawing needs (drawing
    // pixels), unless the parts of `needed` are there already.
    bool show(const QRectF& needed, const QRectF& area, QString* error);
    // Writes the page file that shows `drawingText` and loads it into the view.
    bool loadCopy(const QString& drawingText, QString* error);
    // Loads a page file into the view within `ms`.
    bool loadFile(const QString& path, int ms, QString* error);
    bool grabTile(QPoint at, QSize tile, QImage& into, QPoint intoAt, QString* error);
    QVariant evaluate(const QString& script, bool* ok, int ms = 20000);
    bool waitUntil(const std::function<bool()>& done, int ms);

    std::unique_ptr<web::BrowserView> view_;
    QString copyPath_;
    DrawingCut cut_;
    // The area whose parts the page holds; null for none.
    QRectF shown_;
    QSize drawing_;
    double factor_ = 0;
    int sentinelCount_ = 0;
};

} // namespace kl::charts
