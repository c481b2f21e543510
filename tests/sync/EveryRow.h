#pragma once

// Every row of every table of a project, to compare a project before and
// after a run: what a run changed, row by row.

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kl::test {

using Rows = QMap<QString, QString>; // row key -> every column's type and text

// Every row of every table (the sequence table by name, others by rowid),
// but the tables `leaveOut`.
inline QMap<QString, Rows> everyRow(db::Connection& c, const QStringList& leaveOut = {})
{
    QMap<QString, Rows> out;
    QStringList tables;
    db::Statement names(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (names.step())
        if (!leaveOut.contains(names.text(0)))
            tables << names.text(0);
    for (const QString& t : std::as_const(tables)) {
        db::Statement st(c, QStringLiteral("SELECT rowid, * FROM \"%1\"").arg(t));
        Rows& rows = out[t];
        while (st.step()) {
            QStringList values;
            for (int i = 1; i < st.columnCount(); ++i)
                values << QString::number(st.type(i)) + QLatin1Char(':') + st.text(i);
            rows.insert(t == QLatin1String("sqlite_sequence") ? st.text(1) : st.text(0), values.join(QLatin1Char('|')));
        }
    }
    return out;
}

// What differs: "~TABLE:key" a changed row, "-TABLE:key" a row gone,
// "+TABLE" a row added.
inline QStringList differences(const QMap<QString, Rows>& before, const QMap<QString, Rows>& after)
{
    QStringList out;
    QSet<QString> tables(before.keyBegin(), before.keyEnd());
    for (auto it = after.keyBegin(); it != after.keyEnd(); ++it)
        tables.insert(*it);
    for (const QString& t : std::as_const(tables)) {
        const Rows a = before.value(t), b = after.value(t);
        for (auto r = a.cbegin(); r != a.cend(); ++r) {
            if (!b.contains(r.key()))
                out << QStringLiteral("-%1:%2").arg(t, r.key());
            else if (b.value(r.key()) != r.value())
                out << QStringLiteral("~%1:%2").arg(t, r.key());
        }
        for (auto r = b.cbegin(); r != b.cend(); ++r)
            if (!a.contains(r.key()))
                out << QStringLiteral("+%1").arg(t);
    }
    out.sort();
    return out;
}

} // namespace kl::test
