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
// The model is declared before the view, so the view is destroyed first and never outlives the
// model it shows.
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
    // The file name is static state used by every Registry object made afterwards. The call at the
    // end of the test resets it, or later tests would still point into the deleted temporary
    // directory.
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdTest");
    {
        Grid g(4);
        g.header()->resizeSection(1, 171);
        g.header()->setSectionHidden(2, true);
        // moveSection takes visual positions, so logical column 3 is looked up first. "OLD" ends
        // up in front, which means the stored positions include one that the next grid cannot
        // match.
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
    // "D" took over the logical index of "OLD" but has no stored entry, so it stays visible.
    EXPECT_FALSE(g.header()->isSectionHidden(3));
    EXPECT_EQ(sort.field, QStringLiteral("B"));
    EXPECT_EQ(sort.order, Qt::DescendingOrder);
    EXPECT_FALSE(ui::restoreGridLayout(g.header(), fields, key + QStringLiteral("_none"), &sort));
    Registry::setFileName({});
}

// A stored arrangement that cannot be a user's choice is ignored whole: the
// grid keeps its design instead of showing nothing or columns a mile wide.
TEST(GridLayout, DamagedStoreLeavesTheDesign)
{
    QTemporaryDir dir;
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdDamaged");
    const QStringList fields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    struct Value {
        const char* column;
        const char* name;
        const char* value;
    };
    struct Case {
        const char* what;
        std::vector<Value> values;
        bool sound;
    };
    // The sound row widens A to 120, moves it to position 2 and hides B, while C has nothing
    // stored and still does not spoil the layout. "1x" shows that a leading digit is not enough
    // for a position. One bad value rejects the whole arrangement.
    const Case cases[] = {
        {"a sound layout", {{"A", "Width", "120"}, {"A", "Index", "2"}, {"B", "Visible", "false"}}, true},
        {"a width that is no number", {{"A", "Width", "wide"}}, false},
        {"a negative width", {{"A", "Width", "-5"}}, false},
        {"a width of a million", {{"B", "Width", "1000000"}}, false},
        {"a position that is no number", {{"A", "Index", "1x"}}, false},
        {"a negative position", {{"C", "Index", "-1"}}, false},
        {"two columns at one position", {{"A", "Index", "1"}, {"B", "Index", "1"}}, false},
        {"every column hidden",
         {{"A", "Visible", "false"}, {"B", "Visible", "0"}, {"C", "Visible", "false"}},
         false},
    };
    for (const Case& c : cases) {
        // Values left by the previous row would mix with this one, and a leftover bad width would
        // reject a sound layout.
        Registry().deleteKey(key);
        for (const Value& v : c.values) {
            Registry reg;
            reg.openKey(key + QLatin1Char('\\') + QString::fromLatin1(v.column), true);
            reg.writeString(QString::fromLatin1(v.name), QString::fromLatin1(v.value));
        }
        Grid g(3);
        // 77 stands for the designed width. It differs from the stored 120, so the checks below
        // can tell an untouched column from a restored one.
        g.header()->resizeSection(0, 77);
        EXPECT_EQ(ui::restoreGridLayout(g.header(), fields, key), c.sound) << c.what;
        if (c.sound) {
            EXPECT_EQ(g.header()->sectionSize(0), 120) << c.what;
            EXPECT_EQ(g.header()->visualIndex(0), 2) << c.what;
            EXPECT_TRUE(g.header()->isSectionHidden(1)) << c.what;
            continue;
        }
        // Width, order and visibility are all checked for each rejected row, so a restore that
        // applied some values before meeting the bad one would fail here.
        EXPECT_EQ(g.header()->sectionSize(0), 77) << c.what;
        EXPECT_EQ(g.header()->visualIndex(0), 0) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(g.header()->isSectionHidden(i)) << c.what;
    }
    Registry::setFileName({});
}

// A detail list closes and opens with its record: the stored arrangement
// comes back with the columns each time, the user's changes are followed, and
// a list never opened does not wipe what was stored.
TEST(GridLayout, KeeperFollowsColumnsThatComeAndGo)
{
    QTemporaryDir dir;
    Registry::setFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = QStringLiteral("SOFTWARE\\KL\\fmMain\\grdKept");
    const QStringList fields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    {
        // A separate grid writes the starting arrangement, C 150 wide and A hidden, so the keeper
        // below has something it must neither lose nor overwrite.
        Grid g(3);
        g.header()->resizeSection(2, 150);
        g.header()->setSectionHidden(0, true);
        ui::saveGridLayout(g.header(), fields, key);
    }
    // A model with no columns plays the closed list. Swapping it with the full model makes the
    // header's columns go and come back.
    QStandardItemModel empty(0, 0);
    QStandardItemModel full(2, 3);
    QTableView view;
    view.setModel(&empty);
    // A second call for the same header returns the keeper already there. The lambda holds the
    // field list by reference, so the list must live as long as the keeper may ask for it.
    ui::ColumnLayoutKeeper* keeper = ui::ColumnLayoutKeeper::keep(view.horizontalHeader(), key, [&] { return fields; });
    EXPECT_EQ(ui::ColumnLayoutKeeper::keep(view.horizontalHeader(), key, [&] { return fields; }), keeper);
    keeper->store(); // never showed columns: what is stored stays
    view.setModel(&full);
    // Nothing was called on the keeper since the model changed; it applies the stored layout by
    // itself when columns appear.
    EXPECT_EQ(view.horizontalHeader()->sectionSize(2), 150);
    EXPECT_TRUE(view.horizontalHeader()->isSectionHidden(0));
    // The new width is not stored explicitly before the columns vanish, so the keeper has to
    // remember it itself to bring 90 back below.
    view.horizontalHeader()->resizeSection(1, 90);
    view.setModel(&empty);
    view.setModel(&full);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 90);
    EXPECT_TRUE(view.horizontalHeader()->isSectionHidden(0));
    keeper->store();
    // A fresh grid reads only what store() wrote, so this shows that the changed width of B was
    // saved together with the untouched width of C and the hidden A.
    Grid next(3);
    ASSERT_TRUE(ui::restoreGridLayout(next.header(), fields, key));
    EXPECT_EQ(next.header()->sectionSize(1), 90);
    EXPECT_EQ(next.header()->sectionSize(2), 150);
    EXPECT_TRUE(next.header()->isSectionHidden(0));
    Registry::setFileName({});
}
