// "Save as" of the trees: every level is written, parents before their rows.
#include "mainwindow/pages/TreeExport.h"
#include "platform/ui/GridView.h"

#include <QFile>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kl;

// Three levels under the first root and a second root after them: a walk level by level would put
// Анна before Иван, and the expected lines would not match.
TEST(TreeExport, WritesEveryLevelDepthFirst)
{
    QStandardItemModel m(0, 2);
    m.setHeaderData(0, Qt::Horizontal, QStringLiteral("Name"));
    m.setHeaderData(1, Qt::Horizontal, QStringLiteral("Born"));
    auto* father = new QStandardItem(QStringLiteral("Пётр"));
    // The model takes ownership of the items; the pointers are kept only to hang children on the
    // first column.
    m.appendRow({father, new QStandardItem(QStringLiteral("1870"))});
    auto* son = new QStandardItem(QStringLiteral("Иван"));
    father->appendRow({son, new QStandardItem(QStringLiteral("1900"))});
    son->appendRow({new QStandardItem(QStringLiteral("=SUM(A1)")), new QStandardItem(QStringLiteral("1930"))});
    m.appendRow({new QStandardItem(QStringLiteral("Анна")), new QStandardItem(QStringLiteral("1875"))});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.csv"));
    exportTreeModel(&m, QStringLiteral("csv"), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The byte order mark is removed so that it does not stick to the first field, and the empty
    // part after a final line break is dropped.
    const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header line and four rows.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Пётр")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Иван")));
    // A text a spreadsheet would run is written as text.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("'=SUM(A1)"))) << lines[3].toStdString();
    // The second root follows only after the whole branch of the first.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Анна")));
}

// The file holds the columns the tree shows, in its order: a hidden column
// (a key the tree keeps for itself) stays out.
TEST(TreeExport, WritesTheColumnsTheTreeShows)
{
    QStandardItemModel m(0, 3);
    m.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("PERS_ID"), QStringLiteral("Born")});
    auto* father = new QStandardItem(QStringLiteral("Пётр"));
    m.appendRow({father, new QStandardItem(QStringLiteral("17")), new QStandardItem(QStringLiteral("1870"))});
    father->appendRow({new QStandardItem(QStringLiteral("Иван")), new QStandardItem(QStringLiteral("18")),
                       new QStandardItem(QStringLiteral("1900"))});
    QTreeView view;
    view.setModel(&m);
    view.setColumnHidden(1, true);
    // moveSection takes visual positions: the order 0, 1, 2 becomes 2, 0, 1, and without the
    // hidden 1 the tree shows 2, 0.
    view.header()->moveSection(2, 0);
    EXPECT_EQ(shownColumns(&view, 3), (QList<int>{2, 0}));
    // Without a view there is nothing to hide or reorder, so the columns come in model order.
    EXPECT_EQ(shownColumns(nullptr, 3), (QList<int>{0, 1, 2}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.txt"));
    exportTreeModel(&m, QStringLiteral("txt"), path, &view);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Header and rows follow the same column list, so the PERS_ID values 17 and 18 are missing
    // along with their caption.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Born\tName"), QStringLiteral("1870\tПётр"), QStringLiteral("1900\tИван")}));
}
