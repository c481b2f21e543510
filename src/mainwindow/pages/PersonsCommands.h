#pragma once

#include <QString>

class QWidget;

namespace kl {

struct UnlinkRow;
class PersonsPage;
class TfmMain;

// The persons page's record and relatives commands: new, edit and delete of
// the person, charts and reports, new and linked relatives, twins,
// favourites, and the relatives tree's menu.
class PersonsCommands {
public:
    PersonsCommands(PersonsPage& persons, TfmMain& main) : persons_(persons), main_(main) {}

    void bnNewPersonClick();
    void bnEditPersonClick();
    void bnDelPersonClick();
    // The delete question for a person (task dialog with the counts of
    // related families, events and documents under "More"); true on Yes.
    static bool askDeletePerson(int persId, const QString& name, QWidget* parent);
    // Shows the current person's first family (as wife for a woman) on the
    // families page; nothing when the person has none.
    void bnGotoFamClick();
    void bnGraphsPersonClick(int kind);
    // Report of the current person by the menu item's Tag (1 card, 2 ancestors, ...).
    void bnReportsPersonClick(int tag);
    // Relatives: create or pick a father, mother, adoptive parents, partner;
    // create brother, sister, son, daughter (entries carry their Tag).
    void newRelative(const QString& relKind, int persId, int second);
    void linkRelative(const QString& relKind, int persId);
    void tlFamilyActivated(int node);
    void bnNewBrotherClick(int famId, bool sister);
    void bnNewChildClick(int otherParent, bool daughter, bool adopted);
    void bnSetTwinsClick();
    // Adds the person to the favourites or removes all its entries.
    void bnPersAddFavoritClick();
    // The relatives tree's menu: state, unlink, edit and delete of the row.
    void pmFamilyPopup();
    void bnFamilyPersClearClick();
    void bnFamilyPersEditClick();
    void bnFamilyPersDelClick();
    // Writes the relatives tree, every level, to a file chosen in the save dialog.
    void bnSaveAsFamilyClick();

private:
    // The relatives tree's current row.
    UnlinkRow currentRelative() const;

    PersonsPage& persons_;
    TfmMain& main_;
};

} // namespace kl
