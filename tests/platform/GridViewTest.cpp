/*
 * Exercises the wrapper that ui::GridView::of puts around a table view: export to files, display
 * switches, grouping and preview notes. Small fixtures build a view inside a splitter, the wrapper
 * takes its place there, and the tests compare exported bytes, stored values or the group tree
 * with exact expectations. Tests that store settings point the static Registry file into a
 * temporary directory and reset it at the end. Regrouping after a data change waits for the event
 * loop, so those tests run processEvents before they look.
 */
#include "platform/ui/GridView.h"

#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "support/TempDir.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace kl::test {
namespace {

// Reads without text translation, so line endings and a byte order mark stay visible to the
// comparison. A file that cannot be opened gives an empty array, which then shows up as a content
// mismatch.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The view is a child of the splitter, which deletes it. The splitter must be declared first
// because the view's initializer uses its address.
struct Grid {
    QSplitter splitter;
    QTableView* view = new QTableView(&splitter);
    QStandardItemModel model{0, 3};
    Grid()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Hidden"), QStringLiteral("Note")});
        // The cells carry what the formats have to escape or guard: a comma, a quote, a line
        // break, markup, and text starting with "=" or "-".
        const char* const rows[][3] = {{"Smith, John", "x", "=1+1"}, {"O\"Neil", "y", "a\nb"}, {"<b>Bold</b>", "z", "-5"}};
        for (const auto& r : rows) {
            QList<QStandardItem*> items;
            for (const char* c : r)
                items << new QStandardItem(QString::fromUtf8(c));
            model.appendRow(items);
        }
        view->setModel(&model);
        // Hiding a column does not take it out of the visual order. Moving visual position 2 to
        // the front gives Note, Name, Hidden, of which an export should show the first two.
        view->setColumnHidden(1, true);
        // "Note" before "Name".
        view->horizontalHeader()->moveSection(2, 0);
    }
};

TEST(GridView, ExportsWhatTheViewShows)
{
    Grid g;
    ui::GridView* gv = ui::GridView::of(g.view);
    EXPECT_EQ(g.splitter.widget(0), gv->frame()); // the frame took the view's place
    TempDir dir;
    ui::exportGrid(g.view, QStringLiteral("csv"), dir.file(QStringLiteral("a.csv")));
    // A field with a comma, quote or line break is quoted and its inner quotes are doubled. Text
    // starting with "=" or "-" gets an apostrophe in front so that a spreadsheet does not take it
    // for a formula.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("a.csv"))),
              QByteArray("\xEF\xBB\xBFNote,Name\r\n'=1+1,\"Smith, John\"\r\n\"a\nb\",\"O\"\"Neil\"\r\n'-5,<b>Bold</b>\r\n"));
    ui::exportGrid(g.view, QStringLiteral("html"), dir.file(QStringLiteral("a.html")));
    // HTML escapes markup and quotes but adds no apostrophe, so "=1+1" stays as it is.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("a.html"))),
              QByteArray("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"></head><body>\r\n<table>\r\n"
                         "<tr><th>Note</th><th>Name</th></tr>\r\n<tr><td>=1+1</td><td>Smith, John</td></tr>\r\n"
                         "<tr><td>a\nb</td><td>O&quot;Neil</td></tr>\r\n"
                         "<tr><td>-5</td><td>&lt;b&gt;Bold&lt;/b&gt;</td></tr>\r\n</table>\r\n</body></html>\r\n"));
    // The find filter applies to the files too.
    gv->setFindPanel(true);
    // The filter ignores case: "smith" finds "Smith, John" and leaves one row of three.
    gv->setFindText(QStringLiteral("smith"));
    EXPECT_EQ(gv->visibleRowCount(), 1);
    ui::exportGrid(g.view, QStringLiteral("txt"), dir.file(QStringLiteral("a.txt")));
    // Tab-separated text has no byte order mark and does not quote the comma, but keeps the
    // apostrophe guard.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("a.txt"))), QByteArray("Note\tName\r\n'=1+1\tSmith, John\r\n"));
    ui::exportGrid(g.view, QStringLiteral("xml"), dir.file(QStringLiteral("a.xml")));
    const QByteArray xml = readAll(dir.file(QStringLiteral("a.xml")));
    EXPECT_TRUE(xml.contains("<cell column=\"Name\">Smith, John</cell>"));
    EXPECT_FALSE(xml.contains("Neil"));
    EXPECT_THROW(ui::exportGrid(g.view, QStringLiteral("csv"), dir.file(QStringLiteral("no/such/dir/a.csv"))), Error);
}

