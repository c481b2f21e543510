#pragma once

#include <QString>

#include <optional>

namespace kl {

// What the family parameters dialog hands back after OK: the kind of union
// (item 0 registered marriage, item 1 civil marriage), the divorced mark and
// the keys of the dates and places it stored (none for an empty field).
struct FamilyParams {
    int typeIndex = 0;
    bool divorced = false;
    std::optional<int> dateReg;
    std::optional<int> placeReg;
    std::optional<int> dateRaz;
    std::optional<int> placeRaz;
};

// The editors the relationship operations need: deleting a family or an event
// (with their dependent rows) and asking the family parameters. The editors
// library implements it and the program registers it at start; tests register
// the real one too.
class RelationEditors {
public:
    virtual ~RelationEditors() = default;
    // Both run inside the caller's transaction unless asked for their own; a
    // database error is shown to the user, the routine's own work is undone
    // and false comes back.
    virtual bool DeleteFam(int famId, bool ownTransaction) = 0;
    virtual bool DeleteEvenPers(int persEvenId, bool ownTransaction) = 0;
    // Shows the family parameters dialog with the partners' names; after OK
    // stores its dates and places and returns them; std::nullopt otherwise.
    virtual std::optional<FamilyParams> askFamilyParams(const QString& husbandName, const QString& wifeName) = 0;
};

// The registered editors; throws kl::Error when none are registered.
RelationEditors& relationEditors();
void setRelationEditors(RelationEditors* editors);

} // namespace kl
