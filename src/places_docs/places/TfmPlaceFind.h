#pragma once

#include "common/places/PlaceData.h"

#include <QDialog>

#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kl {

class PlaceSearchPanel;

// The place pick dialog: a place of the project from the tree (created and
// edited there through the place editor) or a web result on a map.
class TfmPlaceFind : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmPlaceFind";
    // `webSearch`: the "SearchGoogle" setting; without it no page is loaded.
    TfmPlaceFind(bool webSearch, QWidget* parent = nullptr);

    // The tree opened on the root's children (and the path to `placeId`).
    void openTree(int placeId = -1);
    bool locate(int placeId);
    int currentPlaceId() const;
    void dsPlaceDataChange();
    void bnNewPlaceClick(int parentId);
    void bnEditPlaceClick();
    void bnExpandClick();
    void bnCollapseClick();

    // What OK hands back, by the page that was current.
    std::optional<PlaceFinderResult> choice() const;

    void accept() override;
    void reject() override;

    QTabWidget* pcMain;
    QTreeWidget* tlPlace;
    QToolButton* bnNewPlace;
    QAction* bnNewPlace1;
    QAction* bnNewPlace2;
    QAction* bnNewPlace3;
    QToolButton* bnEditPlace;
    QToolButton* bnExpand;
    QToolButton* bnCollapse;
    QLabel* lblStatus;
    PlaceSearchPanel* panel;
    QPushButton* bnSelect;
    QPushButton* bnCancel;
    int newPlaceTag = 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTreeWidgetItem* itemFor(int placeId);
    void fillChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* makeItem(const std::vector<QVariant>& row);
    void reload(int placeId);
    bool webSearch_;
    bool shown_ = false;
    QHash<int, QTreeWidgetItem*> items_;
};

} // namespace kl
