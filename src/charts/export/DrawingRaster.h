#pragma once

#include "charts/export/ChartPicture.h"
#include "charts/export/DrawingCut.h"

#include <QHash>
#include <QRectF>
#include <QString>

namespace kl::charts {

// Draws a chart's SVG drawing into pictures in this process, without a
// browser: each tile is a stand-alone drawing of only the parts that reach
// into it (see DrawingCut), with its pictures written into it, drawn by the
// SVG renderer. A picture of any chart then costs a tile and the parts near
// it, not a browser page of its own (which held more than the rest of the
// program and the chart window together).
//
// The browser and the renderer read the drawing alike but for one property
// the chart's texts use: "dominant-baseline: middle", which the renderer
// does not know. It is drawn as the baseline shift the browser makes for it.
class DrawingRaster : public PictureSource {
public:
    // Added to every text whose middle stands on its line: half the x-height
    // of the common sans fonts (DejaVu Sans 0.55 em, Liberation Sans 0.52 em).
    static constexpr const char* kMiddleShift = "-0.27em";

    // Loads a drawing (a stand-alone SVG whose pictures are linked relative
    // to `folder`). False with the reason.
    bool load(const QString& svgText, const QString& folder, QString* error);
    // Tests draw from the whole drawing at once, to compare with the parts' pictures.
    static void setWholeDrawing(bool whole);

    // The drawing's own size (its view box).
    QSize drawingSize() const { return drawing_; }
    QSize pictureSize(double factor) const override;
    QImage drawPixels(const QRect& target, double factor, QString* error) override;

    // The stand-alone drawing of `area` (drawing pixels), `pixels` in size:
    // what the renderer is given for one tile.
    QString tileDrawing(const QRectF& area, QSize pixels);
    // A stand-alone drawing of the whole chart, `pixels` in size, whose
    // parts are `parts` (text in the drawing's own form); the pictures of what
    // is not a part (a print's background, drawn from one drawing for every
    // page) are written in only with `otherPictures`, those of the
    // definitions the parts draw from (stock portraits) always.
    QString drawingWith(const QString& parts, QSize pixels, bool otherPictures);
    const DrawingCut& cut() const { return cut_; }
    // Which picture a link of the drawing shows, whatever the file's name:
    // the same for two files of one picture; empty when it shows none.
    QString pictureIdentity(const QString& href);
    // Lets go of the pictures kept for the tiles to come; they are made
    // again when drawn again.
    void forgetPictures();
    // Whether a card, a line or another part of the chart that draws (one
    // whose place is not known, too), or a text above the parts such as the
    // title, reaches into an area (drawing pixels).
    bool holdsParts(const QRectF& area) const;

    // Parts' text with each stock portrait's pattern-filled box drawn as the
    // portrait's picture, clipped to the box's shape (clips named from
    // `clipPrefix`, which tells apart the parts of one drawing).
    QString stockPicturesDrawn(const QString& parts, const QString& clipPrefix = QStringLiteral("klStock")) const;

private:
    // The root start tag showing `area` over `pixels`.
    QString rootFor(const QRectF& area, QSize pixels) const;
    // A part of the drawing as the renderer is given it: its pictures
    // written in (or none with `pictures` false), and its texts' middles on
    // their lines as the browser shifts them.
    QString forRenderer(QStringView text, bool pictures);
    // A picture the drawing links to, as a PNG data address made by the
    // program's own decoder and encoder; empty when it is not a picture
    // inside the folder or the decoder refuses it.
    QString pictureData(const QString& href);

    DrawingCut cut_;
    QString folder_;
    // The name spaces the root lacks for a stand-alone drawing.
    QString names_;
    QSize drawing_;
    // Pictures written into tiles so far, within kPictureCache characters.
    QHash<QString, QString> pictures_;
    // Stock portraits' pattern ids and the pictures they show.
    QHash<QString, QString> stockHrefs_;
    qint64 pictureChars_ = 0;
};

} // namespace kl::charts
