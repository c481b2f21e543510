#pragma once

#include "charts/templates/TfmTreeSetup.h"

namespace kl::charts {

// The template settings dialog's values: the template and the tab's options
// into the controls, and back. It lives as long as its dialog, whose controls
// it fills and reads.
class TreeSetupValueIO {
public:
    explicit TreeSetupValueIO(TfmTreeSetup& window) : fm(window) {}

    void loadTabOptions();
    void loadCardControls(const TemplateRow& t);
    void loadTemplatePicture(const TemplateRow& t);
    void loadFanControls(const TemplateRow& t);
    TemplateRow currentValues() const;
    void applyResults(TBackData& background, QStringList& newTags, bool& layoutChanged, int& templId);

private:
    TfmTreeSetup& fm;
};

} // namespace kl::charts
