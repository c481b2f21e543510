// A person's delete on a real tree: only the rows that hang on the person and
// the families the person was in change; families of other persons kept
// without partners (children of unknown parents) stay with their children.
#include "RelationTestBase.h"

#include "editors/person/DeletePers.h"
#include "platform/db/Statement.h"
#include "support/ExampleTree.h"
#include "support/ProjectFixture.h"
#include "support/SchemaProbe.h"

#include <map>
#include <set>
#include <vector>

namespace kl::test {

namespace {

struct Table {
    QStringList columns;
    std::map<qint64, std::vector<QVariant>> rows; // by rowid (the key)
};
using Snapshot = std::map<QString, Table>;

// The table a reference column names (empty for none); dates are followed the
// other way round (a row names its date).
QString parentTable(const QString& table, const QString& column)
{
    static const std::map<QString, QString> kParents = {
        {QStringLiteral("PERS_ID"), QStringLiteral("PERS")},       {QStringLiteral("PERS_ID2"), QStringLiteral("PERS")},
        {QStringLiteral("PERS1_ID"), QStringLiteral("PERS")},      {QStringLiteral("PERS2_ID"), QStringLiteral("PERS")},
        {QStringLiteral("FAM_ID"), QStringLiteral("FAM")},         {QStringLiteral("PERS_EVEN_ID"), QStringLiteral("PERS_EVEN")},
        {QStringLiteral("PERS_NAME_ID"), QStringLiteral("PERS_NAME")}, {QStringLiteral("PERS_FACT_ID"), QStringLiteral("PERS_FACT")},
    };
    if (table == QLatin1String("EVEN_SORT") && (column == QLatin1String("EVEN_ID") || column == QLatin1String("PREV_EVEN_ID")))
        return QStringLiteral("PERS_EVEN");
    const auto it = kParents.find(column);
    return it == kParents.end() || it->second == table ? QString() : it->second;
}

// A fact of a date type keeps its date's key in VALUE_NUMBER.
bool isDateColumn(const QString& table, const QString& column)
{
    return (column.endsWith(QLatin1String("_ID")) && column.contains(QLatin1String("DATE")))
        || (table == QLatin1String("PERS_FACT") && column == QLatin1String("VALUE_NUMBER"));
}

class DeletePersTreeTest : public RelationTest {
public:
    bool importTree()
    {
        const QString ged = exampleTreeGedcom();
        if (ged.isEmpty()) {
            ADD_FAILURE() << kNoExampleTree;
            return false;
        }
        const QString folder = tempDir->path() + QStringLiteral("/tree");
        QDir().mkpath(folder);
        const gedcom::ImportOptions o = exampleTreeImport(ged, makeMaster(folder), binDir(), folder);
        const gedcom::ImportResult r = gedcom::runGedcomImport(o);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        if (r.ok)
            TdmMain::connectTo(dm->ADOConnection, o.details.file);
        return r.ok;
    }

    Snapshot snapshot()
    {
        Snapshot s;
        for (const QString& t : userTables(conn())) {
            db::Statement st(conn(), QStringLiteral("SELECT rowid, * FROM %1").arg(db::quoteIdent(t)));
            Table& table = s[t];
            for (int i = 1; i < st.columnCount(); ++i)
                table.columns << st.columnName(i).toUpper();
            while (st.step()) {
                std::vector<QVariant> row;
                for (int i = 1; i < st.columnCount(); ++i)
                    row.push_back(st.value(i));
                table.rows[st.int64(0)] = std::move(row);
            }
        }
        return s;
    }

