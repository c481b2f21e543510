#pragma once

#include <QtCore/qnamespace.h>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace kl::ui {

// A dialog's OK and Cancel buttons ("bnOk", "bnCancel"): OK is the default
// button, clicking them accepts or rejects the dialog. In a row they stand at
// the right; in a column at the top. Cancel's caption is the caller's to set
// (it follows the interface language).
struct OkCancel {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
OkCancel addOkCancel(QDialog* dialog, QBoxLayout* into, Qt::Orientation orientation = Qt::Horizontal);

} // namespace kl::ui
