#pragma once

#include "sync/ReceivedText.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::sync {

// What each phone holds of the texts of a project's persons (surname, given
// name, middle name, married surname, notes) and families (notes), in wire
// form, kept in the project beside the records. A send records what went
// out; a receive records what came back. A received text is read against
// this, never against the desktop's value as it stands, so that taking the
// same text again changes nothing.
// Places keep what was sent (short name, long name, notes): a phone may hold
// a place several times, one record per person naming it.
enum class HeldKind { Person = 1, Family = 2, Place = 3 };

inline constexpr int kPersonHeldTexts = 5;
inline constexpr int kFamilyHeldTexts = 1;
inline constexpr int kPlaceHeldTexts = 3;

// A record's texts as the phone holds them, and the desktop's values (wire
// form) they stand for.
struct HeldRecord {
    HeldKind kind;
    int id;
    QStringList texts;
    QStringList desktop;
};

class HeldTexts {
public:
    // The rows of `clientNo` in `project` (none when the table is missing).
    static HeldTexts load(db::Connection& project, const QString& clientNo);

    // Text `field` of a record as the phone held it, or nullptr when unknown.
    const HeldText* find(HeldKind kind, int id, int field) const;
private:
    QHash<std::pair<int, int>, std::vector<HeldText>> rows_;
};

// Records, for each client, the texts of every person, family and place of
// `project` as a send carries them (unconfirmed: the phone may cut them).
void rememberSent(db::Connection& project, const QStringList& clientNos);

// Replaces what `clientNo` holds of persons and families by the records it
// sent back (confirmed).
void rememberReceived(db::Connection& project, const QString& clientNo, const std::vector<HeldRecord>& records);

} // namespace kl::sync