TEST(GridView, SwitchesAreStoredAndRestored)
{
    TempDir dir;
    Registry::setFileName(dir.file(QStringLiteral("reg.ini")));
    {
        // The first grid is gone before the second is built, so the switches checked below can
        // only come from the store.
        Grid g;
        ui::GridView* gv = ui::GridView::of(g.view);
        gv->setGroupByBox(true);
        gv->setIndicator(true);
        gv->setFooter(true);
        gv->setHeader(false);
        gv->setNavigator(true);
        gv->setPreview(true);
        gv->setGridLines(ui::GridView::LinesHorizontal);
        gv->setColumnAutoWidth(true);
        gv->save(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTest"));
    }
    Grid g;
    ui::GridView* gv = ui::GridView::of(g.view);
    gv->restore(QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTest"));
    EXPECT_TRUE(gv->groupByBox());
    EXPECT_TRUE(gv->footer());
    EXPECT_FALSE(gv->header());
    EXPECT_TRUE(gv->navigator());
    EXPECT_TRUE(gv->preview());
    EXPECT_TRUE(gv->columnAutoWidth());
    EXPECT_EQ(gv->gridLines(), ui::GridView::LinesHorizontal);
    // QTableView can draw its own grid only in both directions at once, so it has to be off when
    // just horizontal lines are wanted.
    EXPECT_FALSE(g.view->showGrid());
    Registry::setFileName({});
}

} // namespace
} // namespace kl::test

namespace kl::test {
namespace {

TEST(GridView, SpreadsheetsHoldTextAsTextAndNumbersAsNumbers)
{
    QTableView view;
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Value"), QStringLiteral("Id")});
    // Longer than the 32767 characters a spreadsheet cell can hold. It is the one cell that gets
    // cut, which cutCells reports.
    const QString longText(40000, u'x');
    // These would turn into formulas, numbers or a date if a spreadsheet interpreted them. The
    // control character after "Иван" is not allowed in XML, so it is dropped and the length read
    // back is 4.
    const QString texts[] = {QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("+1"), QStringLiteral("-1"),
                             QStringLiteral("@x"), QStringLiteral("12.03.1900"), QStringLiteral("Иван") + QChar(1), longText};
    int id = 1;
    for (const QString& t : texts) {
        auto* number = new QStandardItem;
        // Setting the role directly stores an int. A QStandardItem built from a string would make
        // the Id column text and hide the difference this test is about.
        number->setData(id++, Qt::DisplayRole);
        model.appendRow({new QStandardItem(t), number});
    }
    auto* fraction = new QStandardItem;
    fraction->setData(2.5, Qt::DisplayRole);
    model.appendRow({new QStandardItem(QStringLiteral("half")), fraction});
    view.setModel(&model);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("list.xlsx"));
    const ui::GridExportResult result = ui::exportGrid(&view, QStringLiteral("xlsx"), path);
    EXPECT_EQ(result.cutCells, 1);
    const QStringList rows = readXlsx(path);
    // One header row, seven texts and the "half" row make nine. The check is an ASSERT because the
    // lines below index into the list.
    ASSERT_EQ(rows.size(), 9) << rows.join(u'\n').toStdString();
    // A text cell reads back in quotes with its length and an "s", cells are parted by tabs, and a
    // number reads back bare.
    EXPECT_EQ(rows[0], QStringLiteral("'Value'|5|s\t'Id'|2|s"));
    const char* const expected[] = {"'=HYPERLINK(\"http://x\")'|22|s\t1", "'+1'|2|s\t2", "'-1'|2|s\t3", "'@x'|2|s\t4",
                                    "'12.03.1900'|10|s\t5", "'Иван'|4|s\t6"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i + 1], QString::fromUtf8(expected[i])) << i;
    EXPECT_TRUE(rows[7].contains(QStringLiteral("|32767|s\t7"))) << rows[7].toStdString();
    EXPECT_EQ(rows[8], QStringLiteral("'half'|4|s\t2.5"));
}

