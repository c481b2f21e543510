#pragma once

#include "editors/EditorServices.h"
#include "editors/RecordEditor.h"

#include <QByteArray>
#include <QVariant>

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace kl {

class DateField;
class PersonChoiceEdit;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// Rows of the family editor's in-memory lists; a null key marks a row added here.
struct FamDocRow {
    QVariant FAM_DOC_ID;
    int DOC_ID = -1;
    QString DOC_TYPE_NAME, ALBUM_NAME, FILE_NAME, FILE_PATH, DOC_NAME, FILE_EXT;
    qint64 FILE_SIZE = 0;
    QString CREATE_DATE, DATE_STR, PLACE_NAME, FILE_PATH_BACK, NOTES;
    QByteArray IMAGE_FOTO;
    int ROTATE = 0;
};
struct FamDocDeleteRow {
    int FAM_DOC_ID = 0;
    int DOC_ID = 0; // above 0: the document itself goes too
};
struct FamSourRow {
    QVariant FAM_SOUR_ID;
    CitationValues values;
};

// The family editor: the couple, the kind of union, wedding and divorce (kept
// in step with the couple's events 83, 84 and 85), restriction, notes,
// documents and citations. ShowFam creates, fills, shows and frees it; every
// routine works without exec().
class TfmFam : public RecordEditor {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmFamV2";

    explicit TfmFam(QWidget* parent = nullptr);
    ~TfmFam() override;

    // ShowFam's steps: captions, lists, defaults or the stored family, mode.
    void prepare(int mode, int famId);

    void Localize();
    void LoadFamily();
    void SetNewDefaults();
    void UpdateTypeCaptions();
    bool SaveFamily();
    void setResn(int tag);

    // Documents (list changes only; the save writes them).
    void addDocuments(const QList<int>& docIds);
    void bnDocNewClick();
    void bnDocPickClick();
    void unlinkCurrentDoc(bool deleteDocument);
    void viewCurrentDoc();
    int currentDocRow() const;
    void showDocPage(int page); // 0 table, 1 gallery
    // Citations.
    void addCitation(const CitationValues& values);
    void deleteCitation(int row);

    int fFamId = -1;
    int fResn = 0;

    std::vector<FamDocRow> dxDoc;
    std::vector<FamDocDeleteRow> dxDocDelete;
    std::vector<FamSourRow> dxSour;
    std::vector<int> dxSourDelete;

    QTabWidget* lcFam = nullptr;
    QWidget* lcFamGroup1 = nullptr; // basic data
    QWidget* lcFamGroup4 = nullptr; // documents
    QWidget* lcFamGroup5 = nullptr; // citations
    QGroupBox* lcFamGroup14 = nullptr; // wedding
    QGroupBox* lcFamGroup6 = nullptr;  // divorce
    PersonChoiceEdit* cbPers1 = nullptr;
    PersonChoiceEdit* cbPers2 = nullptr;
    QComboBox* cbType = nullptr;
    QCheckBox* cbTypeRazvod = nullptr;
    TcxDateEditM* edFamRegDate = nullptr;
    TcxPlaceEditM* edFamRegPlace = nullptr;
    TcxDateEditM* edRazvodDate = nullptr;
    TcxPlaceEditM* edRazvodPlace = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QToolButton* bnResn = nullptr;
    QMenu* pmResn = nullptr;
    QAction* bnResnItems[4] = {};
    QLabel* lblHusb = nullptr;
    QLabel* lblWife = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblRegDate = nullptr;
    QLabel* lblRegPlace = nullptr;
    QLabel* lblRazDate = nullptr;
    QLabel* lblRazPlace = nullptr;
    QLabel* lblNotes = nullptr;
    QStackedWidget* pcFamDoc = nullptr;
    QTableWidget* grdDoc = nullptr;
    QListWidget* dxGalleryControl = nullptr;
    QToolButton* bnNewDoc = nullptr;
    QToolButton* bnEditDoc = nullptr;
    QToolButton* bnDelDoc = nullptr;
    QToolButton* bnDocViewTable = nullptr;
    QToolButton* bnDocViewGallery = nullptr;
    QAction* bnDocNew = nullptr;
    QAction* bnDocPick = nullptr;
    QAction* bnDocUnlink = nullptr;
    QAction* bnDocDelete = nullptr;
    QTableWidget* grdSour = nullptr;
    QToolButton* bnAddSour = nullptr;
    QToolButton* bnEditSour = nullptr;
    QToolButton* bnDelSour = nullptr;
    int galleryItemSize = 3;

    DateField* regDate = nullptr;
    DateField* razDate = nullptr;
    PlaceFieldController* places = nullptr;

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;

private:
    void buildWindow();
    QWidget* buildBasicTab();
    QWidget* buildDocumentsTab();
    QWidget* buildCitationsTab();
    void refreshDocViews();
    void refreshSourGrid();
    void loadCoupleEvent(int evenType, TcxDateEditM* date, DateField* field, TcxPlaceEditM* place);
    bool checkRequired();
    bool checkDuplicates(int husband, int wife);
    void storeFamily(int husband, int wife);
    FamDocRow readDocument(int docId, bool albumRequired) const;
};

} // namespace kl
