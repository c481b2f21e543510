#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kl {

// The change log of one record, read-only: one row per creation or
// modification, sortable, with the row count below.
class TfmHistory : public QDialog {
    Q_OBJECT
public:
    explicit TfmHistory(QWidget* parent = nullptr);

    // Reads the log of `recordId` from one of the nine history tables; another
    // name throws before any query runs.
    void load(const QString& historyTable, int recordId);
    void Localize();

    QTableWidget* grdHistory = nullptr;
    QLabel* lbFooter = nullptr;
    QLabel* lbEmpty = nullptr;
    QPushButton* bnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool shown_ = false;
};

// Shows the log; true when closed with OK.
bool ShowHistory(const QString& historyTable, int recordId);

} // namespace kl
