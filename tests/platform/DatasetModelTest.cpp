/*
 * Checks two Qt item models that show a dataset's rows in table and tree views, using a query on a
 * scratch SQLite file and tables kept in memory. Once a model is bound to a view, control runs
 * both ways: choosing an index moves the dataset's cursor, and moving the cursor moves the view's
 * current index. The tests act on one side and read the other, cells through the model and fields
 * through the dataset, so both must agree on the row. Filters, reopens, appended rows and edits
 * are checked in the same way.
 */
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "support/TempDir.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::db;

namespace {

class DatasetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.open(dir.file(QStringLiteral("m.db")), Connection::Mode::Create);
        conn.exec(QStringLiteral("CREATE TABLE PERS (PERS_ID INTEGER PRIMARY KEY AUTOINCREMENT, SURN TEXT)"));
        // The table is new, so the keys follow the insertion order: Иванов is 1 and Smith is 4.
        // With the query sorted by PERS_ID, a row number is the key minus 1.
        for (const char* s : {"Иванов", "Петров", "Сидоров", "Smith"})
            conn.exec(QStringLiteral("INSERT INTO PERS (SURN) VALUES (?)"), {{{}, QString::fromUtf8(s)}});
        query.setSql(QStringLiteral("SELECT PERS_ID, SURN FROM PERS\nWHERE (0 = 0)\nORDER BY PERS_ID"));
        query.open();
        query.setDisplayLabel(QStringLiteral("SURN"), QStringLiteral("Фамилия"));
    }

    QString surnameAt(const DatasetModel& model, int row)
    {
        return model.index(row, model.columnOfField(QStringLiteral("SURN"))).data().toString();
    }

    // Members are destroyed in reverse order: first the query, then the connection it points to,
    // then the directory holding the file. Keep this order.
    test::TempDir dir;
    Connection conn;
    Query query{&conn};
};

