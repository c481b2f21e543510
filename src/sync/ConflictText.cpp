#include "sync/ConflictText.h"

#include "common/strings/UIStrings.h"
#include "sync/SyncConflicts.h"

namespace kl::sync {

QString conflictText(db::Connection& project, const std::vector<MobileConflict>& conflicts)
{
    if (conflicts.empty())
        return QString();
    QString out = GetUIString(LocRes::sSyncConflicts);
    for (const MobileConflict& c : conflicts)
        out += QStringLiteral("\r\n") + conflictRecordName(project, c.kind, c.id) + QStringLiteral(": ")
             + conflictFieldName(c.kind, c.field, c.what);
    return out;
}

} // namespace kl::sync
