#pragma once

#include "editors/reference/ReferenceEditor.h"
#include "editors/reference/ReferencePicture.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kl {

// The family line editor: name, the men's and women's surnames, notes and the
// coat of arms (stored as the bytes of the file it came from).
class TfmDynasty : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmDynasty(QWidget* parent = nullptr);

    void PrepareNew();
    void Load(int dynastyId);
    void Localize();
    // A coat of arms and the file bytes it was read from; a null image removes it.
    void setPicture(const QImage& image, const QByteArray& fileBytes);
    const EditorPicture& picture() const { return gerb_; }

    int fDynastyId = -1;
    int draftRecordId() const override { return fDynastyId; }
    // The user answered No to the duplicate question: nothing was written.
    bool fDeclined = false;

    QLineEdit* edName = nullptr;
    QLineEdit* edNameMen = nullptr;
    QLineEdit* edNameMiss = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QLabel* imgGerb = nullptr;

protected:
    bool save() override;

private:
    void textEdited(QLineEdit* field);
    void showPicture();
    EditorPicture gerb_;
    QString loadedName_;
};

bool ShowDynasty(bool edit, int& id);

} // namespace kl
