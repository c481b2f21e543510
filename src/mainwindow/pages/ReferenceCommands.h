#pragma once

class QLabel;
class QModelIndex;
class QObject;
class QTreeView;

namespace kl {

namespace db {
class Query;
}
class ReferencePage;
class TfmMain;

// The commands of the reference-book page: new, edit and delete of the shown
// book, the event categories, battle moves, the events naming a record and
// the links of sources and repositories.
class ReferenceCommands {
public:
    ReferenceCommands(ReferencePage& refs, TfmMain& main) : refs_(refs), main_(main) {}

    // --- shared commands (act on the shown sub-page; places: nothing) -----
    // `parentTag` is the battle a new battle goes under (bnNewBattle1/2 and
    // bnNewRefer carry it); -2 takes bnNewRefer's.
    void bnNewReferClick(int parentTag = -2);
    void bnEditReferClick();
    void bnDelReferClick();
    // Reopens the sub-page's dataset with its controls disabled and moves to the id.
    void reopenAt(int kind, int id);

    // --- event categories --------------------------------------------------
    void bnNewCategoryClick();
    void bnDelCategoryClick();
    // 1 expands every node of tlEventCat, 2 collapses them.
    void bnExpandCategoryClick(int tag);
    // The same on the events group's type tree (nothing while it is missing).
    static void bnExpandAllEvenTypeClick(QTreeView* tlEvenType, int tag);
    // Drops onto a category: event types from grdEvenType (the first selected
    // row moves), categories within tlEventCat.
    bool tlEventCatDragOver(const QObject* source, const QModelIndex& target) const;
    void tlEventCatDragDrop(const QObject* source, const QModelIndex& target);
    // The "shown" mark of the event type in `row` of the types grid: stored at
    // once, and the new-event menus rebuilt from the types shown.
    void grdEvenTypeDBTableView1IS_SHOWPropertiesChange(int row, bool shown);
    // Battles moved within tlBattle: the current battle goes under the target.
    bool tlBattleDragOver(const QObject* source, const QModelIndex& target) const;
    void tlBattleDragDrop(const QObject* source, const QModelIndex& target);

    // --- events naming the current reward, cemetery, church or battle ------
    void bnAddEvenReferClick(int typeId);
    void bnEditEvenReferClick();
    void bnDelEvenReferClick();
    // The event-add button of sub-pages 5-8 from the types with a field of the page's dictionary.
    void prepareEventAddButton(int kind);

    // --- links of sources and repositories -------------------------------
    // A click on a link cell (LINK, EMAIL, WEB1, WEB2) of grdSour or grdRepo opens it.
    void grdSourDBTableView1CellClick(const QModelIndex& index);
    // A click on the repository's e-mail or web address (edEmail, edWeb1, edWeb2) opens it.
    void edLinkClick(const QLabel* field);

private:
    // After a delete: the same row position (the next record) becomes current.
    void reopenAtRow(int kind, int row);
    int focusedRow(int kind) const;
    // The battle the tree shows current once its focused node is deleted; -1: none.
    int battleAfterDelete() const;
    void focusList(int kind);
    void resetPlaceEventTypes();
    db::Query* eventsDataset() const;
    void refreshAfterEventChange(int persEvenId, int persId, bool mainPersonShown);

    ReferencePage& refs_;
    TfmMain& main_;
};

} // namespace kl
