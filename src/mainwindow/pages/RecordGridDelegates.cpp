/*
 * Turns the stored codes and dates of tasks, events and event types into what the record grids
 * show: row styles, icons, date text, hints and the words of saved lists. Plain functions make the
 * decisions, and the delegates call them with raw EditRole values fetched by column index, so
 * painting, hints and saved lists follow the same rules. Edits made through the delegates' editors
 * and input events go to callbacks rather than into the model, and a task grid edits no cell that
 * way until setCellStore() has run. The delegates hold a reference to the DmRepository with the
 * styles and image lists, which must outlive them, while the restriction functions and
 * storeTaskCell() work through the global dmMain and do nothing when it is null.
 */
#include "mainwindow/pages/RecordGridDelegates.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/TaskViews.h"
#include "common/dates/DateClock.h"
#include "common/report/ShowTrace.h"
#include "platform/text/CheckWords.h"
#include "platform/ui/GridStyle.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TrackBarItem.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <array>

namespace kl {

namespace {

// Tells a missing value from a stored 0. A caller must test the result before using `out`: a null
// leaves it untouched, but text that is no number sets it to 0.
bool intOf(const QVariant& v, int& out)
{
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    out = v.toInt(&ok);
    return ok;
}

// Stored dates come as QDate or as ISO text ("2024-06-01" or with a time).
QDate dateOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Only the first ten characters are read as ISO, which drops a time part:
    // "2024-06-01T14:30:00" gives 1 June 2024. The day-first form is tried on the whole text, and
    // if that fails too the date returned is invalid.
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return d;
}

} // namespace

// A task's date as the program writes dates elsewhere (day first), with the
// time as well where one is stored (the completion moment).
QString taskDateText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // A QDateTime is used directly. A QDate or text falls through to the text branch below.
    QDateTime when = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
    if (!when.isValid()) {
        const QString text = v.toString().trimmed();
        // Ten characters are just a date, as in "2024-06-01", so only longer text is tried as a
        // date with time.
        if (text.size() > 10)
            when = QDateTime::fromString(text, Qt::ISODate);
        if (!when.isValid()) {
            const QDate d = dateOf(v);
            // Text that cannot be read as a date is returned as it stands, so the user still sees
            // what is stored.
            return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : text;
        }
    }
    // Midnight counts as "no time stored": "2024-06-01T00:00:00" shows as "01.06.2024", while
    // "2024-06-01T14:30:00" shows as "01.06.2024 14:30".
    if (when.time() == QTime(0, 0))
        return when.date().toString(QStringLiteral("dd.MM.yyyy"));
    return when.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

namespace {

// These three tables are indexed by code, so the order of their entries matters. The priority and
// flag lookups take their upper limit from the table size, and -1 marks a code that has no icon.
constexpr std::array<int, 2> kCompletedIcons{97, 133};
constexpr std::array<int, 3> kPriorityIcons{89, -1, 90};
constexpr std::array<int, 7> kFlagIcons{20, 21, 19, 17, 18, 16, 48};

} // namespace

// Status is decided first: 2, 3 and 4 return their own style whatever the due date, and only other
// statuses can be overdue. The pointer refers to a member of `rep`, so it is valid only as long as
// `rep` is.
const ui::GridStyle* taskRowStyle(const DmRepository& rep, const QVariant& status, const QVariant& priority,
                                  const QVariant& dueDate, const QDate& today)
{
    int s = 0;
    if (!intOf(status, s))
        return nullptr;
    int p = 0;
    // A null or unreadable priority counts as not high.
    const bool high = intOf(priority, p) && p == 2;
    switch (s) {
    case 2:
        return &rep.stCompleted;
    case 3:
        return high ? &rep.stWaitingHighPriority : &rep.stWaiting;
    case 4:
        return high ? &rep.stDeferredHighPriority : &rep.stDeferred;
    default:
        break;
    }
    const QDate due = dateOf(dueDate);
    // A task is overdue from the day after its due date: due 2024-05-31 with today 2024-06-01
    // gives the date-out style, due 2024-06-01 does not.
    if (due.isValid() && due < today)
        return high ? &rep.stDateOutHighPriority : &rep.stDateOut;
    return high ? &rep.stUnreadStyle : nullptr;
}

int taskCompletedIcon(const QVariant& status)
{
    int s = 0;
    return kCompletedIcons[intOf(status, s) && s == 2 ? 1 : 0];
}

int taskPriorityIcon(const QVariant& priority)
{
    int p = -1;
    if (!intOf(priority, p) || p < 0 || p >= int(kPriorityIcons.size()))
        return -1;
    return kPriorityIcons[size_t(p)];
}

