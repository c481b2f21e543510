#pragma once

#include "charts/engine/ChartTypes.h"

#include <QStringList>

namespace kl::charts {

// The arithmetic of placing a chart on its background picture, shared by the
// chart window and the placement dialog. Sizes are in pixels of the drawing;
// rounding goes half to even, halving truncates toward zero. A picture or
// chart of zero size leaves the record as it was where a ratio would divide
// by zero.

// Switching the picture mode (0 repeat, 1 do not repeat): the chart at its
// own size, the picture scaled to hold it.
void backModeChanged(TBackData& back, int imageStyle);
// One of the nine position buttons (0 top left ... 8 bottom right): the chart
// area shrunk to fit the picture, then put in that corner, edge or centre.
void PlaceChart(TBackData& back, int position);

// The size and scale edits of the dialog: each sets its value and works out
// its partners, keeping the proportions of the picture or the chart.
enum class BackEdit { ScaleB, WidthB, HeightB, ScaleG, WidthG, HeightG };
void backEditChanged(TBackData& back, BackEdit edit, int value);

// The chart area as the page reports it after a drag: position, size and
// the scale that size means.
void ReadChartArea(TBackData& back, int x, int y, int width, int height);

// The preview page of the placement dialog, as lines: the picture
// `pictureName` (in the page's folder) drawn once or repeated, the chart
// area with its four handles and its caption `areaCaption`.
QStringList backSetupPageLines(const TBackData& back, const QString& pictureName, const QString& areaCaption);

} // namespace kl::charts
