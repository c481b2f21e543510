#pragma once

#include <QByteArray>
#include <QString>

namespace kl {

struct NewPlaceCommands;

// What the data module's handlers write into the main window. The main window
// implements it and registers itself; without one the writes go nowhere.
class MainView {
public:
    enum class NavGroup { Pers, Fam, Doc, Even };

    virtual ~MainView() = default;
    // The caption of a navigation group ("Persons (12)").
    virtual void setNavGroupCaption(NavGroup group, const QString& caption) = 0;
    // COLUMN_SET of the selected event tab of the person page; 0 when none.
    virtual int persEvenColumnSet() const = 0;
    // The reward picture of the event tabs (`imgReward`); empty clears it.
    virtual void setRewardImage(const QByteArray& picture) = 0;
    // Reloads a page's list (persons, families) and moves to the record with
    // the key, or stays on the current record when the key is -1.
    virtual void reloadList(NavGroup group, int key)
    {
        Q_UNUSED(group);
        Q_UNUSED(key);
    }

    // --- places page ---
    // The new-place commands as the current place sets them.
    virtual void setNewPlaceCommands(const NewPlaceCommands& commands) { Q_UNUSED(commands); }
    // The place card's picture (`edImagePlace`); empty shows the stock picture.
    virtual void setPlacePicture(const QByteArray& picture) { Q_UNUSED(picture); }
    // The detail map's sink: calls go to the page only while it is ready.
    virtual bool placeMapReady() const { return false; }
    virtual void placeMapCall(const QString& script) { Q_UNUSED(script); }
};

// The caption of a navigation group with its record count: "Persons (12)".
// The name is the group's UI string as it stands ("&&" is one shown ampersand
// on the side bar's buttons).
QString navGroupCaption(const QString& name, int count);

MainView* mainView();
// Registers the main window (nullptr when it goes).
void setMainView(MainView* view);

} // namespace kl
