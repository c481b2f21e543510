#pragma once

#include "database/documents/DocumentLinks.h"
#include "editors/RecordEditor.h"
#include "editors/search/ShowSearch.h"

#include <QDateTime>
#include <QImage>

#include <functional>
#include <vector>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSlider;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeView;

namespace kl {

class CitationsPanel;
class DateField;
class DocPictureSide;
class FileLinesPanel;
class PlaceFieldController;
class TScaleImage;
class TcxDateEditM;
class TcxPlaceEditM;
namespace ui {
class Ribbon;
}

// The document editor: turns a file into a new document of the project or
// edits one: title, date, place, album and notes, the back side of a picture,
// the persons, families, events and comments linked to it (each optionally a
// marked area of the picture) and its source citations.
class TfmDoc : public RecordEditor {
    Q_OBJECT
public:
    explicit TfmDoc(QWidget* parent = nullptr);
    ~TfmDoc() override;

    // New mode: `fileName` is the file to turn into a document, `albumId` the
    // album chosen at first, `persId` a person to link (none when 0 or less).
    void PrepareNewDocument(const QString& fileName, int albumId, int persId);
    // Edit mode: loads the document (a picture whose file is gone is restored
    // from its thumbnail first).
    void LoadDocument(int docId);
    void Localize();

    // Writes the document; false keeps the window open (reported already).
    bool SaveDocument();

    // --- the picture ---
    void FitPicture();
    void bnNormalClick();
    // The zoom track bar: 10 to the power position / 100.
    void tbSourceChange(int position);
    QString fileInfoText() const;
    const QImage& picture() const;

    // --- the back side ---
    // Takes `path` as the chosen back-side picture (the picker's answer).
    void setBackSide(const QString& path);
    void bnClearBackClick();

    // --- the linked objects ---
    // Links the picked records of a kind (1 persons, 2 families, 3 events);
    // a record already linked with that kind is skipped.
    void addLinks(int kind, const SearchResult& picked);
    void addTextComment();
    // Asks (when `ask`), then removes the current link.
    void removeCurrentLink(bool ask = true);
    // Marks or unmarks the current link's area (the button's new state).
    void bnSelObjClick(bool down);
    void setAspect(MarkAspect aspect);
    MarkAspect aspect() const { return fAspect; }
    // The frame follows the current link while "Related objects" is shown.
    void dsDocObjDataChange();
    // The user moved or resized the frame.
    void imgSourceSelectChange();
    void tabChange();
    int currentLink() const;
    void setCurrentLink(int row);
    void setCommentText(int row, const QString& text);

    // Commands.
    void bnOpenDocClick();
    void bnHistoryClick();
    void bnPrintClick();

    int fDocId = -1;
    int fAlbumId = -1;
    int fDocKind = 2; // 1 picture, 2 other file
    QString fFilePath; // the picked file (new) or the document's copy (edit)
    QString fBackFile; // the back-side file chosen (or the stored one)
    QString fBackStored; // FILE_PATH_BACK as stored
    bool fFit = true;
    MarkAspect fAspect = MarkAspect::AB;
    std::vector<DocObjRow> dxDocObj;
    std::vector<DocObjDeleteRow> dxDocObjDelete;

    ui::Ribbon* rbDoc = nullptr;
    QAction* bnSaveClose = nullptr;
    QAction* bnClose = nullptr;
    QAction* bnPrint = nullptr;
    QAction* bnOpenDoc = nullptr;
    QAction* bnHistory = nullptr;
    QAction* bnOpenBack = nullptr;
    QAction* bnClearBack = nullptr;
    QAction* bnImgCut = nullptr;
    QAction* bnImgCopy = nullptr;
    QAction* bnImgPaste = nullptr;
    QAction* bnImgSaveAs = nullptr;
    QLabel* bnIsModifed = nullptr;
    QSplitter* lcDocumentSplitterItem1 = nullptr;
    QTabWidget* lcDocumentGroup2 = nullptr;
    QLineEdit* edFileName = nullptr;
    QLineEdit* edDocName = nullptr;
    TcxDateEditM* edDate = nullptr;
    TcxPlaceEditM* edPlace = nullptr;
    QComboBox* cbAlbum = nullptr;
    QTreeView* tlAlbums = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QTableWidget* grdDocObjects = nullptr;
    QToolButton* bnAddObj = nullptr;
    QToolButton* bnDelObj = nullptr;
    QToolButton* bnSelObj = nullptr;
    QMenu* pmObj = nullptr;
    QMenu* pmAspect = nullptr;
    QAction* bnTypePers = nullptr;
    QAction* bnTypeFam = nullptr;
    QAction* bnTypeEven = nullptr;
    QAction* bnTypeText = nullptr;
    QAction* bnAB = nullptr;
    QAction* bnAA = nullptr;
    QAction* bn34 = nullptr;
    QAction* bn43 = nullptr;
    CitationsPanel* sources = nullptr;
    FileLinesPanel* fileLines = nullptr;
    QTabWidget* lcDocumentGroup8 = nullptr;
    QScrollArea* sbSource = nullptr;
    TScaleImage* imgSource = nullptr;
    QWidget* lcPictureTools = nullptr;
    QLabel* lblFileInfo = nullptr;
    QToolButton* bnStretch = nullptr;
    QToolButton* bnNormal = nullptr;
    QSlider* tbSource = nullptr;
    QScrollArea* sbSourceBack = nullptr;
    QLabel* imgSourceBack = nullptr;
    QToolButton* bnStretchBack = nullptr;
    QToolButton* bnNormalBack = nullptr;
    QMenu* pmFoto = nullptr;

    // A value changed (not while the record is being filled): the editor is modified.
    void changed();

public:
    int draftRecordId() const override { return fDocId; }

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<DocPictureSide> pictureSide_;
    void fitCaptions();
    void buildRibbon();
    QWidget* buildBasicPage();
    QWidget* buildObjectsPage();
    QWidget* buildPicturePages();
    void showModified();
    void fillAlbums();
    void selectAlbum(int albumId);
    // Shows the picked or stored file: a picture upright, else its file icon.
    void showNewPicture();
    void showStoredPicture(const QByteArray& thumbnail, int rotate);
    void centerBackPicture();
    void offerExifDate(const QString& path);
    void refreshLinks();
    void refreshLinkRow(int row);
    void pickLinks(int kind);
    bool filling_ = false;
    bool linkHandlers_ = false;
    DateField* dateField_ = nullptr;
    PlaceFieldController* places_ = nullptr;
};

// Opens the document editor: mode 0 turns `fileName` into a new document in
// album `albumId` (linked to `persId` when above 0), mode 1 edits `docId`.
// True when the window closed with OK; `docId` then holds the document's id.
bool ShowDoc(int mode, const QString& fileName, int albumId, int persId, int& docId);

} // namespace kl
