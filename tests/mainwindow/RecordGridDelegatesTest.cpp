/*
 * Checks the rules that give the record grids their row styles, icons, hints and date texts, from
 * the plain functions up to the delegates that use them. The function tests pass values in
 * directly; the delegate tests put the same kinds of values into a small item model and tell the
 * delegate which column holds what. Styles are compared by address within one data module, so the
 * fixture has to live as long as the pointers. Clicks and keys are sent to a shown view, and the
 * keyboard search is tested against real waiting times.
 */
#include "database/TdmMain.h"
#include "mainwindow/pages/RecordGrid.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "support/DataModuleFixture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::DataModuleFixture;

namespace {

// A fixed day keeps the overdue cases independent of the date on which the tests run.
const QDate kToday(2024, 6, 1);

// The expected value is the address of a style inside rep, so the comparison tells which style was
// chosen and not merely how it looks; nullptr means that the row has no style of its own.
TEST(RecordGridDelegates, TaskRowStyleByStatusPriorityAndDueDate)
{
    DataModuleFixture fx;
    const DmRepository& rep = fx.dm();
    struct Case {
        QVariant status, priority, due;
        const ui::GridStyle* expected;
    };
    // Status decides first: 2 gives the completed style whatever else is set, while 3 and 4 look
    // just at the priority. For 0 and 1 the due date comes next: 2024-05-31 is before 2024-06-01,
    // so priority 2 gives stDateOutHighPriority and priority 0 gives stDateOut. Dates arrive as
    // text or as QDate, and text that cannot be read as a date counts as no due date.
    const Case cases[] = {
        {QVariant(), 2, QStringLiteral("2020-01-01"), nullptr},             // no status: grid's own look
        {2, 2, QStringLiteral("2020-01-01"), &rep.stCompleted},             // completed whatever the due date
        {2, 0, QVariant(), &rep.stCompleted},
        {3, 2, QVariant(), &rep.stWaitingHighPriority},
        {3, 1, QVariant(), &rep.stWaiting},
        {4, 2, QVariant(), &rep.stDeferredHighPriority},
        {4, 0, QVariant(), &rep.stDeferred},
        {0, 2, QStringLiteral("2024-05-31"), &rep.stDateOutHighPriority},   // overdue
        {1, 0, QDate(2024, 5, 31), &rep.stDateOut},
        {0, 0, QStringLiteral("2024-06-01"), nullptr},                      // due today is not overdue
        {0, 2, QVariant(), &rep.stUnreadStyle},                      // high priority without a due date: bold
        {0, 2, QStringLiteral(""), &rep.stUnreadStyle},
        {0, 0, QStringLiteral("not a date"), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(taskRowStyle(rep, c.status, c.priority, c.due, kToday), c.expected)
            << c.status.toString().toStdString() << "/" << c.priority.toString().toStdString() << "/"
            << c.due.toString().toStdString();
    EXPECT_TRUE(rep.stCompleted.strikeOut);
}

TEST(RecordGridDelegates, IconTables)
{
    EXPECT_EQ(taskCompletedIcon(2), 133);
    EXPECT_EQ(taskCompletedIcon(0), 97);
    // A missing status gives the same icon as an open task.
    EXPECT_EQ(taskCompletedIcon(QVariant()), 97);
    EXPECT_EQ(taskPriorityIcon(0), 89);
    EXPECT_EQ(taskPriorityIcon(1), -1);
    EXPECT_EQ(taskPriorityIcon(2), 90);
    EXPECT_EQ(taskPriorityIcon(3), -1);
    EXPECT_EQ(taskPriorityIcon(QVariant()), -1);
    // The position in the array is the flag value, so flag 3 has icon 17. Values just outside 0 to
    // 6 and a null give -1, which means no icon.
    const int flags[] = {20, 21, 19, 17, 18, 16, 48};
    for (int f = 0; f < 7; ++f)
        EXPECT_EQ(taskFlagIcon(f), flags[f]);
    EXPECT_EQ(taskFlagIcon(7), -1);
    EXPECT_EQ(taskFlagIcon(-1), -1);
    EXPECT_EQ(taskFlagIcon(QVariant()), -1);

    // Several types may share an icon, as 13 and 39 do with 202. Type 1 stands for the types
    // without one.
    const std::pair<int, int> types[] = {{67, 190}, {83, 191}, {69, 192}, {46, 203}, {94, 146}, {51, 205},
                                         {102, 212}, {13, 202}, {39, 202}, {11, 204}, {79, 130}, {1, -1}};
    for (auto [type, icon] : types)
        EXPECT_EQ(eventTypeIcon(type), icon) << type;
    EXPECT_EQ(rewardMarkIcon(QStringLiteral("YES")), 209);
    // The comparison is case-sensitive: lower-case text gets the same icon as a missing value.
    EXPECT_EQ(rewardMarkIcon(QStringLiteral("yes")), 208);
    EXPECT_EQ(rewardMarkIcon(QVariant()), 208);
}

TEST(RecordGridDelegates, DueDateCheckAndMoveButtons)
{
    // The due date is the first argument and the start date the second. A missing due date is just
    // a warning, a due date before the start is an error, and equal days or a missing start pass.
    EXPECT_EQ(checkDueDate(QVariant(), QVariant()).kind, DueDateCheck::Warning);
    EXPECT_EQ(checkDueDate(QVariant(), QVariant()).text, QStringLiteral("Set a Due Date, please"));
    EXPECT_EQ(checkDueDate(QStringLiteral("2024-01-01"), QStringLiteral("2024-02-01")).kind, DueDateCheck::Error);
    EXPECT_EQ(checkDueDate(QStringLiteral("2024-01-01"), QStringLiteral("2024-02-01")).text,
              QStringLiteral("Due Date can't be less than Start Date"));
    EXPECT_EQ(checkDueDate(QStringLiteral("2024-02-01"), QStringLiteral("2024-02-01")).kind, DueDateCheck::None);
    EXPECT_EQ(checkDueDate(QStringLiteral("2024-02-01"), QVariant()).kind, DueDateCheck::None);

    struct Case {
        bool dateNull;
        int row, count;
        bool firstTab, up, down;
    };
    // An undated event can move up when its row is above 0 and down when a row follows: of three
    // rows, 0 has only down, 1 has both and 2 has only up. A single row can go nowhere. Row -1, no
    // current row, needs its own check, since a bare "row < count - 1" would allow down.
    const Case cases[] = {
        {true, 0, 3, true, false, true},   {true, 1, 3, true, true, true}, {true, 2, 3, true, true, false},
        {false, 1, 3, true, false, false}, // dated events keep their place
        {true, 1, 3, false, false, false}, // only on the first tab
        {true, 0, 1, true, false, false},  {true, -1, 3, true, false, false},
    };
    for (const Case& c : cases) {
        const EventMoveButtons b = eventMoveButtons(c.dateNull, c.row, c.count, c.firstTab);
        EXPECT_EQ(b.up, c.up) << c.row;
        EXPECT_EQ(b.down, c.down) << c.row;
    }
}

// Task dates are stored as ISO text (the completion with its time) and shown day first.
TEST(RecordGridDelegates, TaskDatesShowDayFirstWithTheStoredTime)
{
    // A time of midnight is left out, so "2024-05-10T00:00:00" looks like a plain date, while
    // 09:05 is kept without its seconds. Text that is not a date comes back unchanged instead of
    // being lost.
    const struct {
        QVariant stored;
        const char* shown;
    } cases[] = {
        {QVariant(), ""},
        {QStringLiteral("2024-05-01"), "01.05.2024"},
        {QStringLiteral("2024-05-10T09:05:00"), "10.05.2024 09:05"},
        {QStringLiteral("2024-05-10T00:00:00"), "10.05.2024"},
        {QDate(2024, 2, 29), "29.02.2024"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59)), "31.12.2024 23:59"},
        {QStringLiteral("not a date"), "not a date"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taskDateText(c.stored), QString::fromUtf8(c.shown)) << c.stored.toString().toStdString();
}

TEST(RecordGridDelegates, TaskDelegateReadsTheRowAndTogglesOnFlagClick)
{
    DataModuleFixture fx;
    const DmRepository& rep = fx.dm();
    // The enumerators serve as model columns and as the column list given to the delegate, and
    // Cols is their count. Name is not passed on, so it stands for a column that the delegate has
    // no rule for.
    enum { Name, Status, Priority, Due, Start, Flag, Completed, Cols };
    QStandardItemModel model(2, Cols);
    // Row 0 is a completed task without dates. Row 1 is open, overdue, and has a start date after
    // its due date, so the two rows lead to different styles and hints.
    model.setData(model.index(0, Status), 2);
    model.setData(model.index(0, Priority), 2);
    model.setData(model.index(0, Flag), 3);
    model.setData(model.index(1, Status), 0);
    model.setData(model.index(1, Priority), 0);
    model.setData(model.index(1, Due), QStringLiteral("2024-01-01"));
    model.setData(model.index(1, Start), QStringLiteral("2024-03-01"));
    model.setData(model.index(1, Flag), 0);
    TaskGridDelegate d(rep, {Status, Priority, Due, Start, Flag, Completed});
    // Without a fixed day the style of row 1 would be judged against another date; here 2024-01-01
    // lies before 2024-06-01.
    d.setToday(kToday);

    EXPECT_EQ(d.rowStyle(model.index(0, Name)), &rep.stCompleted);
    EXPECT_EQ(d.rowStyle(model.index(1, Name)), &rep.stDateOut);
    EXPECT_EQ(d.cellIcon(model.index(0, Completed)), 133);
    EXPECT_EQ(d.cellIcon(model.index(0, Priority)), 90);
    EXPECT_EQ(d.cellIcon(model.index(0, Flag)), 17);
    EXPECT_EQ(d.cellIcon(model.index(0, Name)), -1);
    EXPECT_EQ(d.cellHint(model.index(0, Due)), QStringLiteral("Set a Due Date, please"));
    EXPECT_EQ(d.cellHint(model.index(1, Due)), QStringLiteral("Due Date can't be less than Start Date"));
    EXPECT_TRUE(d.cellHint(model.index(1, Name)).isEmpty());

    // A click on the flag of a completed task reopens it; a click elsewhere changes nothing.
    EXPECT_FALSE(d.toggleOnFlagClick(&model, model.index(0, Name)));
    EXPECT_EQ(model.index(0, Status).data().toInt(), 2);
    EXPECT_TRUE(d.toggleOnFlagClick(&model, model.index(0, Flag)));
    EXPECT_EQ(model.index(0, Status).data().toInt(), 0);
    EXPECT_TRUE(d.toggleOnFlagClick(&model, model.index(0, Flag)));
    EXPECT_EQ(model.index(0, Status).data().toInt(), 2);

    // Painting every cell draws without a fault.
    QImage img(200, 20, QImage::Format_ARGB32);
    // Declared after the image, so the painter is destroyed before the image it draws on. The
    // cells share one rectangle because the drawn result is not compared.
    QPainter p(&img);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < Cols; ++c) {
            QStyleOptionViewItem opt;
            opt.rect = QRect(0, 0, 200, 20);
            d.paint(&p, opt, model.index(r, c));
        }
}

TEST(RecordGridDelegates, EventDelegateIcons)
{
    DataModuleFixture fx;
    enum { TypeName, TypeId, Reward, Blob, Cols };
    QStandardItemModel model(2, Cols);
    model.setData(model.index(0, TypeId), 67);
    model.setData(model.index(0, Blob), QStringLiteral("YES"));
    model.setData(model.index(1, TypeId), 5);
    // The mark shown in the Reward column is read from the Blob column: "YES" in row 0 gives 209,
    // and the unset value in row 1 gives 208. The TypeId column feeds the icon of TypeName but
    // shows none itself.
    EventGridDelegate d(fx.dm(), {TypeName, TypeId, Reward, Blob});
    EXPECT_EQ(d.cellIcon(model.index(0, TypeName)), 190);
    EXPECT_EQ(d.cellIcon(model.index(1, TypeName)), -1);
    EXPECT_EQ(d.cellIcon(model.index(0, Reward)), 209);
    EXPECT_EQ(d.cellIcon(model.index(1, Reward)), 208);
    EXPECT_EQ(d.cellIcon(model.index(0, TypeId)), -1);
}

TEST(RecordGridDelegates, EventTypeShowClickTogglesOnlyItsColumn)
{
    // Stored marks as the data module gives them: 1 shown, 0 not.
    QStandardItemModel model(2, 2);
    // setItem hands the new item over to the model, which deletes it.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QString::number(r == 0 ? 1 : 0)));
    std::vector<std::pair<int, bool>> toggled;
    QTableView view;
    view.setModel(&model);
    // A view does not take ownership of its delegate, so the view is passed as parent to have it
    // deleted. The callback refers to toggled, which is declared before the view and therefore
    // outlives it.
    view.setItemDelegate(new EventTypeShowDelegate(1, [&](int row, bool shown) { toggled.emplace_back(row, shown); }, &view));
    view.resize(400, 200);
    view.show();
    // The cell rectangles and the mouse events need a window that is really shown, so the test
    // stops here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto click = [&](int row, int col) {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view. Ten pixels from the left edge and half the height down lies inside the cell.
        const QRect cell = view.visualRect(model.index(row, col));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    };
    // An entry in want is the row and the state asked for, the opposite of the stored one. The
    // handler here just records and leaves the model alone, so the cases do not affect one
    // another.
    struct {
        int row, col;
        std::vector<std::pair<int, bool>> want;
    } cases[] = {
        {0, 1, {{0, false}}}, // shown: the click hides it
        {1, 1, {{1, true}}},  // not shown: the click shows it
        {1, 0, {}},           // another column: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ',' << c.col);
        toggled.clear();
        click(c.row, c.col);
        EXPECT_EQ(toggled, c.want);
    }
    // Space on the mark toggles it too; the value itself is left to the handler.
    toggled.clear();
    // The key acts on the current cell, so the mark has to be made current first.
    view.setCurrentIndex(model.index(0, 1));
    QTest::keyClick(view.viewport(), Qt::Key_Space);
    EXPECT_EQ(toggled, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(model.item(0, 1)->text(), QStringLiteral("1"));
}

} // namespace

