/*
 * Reads a SQLite database's own catalogue and turns its tables, columns and indexes into short
 * text lines that tests can compare. schemaSignature joins the results of userTables,
 * describeColumns and indexes into one sorted list. referenceColumnsWithoutIndex takes the same
 * index lines apart again to find id columns that no index begins with.
 */
#include "support/SchemaProbe.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QSet>

namespace kl::test {

QStringList userTables(db::Connection& db)
{
    QStringList out;
    // The name filter leaves out SQLite's internal tables, such as sqlite_sequence.
    db::Statement st(db, QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
    while (st.step())
        out << st.text(0);
    return out;
}

QStringList describeColumns(db::Connection& db, const QString& table)
{
    const QString createSql =
        db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {{{}, table}})
            .toString()
            .toUpper();
    QStringList out;
    db::Statement st(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
    st.bind(1, table);
    while (st.step()) {
        QString type = st.text(1);
        // pk is 0 outside the primary key, otherwise the column's place in it. A column declared
        // INTEGER NOT NULL DEFAULT 0 is reported as BOOL; other defaults and NOT NULL rules don't
        // show in the text.
        if (st.int64(4) > 0)
            type = createSql.contains(QStringLiteral("AUTOINCREMENT")) ? QStringLiteral("KEY") : QStringLiteral("INTEGER KEY");
        else if (st.int64(2) != 0 && type == QLatin1String("INTEGER") && st.text(3) == QLatin1String("0"))
            type = QStringLiteral("BOOL");
        out << st.text(0) + QLatin1Char(' ') + type;
    }
    return out;
}

QStringList indexes(db::Connection& db)
{
    QStringList out;
    db::Statement st(db, QStringLiteral(
        "SELECT m.tbl_name, m.name FROM sqlite_master m WHERE m.type = 'index' ORDER BY m.tbl_name, m.name"));
    while (st.step()) {
        QStringList cols;
        // The order of columns decides what an index can serve, so it is kept. The index name is
        // used only for this lookup and stays out of the result.
        db::Statement ic(db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        ic.bind(1, st.text(1));
        while (ic.step())
            cols << ic.text(0);
        out << st.text(0) + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return out;
}

QStringList referenceColumnsWithoutIndex(db::Connection& db)
{
    static const QSet<QString> codes = {
        QStringLiteral("TYPE_ID"),     QStringLiteral("KIND_ID"),     QStringLiteral("CATEGORY_ID"),
        QStringLiteral("LEVEL_ID"),    QStringLiteral("STYLE_ID"),    QStringLiteral("ACTION_ID"),
        QStringLiteral("IMAGE_ID"),    QStringLiteral("TREE_TYPE_ID"), QStringLiteral("EVENT_TYPE_ID"),
        QStringLiteral("ROLE_ID"), QStringLiteral("SORT_ID")};
    QSet<QString> leading;
    for (const QString& ix : indexes(db)) {
        const int open = ix.indexOf(QLatin1Char('('));
        // Only the leading column counts, as an index is of little use for finding rows by a later
        // column alone. "CHILD(FAM_ID,PERS_ID)" gives "CHILD.FAM_ID"; removing the bracket matters
        // for an index of one column.
        leading.insert(ix.left(open) + QLatin1Char('.') + ix.mid(open + 1).section(QLatin1Char(','), 0, 0).remove(QLatin1Char(')')));
    }
    QStringList missing;
    for (const QString& table : userTables(db)) {
        db::Statement st(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
        st.bind(1, table);
        while (st.step()) {
            const QString col = st.text(0);
            if (st.int64(2) > 0 || st.text(1) != QLatin1String("INTEGER"))
                continue;
            if (!col.endsWith(QLatin1String("_ID")) && !col.endsWith(QLatin1String("ID2")))
                continue;
            // A listed name excuses the column in every table except PERS_NAME, whose TYPE_ID is
            // checked like a reference.
            const bool coded = codes.contains(col) && !(table == QLatin1String("PERS_NAME") && col == QLatin1String("TYPE_ID"));
            if (coded || table == QLatin1String("DICTS") || (table == QLatin1String("DICT_VAL") && col == QLatin1String("DICT_ID")))
                continue;
            if (!leading.contains(table + QLatin1Char('.') + col))
                missing << table + QLatin1Char('.') + col;
        }
    }
    return missing;
}

QStringList schemaSignature(db::Connection& db)
{
    QStringList out;
    for (const QString& table : userTables(db))
        for (const QString& col : describeColumns(db, table))
            out << table + QLatin1Char('.') + col;
    for (const QString& ix : indexes(db))
        out << QStringLiteral("index ") + ix;
    // Sorting makes the result independent of the order in which tables and columns were created.
    out.sort();
    return out;
}

} // namespace kl::test