// A list over a dataset shows texts; what it holds decides what a file gets:
// stored numbers go out as numbers in their shortest form, codes shown as an
// icon or a check as their word, and only texts get the formula guard.
TEST(GridView, CellsGoOutAsNumbersOrTheWordsShown)
{
    // Display text and stored value per cell, as a dataset model gives them.
    class Cells : public QStandardItemModel {
    public:
        using QStandardItemModel::QStandardItemModel;
        // QStandardItem keeps one value for both the display and edit roles, so the stored value
        // sits under a role of its own and is handed out here as the edit value. Without this
        // override, shown text and stored number could not differ.
        QVariant data(const QModelIndex& index, int role) const override
        {
            const QVariant stored = QStandardItemModel::data(index, Qt::UserRole + 1);
            if (role == Qt::EditRole)
                return stored;
            if (role == Qt::DisplayRole)
                return QStandardItemModel::data(index, Qt::DisplayRole);
            return QStandardItemModel::data(index, role);
        }
    };
    // One cell per row: what the list shows, what it holds, and the expected text in each of the
    // two file formats.
    struct Case {
        QVariant shown;
        QVariant stored;
        const char* csv;
        const char* xlsx;
    };
    // The first row shows a long tail but goes out as 40.7128, the shortest form of the stored
    // number. "Man" over a stored 1 goes out as the word. A numeric -5 stays bare, while the text
    // "-5" gets the apostrophe in CSV and is a text cell in the spreadsheet.
    const Case cases[] = {
        {QStringLiteral("40.712800000000001"), 40.7128, "40.7128", "40.7128"},
        {QStringLiteral("-74.006"), -74.006, "-74.006", "-74.006"},
        {QStringLiteral("1"), qint64(1), "1", "1"},
        {QStringLiteral("-1"), -1, "-1", "-1"},
        {QStringLiteral("1e-07"), 1e-7, "1e-07", "1e-07"},
        {-5, QVariant(), "-5", "-5"},
        {QStringLiteral("-5"), QStringLiteral("-5"), "'-5", "'-5'|2|s"},
        {QStringLiteral("007"), QStringLiteral("007"), "007", "'007'|3|s"},
        {QStringLiteral("Man"), 1, "Man", "'Man'|3|s"},
        {QStringLiteral("=1+1"), QStringLiteral("=1+1"), "'=1+1", "'=1+1'|4|s"},
    };
    QTableView view;
    Cells model(0, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("Value")});
    for (const Case& c : cases) {
        auto* item = new QStandardItem;
        item->setData(c.shown, Qt::DisplayRole);
        item->setData(c.stored, Qt::UserRole + 1);
        model.appendRow(item);
    }
    view.setModel(&model);
    TempDir dir;
    ui::exportGrid(&view, QStringLiteral("csv"), dir.file(QStringLiteral("a.csv")));
    // Splitting on line ends gives one entry per cell, since the model has a single column and no
    // case contains a line break.
    const QStringList csv = QString::fromUtf8(readAll(dir.file(QStringLiteral("a.csv")))).mid(1).split(QStringLiteral("\r\n"));
    ui::exportGrid(&view, QStringLiteral("xlsx"), dir.file(QStringLiteral("a.xlsx")));
    const QStringList xlsx = readXlsx(dir.file(QStringLiteral("a.xlsx")));
    ASSERT_EQ(xlsx.size(), int(std::size(cases)) + 1) << xlsx.join(u'\n').toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Offset by one for the header line. value() gives an empty string for a missing line,
        // where indexing would run out of range.
        EXPECT_EQ(csv.value(i + 1), QString::fromUtf8(cases[i].csv)) << i;
        EXPECT_EQ(xlsx[i + 1], QString::fromUtf8(cases[i].xlsx)) << i;
    }

    // A check box without text goes out as its word.
    QStandardItemModel checks(0, 1);
    // The checked item goes in first, so the words must come out as Yes, then No.
    for (bool on : {true, false}) {
        auto* item = new QStandardItem;
        item->setCheckable(true);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        checks.appendRow(item);
    }
    view.setModel(&checks);
    ui::exportGrid(&view, QStringLiteral("txt"), dir.file(QStringLiteral("b.txt")));
    // No header label was set on this model, so the first line is the default section number, 1.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("b.txt"))), QByteArray("1\r\nYes\r\nNo\r\n"));
}

