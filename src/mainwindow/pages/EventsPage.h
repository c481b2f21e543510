#pragma once

#include "database/events/EventTypeTree.h"

#include <QObject>
#include <QPixmap>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QStandardItemModel;
class QTableView;
class QTreeView;
class QWidget;

namespace kl {

class CitationsBox;

class EventsModel;
class RecordDocsPanel;
class TfmMain;
namespace ui {
class IconGallery;
}

// The events page: every event of the project in `grdEven`
// (grdEvenDBTableView1) over a paged model, filtered by the event-type tree
// `tlEvenType` of the events navigation group, with the event panel
// `lcEvenPers` (picture, participants, citations, documents, notes) and the
// new, edit and delete commands.
class EventsPage : public QObject {
    Q_OBJECT
public:
    EventsPage(TfmMain& main, QTableView* grid, QWidget* panel);
    ~EventsPage() override;

    EventsModel* model() const { return model_; }
    // The event-type tree (the navigation group's widget); the reference page's
    // expand-all command folds and unfolds it.
    QTreeView* tlEvenType() const { return tlEvenType_; }

    // Opens the tree and the list when they are closed (the group change).
    void open();
    void close();
    bool isOpen() const;
    int currentId() const;
    bool locate(int persEvenId);
    // Reloads the list on the event (-1: the current one), the panel afresh.
    void refreshEvents(int persEvenId);
    // The panel follows the current event (once per event unless forced).
    void dsEvenPersDataChange(bool force = false);
    // The focused node of the tree filters the list.
    void dsTypesEvenDataChange();
    // Reads the event-type tree again (after categories or types changed),
    // keeping the focused node where it still exists.
    void reloadTypeTree();
    // Focuses the tree node of a category or type; false when there is none.
    bool focusTypeNode(bool category, int id);
    // The header line of the current event.
    QString header() const { return header_; }
    void localize();

    void bnAddEvenPersClick();
    void bnEditEvenPersClick();
    void bnDelEvenPersClick();

    QTableView* grdEven = nullptr;
    QWidget* lcEvenPers = nullptr;
    QLabel* edImagePersEven = nullptr;
    QListWidget* grdEvenPersMem = nullptr;  // participants
    CitationsBox* evenCitations = nullptr; // qryEvenPersSour with its commands
    // The event's documents panel; its gallery is dxGalleryControlEvenDoc.
    RecordDocsPanel* evenDocPanel = nullptr;
    ui::IconGallery* dxGalleryControlEvenDoc = nullptr;
    QMenu* pmEven = nullptr;
    // Expand (tag 1) and collapse (tag 2) the whole event-type tree.
    QAction* bnExpandAllEvenType = nullptr;
    QAction* bnCollapseAllEvenType = nullptr;
    QMenu* pmEvenType = nullptr;

private:
    // Parts of the constructor, in the order the widgets are made (which is their tab order).
    void buildPanel(QWidget* panel);
    void buildTypeTree();
    void connectGrid();
    void buildCommandMenu();
    void buildTree();
    void updateCommands();
    int currentRow() const;
    // After an event changed: the persons page's lists as the event's kind asks.
    void refreshPersons(int pers1, int pers2, bool reloadPersons);

    TfmMain& main_;
    EventsModel* model_ = nullptr;
    QTreeView* tlEvenType_ = nullptr;
    QStandardItemModel* treeModel_ = nullptr;
    EvenTypeTree tree_;
    int focusedNode_ = -1;
    QString header_;
    int panelBuilds_ = 0;
    QLabel* lblEvenPersMem_ = nullptr;
    QLabel* lblEvenPersSour_ = nullptr;
    QLabel* lblEvenPersDoc_ = nullptr;
    QPixmap noPicture_; // the panel's picture of an event without one

public:
    // How often the panel was rebuilt (the same event twice builds it once).
    int panelBuilds() const { return panelBuilds_; }
};

} // namespace kl
