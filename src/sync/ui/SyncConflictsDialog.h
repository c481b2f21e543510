#pragma once

#include "sync/SyncConflicts.h"

#include <QDialog>

#include <vector>

class QLabel;
class QTableWidget;

namespace kl::db {
class Connection;
}

namespace kl::sync {

// The list of conflicts with phones the project keeps: per record and field,
// the value here and the phone's side by side, each with "Keep this one" (a
// record deleted on one side and changed on the other: "Keep" or "Delete").
// A choice is written at once and leaves the list.
class SyncConflictsDialog : public QDialog {
    Q_OBJECT
public:
    SyncConflictsDialog(db::Connection& project, QWidget* parent);

    // Reads the list again from the project.
    void reload();
    // Keeps one side of the listed conflict `conflictId` (what its buttons do).
    void keep(int conflictId, bool phone);
    void localize();

    const std::vector<StoredConflict>& conflicts() const { return conflicts_; }

    QTableWidget* grdConflicts;

private:
    db::Connection& project_;
    std::vector<StoredConflict> conflicts_;
    QLabel* lblNone_;
};

} // namespace kl::sync
