/*
 * Looks the captions up afresh on each call and keeps nothing; an index other than 0 or 1, such as
 * the -1 of an empty combo box, gives nullopt.
 */
#include "editors/UnionCaptions.h"

#include "common/strings/UIStrings.h"

namespace kl {

std::optional<UnionCaptions> unionCaptions(int typeIndex)
{
    switch (typeIndex) {
    case 0:
        return UnionCaptions{GetUIString(LocRes::sWedding3), GetUIString(LocRes::sRegisterDate), GetUIString(LocRes::sRegisterPlace)};
    case 1:
        return UnionCaptions{GetUIString(LocRes::sCivilMarriage), GetUIString(LocRes::sDate), GetUIString(LocRes::sPlace)};
    default:
        return std::nullopt;
    }
}

} // namespace kl
