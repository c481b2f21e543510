#include "editors/panels/TreePathEdit.h"

#include "common/strings/UIStrings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <set>

namespace kl {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;
const QString kSeparator = QStringLiteral(" \u203a ");

} // namespace

TreePathEdit::TreePathEdit(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("edPath"));
    text_->setReadOnly(true);
    text_->installEventFilter(this);
    row->addWidget(text_, 1);
    drop_ = new QToolButton(this);
    drop_->setObjectName(QStringLiteral("bnDropDown"));
    drop_->setArrowType(Qt::DownArrow);
    drop_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(drop_);
    setFocusProxy(text_);

    popup_ = new QWidget(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("pmTree"));
    auto* box = new QVBoxLayout(popup_);
    box->setContentsMargins(1, 1, 1, 1);
    tree_ = new QTreeView(popup_);
    tree_->setObjectName(QStringLiteral("tlTree"));
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setUniformRowHeights(true);
    box->addWidget(tree_);
    model_ = new QStandardItemModel(this);
    tree_->setModel(model_);

    connect(drop_, &QToolButton::clicked, this, [this] { showPopup(); });
    connect(tree_, &QTreeView::activated, this, [this](const QModelIndex& index) {
        choose(model_->itemFromIndex(index));
        popup_->hide();
    });
    connect(tree_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        choose(model_->itemFromIndex(index));
        popup_->hide();
    });
}

void TreePathEdit::setNodes(const std::vector<Node>& nodes, int excluded)
{
    model_->clear();
    std::map<int, const Node*> byId;
    for (const Node& n : nodes)
        byId.emplace(n.id, &n);
    std::map<int, std::vector<const Node*>> children;
    for (const Node& n : nodes) {
        const bool listedParent = n.parent != n.id && byId.count(n.parent);
        children[listedParent ? n.parent : 0].push_back(&n);
    }
    // The top level is a choice of its own, named: an empty row read as a fault.
    auto* top = new QStandardItem(GetUIString(LocRes::sNotspecified));
    QFont italic = top->font();
    italic.setItalic(true);
    top->setFont(italic);
    top->setData(0, kIdRole);
    model_->appendRow(top);
    // Each node once, depth first; a loop of parents (damaged data) ends at the first repeat.
    std::set<int> seen;
    std::function<void(int, QStandardItem*)> walk = [&](int parent, QStandardItem* under) {
        for (const Node* n : children[parent]) {
            if (n->id == excluded || n->id == 0 || !seen.insert(n->id).second)
                continue;
            auto* item = new QStandardItem(n->name);
            item->setData(n->id, kIdRole);
            item->setToolTip(n->name);
            under->appendRow(item);
            walk(n->id, item);
        }
    };
    walk(0, model_->invisibleRootItem());
    tree_->expandAll();
    current_ = 0;
    text_->clear();
}

std::vector<int> TreePathEdit::ids() const
{
    std::vector<int> out;
    std::function<void(const QStandardItem*)> walk = [&](const QStandardItem* item) {
        for (int r = 0; r < item->rowCount(); ++r) {
            out.push_back(item->child(r)->data(kIdRole).toInt());
            walk(item->child(r));
        }
    };
    walk(model_->invisibleRootItem());
    return out;
}

QStandardItem* TreePathEdit::itemOf(int id) const
{
    const QModelIndexList hits =
        model_->match(model_->index(0, 0), kIdRole, id, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? nullptr : model_->itemFromIndex(hits.first());
}

bool TreePathEdit::setCurrentId(int id)
{
    QStandardItem* item = itemOf(id);
    if (!item)
        return false;
    choose(item);
    return true;
}

void TreePathEdit::choose(QStandardItem* item)
{
    if (!item)
        return;
    const int id = item->data(kIdRole).toInt();
    tree_->setCurrentIndex(item->index());
    const bool moved = id != current_;
    current_ = id;
    text_->setText(path());
    text_->setCursorPosition(0);
    text_->setToolTip(text_->text());
    if (moved)
        Q_EMIT currentIdChanged(id);
}

QString TreePathEdit::path() const
{
    QStringList names;
    for (const QStandardItem* item = itemOf(current_); item && item->data(kIdRole).toInt() != 0; item = item->parent())
        names.prepend(item->text());
    return names.join(kSeparator);
}

bool TreePathEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress) {
            showPopup();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
                showPopup();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TreePathEdit::showPopup()
{
    if (QStandardItem* item = itemOf(current_))
        tree_->setCurrentIndex(item->index());
    const QPoint below = mapToGlobal(QPoint(0, height()));
    popup_->resize(std::max(width(), 260), 280);
    popup_->move(below);
    popup_->show();
    tree_->setFocus();
    tree_->scrollTo(tree_->currentIndex());
}

} // namespace kl
