/*
 * Keeps the birth and death columns of a PERS row in step with the person's first event of that
 * type. Both follow functions look up that event with mainEventOf and copy its date and place, so
 * they have to run after the change to PERS_EVEN.
 */
#include "database/persons/MainEvents.h"

#include "platform/db/Connection.h"

#include <QVariant>

namespace kl {

qint64 mainEventOf(db::Connection& project, qint64 persId, int type)
{
    // MIN over no rows gives null, which reads as 0; events 40 and 52 give 40.
    return project
        .scalar(QStringLiteral("SELECT MIN(PERS_EVEN_ID) FROM PERS_EVEN WHERE PERS_ID = ? AND EVEN_TYPE_ID = ?"),
                {{{}, persId}, {{}, type}})
        .toLongLong();
}

bool isMainEvent(db::Connection& project, qint64 persEvenId, int type, qint64 persId)
{
    // Without the first test an id of 0 would match the 0 that stands for no event.
    return persEvenId > 0 && mainEventOf(project, persId, type) == persEvenId;
}

void followMainDeath(db::Connection& project, qint64 persId)
{
    const qint64 first = mainEventOf(project, persId, 69);
    if (first <= 0) {
        project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 1, DEAD_DATE_ID = NULL, DEAD_PLACE_ID = NULL WHERE PERS_ID = ?"),
                     {{{}, persId}});
        return;
    }
    // The numbered ?1 lets one bound event id serve both subqueries.
    project.exec(QStringLiteral("UPDATE PERS SET IS_LIFE = 0, DEAD_DATE_ID = (SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID "
                                "= ?1), DEAD_PLACE_ID = (SELECT PLACE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?1) WHERE PERS_ID = ?2"),
                 {{{}, first}, {{}, persId}});
}

void followMainBirth(db::Connection& project, qint64 persId)
{
    const qint64 first = mainEventOf(project, persId, 67);
    if (first <= 0)
        return;
    project.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = (SELECT DATE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?1), "
                                "BIRTH_PLACE_ID = (SELECT PLACE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?1) WHERE PERS_ID = ?2"),
                 {{{}, first}, {{}, persId}});
}

} // namespace kl
