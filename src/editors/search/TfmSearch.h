#pragma once

#include "editors/search/PersonFilters.h"
#include "editors/search/ShowSearch.h"

#include <QAbstractItemDelegate>
#include <QDialog>
#include <QPointer>
#include <QSet>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTreeView;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace kl {

namespace ui {
class IconGallery;
}
struct SearchKind;
class SearchListModel;
class SearchFilterProxy;
class SearchGroupModel;

// The pick dialog: one filterable list of a record kind, single or several
// choices, with the kind's commands (new, edit, delete, view) and, for
// documents, the album tree and the gallery. ShowSearch drives it; tests call
// PrepareKind(), pick rows and press the buttons without exec().
class TfmSearch : public QDialog {
public:
    explicit TfmSearch(QWidget* parent = nullptr);
    ~TfmSearch() override;

    // Sets the kind up: caption, columns, buttons, the list's rows, the
    // position on `currentID`. Raises for a kind number outside 0..18;
    // database errors propagate.
    void PrepareKind(int kind, int currentID, const TPersParam& param, bool multiSelect);

    // Narrows the list to rows whose shown texts contain `text` (any case).
    void setFilterText(const QString& text);
    // Rows shown after the filters.
    int visibleRowCount() const;
    // The shown row of a record, or -1; selects it (adding to the selection when asked).
    int selectKey(int key, bool addToSelection = false);
    // The key of the current row (-1 when none).
    int currentKey() const;
    // The keys of the shown rows in list order.
    QList<int> shownKeys() const;
    // The chosen records: the selected rows with several choices, else the current row.
    SearchResult chosen() const;

    // The OK check: false after the warning when nothing can be chosen.
    bool validateOk();
    void done(int result) override;

    // Commands of the header.
    void bnNewClick();
    void bnEditClick();
    void bnDeleteClick();
    void bnViewClick();
    // The age filter of the parent roles (switched without a query).
    void cbCheckAgeClick(bool checked);
    // Documents: the album whose documents (with those of the albums below) are listed.
    void selectAlbum(int albumId);
    // Documents: 0 table, 1 gallery.
    void showDocView(int view);
    int docView() const;
    // Documents: the gallery grouped by document type (the box bnDocGroup).
    void bnDocGroupClick();

    const SearchKind* kind() const { return kind_; }
    const PersonPickFilter& personFilter() const { return personFilter_; }

    QLineEdit* edFind = nullptr;
    QTreeView* grdList = nullptr;
    ui::IconGallery* dxGalleryControl = nullptr;
    QStackedWidget* pcList = nullptr;
    QTreeWidget* tlAlbum = nullptr;
    QCheckBox* cbOnlyPers = nullptr;
    QCheckBox* cbCheckAge = nullptr;
    QToolButton* bnViewTable = nullptr;
    QToolButton* bnViewGallery = nullptr;
    QCheckBox* bnDocGroup = nullptr;
    QSlider* tbItemSize = nullptr;
    QPushButton* bnNew = nullptr;
    QPushButton* bnEdit = nullptr;
    QPushButton* bnDelete = nullptr;
    QPushButton* bnView = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;
    QLabel* lblEmpty = nullptr;

    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmSearch";

private:
    // Parts of PrepareKind.
    void createListModel(bool documents);
    void attachListView(bool documents);
    void preparePersonFilter();
    void restoreDocumentView();
    void reload(int keepKey = -1);
    void loadAlbums();
    bool rowPasses(int sourceRow) const;
    void storeSettings();
    void applyItemSize(int position);
    // The gallery holds the shown documents; its checked items are the
    // table's selected rows.
    void fillGallery();
    void galleryToTable();
    void tableToGallery();
    void connectSelection();
    bool syncing_ = false;
    QTimer* galleryTimer_ = nullptr;

    const SearchKind* kind_ = nullptr;
    TPersParam param_;
    bool multiSelect_ = false;
    PersonPickFilter personFilter_;
    bool ageActive_ = false;
    QSet<int> albumScope_;
    bool albumScopeSet_ = false;
    SearchListModel* model_ = nullptr;
    SearchFilterProxy* proxy_ = nullptr;
    SearchGroupModel* groups_ = nullptr;
    // Between the list's indexes and the filtered flat rows (invalid for a group row).
    QModelIndex toFlat(const QModelIndex& viewIndex) const;
    QModelIndex toView(const QModelIndex& flatIndex) const;
    void selectFirstRow();
    QStringList columnFields() const;
    QString layoutKey() const;
    QTimer* findTimer_ = nullptr;
    // The cell editors of the kind's in-place columns, with their delegates.
    void setCellEditors();
    QObject* cellEditors_ = nullptr;
    QList<QPointer<QAbstractItemDelegate>> cellDelegates_;
};

} // namespace kl
