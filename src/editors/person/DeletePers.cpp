/*
 * Wraps the cascade delete of one person in a transaction and turns a standard exception into a
 * false return.
 */
#include "editors/person/DeletePers.h"

#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "database/relations/DeleteCascade.h"
#include "editors/person/PersonSupport.h"
#include "platform/core/Error.h"
#include "platform/ui/WaitCursor.h"

namespace kl {

bool DeletePers(int persId, bool ownTransaction)
{
    Q_UNUSED(ownTransaction); // nested calls run as a savepoint of the caller's transaction
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        deletePersonCascade(dmMain->ADOConnection, persId);
        t.commit();
    } catch (const ReportedError&) {
        return false;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    // Stays outside the try and after the commit, so it runs just for a delete that went through.
    person::afterPersonDeleted(persId);
    return true;
}

} // namespace kl