TEST_F(DatasetModelTest, ViewAndCursorFollowEachOther)
{
    DatasetModel model(&query);
    QTableView view;
    model.bindView(&view);
    view.show();

    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Фамилия"));
    EXPECT_EQ(surnameAt(model, 2), QStringLiteral("Сидоров"));
    EXPECT_EQ(model.index(0, 0).data(DatasetModel::ValueRole).toLongLong(), 1);

    // The user moves the view: the cursor follows, with one notification per move.
    QSignalSpy changes(&query, &Dataset::dataChanged);
    // Column 1 chosen here is the one the check after prior() expects; the cursor calls in between
    // name no column.
    view.setCurrentIndex(model.index(2, 1));
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_EQ(query.fieldByName(QStringLiteral("SURN")).asString(), QStringLiteral("Сидоров"));
    EXPECT_EQ(changes.count(), 1);

    // Code moves the cursor: the view's current row follows.
    ASSERT_TRUE(query.locate(QStringLiteral("SURN"), QStringLiteral("Иванов")));
    EXPECT_EQ(view.currentIndex().row(), 0);
    query.last();
    EXPECT_EQ(view.currentIndex().row(), 3);
    query.prior();
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_EQ(view.currentIndex().column(), 1); // the column the user was in is kept

    // A reopen with fewer rows resets the view and keeps the key when it is still there.
    query.replaceLine(1, QStringLiteral("WHERE PERS_ID >= 3"));
    // The cursor stands on key 3. Keys 3 and 4 remain, so that key moves from row 2 to row 0, and
    // the view has to be compared with recNo().
    query.reopen(QStringLiteral("PERS_ID"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(query.fieldByName(QStringLiteral("PERS_ID")).asInteger(), 3);
    EXPECT_EQ(view.currentIndex().row(), query.recNo());
}

TEST_F(DatasetModelTest, FilteredRowsAreTheOnlyRowsShown)
{
    DatasetModel model(&query);
    QTableView view;
    model.bindView(&view);
    // Only Smith fails this test, so the other three keep rows 0 to 2 and turning the filter off
    // adds row 3 again.
    query.setFilterFn([](const RowRef& r) { return r.field(QStringLiteral("SURN")).asString().endsWith(u"ов"); });
    query.setFiltered(true);
    ASSERT_EQ(model.rowCount(), 3);
    view.setCurrentIndex(model.index(2, 0));
    EXPECT_EQ(query.fieldByName(QStringLiteral("SURN")).asString(), QStringLiteral("Сидоров"));
    query.setFiltered(false);
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(DatasetModelTest, ChosenColumnsAndHiddenFields)
{
    DatasetModel model(&query);
    // An unknown name still takes up a column, with invalid values as its data, so column numbers
    // stay those of the list passed in.
    model.setColumns({QStringLiteral("SURN"), QStringLiteral("NO_SUCH_FIELD")});
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.index(3, 0).data().toString(), QStringLiteral("Smith"));
    EXPECT_FALSE(model.index(3, 1).data().isValid());

    DatasetModel all(&query);
    // An empty list stands for the visible fields: of PERS_ID and SURN one is hidden here, which
    // leaves one column.
    query.fieldDef(query.fieldIndex(QStringLiteral("PERS_ID"))).visible = false;
    all.setColumns({});
    EXPECT_EQ(all.columnCount(), 1);
}

// A relatives tree kept in a memory table: ID and PARENT_ID.
class DatasetTreeModelTest : public ::testing::Test {
protected:
    // Puts Father and Mother under Root and Grandfather under Father. IDs 1 to 5 lie in stored
    // rows 0 to 4, so a stored row is the ID minus 1.
    void SetUp() override
    {
        tree.addField(QStringLiteral("ID"), FieldType::Integer);
        tree.addField(QStringLiteral("PARENT_ID"), FieldType::Integer);
        tree.addField(QStringLiteral("NAME"), FieldType::WideText, 50, QStringLiteral("ФИО"));
        tree.appendRecord({1, QVariant(), QStringLiteral("Root")});
        tree.appendRecord({2, 1, QStringLiteral("Father")});
        tree.appendRecord({3, 1, QStringLiteral("Mother")});
        tree.appendRecord({4, 2, QStringLiteral("Grandfather")});
        tree.appendRecord({5, 99, QStringLiteral("Orphan")}); // parent not in the table: top level
        tree.first();
    }

    MemTable tree;
};

TEST_F(DatasetTreeModelTest, RowsHangUnderTheirParents)
{
    // No key names are passed: the model links ID and PARENT_ID by itself, though neither is among
    // the columns shown.
    DatasetTreeModel model(&tree);
    model.setColumns({QStringLiteral("NAME")});
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("Root"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Orphan"));
    ASSERT_EQ(model.rowCount(root), 2);
    const QModelIndex father = model.index(0, 0, root);
    EXPECT_EQ(father.data().toString(), QStringLiteral("Father"));
    // Comparing indexes rather than texts also checks row, column and internal id, which views
    // rely on when they walk upwards.
    EXPECT_EQ(model.parent(father), root);
    EXPECT_EQ(model.index(0, 0, father).data().toString(), QStringLiteral("Grandfather"));
    EXPECT_EQ(model.rowCount(model.index(1, 0, root)), 0);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ФИО"));
}

TEST_F(DatasetTreeModelTest, CyclesBecomeTopLevelInsteadOfHanging)
{
    // None of these three parent chains ends at a top row. Hung strictly by PARENT_ID, the rows
    // could not be reached from the invalid root index; the walk has to count 5 + 3 = 8.
    tree.appendRecord({6, 7, QStringLiteral("A")});
    tree.appendRecord({7, 6, QStringLiteral("B")});
    tree.appendRecord({8, 8, QStringLiteral("Self")});
    DatasetTreeModel model(&tree);
    model.setColumns({QStringLiteral("NAME")});
    // Every row is reachable exactly once from the top.
    int reached = 0;
    // The lambda calls itself through this variable, which it captures by reference, so it must
    // not outlive the scope.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            ++reached;
            walk(model.index(r, 0, parent));
        }
    };
    walk({});
    EXPECT_EQ(reached, tree.recordCount());
}

TEST_F(DatasetTreeModelTest, CurrentItemAndCursorFollowEachOther)
{
    DatasetTreeModel model(&tree);
    model.setColumns({QStringLiteral("NAME")});
    QTreeView view;
    model.bindView(&view);
    view.expandAll();

    ASSERT_TRUE(tree.locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(view.currentIndex().data().toString(), QStringLiteral("Grandfather"));

    view.setCurrentIndex(model.index(1, 0, model.index(0, 0)));
    EXPECT_EQ(tree.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("Mother"));

    // Rows added later are placed under their parent.
    tree.appendRecord({9, 3, QStringLiteral("Grandmother")});
    // Stored row 2 is Mother, and visibleRowOf() turns it into the visible row that indexOfRow()
    // takes. The index is fetched after the append because a model change can invalidate a plain
    // QModelIndex.
    const QModelIndex mother = model.indexOfRow(tree.visibleRowOf(2));
    ASSERT_EQ(model.rowCount(mother), 1);
    EXPECT_EQ(model.index(0, 0, mother).data().toString(), QStringLiteral("Grandmother"));
}

} // namespace

namespace {

TEST(DatasetModelEditTest, EditableModelsWriteIntoMemoryTablesOnly)
{
    MemTable marks;
    marks.addField(QStringLiteral("OBJ_NAME"), FieldType::WideText, 255);
    marks.addField(QStringLiteral("SELECT"), FieldType::Boolean);
    marks.appendRecord({QStringLiteral("Анна"), false});
    marks.addCalculatedField({QStringLiteral("UPPER"), FieldType::Text, 0, {}, true, true},
                             [](const RowRef& r) { return r.field(QStringLiteral("OBJ_NAME")).asString().toUpper(); });
    DatasetModel model(&marks);
    model.setColumns({QStringLiteral("OBJ_NAME"), QStringLiteral("SELECT"), QStringLiteral("UPPER")});

    // Read-only unless asked for.
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // setData() has to check the setting itself, as code can call it without asking flags() first.
    EXPECT_FALSE(model.setData(model.index(0, 1), true));

    model.setEditable(true);
    QSignalSpy cellChanges(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable); // calculated
    ASSERT_TRUE(model.setData(model.index(0, 1), true));
    EXPECT_TRUE(marks.fieldByName(QStringLiteral("SELECT")).asBoolean());
    EXPECT_EQ(cellChanges.count(), 1);
    // UPPER is computed from OBJ_NAME, so a write to column 0 must show in column 2 with no
    // further step.
    ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("Мария")));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("МАРИЯ"));

    // A dataset read from SQL refuses edits instead of throwing through the view.
    test::TempDir dir;
    Connection conn;
    conn.open(dir.file(QStringLiteral("e.db")), Connection::Mode::Create);
    conn.exec(QStringLiteral("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1)"));
    Query q(&conn);
    q.setSql(QStringLiteral("SELECT A FROM T"));
    q.open();
    DatasetModel sqlModel(&q);
    sqlModel.setEditable(true);
    // The model is editable here, so the refusal is due to the dataset; false is how a view learns
    // that its edit was not taken.
    EXPECT_FALSE(sqlModel.setData(sqlModel.index(0, 0), 5));
    EXPECT_EQ(q.fieldByName(QStringLiteral("A")).asInteger(), 1);
}

} // namespace
