/*
 * Builds a modal zoom dialog in code and turns its answer into a percentage. ShowScaleDialog puts
 * the caller's choice and value into the controls, runs the dialog and writes them back only after
 * OK; scaleOfChoice then maps the pair to a zoom. The first five radio buttons follow the order of
 * kFixed, and the sixth stands for the typed value.
 */
#include "charts/window/TfmScale.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/OkCancel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kl::charts {

namespace {

// Read by position, choice minus 1: choice 3 means 75.
constexpr int kFixed[] = {200, 100, 75, 50, 25};

} // namespace

TfmScale::TfmScale(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmScale"));
    auto* root = new QVBoxLayout(this);
    gbScale = new QGroupBox(this);
    gbScale->setObjectName(QStringLiteral("gbScale"));
    auto* grid = new QGridLayout(gbScale);
    for (int i = 0; i < 6; ++i) {
        rbScale[static_cast<size_t>(i)] = new QRadioButton(gbScale);
        rbScale[static_cast<size_t>(i)]->setObjectName(QStringLiteral("rbScale%1").arg(i + 1));
        if (i < 5)
            rbScale[static_cast<size_t>(i)]->setText(QStringLiteral("%1%").arg(kFixed[i]));
        grid->addWidget(rbScale[static_cast<size_t>(i)], i, 0);
    }
    edScaleValue = new QSpinBox(gbScale);
    edScaleValue->setObjectName(QStringLiteral("edScaleValue"));
    edScaleValue->setRange(10, 500);
    edScaleValue->setSingleStep(10);
    edScaleValue->setValue(100);
    grid->addWidget(edScaleValue, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), gbScale), 5, 2);
    grid->setColumnStretch(1, 1);
    root->addWidget(gbScale);
    const ui::OkCancel buttons = ui::addOkCancel(this, root);
    bnOk = buttons.ok;
    bnCancel = buttons.cancel;
    // Typing a value chooses the arbitrary zoom.
    connect(edScaleValue, &QSpinBox::valueChanged, this, [this] { rbScale[5]->setChecked(true); });
    connect(rbScale[5], &QRadioButton::toggled, edScaleValue, &QWidget::setEnabled);
    // toggled is emitted only on a change, so the spin box has to start disabled by hand.
    edScaleValue->setEnabled(false);

    setWindowTitle(GetUIString(LocRes::sScale));
    gbScale->setTitle(GetUIString(LocRes::sScale));
    bnCancel->setText(GetUIString(LocRes::sCancel));
    rbScale[5]->setText(GetUIString(LocRes::sArbitrary));
    applyMainFont(this);
}

int TfmScale::choice() const
{
    for (int i = 0; i < 6; ++i)
        if (rbScale[static_cast<size_t>(i)]->isChecked())
            return i + 1;
    // With no button checked the typed value counts.
    return 6;
}

void TfmScale::setChoice(int choice)
{
    // Out-of-range numbers are clamped: 0 checks the 200 % button, 9 the arbitrary one.
    rbScale[static_cast<size_t>(qBound(1, choice, 6) - 1)]->setChecked(true);
}

bool ShowScaleDialog(int& choice, int& value)
{
    TfmScale dialog;
    {
        // Unblocked, a value other than 100 would emit valueChanged and check the sixth button
        // before setChoice runs.
        const QSignalBlocker block(dialog.edScaleValue);
        dialog.edScaleValue->setValue(value);
    }
    dialog.setChoice(choice);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    choice = dialog.choice();
    if (choice == 6)
        value = dialog.edScaleValue->value();
    return true;
}

// Choice 2 gives 100 whatever the value; outside 1 to 5 the value comes back unclamped.
int scaleOfChoice(int choice, int value) { return choice >= 1 && choice <= 5 ? kFixed[choice - 1] : value; }

} // namespace kl::charts
