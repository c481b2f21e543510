#pragma once

#include "editors/search/ShowSearch.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace kl {

struct SearchKind;
class SearchListModel;

// The pick dialog: one filterable list of a record kind, single or several
// choices. ShowSearch drives it; tests call prepare(), pick rows and press
// bnOk without exec().
class TfmSearch : public QDialog {
public:
    explicit TfmSearch(QWidget* parent = nullptr);
    ~TfmSearch() override;

    // Sets the kind up: caption, columns, the list's rows, the position on
    // `currentID`. Raises for a kind not built; database errors propagate.
    void PrepareKind(int kind, int currentID, const TPersParam& param, bool multiSelect);

    // Narrows the list to rows whose shown texts contain `text` (any case).
    void setFilterText(const QString& text);
    // Rows shown after the filter.
    int visibleRowCount() const;
    // The shown row of a record, or -1; selects it (adding to the selection when asked).
    int selectKey(int key, bool addToSelection = false);
    // The key of the current row (-1 when none).
    int currentKey() const;
    // The chosen records: the selected rows with several choices, else the current row.
    SearchResult chosen() const;

    // The OK check: false after the warning when nothing can be chosen.
    bool validateOk();
    void done(int result) override;

    const SearchKind* kind() const { return kind_; }

    QLineEdit* edFind = nullptr;
    QTableView* grdList = nullptr;
    QCheckBox* cbOnlyPers = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

private:
    void reload();

    const SearchKind* kind_ = nullptr;
    TPersParam param_;
    bool multiSelect_ = false;
    SearchListModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTimer* findTimer_ = nullptr;
};

} // namespace kl
