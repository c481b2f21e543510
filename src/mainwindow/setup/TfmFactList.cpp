/*
 * Edits the text values that belong to one record id inside a list shared with the caller. The
 * table is a filtered view: table row r stands for entry ownRows()[r] of that list, so the mapping
 * is worked out anew after an addition or a removal. Edits, additions and removals reach the
 * shared list at once, whatever result the dialog closes with, and set a flag that the caller can
 * read. Filling the table raises the same signal as typing in it, so a second flag tells the two
 * apart.
 */
#include "mainwindow/setup/TfmFactList.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl {

TfmFactList::TfmFactList(setup::Lists& lists, int recIdFt, const QString& factName, QWidget* parent)
    : QDialog(parent)
    , lists_(lists)
    , recId_(recIdFt)
{
    setObjectName(QStringLiteral("fmFactList"));
    setWindowTitle(GetUIString(sValuesList));
    edFactName = new QLineEdit(factName, this);
    edFactName->setObjectName(QStringLiteral("edFactName"));
    edFactName->setReadOnly(true);
    grdValues = new QTableWidget(0, 1, this);
    grdValues->setObjectName(QStringLiteral("grdValues"));
    grdValues->setHorizontalHeaderLabels({GetUIString(sValue)});
    grdValues->horizontalHeader()->setStretchLastSection(true);
    grdValues->verticalHeader()->setVisible(false);
    bnAddValue = new QPushButton(GetUIString(sAdd), this);
    bnAddValue->setObjectName(QStringLiteral("bnAddValue"));
    bnDelValue = new QPushButton(GetUIString(sDel), this);
    bnDelValue->setObjectName(QStringLiteral("bnDelValue"));
    bnClose = new QPushButton(GetUIString(sClose), this);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    auto* form = new QFormLayout;
    form->addRow(new QLabel(GetUIString(sProperty), this), edFactName);
    auto* label = new QLabel(GetUIString(sValuesList), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnAddValue);
    buttons->addWidget(bnDelValue);
    buttons->addStretch();
    buttons->addWidget(bnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(label);
    layout->addWidget(grdValues, 1);
    layout->addLayout(buttons);
    resize(420, 360);
    applyMainFont(this);
    connect(bnAddValue, &QPushButton::clicked, this, &TfmFactList::bnAddValueClick);
    connect(bnDelValue, &QPushButton::clicked, this, &TfmFactList::bnDelValueClick);
    connect(bnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(grdValues, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // refresh() fills the cells with setItem, which emits itemChanged too. Without this test,
        // opening the dialog would already set changed.
        if (refreshing_)
            return;
        const std::vector<int> rows = ownRows();
        if (item->row() < static_cast<int>(rows.size())) {
            // At most 255 characters are kept: a text of 300 characters is stored as its first
            // 255.
            lists_.dxFactTypeList[static_cast<size_t>(rows[static_cast<size_t>(item->row())])].VALUE_TEXT =
                item->text().left(255);
            changed = true;
        }
    });
    refresh();
}

// With owners 5, 7, 5 in the list and recId_ 5 the result is {0, 2}, so table row 1 is list entry
// 2. The indexes go stale as soon as the list grows or shrinks.
std::vector<int> TfmFactList::ownRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(lists_.dxFactTypeList.size()); ++i)
        if (lists_.dxFactTypeList[static_cast<size_t>(i)].REC_ID_FT == recId_)
            rows.push_back(i);
    return rows;
}

void TfmFactList::refresh()
{
    refreshing_ = true;
    const std::vector<int> rows = ownRows();
    grdValues->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        grdValues->setItem(r, 0, new QTableWidgetItem(lists_.dxFactTypeList[static_cast<size_t>(rows[static_cast<size_t>(r)])].VALUE_TEXT));
    refreshing_ = false;
}

void TfmFactList::bnAddValueClick()
{
    lists_.dxFactTypeList.push_back({std::nullopt, recId_, GetUIString(sNewValue)});
    changed = true;
    refresh();
    // The new entry was pushed to the end of the list and ownRows() keeps the list's order, so it
    // is the last table row.
    const int row = grdValues->rowCount() - 1;
    grdValues->setCurrentCell(row, 0);
    grdValues->editItem(grdValues->item(row, 0));
}

void TfmFactList::bnDelValueClick()
{
    const std::vector<int> rows = ownRows();
    const int row = grdValues->currentRow();
    // currentRow() is -1 while no cell is current.
    if (rows.empty() || row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const int index = rows[static_cast<size_t>(row)];
    const setup::FactListValue v = lists_.dxFactTypeList[static_cast<size_t>(index)];
    if (ui::messageBox(text::Format(GetUIString(sWarnFactList2), {v.VALUE_TEXT}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::None, this)
        == ui::Button::No)
        return;
    // An entry without an id, such as one from bnAddValueClick, leaves nothing to record. For the
    // others the id must be noted, because the erase below drops it from the list.
    if (v.FACT_TYPE_LIST_ID)
        lists_.dxFactTypeListDelete << *v.FACT_TYPE_LIST_ID;
    lists_.dxFactTypeList.erase(lists_.dxFactTypeList.begin() + index);
    changed = true;
    refresh();
}

// The Close button, Escape and the window's own close button all end here, so the check holds for
// each of them. Returning without QDialog::done leaves the dialog open.
void TfmFactList::done(int result)
{
    for (int i : ownRows())
        if (lists_.dxFactTypeList[static_cast<size_t>(i)].VALUE_TEXT.isEmpty()) {
            ui::messageBox(GetUIString(sRequestField), GetUIString(sWarning), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Warning, ui::Button::None, this);
            return;
        }
    QDialog::done(result);
}

} // namespace kl