int taskFlagIcon(const QVariant& flagStatus)
{
    int f = -1;
    if (!intOf(flagStatus, f) || f < 0 || f >= int(kFlagIcons.size()))
        return -1;
    return kFlagIcons[size_t(f)];
}

// The words come from one translated string split at '|', so their order must match the flag
// codes. If a translation has too few words, value() returns an empty string instead of reading
// past the end.
QString taskFlagWord(const QVariant& flagStatus)
{
    if (taskFlagIcon(flagStatus) < 0)
        return QString();
    int f = -1;
    intOf(flagStatus, f);
    return GetUIString(sTaskFlagWords).split(QLatin1Char('|')).value(f);
}

// Every status but 2 becomes 2, including 3, 4 and null. The earlier status is not remembered: a
// task with status 3 clicked twice goes to 2 and then to 0.
int taskFlagClickStatus(const QVariant& status)
{
    int s = 0;
    return intOf(status, s) && s == 2 ? 0 : 2;
}

int eventTypeIcon(int evenTypeId)
{
    switch (evenTypeId) {
    case 67: return 190;
    case 83: return 191;
    case 69: return 192;
    case 46: return 203;
    case 94: return 146;
    case 51: return 205;
    case 102: return 212;
    case 13:
    case 39: return 202;
    case 11: return 204;
    case 79: return 130;
    default: return -1;
    }
}

QString restrictionHint(const QVariant& resn)
{
    if (!dmMain || resn.isNull() || resn.toString().isEmpty())
        return {};
    // A negative index means the value is not in the list, and items() must not be read with it.
    const int i = dmMain->edrepResn.indexOfValue(resn);
    return i >= 0 ? dmMain->edrepResn.items().at(i).description : QString();
}

QIcon restrictionIcon(const QVariant& resn)
{
    if (!dmMain || resn.isNull() || resn.toString().isEmpty())
        return {};
    return dmMain->edrepResn.displayIcon(resn);
}

int rewardMarkIcon(const QVariant& blobField1)
{
    // The comparison is case-sensitive, and a null value reads as empty text, so both "yes" and
    // null give 208.
    return blobField1.toString() == QLatin1String("YES") ? 209 : 208;
}

// A missing due date is reported before the start date is looked at. Without a start date there is
// nothing to compare, and a task due on its start day passes.
DueDateCheck checkDueDate(const QVariant& dueDate, const QVariant& startDate)
{
    const QDate due = dateOf(dueDate);
    if (!due.isValid())
        return {DueDateCheck::Warning, GetUIString(sTaskNoDueDate)};
    const QDate start = dateOf(startDate);
    if (start.isValid() && due < start)
        return {DueDateCheck::Error, GetUIString(sTaskDueBeforeStart)};
    return {};
}

// Only a row without a date can be moved, and only with the first tab shown. The ends of the list
// limit the direction: of three rows, row 0 gets only down, row 2 only up, and a single row gets
// neither.
EventMoveButtons eventMoveButtons(bool dateIsNull, int row, int rowCount, bool firstTabShown)
{
    EventMoveButtons b;
    if (row < 0 || row >= rowCount || !dateIsNull || !firstTabShown)
        return b;
    b.up = row > 0;
    b.down = row < rowCount - 1;
    return b;
}

bool CustomDrawImageOnCell(QPainter* painter, const QStyleOptionViewItem& option, int index, int lastIndex,
                           const int* imageIndexes, const ui::ImageList& list)
{
    // The background is filled before the checks, so the cell is cleared even when the result is
    // false. A caller that wants an empty cell need not paint anything more.
    painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
    if (index < 0 || index > lastIndex || imageIndexes[index] < 0)
        return false;
    const QPixmap pm = list.pixmap(imageIndexes[index]);
    if (pm.isNull())
        return false;
    // Centred; both offsets from the image height, as the icons are square.
    const int h = list.size().height();
    // With icons 16 high, a cell 40 wide and 20 high puts the icon 12 from the left and 2 from the
    // top.
    const int x = option.rect.left() + (option.rect.width() - h) / 2;
    const int y = option.rect.top() + (option.rect.height() - h) / 2;
    painter->drawPixmap(QRect(x, y, h, h), pm);
    return true;
}

// The first three columns start from the mark width at each call, while the others start from
// their current width, so repeated calls can widen those but never narrow them. The width a
// caption needs wins in both cases.
void fitTaskColumns(QTableView* grid)
{
    constexpr int kMarkWidth = 40;
    const QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        grid->setColumnWidth(c, std::max(c < 3 ? kMarkWidth : grid->columnWidth(c), header->sectionSizeHint(c)));
}

