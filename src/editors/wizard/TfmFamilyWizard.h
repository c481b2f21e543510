#pragma once

#include "common/names/DisplayName.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace kl {

class DateField;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;
class TfmChild;

// The dates, places and photo of one child, kept in hidden fields so that
// the save stores them with the same routines as visible ones.
struct TChildInfo {
    TChildInfo();
    ~TChildInfo();
    QImage Photo;
    bool PhotoSet = false;
    std::unique_ptr<TcxDateEditM> BirthDate, DeathDate;
    std::unique_ptr<TcxPlaceEditM> BirthPlace, DeathPlace;
};

// One row of the children table.
struct WizardChildRow {
    QString LAST_NAME, FIRST_NAME, MIDDLE_NAME, SEX;
    bool IS_LIFE = true;
    QString BIRTHDAY, DISPLAY_NAME, BIRTH_LAST_NAME;
    std::shared_ptr<TChildInfo> info;
};

// The family wizard: father, mother, their marriage and any number of
// children, stored in one transaction on OK. Its routines work without exec().
class TfmFamilyWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfmFamilyWizard(QWidget* parent = nullptr);
    ~TfmFamilyWizard() override;

    void Localize();
    void LoadNameTemplates();
    QString MakeParentDisplayName(const QString& sex) const;
    void UpdateMarriageFields();
    // Stores everything; false (nothing stored) after a refused check or a
    // failure that was shown.
    bool SaveFamily();

    // Children: the child dialog preset for a son (tag 1) or daughter (tag 2),
    // and the row taken from a confirmed dialog.
    void presetChild(TfmChild& dialog, int tag) const;
    void appendChild(const TfmChild& dialog);
    void fillChildDialog(TfmChild& dialog, int row) const;
    void updateChild(int row, const TfmChild& dialog);
    void bnAddSonClick(int tag);
    void bnEditChildClick();
    void bnDelChildClick();

    void accept() override;
    void reject() override;

    int fFatherID = -1;
    int fMotherID = -1;
    bool fModified = false;
    QList<TNameItem> fFatherNameItems, fMotherNameItems;
    QImage fFatherPhoto, fMotherPhoto;
    bool fFatherPhotoSet = false, fMotherPhotoSet = false;
    std::vector<WizardChildRow> dxChild;

    QLineEdit* edFatherLastName = nullptr;
    QLineEdit* edFatherFirstName = nullptr;
    QLineEdit* edFatherMiddleName = nullptr;
    TcxDateEditM* edFatherBirthday = nullptr;
    TcxPlaceEditM* edFatherBirthplace = nullptr;
    QCheckBox* cbFatherLife = nullptr;
    TcxDateEditM* edFatherDeathday = nullptr;
    TcxPlaceEditM* edFatherDeathplace = nullptr;
    QLabel* imgFather = nullptr;
    QLineEdit* edMotherLastName = nullptr;
    QLineEdit* edMotherFirstName = nullptr;
    QLineEdit* edMotherMiddleName = nullptr;
    QLineEdit* edBirthLastName = nullptr;
    TcxDateEditM* edMotherBirthday = nullptr;
    TcxPlaceEditM* edMotherBirthplace = nullptr;
    QCheckBox* cbMotherLife = nullptr;
    TcxDateEditM* edMotherDeathday = nullptr;
    TcxPlaceEditM* edMotherDeathplace = nullptr;
    QLabel* imgMother = nullptr;
    QComboBox* cbFamType = nullptr;
    QComboBox* cbTypeRazvod = nullptr;
    TcxDateEditM* edFamRegDate = nullptr;
    TcxPlaceEditM* edFamRegPlace = nullptr;
    TcxDateEditM* edRazvodDate = nullptr;
    TcxPlaceEditM* edRazvodPlace = nullptr;
    QTableWidget* grdChilds = nullptr;
    QToolButton* bnAddChild = nullptr;
    QPushButton* bnEditChild = nullptr;
    QPushButton* bnDelChild = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;
    PlaceFieldController* places = nullptr;

private:
    QGroupBox* personGroup(bool father);
    QGroupBox* marriageGroup();
    QGroupBox* childrenGroup();
    void refreshChildGrid();
    void loadParentPhoto(bool father);
    void setParentPhoto(bool father, const QImage& photo);
    int storeParent(bool father);
    int storeChild(const WizardChildRow& row);
    void storePhoto(int persId, const QImage& photo);

    QGroupBox* gFather_ = nullptr;
    QGroupBox* gMother_ = nullptr;
    QGroupBox* gMarriage_ = nullptr;
    QGroupBox* gChildren_ = nullptr;
    QFormLayout* fatherForm_ = nullptr;
    QFormLayout* motherForm_ = nullptr;
    QFormLayout* marriageForm_ = nullptr;
    std::vector<QLabel*> labels_;
    std::vector<DateField*> dates_;
};

// Opens the wizard; true when it stored a family, with the new parents' ids.
bool ShowFamilyWizard(int& fatherId, int& motherId);

} // namespace kl
