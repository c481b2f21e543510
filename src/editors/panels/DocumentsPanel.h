#pragma once

#include <QByteArray>
#include <QVariant>
#include <QWidget>

#include <vector>

class QListWidget;
class QMenu;
class QSlider;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace kl {

// Where a record kind links its documents: the link table, its key column and
// the column naming the owning record ("PERS_DOC", "PERS_DOC_ID", "PERS_ID").
struct DocumentLink {
    QString table;
    QString keyColumn;
    QString ownerColumn;
};

// The documents of one record while its editor is open, as a table or a
// thumbnail gallery: files from disk, documents picked from the project,
// unlinking and deleting change only the list; save() writes it inside the
// editor's transaction (new files become documents of album 1 then, and a
// deleted document's file goes after the commit).
class DocumentsPanel : public QWidget {
    Q_OBJECT
public:
    DocumentsPanel(DocumentLink link, QWidget* parent = nullptr);

    struct Row {
        QVariant key; // the link's key; null for a document listed here
        int DOC_ID = -1; // -1: a file from disk (FILE_PATH), added at the save
        QString DOC_TYPE_NAME, ALBUM_NAME, FILE_NAME, FILE_PATH, DOC_NAME, FILE_EXT;
        qint64 FILE_SIZE = 0;
        QString CREATE_DATE, DATE_STR, PLACE_NAME, FILE_PATH_BACK, NOTES;
        QByteArray IMAGE_FOTO;
        int ROTATE = 0;
    };
    struct DeleteRow {
        int key = 0;
        int DOC_ID = 0; // above 0: the document itself goes too
    };

    void load(int ownerId);
    void save(int ownerId, bool ownerIsNew);

    // Lists a file from disk (with a thumbnail when known).
    void addFile(const QString& path, const QByteArray& thumbnail = {});
    // Lists a stored document unless it is listed already; false when it was.
    bool addDocument(int docId);
    void addFilesFromDisk();
    void pickFromProject();
    // Asks, then takes the current document off the list (and, with
    // `deleteDocument`, marks a linked one for deletion).
    void unlinkCurrent(bool deleteDocument);
    // Edits the current stored document in the document editor.
    void editCurrent();
    // Shows the current document: stored ones in the viewer over the listed
    // documents, a file listed since the editor opened with the desktop's program.
    void viewCurrent();
    int currentRow() const;

    // 1 table, 2 gallery; the gallery's item size 1..7.
    int typeView() const;
    void setTypeView(int view);
    int galleryItemSize() const { return galleryItemSize_; }
    void setGalleryItemSize(int size);
    void refresh();
    void Localize();

    // The panel's view kept under an editor's Registry key: "<kind>Doc_TypeView"
    // (1 table, else the gallery), "GalleryItemSize<kind>Doc" (1..7, default 3),
    // the table's columns in the sub-key `tableKey` and whether they fill the
    // table ("grdDocDBTableView_ColumnAutoWidth").
    void restoreView(const QString& editorKey, const QString& kind, const QString& tableKey);
    void storeView(const QString& editorKey, const QString& kind, const QString& tableKey) const;

    std::vector<Row> dxDoc;
    std::vector<DeleteRow> dxDocDelete;

    QToolButton* bnNewDoc = nullptr;
    QToolButton* bnEditDoc = nullptr;
    QToolButton* bnDelDoc = nullptr;
    QToolButton* bnDocViewTable = nullptr;
    QToolButton* bnDocViewGallery = nullptr;
    QSlider* tbDocPers = nullptr;
    QStackedWidget* pcPersDoc = nullptr;
    QTableWidget* grdDoc = nullptr;
    QListWidget* dxGalleryControl = nullptr;
    QMenu* pmDoc = nullptr; // the pop-up menu of the table and the gallery

Q_SIGNALS:
    void changed();

private:
    DocumentLink link_;
    int galleryItemSize_ = 3;
};

} // namespace kl
