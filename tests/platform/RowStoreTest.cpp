#include "platform/db/RowStore.h"

#include <QDate>

#include <gtest/gtest.h>

#include <vector>

using kl::db::RowStore;

namespace {

// Cells of every kind the store keeps: integers and doubles in the cell,
// texts, pictures, flags and dates in its pool, and nulls.
QVariant cellValue(int row, int column)
{
    switch ((row + column) % 6) {
    case 0: return QVariant(static_cast<qint64>(row) * 1000 + column);
    case 1: return QVariant(row + column / 10.0);
    case 2: return QVariant(QStringLiteral("text %1/%2").arg(row).arg(column));
    case 3: return QVariant(QByteArray(3, static_cast<char>(row)));
    case 4: return row % 2 ? QVariant(true) : QVariant(QDate(1900, 1 + column % 12, 1));
    default: return QVariant();
    }
}

// Rows spanning many blocks, erased at block edges and in the middle, keep
// every other row's cells in order.
TEST(RowStore, RowsSurviveGrowthAndErasureAcrossBlocks)
{
    struct Case {
        int columns;
        int rows;
        std::vector<int> erase;
    };
    const std::vector<Case> cases = {
        {1, 5000, {0, 4095, 4095, 2000, 4990}},
        {40, 300, {0, 31, 32, 63, 150, 290}},
        {3, 3, {2, 0, 0}},
        {0, 10, {9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        RowStore store;
        store.reset(c.columns);
        std::vector<int> ids;
        for (int r = 0; r < c.rows; ++r) {
            const int row = store.appendRow();
            for (int col = 0; col < c.columns; ++col)
                store.setValue(row, col, cellValue(r, col));
            ids.push_back(r);
        }
        for (int r : c.erase) {
            store.eraseRow(r);
            ids.erase(ids.begin() + r);
        }
        ASSERT_EQ(store.rowCount(), static_cast<int>(ids.size()));
        for (int r = 0; r < store.rowCount(); ++r)
            for (int col = 0; col < c.columns; ++col)
                ASSERT_EQ(store.value(r, col), cellValue(ids[static_cast<size_t>(r)], col)) << r << "," << col;
        // Rows appended after erasing start out null.
        const int added = store.appendRow();
        for (int col = 0; col < c.columns; ++col)
            EXPECT_FALSE(store.value(added, col).isValid());
        store.clear();
        EXPECT_TRUE(store.empty());
    }
}

// Values read back with the type they were stored with; rewriting a cell
// replaces its value and leaves a shared text of other cells alone.
TEST(RowStore, ValuesKeepTheirTypeAndSharedTextsStayShared)
{
    RowStore store;
    store.reset(3);
    const int shared = store.addShared(QVariant(QStringLiteral("Иванов")));
    for (int r = 0; r < 3; ++r) {
        store.appendRow();
        store.setShared(r, 0, shared);
    }
    store.setInteger(0, 1, 42);
    store.setDouble(1, 1, 2.5);
    store.setValue(2, 1, QVariant(7)); // an int, not a 64-bit integer
    EXPECT_EQ(store.value(0, 1).typeId(), QMetaType::LongLong);
    EXPECT_EQ(store.value(1, 1).typeId(), QMetaType::Double);
    EXPECT_EQ(store.value(2, 1).typeId(), QMetaType::Int);
    EXPECT_TRUE(store.isNull(0, 2));
    store.setValue(1, 0, QVariant(QStringLiteral("Петров")));
    for (int i = 0; i < 5; ++i)
        store.setValue(1, 2, QVariant(QStringLiteral("edit %1").arg(i)));
    EXPECT_EQ(store.value(0, 0).toString(), QStringLiteral("Иванов"));
    EXPECT_EQ(store.value(1, 0).toString(), QStringLiteral("Петров"));
    EXPECT_EQ(store.value(2, 0).toString(), QStringLiteral("Иванов"));
    EXPECT_EQ(store.value(1, 2).toString(), QStringLiteral("edit 4"));
    store.setValue(1, 2, QVariant());
    EXPECT_TRUE(store.isNull(1, 2));
}

// Texts read from the database are kept as UTF-8 and come back whole as
// QStrings: empty, non-Latin, longer than a chunk of the text area, and many
// enough to fill several chunks, also after rows were erased.
TEST(RowStore, TextsComeBackWholeAcrossChunks)
{
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("Иванов Пётр"),
        QStringLiteral("Łódź \u00e9t\u00e9 \U0001F333"),
        QString(70000, QLatin1Char('x')),
        QStringLiteral("a"),
        QString(200, QChar(0x0436)),
    };
    RowStore store;
    store.reset(2);
    const int rows = 3000;
    for (int r = 0; r < rows; ++r) {
        const int row = store.appendRow();
        const QByteArray utf8 = texts[static_cast<size_t>(r) % texts.size()].toUtf8();
        store.setText(row, 0, store.addText(utf8.constData(), static_cast<int>(utf8.size())));
        store.setInteger(row, 1, r);
    }
    store.eraseRow(0);
    store.eraseRow(1000);
    ASSERT_EQ(store.rowCount(), rows - 2);
    for (int r = 0; r < store.rowCount(); ++r) {
        const int original = static_cast<int>(store.value(r, 1).toLongLong());
        const QVariant v = store.value(r, 0);
        ASSERT_EQ(v.typeId(), QMetaType::QString) << r;
        ASSERT_EQ(v.toString(), texts[static_cast<size_t>(original) % texts.size()]) << r;
    }
    // A text cell rewritten with another value reads back as that value.
    store.setValue(5, 0, QVariant(QStringLiteral("edited")));
    store.setValue(6, 0, QVariant());
    EXPECT_EQ(store.value(5, 0).toString(), QStringLiteral("edited"));
    EXPECT_TRUE(store.isNull(6, 0));
}

} // namespace
