/*
 * Lists the stored conflicts of a project in a table and lets the user settle each by keeping one
 * side. reload reads the conflicts, builds one row per entry of conflicts_ with two buttons, and
 * calls localize for the texts. A button click goes to keep, which resolves the conflict by its id
 * and reloads, so the table follows what the project holds. Row r and conflicts_[r] describe the
 * same conflict, and localize relies on that order to word the buttons.
 */
#include "sync/ui/SyncConflictsDialog.h"

#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl::sync {

namespace {

// The order here is also the order of the header labels in localize; change both together.
// kColumns is the column count and must stay last.
enum Column { kRecord, kField, kPhone, kHere, kKeepHere, kOnPhone, kKeepPhone, kColumns };

// A value from the project shown as plain text, wrapped within its cell.
QTableWidgetItem* valueItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    return item;
}

} // namespace

// Only a reference to the project is kept, so the connection must outlive the dialog. reload comes
// last because it fills the table and, through localize, sets the label.
SyncConflictsDialog::SyncConflictsDialog(db::Connection& project, QWidget* parent) : QDialog(parent), project_(project)
{
    setObjectName(QStringLiteral("fmSyncConflicts"));
    grdConflicts = new QTableWidget(0, kColumns, this);
    grdConflicts->setObjectName(QStringLiteral("grdConflicts"));
    grdConflicts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdConflicts->setSelectionMode(QAbstractItemView::NoSelection);
    grdConflicts->setWordWrap(true);
    grdConflicts->verticalHeader()->hide();
    QHeaderView* h = grdConflicts->horizontalHeader();
    for (int c : {kRecord, kField, kPhone, kKeepHere, kKeepPhone})
        h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(kHere, QHeaderView::Stretch);
    h->setSectionResizeMode(kOnPhone, QHeaderView::Stretch);
    lblNone_ = new QLabel(this);
    lblNone_->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addWidget(lblNone_);
    l->addWidget(grdConflicts, 1);
    l->addWidget(buttons);
    resize(1000, 460);
    reload();
}

void SyncConflictsDialog::reload()
{
    try {
        conflicts_ = storedConflicts(project_);
    } catch (const std::exception& e) {
        // After a failed read the table is built empty, so no button is left offering a conflict
        // from the earlier list.
        conflicts_.clear();
        ShowTrace(e);
    }
    grdConflicts->clearContents();
    grdConflicts->setRowCount(int(conflicts_.size()));
    for (int r = 0; r < int(conflicts_.size()); ++r) {
        const StoredConflict& s = conflicts_[size_t(r)];
        grdConflicts->setItem(r, kRecord, valueItem(s.record));
        grdConflicts->setItem(r, kField, valueItem(s.field));
        grdConflicts->setItem(r, kPhone, valueItem(s.clientNo));
        // A negative field marks a conflict over the whole record, not one value. Only then can a
        // side show the "deleted" text: with DeletedHere the kHere cell shows it, while kOnPhone
        // still shows the phone's value.
        const bool whole = s.c.field < 0;
        const QString deleted = GetUIString(LocRes::sSyncRecordDeleted);
        const bool goneHere = whole && s.c.what == ConflictCase::DeletedHere;
        const bool goneThere = whole && s.c.what == ConflictCase::DeletedOnPhone;
        grdConflicts->setItem(r, kHere, valueItem(goneHere ? deleted : s.c.desktop));
        grdConflicts->setItem(r, kOnPhone, valueItem(goneThere ? deleted : s.c.phone));
        for (const bool phone : {false, true}) {
            auto* b = new QPushButton(grdConflicts);
            b->setObjectName(phone ? QStringLiteral("bnKeepPhone") : QStringLiteral("bnKeepHere"));
            b->setProperty("conflictId", s.conflictId);
            // The id is captured by value, since s refers into conflicts_, which the reload after
            // a click replaces.
            connect(b, &QPushButton::clicked, this, [this, id = s.conflictId, phone] { keep(id, phone); });
            grdConflicts->setCellWidget(r, phone ? kKeepPhone : kKeepHere, b);
        }
    }
    // The buttons get their texts here, before the row heights are measured from the contents.
    localize();
    grdConflicts->resizeRowsToContents();
    // A long note is read in its cell's own scroll, not over the whole list.
    for (int r = 0; r < grdConflicts->rowCount(); ++r)
        grdConflicts->setRowHeight(r, std::min(grdConflicts->rowHeight(r), 160));
}

void SyncConflictsDialog::keep(int conflictId, bool phone)
{
    try {
        resolveConflict(project_, conflictId, phone);
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
    // The list is read again after a failure too, so it shows what is stored, not what the click
    // meant to do.
    reload();
}

void SyncConflictsDialog::localize()
{
    setWindowTitle(GetUIString(LocRes::sSyncConflictList));
    grdConflicts->setHorizontalHeaderLabels({GetUIString(LocRes::sSyncConflictRecord), GetUIString(LocRes::sSyncConflictField),
                                             GetUIString(LocRes::sSyncPhone), GetUIString(LocRes::sSyncValueHere), QString(),
                                             GetUIString(LocRes::sSyncValueOnPhone), QString()});
    lblNone_->setText(GetUIString(LocRes::sSyncNoConflicts));
    lblNone_->setVisible(conflicts_.empty());
    // The second bound keeps the index within conflicts_ should the table hold more rows than it.
    for (int r = 0; r < grdConflicts->rowCount() && r < int(conflicts_.size()); ++r) {
        const StoredConflict& s = conflicts_[size_t(r)];
        for (const bool phone : {false, true}) {
            auto* b = qobject_cast<QPushButton*>(grdConflicts->cellWidget(r, phone ? kKeepPhone : kKeepHere));
            if (!b)
                continue;
            // A record deleted on one side: that side's button deletes it.
            const bool deletes = s.c.field < 0 && phone == (s.c.what == ConflictCase::DeletedOnPhone);
            // For a field conflict both buttons say "keep this". For a whole record,
            // DeletedOnPhone makes the phone's button (phone true) the deleting one and the other
            // the keeping one; with DeletedHere the comparison is true for phone false, so the
            // roles swap.
            const LocRes text = s.c.field >= 0 ? LocRes::sSyncKeepThis
                              : deletes      ? LocRes::sSyncDeleteRecord
                                             : LocRes::sSyncKeepRecord;
            b->setText(GetUIString(text));
        }
    }
}

} // namespace kl::sync
