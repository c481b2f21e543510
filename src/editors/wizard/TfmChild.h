#pragma once

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

class DateField;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// The child dialog of the family wizard: sex, names, birth and death, alive
// and a photo of one child. It writes nothing: the wizard fills it, shows it
// and reads the fields after OK.
class TfmChild : public QDialog {
    Q_OBJECT
public:
    explicit TfmChild(QWidget* parent = nullptr);
    ~TfmChild() override;

    // The display name by the project's template of a sex ("M", "F", "N").
    QString MakeDisplayName(const QString& sex) const;
    // "M", "F" or "N" of the sex combo; empty when none is chosen.
    QString sexCode() const;
    void setSexIndex(int index);
    void setAlive(bool alive);
    // A photo cropped to the portrait frame (a null image clears it).
    void setPhoto(const QImage& photo);
    // The image menu's load item: a picture file through the portrait frame.
    void loadPhoto();
    // The image menu's paste item: the clipboard's picture through the portrait frame.
    void pastePhoto();
    // The camera item: a picture taken with the camera, through the portrait frame.
    void cameraPhoto();
    void Localize();

    // OK's checks: a sex, and a last or first name.
    bool validate();
    void accept() override;

    QImage fPhoto;
    bool fPhotoSet = false;
    QWidget* fFocusEdit = nullptr;

    QComboBox* cbSex = nullptr;
    QLineEdit* edLastName = nullptr;
    QLineEdit* edFirstName = nullptr;
    QLineEdit* edMiddleName = nullptr;
    QLineEdit* edBirthLastName = nullptr;
    TcxDateEditM* edBirthDay = nullptr;
    TcxPlaceEditM* edBirthPlace = nullptr;
    QCheckBox* cbIsLife = nullptr;
    TcxDateEditM* edDeathday = nullptr;
    TcxPlaceEditM* edDeathplace = nullptr;
    QLabel* imgFoto = nullptr;
    QPushButton* bnLoadFoto = nullptr;
    QPushButton* bnClearFoto = nullptr;
    QPushButton* bnPasteFoto = nullptr;
    QPushButton* bnCameraFoto = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;
    DateField* birthDate = nullptr;
    DateField* deathDate = nullptr;
    PlaceFieldController* places = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSexChanged();
    void showSilhouette();
    QFormLayout* form_ = nullptr;
    QLabel* labels_[10] = {};
};

// Shared by the child dialog and the wizard: a capital first letter while
// the FirstChar setting is on, the caret kept where it was.
void capitalizeFirstLetter(QLineEdit* edit);

} // namespace kl