TEST(GridView, FailedSpreadsheetKeepsTheEarlierFile)
{
    QTableView view;
    QStandardItemModel model(3, 1);
    view.setModel(&model);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("list.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The earlier file must be closed with its content written before the export runs, since its
    // bytes are compared afterwards.
    old.write("earlier");
    old.close();
    int calls = 0;
    QStandardItemModel big(600, 1);
    view.setModel(&big);
    // The callback reports progress and cancels by returning false: the first call gives 1 < 2 and
    // goes on, the second gives 2 < 2 and stops. The export therefore fails after it has begun,
    // which surfaces as an Error.
    EXPECT_THROW(ui::exportGrid(&view, QStringLiteral("xlsx"), path, [&calls](int, int) { return ++calls < 2; }), Error);
    EXPECT_EQ(readAll(path), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no part file left behind
    EXPECT_THROW(ui::exportGrid(&view, QStringLiteral("xlsx"), dir.file(QStringLiteral("no/such/dir/a.xlsx"))), Error);
}

TEST(GridView, CancelledExportLeavesNoFile)
{
    QTableView view;
    QStandardItemModel model(600, 1);
    for (int r = 0; r < 600; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(r)));
    view.setModel(&model);
    TempDir dir;
    const QString path = dir.file(QStringLiteral("big.csv"));
    int calls = 0;
    // Cancels on the second progress call, so part of the list has already been handled when the
    // export stops. No file existed before, so none may remain.
    EXPECT_THROW(ui::exportGrid(&view, QStringLiteral("csv"), path, [&calls](int, int) { return ++calls < 2; }), Error);
    EXPECT_FALSE(QFile::exists(path));
    // The same path works after the cancelled run. The callback would itself cancel if the
    // reported progress ever went past the total.
    ui::exportGrid(&view, QStringLiteral("csv"), path, [](int done, int total) { return done <= total; });
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
} // namespace kl::test

#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace kl::test {
namespace {

// Four persons in two places, and a paged list that only says how long it is.
struct Grouped {
    QSplitter splitter;
    QTableView* view = new QTableView(&splitter);
    QStandardItemModel model{0, 2};
    ui::GridView* gv = nullptr;
    Grouped()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Place")});
        // Places are neither sorted nor adjacent, so grouping has to gather Ann, Cid and Dan
        // around Bob. The markup in one name checks that data is not rendered as rich text.
        const char* const rows[][2] = {{"Ann", "Riga"}, {"Bob", "Oslo"}, {"<i>Cid</i>", "Riga"}, {"Dan", "Riga"}};
        for (const auto& r : rows)
            model.appendRow({new QStandardItem(QString::fromUtf8(r[0])), new QStandardItem(QString::fromUtf8(r[1]))});
        view->setModel(&model);
        gv = ui::GridView::of(view);
    }
    // Reads only the top level of the tree, where the group rows are; the records are their
    // children and are not listed.
    QStringList groupTexts() const
    {
        QStringList out;
        const QAbstractItemModel* t = gv->groupTree()->model();
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->index(r, 0).data().toString();
        return out;
    }
};

// Imitates a list that loads in pages: rowCount gives the rows loaded so far, and the full length
// is known only through canFetchMore.
class PagedModel : public QAbstractTableModel {
public:
    int total;
    int loaded = 100;
    explicit PagedModel(int rows) : total(rows) {}
    int rowCount(const QModelIndex& = {}) const override { return loaded; }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        // Values repeat every seven rows, so grouping this column gives seven groups however long
        // the list is.
        return role == Qt::DisplayRole ? QVariant(i.row() % 7) : QVariant();
    }
    bool canFetchMore(const QModelIndex&) const override { return loaded < total; }
    void fetchMore(const QModelIndex&) override
    {
        // A page holds at most 1000 rows, and the last one only what is left. Callers need rows
        // still outstanding, because zero would make an empty insert range.
        const int more = std::min(1000, total - loaded);
        // The range is inclusive: with 100 rows loaded and a full page it is 100 to 1099. The
        // count changes between the begin and end calls, as views expect from a model.
        beginInsertRows({}, loaded, loaded + more - 1);
        loaded += more;
        endInsertRows();
    }
};

