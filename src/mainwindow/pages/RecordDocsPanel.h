#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QSlider;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolButton;

namespace kl {

class TfmMain;
namespace db {
class Dataset;
class DatasetModel;
class Query;
} // namespace db
namespace ui {
class IconGallery;
}

// Captions the document columns of a documents list (kept over reopening).
void labelDocumentColumns(db::Dataset& documents);

// Views the listed document `docId`: a picture in the image viewer over the
// list's documents (`refresh` runs with the id when the viewer changed
// something), another file with the desktop's program, a missing file with
// an error box.
void viewListedDocument(db::Query& documents, int docId, const std::function<void(int docId)>& refresh);

// What one record page's documents panel works on: the page that shows it,
// the link table with its key and owner key, the link dataset of the data
// module, and the owner's current key.
struct RecordDocsConfig {
    int page = 1;      // pcMain page: 1 persons, 2 families, 3 events, 5 reference books
    int referKind = -1; // the reference book's sub-page (3 places, 8 battles), -1 none
    QString prefix;    // object names: "Pers" gives bnAddPersDoc, pcPersDoc, tbDocPers ...
    QString linkTable; // "PERS_DOC"
    QString linkKey;   // "PERS_DOC_ID"
    QString ownerKey;  // "PERS_ID"
    bool marks = true; // the link rows carry SEL_DOC and a marked area
    db::Query* query = nullptr;       // qryPersDoc
    std::function<int()> ownerId;     // the owner's current key, -1 when none
    bool categories = false;          // the person's category tabs and menu
};

// The documents panel of a record page: the documents linked to the current
// record as a table or a gallery, adding files from disk, linking documents
// of the project, view, edit, unlink and delete. The persons page's panel
// also has the category tabs `tcPersDoc` and the category menu. A page that
// shows documents creates one with its configuration and lays it out; the
// panel follows the link dataset (`syncOwner` reopens it for a new owner).
class RecordDocsPanel : public QWidget {
    Q_OBJECT
public:
    RecordDocsPanel(TfmMain& main, RecordDocsConfig config, QWidget* parent = nullptr);

    const RecordDocsConfig& config() const { return config_; }
    // Reopens the link dataset when it does not list the owner's documents.
    void syncOwner();
    // Closes and reopens the link dataset, refills the gallery, goes to the
    // document (first row when -1 or gone) and checks its item.
    void refreshPanel(int docId = -1);
    int currentDocId() const;
    int currentLinkId() const;
    // Whether the panel's page is the shown page.
    bool onItsPage() const;

    // --- commands -------------------------------------------------------
    void bnPersDocNewClick();
    void bnPersDocPickClick();
    void bnEditPersDocClick();
    void bnPersDocViewClick();
    void bnPersDocDeleteClick();
    void bnPersDocUnlinkClick();
    // Tag 1 table, 2 gallery.
    void bnPersDocViewTableClick(int tag);
    void pmPersDocPopup();
    void tbDocPersPropertiesChange(int position);
    void galleryItemClick(int docId);

    // --- categories (persons) ------------------------------------------
    // Rebuilds the tabs and the category menu from DOC_KIND.
    void loadCategories();
    void tcPersDocChange();
    void bnPersDocCategoryClick(int docKindId);
    int currentCategory() const;

    QToolButton* bnAddDoc = nullptr;
    QToolButton* bnEditDoc = nullptr;
    QToolButton* bnDelDoc = nullptr;
    QToolButton* bnViewTable = nullptr;
    QToolButton* bnViewGallery = nullptr;
    QTabBar* tcDoc = nullptr; // persons only
    QStackedWidget* pcDoc = nullptr;
    QTableView* grdDoc = nullptr;
    ui::IconGallery* gallery = nullptr;
    QSlider* tbDoc = nullptr;
    QMenu* pmDoc = nullptr;
    QMenu* bnDocCategory = nullptr;

    void localize();
    // Documents were added or changed elsewhere: the documents page follows,
    // keeping its current document.
    void afterDocumentsChanged();

private:
    void fillGallery();
    void linkDocument(int ownerId, int docId);
    void updateButtons();

    TfmMain& main_;
    RecordDocsConfig config_;
    db::DatasetModel* model_ = nullptr;
    bool filling_ = false;
};

} // namespace kl
