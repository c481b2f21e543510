#pragma once

#include "common/names/DisplayName.h"
#include "editors/EditorServices.h"
#include "editors/RecordEditor.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/DocumentsPanel.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

namespace kl {

class DateField;
class FileLinesPanel;
class PersBasicTab;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// The notes and restriction of one of the person's fixed events (birth 67,
// death 69, burial 58) while the editor holds them.
struct TSimpleEven {
    explicit TSimpleEven(int type) : EvenTypeId(type) {}
    int EvenTypeId;
    int Resn = 0;
    QString Notes;
};

// One portrait held by the editor: its JPEG bytes under its key ("0" the
// stored main photo, a PERS_AVAT_ID, "-1" added here).
struct TAvatItem {
    QString key;
    QByteArray jpeg;
};

// Rows of the editor's in-memory lists. A null key marks a row added here.
struct PersNameRow {
    QVariant PERS_NAME_ID;
    int TYPE_ID = 0;
    QString TYPE_NAME, SURN, GIVN, MIDN, NPFX, NSFX, NICK, SPFX, ALIA, NOTES;
};
struct EventMemRow {
    QVariant PERS_EVEN_MEM_ID;
    int EVEN_TYPE_MEM_ID = 0;
    QString MEM_NAME;
    int PERS_ID = -1;
    QString PERS_NAME;
    int STATUS = 0;
    int EVEN_TYPE_ID = 0;
};
struct EventFieldRow {
    QString FIELD_NAME; // "FIELD_" + EVEN_TYPE_FIELD_ID
    QString FIELD_VALUE;
    QString COLUMN_TYPE;
    int EVEN_TYPE_ID = 0;
    int fieldId() const { return FIELD_NAME.mid(6).toInt(); }
};
struct FactRow {
    int FACT_TYPE_ID = 0;
    QString FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, COLUMN_NAME;
    bool SHOW_IN_TBL = false;
    int COLUMN_SIZE = 0;
    QVariant PERS_FACT_ID;
    QWidget* editor = nullptr; // tagged with the fact type in its "factTypeId" property
    QWidget* item = nullptr;   // "LI_FACT_" + id: the caption and the editor
    QAction* menuItem = nullptr;
};

// The person editor: names, sex, life data, the three fixed events, facts,
// portraits, documents and citations of one person. ShowPers creates, fills,
// shows and frees it; its routines work without exec().
class TfmPers : public RecordEditor {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmPersV7";

    explicit TfmPers(QWidget* parent = nullptr);
    ~TfmPers() override;

    // ShowPers's steps 2 to 11: lists, the burial fields, load or presets, mode, events.
    void prepare(int mode, const QString& kind, int relPersId, int secondPersId, int persId);

    void Localize();
    void LoadPerson();
    void ApplyNewPersonPresets();
    void LoadNameTemplate(const QString& sex);
    QString BuildEditorDisplayName() const;
    void LoadFixedEvents();
    void AddDefaultEventRole(int evenTypeId);
    void BuildFactsPanel();
    bool SavePerson();

    // Test seams: the width of the first monitor and the project's language code.
    static void setMonitorWidthForTests(int width);
    static void setProjectLangForTests(const QString& code);
    static int monitorWidth();
    static QString projectLang();

    // Sex handling as a user's choice (the load and the presets call it too).
    void setSexIndex(int index);
    QString sexCode() const;
    // The life-span menu.
    void applyLifeItem(int tag);
    // Unticks "living" when the birth typed lies further back than anyone
    // lives, as the save would.
    void notLivingByBirth();
    // The unit words agree with the number shown ("1 рік", "91 рік", "5 років").
    void captionLifeUnits();
    // Recomputes the life span after a birth or death date commit.
    void lifeTimeFromDates();
    void setAlive(bool alive);
    // Portraits.
    void AddPortrait(const QImage& picture);
    void addPortraitJpeg(const QByteArray& jpeg);
    void RemoveShownPortrait();
    void bnPrevFotoClick();
    void bnNextFotoClick();
    void ShowStockPortrait();
    // The fixed-event exchange with the held event editor.
    void openEventGroup(int evenTypeId);
    // Fact visibility (the menu's check items).
    void setFactVisible(int factTypeId, bool visible);
    FactRow* fact(int factTypeId);
    // Name-part visibility (tags 1..10).
    void setNamePartVisible(int tag, bool visible);
    bool namePartVisible(int tag) const;

    // State of the person and its relatives.
    QString fRelKind;
    int fRelPersId = -1;
    int fSecondPersId = -1;
    int fPersId = -1;
    int fCemetFieldId = 0;
    int fCemetNoFieldId = 0;
    int fSurnameMode = 0;
    QList<TNameItem> fNameItems;
    QString fInitialDisplayName;
    // Surname, given and middle name as loaded (trimmed); empty for a new person.
    QStringList fLoadedNames;
    bool fInitialAlive = false;
    QString fInitialDeathText;
    int fLifeTime = 0;
    int fLifeTimeUnit = 1;
    int fLifeTimeType = -1;
    int fResn = 0;
    int fDynastyId = -1;
    int fCemeteryId = -1;
    TSimpleEven fBirthEvent{67};
    TSimpleEven fDeathEvent{69};
    TSimpleEven fBurialEvent{58};
    TSimpleEven& holder(int evenTypeId);

    std::vector<TAvatItem> fPortraitItems;
    int fPortraitIndex = -1;
    QStringList fDeletedAvatIds;

