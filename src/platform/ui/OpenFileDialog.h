#pragma once

#include <QString>

class QWidget;

namespace kl::ui {

// A reusable open-file dialog object: title, filter ("Text|*.a;*.b|...") and
// folder are set once, execute() asks through the scriptable dialogs (so tests
// answer it) and leaves the chosen path in fileName(). Only an existing file
// can be chosen.
class OpenFileDialog {
public:
    QString title;
    QString filter;
    QString initialDir;

    // False when cancelled; fileName() then keeps its previous value.
    bool execute(QWidget* parent = nullptr);
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& path) { fileName_ = path; }

private:
    QString fileName_;
};

} // namespace kl::ui
