#include "database/schema/FactColumns.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace kl {

bool isFactColumnName(const QString& name)
{
    // Anchored at the very end: "$" alone would let a name end in a line break.
    static const QRegularExpression valid(QRegularExpression::anchoredPattern(QStringLiteral("COL_[0-9]+")));
    return valid.match(name).hasMatch();
}

bool isFactColumn(db::Connection& project, const QString& name)
{
    return isFactColumnName(name) && project.columnExists(QStringLiteral("PERS"), name);
}

} // namespace kl
