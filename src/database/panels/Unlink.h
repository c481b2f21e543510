#pragma once

#include <QString>

#include <functional>

namespace kl {

class TdmMain;

// The relatives row to unlink from the current person (a row of `dxFamily`).
struct UnlinkRow {
    int roleId = 0;
    int persId = -1;       // -1: a placeholder, which nothing can be unlinked from
    int persParentId = -1; // the person of a parent/partner row, the CHILD_ID of a child/sibling row
    QString persName;
};

enum class UnlinkResult { NotAllowed, Cancelled, Done, Failed };

// Whether a row can be unlinked: parents, adoptive parents, partners,
// brothers and sisters, children; never a placeholder or a grandparent.
bool CanUnlink(const UnlinkRow& row);

// Unlinks a relative from the current person. Every question is asked before
// the first write (`ask` shows a question and returns true on Yes); then all
// statements run in one transaction, which a database error or a family
// delete that fails rolls back whole (the error is reported once). The caller
// refreshes the page after Done.
UnlinkResult UnlinkRelative(TdmMain& dm, int currentPersId, const QString& currentName, const UnlinkRow& row,
                            const std::function<bool(const QString& question)>& ask);

// Unlinks a child from its family on the families page (the CHILD row): asks
// with the child's role word ("son", "adopted daughter", ...), then in one
// transaction deletes the link and takes the family's partners off the
// child's birth or adoption event. The family stays, even without children.
UnlinkResult UnlinkFamChild(TdmMain& dm, int childId, const std::function<bool(const QString& question)>& ask);

} // namespace kl
