/*
 * Checks a checkable command that switches a view's columns between stretching and fitted widths,
 * running one template body on both a table and a tree. A second view of the same type and model
 * supplies the fitted widths to compare with. The command is triggered in pairs, on then off, from
 * columns that start too narrow and then too wide.
 */
#include "common/ui/TcxGridAutoColumnWidth.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Columns of clearly different content widths.
QStandardItemModel* makeModel(QObject* parent)
{
    // The parent view owns the model, so no test deletes it.
    auto* m = new QStandardItemModel(3, 3, parent);
    m->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Surname"), QStringLiteral("N")});
    const char* rows[3][3] = {{"1", "Ivanov", "a"},
                              {"22", "Konstantinopolsky-Zadunaisky", "b"},
                              {"333", "Li", "a rather long note in the last column"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m->setItem(r, c, new QStandardItem(QString::fromLatin1(rows[r][c])));
    return m;
}

// The widths the view's own fit gives, on a fresh view of the same model.
template <typename View>
std::vector<int> fittedWidths(QAbstractItemModel* model)
{
    // Measuring on a separate view leaves the columns of the view under test untouched.
    View v;
    v.setModel(model);
    v.resize(400, 200);
    v.show();
    std::vector<int> w;
    for (int c = 0; c < model->columnCount(); ++c) {
        v.resizeColumnToContents(c);
        w.push_back(v.columnWidth(c));
    }
    return w;
}

template <typename View>
QHeaderView* headerOf(View& v)
{
    // The branch must be chosen at compile time: QTableView has no header() and QTreeView no
    // horizontalHeader().
    if constexpr (std::is_same_v<View, QTableView>)
        return v.horizontalHeader();
    else
        return v.header();
}

template <typename View>
void checkCommand()
{
    View view;
    auto* model = makeModel(&view);
    view.setModel(model);
    view.resize(400, 200);
    view.show();
    const std::vector<int> fitted = fittedWidths<View>(model);
    QHeaderView* h = headerOf(view);
    // A tree view stretches its last section by default, which would make the last column's width
    // differ from its fitted one.
    h->setStretchLastSection(false);

    TcxGridAutoColumnWidth command(&view);
    EXPECT_EQ(command.text(), QString::fromUtf8("Автоматическая ширина столбцов"));
    EXPECT_TRUE(command.isCheckable());
    EXPECT_FALSE(command.isChecked());

    // Squeezed columns: switching on spreads them, switching off fits them.
    for (int c = 0; c < 3; ++c)
        view.setColumnWidth(c, 7);
    command.trigger();
    EXPECT_TRUE(command.isChecked());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(h->sectionResizeMode(c), QHeaderView::Stretch);
    command.trigger();
    EXPECT_FALSE(command.isChecked());
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(h->sectionResizeMode(c), QHeaderView::Interactive);
        // Switching off leaves 5 pixels more than the contents need: a column fitted at 40 ends at
        // 45, whatever its width was before.
        EXPECT_EQ(view.columnWidth(c), fitted[c] + 5) << c;
    }

    // Wide columns, on and off again: the fitted widths, not the earlier ones.
    for (int c = 0; c < 3; ++c)
        view.setColumnWidth(c, 300);
    command.trigger();
    command.trigger();
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(view.columnWidth(c), fitted[c] + 5) << c;
}

TEST(GridAutoWidthTest, TableView)
{
    checkCommand<QTableView>();
}

TEST(GridAutoWidthTest, TreeView)
{
    checkCommand<QTreeView>();
}

} // namespace
