#pragma once

#include <QTabWidget>

#include <functional>

class QAction;
class QMenu;
class QTableView;
class QToolButton;

namespace kl {

namespace db {
class DatasetModel;
}
struct RecordCitations;

// The persons page's names and citations panels: the current person's
// further names (grdName over qryNames) and source citations (grdPersSour
// over qryPersSour), each with add, edit and delete buttons, the same items
// in a context menu and a double click that edits. The dialogs come through
// EditorHost (TfmPersName, TfmSourCitat); the writes through the data layer.
class PersonNamesCitations : public QTabWidget {
    Q_OBJECT
public:
    // `currentPerson` gives the page's current PERS_ID (-1 none).
    PersonNamesCitations(std::function<int()> currentPerson, QWidget* parent = nullptr);

    void localize();
    // Enables the commands for the rows shown and the editors installed.
    void updateCommands();

    void bnAddPersNameClick();
    void bnEditPersNameClick();
    void bnDelPersNameClick();
    void bnAddPersSourClick();
    void bnEditPersSourClick();
    void bnDelPersSourClick();

    QTableView* grdName = nullptr;
    QTableView* grdPersSour = nullptr;
    QToolButton* bnAddPersName = nullptr;
    QToolButton* bnEditPersName = nullptr;
    QToolButton* bnDelPersName = nullptr;
    QToolButton* bnAddPersSour = nullptr;
    QToolButton* bnEditPersSour = nullptr;
    QToolButton* bnDelPersSour = nullptr;
    QMenu* pmPersName = nullptr;
    QMenu* pmPersSour = nullptr;

private:
    int person() const;
    RecordCitations citations() const;
    bool hasRow(bool names) const;
    // Reopens the dataset and puts its cursor on the key (the first row when -1).
    void reopen(bool names, int key);

    std::function<int()> currentPerson_;
    db::DatasetModel* namesModel_ = nullptr;
    db::DatasetModel* sourModel_ = nullptr;
    QAction* bnPersNameNew = nullptr;
    QAction* bnPersNameEdit = nullptr;
    QAction* bnPersNameDel = nullptr;
    QAction* bnPersSourNew = nullptr;
    QAction* bnPersSourEdit = nullptr;
    QAction* bnPersSourDel = nullptr;
};

} // namespace kl
