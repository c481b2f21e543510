#pragma once

#include "editors/RecordEditor.h"
#include "editors/person/TfmPers.h"

#include <QImage>
#include <QMap>

#include <optional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace kl {

class CitationsPanel;
class DateField;
class DocumentsPanel;
class EventEditorActions;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// The event editor. Opened by ShowEvenPers it creates or edits one event and
// writes it, with its participants, custom values, documents and citations,
// in one transaction. Held (fHeld), the person editor fills it with one of its
// fixed events, and OK (after its checks) closes without writing anything; the
// person editor takes the values back.
class TfmEvenPers : public RecordEditor {
    Q_OBJECT
public:
    explicit TfmEvenPers(QWidget* parent = nullptr);
    ~TfmEvenPers() override;

    void Localize();
    // The add-participant menu from the type's roles, and its enabling by the roles' limits.
    void BuildRoleMenu();
    void UpdateRoleMenu();
    // One editor per custom field of fEvenTypeId, named "FIELD_" + its id.
    void BuildFieldEditors();
    void bnNoResnClick(int tag);
    // Adds a participant in a role (through the person pick); removes the current one.
    void addParticipant(int role);
    void addParticipant(int role, int persId, const QString& name);
    void removeParticipant(int row);
    void refreshMembers();
    // The other-participants dialog over this editor's participants.
    void bnOtherMemberClick();
    // The header menu of the document or citation grid at `pos`.
    void showGridHeaderMenu(QTableWidget* grid, const QPoint& pos);

    // The editor of a custom field, or nullptr.
    QWidget* fieldEditor(const QString& fieldName) const { return fieldEditors_.value(fieldName); }
    // A field editor's value as text ("True"/"False" for a check box); none for
    // kinds that come back to no one (place, date, number, dictionary).
    static std::optional<QString> editorText(QWidget* editor);
    static void setEditorText(QWidget* editor, const QString& value);

    // ---- the stand-alone editor (ShowEvenPers) ----
    // New mode: the main person (-1 none) and the reference record the event
    // is created from (-1 none).
    void PrepareNewEvent(int persId, int dictKind, int dictRecordId);
    void LoadEvent(int evenId);
    // Validates and writes; true when written or nothing had to be written.
    bool SaveEvent();
    void edEvenTypePropertiesButtonClick();
    // A main participant (1 or 2) as the person pick answers it.
    void setMainMember(int which, int persId, const QString& name);
    void edMainMemberPropertiesButtonClick(int which);
    // The reference record of a dictionary field, as its pick answers it.
    void setDictValue(QWidget* editor, int recordId);
    void edDictPropertiesButtonClick(QWidget* editor);
    // The event's own picture: a new image (taken as loaded) or none.
    void setPicture(const QImage& image, const QByteArray& bytes = {});
    // A picture from the project's picture documents (its preview when the file is gone).
    void bnImgSelectClick();
    // The date caption and place row follow the type.
    void applyTypeLayout();
    // The layout's registry key: one per interface language, one for the held editor.
    QString layoutKey() const;
    // The caption of a role item: "men/women", one of them, or the one given.
    static QString roleCaption(const QString& men, const QString& miss);
    // The picture as stored: scaled down past 400 pixels (wider: width 400,
    // else height 600), JPEG at `quality`.
    static QByteArray encodeEventPicture(const QImage& image, int quality);
    // A custom value as stored: C locale, two decimals half to even; zero and
    // empty give none; unreadable text throws.
    static std::optional<double> numberValue(const QString& text);

