#pragma once

#include "mainwindow/setup/TfmSetup.h"

namespace kl {

// The settings dialog's values: loading them, the checks, the save in the
// program's settings and both databases, and what the save applies to the
// program. It lives as long as its dialog, whose controls it reads and fills.
class SetupValues {
public:
    explicit SetupValues(TfmSetup& window) : fm(window) {}

    void load(int page);
    void loadProgramValues();
    void enableProjectParts();
    void updateFontExample();
    void updateDateStrExample();
    void rbProxyNoClick();
    void cbProxyAuthClick();
    bool confirm();
    void reportProblem(const QString& message, int page, int row);
    bool runChecks();
    bool SaveSetup();
    void applyToProgram();

private:
    TfmSetup& fm;
};

} // namespace kl