    std::vector<PersNameRow> dxName;
    std::vector<int> dxNameDelete;
    // The person's document links and citations (panels shared with the other editors).
    DocumentsPanel* documents = nullptr;
    CitationsPanel* sources = nullptr;
    FileLinesPanel* fileLines = nullptr;
    std::vector<EventMemRow> dxMem;
    std::vector<int> dxMemDelete;
    std::vector<EventFieldRow> dxFields;
    std::vector<FactRow> dxFact;

    // Controls (names as the window's design gives them).
    QTabWidget* lcPersGroup10 = nullptr;
    QWidget* lcPersGroup2 = nullptr;  // basic data
    QWidget* lcPersGroup18 = nullptr; // personal data tab
    QWidget* lcPersGroup14 = nullptr; // names
    QWidget* lcPersGroup4 = nullptr;  // photos & documents
    QWidget* lcPersGroup5 = nullptr;  // citations
    QWidget* lcPersGroup9 = nullptr;  // biography
    QWidget* lcPersFacts = nullptr;
    QWidget* lcPersDeathGroup = nullptr;
    QComboBox* cbSex = nullptr;
    QToolButton* bnResn = nullptr;
    QMenu* pmResn = nullptr;
    QLineEdit* edSurn = nullptr;
    QLineEdit* edGivn = nullptr;
    QLineEdit* edMidn = nullptr;
    QLineEdit* edMarSurn = nullptr;
    QLineEdit* edNpfx = nullptr;
    QLineEdit* edNsfx = nullptr;
    QLineEdit* edSPFX = nullptr;
    QLineEdit* edNick = nullptr;
    QLineEdit* edAlia = nullptr;
    QLineEdit* edDisplayName = nullptr;
    QLineEdit* edDyna = nullptr;
    QCheckBox* cbIsLife = nullptr;
    TcxDateEditM* edBirthDay = nullptr;
    TcxPlaceEditM* edBirthPlace = nullptr;
    TcxDateEditM* edDeadDay = nullptr;
    TcxPlaceEditM* edDeadPlace = nullptr;
    QLineEdit* edDeathCaus = nullptr;
    QLineEdit* edLifeTime = nullptr;
    QComboBox* cbTypeResult = nullptr;
    QMenu* pmLifeTime = nullptr;
    TcxDateEditM* edFuneralDay = nullptr;
    TcxPlaceEditM* edFuneralPlace = nullptr;
    QLineEdit* edCemetery = nullptr;
    QLineEdit* edCemeteryNo = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QLabel* imgFoto = nullptr;
    QToolButton* bnPrevFoto = nullptr;
    QToolButton* bnNextFoto = nullptr;
    QToolButton* bnFotoMenu = nullptr;
    QMenu* pmFoto = nullptr;
    QMenu* pmNames = nullptr;
    QMenu* pmFacts = nullptr;
    QWidget* lcFacts = nullptr;
    QTableWidget* grdName = nullptr;
    QAction* bnLife[11] = {}; // index tag + 2: -2, -1 at 0, 1; bands 1..8 at 3..10
    QAction* bnResnItems[4] = {};
    QAction* bnNameParts[10] = {};
    QAction* bnImgLoad = nullptr;
    QAction* bnImgSelect = nullptr;
    QAction* bnImgCut = nullptr;
    QAction* bnImgCopy = nullptr;
    QAction* bnImgPaste = nullptr;
    QAction* bnImgDelete = nullptr;
    QAction* bnImgCamera = nullptr;
    QAction* bnImgSaveAs = nullptr;
    QToolButton* bnBirthEvent = nullptr;
    QToolButton* bnDeathEvent = nullptr;
    QToolButton* bnBurialEvent = nullptr;

    DateField* birthDate = nullptr;
    DateField* deathDate = nullptr;
    DateField* funeralDate = nullptr;
    PlaceFieldController* places = nullptr;

    // Name-part stems in tag order (1..10).
    static const char* const kNameStems[10];

    // --- what the loader works on besides the named controls ---
    // The restriction mark (RESN) shown on bnResn and kept in fResn.
    void setResn(int tag);
    // The stored portrait at that index in imgFoto, and the portrait commands
    // enabled by how many there are.
    void showPortrait(int index);
    void refreshPortraitButtons();
    // The facts tab's form, refilled with the person's facts.
    QFormLayout* factsForm() const { return factsForm_; }

public:
    int draftRecordId() const override { return fPersId; }
    // The person's name as it stands in the editor.
    QString draftSubject() const override;

protected:
    bool save() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void firstShow() override;
    void storeSettings() override;

private:
    void buildWindow();
    void adoptBasicTab(const PersBasicTab& tab);
    void wireNamesAndPortrait(const PersBasicTab& tab);
    void wireLifeAndEvents();
    void onNameEdited(QLineEdit* field);
    QWidget* namePartRow(int tag) const;
    void pickPortraitFromDisk();
    void connectPortraitCommands();
    void connectPickers();
    void focusFirstField();
    std::vector<std::pair<QString, QTableWidget*>> gridStates() const;
    void pickPortraitFromProject();

    QMap<QString, QLineEdit*> fieldsByCode_;
    QWidget* nameRows_[10] = {};
    QFormLayout* nameForm_ = nullptr;
    QFormLayout* factsForm_ = nullptr;
    std::vector<QString> docsAddedThisSession_;
};

} // namespace kl