// ---- TaskGridDelegate ----

TaskGridDelegate::TaskGridDelegate(const DmRepository& rep, Columns columns, QObject* parent)
    : QStyledItemDelegate(parent)
    , rep_(rep)
    , cols_(columns)
{
}

// A column given as -1 yields an invalid QVariant, which the decision functions treat as a missing
// value, so a grid without that column needs no special case.
QVariant TaskGridDelegate::value(const QModelIndex& index, int column) const
{
    if (column < 0 || !index.isValid())
        return {};
    return index.sibling(index.row(), column).data(Qt::EditRole);
}

// Compares with today_, which is set at construction and changes only through setToday(). A grid
// kept open past midnight goes on using the old day until then.
const ui::GridStyle* TaskGridDelegate::rowStyle(const QModelIndex& index) const
{
    return taskRowStyle(rep_, value(index, cols_.status), value(index, cols_.priority), value(index, cols_.dueDate),
                        today_);
}

int TaskGridDelegate::cellIcon(const QModelIndex& index) const
{
    const int c = index.column();
    // An invalid index has column -1, the same number that marks an absent column. Without this
    // test it would match the first absent column below.
    if (c < 0)
        return -1;
    if (c == cols_.isCompleted)
        return taskCompletedIcon(value(index, cols_.status));
    if (c == cols_.priority)
        return taskPriorityIcon(value(index, cols_.priority));
    if (c == cols_.flagStatus)
        return taskFlagIcon(value(index, cols_.flagStatus));
    return -1;
}

// An invalid QVariant is returned for a column with no special form here. The icon columns give
// words because their cells hold codes, and the dates use the same text as on screen.
QVariant TaskGridDelegate::exportedValue(const QModelIndex& index) const
{
    const int c = index.column();
    if (c < 0)
        return {};
    if (c == cols_.isCompleted)
        return rep_.edrepTaskStatus.exportValue(value(index, cols_.status));
    if (c == cols_.priority)
        return rep_.edrepTaskPriority.exportValue(value(index, cols_.priority));
    if (c == cols_.startDate || c == cols_.dueDate || c == cols_.dateCompleted)
        return taskDateText(index.data(Qt::EditRole));
    if (c == cols_.flagStatus)
        return taskFlagWord(value(index, cols_.flagStatus));
    return {};
}

QString TaskGridDelegate::cellHint(const QModelIndex& index) const
{
    if (index.column() < 0 || index.column() != cols_.dueDate)
        return {};
    return checkDueDate(value(index, cols_.dueDate), value(index, cols_.startDate)).text;
}

// The click falls on the flag cell, but the value written is the row's status. This goes through
// the model's setData() and not through store_, so the result is whatever the model answers.
bool TaskGridDelegate::toggleOnFlagClick(QAbstractItemModel* model, const QModelIndex& index) const
{
    if (!model || !index.isValid() || index.column() != cols_.flagStatus || cols_.status < 0)
        return false;
    const QModelIndex statusIndex = index.sibling(index.row(), cols_.status);
    return model->setData(statusIndex, taskFlagClickStatus(statusIndex.data(Qt::EditRole)), Qt::EditRole);
}

// QStyledItemDelegate::paint() calls this for the cells it draws, so the row style and the date
// text reach them without further work in paint(). The base call must come first, as it fills in
// the text and font that are changed here.
void TaskGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (const ui::GridStyle* style = rowStyle(index))
        style->applyTo(*option);
    const int c = index.column();
    if (c >= 0 && (c == cols_.startDate || c == cols_.dueDate || c == cols_.dateCompleted))
        option->text = taskDateText(index.data(Qt::EditRole));
}

void TaskGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int c = index.column();
    const ui::ImageList* list = nullptr;
    // The flag icons are in a different image list from the other two, so an icon number from
    // cellIcon() means something only together with the list chosen here.
    if (c >= 0 && (c == cols_.isCompleted || c == cols_.priority))
        list = &rep_.il16;
    else if (c >= 0 && c == cols_.flagStatus)
        list = &rep_.ilToolbarsSmall;
    if (list) {
        const int icon = cellIcon(index);
        // For a cell without an icon, index -1 makes the call clear the background and return
        // false. The cell then stays blank.
        if (CustomDrawImageOnCell(painter, option, icon < 0 ? -1 : 0, 0, &icon, *list))
            return;
        if (c == cols_.isCompleted || c == cols_.flagStatus || c == cols_.priority)
            return; // the icon columns hold codes, never shown as text
    }
    QStyleOptionViewItem opt(option);
    if (c >= 0 && c == cols_.dueDate) {
        const DueDateCheck check = checkDueDate(value(index, cols_.dueDate), value(index, cols_.startDate));
        if (check.kind != DueDateCheck::None) {
            // The cell is painted first so that the mark lies on top of its text.
            QStyledItemDelegate::paint(painter, opt, index);
            // The mark is at most 12 across and leaves 4 of the row height free: a row 20 high
            // gives 12, a row 14 high gives 10.
            const int side = std::min(opt.rect.height() - 4, 12);
            const QRect mark(opt.rect.right() - side - 2, opt.rect.top() + (opt.rect.height() - side) / 2, side, side);
            // The painter is shared with the cells drawn afterwards, so the pen, brush and
            // antialiasing set for the mark are put back.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(check.kind == DueDateCheck::Error ? QColor(0xD6, 0x05, 0x05) : QColor(0xE4, 0x7C, 0x02));
            painter->drawEllipse(mark);
            painter->restore();
            return;
        }
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

// `status` selects which field `value` is for: true stores it as the status, false as the
// completed percentage. The write happens before the function returns, and `refresh` runs only if
// the write reported success.
void storeTaskCell(QObject* owner, int taskId, bool status, int value, std::function<void(int)> refresh)
{
    if (!dmMain || taskId <= 0)
        return;
    try {
        const QDateTime now = dateClockNow();
        const bool written = status ? datasets::setTaskStatus(dmMain->ADOConnection, taskId, value, now)
                                    : datasets::setTaskCompleted(dmMain->ADOConnection, taskId, value, now);
        // The zero timer puts the refresh off until control is back in the event loop, because
        // reloading the list now could pull the row from under an editor still handing over its
        // value. With `owner` as the timer's context, the call is dropped if `owner` is destroyed
        // first.
        if (written)
            QTimer::singleShot(0, owner, [taskId, refresh = std::move(refresh)] { refresh(taskId); });
    } catch (const std::exception& e) {
        ShowTrace(e);
    }
}

// Only the address of `completed` is kept, so the track bar item must live as long as this
// delegate uses it.
void TaskGridDelegate::setCellStore(ui::TrackBarItem& completed, CellStore store)
{
    completedEditor_ = &completed;
    store_ = std::move(store);
}

// Returning nullptr tells the view to open no editor. That is the answer for every column but the
// percentage, and for that one too until setCellStore() has been called.
QWidget* TaskGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (!store_ || !completedEditor_ || index.column() != cols_.completed || cols_.completed < 0)
        return nullptr;
    return completedEditor_->createEditor(parent);
}

void TaskGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (completedEditor_)
        completedEditor_->setEditorValue(editor, index.data(Qt::EditRole));
}

void TaskGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    if (!store_ || !completedEditor_ || index.column() != cols_.completed)
        return;
    const QVariant now = completedEditor_->editorValue(editor);
    // Closing the editor without a change stores nothing, which spares a database write and a
    // reload. The model is not written here; the new value shows once the store callback has seen
    // to it.
    if (!ui::sameValue(now, index.data(Qt::EditRole)))
        store_(index.row(), index.column(), now);
}

