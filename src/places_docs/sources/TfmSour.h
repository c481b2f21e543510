#pragma once

#include "database/panels/SourPanel.h"
#include "editors/reference/ReferenceEditor.h"
#include "editors/reference/ReferencePicture.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace kl {

class FileLinesPanel;

// The source editor: name, type, the book fields with the repository, the
// link, the author, notes and a picture. Every column is loaded and written
// whatever the type, so a part the type hides keeps its values.
class TfmSour : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmSour(QWidget* parent = nullptr);
    ~TfmSour() override;

    void PrepareNewSour();
    // Mode 1 edits, mode 2 shows the source read-only.
    void LoadSour(int sourId, int mode = ModeEdit);
    void Localize();
    // The type item's position (the stored code), -1 when none is chosen.
    int sourType() const;

    int fSourId = -1;
    int draftRecordId() const override { return fSourId; }

    QLineEdit* edSourName = nullptr;
    QComboBox* cbSourType = nullptr;
    QGroupBox* lcSourGroup1 = nullptr; // the book group
    QLineEdit* edAbbr = nullptr;
    QLineEdit* edAgnc = nullptr;
    QComboBox* cbRepo = nullptr;
    QLineEdit* edAuth = nullptr;
    QLineEdit* edPubl = nullptr;
    QLineEdit* edCallNumber = nullptr;
    QLineEdit* edLink = nullptr;
    QLineEdit* edAuthor = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    FileLinesPanel* fileLines = nullptr;
    QGroupBox* gbFoto = nullptr;

protected:
    bool save() override;

private:
    void cbSourTypeChange();
    void openRepoList();
    void setAuthor(const QString& text, QLineEdit* from);
    QLabel* label(QWidget* field) const;

    bool typeWasReadOnly_ = true;
    QWidget* linkRow_ = nullptr;
    QWidget* authorRow_ = nullptr;
};

// Opens the source editor: mode 0 new, 1 edit, 2 view; `id` gets the
// source's key when the user confirmed.
bool ShowSour(int mode, int& id);

} // namespace kl
