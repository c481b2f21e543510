/*
 * Reads an event type's ET_COUNT and turns a missing row, a null or a count below 1 into an empty
 * optional.
 */
#include "database/persons/EventRoleLimit.h"

#include "platform/db/Connection.h"

#include <QVariant>

namespace kl {

std::optional<int> eventRoleLimit(db::Connection& project, int evenTypeId)
{
    const QVariant count =
        project.scalar(QStringLiteral("SELECT ET_COUNT FROM EVEN_TYPE WHERE EVEN_TYPE_ID = ?"), {{QString(), evenTypeId}});
    if (!count.isValid() || count.isNull() || count.toInt() <= 0)
        return std::nullopt;
    return count.toInt();
}

} // namespace kl