TEST(GridViewGroups, GroupRowsFoldAndFollowTheCurrentRow)
{
    Grouped g;
    ASSERT_TRUE(g.gv->groupBy(1));
    EXPECT_EQ(g.gv->groupColumn(), 1);
    // Groups are ordered by value, not by first appearance: Ann's Riga comes first in the data,
    // yet Oslo leads. Each caption is the column header, the value and the number of records.
    EXPECT_EQ(g.groupTexts(), (QStringList{QStringLiteral("Place: Oslo (1)"), QStringLiteral("Place: Riga (3)")}));
    QTreeView* tree = g.gv->groupTree();
    const QModelIndex riga = tree->model()->index(1, 0);
    EXPECT_TRUE(tree->isExpanded(riga));
    // Text from data stays text.
    EXPECT_EQ(tree->model()->index(1, 0, riga).data().toString(), QStringLiteral("<i>Cid</i>"));
    g.gv->collapseAll();
    EXPECT_FALSE(tree->isExpanded(riga));
    g.gv->expandAll();
    EXPECT_TRUE(tree->isExpanded(riga));
    // Choosing a row of a group makes it the list's current row.
    tree->setCurrentIndex(tree->model()->index(2, 1, riga));
    // The third record under Riga is Dan, who is row 3 of the list, so tree positions must be
    // mapped back to source rows.
    EXPECT_EQ(g.view->currentIndex().row(), 3);
    // A double click on a record is the list's double click; on a group row nothing.
    QSignalSpy opened(g.view, &QAbstractItemView::doubleClicked);
    // The first record under Riga is Ann, row 0 of the list. Only this one may be passed on; the
    // group row after it must not add a second signal.
    Q_EMIT tree->doubleClicked(tree->model()->index(0, 0, riga));
    Q_EMIT tree->doubleClicked(riga);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toModelIndex().row(), 0);
    // And the list's current row chooses the tree's.
    g.view->setCurrentIndex(g.model.index(1, 0));
    EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Bob"));
    // The groups follow the data (once for many changes) and the find field.
    g.model.item(1, 1)->setText(QStringLiteral("Riga"));
    // Still two groups right after the edit, because regrouping is put off until the event loop
    // runs. That is how many changes cost one rebuild.
    EXPECT_EQ(g.groupTexts().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.groupTexts(), (QStringList{QStringLiteral("Place: Riga (4)")}));
    g.gv->setFindPanel(true);
    g.gv->setFindText(QStringLiteral("an"));
    // "an" matches Ann and Dan regardless of case, so the count falls to 2. The filter takes
    // effect at once, without processing events.
    EXPECT_EQ(g.groupTexts(), (QStringList{QStringLiteral("Place: Riga (2)")}));
    // Column -1 means no grouping: the tree is hidden and the plain list comes back.
    ASSERT_TRUE(g.gv->groupBy(-1));
    // Visibility is asked relative to the frame, because no window is shown in this test and
    // isVisible would be false for both widgets.
    EXPECT_FALSE(g.gv->groupTree()->isVisibleTo(g.gv->frame()));
    EXPECT_TRUE(g.view->isVisibleTo(g.gv->frame()));
}