    bool fHeld = true;
    int fEvenId = -1;
    int fEvenTypeId = 0;
    int fPersId = -1;
    QString fPersSex;
    int fDictKind = -1;
    int fDictRecordId = -1;
    int fMainRole1 = 0;
    int fMainRole2 = -1;
    int fMainPers1 = -1;
    int fMainPers2 = -1;
    bool fPictureTouched = false; // the picture column is written only then
    QImage fPicture;
    QByteArray fPictureBytes; // as loaded or stored; empty for a pasted picture
    bool fHasPicture = false;
    int fResn = 0;
    QLineEdit* edEvenType = nullptr;
    QLineEdit* edMainMember1 = nullptr;
    QLineEdit* edMainMember2 = nullptr;
    QAction* bnMainMember1 = nullptr;
    QAction* bnMainMember2 = nullptr;
    QAction* bnEvenType = nullptr;
    QLabel* lcEvenPersItemMM1 = nullptr;
    QWidget* lcEvenPersItemMM2 = nullptr;
    QLabel* lcEvenPersItemMM2Caption = nullptr;
    QTabWidget* pcEvenPers = nullptr;
    // The data side and, beyond it, the picture; its state is the stored layout.
    QSplitter* lcEvenPersSplitter = nullptr;
    DocumentsPanel* documents = nullptr;
    CitationsPanel* sources = nullptr;
    QToolButton* bnFoto = nullptr;
    QAction* bnFotoLoad = nullptr;
    QAction* bnFotoSelect = nullptr;
    QAction* bnFotoCut = nullptr;
    QAction* bnFotoCopy = nullptr;
    QAction* bnFotoPaste = nullptr;
    QAction* bnFotoDelete = nullptr;
    QAction* bnFotoSaveAs = nullptr;
    QLabel* imgFoto = nullptr;
    TcxDateEditM* edDate = nullptr;
    TcxPlaceEditM* edPlace = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QToolButton* bnResn = nullptr;
    QAction* bnResnItems[4] = {};
    QWidget* lcEvenPers = nullptr; // the custom fields
    QTableWidget* grdMem = nullptr;
    QToolButton* bnAddMem = nullptr;
    QToolButton* bnDelMem = nullptr;
    QToolButton* bnOtherMember = nullptr;
    QMenu* pmRoles = nullptr;
    DateField* dateField = nullptr;
    PlaceFieldController* places = nullptr;

    struct FieldRow {
        QString FIELD_NAME;
        QString FIELD_TYPE;
        int DICT_ID = 0;
    };
    std::vector<FieldRow> dxFields;
    std::vector<EventMemRow> dxMem;
    std::vector<int> dxMemDelete;

    // --- what the editor's actions (loading, the type pick, participants)
    // work on besides the named controls ---
    // A participant role of the event's type: its names for men and women,
    // its status (1 the main person, 2 the second) and how many it takes.
    struct Role {
        int id;
        QString men, miss;
        int status;
        int limit;
        QAction* action;
    };
    // The roles of the event's type, refilled when the type changes.
    std::vector<Role>& roles() { return roles_; }
    // The captions of the date and place fields, which follow the type.
    QLabel* dateLabel() const { return dateLabel_; }
    QLabel* placeLabel() const { return placeLabel_; }
    // The editors of the type's dictionary fields, by field name.
    const QMap<QString, QWidget*>& fieldEditors() const { return fieldEditors_; }
    // Fills the dictionary fields' editors from the stored event.
    void loadFieldValues();

public:
    int draftRecordId() const override { return fEvenId; }

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;

private:
    std::unique_ptr<EventEditorActions> actions_;
    // Parts of the constructor, in the order the widgets are made (which is their tab order).
    void buildMainFields(QVBoxLayout* root, QWidget* pictureSide);
    void buildFieldsAndParticipants(QVBoxLayout* root);
    void buildSideTabs();
    void saveFieldValues(bool isNew);
    void saveParticipants(bool isNew);
    void saveMainRole(int role, int persId, bool isNew);
    void buildPictureMenu();
    void localizePictureMenu();
    bool validate();
    // The refusals of a new event (manual births and weddings, the type's
    // frequency); true when it may be written.
    bool mayCreate();
    std::vector<Role> roles_;
    QMap<QString, QWidget*> fieldEditors_;
    QLabel* typeLabel_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QLabel* placeLabel_ = nullptr;
};

// The exchange of a person editor's fixed event with the held event editor:
// fills the dialog from the person editor, shows it, and on OK takes the
// edited details back. True when the dialog was confirmed.
bool exchangeFixedEvent(TfmPers& person, int evenTypeId);

} // namespace kl
