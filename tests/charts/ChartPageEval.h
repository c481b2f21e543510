#pragma once

#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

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
