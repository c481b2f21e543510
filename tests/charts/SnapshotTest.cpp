/*
 * Writes a built chart's node tables to a folder, reads them back into fresh tables and compares
 * the two, so that a reopened chart shows the same cards and families. Both tests keep one order:
 * set tab.Folder, create the folder, build, save, load. The first also fills in-memory tables from
 * the same nodes, to check that a new column keeps the rows held and that a refused load changes
 * nothing.
 */
#include "ChartFixture.h"

#include "charts/engine/NodeSnapshots.h"
#include "platform/core/Error.h"
#include "platform/db/MemTable.h"

#include <QDir>
#include <QFile>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

TEST_F(FamilyChartTest, SnapshotsRoundTripAndRefuseBadFiles)
{
    tab.Folder = tempDir->file(QStringLiteral("snap"));
    QDir().mkpath(tab.Folder);
    build(ids.value(QStringLiteral("R")), 3);
    saveSnapshots(chart->tables(), ctx.cardFields, tab.Folder);
    NodeTables loaded;
    loadSnapshots(loaded, ctx.cardFields, tab.Folder);
    // Stops the test on a mismatch, because the loop uses one index into both lists.
    ASSERT_EQ(loaded.dxPers.size(), chart->tables().dxPers.size());
    for (size_t i = 0; i < loaded.dxPers.size(); ++i) {
        const PersNode& a = chart->tables().dxPers[i];
        const PersNode& b = loaded.dxPers[i];
        EXPECT_EQ(a.PERS_ID, b.PERS_ID);
        EXPECT_EQ(a.X2, b.X2);
        EXPECT_EQ(a.X, b.X);
        EXPECT_EQ(a.FAM_ID, b.FAM_ID);
        EXPECT_EQ(a.PERSON_NAME, b.PERSON_NAME);
        EXPECT_EQ(a.RELATION, b.RELATION);
        EXPECT_EQ(a.AGE, b.AGE);
        EXPECT_EQ(a.F, b.F);
    }
    ASSERT_EQ(loaded.dxFam.size(), chart->tables().dxFam.size());
    EXPECT_EQ(loaded.dxFam.back().PERS2_ID, chart->tables().dxFam.back().PERS2_ID);

    // A column added while rows are held keeps the rows.
    db::MemTable pers;
    // Defined with an empty field list, so that the column F_29 is really new when it is added
    // below.
    definePersTable(pers, {});
    db::MemTable fam, tree;
    defineFamTable(fam);
    defineTreeTable(tree);
    fillNodeTables(chart->tables(), pers, fam, tree);
    // The row count that the added column and each refused load must leave as it is.
    const int rows = pers.storedRowCount();
    AddCardFieldColumns(29, pers);
    EXPECT_EQ(pers.storedRowCount(), rows);
    EXPECT_GE(pers.fieldIndex(QStringLiteral("F_29")), 0);
    EXPECT_EQ(pers.valueAt(0, pers.fieldIndex(QStringLiteral("PERS_ID"))).toInt(), chart->tables().dxPers[0].PERS_ID);

    // Damaged files: truncated, empty, another table's; the table is unchanged.
    const QString good = QDir(tab.Folder).filePath(QStringLiteral("data1.bin"));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"truncated.bin", bytes.left(bytes.size() / 2)},
        {"empty.bin", QByteArray()},
        {"garbage.bin", QByteArray(300, '\x7f')},
    };
    for (const auto& c : cases) {
        const QString path = QDir(tab.Folder).filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        try {
            pers.loadFromFile(path, QStringLiteral("dxPers"));
            // Reached only if the load accepted the damaged file. ADD_FAILURE does not end the
            // test, so the remaining cases still run.
            ADD_FAILURE() << c.name;
        } catch (const Error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(path))) << e.what();
        }
        EXPECT_EQ(pers.storedRowCount(), rows) << c.name;
    }
    try {
        // This file is whole and was written by saveSnapshots, so it must be refused for the table
        // it holds. The message has to name that table, dxFam.
        pers.loadFromFile(QDir(tab.Folder).filePath(QStringLiteral("data2.bin")), QStringLiteral("dxPers"));
        ADD_FAILURE() << "another table's file";
    } catch (const Error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("dxFam"))) << e.what();
    }
    EXPECT_EQ(pers.storedRowCount(), rows);
}

// A reopened chart keeps each card's generation and mark, and its count of
// generations.
TEST_F(FamilyChartTest, SnapshotsKeepGenerationsAndMarks)
{
    tab.Folder = tempDir->file(QStringLiteral("snap"));
    QDir().mkpath(tab.Folder);
    build(nieceMarriesHerUncle(), 2);
    saveSnapshots(chart->tables(), ctx.cardFields, tab.Folder);
    NodeTables loaded;
    loadSnapshots(loaded, ctx.cardFields, tab.Folder);
    ASSERT_EQ(loaded.dxPers.size(), chart->tables().dxPers.size());
    int marked = 0;
    for (size_t i = 0; i < loaded.dxPers.size(); ++i) {
        const PersNode& a = chart->tables().dxPers[i];
        const PersNode& b = loaded.dxPers[i];
        EXPECT_EQ(a.LEVEL, b.LEVEL);
        EXPECT_EQ(a.generation, b.generation);
        EXPECT_EQ(a.offGeneration, b.offGeneration);
        marked += b.offGeneration;
    }
    // Comparing the two sides would also pass if no card were marked, so the number of marks is
    // pinned too.
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(loaded.generationCount(), 3);
}

} // namespace kl::test
