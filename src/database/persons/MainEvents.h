#pragma once

#include <QtGlobal>

namespace kl {

namespace db {
class Connection;
}

// A person's birth and death are the first record of each kind (the lowest
// PERS_EVEN_ID of type 67 or 69 whose first participant is the person): the
// person row keeps that event's date and place, and the others stay further
// events. The import takes the first of the file's records the same way.

// The person's main event of `type`, or 0 when the person has none.
qint64 mainEventOf(db::Connection& project, qint64 persId, int type);

// Whether `persEvenId` is its person's main event of its type.
bool isMainEvent(db::Connection& project, qint64 persEvenId, int type, qint64 persId);

// The person row's death after a death record was removed: the date and place
// of the death that is now the first, or, with none left, no death at all
// (the person is living again).
void followMainDeath(db::Connection& project, qint64 persId);

// The person row's birth after a birth record was removed: the date and place
// of the birth that is now the first. With none left the row keeps the birth
// it holds, since the person editor keeps a birth of its own there.
void followMainBirth(db::Connection& project, qint64 persId);

} // namespace kl
