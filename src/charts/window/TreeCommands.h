#pragma once

#include "charts/templates/ShowTreeSetup.h"

class QPoint;

namespace kl::charts {

class TfmTree;
struct ChartTab;

// The chart window's view commands: zoom, chart kind, templates and their
// settings, the person's menu, and the header's picture.
class TreeCommands {
public:
    explicit TreeCommands(TfmTree& w) : w_(w) {}

    void ApplyScale(int percent);
    void bnSc250Click(int percent);
    void tbScaleChange(int position);
    // The arbitrary zoom: the zoom dialog, preset with the tab's zoom.
    void bnScManualClick();
    // Presses the zoom button of `scale` and shows it.
    void setZoomControls(int scale);
    void showZoom(int zoom);
    void bnSetSizeClick(int w, int h);
    void onPersonLink(int persId, const QPoint& at);
    void bnViewPersonClick();
    void bnRefreshClick();
    void bnTree1Click(int kind);
    void changeKind(int kind);
    void giTemplClick(int templId);
    void bnSetupClick();
    void bnTemplManageClick();
    // After the template manager deleted a template: the current tab falls
    // back to the built-in template when it used it.
    void templateDeleted(int templId);
    void bnHideHeaderClick();
    // The header's picture (the main window's choice) and its logo for the kind.
    void showHeaderPicture(int headerImage);
    void showHeaderLogo(int kind);

private:
    TreeSetupHost setupHost(ChartTab& t);

    TfmTree& w_;
};

} // namespace kl::charts
