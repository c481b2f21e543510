#pragma once

#include "editors/reference/ReferenceEditor.h"
#include "editors/reference/ReferencePicture.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace kl {

class DocumentsPanel;
class TreePathEdit;

// The battle editor: name, type, dates, the battle it was part of, link,
// notes, a picture or map, and the battle's documents.
class TfmBattle : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmBattle(QWidget* parent = nullptr);

    // A new battle under `parentId` when that battle exists, else at the top level.
    void PrepareNew(int parentId);
    void Load(int battleId);
    void Localize();
    // The parent chosen in edParentBattle (0: the top level).
    int parentId() const;
    // Chooses the parent `id`; false when the list does not offer it.
    bool setParentId(int id);

    int fBattleId = -1;
    int draftRecordId() const override { return fBattleId; }

    QTabWidget* pcBattle = nullptr;
    QLineEdit* edName = nullptr;
    QComboBox* cbType = nullptr;
    QLineEdit* edDateStart = nullptr;
    QLineEdit* edDateEnd = nullptr;
    // The battle it was part of: its path, chosen in a tree.
    TreePathEdit* edParentBattle = nullptr;
    QPlainTextEdit* edURL = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    DocumentsPanel* documents = nullptr;

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;

private:
    // Lists the possible parents: every battle but `battleId` and its sub-battles, as a tree.
    void fillParents(int battleId);
};

bool ShowBattle(bool edit, int parentId, int& id);

} // namespace kl
