#pragma once

#include "editors/RecordEditor.h"
#include "editors/person/TfmPers.h"

#include <QMap>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace kl {

class DateField;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// The event editor. Built here in its held form only: the person editor fills
// it with one of its fixed events, the user edits the date, place, notes,
// restriction, custom fields and participants, and OK (after its checks)
// closes without writing anything; the person editor takes the values back.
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

    // The editor of a custom field, or nullptr.
    QWidget* fieldEditor(const QString& fieldName) const { return fieldEditors_.value(fieldName); }
    // A field editor's value as text ("True"/"False" for a check box); none for
    // kinds that come back to no one (place, date, number, dictionary).
    static std::optional<QString> editorText(QWidget* editor);
    static void setEditorText(QWidget* editor, const QString& value);

    bool fHeld = true;
    int fEvenTypeId = 0;
    bool fHasPicture = false;
    int fResn = 0;
    QLineEdit* edEvenType = nullptr;
    QLineEdit* edMainMember1 = nullptr;
    QLabel* lcEvenPersItemMM1 = nullptr;
    QWidget* lcEvenPersItemMM2 = nullptr;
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

protected:
    bool save() override;

private:
    struct Role {
        int id;
        QString men, miss;
        int status;
        int limit;
        QAction* action;
    };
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
