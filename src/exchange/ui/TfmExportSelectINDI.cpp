#include "exchange/ui/TfmExportSelectINDI.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/WaitCursor.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kl {

namespace {

QTableView* makeGrid(QWidget* parent, const char* name, QStandardItemModel* model)
{
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setStretchLastSection(true);
    v->setColumnHidden(0, true);
    return v;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QList<QStandardItem*> rowItems(const ExportPerson& p)
{
    auto* id = new QStandardItem(QString::number(p.id));
    id->setData(p.id, Qt::UserRole);
    return {id, new QStandardItem(p.sex), new QStandardItem(p.name)};
}

} // namespace

TfmExportSelectINDI::TfmExportSelectINDI(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmExportSelectINDI"));
    setWindowTitle(QStringLiteral("Выбор персон для экспорта"));
    qryPersonAll = new QStandardItemModel(0, 3, this);
    dxPersons = new QStandardItemModel(0, 3, this);
    grdPersAll = makeGrid(this, "grdPersAll", qryPersonAll);
    grdPersExp = makeGrid(this, "grdPersExp", dxPersons);
    bnInclude = makeButton(this, "bnInclude", QStringLiteral(">"));
    bnIncludeAll = makeButton(this, "bnIncludeAll", QStringLiteral(">>"));
    bnExclude = makeButton(this, "bnExclude", QStringLiteral("<"));
    bnExcludeAll = makeButton(this, "bnExcludeAll", QStringLiteral("<<"));
    bnSelect = makeButton(this, "bnSelect", QStringLiteral("Выбрать все"));
    bnUnSelect = makeButton(this, "bnUnSelect", QStringLiteral("Сброс"));
    bnSelectExp = makeButton(this, "bnSelectExp", QStringLiteral("Выбрать все"));
    bnUnSelectExp = makeButton(this, "bnUnSelectExp", QStringLiteral("Сброс"));
    bnOk = makeButton(this, "bnOk", QStringLiteral("&OK"));
    bnOk->setDefault(true);
    bnCancel = makeButton(this, "bnCancel", QStringLiteral("Отмена"));
    lblAll_ = new QLabel(QStringLiteral("Все персоны:"), this);
    lblExp_ = new QLabel(QStringLiteral("Выбранные персоны:"), this);
    bnInclude->setToolTip(QStringLiteral("Добавить выделенные персоны"));
    bnIncludeAll->setToolTip(QStringLiteral("Добавить все персоны"));
    bnExclude->setToolTip(QStringLiteral("Исклычить выделенные персоны"));
    bnExcludeAll->setToolTip(QStringLiteral("Исклычить все персоны"));

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* b : {bnInclude, bnIncludeAll, bnExclude, bnExcludeAll})
        middle->addWidget(b);
    middle->addStretch(1);
    auto* grid = new QGridLayout;
    grid->addWidget(lblAll_, 0, 0);
    grid->addWidget(lblExp_, 0, 2);
    grid->addWidget(grdPersAll, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(grdPersExp, 1, 2);
    auto* leftButtons = new QHBoxLayout;
    leftButtons->addWidget(bnSelect);
    leftButtons->addWidget(bnUnSelect);
    leftButtons->addStretch(1);
    auto* rightButtons = new QHBoxLayout;
    rightButtons->addWidget(bnSelectExp);
    rightButtons->addWidget(bnUnSelectExp);
    rightButtons->addStretch(1);
    grid->addLayout(leftButtons, 2, 0);
    grid->addLayout(rightButtons, 2, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(bnOk);
    bottom->addWidget(bnCancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(bottom);
    resize(860, 560);

    connect(bnInclude, &QPushButton::clicked, this, &TfmExportSelectINDI::bnIncludeClick);
    connect(bnIncludeAll, &QPushButton::clicked, this, &TfmExportSelectINDI::bnIncludeAllClick);
    connect(bnExclude, &QPushButton::clicked, this, &TfmExportSelectINDI::bnExcludeClick);
    connect(bnExcludeAll, &QPushButton::clicked, this, &TfmExportSelectINDI::bnExcludeAllClick);
    connect(bnSelect, &QPushButton::clicked, grdPersAll, &QTableView::selectAll);
    connect(bnUnSelect, &QPushButton::clicked, grdPersAll, &QTableView::clearSelection);
    connect(bnSelectExp, &QPushButton::clicked, grdPersExp, &QTableView::selectAll);
    connect(bnUnSelectExp, &QPushButton::clicked, grdPersExp, &QTableView::clearSelection);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmExportSelectINDI::LocalizeCaptions()
{
    setWindowTitle(GetUIString(LocRes::sSelectPers));
    lblAll_->setText(GetUIString(LocRes::sAllPersons));
    lblExp_->setText(GetUIString(LocRes::sSelectedPersons));
    for (QStandardItemModel* m : {qryPersonAll, dxPersons})
        m->setHorizontalHeaderLabels({QStringLiteral("PERS_ID"), GetUIString(LocRes::sSex), GetUIString(LocRes::sPersonName)});
    bnInclude->setToolTip(GetUIString(LocRes::sSelectPersAdd));
    bnIncludeAll->setToolTip(GetUIString(LocRes::sAllPersAdd));
    bnExclude->setToolTip(GetUIString(LocRes::sDelSelPers));
    bnExcludeAll->setToolTip(GetUIString(LocRes::sDelAllPers));
    for (QPushButton* b : {bnSelect, bnSelectExp})
        b->setText(GetUIString(LocRes::sSelectAll));
    for (QPushButton* b : {bnUnSelect, bnUnSelectExp})
        b->setText(GetUIString(LocRes::sResetLayout));
    bnCancel->setText(GetUIString(LocRes::sCancel));
    applyMainFont(this);
}

void TfmExportSelectINDI::Load(const ExportPersonList& chosen)
{
    qryPersonAll->removeRows(0, qryPersonAll->rowCount());
    db::Statement s(dmMain->ADOConnection, QStringLiteral("SELECT PERS_ID, SEX, DISPLAY_NAME FROM PERS ORDER BY PERS_ID"));
    while (s.step())
        qryPersonAll->appendRow(rowItems({s.int64(0), s.isNull(1) ? QString() : s.text(1),
                                          s.isNull(2) ? QString() : s.text(2)}));
    bnExcludeAllClick();
    for (const ExportPerson& p : chosen)
        append(p);
    if (qryPersonAll->rowCount() > 0)
        grdPersAll->setCurrentIndex(qryPersonAll->index(0, 1));
    grdPersAll->setColumnHidden(0, true);
    grdPersExp->setColumnHidden(0, true);
}

ExportPerson TfmExportSelectINDI::personAt(int row) const
{
    return {qryPersonAll->item(row, 0)->data(Qt::UserRole).toLongLong(), qryPersonAll->item(row, 1)->text(),
            qryPersonAll->item(row, 2)->text()};
}

void TfmExportSelectINDI::append(const ExportPerson& p)
{
    if (chosenIds_.contains(p.id))
        return;
    chosenIds_.insert(p.id);
    dxPersons->appendRow(rowItems(p));
}

ExportPersonList TfmExportSelectINDI::chosen() const
{
    ExportPersonList out;
    out.reserve(dxPersons->rowCount());
    for (int r = 0; r < dxPersons->rowCount(); ++r)
        out.push_back({dxPersons->item(r, 0)->data(Qt::UserRole).toLongLong(), dxPersons->item(r, 1)->text(),
                       dxPersons->item(r, 2)->text()});
    return out;
}

void TfmExportSelectINDI::bnIncludeClick()
{
    if (qryPersonAll->rowCount() == 0)
        return;
    // In the order the rows were selected.
    const QModelIndexList rows = grdPersAll->selectionModel()->selectedRows();
    for (const QModelIndex& i : rows)
        append(personAt(i.row()));
}

void TfmExportSelectINDI::bnIncludeAllClick()
{
    if (qryPersonAll->rowCount() == 0)
        return;
    const QModelIndex current = grdPersAll->currentIndex();
    grdPersExp->setUpdatesEnabled(false);
    for (int r = 0; r < qryPersonAll->rowCount(); ++r)
        append(personAt(r));
    grdPersExp->setUpdatesEnabled(true);
    if (current.isValid())
        grdPersAll->setCurrentIndex(current);
}

void TfmExportSelectINDI::bnExcludeClick()
{
    if (dxPersons->rowCount() == 0)
        return;
    QList<int> rows;
    for (const QModelIndex& i : grdPersExp->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows) {
        chosenIds_.remove(dxPersons->item(r, 0)->data(Qt::UserRole).toLongLong());
        dxPersons->removeRow(r);
    }
}

void TfmExportSelectINDI::bnExcludeAllClick()
{
    dxPersons->removeRows(0, dxPersons->rowCount());
    chosenIds_.clear();
}

bool SelectExportPersons(ExportPersonList& selection, QWidget* parent)
{
    TfmExportSelectINDI dialog(parent);
    {
        ui::WaitScope wait;
        dialog.LocalizeCaptions();
        dialog.Load(selection);
    }
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    selection = dialog.chosen();
    return true;
}

} // namespace kl
