#include "database/schema/JetTypes.h"

#include "platform/core/Error.h"

#include <QRegularExpression>

namespace kl {

QString jetTypeToSqlite(const QString& jetType)
{
    QString t = jetType.trimmed().toUpper();
    // A default on a yes/no column is always false here; other defaults are not used.
    static const QRegularExpression defaultClause(QStringLiteral("\\s+DEFAULT\\s+\\S+$"));
    t.remove(defaultClause);
    static const QRegularExpression width(QStringLiteral("\\s*\\(.*\\)$"));
    const QString base = QString(t).remove(width).simplified();

    if (base == QLatin1String("AUTOINCREMENT PRIMARY KEY") || base == QLatin1String("AUTOINCREMENT")
        || base == QLatin1String("COUNTER") || base == QLatin1String("COUNTER PRIMARY KEY"))
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") || base == QLatin1String("LONG")
        || base == QLatin1String("SMALLINT") || base == QLatin1String("SHORT") || base == QLatin1String("BYTE")
        || base == QLatin1String("INTEGER PRIMARY KEY"))
        return base == QLatin1String("INTEGER PRIMARY KEY") ? QStringLiteral("INTEGER PRIMARY KEY") : QStringLiteral("INTEGER");
    if (base == QLatin1String("LOGICAL") || base == QLatin1String("YESNO") || base == QLatin1String("BIT")
        || base == QLatin1String("BOOLEAN"))
        return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    if (base == QLatin1String("TEXT") || base == QLatin1String("MEMO") || base == QLatin1String("VARCHAR")
        || base == QLatin1String("CHAR") || base == QLatin1String("LONGTEXT") || base == QLatin1String("STRING"))
        return QStringLiteral("TEXT");
    if (base == QLatin1String("DATETIME") || base == QLatin1String("DATE") || base == QLatin1String("TIME"))
        return QStringLiteral("TEXT");
    if (base == QLatin1String("SINGLE") || base == QLatin1String("DOUBLE") || base == QLatin1String("FLOAT")
        || base == QLatin1String("REAL"))
        return QStringLiteral("REAL");
    if (base == QLatin1String("DECIMAL") || base == QLatin1String("NUMERIC") || base == QLatin1String("CURRENCY"))
        return QStringLiteral("NUMERIC");
    if (base == QLatin1String("LONGBINARY") || base == QLatin1String("BINARY") || base == QLatin1String("IMAGE")
        || base == QLatin1String("OLEOBJECT") || base == QLatin1String("BLOB"))
        return QStringLiteral("BLOB");
    throw Error(QStringLiteral("Unknown column type: %1").arg(jetType));
}

QString jetColumn(const QString& name, const QString& jetType)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw Error(QStringLiteral("Not a valid column name: %1").arg(name));
    return name + QLatin1Char(' ') + jetTypeToSqlite(jetType);
}

} // namespace kl
