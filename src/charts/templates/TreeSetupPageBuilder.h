#pragma once

#include "charts/templates/TfmTreeSetup.h"

namespace kl::charts {

// The pages of the template settings dialog: their controls, how a change
// redraws the preview, and their captions. It lives as long as its dialog,
// whose controls it makes and labels.
class TreeSetupPageBuilder {
public:
    explicit TreeSetupPageBuilder(TfmTreeSetup& window) : fm(window) {}

    QWidget* buildGeneralPage();
    QWidget* buildCardViewPage();
    QWidget* buildCardContentPage();
    QWidget* buildBackgroundPage();
    QWidget* buildLinesPage();
    QWidget* buildSectorPage();
    void LocalizeCaptions();

private:
    TfmTreeSetup& fm;
};

} // namespace kl::charts
