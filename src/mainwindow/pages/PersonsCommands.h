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
    void bnGotoFamClick();
    void bnGraphsPersonClick(int kind);
    void bnReportsPersonClick(int tag);
    void newRelative(const QString& relKind, int persId, int second);
    void linkRelative(const QString& relKind, int persId);
    void tlFamilyActivated(int node);
    void bnNewBrotherClick(int famId, bool sister);
    void bnNewChildClick(int otherParent, bool daughter, bool adopted);
    void bnSetTwinsClick();
    void bnPersAddFavoritClick();
    void pmFamilyPopup();
    void bnFamilyPersClearClick();
    void bnFamilyPersEditClick();
    void bnFamilyPersDelClick();
    void bnSaveAsFamilyClick();

private:
    // The relatives tree's current row.
    UnlinkRow currentRelative() const;

    PersonsPage& persons_;
    TfmMain& main_;
};

} // namespace kl
