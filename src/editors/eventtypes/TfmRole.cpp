#include "editors/eventtypes/TfmRole.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/OkCancel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kl {

TfmRole::TfmRole(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRole"));
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edRoleNameMen = new QLineEdit(this);
    edRoleNameMen->setObjectName(QStringLiteral("edRoleNameMen"));
    edRoleNameMiss = new QLineEdit(this);
    edRoleNameMiss->setObjectName(QStringLiteral("edRoleNameMiss"));
    edRoleCount = new QSpinBox(this);
    edRoleCount->setObjectName(QStringLiteral("edRoleCount"));
    edRoleCount->setRange(1, 1000);
    edRoleCount->setValue(1);
    form->addRow(new QLabel(this), edRoleNameMen);
    form->addRow(new QLabel(this), edRoleNameMiss);
    form->addRow(new QLabel(this), edRoleCount);
    root->addLayout(form);
    const ui::OkCancel okCancel = ui::addOkCancel(this, root);
    bnOk = okCancel.ok;
    bnCancel = okCancel.cancel;
    Localize();
    applyMainFont(this);
}

void TfmRole::Localize()
{
    auto* form = static_cast<QFormLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout());
    const LocRes keys[3] = {LocRes::sNameForMen, LocRes::sNameForMiss, LocRes::sMaxNumberMember};
    for (int i = 0; i < 3; ++i)
        static_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget())->setText(GetUIString(keys[i]));
    bnCancel->setText(GetUIString(LocRes::sCancel));
}

void TfmRole::accept()
{
    if (edRoleNameMen->text().trimmed().isEmpty() && edRoleNameMiss->text().trimmed().isEmpty()) {
        ui::messageBox(GetUIString(LocRes::sWarnRoleNames), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        edRoleNameMen->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace kl