    // The rows of `before` that may change when person `p` goes: rows that
    // name the person, a family it was in, or such a row (events, names,
    // facts and what hangs on them), and the dates those rows name.
    static std::map<QString, std::set<qint64>> mayChange(const Snapshot& before, qint64 p)
    {
        std::map<QString, std::set<qint64>> allowed;
        allowed[QStringLiteral("PERS")].insert(p);
        for (const auto& [key, row] : before.at(QStringLiteral("CHILD")).rows) {
            const auto& cols = before.at(QStringLiteral("CHILD")).columns;
            if (row[cols.indexOf(QStringLiteral("PERS_ID"))].toLongLong() == p)
                allowed[QStringLiteral("FAM")].insert(row[cols.indexOf(QStringLiteral("FAM_ID"))].toLongLong());
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [name, table] : before)
                for (const auto& [key, row] : table.rows) {
                    if (allowed[name].count(key))
                        continue;
                    for (int i = 0; i < table.columns.size(); ++i) {
                        const QString parent = parentTable(name, table.columns[i]);
                        if (!parent.isEmpty() && !row[i].isNull() && allowed[parent].count(row[i].toLongLong())) {
                            allowed[name].insert(key);
                            grew = true;
                            break;
                        }
                    }
                }
        }
        // What is kept from the imported file names its record by kind and key.
        for (const QString& kept : {QStringLiteral("GEDCOM_LINES"), QStringLiteral("GEDCOM_TIES"), QStringLiteral("GEDCOM_NOTE_LINKS")})
            if (const auto held = before.find(kept); held != before.end()) {
                const auto& cols = held->second.columns;
                for (const auto& [key, row] : held->second.rows) {
                    const QString kind = row[cols.indexOf(QStringLiteral("REC_KIND"))].toString();
                    const qint64 rec = row[cols.indexOf(QStringLiteral("REC_ID"))].toLongLong();
                    if ((kind == QLatin1String("INDI") && allowed[QStringLiteral("PERS")].count(rec))
                        || (kind == QLatin1String("FAM") && allowed[QStringLiteral("FAM")].count(rec)))
                        allowed[kept].insert(key);
                }
            }
        for (const auto& [name, table] : before)
            for (const auto& [key, row] : table.rows)
                if (name != QLatin1String("DATES") && allowed[name].count(key))
                    for (int i = 0; i < table.columns.size(); ++i)
                        if (isDateColumn(name, table.columns[i]) && !row[i].isNull())
                            allowed[QStringLiteral("DATES")].insert(row[i].toLongLong());
        return allowed;
    }

    // Deletes `p` and checks every table against the snapshot taken before.
    void deleteAndCompare(qint64 p)
    {
        const Snapshot before = snapshot();
        auto allowed = mayChange(before, p);
        ASSERT_TRUE(DeletePers(static_cast<int>(p), true));
        const Snapshot after = snapshot();
        for (const auto& [name, table] : before) {
            SCOPED_TRACE(name.toStdString());
            const Table& now = after.at(name);
            for (const auto& [key, row] : now.rows)
                EXPECT_TRUE(table.rows.count(key)) << "row added: " << key;
            for (const auto& [key, row] : table.rows) {
                const auto it = now.rows.find(key);
                if (it == now.rows.end() || it->second != row) {
                    EXPECT_TRUE(allowed[name].count(key)) << (it == now.rows.end() ? "row deleted: " : "row changed: ") << key;
                }
            }
        }
        // No child link of another person goes, so no family with another
        // child goes; a kept family changes only where it named the person.
        const Table& childBefore = before.at(QStringLiteral("CHILD"));
        const int childPers = childBefore.columns.indexOf(QStringLiteral("PERS_ID"));
        const int childFam = childBefore.columns.indexOf(QStringLiteral("FAM_ID"));
        std::set<qint64> famsWithOthers;
        for (const auto& [key, row] : childBefore.rows)
            if (row[childPers].toLongLong() != p) {
                EXPECT_EQ(after.at(QStringLiteral("CHILD")).rows.count(key), 1u) << "child link " << key;
                famsWithOthers.insert(row[childFam].toLongLong());
            }
        const Table& famBefore = before.at(QStringLiteral("FAM"));
        for (const auto& [key, row] : famBefore.rows) {
            const auto it = after.at(QStringLiteral("FAM")).rows.find(key);
            if (famsWithOthers.count(key)) {
                ASSERT_TRUE(it != after.at(QStringLiteral("FAM")).rows.end()) << "family with children " << key;
            }
            if (it == after.at(QStringLiteral("FAM")).rows.end())
                continue;
            for (int i = 0; i < famBefore.columns.size(); ++i) {
                if (it->second[i] != row[i]) {
                    EXPECT_TRUE(row[i].toLongLong() == p && it->second[i].isNull())
                        << "family " << key << " " << famBefore.columns[i].toStdString();
                }
            }
        }
    }

    QVariant one(const QString& sql) { return scalar(sql); }
};

} // namespace

