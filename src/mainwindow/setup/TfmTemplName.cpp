/*
 * Edits a template for display names: an ordered list of name parts, each with a prefix, a suffix
 * and a text for an empty value. The list dxTemplItem is the master copy and the table is rebuilt
 * from it by refresh(), while edits in the table flow back through setItemCode() and
 * setItemText(). The flag refreshing_ separates the two directions, so that filling the table is
 * not taken for an edit. Changes to the parts also decide whether the last name mode can be
 * chosen, and BuildPreview() shows the template with sample values. OK closes the dialog only when
 * accept() finds the template complete.
 */
#include "mainwindow/setup/TfmTemplName.h"

#include "common/MainState.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

namespace {
// Ties the code that an item stores to the caption that the user sees.
struct PartDef {
    const char* code;
    LocRes label;
};
// The order must match the lists in samples(), because the constructor pairs the two by index:
// entry 0, SURN, goes with "Smith" in the English list.
const PartDef kParts[] = {{"SURN", sSurName2},       {"GIVN", sName2},        {"MIDN", sMiddleName2},
                          {"MAR_SURN", sSurnameBirth2}, {"NPFX", sNamePrefix2}, {"NSFX", sNameSuffix2},
                          {"SPFX", sSurNamePrefix2}, {"NICK", sNickName},     {"ALIA", sAltName2}};

// Sample values of the preview, in the order of the parts.
QStringList samples(int localeId)
{
    // Locales 1049 and 1058 get the Cyrillic samples, 1033 the English ones, and every other
    // locale the German ones. Each list must hold nine values, one for each entry of kParts.
    if (localeId == 1049 || localeId == 1058)
        return {QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Петрович"),
                QStringLiteral("Смирнов"), QStringLiteral("д-р"), QStringLiteral("мл."), QStringLiteral("фон"),
                QStringLiteral("Ваня"), QStringLiteral("Иоанн")};
    if (localeId == 1033)
        return {QStringLiteral("Smith"), QStringLiteral("John"), QStringLiteral("William"), QStringLiteral("Brown"),
                QStringLiteral("Dr."), QStringLiteral("Jr."), QStringLiteral("van"), QStringLiteral("Johnny"),
                QStringLiteral("Jack")};
    return {QStringLiteral("Müller"), QStringLiteral("Hans"), QStringLiteral("Peter"), QStringLiteral("Schmidt"),
            QStringLiteral("Dr."), QStringLiteral("Jr."), QStringLiteral("von"), QStringLiteral("Hansi"),
            QStringLiteral("Johann")};
}
} // namespace

