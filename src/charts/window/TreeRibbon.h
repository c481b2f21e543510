#pragma once

namespace kl::charts {

class TfmTree;

// Builds the chart window's widgets (ribbon, header, tabs, side panels,
// status bar, popup menus) into the window's named members, wires its
// commands, and captions them in the interface language.
class TreeRibbon {
public:
    explicit TreeRibbon(TfmTree& w) : w_(w) {}

    // Makes every widget, in the order that is their tab order.
    void buildUi();
    void LocalizeCaptions();

private:
    void buildCommands();
    void buildZoomAndKindMenus();
    void buildRibbonGroups();
    void buildCanvasGroup();
    void buildHeaderAndTabs();
    void buildDockPanels();
    void buildStatusBar();
    void buildPopupMenus();
    void placeRibbonAndView();
    void connectCommands();

    TfmTree& w_;
};

} // namespace kl::charts
