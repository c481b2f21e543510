#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace kl {

class TdmMain;

// One node of the current person's relatives tree (the rows of `dxFamily`).
struct RelativeNode {
    int ID = 0;
    int PARENT_ID = -1;
    int ROLE_ID = 0;
    QString ROLE_NAME;
    QString PERS_NAME;
    int PERS_ID = -1;        // -1: a relative not recorded, or the group node
    int BIRTH_DATE_ID = -1;
    int PERS_PARENT_ID = -1; // the person whose parent/partner this is, or the CHILD_ID
    int BIRTH_PLACE_ID = -1;
    QVariant IS_LIFE;
    QString NOTES;
};

// One run-time menu entry of the new-relative commands: its name
// ("bnNewBrotherRibbon7"), caption and the value its command reads.
struct NewRelativeEntry {
    QString name;
    QString caption;
    int tag = 0;
};

// The state of the new-relative commands that goes with a relatives tree.
struct RelativeCommands {
    bool fatherMissing = true, motherMissing = true;
    bool adopFatherMissing = true, adopMotherMissing = true;
    bool twinsEnabled = false;
    // Entries of bnNewBrotherMore and bnNewSisterMore (one per natural family).
    std::vector<NewRelativeEntry> brothers, sisters;
    // A person of known sex: partner and child commands usable.
    bool knownSex = false;
    QString newPartnerCaption, linkPartnerCaption;
    // True once a partner node exists: the child sub-menus replace the plain buttons.
    bool childSubMenus = false;
    std::vector<NewRelativeEntry> sons, daughters, adoptedSons, adoptedDaughters;
};

struct RelativesTree {
    std::vector<RelativeNode> nodes;
    RelativeCommands commands;
};

// Builds the relatives tree of a person (`sex` as stored) from the relationship
// rows of `qryPersAll`, read for the person's own families only: parents with grandparents and
// great-grandparents, adoptive parents and theirs, brothers and sisters of
// every kind, partners with their children, "[Create …]" rows for missing
// parents and partners; and the new-relative menu entries. No picture is read.
RelativesTree BuildRelativesTree(TdmMain& dm, int persId, const QString& sex);

// Writes the nodes into `dxFamily` (emptied first).
void FillDxFamily(TdmMain& dm, const std::vector<RelativeNode>& nodes);

} // namespace kl