bool TaskGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // Without a store callback the status cell has no behaviour of its own, and its events go to
    // the base class.
    const bool onStatus = store_ && index.isValid() && cols_.status >= 0 && index.column() == cols_.status;
    const bool click = event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    if (onStatus && (click || space)) {
        // Follows the same rule as taskFlagClickStatus(): 2 becomes 0 and anything else becomes 2.
        // A null status reads as 0 here and so becomes 2.
        store_(index.row(), index.column(), index.data(Qt::EditRole).toInt() == 2 ? 0 : 2);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TaskGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const QString hint = cellHint(index);
    // Only a due-date cell with a warning or an error has a hint. Other cells fall through to the
    // base class, which shows the model's own tooltip if there is one.
    if (event && event->type() == QEvent::ToolTip && !hint.isEmpty()) {
        QToolTip::showText(event->globalPos(), hint, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- EventGridDelegate ----

void EventGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The selection style goes on after the base class has filled the option, otherwise the
    // model's font and colours would overwrite it.
    if (option->state & QStyle::State_Selected)
        rep_.stGridSelect.applyTo(*option);
}

EventGridDelegate::EventGridDelegate(const DmRepository& rep, Columns columns, QObject* parent)
    : QStyledItemDelegate(parent)
    , rep_(rep)
    , cols_(columns)
{
}

// The type id and the reward text come from a column of the same row when the model has one,
// otherwise from a role on the cell itself. A type id that is not a number gives no icon.
int EventGridDelegate::cellIcon(const QModelIndex& index) const
{
    const int c = index.column();
    if (c < 0)
        return -1;
    if (c == cols_.typeName) {
        bool ok = false;
        const QVariant typeId = cols_.typeId >= 0 ? index.sibling(index.row(), cols_.typeId).data(Qt::EditRole)
                                                  : index.data(TypeIdRole);
        const int type = typeId.toInt(&ok);
        return ok ? eventTypeIcon(type) : -1;
    }
    if (c == cols_.rewardImage)
        return rewardMarkIcon(cols_.blobField1 >= 0 ? index.sibling(index.row(), cols_.blobField1).data(Qt::EditRole)
                                                    : index.data(RewardRole));
    return -1;
}

void EventGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    // The branches below use the background and rectangle directly, so the option must be filled
    // here and not only inside the base paint().
    initStyleOption(&opt, index);
    const int c = index.column();
    const int icon = cellIcon(index);
    if (c >= 0 && c == cols_.rewardImage) {
        // The reward cell shows nothing but its icon, so the value in it is never drawn as text.
        // In a cell 40 wide the icon starts 17 from the left: (40 - 8) / 2 + 1.
        painter->fillRect(opt.rect, opt.palette.brush(QPalette::Base));
        const QPixmap pm = rep_.il16.pixmap(icon);
        if (!pm.isNull())
            painter->drawPixmap(opt.rect.left() + qRound((opt.rect.width() - 8) / 2.0) + 1, opt.rect.top() + 1, pm);
        return;
    }
    if (c >= 0 && c == cols_.typeName && icon >= 0) {
        // The text starts one pixel after the icon: with icons 16 wide it moves right by 17. A
        // type without an icon skips this branch and keeps its text at the left edge.
        const int shift = rep_.il16.size().width() + 1;
        QStyleOptionViewItem textOpt(opt);
        textOpt.rect.setLeft(opt.rect.left() + shift);
        // The whole cell is filled first, because the base paint() covers only the narrowed
        // rectangle and would leave the strip under the icon unpainted.
        painter->fillRect(opt.rect, opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush
                                                                                : opt.palette.brush(QPalette::Base));
        QStyledItemDelegate::paint(painter, textOpt, index);
        const QPixmap pm = rep_.il16.pixmap(icon);
        if (!pm.isNull())
            painter->drawPixmap(opt.rect.left() + 1, opt.rect.top() + 1, pm);
        return;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

// ---- EventTypeShowDelegate ----

EventTypeShowDelegate::EventTypeShowDelegate(int isShowColumn, std::function<void(int row, bool shown)> toggled,
                                             QObject* parent)
    : QStyledItemDelegate(parent)
    , isShow_(isShowColumn)
    , toggled_(std::move(toggled))
{
}

QVariant EventTypeShowDelegate::exportedValue(const QModelIndex& index) const
{
    if (index.column() != isShow_)
        return {};
    // Any number but 0 counts as shown, as in paint(). A null value reads as 0 and exports as not
    // shown.
    return text::checkWord(index.data(Qt::EditRole).toInt() != 0);
}

// The model keeps the mark as a plain number and not as a check state, so the check box is put
// into the option by hand. The text is cleared, or the number would appear beside the box.
void EventTypeShowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != isShow_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.checkState = index.data(Qt::EditRole).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    const QWidget* w = option.widget;
    // The widget's own style is preferred so that the box matches the rest of the grid; the
    // application style serves when the option carries no widget.
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

bool EventTypeShowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (!index.isValid() || index.column() != isShow_)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    bool toggle = false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A release anywhere in the cell counts, not just one on the box itself.
        toggle = e->button() == Qt::LeftButton && option.rect.contains(e->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true; // a double click on the mark is two clicks, never the editor
    case QEvent::KeyPress:
        toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        break;
    default:
        break;
    }
    // Other events are reported as not handled and do not reach the base class, whose own check
    // box handling would try to write to the model.
    if (!toggle)
        return false;
    // The callback gets the opposite of the stored mark: 0 gives true, 1 gives false. The model is
    // left alone, so the box changes only once the callback has updated the data.
    if (toggled_)
        toggled_(index.row(), index.data(Qt::EditRole).toInt() == 0);
    return true;
}

} // namespace kl
