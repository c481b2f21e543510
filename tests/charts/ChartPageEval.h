#pragma once

#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "support/PictureContent.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace kl::test {

// Runs a script in the chart window's current page and returns its answer,
// once the page has given it.
inline QVariant evalInChart(charts::TfmTree& window, const QString& script)
{
    QVariant result;
    bool done = false;
    window.current()->page->run(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    const bool answered = pumpUntil([&] { return done; });
    EXPECT_TRUE(answered) << "the chart page did not answer";
    return result;
}

// Waits until the chart window's page drew a frame after this call (two
// animation frames passed), so that a picture of the window shows it.
inline bool chartPainted(charts::TfmTree& window)
{
    evalInChart(window, QStringLiteral("window.__klPainted = 0; requestAnimationFrame(function() { "
                                       "requestAnimationFrame(function() { window.__klPainted = 1; }); }); 1"));
    return pumpUntil([&] { return evalInChart(window, QStringLiteral("window.__klPainted === 1")).toBool(); });
}

// The share of a picture's pixels that differ from its most common colour
// (its ground): a view showing only its empty ground gives 0.
inline double shareOffGround(const QImage& picture)
{
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    if (p.isNull())
        return 0;
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < p.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            ++counts[line[x]];
    }
    qint64 most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        most = std::max(most, it.value());
    return 1 - double(most) / (double(p.width()) * p.height());
}

// A picture of the chart window showing its chart: taken once the last page
// asked for has loaded and been placed, its frames drawn and the browser
// view's own picture shows more than its ground (cards and lines cover more
// than `share` of it). A picture of the window does not always hold the
// view's latest frame: the view's own picture is drawn into it at the view's
// place. Null, with a failure, when the view never shows the chart.
inline QImage windowShowingChart(charts::TfmTree& window, double share = 0.02)
{
    constexpr int kScrollBarRoom = 24;
    const bool placed = pumpUntil([&] {
        const charts::ChartTab* t = window.current();
        return t && t->pageLoaded && t->placedSerial == t->loadSerial;
    });
    EXPECT_TRUE(placed) << "the chart page was never loaded and placed";
    if (!placed || !chartPainted(window)) {
        ADD_FAILURE() << "the chart page drew no frame";
        return {};
    }
    QWidget* view = window.current()->page->widget();
    if (!view || !view->isVisible()) {
        ADD_FAILURE() << "the chart view is not shown";
        return {};
    }
    QImage drawn;
    double off = 0;
    const bool shown = pumpUntil([&] {
        drawn = view->grab().toImage();
        // The page's scroll bars are no part of the chart.
        return (off = shareOffGround(drawn.copy(0, 0, drawn.width() - kScrollBarRoom, drawn.height() - kScrollBarRoom))) > share;
    });
    EXPECT_TRUE(shown) << "the chart view shows " << off << " of it off its ground";
    if (!shown)
        return {};
    QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = view->mapTo(&window, QPoint(0, 0));
    QPainter p(&shot);
    p.drawImage(QRect(at, view->size()), drawn);
    p.end();
    return shot;
}

// How a chart window's export ended: whether it ended within the wait, wrote
// its file, and the reason when it did not.
struct ExportEnd {
    bool ended = false;
    bool ok = false;
    QString error;
};

// Starts an export (`start` is handed the export's end) and waits for its end.
inline ExportEnd awaitExport(const std::function<void(std::function<void(bool, const QString&)>)>& start,
                             int ms = kWaitMs)
{
    // Shared with the end: an export that outlives the wait finds it still there.
    const auto end = std::make_shared<ExportEnd>();
    start([end](bool ok, const QString& why) {
        end->ok = ok;
        end->error = why;
        end->ended = true;
    });
    pumpUntil([&end] { return end->ended; }, ms);
    return *end;
}

// The chart window's picture export (3 JPEG, 4 PNG, 5 BMP), waited for.
inline ExportEnd exportPicture(charts::TfmTree& window, int kind, const QString& file, int ms = kWaitMs)
{
    return awaitExport([&](auto done) { window.exportBitmap(kind, file, done); }, ms);
}

// The chart window's SVG export, waited for.
inline ExportEnd exportSvgFile(charts::TfmTree& window, const QString& file, int ms = kWaitMs)
{
    return awaitExport([&](auto done) { window.exportSvg(file, done); }, ms);
}

} // namespace kl::test
