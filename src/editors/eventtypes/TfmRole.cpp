#include "editors/eventtypes/TfmRole.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"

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
    bnOk = new QPushButton(QStringLiteral("OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    connect(bnOk, &QPushButton::clicked, this, &TfmRole::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(bnOk);
    row->addWidget(bnCancel);
    root->addLayout(row);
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
