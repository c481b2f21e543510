/*
 * Shows the owner editor's participant list in a dialog and lets the user add to it or remove from
 * it. It keeps no copy of the list: refresh redraws grdMem from owner_.dxMem, grid row r standing
 * for element r, and a removal goes back through owner_.removeParticipant. A change of that list
 * must therefore be followed by refresh, or a row number could point at another participant.
 */
#include "editors/events/TfmEvenMembers.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "editors/events/TfmEvenPers.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

TfmEvenMembers::TfmEvenMembers(TfmEvenPers& owner)
    : QDialog(&owner)
    , owner_(owner)
{
    setObjectName(QStringLiteral("fmEvenMembers"));
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bnAddMem = new QToolButton(this);
    bnAddMem->setObjectName(QStringLiteral("bnAddMem"));
    bnAddMem->setIcon(ui::themedIcon({QStringLiteral("list-add")}, ui::badgeIcon(QStringLiteral("+"), Qt::darkGreen)));
    bnAddMem->setPopupMode(QToolButton::InstantPopup);
    // The menu stays the owner's and is only borrowed here, so its role actions run the owner's
    // addParticipant and follow the owner's role limits.
    bnAddMem->setMenu(owner.pmRoles);
    bnDelMem = new QToolButton(this);
    bnDelMem->setObjectName(QStringLiteral("bnDelMem"));
    bnDelMem->setIcon(ui::themedIcon({QStringLiteral("list-remove")}, ui::badgeIcon(QStringLiteral("-"), Qt::darkRed)));
    bar->addWidget(bnAddMem);
    bar->addWidget(bnDelMem);
    bar->addStretch(1);
    root->addLayout(bar);
    grdMem = new QTableWidget(0, 2, this);
    grdMem->setObjectName(QStringLiteral("grdMem"));
    grdMem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMem->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMem->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    root->addWidget(grdMem, 1);
    bnOk = new QPushButton(QStringLiteral("OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(bnOk);
    root->addLayout(row);
    connect(bnDelMem, &QToolButton::clicked, this, [this] { bnDelMemClick(); });
    // Participants added through the owner's role menu show here at once.
    connect(owner.pmRoles, &QMenu::triggered, this, [this] { refresh(); });
    resize(460, 320);
    Localize();
    applyMainFont(this);
    refresh();
}

void TfmEvenMembers::Localize()
{
    setWindowTitle(GetUIString(LocRes::sOtherParticipants));
    grdMem->setHorizontalHeaderLabels({GetUIString(LocRes::sRole), GetUIString(LocRes::sPerson)});
    bnAddMem->setToolTip(GetUIString(LocRes::sCreateMember));
    bnDelMem->setToolTip(GetUIString(LocRes::sRemoveMember));
}

void TfmEvenMembers::refresh()
{
    const auto& mem = owner_.dxMem;
    grdMem->setRowCount(static_cast<int>(mem.size()));
    for (int r = 0; r < static_cast<int>(mem.size()); ++r) {
        grdMem->setItem(r, 0, new QTableWidgetItem(mem[r].MEM_NAME));
        grdMem->setItem(r, 1, new QTableWidgetItem(mem[r].PERS_NAME));
    }
}

void TfmEvenMembers::bnDelMemClick()
{
    // With no current row the first participant is offered; the question names the person, so the
    // user sees who would go. An empty list ends the call before any question.
    const int r = grdMem->currentRow() >= 0 ? grdMem->currentRow() : 0;
    if (owner_.dxMem.empty() || r >= static_cast<int>(owner_.dxMem.size()))
        return;
    if (ui::messageBox(text::Format(GetUIString(LocRes::sWarnEven5), {owner_.dxMem[r].PERS_NAME}), GetUIString(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    // The owner refuses to remove a row whose STATUS is not 0, so the grid is redrawn from dxMem
    // instead of dropping the row here.
    owner_.removeParticipant(r);
    refresh();
}

} // namespace kl
