#include "database/schema/GedcomLines.h"

#include "platform/db/Connection.h"

namespace kl {

void deleteGedcomLines(db::Connection& c, const char* kind, qint64 id)
{
    // A project no open has brought up to date may lack the table: it then
    // keeps no lines either.
    if (!c.tableExists(QString::fromLatin1(kGedcomLinesTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_LINES WHERE REC_KIND = ? AND REC_ID = ?"),
           {{{}, QString::fromLatin1(kind)}, {{}, id}});
}

} // namespace kl
