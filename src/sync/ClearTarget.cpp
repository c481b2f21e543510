#include "sync/ImportMobile.h"

#include "platform/db/Connection.h"

namespace kl::sync {

void ClearTargetProject(db::Connection& c, bool full)
{
    const char* const base[] = {
        "DELETE FROM DATES WHERE DATE_ID IN (SELECT BIRTH_DATE_ID AS DATE_ID FROM PERS WHERE BIRTH_DATE_ID IS NOT NULL)",
        "DELETE FROM DATES WHERE DATE_ID IN (SELECT DEAD_DATE_ID AS DATE_ID FROM PERS WHERE DEAD_DATE_ID IS NOT NULL)",
        "DELETE FROM CHILD", "DELETE FROM FAM", "DELETE FROM PERS"};
    for (const char* s : base)
        c.exec(QString::fromLatin1(s));
    if (!full)
        return;
    c.exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID <> 1"));
    c.exec(QStringLiteral("DELETE FROM FAV_FAM WHERE FAV_ID <> 1"));
    c.exec(QStringLiteral("DELETE FROM FAV_PERS WHERE FAV_ID <> 1"));
    // Portraits, chart data and the events' manual order hang on persons and
    // events too: left, they would point at rows that are gone.
    const char* const tables[] = {"PLACE_HIST", "PLACE_NAME", "PLACE_SOUR", "FAM_DOC", "FAM_HIST", "FAM_SOUR",
                                  "PERS_EVEN", "PERS_EVEN_DOC", "PERS_EVEN_HIST", "PERS_EVEN_MEM", "PERS_EVEN_SOUR",
                                  "PERS_EVEN_VALUE", "PERS_FACT", "PERS_FACT_DOC", "PERS_FACT_HIST", "PERS_FACT_SOUR",
                                  "PERS_NAME", "PERS_NAME_SOUR", "PERS_DOC", "PERS_SOUR", "PERS_HIST", "PERS_AVAT",
                                  "TREE_BACK_INFO", "EVEN_SORT"};
    for (const char* t : tables)
        if (c.tableExists(QLatin1String(t)))
            c.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
}

} // namespace kl::sync
