#pragma once

#include "charts/engine/ChartTypes.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace kl::charts {

// What the window must do to a page once it has loaded or been zoomed: the
// script calls in order, the scroll position and the canvas size for the
// status bar. Computed without a browser, so the rules are testable alone.
struct PageFitResult {
    QStringList calls;
    bool scrollSet = false;
    int scrollX = 0, scrollY = 0;
    bool showSize = false;
    int sizeW = 0, sizeH = 0;
};

// Where the window stands when a page finished loading.
struct PageFitInput {
    QSize view;              // the browser's client size
    int titleHeight = 0;
    bool wholeChart = false; // the whole-chart zoom button is down
    bool firstLoad = false;  // a new tab or kind switch: scroll to the root's card
    bool pedigree = true;    // kinds 0 to 3
    // The root's card (its place plus offset) and the card size, for the first load.
    bool rootFound = false;
    int rootX = 0, rootY = 0;
    int cardWidth = 0, cardHeight = 0;
};

// Fits a freshly loaded page to the browser: centres a narrow chart, applies
// the tab's zoom and a stored canvas of its drag session. Changes the tab's
// canvas fields as the page does.
PageFitResult fitLoadedPage(TTabData& tab, const PageFitInput& in);

// The size the zoom applies to: the background picture's drawn size for a
// picture drawn under the chart, else the canvas.
QSize zoomBase(const TTabData& tab);
// The zoom that shows the whole chart in the browser (0 for an empty canvas).
int wholeChartZoom(const TTabData& tab, QSize view);

// Zooms the tab: its Scale becomes the zoom (0 = whole chart, worked out);
// returns the setScale call.
QString applyScale(TTabData& tab, int percent, QSize view, int* zoomOut = nullptr);

// The setCanvasSize call for a canvas of w x h typed by the user; updates the
// tab's canvas and session size and marks the size as chosen.
QString canvasSizeCall(TTabData& tab, int w, int h);

// The caption of the arbitrary-zoom button at a track-bar position: pressed
// shows the position ("Arbitrary (130%)...").
QString arbitraryZoomCaption(const QString& arbitrary, int position, bool pressed);
// The zoom presets of the ribbon (percent), 0 being the whole chart.
bool isZoomPreset(int percent);

} // namespace kl::charts
