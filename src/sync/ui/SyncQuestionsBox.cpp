#include "sync/ui/SyncQuestionsBox.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl::sync {

namespace {

bool matches(const ClientQuestion& q, const QString& find)
{
    return find.isEmpty() || q.clientNo.contains(find, Qt::CaseInsensitive) || q.name.contains(find, Qt::CaseInsensitive)
           || q.address.contains(find, Qt::CaseInsensitive);
}

} // namespace

SyncQuestionsBox::SyncQuestionsBox(QWidget* parent)
    : QDialog(parent), refreshTimer_(new QTimer(this))
{
    setObjectName(QStringLiteral("SyncAcceptQuestion"));
    setWindowModality(Qt::NonModal);
    lblText_ = new QLabel(this);
    lblText_->setObjectName(QStringLiteral("lblText"));
    lblText_->setTextFormat(Qt::PlainText);
    lblText_->setWordWrap(true);
    // No question stands there until a row is chosen.
    lblText_->setVisible(false);
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setClearButtonEnabled(true);
    bnRefresh = new QPushButton(this);
    bnRefresh->setObjectName(QStringLiteral("bnRefresh"));
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(edFind, 1);
    findRow->addWidget(bnRefresh);
    lvClients = new QTreeWidget(this);
    lvClients->setObjectName(QStringLiteral("lvClients"));
    lvClients->setColumnCount(3);
    lvClients->setRootIsDecorated(false);
    // Each row: the client's number, its name, its address.
    lvClients->setHeaderHidden(true);
    lvClients->setSelectionMode(QAbstractItemView::SingleSelection);
    lvClients->header()->setStretchLastSection(true);
    lvClients->viewport()->installEventFilter(this);
    auto* buttons = new QDialogButtonBox(this);
    bnAllow = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    bnAllow->setObjectName(QStringLiteral("bnAllow"));
    bnRefuse = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    bnRefuse->setObjectName(QStringLiteral("bnRefuse"));
    bnRefuseOthers = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    bnRefuseOthers->setObjectName(QStringLiteral("bnRefuseOthers"));
    // No button answers by Enter alone: a key is no choice of a client.
    for (QPushButton* b : {bnRefresh, bnAllow, bnRefuse, bnRefuseOthers})
        b->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText_);
    layout->addLayout(findRow);
    layout->addWidget(lvClients, 1);
    layout->addWidget(buttons);
    const auto answer = [this](bool yes) {
        if (const int q = chosen()) {
            QPointer<SyncQuestionsBox> self(this);
            Q_EMIT answered(q, yes);
            if (self)
                afterAnswer();
        }
    };
    connect(bnAllow, &QPushButton::clicked, this, [answer] { answer(true); });
    connect(bnRefuse, &QPushButton::clicked, this, [answer] { answer(false); });
    connect(bnRefuseOthers, &QPushButton::clicked, this, [this] {
        if (const int q = chosen()) {
            QPointer<SyncQuestionsBox> self(this);
            Q_EMIT refuseOthers(q);
            if (self)
                afterAnswer();
        }
    });
    // The user's own requests change the rows at once.
    connect(bnRefresh, &QPushButton::clicked, this, &SyncQuestionsBox::refresh);
    connect(edFind, &QLineEdit::textEdited, this, &SyncQuestionsBox::refresh);
    connect(lvClients, &QTreeWidget::currentItemChanged, this, &SyncQuestionsBox::onCurrentChanged);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &SyncQuestionsBox::refreshSoon);
    localize();
    resize(560, 320);
}

void SyncQuestionsBox::localize()
{
    setWindowTitle(GetUIString(sSync));
    edFind->setPlaceholderText(GetUIString(sFind));
    bnAllow->setText(GetUIString(sYes));
    bnRefuse->setText(GetUIString(sNo));
    bnRefuseOthers->setText(GetUIString(sSyncRefuseOthers));
    updateButtons();
}

