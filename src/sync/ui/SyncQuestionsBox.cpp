#include "sync/ui/SyncQuestionsBox.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl::sync {

SyncQuestionsBox::SyncQuestionsBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SyncAcceptQuestion"));
    setWindowModality(Qt::NonModal);
    lblText_ = new QLabel(this);
    lblText_->setTextFormat(Qt::PlainText);
    lblText_->setWordWrap(true);
    lvClients = new QTreeWidget(this);
    lvClients->setObjectName(QStringLiteral("lvClients"));
    lvClients->setColumnCount(3);
    lvClients->setRootIsDecorated(false);
    // Each row: the client's number, its name, its address.
    lvClients->setHeaderHidden(true);
    lvClients->setSelectionMode(QAbstractItemView::SingleSelection);
    lvClients->header()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(this);
    bnAllow = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    bnAllow->setObjectName(QStringLiteral("bnAllow"));
    bnRefuse = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    bnRefuse->setObjectName(QStringLiteral("bnRefuse"));
    bnRefuseOthers = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    bnRefuseOthers->setObjectName(QStringLiteral("bnRefuseOthers"));
    // No button answers by Enter alone: a key is no choice of a client.
    for (QPushButton* b : {bnAllow, bnRefuse, bnRefuseOthers})
        b->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText_);
    layout->addWidget(lvClients, 1);
    layout->addWidget(buttons);
    connect(bnAllow, &QPushButton::clicked, this, [this] {
        if (const int q = chosen())
            Q_EMIT answered(q, true);
    });
    connect(bnRefuse, &QPushButton::clicked, this, [this] {
        if (const int q = chosen())
            Q_EMIT answered(q, false);
    });
    connect(bnRefuseOthers, &QPushButton::clicked, this, [this] {
        if (const int q = chosen())
            Q_EMIT refuseOthers(q);
    });
    connect(lvClients, &QTreeWidget::currentItemChanged, this, &SyncQuestionsBox::updateButtons);
    localize();
    resize(560, 320);
}

void SyncQuestionsBox::localize()
{
    setWindowTitle(GetUIString(sSync));
    bnAllow->setText(GetUIString(sYes));
    bnRefuse->setText(GetUIString(sNo));
    bnRefuseOthers->setText(GetUIString(sSyncRefuseOthers));
    updateButtons();
}

int SyncQuestionsBox::chosen() const
{
    const QTreeWidgetItem* item = lvClients->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

void SyncQuestionsBox::setQuestions(const std::vector<ClientQuestion>& waiting)
{
    const int keep = chosen();
    lvClients->clear();
    QTreeWidgetItem* current = nullptr;
    for (const ClientQuestion& q : waiting) {
        // Item texts are plain: a client's name is shown as it is.
        auto* item = new QTreeWidgetItem(lvClients, {q.clientNo.left(100), q.name, q.address});
        item->setData(0, Qt::UserRole, q.id);
        if (!q.connected)
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
        if (q.id == keep)
            current = item;
    }
    if (!current && lvClients->topLevelItemCount() > 0)
        current = lvClients->topLevelItem(0);
    lvClients->setCurrentItem(current);
    for (int c = 0; c < 3; ++c)
        lvClients->resizeColumnToContents(c);
    updateButtons();
}

void SyncQuestionsBox::updateButtons()
{
    // The question is about the client chosen in the list.
    const QTreeWidgetItem* item = lvClients->currentItem();
    lblText_->setText(item ? text::Format(GetUIString(sSyncAcceptClient), {item->text(1), item->text(2)}) : QString());
    const bool any = chosen() != 0;
    bnAllow->setEnabled(any);
    bnRefuse->setEnabled(any);
    bnRefuseOthers->setEnabled(any && lvClients->topLevelItemCount() > 1);
}

} // namespace kl::sync