TfmTemplName::TfmTemplName(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmTemplName"));
    // A locale of zero or less counts as not set and is replaced by 1033.
    const int locale = Localizer::instance().localeId() > 0 ? Localizer::instance().localeId() : 1033;
    const QStringList sample = samples(locale);
    // The bound of 9 is the length of both kParts and the sample list. A new part needs an entry
    // in kParts, one in every sample list, and a higher bound here.
    for (int i = 0; i < 9; ++i)
        dxPartsName.push_back({QString::fromLatin1(kParts[i].code), GetUIString(kParts[i].label), sample[i]});

    edTemplName = new QLineEdit(this);
    edTemplName->setObjectName(QStringLiteral("edTemplName"));
    edTemplName->setReadOnly(true);
    edSample = new QLineEdit(this);
    edSample->setObjectName(QStringLiteral("edSample"));
    edSample->setReadOnly(true);
    cbSexM = new QCheckBox(GetUIString(sUseForMale), this);
    cbSexM->setObjectName(QStringLiteral("cbSexM"));
    cbSexF = new QCheckBox(GetUIString(sUseForFemale), this);
    cbSexF->setObjectName(QStringLiteral("cbSexF"));
    cbSexN = new QCheckBox(GetUIString(sUseForNosex), this);
    cbSexN->setObjectName(QStringLiteral("cbSexN"));
    cbShowModeLastName = new QComboBox(this);
    cbShowModeLastName->setObjectName(QStringLiteral("cbShowModeLastName"));
    cbShowModeLastName->addItems({GetUIString(sActionSL1), GetUIString(sActionSL2), GetUIString(sActionSL3)});
    // Starts with nothing chosen, so accept() can tell whether the user has made a choice.
    cbShowModeLastName->setCurrentIndex(-1);
    grdTemplItem = new QTableWidget(0, 4, this);
    grdTemplItem->setObjectName(QStringLiteral("grdTemplItem"));
    grdTemplItem->setHorizontalHeaderLabels(
        {GetUIString(sNameElement), GetUIString(sPrefix), GetUIString(sSuffix), GetUIString(sStrEmpty)});
    grdTemplItem->verticalHeader()->setVisible(false);
    grdTemplItem->horizontalHeader()->setStretchLastSection(true);
    grdTemplItem->setColumnWidth(0, 200);
    grdTemplItem->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto make = [this](const char* name, LocRes caption) {
        auto* b = new QPushButton(GetUIString(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    bnAdd = make("bnAdd", sAdd);
    bnDel = make("bnDel", sDel);
    bnUp = make("bnUp", sUp);
    bnDown = make("bnDown", sDown);
    bnOk = new QPushButton(QStringLiteral("&OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = make("bnCancel", sCancel);

    setWindowTitle(GetUIString(sTemplate));
    auto* form = new QFormLayout;
    form->addRow(new QLabel(GetUIString(sTemplate), this), edTemplName);
    form->addRow(new QLabel(GetUIString(sExample), this), edSample);
    auto* grid = new QHBoxLayout;
    grid->addWidget(grdTemplItem, 1);
    auto* col = new QVBoxLayout;
    for (QPushButton* b : {bnAdd, bnDel, bnUp, bnDown})
        col->addWidget(b);
    col->addStretch();
    grid->addLayout(col);
    auto* mode = new QFormLayout;
    mode->addRow(new QLabel(GetUIString(sLastNameEq), this), cbShowModeLastName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(grid, 1);
    layout->addWidget(cbSexM);
    layout->addWidget(cbSexF);
    layout->addWidget(cbSexN);
    layout->addLayout(mode);
    layout->addLayout(buttons);
    resize(720, 460);
    applyMainFont(this);

    connect(bnAdd, &QPushButton::clicked, this, &TfmTemplName::bnAddClick);
    connect(bnDel, &QPushButton::clicked, this, &TfmTemplName::bnDelClick);
    connect(bnUp, &QPushButton::clicked, this, &TfmTemplName::bnUpClick);
    connect(bnDown, &QPushButton::clicked, this, &TfmTemplName::bnDownClick);
    // accept() is virtual, so this connection reaches the override below and its checks run before
    // the dialog closes.
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The table also emits this signal when refresh() puts new cells in, hence the test of the
    // flag. Column 0 holds combo boxes, which report through their own connection.
    connect(grdTemplItem, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!refreshing_)
            setItemText(item->row(), item->column(), item->text());
    });
    updateMode();
}

// Takes over the items and puts them in SORT_NO order; items with equal numbers keep the order
// they came in. With three items numbered 1 to 3, the next one added gets 4.
void TfmTemplName::setItems(std::vector<Item> items)
{
    dxTemplItem = std::move(items);
    std::stable_sort(dxTemplItem.begin(), dxTemplItem.end(),
                     [](const Item& a, const Item& b) { return a.SORT_NO < b.SORT_NO; });
    nextSortNo = static_cast<int>(dxTemplItem.size()) + 1;
    refresh();
    updateMode();
}

// Rebuilds all rows from dxTemplItem and keeps the current row if it still exists. Call it after
// every change in the number or order of items, because each combo box remembers the row index it
// was created for.
void TfmTemplName::refresh()
{
    refreshing_ = true;
    const int current = grdTemplItem->currentRow();
    grdTemplItem->setRowCount(static_cast<int>(dxTemplItem.size()));
    for (int r = 0; r < static_cast<int>(dxTemplItem.size()); ++r) {
        const Item& it = dxTemplItem[static_cast<size_t>(r)];
        auto* combo = new QComboBox(grdTemplItem);
        for (const Part& p : dxPartsName)
            combo->addItem(p.ITEM_NAME, p.ITEM_CODE);
        // An item without a code matches no entry, so the index becomes -1 and the box looks
        // empty. Without this call the box would show its first part, which the item does not
        // have. The signal is connected only afterwards, so this does not count as a choice.
        combo->setCurrentIndex(combo->findData(it.ITEM_NAME));
        connect(combo, &QComboBox::currentIndexChanged, this, [this, r, combo] {
            if (!refreshing_)
                setItemCode(r, combo->currentData().toString());
        });
        // The table takes ownership of the combo box and deletes the one that was in the cell
        // before.
        grdTemplItem->setCellWidget(r, 0, combo);
        grdTemplItem->setItem(r, 1, new QTableWidgetItem(it.PRFX));
        grdTemplItem->setItem(r, 2, new QTableWidgetItem(it.SPFX));
        grdTemplItem->setItem(r, 3, new QTableWidgetItem(it.EMPTY_VAL));
    }
    if (current >= 0 && current < grdTemplItem->rowCount())
        grdTemplItem->selectRow(current);
    refreshing_ = false;
}

int TfmTemplName::currentItem() const
{
    return grdTemplItem->currentRow();
}

void TfmTemplName::setCurrentItem(int row)
{
    grdTemplItem->selectRow(row);
}

// Does not call refresh(), which would replace the combo box whose signal is being handled. The
// new code can add or remove one of the two surname parts, so the mode is updated as well.
void TfmTemplName::setItemCode(int row, const QString& code)
{
    if (row < 0 || row >= static_cast<int>(dxTemplItem.size()))
        return;
    dxTemplItem[static_cast<size_t>(row)].ITEM_NAME = code;
    updateMode();
    BuildPreview();
}

// Stores the cell's text cut to length: 20 characters for prefix and suffix, 100 for the empty
// value. A prefix of 25 characters is kept as its first 20. Other columns change nothing.
void TfmTemplName::setItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= static_cast<int>(dxTemplItem.size()))
        return;
    Item& it = dxTemplItem[static_cast<size_t>(row)];
    if (column == 1)
        it.PRFX = text.left(20);
    else if (column == 2)
        it.SPFX = text.left(20);
    else if (column == 3)
        it.EMPTY_VAL = text.left(100);
    BuildPreview();
}

// The last name mode matters only when the template holds both SURN and MAR_SURN, so the list is
// enabled only then. accept() relies on this state to decide whether a choice is required.
void TfmTemplName::updateMode()
{
    const auto has = [this](const char* code) {
        return std::any_of(dxTemplItem.begin(), dxTemplItem.end(),
                           [code](const Item& i) { return i.ITEM_NAME == QLatin1String(code); });
    };
    cbShowModeLastName->setEnabled(has("SURN") && has("MAR_SURN"));
}

// The new item has no code yet. BuildPreview() would skip it, so the preview is not rebuilt, and
// accept() refuses the template until a part is chosen.
void TfmTemplName::bnAddClick()
{
    dxTemplItem.push_back({{}, {}, {}, {}, nextSortNo++});
    refresh();
    updateMode();
    setCurrentItem(static_cast<int>(dxTemplItem.size()) - 1);
}

void TfmTemplName::bnDelClick()
{
    const int row = currentItem();
    if (row < 0 || row >= static_cast<int>(dxTemplItem.size()))
        return;
    // The remaining items keep their SORT_NO and nextSortNo is not lowered. After deleting item 3
    // of 3, the next one added gets 4.
    dxTemplItem.erase(dxTemplItem.begin() + row);
    refresh();
    updateMode();
    BuildPreview();
}

void TfmTemplName::bnUpClick()
{
    const int row = currentItem();
    if (row <= 0 || row >= static_cast<int>(dxTemplItem.size()))
        return;
    // Swapping the numbers first and then the items leaves the numbers in ascending order. With A
    // at 1 and B at 2, moving B up gives B at 1 and A at 2.
    std::swap(dxTemplItem[static_cast<size_t>(row)].SORT_NO, dxTemplItem[static_cast<size_t>(row - 1)].SORT_NO);
    std::swap(dxTemplItem[static_cast<size_t>(row)], dxTemplItem[static_cast<size_t>(row - 1)]);
    refresh();
    // Must follow refresh(), which selects the old row again; the selection has to move along with
    // the item.
    setCurrentItem(row - 1);
    BuildPreview();
}

void TfmTemplName::bnDownClick()
{
    const int row = currentItem();
    // The last row cannot move down, and -1 means that no row is selected.
    if (row < 0 || row + 1 >= static_cast<int>(dxTemplItem.size()))
        return;
    std::swap(dxTemplItem[static_cast<size_t>(row)].SORT_NO, dxTemplItem[static_cast<size_t>(row + 1)].SORT_NO);
    std::swap(dxTemplItem[static_cast<size_t>(row)], dxTemplItem[static_cast<size_t>(row + 1)]);
    refresh();
    setCurrentItem(row + 1);
    BuildPreview();
}

// Numbers the items from 1 in list order, closing gaps left by deletions: 1, 2, 4 becomes 1, 2, 3.
void TfmTemplName::renumber()
{
    int n = 1;
    for (Item& it : dxTemplItem)
        it.SORT_NO = n++;
}

// Builds two strings side by side, one with the captions of the parts and one with their sample
// values. In the English samples, SURN followed by GIVN with the prefix "(" and the suffix ")"
// gives "Smith (John) " as the joined sample. Items without a code or with an unknown one add
// nothing, and EMPTY_VAL plays no part here.
void TfmTemplName::BuildPreview()
{
    QString name, sample;
    for (const Item& it : dxTemplItem) {
        if (it.ITEM_NAME.isEmpty())
            continue;
        for (const Part& p : dxPartsName)
            if (p.ITEM_CODE == it.ITEM_NAME) {
                name += it.PRFX + p.ITEM_NAME + it.SPFX + QLatin1Char(' ');
                sample += it.PRFX + p.SAMPLE_NAME + it.SPFX + QLatin1Char(' ');
            }
    }
    // Only the space character is trimmed, as display names are.
    auto trimSpaces = [](QString s) {
        while (s.startsWith(QLatin1Char(' ')))
            s.remove(0, 1);
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    edTemplName->setText(trimSpaces(name));
    edSample->setText(sample);
}

// Each failed check shows a warning and returns without calling the base method, so the dialog
// stays open with the edits intact. The template needs at least one item, a last name mode if that
// list is enabled, and a part chosen in every item.
void TfmTemplName::accept()
{
    auto warn = [this](const QString& text) {
        ui::messageBox(text, GetUIString(sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::None, this);
    };
    if (dxTemplItem.empty()) {
        warn(GetUIString(sWarnName2));
        return;
    }
    if (cbShowModeLastName->isEnabled() && cbShowModeLastName->currentIndex() < 0) {
        warn(QStringLiteral("Укажите действие при совпадении Фамилии и Фамилии при рождении"));
        return;
    }
    for (const Item& it : dxTemplItem)
        if (it.ITEM_NAME.isEmpty()) {
            warn(GetUIString(sWarnName1));
            return;
        }
    QDialog::accept();
}

} // namespace kl
