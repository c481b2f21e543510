#include "editors/DeleteRecords.h"

#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/relations/RelationEditors.h"
#include "database/relations/RelationSql.h"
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
    return runDelete([persEvenId] {
        const auto ev = rel::firstRow(QStringLiteral("SELECT EVEN_TYPE_ID, PERS_ID, PERS_ID2 FROM PERS_EVEN WHERE "
                                                     "PERS_EVEN_ID = ?"),
                                      {{{}, persEvenId}});
        const QList<int> dates = eventDateIds(dmMain->ADOConnection, persEvenId);
        if (!ev.empty()) {
            const int type = ev[0].toInt();
            if (type == 69)
                rel::exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 1, DEAD_DATE_ID = NULL, DEAD_PLACE_ID = NULL WHERE "
                                         "PERS_ID = ?"),
                          {{{}, ev[1]}});
            if (type == 85)
                rel::exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 0 WHERE PERS1_ID = ? AND PERS2_ID = ?"),
                          {{{}, ev[1]}, {{}, ev[2]}});
        }
        for (const char* table : {"PERS_EVEN_HIST", "PERS_EVEN_SOUR", "PERS_EVEN_DOC", "PERS_EVEN_VALUE", "PERS_EVEN_MEM"})
            rel::exec(QStringLiteral("DELETE FROM %1 WHERE PERS_EVEN_ID = ?").arg(QString::fromLatin1(table)),
                      {{{}, persEvenId}});
        // The manual order loses the event wherever it stands, also as the one before another.
        rel::exec(QStringLiteral("DELETE FROM EVEN_SORT WHERE EVEN_ID = ? OR PREV_EVEN_ID = ?"), {{{}, persEvenId}, {{}, persEvenId}});
        rel::exec(QStringLiteral("DELETE FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, persEvenId}});
        deleteUnusedDates(dmMain->ADOConnection, dates);
    });
}

bool DeleteFam(int famId, bool ownTransaction)
{
    Q_UNUSED(ownTransaction);
    return runDelete([famId] {
        const auto fam = rel::firstRow(QStringLiteral("SELECT PERS1_ID, PERS2_ID, DATE_START_ID, DATE_RAZ_ID FROM FAM "
                                                      "WHERE FAM_ID = ?"),
                                       {{{}, famId}});
        if (!fam.empty() && !fam[0].isNull() && !fam[1].isNull()) {
            const auto events = rel::rows(
                QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE PERS_ID = ? AND PERS_ID2 = ? AND "
                               "(EVEN_TYPE_ID IN (83, 84, 85) OR EVEN_TYPE_ID IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE "
                               "WHERE UCASE(GED_CODE) = 'WEDD')) ORDER BY PERS_EVEN_ID"),
                {{{}, fam[0]}, {{}, fam[1]}});
            for (const auto& e : events)
                if (!kl::DeleteEvenPers(e[0].toInt(), false))
                    throw ReportedError(QStringLiteral("An event of the family could not be deleted"));
        }
        for (const char* table : {"FAM_HIST", "FAM_SOUR", "FAM_DOC", "FAV_FAM", "CHILD", "FAM"})
            rel::exec(QStringLiteral("DELETE FROM %1 WHERE FAM_ID = ?").arg(QString::fromLatin1(table)), {{{}, famId}});
        if (!fam.empty())
            deleteUnusedDates(dmMain->ADOConnection, {fam[2].toInt(), fam[3].toInt()});
    });
}

void installFamilyEditors()
{
    static FamilyEditors editors;
    setRelationEditors(&editors);
}

} // namespace kl
