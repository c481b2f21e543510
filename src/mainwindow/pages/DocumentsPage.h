#pragma once

#include "database/panels/DocPanel.h"

#include <QObject>
#include <QList>

#include <memory>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace kl {

class CitationsBox;
class DocumentAlbums;
class DocumentsCommands;

class TfmMain;
struct RecordPage;
class AlbumTreeView;
class FramedPictureView;
namespace ui {
class IconGallery;
}
namespace db {
class DatasetModel;
class DatasetTreeModel;
} // namespace db

// The documents page: the project's documents and media as a table
// (`grdDoc`) or a thumbnail gallery (`dxGalleryControl`), filtered by the
// album or person chosen in the navigation panel (`pcDocView`: the album tree
// `tlAlbum`, the persons list) and by the three kind buttons; the details
// panel `lcDoc` with the preview of the front side and its marked areas, the
// back side, the citations and the linked records.
class DocumentsPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into the landed record page (its grid `grdDoc` and
    // panel `lcDoc`) and the gallery sheet of `pcDoc`.
    DocumentsPage(TfmMain& main, RecordPage& page, QWidget* gallerySheet);
    ~DocumentsPage() override;

    // The documents group became active: the albums open (tree expanded) and
    // the list follows the current album or person.
    void activate();
    // The project closed: lists and preview are emptied.
    void clear();
    void localize();
    // The page's stored layout (view, gallery size, text position, grouping,
    // navigation tab, album) and that of the record documents panels; changes
    // are kept for the settings written at close.
    void restoreLayout();

    int currentId() const;
    bool locate(int docId);
    // The comma list of DOC_TYPE_ID of the kind buttons ("1" when none is down).
    QString GetDocTypeFilter() const;
    // Reopens qryDoc (citations forced), refills the gallery and goes to the
    // document (-1: the one that was current), checking its gallery item.
    void refreshDocs(int docId);
    // Refills the gallery from qryDoc (grouped when bnDocGroup is down).
    void fillGallery();
    // The persons tab: the documents of a person.
    void showPersonDocs(int persId);

    // --- commands -------------------------------------------------------
    // New, edit, delete, view, open, save as, slide show, the change log, the
    // notes caption and the records of marked areas.
    DocumentsCommands& commands() const { return *commands_; }
    void bnDocShowFotoClick();
    void bnDocGroupClick();
    void bnGalTextNoneClick(int tag);
    void bnGalColAutoClick(int tag);
    void cxTrackBar1PropertiesChange(int position);
    void dxGalleryControlItemClick(int docId);
    void dxGalleryControlDblClick();
    void pcDocViewChange(int index);

    // --- albums: the album tree's commands (see DocumentAlbums) ----------
    int currentAlbumId() const;
    bool locateAlbum(int albumId);
    void bnNewAlbumClick();
    void bnEditAlbumClick();
    void bnDelAlbumClick();
    void bnAlbumExpandClick(int tag);
    void dropDocOnAlbum(int docId, int albumId);
    void tlAlbumMoveTo(int albumId, int targetId, bool asChild, bool before);

    // --- preview --------------------------------------------------------
    // The data module's preview of the current document.
    void showDocPreview(const DocPreview& preview);
    const DocPreview& preview() const { return preview_; }
    void bnStretchDocClick();
    void bnNormalDocClick();
    void bnShowObjClick();
    // The preview's frame at an index of its list was clicked.
    void imgPreviewFrameClick(int index);
    // The device pixels a picture fitted into the preview takes now.
    QSize previewBound() const;
    // Decodes the shown picture again, larger, when the stretch, zoom or the
    // view's size need more pixels than were decoded (up to its whole size).
    void ensurePreviewResolution();

    // --- widgets --------------------------------------------------------
    QStackedWidget* pcDoc = nullptr;
    QTableView* grdDoc = nullptr;
    ui::IconGallery* dxGalleryControl = nullptr;
    QSlider* tbItemSize = nullptr;
    QWidget* lcDoc = nullptr;
    QTabWidget* lcDocGroup6 = nullptr; // front and back side
    FramedPictureView* imgPreview = nullptr;
    QLabel* imgPreviewBack = nullptr;
    QToolButton* bnStretchDoc = nullptr;
    QToolButton* bnNormalDoc = nullptr;
    QToolButton* bnShowObj = nullptr;
    QSlider* tbZoom = nullptr;
    QLabel* lblDocName = nullptr;
    QLabel* lblDocDate = nullptr;
    QLabel* lblDocPlace = nullptr;
    QLabel* lblDocAlbum = nullptr;
    QLabel* lcDocItem4 = nullptr; // the notes caption (a link)
    QPlainTextEdit* edDocNotes = nullptr;
    QTableView* grdDocSour = nullptr; // the grid of docCitations
    CitationsBox* docCitations = nullptr;
    QTableView* grdDocObj = nullptr;
    QTabWidget* pcDocView = nullptr;
    AlbumTreeView* tlAlbum = nullptr;
    QListView* grdDocPers = nullptr;
    QMenu* pmDoc = nullptr;
    QMenu* pmDocPreview = nullptr;
    QMenu* pmAlbum = nullptr;

    QAction* act(const QString& name) const;
    // Enables the commands by the open project and the current records.
    void updateCommands();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void buildGallerySheet(QWidget* sheet);
    void buildNavigation();
    void buildCommands();
    void applyPreviewMode();

    TfmMain& main_;
    RecordPage& page_;
    db::DatasetModel* docModel_ = nullptr;
    db::DatasetModel* objModel_ = nullptr;
    db::DatasetTreeModel* albumModel_ = nullptr;
    DocPreview preview_;
    void drawMetafilePreview(const DocPreview& p);
    int textPosition_ = 4; // the chosen gallery text position (bottom)
    int pendingAlbum_ = -1; // the stored album, located when the albums open
    int shownPersId_ = -1;
    QList<QAction*> kindButtons_;
    std::unique_ptr<DocumentAlbums> albums_;
    std::unique_ptr<DocumentsCommands> commands_;
};

} // namespace kl
