#pragma once

#include <QObject>

namespace kl {

class FamiliesPage;
class TfmMain;

// The children commands of the families page: create (Tag 1 son, 2
// daughter, 10 and 20 adopted) or pick children of the family's man and
// woman, edit or delete the current child; the menu of the children list.
class FamilyChildCommands : public QObject {
public:
    FamilyChildCommands(TfmMain& main, FamiliesPage& page);

    // The commands in the children list's menu, before its unlink command.
    void build();
    void localize();
    // Enabled by the current family and child and the editors at hand.
    void update();

    void bnFamNewSonRClick(int tag);
    void bnFamSelectSonRClick(int tag);
    void bnFamChildEditClick();
    void bnFamDelChildClick();

private:
    // Children changed: the relations are read afresh, the family and persons
    // lists reload on their current records.
    void afterChildChange(int famId, bool listsChanged);

    TfmMain& main_;
    FamiliesPage& page_;
};

} // namespace kl
