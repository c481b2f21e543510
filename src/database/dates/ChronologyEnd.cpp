/*
 * Works out where a person's ages stop, from the PERS row first and from the burial or cremation
 * events only if that row settles nothing. A person who is not found gets both fields as 0, the
 * same result as a living person without a death date or life span.
 */
#include "database/dates/ChronologyEnd.h"

#include "database/persons/LivingPersons.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Numbers.h"


namespace kl {

ChronologyEnd chronologyEnd(db::Connection& project, int persId)
{
    ChronologyEnd end;
    db::Statement pers(project, QStringLiteral("SELECT DEAD_DATE_ID, LIFE_TIME, IS_LIFE FROM PERS WHERE PERS_ID = ?"));
    pers.bind(1, persId);
    if (!pers.step())
        return end;
    end.deathDateId = pers.isNull(0) ? 0 : static_cast<int>(pers.int64(0));
    // Whole years, a half to the even one (a span under a year sets no end).
    end.lifeYears = pers.isNull(1) ? 0 : static_cast<int>(text::roundHalfEven(pers.value(1).toDouble()));
    const bool living = !pers.isNull(2) && pers.int64(2) != 0;
    // A recorded death date or life span wins even for someone marked living; a null IS_LIFE
    // counts as not living.
    if (end.deathDateId > 0 || end.lifeYears > 0 || living)
        return end;
    db::Statement burial(project, QStringLiteral("SELECT DATE_ID FROM PERS_EVEN WHERE PERS_ID = ? AND EVEN_TYPE_ID IN (58, 70) "
                                                 "AND DATE_ID > 0 ORDER BY PERS_EVEN_ID"));
    burial.bind(1, persId);
    // The dated event with the lowest key is used, not the earliest date.
    if (burial.step())
        end.deathDateId = static_cast<int>(burial.int64(0));
    else
        end.lifeYears = kLongestLife;
    return end;
}

} // namespace kl
