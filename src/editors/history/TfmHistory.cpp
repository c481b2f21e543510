/*
 * Shows the change log of one record in a modal dialog. ShowHistory builds the dialog, loads the
 * rows and then runs it; load accepts just the table names listed here and fills a table whose
 * hidden first column carries the log id for sorting. Sort keys are kept as text beside the
 * visible cell text. The dialog's placement is restored on the first show and saved whenever it
 * finishes.
 */
#include "editors/history/TfmHistory.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

const QString kRegistryKey = QStringLiteral("SOFTWARE\\KL\\fmHistory");

// One readable log: its table, that table's own key column, and the column holding the id of the
// record the entry belongs to.
struct HistoryTable {
    const char* table;
    const char* key;
    const char* record;
};

// The only tables the log is read from: the name given never reaches SQL
// unless it is one of these.
constexpr HistoryTable kTables[] = {
    {"SOUR_HIST", "SOUR_HIST_ID", "SOUR_ID"},          {"DYNA_HIST", "DYNA_HIST_ID", "DYNA_ID"},
    {"PLACE_HIST", "PLACE_HIST_ID", "PLACE_ID"},       {"REPO_HIST", "REPO_HIST_ID", "REPO_ID"},
    {"EVEN_TYPE_HIST", "EVEN_TYPE_HIST_ID", "EVEN_TYPE_ID"}, {"PERS_EVEN_HIST", "PERS_EVEN_HIST_ID", "PERS_EVEN_ID"},
    {"DOC_HIST", "DOC_HIST_ID", "DOC_ID"},             {"FAM_HIST", "FAM_HIST_ID", "FAM_ID"},
    {"PERS_HIST", "PERS_HIST_ID", "PERS_ID"},
};

// A numeric sort key for the key and date columns.
class SortItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override
    {
        // The keys are compared as text, so numbers sort correctly only when padded to equal
        // length: "10" would come before "9", but "09" comes before "10".
        return data(Qt::UserRole).toString() < other.data(Qt::UserRole).toString();
    }
};

} // namespace

TfmHistory::TfmHistory(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmHistory"));
    auto* root = new QVBoxLayout(this);
    grdHistory = new QTableWidget(0, 3, this);
    grdHistory->setObjectName(QStringLiteral("grdHistory"));
    grdHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The id column is hidden yet needed, as load sorts by it.
    grdHistory->setColumnHidden(0, true);
    grdHistory->horizontalHeader()->setStretchLastSection(true);
    grdHistory->verticalHeader()->hide();
    grdHistory->setSortingEnabled(true);
    root->addWidget(grdHistory, 1);
    // The label lies over the table's viewport and belongs to no layout, so its size has to be set
    // by hand in load and showEvent.
    lbEmpty = new QLabel(grdHistory->viewport());
    lbEmpty->setAlignment(Qt::AlignCenter);
    lbFooter = new QLabel(this);
    lbFooter->setObjectName(QStringLiteral("lbFooter"));
    root->addWidget(lbFooter);
    bnOk = new QPushButton(QStringLiteral("OK"), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    connect(bnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(bnOk);
    row->addStretch(1);
    root->addLayout(row);
    resize(420, 360);
    Localize();
}

void TfmHistory::Localize()
{
    setWindowTitle(GetUIString(LocRes::sChangeLog));
    grdHistory->setHorizontalHeaderLabels({QStringLiteral("ID"), GetUIString(LocRes::sAction), GetUIString(LocRes::sDate)});
    lbEmpty->setText(GetUIString(LocRes::sJournalEmpty));
}

// For "FAM_HIST" and 7 this selects FAM_HIST_ID, ACTION_ID and ACTION_DATE from FAM_HIST where
// FAM_ID is 7. Only the names from kTables are put into the SQL text; the record id is bound as a
// parameter. An unknown name throws before the grid is touched.
void TfmHistory::load(const QString& historyTable, int recordId)
{
    const HistoryTable* found = nullptr;
    for (const HistoryTable& t : kTables)
        if (historyTable == QLatin1String(t.table))
            found = &t;
    if (!found)
        throw Error(QStringLiteral("Unknown history table: %1").arg(historyTable));
    const auto rows = rel::rows(QStringLiteral("SELECT %1 AS ID, ACTION_ID, ACTION_DATE FROM %2 WHERE %3 = ? ORDER BY %1")
                                                      .arg(QLatin1String(found->key), QLatin1String(found->table), QLatin1String(found->record)),
                                                  {{{}, recordId}});
    // With sorting on, a row could move as soon as a cell is set, and the next setItem(r, ...)
    // would then hit a different row.
    grdHistory->setSortingEnabled(false);
    grdHistory->setRowCount(static_cast<int>(rows.size()));
    const QIcon created = ui::themedIcon({QStringLiteral("document-new")}, ui::badgeIcon(QStringLiteral("+"), Qt::darkGreen));
    const QIcon modified = ui::themedIcon({QStringLiteral("document-edit")}, ui::badgeIcon(QStringLiteral("*"), Qt::darkBlue));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& v = rows[r];
        auto* key = new SortItem(v[0].toString());
        // Padded with zeros to 20 digits, enough for any positive 64-bit id: 42 becomes
        // 00000000000000000042.
        key->setData(Qt::UserRole, QStringLiteral("%1").arg(v[0].toLongLong(), 20, 10, QLatin1Char('0')));
        grdHistory->setItem(r, 0, key);
        // Action 0 is a creation; every other value is shown as a modification.
        const bool isCreation = v[1].toInt() == 0;
        auto* action = new SortItem(isCreation ? created : modified, GetUIString(isCreation ? LocRes::sCreation : LocRes::sModification));
        action->setData(Qt::UserRole, QString::number(v[1].toInt()));
        grdHistory->setItem(r, 1, action);
        auto* date = new SortItem(v[2].toString());
        date->setData(Qt::UserRole, v[2].toString());
        grdHistory->setItem(r, 2, date);
    }
    grdHistory->setSortingEnabled(true);
    // Ascending by id, so the lowest id is on top again after each load, whichever column the user
    // had sorted by.
    grdHistory->sortItems(0);
    // The action column shows its word whole beside its icon, in every language.
    grdHistory->resizeColumnToContents(1);
    lbFooter->setText(QString::number(rows.size()));
    lbEmpty->setVisible(rows.empty());
    lbEmpty->resize(grdHistory->viewport()->size());
}

void TfmHistory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Before the first show the viewport may not have its laid-out size, so the size set in load
    // is corrected here.
    lbEmpty->resize(grdHistory->viewport()->size());
    // Placement and font are applied once; a later show keeps what the user has set since.
    if (shown_)
        return;
    shown_ = true;
    Registry::restorePlacement(this, kRegistryKey);
    applyMainFont(this);
    // The main font may be larger than the one the rows were measured in.
    grdHistory->resizeColumnToContents(1);
}

// Both accept and reject end here, so the placement is saved for OK and Escape alike, while the
// dialog is still open.
void TfmHistory::done(int result)
{
    Registry::savePlacement(this, kRegistryKey);
    QDialog::done(result);
}

// An Error from load leaves this function before the dialog appears. The inner block ends the wait
// cursor before the modal loop starts. The result is true only when the dialog was accepted.
bool ShowHistory(const QString& historyTable, int recordId)
{
    TfmHistory viewer;
    {
        ui::WaitScope wait;
        viewer.load(historyTable, recordId);
    }
    return ui::execModal(viewer) == QDialog::Accepted;
}

} // namespace kl
