#pragma once

#include "editors/RecordEditor.h"

#include <QVariant>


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

class CitationsPanel;
class DateField;
class DocumentsPanel;
class FileLinesPanel;
class PersonChoiceEdit;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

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

    int fFamId = -1;
    int fResn = 0;
    // The couple events the editor loaded (0: none): the wedding of type
    // fRegEvenType (83 or 84) and the divorce.
    int fRegEvenId = 0;
    int fRegEvenType = 0;
    int fRazEvenId = 0;

    // The shared panels, configured for FAM_DOC and FAM_SOUR.
    DocumentsPanel* documents = nullptr;
    CitationsPanel* sources = nullptr;
    FileLinesPanel* fileLines = nullptr;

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

    DateField* regDate = nullptr;
    DateField* razDate = nullptr;
    PlaceFieldController* places = nullptr;

public:
    int draftRecordId() const override { return fFamId; }

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;

private:
    void buildWindow();
    QWidget* buildBasicTab();
    // Loads the family's couple event of `evenType` into the date and place
    // fields (the family's own date and place when it has no event); returns
    // the event's id, or 0.
    int loadCoupleEvent(int evenType, DateField* field, TcxPlaceEditM* place, const QVariant& famDate,
                        const QVariant& famPlace);
    bool checkRequired();
    bool checkDuplicates(int husband, int wife);
    void storeFamily(int husband, int wife);
};

} // namespace kl
