#pragma once

#include "platform/ui/GridView.h"

#include <QDate>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

class QTableView;

namespace kl {

struct DmRepository;
namespace ui {
struct GridStyle;
class ImageList;
class TrackBarItem;
} // namespace ui

// Painting decisions of the record grids (events, person events, event types,
// tasks), kept as plain routines so that the grids of every page share them.

// The style of a task row; nullptr leaves the grid's own look (also for a null STATUS).
const ui::GridStyle* taskRowStyle(const DmRepository& rep, const QVariant& status, const QVariant& priority,
                                  const QVariant& dueDate, const QDate& today);
// The il16 icon of the completion cell: 133 for a completed task (STATUS 2), else 97.
int taskCompletedIcon(const QVariant& status);
// The il16 icon of the priority cell: 89 for 0, 90 for 2, -1 (none) otherwise.
int taskPriorityIcon(const QVariant& priority);
// The ilToolbarsSmall icon of the flag cell for FLAG_STATUS 0..6; -1 for null or out of range.
int taskFlagIcon(const QVariant& flagStatus);
// The word a saved list holds for the flag cell ("Today" ... "Done", as the
// icon stands for it); empty where no icon is drawn.
QString taskFlagWord(const QVariant& flagStatus);
// The STATUS a click on the flag cell stores: 0 for a completed task, else 2.
int taskFlagClickStatus(const QVariant& status);
// The il16 icon before an event type's name; -1 for a type without one.
int eventTypeIcon(int evenTypeId);
// The hint of a restriction (RESN) cell: the description of its coded value
// in the data module's restriction list, empty for a value not listed.
QString restrictionHint(const QVariant& resn);
// The icon of a restriction cell (none for an empty value), as the restriction
// list draws it.
QIcon restrictionIcon(const QVariant& resn);
// The il16 reward mark: 209 when BLOB_FIELD_1 reads "YES", else 208.
int rewardMarkIcon(const QVariant& blobField1);

// The check of a task's due date: none, a warning (no due date) or an error (before the start).
struct DueDateCheck {
    enum Kind { None, Warning, Error } kind = None;
    QString text;
};
DueDateCheck checkDueDate(const QVariant& dueDate, const QVariant& startDate);

// Whether the person-event move buttons are enabled for the focused row.
struct EventMoveButtons {
    bool up = false;
    bool down = false;
};
EventMoveButtons eventMoveButtons(bool dateIsNull, int row, int rowCount, bool firstTabShown);

// Draws an icon of `list` centred in the cell when `index` lies in 0..lastIndex of
// `imageIndexes`; returns whether it drew (else the caller paints the cell itself).
bool CustomDrawImageOnCell(QPainter* painter, const QStyleOptionViewItem& option, int index, int lastIndex,
                           const int* imageIndexes, const ui::ImageList& list);

// A task date shown as "dd.MM.yyyy", with " HH:mm" where a time is stored.
QString taskDateText(const QVariant& value);

// A status check (`status`) or a percentage changed in a tasks grid: written
// at once with the task rules; `refresh` then reads the list again with the
// task current, after the cell's editor has let go of it. Errors are shown.
void storeTaskCell(QObject* owner, int taskId, bool status, int value, std::function<void(int taskId)> refresh);

// The columns of a tasks grid never narrower than their captions in the
// current language; the three mark columns (flag, status, priority) no wider.
void fitTaskColumns(QTableView* grid);

// The tasks grids (the person's and the tasks page's): row styles by status,
// priority and due date; icons in the completion, priority and flag columns;
// the due-date mark. Columns are given by their index in the model (-1: absent).
class TaskGridDelegate : public QStyledItemDelegate, public ui::ExportedCells {
public:
    struct Columns {
        int status = -1, priority = -1, dueDate = -1, startDate = -1, flagStatus = -1, isCompleted = -1, dateCompleted = -1,
            completed = -1;
    };
    TaskGridDelegate(const DmRepository& rep, Columns columns, QObject* parent = nullptr);
    void setToday(const QDate& today) { today_ = today; }
    // The cells edited in place: a click on the status cell ticks or clears
    // its check (STATUS 2 or 0), the percentage cell edits with `completed`
    // (a track bar). `store` writes the row's new value at once.
    using CellStore = std::function<void(int row, int column, const QVariant& value)>;
    void setCellStore(ui::TrackBarItem& completed, CellStore store);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The row's style (for the tests and for views that paint elsewhere).
    const ui::GridStyle* rowStyle(const QModelIndex& index) const;
    // The icon painted in this cell (list per column), -1 for none.
    int cellIcon(const QModelIndex& index) const;
    // The hint of the due-date cell.
    QString cellHint(const QModelIndex& index) const;
    // A left click on the flag cell: writes the toggled STATUS into the model; true when it did.
    bool toggleOnFlagClick(QAbstractItemModel* model, const QModelIndex& index) const;
    // Saved lists: the status, priority and flag words for their icons, dates as shown.
    QVariant exportedValue(const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QVariant value(const QModelIndex& index, int column) const;
    const DmRepository& rep_;
    Columns cols_;
    QDate today_ = QDate::currentDate();
    ui::TrackBarItem* completedEditor_ = nullptr;
    CellStore store_;
};

// The events grids: event-type icon before the name, reward mark, selected rows bold.
// A model without type-id or BLOB_FIELD_1 columns gives those values in the
// roles below, on the type-name and the reward cell.
class EventGridDelegate : public QStyledItemDelegate {
public:
    static constexpr int TypeIdRole = Qt::UserRole + 20;
    static constexpr int RewardRole = Qt::UserRole + 21;
    struct Columns {
        int typeName = -1, typeId = -1, rewardImage = -1, blobField1 = -1;
    };
    EventGridDelegate(const DmRepository& rep, Columns columns, QObject* parent = nullptr);
    // A grid whose columns change (the person's event tabs) gives them anew.
    void setColumns(Columns columns) { cols_ = columns; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The il16 icon this cell draws, -1 for none.
    int cellIcon(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const DmRepository& rep_;
    Columns cols_;
};

// The event types grid: the IS_SHOW column drawn as a check box; a click on
// it (or Space on it) hands the row and its new mark to `toggled`, which
// stores it and rebuilds the new-event menus from the types shown.
class EventTypeShowDelegate : public QStyledItemDelegate, public ui::ExportedCells {
public:
    EventTypeShowDelegate(int isShowColumn, std::function<void(int row, bool shown)> toggled, QObject* parent = nullptr);
    // Saved lists: the check mark's word.
    QVariant exportedValue(const QModelIndex& index) const override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    int isShow_;
    std::function<void(int row, bool shown)> toggled_;
};

} // namespace kl
