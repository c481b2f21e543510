#pragma once

#include "charts/engine/PedigreeState.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kl::charts {

// The page of a laid-out card chart: one HTML document holding one inline SVG
// drawing, written into the chart's PageLines as a list of lines whose
// positions the chart window keeps (the size line, the level rows, the
// title), and outside site mode as the tab folder's "output_1.html".
class PedigreePage {
public:
    explicit PedigreePage(PedigreeState& state);
    PedigreePage(const PedigreePage&) = delete;
    PedigreePage& operator=(const PedigreePage&) = delete;

    void write(int templId);

private:
    void checkOneCardPerPerson() const;
    // The title's lines and height, the rows and the background picture.
    void measure();
    void writeHead();
    // The drawing's element with its sizes, up to the start of its style sheet.
    void writeSvgStart();
    void writeTextStyles();
    // The level rows' fills and the connectors' line classes.
    void writeLineStyles();
    // The card classes, up to the end of the style sheet and the grid patterns.
    void writeCardStyles();
    // The shadow filter, the card shapes, the branch mark and the stock pictures.
    void writeShapes();
    // The level rows or the background picture, the grid, the title and the area group.
    void writeBands();
    void writeCards();
    // The chart's and the rows' figures beside the chart, which widen the canvas.
    void writeStatistics();
    void writeEnd();

    PedigreeState& s_;
    ChartContext& ctx_;
    PedigreeResults& out_;
    QStringList titleLines_;
    int titleH_ = 0, rowH_ = 0, rows_ = 0, scale_ = 100;
    bool picture_ = false, pictureExists_ = false;
    QString pictureRef_;
    // The persons with a photo file in the tab folder, while the page is written.
    QSet<int> photoIds_;
};

} // namespace kl::charts
