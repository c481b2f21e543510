#pragma once

#include "database/setup/SetupLists.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kl {

// The values of one list fact type, edited in the settings dialog's list of
// values (only the owner's rows show). Closing is refused while a value is empty.
class TfmFactList : public QDialog {
    Q_OBJECT
public:
    TfmFactList(setup::Lists& lists, int recIdFt, const QString& factName, QWidget* parent = nullptr);

    QLineEdit* edFactName;
    QTableWidget* grdValues;
    QPushButton* bnAddValue;
    QPushButton* bnDelValue;
    QPushButton* bnClose;
    bool changed = false;

    void bnAddValueClick();
    void bnDelValueClick();
    // Rows of the owner in the list (indexes into dxFactTypeList).
    std::vector<int> ownRows() const;

    void done(int result) override;

private:
    void refresh();
    setup::Lists& lists_;
    int recId_;
    bool refreshing_ = false;
};

} // namespace kl
