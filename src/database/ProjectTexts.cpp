/*
 * Picks the language for texts shown beside project data and looks those texts up in it, whatever
 * language the interface uses.
 */
#include "database/ProjectTexts.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"

namespace kl {

QString projectLangCode()
{
    // The project's language is read through the master connection, so both connections must be
    // open; otherwise the interface language stands in.
    if (!dmMain || !dmMain->ADOConnection.isOpen() || !dmMain->ADOConnectionM.isOpen())
        return GetLangCode();
    return GetProjectLangCode(dmMain->ADOConnectionM);
}

QString projectUIString(LocRes key)
{
    return GetUIStringIn(key, projectLangCode());
}

QString childBirthName(const QString& childSex)
{
    const QString lang = projectLangCode();
    const QString sex = childSex.trimmed();
    const LocRes whose = sex == QLatin1String("M")   ? sChroneSon
                         : sex == QLatin1String("F") ? sChroneDaughter
                                                     : sChroneChild;
    return GetUIStringIn(sBirth, lang) + QLatin1Char(' ') + GetUIStringIn(whose, lang);
}

} // namespace kl
