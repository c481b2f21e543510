#pragma once

#include <QDialog>

#include <array>

class QGroupBox;
class QRadioButton;
class QSpinBox;
class QPushButton;

namespace kl::charts {

// The zoom dialog: five fixed zooms or any value from 10 to 500 %.
class TfmScale : public QDialog {
    Q_OBJECT
public:
    explicit TfmScale(QWidget* parent = nullptr);

    // 1 to 6 for rbScale1 ... rbScale6.
    int choice() const;
    void setChoice(int choice);

    std::array<QRadioButton*, 6> rbScale{};
    QSpinBox* edScaleValue;
    QGroupBox* gbScale;
    QPushButton *bnOk, *bnCancel;
};

// Shows the zoom dialog with `choice` (1 to 6) preselected and `value` in its
// spin edit; true when confirmed with OK: `choice` is then the radio button
// chosen and, for 6, `value` the typed zoom.
bool ShowScaleDialog(int& choice, int& value);

// The zoom a confirmed choice means: 200, 100, 75, 50, 25, or the typed value.
int scaleOfChoice(int choice, int value);

} // namespace kl::charts
