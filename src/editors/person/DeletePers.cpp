#include "editors/person/DeletePers.h"

#include "common/report/ShowTrace.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/persons/PersonNameIndex.h"
#include "database/relations/RelationSql.h"
#include "editors/DeleteRecords.h"
#include "editors/person/PersonSupport.h"
#include "platform/core/Error.h"
#include "platform/ui/WaitCursor.h"

namespace kl {

using rel::exec;
using rel::rows;

namespace {

void deleteEvent(int id)
{
    if (!DeleteEvenPers(id, false))
        throw ReportedError(QStringLiteral("An event of the person could not be deleted"));
}

void deleteFamily(int id)
{
    if (!DeleteFam(id, false))
        throw ReportedError(QStringLiteral("A family of the person could not be deleted"));
}

} // namespace

void deletePersonCascade(int persId)
{
    const db::Params id{{{}, persId}};
    const db::Params id2{{{}, persId}, {{}, persId}};
    PersonNameIndex::ofProject().removePerson(persId);
    // The person's own dates and those of its facts, deleted at the end when
    // nothing else names them (its events delete theirs).
    QList<int> dates;
    for (const auto& r : rows(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?1 UNION ALL "
                                             "SELECT DEAD_DATE_ID FROM PERS WHERE PERS_ID = ?1 UNION ALL "
                                             "SELECT DATE_ID FROM PERS_FACT WHERE PERS_ID = ?1 UNION ALL "
                                             "SELECT CAST(PF.VALUE_NUMBER AS INTEGER) FROM PERS_FACT AS PF INNER JOIN "
                                             "FACT_TYPE AS FT ON PF.FACT_TYPE_ID = FT.FACT_TYPE_ID WHERE PF.PERS_ID = ?1 "
                                             "AND UPPER(FT.COLUMN_TYPE) = 'DATE'"),
                              id))
        if (!r[0].isNull())
            dates.append(r[0].toInt());
    exec(QStringLiteral("DELETE FROM PERS WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM PERS_HIST WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM PERS_SOUR WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM PERS_DOC WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM PERS_NAME_SOUR WHERE PERS_NAME_ID IN (SELECT PERS_NAME_ID FROM PERS_NAME WHERE PERS_ID = ?)"), id);
    exec(QStringLiteral("DELETE FROM PERS_NAME WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM TREE_BACK_INFO WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM PERS_AVAT WHERE PERS_ID = ?"), id);

    // Couple events go with either partner, whichever column holds the person.
    for (const auto& r : rows(QStringLiteral("SELECT PERS_EVEN_ID FROM PERS_EVEN WHERE (PERS_ID = ? OR PERS_ID2 = ?) AND "
                                             "(EVEN_TYPE_ID IN (83, 84, 85) OR EVEN_TYPE_ID IN (SELECT EVEN_TYPE_ID FROM EVEN_TYPE "
                                             "WHERE UCASE(GED_CODE) = 'WEDD')) ORDER BY PERS_EVEN_ID"),
                              id2))
        deleteEvent(r[0].toInt());
    for (const auto& r : rows(QStringLiteral("SELECT PERS_EVEN_ID, PERS_ID2 FROM PERS_EVEN WHERE PERS_ID = ? ORDER BY PERS_EVEN_ID"), id)) {
        if (r[1].isNull())
            deleteEvent(r[0].toInt());
        else
            exec(QStringLiteral("UPDATE PERS_EVEN SET PERS_ID = NULL WHERE PERS_EVEN_ID = ?"), {{{}, r[0]}});
    }
    for (const auto& r : rows(QStringLiteral("SELECT PERS_EVEN_ID, PERS_ID FROM PERS_EVEN WHERE PERS_ID2 = ? ORDER BY PERS_EVEN_ID"), id)) {
        if (r[1].isNull())
            deleteEvent(r[0].toInt());
        else
            exec(QStringLiteral("UPDATE PERS_EVEN SET PERS_ID2 = NULL WHERE PERS_EVEN_ID = ?"), {{{}, r[0]}});
    }
    exec(QStringLiteral("DELETE FROM PERS_EVEN_MEM WHERE PERS_ID = ?"), id);
    const QString facts = QStringLiteral("SELECT PERS_FACT_ID FROM PERS_FACT WHERE PERS_ID = ?");
    for (const char* t : {"PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR"})
        exec(QStringLiteral("DELETE FROM %1 WHERE PERS_FACT_ID IN (%2)").arg(QString::fromLatin1(t), facts), id);
    exec(QStringLiteral("DELETE FROM PERS_FACT WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM FAV_PERS WHERE PERS_ID = ?"), id);

    // Families: the childless ones of the person go, in the others the place empties,
    // whichever partner column holds the person.
    for (const auto& r : rows(QStringLiteral("SELECT FAM_ID FROM FAM WHERE (PERS1_ID = ? OR PERS2_ID = ?) AND FAM_ID NOT IN "
                                             "(SELECT FAM_ID FROM CHILD WHERE FAM_ID IS NOT NULL) ORDER BY FAM_ID"),
                              id2))
        deleteFamily(r[0].toInt());
    exec(QStringLiteral("UPDATE FAM SET PERS1_ID = NULL WHERE PERS1_ID = ?"), id);
    exec(QStringLiteral("UPDATE FAM SET PERS2_ID = NULL WHERE PERS2_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM CHILD WHERE PERS_ID = ?"), id);
    exec(QStringLiteral("DELETE FROM CHILD WHERE FAM_ID IN (SELECT FAM_ID FROM FAM WHERE PERS1_ID IS NULL AND PERS2_ID IS NULL)"));
    for (const auto& r : rows(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID IS NULL AND PERS2_ID IS NULL ORDER BY FAM_ID")))
        deleteFamily(r[0].toInt());
    deleteUnusedDates(dmMain->ADOConnection, dates);
}

bool DeletePers(int persId, bool ownTransaction)
{
    Q_UNUSED(ownTransaction); // nested calls run as a savepoint of the caller's transaction
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        deletePersonCascade(persId);
        t.commit();
    } catch (const ReportedError&) {
        return false;
    } catch (const std::exception& e) {
        ShowTrace(e);
        return false;
    }
    person::afterPersonDeleted(persId);
    return true;
}

} // namespace kl
