#pragma once

#include "places_docs/places/PlaceRules.h"

#include <QDate>
#include <QDialog>

#include <vector>

class QDateEdit;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace kl {

// The coordinate dialog: one latitude or longitude as decimal degrees and as
// degrees, minutes and seconds with a hemisphere, each form following the other.
class TfmLatLng : public QDialog {
    Q_OBJECT
public:
    TfmLatLng(bool latitude, double value, QWidget* parent = nullptr);
    double value() const;

    void DecimalToDms();
    void DmsToDecimal();

    QGroupBox* gbCoord;
    QLabel* lblFormat1;
    QLabel* lblFormat2;
    QDoubleSpinBox* edDD5;
    QSpinBox* edDMS1;
    QSpinBox* edDMS2;
    QDoubleSpinBox* edDMS3;
    QRadioButton* rbN;
    QRadioButton* rbS;
    QPushButton* bnOk;
    QPushButton* bnCancel;

private:
    bool converting_ = false;
};

// The historical-name dialog, filled and read back by its caller.
class TfmPlaceName : public QDialog {
    Q_OBJECT
public:
    explicit TfmPlaceName(QWidget* parent = nullptr);

    // An empty date field reads as a null date.
    QDate dateStart() const;
    QDate dateEnd() const;
    void setDates(const QDate& start, const QDate& end);

    // OK checks the required fields and the order of the dates.
    void accept() override;

    QLineEdit* edPlaceName;
    QDateEdit* edDateStart;
    QDateEdit* edDateEnd;
    QLineEdit* edPlaceNameHistory;
    QLineEdit* edPlaceNameShortHistory;
    QPlainTextEdit* edNotes;
    QPushButton* bnOk;
    QPushButton* bnCancel;
};

// The full-name dialog: which ancestors appear, with which name, in which order.
class TfmPlaceFullName : public QDialog {
    Q_OBJECT
public:
    explicit TfmPlaceFullName(QWidget* parent = nullptr);

    // Fills the parts; a non-empty `current` is shown unchanged until a change.
    void setParts(std::vector<FullNamePart> parts, const QString& current);
    void BuildFullName();
    void bnUpClick();
    void bnDownClick();
    void setShown(int row, bool shown);
    void setUseShort(int row, bool useShort);

    std::vector<FullNamePart> dxMemDataPlace; // in SORT_NO order
    QTableWidget* grdPlaces;
    QLineEdit* edFullName;
    QToolButton* bnUp;
    QToolButton* bnDown;
    QPushButton* bnOk;
    QPushButton* bnCancel;

private:
    void refresh(int current);
    bool filling_ = false;
};

} // namespace kl
