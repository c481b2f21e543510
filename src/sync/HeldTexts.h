#pragma once

#include "sync/ReceivedText.h"

#include <QHash>
#include <QVariant>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::sync {

// What each phone holds of the texts of a project's persons (surname, given
// name, middle name, married surname, notes, birth, death), families (notes)
// and places (short name, long name, notes), kept in the project beside the
// records (MOBILE_HELD). A send records what went out; a receive records what
// came back. A received text is read against this, never against the
// desktop's value as it stands, so that taking the same text again changes
// nothing. Only digests are kept, never a text: a note of several lines by
// the digest of each line, so that a line merge finds what the phone held
// from the desktop's lines and the phone's; a text the user erases leaves
// none of its words behind. (Rows of earlier builds may hold a note's text.)
// Places keep what was sent: a phone may hold a place several times, one
// record per person naming it.
// Kinds 4, 5 and 6 name the persons, families and child links a phone made,
// by the phone's own id, with the key the desktop gave them (as the digest
// of their one field). Kind 7 names the child links the phone got from the
// desktop (no texts). A record deleted on the desktop keeps its rows under
// its kind plus kDeletedKind until the phone gets the project again, so that
// a receive tells a phone that changed the record since from one that sends
// it back as it got it. A record deleted here that a phone's changes brought
// back under a new key names that key (as the digest of its one field) under
// its kind plus kCameBackKind, by its old key, for every phone that still
// holds it deleted: their changes then go to that one copy.
enum class HeldKind { Person = 1, Family = 2, Place = 3, PhonePerson = 4, PhoneFamily = 5, PhoneChild = 6, Child = 7 };
inline constexpr int kDeletedKind = 10;
inline constexpr int kCameBackKind = 20;

// A person's five texts, then its birth and death (date and place, as
// lifeEventKey gives them).
inline constexpr int kPersonHeldTexts = 5;
inline constexpr int kPersonHeldFields = 7;
inline constexpr int kFamilyHeldTexts = 1;
inline constexpr int kPlaceHeldTexts = 3;

// Whether field `field` of a record of `kind` is its note.
inline bool isHeldNote(HeldKind kind, int field)
{
    return (kind == HeldKind::Person && field == kPersonHeldTexts - 1) || (kind == HeldKind::Family && field == 0)
        || (kind == HeldKind::Place && field == kPlaceHeldTexts - 1);
}

// A record's texts as the phone holds them.
struct HeldRecord {
    HeldKind kind;
    int id;
    std::vector<HeldText> texts;
};

// A birth or death as the phone holds it: the date's values (`date`: the
// eleven DATES columns from STYLE_ID to DATE_STR; empty: no date) and the
// place's desktop id.
QString lifeEventKey(const std::vector<QVariant>& date, const QVariant& placeId);

class HeldTexts {
public:
    // The rows of `clientNo` in `project` (none when the table is missing).
    static HeldTexts load(db::Connection& project, const QString& clientNo);

    // Text `field` of a record as the phone held it, or nullptr when unknown.
    const HeldText* find(HeldKind kind, int id, int field) const;
    // Every text of a record as the phone held it (nullptr: the phone never
    // got it); `deleted`: of a record since deleted on the desktop.
    const std::vector<HeldText>* record(HeldKind kind, int id, bool deleted = false) const;
    // Whether the phone holds any record of `kind`: a project of an earlier
    // build, or a phone it never sent to, has none.
    bool knows(HeldKind kind) const;
    // The key a record deleted here came back under, or 0.
    int cameBackAs(HeldKind kind, int oldId) const;
    // The phone holds the record deleted as `oldId` as the record `newId`
    // (that came back): its deleted rows read as that record's, unless it
    // already holds that one.
    void adopt(HeldKind kind, int oldId, int newId);
private:
    QHash<std::pair<int, int>, std::vector<HeldText>> rows_;
};

// Whether the desktop's value `desktop` is still what the phone held of it
// (`held`, as HeldTexts keeps it: by digests).
bool desktopAsHeld(const QString& desktop, const HeldText& held);

// Whether a text a phone sent differs from what it held of it (`held`).
bool textChanged(const QString& received, const HeldText& held);

// Whether the desktop changed record `id` (a person, a family or a place)
// since the phone got it, as `held` (that phone's rows) says: a text, a birth
// or death, or a family or child link of it the phone never got. A record the phone
// never got counts as changed.
bool changedSinceHeld(db::Connection& project, const HeldTexts& held, HeldKind kind, int id);

// What `clientNo` holds of text `field` of a record becomes `value` (the
// user kept the value here over the phone's, which the phone still holds),
// so that the phone's next receive finds it unchanged; nothing when the
// project keeps no row of it.
void rememberPhoneValue(db::Connection& project, const QString& clientNo, HeldKind kind, int id, int field,
                        const QString& value);

// Records, for each client, the texts of every person, family and place of
// `project` as a send carries them (unconfirmed: the phone may cut them).
void rememberSent(db::Connection& project, const QStringList& clientNos);

// The phones `project` keeps rows for (their numbers, in order), each with
// how many of the project's persons it holds.
std::vector<std::pair<QString, int>> heldPhones(db::Connection& project);

// Record `oldId` of `kind`, deleted here, came back as `newId`: every phone
// that holds it deleted finds the copy (see kCameBackKind).
void rememberCameBack(db::Connection& project, HeldKind kind, int oldId, int newId);

// Forgets what `clientNo` holds of `project`: its rows go.
void forgetPhone(db::Connection& project, const QString& clientNo);

// Replaces what `clientNo` holds of persons and families by the records it
// sent back (confirmed).
void rememberReceived(db::Connection& project, const QString& clientNo, const std::vector<HeldRecord>& records);

} // namespace kl::sync
