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

    // `parentTag` is the battle a new battle goes under; -2 takes bnNewRefer's.
    void bnNewReferClick(int parentTag);
    void bnEditReferClick();
    void bnDelReferClick();
    // Reopens the sub-page's dataset with its controls disabled and moves to the id.
    void reopenAt(int kind, int id);
    void bnNewCategoryClick();
    void bnDelCategoryClick();
    void bnExpandCategoryClick(int tag);
    static void bnExpandAllEvenTypeClick(QTreeView* tlEvenType, int tag);
    bool tlEventCatDragOver(const QObject* source, const QModelIndex& target) const;
    void tlEventCatDragDrop(const QObject* source, const QModelIndex& target);
    void grdEvenTypeDBTableView1IS_SHOWPropertiesChange(int row, bool shown);
    bool tlBattleDragOver(const QObject* source, const QModelIndex& target) const;
    void tlBattleDragDrop(const QObject* source, const QModelIndex& target);
    void bnAddEvenReferClick(int typeId);
    void bnEditEvenReferClick();
    void bnDelEvenReferClick();
    // The event-add button of sub-pages 5-8 from the types with a field of the page's dictionary.
    void prepareEventAddButton(int kind);
    void grdSourDBTableView1CellClick(const QModelIndex& index);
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