TEST(GridViewGroups, HeaderDroppedOnTheStripGroups)
{
    Grouped g;
    g.splitter.resize(400, 300);
    // The drag below works with real positions, so the widgets need a size and a finished layout.
    g.splitter.show();
    g.gv->setGroupByBox(true);
    QWidget* strip = g.gv->frame()->findChild<QWidget*>(QStringLiteral("groupByBox"));
    QWidget* headerPort = g.view->horizontalHeader()->viewport();
    // Five pixels into the Place column, so the press lands inside that section and not on the
    // border where a resize would start.
    const int x = g.view->horizontalHeader()->sectionViewportPosition(1) + 5;
    QTest::mousePress(headerPort, Qt::LeftButton, {}, QPoint(x, 5));
    // Released elsewhere on the header: nothing.
    QTest::mouseRelease(headerPort, Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(g.gv->groupColumn(), -1);
    QTest::mousePress(headerPort, Qt::LeftButton, {}, QPoint(x, 5));
    // During a drag the widget that took the press also gets the release, in its own coordinates.
    // The strip's centre is therefore converted into the header's system, where it lies outside
    // the header.
    const QPoint onStrip = headerPort->mapFromGlobal(strip->mapToGlobal(strip->rect().center()));
    QTest::mouseRelease(headerPort, Qt::LeftButton, {}, onStrip);
    EXPECT_EQ(g.gv->groupColumn(), 1);
}

TEST(GridViewGroups, GroupingIsStoredPerColumnAndRestored)
{
    TempDir dir;
    Registry::setFileName(dir.file(QStringLiteral("reg.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTestV2_1");
    // The names are matched to columns by position and become the subkeys, so column 1 is stored
    // under PLACE.
    const QStringList fields{QStringLiteral("NAME"), QStringLiteral("PLACE")};
    {
        Grouped g;
        g.gv->groupBy(1);
        g.gv->save(key, true, fields);
    }
    Registry reg;
    ASSERT_TRUE(reg.openKey(key + QStringLiteral("\\PLACE"), false));
    // The default of 9 is neither of the expected values, so a missing entry cannot pass for a
    // stored one. The grouped column holds 0, the others -1.
    EXPECT_EQ(reg.readInteger(QStringLiteral("GroupIndex"), 9), 0);
    ASSERT_TRUE(reg.openKey(key + QStringLiteral("\\NAME"), false));
    EXPECT_EQ(reg.readInteger(QStringLiteral("GroupIndex"), 9), -1);
    {
        Grouped g;
        g.gv->restore(key, true, fields);
        EXPECT_EQ(g.gv->groupColumn(), 1);
        EXPECT_EQ(g.groupTexts().size(), 2);
        // Having no grouping is a state that gets saved too, overwriting the earlier one.
        g.gv->groupBy(-1);
        g.gv->save(key, true, fields);
    }
    Grouped g;
    // Grouping the fresh grid first shows that restore actively clears it. A restore that only
    // applied stored groupings would leave column 0 grouped.
    g.gv->groupBy(0);
    g.gv->restore(key, true, fields);
    EXPECT_EQ(g.gv->groupColumn(), -1);
    Registry::setFileName({});
}

TEST(GridViewGroups, LongListsAreNotGrouped)
{
    // Past the bound the list stays as it was and the caller is told; a paged
    // list loads no more than the bound to find out.
    for (const int rows : {ui::GridView::kMaxGroupedRows + 1, 100000}) {
        QTableView view;
        PagedModel model(rows);
        view.setModel(&model);
        ui::GridView* gv = ui::GridView::of(&view);
        QSignalSpy refused(gv, &ui::GridView::groupingRefused);
        EXPECT_FALSE(gv->groupBy(0));
        EXPECT_EQ(gv->groupColumn(), -1);
        EXPECT_EQ(refused.count(), 1);
        // Loading goes page by page, so it may pass the bound by up to one page of 1000 rows, but
        // must not fetch all 100000.
        EXPECT_LE(model.loaded, ui::GridView::kMaxGroupedRows + 1000);
    }
    // At the bound it groups; a list that grows past it is shown plain again.
    QTableView view;
    PagedModel model(ui::GridView::kMaxGroupedRows);
    view.setModel(&model);
    ui::GridView* gv = ui::GridView::of(&view);
    QSignalSpy refused(gv, &ui::GridView::groupingRefused);
    EXPECT_TRUE(gv->groupBy(0));
    EXPECT_EQ(gv->groupTree()->model()->rowCount(), 7);
    // Raising the total first gives fetchMore ten rows to insert, which takes the loaded count
    // over the bound while the list is grouped.
    model.total += 10;
    model.fetchMore({});
    QCoreApplication::processEvents();
    EXPECT_EQ(gv->groupColumn(), -1);
    EXPECT_EQ(refused.count(), 1);
}

} // namespace
} // namespace kl::test

#include <QAbstractItemDelegate>
#include <QImage>

namespace kl::test {
namespace {

TEST(GridViewPreview, NotesShowUnderEachRowAsPlainText)
{
    Grid g; // "Note" is column 2
    ui::GridView* gv = ui::GridView::of(g.view);
    // The delegate and the row height are noted before the preview is switched on, since both are
    // replaced by it and must be back when it is switched off.
    QAbstractItemDelegate* plain = g.view->itemDelegate();
    const int height = g.view->verticalHeader()->defaultSectionSize();
    // The preview column is given as a function, so it can be worked out when needed and can
    // answer -1 for none.
    gv->setPreviewColumn([] { return 2; });
    EXPECT_EQ(gv->previewText(0), QString()); // off
    gv->setPreview(true);
    EXPECT_NE(g.view->itemDelegate(), plain);
    EXPECT_GT(g.view->verticalHeader()->defaultSectionSize(), height);
    // The line break in "a\nb" becomes a space, so a note reads as a single line.
    EXPECT_EQ(gv->previewText(1), QStringLiteral("a b"));
    // A row past the end of the three-row model gives an empty text instead of failing.
    EXPECT_EQ(gv->previewText(7), QString());
    // Drawn without a fault, rich-text-looking data included.
    g.model.item(2, 2)->setText(QStringLiteral("<img src=\"file:///etc/passwd\">"));
    g.splitter.resize(400, 300);
    // grab() renders the widgets into an image, which makes the delegate paint without a window on
    // screen.
    EXPECT_FALSE(g.splitter.grab().isNull());
    EXPECT_EQ(gv->previewText(2), QStringLiteral("<img src=\"file:///etc/passwd\">"));
    gv->setPreview(false);
    EXPECT_EQ(g.view->itemDelegate(), plain);
    EXPECT_EQ(g.view->verticalHeader()->defaultSectionSize(), height);
    EXPECT_EQ(gv->previewText(1), QString());
    // No preview column: the switch still holds, nothing is drawn.
    gv->setPreviewColumn([] { return -1; });
    gv->setPreview(true);
    EXPECT_TRUE(gv->preview());
    EXPECT_EQ(gv->previewText(1), QString());
}

} // namespace
} // namespace kl::test

namespace kl::test {
namespace {

TEST(GridViewGroups, GroupingRestoredBeforeTheListOpensIsAppliedWhenItDoes)
{
    TempDir dir;
    Registry::setFileName(dir.file(QStringLiteral("reg.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdLater");
    {
        Grouped g;
        // The layout is stored under field names, which are supplied by a function here because
        // this save gets no list of them.
        g.gv->setFieldNames([] { return QStringList{QStringLiteral("NAME"), QStringLiteral("PLACE")}; });
        g.gv->groupBy(1);
        g.gv->save(key);
    }
    QSplitter splitter;
    auto* view = new QTableView(&splitter);
    ui::GridView* gv = ui::GridView::of(view);
    gv->setFieldNames([] { return QStringList{QStringLiteral("NAME"), QStringLiteral("PLACE")}; });
    // The view has no model yet, so the stored grouping cannot be applied and has to be kept until
    // columns exist.
    gv->restore(key);
    EXPECT_EQ(gv->groupColumn(), -1); // no columns yet
    QStandardItemModel model(0, 2);
    model.appendRow({new QStandardItem(QStringLiteral("Ann")), new QStandardItem(QStringLiteral("Riga"))});
    view->setModel(&model);
    // Must come after setModel: it picks up the new model, applies the grouping that was waiting,
    // and follows the model's rows from then on.
    gv->watchModel();
    EXPECT_EQ(gv->groupColumn(), 1);
    // The new model is watched: the groups follow its rows.
    model.appendRow({new QStandardItem(QStringLiteral("Bob")), new QStandardItem(QStringLiteral("Oslo"))});
    // The added row schedules a regroup; once events are processed, Riga and Oslo form two groups.
    QCoreApplication::processEvents();
    EXPECT_EQ(gv->groupTree()->model()->rowCount(), 2);
    Registry::setFileName({});
}

} // namespace
} // namespace kl::test
