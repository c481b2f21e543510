// Column arrangements kept under a Registry key.
#include "platform/settings/Registry.h"
#include "platform/ui/GridLayout.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kl;

namespace {
struct Grid {
    QStandardItemModel model;
    QTableView view;
    explicit Grid(int columns)
        : model(1, columns)
    {
        view.setModel(&model);
    }
    QHeaderView* header() { return view.horizontalHeader(); }
};
} // namespace

TEST(GridLayout, RoundTripAndStoredColumnsTheGridLacks)
{
    QTemporaryDir dir;
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTest");
    {
        Grid g(4);
        g.header()->resizeSection(1, 171);
        g.header()->setSectionHidden(2, true);
        g.header()->moveSection(g.header()->visualIndex(3), 0);
        ui::saveGridLayout(g.header(), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("OLD")},
                           key, {QStringLiteral("B"), Qt::DescendingOrder});
    }
    // The grid of the next start has no "OLD" column but a new "D".
    Grid g(4);
    const QStringList fields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    ui::GridSort sort;
    ASSERT_TRUE(ui::restoreGridLayout(g.header(), fields, key, &sort));
    EXPECT_EQ(g.header()->sectionSize(1), 171);
    EXPECT_TRUE(g.header()->isSectionHidden(2));
    EXPECT_FALSE(g.header()->isSectionHidden(3));
    EXPECT_EQ(sort.field, QStringLiteral("B"));
    EXPECT_EQ(sort.order, Qt::DescendingOrder);
    EXPECT_FALSE(ui::restoreGridLayout(g.header(), fields, key + QStringLiteral("_none"), &sort));
    Registry::setFileName({});
}
