#pragma once

#include "charts/window/ChartPage.h"
#include "charts/window/TfmTree.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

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

} // namespace kl::test
