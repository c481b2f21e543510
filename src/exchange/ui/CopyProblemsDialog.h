#pragma once

#include "exchange/copy/CopyJob.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace kl {

// The end of a copy or merge that left records out: what was done, and the
// list of what was not, one line a record (its table, its key in the source
// project, why). The dialog grows with the list up to two fifths of the
// screen's height; a longer list scrolls inside it, above the OK button.
class CopyProblemsDialog : public QDialog {
public:
    struct Texts {
        QString caption, title, text;
        // A check box under the list ("Open the copy"); none when empty.
        QString verification;
    };
    CopyProblemsDialog(const Texts& texts, const QList<copy::Problem>& problems, QWidget* parent = nullptr);

    // The tallest the dialog grows: two fifths of its screen's available height.
    int heightLimit() const;
    // Whether the check box was ticked (false without one).
    bool verified() const;

    QTableWidget* lvProblems;
    QCheckBox* cbVerification = nullptr;
    QPushButton* bnOk;

private:
    void fitToList();
};

} // namespace kl
