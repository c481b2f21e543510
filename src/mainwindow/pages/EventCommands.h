#pragma once

#include <QString>

class QWidget;

namespace kl {

// The event a delete command acts on, with the names its question quotes.
struct EventToDelete {
    int persEvenId = -1;
    int typeId = 0;
    QString typeName;
    int pers1 = -1; // PERS_ID
    int pers2 = -1; // PERS_ID2
    QString name1;  // their display names
    QString name2;
    // The name "Event %s will be removed from %s" quotes for other types.
    QString ownerName;
};

// What a delete changed beyond the event.
struct EventDeleted {
    bool deleted = false;
    bool person = false;   // the persons list must reload
    bool families = false; // the families list must reload
};

// The delete question (a task dialog): a birth offers "Delete person: <name>",
// a marriage "Delete family: <A> - <B>"; true on Yes, `withRecord` the box.
bool askDeleteEvent(const EventToDelete& e, QWidget* parent, bool& withRecord);

// Deletes the event through the host's DeleteEvenPers; then, when asked, the
// born person or the couple's family (only one of exactly that man and
// woman). A failed person or family delete leaves the event deleted.
EventDeleted deleteEvent(const EventToDelete& e, bool withRecord);

} // namespace kl