int SyncQuestionsBox::chosen() const
{
    const QTreeWidgetItem* item = userChose_ ? lvClients->currentItem() : nullptr;
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

bool SyncQuestionsBox::frozen() const
{
    return chosen() != 0 || pointerOver_;
}

void SyncQuestionsBox::setQuestions(const std::vector<ClientQuestion>& waiting)
{
    waiting_ = waiting;
    QSet<int> listed;
    for (const ClientQuestion& q : waiting_)
        listed.insert(q.id);
    // A row whose client no longer waits stays where it is, greyed, and can
    // no longer be chosen, until the rows are made anew.
    for (int i = 0; i < lvClients->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvClients->topLevelItem(i);
        const int id = item->data(0, Qt::UserRole).toInt();
        if (!listed.contains(id) && item->flags() != Qt::NoItemFlags && id != chosen())
            item->setFlags(Qt::NoItemFlags);
    }
    if (frozen())
        updateButtons();
    else
        refreshSoon();
}

void SyncQuestionsBox::refreshSoon()
{
    if (frozen()) {
        updateButtons();
        return;
    }
    if (!lastRefresh_.isValid() || lastRefresh_.elapsed() >= kRefreshMs) {
        refresh();
        return;
    }
    if (!refreshTimer_->isActive())
        refreshTimer_->start(int(kRefreshMs - lastRefresh_.elapsed()));
    updateButtons();
}

void SyncQuestionsBox::refresh()
{
    refreshTimer_->stop();
    const int keep = chosen();
    const QString find = edFind->text().trimmed();
    filling_ = true;
    lvClients->clear();
    shown_.clear();
    QTreeWidgetItem* current = nullptr;
    for (const ClientQuestion& q : waiting_) {
        if (!matches(q, find) && q.id != keep)
            continue;
        // Item texts are plain: a client's name is shown as it is.
        auto* item = new QTreeWidgetItem(lvClients, {q.clientNo.left(100), q.name, q.address});
        item->setData(0, Qt::UserRole, q.id);
        if (!q.connected)
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
        shown_.insert(q.id);
        if (q.id == keep)
            current = item;
    }
    lvClients->setCurrentItem(current);
    userChose_ = current != nullptr;
    for (int c = 0; c < 3; ++c)
        lvClients->resizeColumnToContents(c);
    filling_ = false;
    lastRefresh_.restart();
    ++refreshes_;
    updateButtons();
}

void SyncQuestionsBox::afterAnswer()
{
    // The answered client leaves the rows; the rest shows at once, the
    // client chosen (after "Refuse all others") staying chosen.
    refresh();
}

void SyncQuestionsBox::onCurrentChanged()
{
    if (!filling_)
        userChose_ = lvClients->currentItem() != nullptr;
    // A choice given up lets the rows follow the clients again.
    if (!filling_ && !frozen())
        refreshSoon();
    updateButtons();
}

bool SyncQuestionsBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvClients->viewport()) {
        if (event->type() == QEvent::Enter) {
            pointerOver_ = true;
            updateHeld();
        } else if (event->type() == QEvent::Leave) {
            pointerOver_ = false;
            refreshSoon();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SyncQuestionsBox::updateButtons()
{
    // The question is about the client the user chose in the list.
    const QTreeWidgetItem* item = chosen() ? lvClients->currentItem() : nullptr;
    const QString question = item ? text::Format(GetUIString(sSyncAcceptClient), {item->text(1), item->text(2)}) : QString();
    if (question != lblText_->text()) {
        lblText_->setText(question);
        lblText_->setVisible(!question.isEmpty());
        // The question's lines get their room before the box is drawn again.
        layout()->activate();
    }
    const bool any = item != nullptr;
    bnAllow->setEnabled(any);
    bnRefuse->setEnabled(any);
    bnRefuseOthers->setEnabled(any && waiting_.size() > 1);
    // The clients waiting that the rows do not show yet.
    const QString find = edFind->text().trimmed();
    int unseen = 0;
    for (const ClientQuestion& q : waiting_)
        unseen += !shown_.contains(q.id) && matches(q, find) ? 1 : 0;
    bnRefresh->setText(unseen > 0 ? QStringLiteral("%1 (%2)").arg(GetUIString(sRefresh)).arg(unseen) : GetUIString(sRefresh));
    updateHeld();
}

void SyncQuestionsBox::updateHeld()
{
    // The rows found by a find text are what the user looks for: they stay
    // with the server until the text goes.
    QSet<int> now;
    if (frozen() || !edFind->text().trimmed().isEmpty())
        now = shown_;
    if (now == held_)
        return;
    held_ = now;
    Q_EMIT held(held_);
}

} // namespace kl::sync
