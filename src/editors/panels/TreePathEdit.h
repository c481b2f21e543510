#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QLineEdit;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTreeView;

namespace kl {

// A record's place in a tree of records (a battle inside a campaign inside a
// war), shown as the path of names from the top and chosen in a tree that
// drops down below the field. Id 0 is the top level (an empty path).
class TreePathEdit : public QWidget {
    Q_OBJECT
public:
    struct Node {
        int id = 0;
        int parent = 0; // 0, or a node that is not listed: the top level
        QString name;
    };

    explicit TreePathEdit(QWidget* parent = nullptr);

    // Lists the nodes as a tree, skipping `excluded` and everything below it
    // (so that no record can become its own ancestor); the choice goes back
    // to the top level.
    void setNodes(const std::vector<Node>& nodes, int excluded = -1);
    // The ids offered, in tree order, the top level (0) first.
    std::vector<int> ids() const;
    int currentId() const { return current_; }
    // False, changing nothing, when `id` is not offered.
    bool setCurrentId(int id);
    // The names from the top down to the chosen node, joined by " › ".
    QString path() const;

    void showPopup();
    QTreeView* popupTree() const { return tree_; }
    QToolButton* dropButton() const { return drop_; }

Q_SIGNALS:
    void currentIdChanged(int id);

protected:
    // A click on the path or Alt+Down / F4 in it opens the tree.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItem* itemOf(int id) const;
    void choose(QStandardItem* item);

    QLineEdit* text_ = nullptr;
    QToolButton* drop_ = nullptr;
    QWidget* popup_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    int current_ = 0;
};

} // namespace kl
