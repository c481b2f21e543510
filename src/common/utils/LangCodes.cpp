#include "common/utils/LangCodes.h"

#include "common/MainState.h"
#include "common/strings/Localizer.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

QString GetLangCode(int localeId)
{
    switch (localeId) {
    case 1031:
        return QStringLiteral("DE");
    case 1034:
        return QStringLiteral("ES");
    case 1036:
        return QStringLiteral("FR");
    case 1040:
        return QStringLiteral("IT");
    case 1049:
        return QStringLiteral("RU");
    case 1058:
        return QStringLiteral("UA");
    default:
        return QStringLiteral("EN");
    }
}

QString GetLangCode()
{
    const int id = Localizer::instance().localeId();
    return GetLangCode(id == 0 ? 1033 : id);
}

QString GetProjectLangCode(db::Connection& master, int projectId)
{
    auto statement = master.prepare(QStringLiteral(
        "SELECT P.PROJ_ID, P.LANG_ID, L.LANG_CODE FROM PROJ AS P INNER JOIN LANG AS L "
        "ON P.LANG_ID=L.LANG_ID WHERE P.PROJ_ID = :PROJ_ID"));
    statement->bind(QStringLiteral(":PROJ_ID"), projectId);
    if (!statement->step())
        return QStringLiteral("RU");
    return statement->text(2);
}

} // namespace kl

namespace kl {

QString GetProjectLangCode(db::Connection& master)
{
    return GetProjectLangCode(master, mainState().fProjectID);
}

} // namespace kl
