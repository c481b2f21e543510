#include "platform/db/RowStore.h"

#include <gtest/gtest.h>

#include <vector>

using kl::db::RowStore;

namespace {

QVariant cellValue(int row, int column)
{
    return QVariant(static_cast<qint64>(row) * 1000 + column);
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
            QVariant* row = store.appendRow();
            for (int col = 0; col < c.columns; ++col)
                row[col] = cellValue(r, col);
            ids.push_back(r);
        }
        for (int r : c.erase) {
            store.eraseRow(r);
            ids.erase(ids.begin() + r);
        }
        ASSERT_EQ(store.rowCount(), static_cast<int>(ids.size()));
        for (int r = 0; r < store.rowCount(); ++r)
            for (int col = 0; col < c.columns; ++col)
                ASSERT_EQ(store.cell(r, col), cellValue(ids[static_cast<size_t>(r)], col)) << r << "," << col;
        // Rows appended after erasing start out null.
        QVariant* added = store.appendRow();
        for (int col = 0; col < c.columns; ++col)
            EXPECT_FALSE(added[col].isValid());
        store.clear();
        EXPECT_TRUE(store.empty());
    }
}

} // namespace
