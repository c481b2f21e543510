#include "database/schema/GedcomEvents.h"

#include "platform/db/Connection.h"

namespace kl {

void deleteGedcomEvent(db::Connection& c, qint64 persEvenId)
{
    if (!c.tableExists(QString::fromLatin1(kGedcomEventsTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_EVENTS WHERE PERS_EVEN_ID = ?"), {{{}, persEvenId}});
}

} // namespace kl