// Keys typed within the input interval make one word, however long the
// program searched for the first of them (a key typed meanwhile waited).
TEST(RecordGridSearch, KeysTypedWhileTheProgramSearchedExtendTheWord)
{
    QStandardItemModel model(3, 1);
    RecordGrid grid;
    grid.setModel(&model);
    QStringList asked;
    // Longer than the input interval, so a pause measured from the first key would already have
    // ended the word. With an interval of 400 ms the first search takes 600 ms.
    const int slow = QApplication::keyboardInputInterval() + 200;
    grid.setKeyboardSearch([&](const QString& typed) {
        asked << typed;
        // Just the first search is slow. qWait keeps the event loop running, so a timer that ends
        // the word could fire during it.
        if (asked.size() == 1)
            QTest::qWait(slow);
    });
    grid.keyboardSearch(QStringLiteral("a"));
    // Follows as soon as the first search returns, so the gap has to be counted from the end of
    // that search for "ab" to be asked.
    grid.keyboardSearch(QStringLiteral("b"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    // After a pause longer than the interval a key starts a new word.
    QTest::qWait(QApplication::keyboardInputInterval() + 200);
    // The wait before this key is 200 ms longer than the interval, so the word must start again as
    // "c" and not grow to "abc".
    grid.keyboardSearch(QStringLiteral("c"));
    EXPECT_EQ(asked.last(), QStringLiteral("c"));
}
