#include "database/relations/RelationChecks.h"

#include "common/strings/UIStrings.h"
#include "database/relations/RelationSql.h"
#include "platform/ui/Dialogs.h"

#include <vector>

namespace kl::rel {

namespace {

bool refuse(LocRes message)
{
    ui::messageBox(GetUIString(message), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                   ui::Icon::Warning);
    return false;
}

} // namespace

bool linkAllowed(std::initializer_list<LinkedPerson> persons)
{
    std::vector<int> given;
    for (const LinkedPerson& p : persons) {
        if (p.id <= 0) {
            if (p.required)
                return refuse(LocRes::sWarnLinkNoPerson);
            continue;
        }
        for (int other : given)
            if (other == p.id)
                return refuse(LocRes::sWarnLinkSelf);
        given.push_back(p.id);
    }
    for (int id : given)
        if (!firstInt(QStringLiteral("SELECT PERS_ID FROM PERS WHERE PERS_ID = ?"), {{{}, id}}))
            return refuse(LocRes::sWarnLinkNoPerson);
    return true;
}

} // namespace kl::rel
