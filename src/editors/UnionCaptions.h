#pragma once

#include <QString>

#include <optional>

namespace kl {

// The wedding group's title and its date and place captions for a kind of
// union (item 0 registered marriage, item 1 civil marriage); other items keep
// the captions shown.
struct UnionCaptions {
    QString group;
    QString date;
    QString place;
};
std::optional<UnionCaptions> unionCaptions(int typeIndex);

} // namespace kl