TEST_F(DeletePersTreeTest, OnlyThePersonsOwnRowsAndFamiliesChange)
{
    ASSERT_TRUE(importTree());
    ASSERT_GT(count(QStringLiteral("PERS")), 1000);
    // Families kept on purpose without partners: children of unknown parents,
    // with a marriage date, none of them related to the persons deleted below.
    QList<int> strays;
    for (const auto& r : rows(QStringLiteral("SELECT PERS_ID FROM PERS ORDER BY PERS_ID DESC LIMIT 8")))
        strays << r[0].toInt();
    QList<int> orphanFamilies;
    for (int i = 0; i < strays.size(); i += 2) {
        const int fam = addFamily(QVariant(), QVariant());
        exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ? WHERE FAM_ID = ?"), {{{}, addDate(1800 + i)}, {{}, fam}});
        addChild(fam, strays[i]);
        addChild(fam, strays[i + 1]);
        orphanFamilies << fam;
    }

    // A child of both parents, with brothers or sisters, and a parent in a
    // family of his or her own.
    const QVariant child = one(QStringLiteral(
        "SELECT C.PERS_ID FROM CHILD AS C INNER JOIN FAM AS F ON F.FAM_ID = C.FAM_ID WHERE F.PERS1_ID IS NOT NULL "
        "AND F.PERS2_ID IS NOT NULL AND (SELECT COUNT(*) FROM CHILD AS S WHERE S.FAM_ID = C.FAM_ID) > 1 AND EXISTS "
        "(SELECT 1 FROM FAM AS O INNER JOIN CHILD AS K ON K.FAM_ID = O.FAM_ID WHERE O.PERS1_ID = C.PERS_ID OR O.PERS2_ID = C.PERS_ID) "
        "AND C.PERS_ID NOT IN (SELECT PERS_ID FROM CHILD WHERE FAM_ID IN (SELECT FAM_ID FROM FAM WHERE PERS1_ID IS NULL "
        "AND PERS2_ID IS NULL)) ORDER BY C.PERS_ID LIMIT 1"));
    ASSERT_FALSE(child.isNull());
    const QVariant ownFamily = one(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = %1 OR PERS2_ID = %1 ORDER BY FAM_ID LIMIT 1")
                                       .arg(child.toInt()));
    {
        SCOPED_TRACE("child and parent");
        deleteAndCompare(child.toLongLong());
    }
    {
        SCOPED_TRACE("the same person again");
        const Snapshot before = snapshot();
        ASSERT_TRUE(DeletePers(child.toInt(), true));
        const Snapshot after = snapshot();
        for (const auto& [name, table] : before)
            EXPECT_TRUE(table.rows == after.at(name).rows) << name.toStdString();
    }
    // The family with children stays with its children (the other parent
    // kept or not).
    if (!ownFamily.isNull()) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID = ?"), {{{}, ownFamily}}).toInt(), 1);
        EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ?"), {{{}, ownFamily}}).toInt(), 0);
    }

    // The last partner of a family with children: the family stays without
    // partners, with its children.
    const int single = person(QStringLiteral("Single"), QStringLiteral("F"));
    const int half = addFamily(QVariant(), single);
    addChild(half, person(QStringLiteral("Kid"), QStringLiteral("M")));
    {
        SCOPED_TRACE("last partner");
        deleteAndCompare(single);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ?"), {{{}, half}}).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT PERS2_ID FROM FAM WHERE FAM_ID = ?"), {{{}, half}}).isNull());

    // The only child of a family without partners: that family, left with
    // neither partner nor child, goes.
    const int only = person(QStringLiteral("Only"), QStringLiteral("M"));
    const int emptied = addFamily(QVariant(), QVariant());
    addChild(emptied, only);
    {
        SCOPED_TRACE("only child");
        deleteAndCompare(only);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FAM WHERE FAM_ID = ?"), {{{}, emptied}}).toInt(), 0);

    for (const int fam : orphanFamilies) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHILD WHERE FAM_ID = ?"), {{{}, fam}}).toInt(), 2) << fam;
        EXPECT_FALSE(scalar(QStringLiteral("SELECT DATE_START_ID FROM FAM WHERE FAM_ID = ?"), {{{}, fam}}).isNull()) << fam;
    }
}

} // namespace kl::test
