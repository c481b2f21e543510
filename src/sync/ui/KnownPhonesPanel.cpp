/*
 * Shows one table row per phone, each with a button that passes the phone's number to the forget
 * callback. setPhones rebuilds the rows from the list it is given and creates the buttons without
 * text, so it ends by calling localize, which labels them along with the title and headers.
 * localize can also run alone: it changes texts but no rows.
 */
#include "sync/ui/KnownPhonesPanel.h"

#include "common/strings/UIStrings.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kl::sync {

KnownPhonesPanel::KnownPhonesPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("gbKnownPhones"));
    grdKnownPhones = new QTableWidget(0, 4, this);
    grdKnownPhones->setObjectName(QStringLiteral("grdKnownPhones"));
    grdKnownPhones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdKnownPhones->setSelectionMode(QAbstractItemView::NoSelection);
    grdKnownPhones->verticalHeader()->hide();
    grdKnownPhones->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdKnownPhones->horizontalHeader()->setStretchLastSection(true);
    grdKnownPhones->setMaximumHeight(160);
    (new QVBoxLayout(this))->addWidget(grdKnownPhones);
    localize();
}

void KnownPhonesPanel::setPhones(const std::vector<Phone>& phones)
{
    phones_ = phones;
    grdKnownPhones->setRowCount(int(phones.size()));
    for (int r = 0; r < int(phones.size()); ++r) {
        const Phone& p = phones[size_t(r)];
        // The two-argument arg fills both places in one pass, so a "%2" inside a phone's name
        // stays as typed. Name "Tablet" with number "17" shows as "Tablet (17)"; without a name,
        // just "17".
        const QString shown = p.name.isEmpty() ? p.no : QStringLiteral("%1 (%2)").arg(p.name, p.no);
        grdKnownPhones->setItem(r, 0, new QTableWidgetItem(shown));
        auto* count = new QTableWidgetItem(QString::number(p.persons));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdKnownPhones->setItem(r, 1, count);
        grdKnownPhones->setItem(r, 2, new QTableWidgetItem(p.addresses));
        auto* forgetButton = new QPushButton(grdKnownPhones);
        forgetButton->setObjectName(QStringLiteral("bnForgetPhone"));
        forgetButton->setProperty("clientNo", p.no);
        // The number is captured by value because the caller's list may be gone by the time of the
        // click. forget is looked up at the click, so it may be set after the rows are made.
        connect(forgetButton, &QPushButton::clicked, this, [this, no = p.no] {
            if (forget)
                forget(no);
        });
        grdKnownPhones->setCellWidget(r, 3, forgetButton);
    }
    localize();
    setVisible(!phones.empty());
}

void KnownPhonesPanel::localize()
{
    setTitle(GetUIString(sSyncKnownPhones));
    grdKnownPhones->setHorizontalHeaderLabels(
        {GetUIString(sSyncPhone), GetUIString(sSyncHeldPersons), GetUIString(sSyncAcceptedFrom), QString()});
    for (int r = 0; r < grdKnownPhones->rowCount(); ++r)
        if (auto* b = qobject_cast<QPushButton*>(grdKnownPhones->cellWidget(r, 3)))
            b->setText(GetUIString(sSyncForgetPhone));
}

} // namespace kl::sync
