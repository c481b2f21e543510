#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>

namespace kl::test {

// Every row of every table of an open project, one line per row in key
// order, each value with its SQLite type ('' and NULL, 1 and -1 differ), for
// "the save wrote only this" checks on the test's own connection. Columns in
// `skip` (upper case, such as MODIFY_DATE) are left out.
inline std::map<QString, QStringList> tableRows(db::Connection& c, const QStringList& skip = {})
{
    std::map<QString, QStringList> out;
    for (const QString& t : c.tables()) {
        db::Statement st(c, QStringLiteral("SELECT * FROM ") + db::quoteIdent(t) + QStringLiteral(" ORDER BY 1"));
        QStringList& lines = out[t];
        while (st.step()) {
            QStringList parts;
            for (int i = 0; i < st.columnCount(); ++i) {
                if (skip.contains(st.columnName(i).toUpper()))
                    continue;
                QString v;
                switch (st.type(i)) {
                case 5: // SQLITE_NULL
                    v = QStringLiteral("NULL");
                    break;
                case 1:
                    v = QString::number(st.int64(i));
                    break;
                case 2:
                    v = QString::number(st.real(i), 'g', 17) + QStringLiteral("r");
                    break;
                case 4:
                    v = QStringLiteral("blob:") + QString::fromLatin1(QCryptographicHash::hash(st.blob(i), QCryptographicHash::Sha1).toHex());
                    break;
                default:
                    v = QLatin1Char('\'') + st.text(i) + QLatin1Char('\'');
                }
                parts << st.columnName(i) + QLatin1Char('=') + v;
            }
            lines << parts.join(QLatin1Char(' '));
        }
    }
    return out;
}

// The rows that differ between two dumps: "-TABLE row" for a row gone or
// changed, "+TABLE row" for its new form or a new row.
inline QStringList rowChanges(const std::map<QString, QStringList>& before, const std::map<QString, QStringList>& after)
{
    QStringList out;
    auto side = [&out](const std::map<QString, QStringList>& a, const std::map<QString, QStringList>& b, QChar sign) {
        for (const auto& [table, lines] : a) {
            const auto other = b.find(table);
            const QSet<QString> there = other == b.end() ? QSet<QString>() : QSet<QString>(other->second.begin(), other->second.end());
            for (const QString& line : lines)
                if (!there.contains(line))
                    out << sign + table + QLatin1Char(' ') + line;
        }
    };
    side(before, after, QLatin1Char('-'));
    side(after, before, QLatin1Char('+'));
    return out;
}

} // namespace kl::test
