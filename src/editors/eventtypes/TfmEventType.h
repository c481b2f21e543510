#pragma once

#include "editors/RecordEditor.h"

#include <QVariant>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QToolButton;

namespace kl {

class CategoryTreeBox;

// The event type editor: name, category, description, frequency, the menu
// flag, the roles of participants and the ordered custom fields, all in memory
// until OK writes them in one transaction.
class TfmEventType : public RecordEditor {
    Q_OBJECT
public:
    explicit TfmEventType(QWidget* parent = nullptr);
    ~TfmEventType() override;

    void PrepareNew(int categoryId);
    void Load(int evenTypeId);
    void Localize();

    struct MemRow {
        QVariant EVEN_TYPE_MEM_ID; // null for a role added here
        QString MEM_NAME_MEN, MEM_NAME_MISS;
        int MEM_COUNT = 1;
        bool IS_SYSTEM = false, IS_MAIN = false;
        int STATUS = 0;
    };
    struct FieldRow {
        QVariant EVEN_TYPE_FIELD_ID; // null for a field added here
        QString FIELD_TYPE = QStringLiteral("TEXT");
        QString FIELD_NAME, GED_CODE;
        int DICT_ID = 0;
        bool isSystem() const { return !GED_CODE.isEmpty(); }
    };

    // Roles: the role dialog for a new or the given row; delete asks first.
    void addRole(const QString& men, const QString& miss, int count);
    void bnAddRoleClick();
    void bnEditRoleClick(int row);
    void bnDelRoleClick(int row);
    // Fields, in display order.
    void bnAddFieldClick();
    void bnDelFieldClick(int row);
    void moveField(int row, int delta);
    void setFieldName(int row, const QString& name);
    void setFieldType(int row, const QString& type);
    void setFieldDict(int row, int dictId);
    void setCategory(int categoryId);

    int fEvenTypeId = -1;
    int draftRecordId() const override { return fEvenTypeId; }
    int fCategoryId = -1;
    std::vector<MemRow> dxMem;
    std::vector<int> dxMemDelete;
    std::vector<FieldRow> dxFields;
    std::vector<int> dxFieldDelete;

    QLineEdit* edName = nullptr;
    QLineEdit* edGedCode = nullptr;
    CategoryTreeBox* cbCategory = nullptr;
    QSpinBox* edCount = nullptr;
    QCheckBox* cbShow = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QTableWidget* grdMems = nullptr;
    // The roles list beside the fields list; its arrangement is kept.
    QSplitter* lcEventTypeSplitter = nullptr;
    QTableWidget* grdFields = nullptr;
    QToolButton* bnAddRole = nullptr;
    QToolButton* bnEditRole = nullptr;
    QToolButton* bnDelRole = nullptr;
    QToolButton* bnAddField = nullptr;
    QToolButton* bnDelField = nullptr;
    QToolButton* bnUp = nullptr;
    QToolButton* bnDown = nullptr;

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;

private:
    void refreshMems();
    void refreshFields();
    void updateButtons();
    void changed();
    bool validate();
    QList<QPair<int, QString>> dicts_;
    QWidget* gedCodeRow_ = nullptr;
    bool filling_ = false;
};

// Opens the editor: a new type in `categoryId` (when it exists), or the type
// `evenTypeId` with `edit`. True on OK; `evenTypeId` then holds the type's key.
bool ShowEventType(bool edit, int categoryId, int& evenTypeId);

} // namespace kl
