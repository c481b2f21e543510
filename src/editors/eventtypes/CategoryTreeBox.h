#pragma once

#include <QComboBox>
#include <QString>

#include <vector>

class QStandardItemModel;
class QTreeView;

namespace kl {

// A combo box whose popup is the event categories' tree (EVEN_CAT by
// PARENT_ID). The box shows the chosen category's name; picking a category in
// the tree, at any depth, chooses it.
class CategoryTreeBox : public QComboBox {
    Q_OBJECT
public:
    struct Category {
        int id = 0;
        int parentId = -1;
        QString name;
    };

    explicit CategoryTreeBox(QWidget* parent = nullptr);

    // Rebuilds the tree. A category whose parent is missing, or which sits in
    // a loop of parents, is shown at the top level, so none is ever lost.
    void setCategories(const std::vector<Category>& categories);
    // Every row of EVEN_CAT of the open project, by name within each parent.
    void loadCategories();

    // Shows the category `id`; false (and no category shown) when it is not in the tree.
    bool selectCategory(int id);
    // The chosen category, -1 when none.
    int categoryId() const;
    // The first category of the tree, -1 when the tree is empty.
    int firstCategoryId() const;
    bool containsCategory(int id) const;

    QTreeView* tree() const { return tree_; }
    QStandardItemModel* categories() const { return model_; }

    // Opens the tree on the chosen category (else the first), as wide as the box.
    void showPopup() override;

Q_SIGNALS:
    // The user picked a category in the tree.
    void categoryPicked(int id);

private:
    QModelIndex indexOf(int id) const;
    void setCurrentModelIndex(const QModelIndex& index);

    QStandardItemModel* model_ = nullptr;
    QTreeView* tree_ = nullptr;
};

} // namespace kl
