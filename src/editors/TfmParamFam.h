#pragma once

#include "database/relations/RelationEditors.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl {

class DateField;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// The family parameters dialog: the two partners' names (read only), the kind
// of union, the wedding date and place and, while divorced, the divorce date
// and place. It writes nothing itself; after OK its creator calls store().
class TfmParamFam : public QDialog {
    Q_OBJECT
public:
    explicit TfmParamFam(QWidget* parent = nullptr);
    ~TfmParamFam() override;

    // Fills the names, selects the registered marriage and clears the divorce mark.
    void prepare(const QString& husbandName, const QString& wifeName);
    // Stores the dates and places of the confirmed dialog and returns the values.
    FamilyParams store();

    QLineEdit* edHusband = nullptr;
    QLineEdit* edWife = nullptr;
    QComboBox* cbType = nullptr;
    TcxDateEditM* edDateReg = nullptr;
    TcxPlaceEditM* edPlaceReg = nullptr;
    QCheckBox* cbTypeRazvod = nullptr;
    TcxDateEditM* edDataRaz = nullptr;
    TcxPlaceEditM* edPlaceRaz = nullptr;
    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;
    QGroupBox* dxLayoutControl1Group1 = nullptr; // wedding
    QGroupBox* dxLayoutControl1Group7 = nullptr; // divorce
    QLabel* dxLayoutControl1Item9 = nullptr;     // wedding date label
    QLabel* dxLayoutControl1Item10 = nullptr;    // wedding place label

    // The web lookup and the place finder of both place fields.
    PlaceFieldController* places = nullptr;

    static constexpr int kHeightDivorced = 415;
    static constexpr int kHeightMarried = 336;

    void UpdateTypeCaptions();
    void Localize();

private:
    QLabel* lblHusband_ = nullptr;
    QLabel* lblWife_ = nullptr;
    QLabel* lblType_ = nullptr;
    QLabel* lblDateRaz_ = nullptr;
    QLabel* lblPlaceRaz_ = nullptr;
    DateField* dateReg_ = nullptr;
    DateField* dateRaz_ = nullptr;
};

} // namespace kl
