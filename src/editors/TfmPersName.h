#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kl {

// The additional-name dialog: the type and parts of one further name of a
// person. Its opener fills it, shows it and reads the fields after OK; it
// writes nothing itself.
class TfmPersName : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmPersName";

    explicit TfmPersName(QWidget* parent = nullptr);
    ~TfmPersName() override;

    // The project's name types (PERS_NAME_TYPE) into the type list.
    void openTypes();
    // The chosen type's id (-1 none) and name; selecting by id.
    int typeId() const;
    QString typeName() const;
    void setTypeId(int id);

    // OK needs a type.
    bool validate();
    void done(int result) override;
    void Localize();

    QComboBox* cbType = nullptr;
    QLineEdit* edLastName = nullptr;
    QLineEdit* edFirstName = nullptr;
    QLineEdit* edMiddleName = nullptr;
    QLineEdit* edPrefName = nullptr;
    QLineEdit* edSufName = nullptr;
    QLineEdit* edPrefFName = nullptr;
    QLineEdit* edNick = nullptr;
    QLineEdit* edAltName = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* labels_[10] = {};
    bool fShown_ = false;
};

} // namespace kl
