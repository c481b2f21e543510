#pragma once

#include "charts/engine/ChartTypes.h"

#include <QStringList>

#include <functional>

namespace kl::charts {

// What the template settings dialog needs of the chart window.
struct TreeSetupHost {
    TTabData* tab = nullptr; // the current tab: its options are read and, on OK, written
    // The window's line settings, changed by a successful save.
    int* lineStyle = nullptr;
    int* vShift = nullptr;
    int* radius = nullptr;
    // The chart's drawing size and title block: where a new background picture is placed.
    int chartW = 0, chartH = 0, titleHeight = 0;
    // After a committed save: the window reopens its template list (and, for
    // an inserted row, refills its gallery with the new template).
    std::function<void(int templId, bool inserted)> saved;
};

// The template settings dialog on a template (mode 1 edits `templId`, mode 0
// copies `sourceTemplId`); true when the user confirmed it, which implies a
// successful save: `templId` is then the template to draw with (a new row for
// a copy or a built-in template's new version), `newTags` the card fields
// added, `layoutChanged` whether the cards must be laid out again, and the
// tab's options and `background` are updated.
bool ShowTreeSetup(TreeSetupHost& host, int mode, int sourceTemplId, int kind, TBackData& background,
                   QStringList& newTags, bool& layoutChanged, int& templId);

} // namespace kl::charts
