#pragma once

#include "editors/reference/ReferenceEditor.h"
#include "editors/reference/ReferencePicture.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;

namespace kl {

class FileLinesPanel;

// A repository's phone field: three digit places in brackets, three and four
// separated by a hyphen. The stored text keeps the brackets and the hyphen
// with blanks for empty places, "(   )   -    " when untouched. A stored
// text of another shape (an imported "+7 (495) 123-45-67") is shown without
// the mask and written back as it stands.
void showPhone(QLineEdit* field, const QString& stored);
QString storedPhone(const QLineEdit* field);

// The repository editor: name and address, three phones with notes, e-mail,
// two web addresses with notes, notes and a picture.
class TfmRepo : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmRepo(QWidget* parent = nullptr);

    void PrepareNewRepo();
    void LoadRepo(int repoId);
    void Localize();

    int fRepoId = -1;
    int draftRecordId() const override { return fRepoId; }

    QLineEdit* edName = nullptr;
    QLineEdit* edAddress = nullptr;
    QLineEdit* edCity = nullptr;
    QLineEdit* edState = nullptr;
    QLineEdit* edPost = nullptr;
    QLineEdit* edCountry = nullptr;
    QLineEdit* edPhone1 = nullptr;
    QLineEdit* edPhone2 = nullptr;
    QLineEdit* edPhone3 = nullptr;
    QLineEdit* edPhoneNote1 = nullptr;
    QLineEdit* edPhoneNote2 = nullptr;
    QLineEdit* edPhoneNote3 = nullptr;
    QLineEdit* edEmail = nullptr;
    QLineEdit* edWeb1 = nullptr;
    QLineEdit* edWeb2 = nullptr;
    QLineEdit* edWebNote1 = nullptr;
    QLineEdit* edWebNote2 = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    FileLinesPanel* fileLines = nullptr;
    QGroupBox* gbFoto = nullptr;
    QSplitter* lcRepo = nullptr; // the layout kept under "lcRepoV4"

protected:
    bool save() override;
    void firstShow() override;
    void storeSettings() override;

private:
    QLabel* label(QWidget* field) const;

};

// Opens the repository editor: mode 0 new, 1 edit; `id` gets the
// repository's key when the user confirmed.
bool ShowRepo(int mode, int& id);

} // namespace kl
