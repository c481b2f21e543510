#include "editors/DeleteRecords.h"

#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "database/relations/DeleteCascade.h"
#include "database/relations/RelationEditors.h"
#include "editors/TfmParamFam.h"
#include "platform/core/Error.h"
#include "platform/ui/ModalRunner.h"

namespace kl {

namespace {

struct WaitLevel {
    WaitLevel() { StartWait(); }
    ~WaitLevel() { StopWait(); }
};

// Runs `work` in a transaction level of its own (the outermost one when asked
// for, else a savepoint inside the caller's), so that a failure undoes exactly
// the routine's own part.
template <typename Work>
bool runDelete(Work work)
{
    WaitLevel wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        work();
        t.commit();
        return true;
    } catch (const ReportedError&) {
        return false;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
}

class FamilyEditors : public RelationEditors {
public:
    bool DeleteFam(int famId, bool ownTransaction) override { return kl::DeleteFam(famId, ownTransaction); }
    bool DeleteEvenPers(int id, bool ownTransaction) override { return kl::DeleteEvenPers(id, ownTransaction); }
    std::optional<FamilyParams> askFamilyParams(const QString& husband, const QString& wife) override
    {
        TfmParamFam dialog;
        dialog.prepare(husband, wife);
        if (ui::execModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.store();
    }
};

} // namespace

bool DeleteEvenPers(int persEvenId, bool ownTransaction)
{
    Q_UNUSED(ownTransaction); // the level is a savepoint inside a caller's transaction either way
    return runDelete([persEvenId] { deleteEventCascade(dmMain->ADOConnection, persEvenId); });
}

bool DeleteFam(int famId, bool ownTransaction)
{
    Q_UNUSED(ownTransaction);
    return runDelete([famId] { deleteFamilyCascade(dmMain->ADOConnection, famId); });
}

void installFamilyEditors()
{
    static FamilyEditors editors;
    setRelationEditors(&editors);
}

} // namespace kl
