#pragma once

#include "sync/HeldTexts.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace kl::db {
class Connection;
}

namespace kl::sync {

// How a record or value came to be in conflict between the desktop and a
// phone (the numbers are MOBILE_CONFLICT.CONFLICT_CASE).
enum class ConflictCase { BothChanged = 0, DeletedOnPhone = 1, DeletedHere = 2 };

// A value changed on both sides since the phone got it, or a record deleted
// on one side and changed on the other. The project keeps the desktop's value
// (a note also the phone's text below a marked line; a record deleted on one
// side stays) until the user chooses, in the list of conflicts.
struct MobileConflict {
    HeldKind kind = HeldKind::Person;
    int id = 0;    // the desktop's key of the person, family or place
    int field = 0; // as HeldTexts numbers a record's texts; -1: the whole record
    QString phone; // the phone's value as shown (a text as the user wrote it)
    ConflictCase what = ConflictCase::BothChanged;
    QString desktop;   // the desktop's value as shown
    QString phoneData; // what keeping the phone's value writes where it is more than `phone` (a birth or death)
    QByteArray left;   // a note: heldDigest of the value the receive left
};

inline MobileConflict mobileConflict(HeldKind kind, int id, int field, const QString& phone)
{
    MobileConflict c;
    c.kind = kind;
    c.id = id;
    c.field = field;
    c.phone = phone;
    return c;
}

// A text changed on both sides: the desktop's value and the phone's as the
// user wrote them (`received` as the wire carries it); a note also keeps
// which value the receive left (`left`: both).
MobileConflict textConflict(HeldKind kind, int id, int field, const QString& desktop, const QString& received,
                            const QString& left);

// A conflict kept in the project, as the list of conflicts shows it.
struct StoredConflict {
    int conflictId = 0;
    QString clientNo;
    MobileConflict c;
    QString record; // the record by kind, key and name
    QString field;  // the field, or the case of a whole record
};

// The record as the list names it ("Person 18 Smith John").
QString conflictRecordName(db::Connection& project, HeldKind kind, int id);
// The field (or, for a whole record, its case) as the list names it.
QString conflictFieldName(HeldKind kind, int field, ConflictCase what);

// A birth or death as the list shows it (the date's text, the place's short
// name), and as PHONE_DATA keeps it: `date` holds the eleven DATES values from
// STYLE_ID to DATE_STR (empty: no date).
QString lifeEventShown(db::Connection& project, const std::vector<QVariant>& date, const QVariant& place);
QString lifeEventData(const std::vector<QVariant>& date, const QVariant& place);

// Keeps the conflicts of a receive from `clientNo`: one row per record and
// field, replacing that phone's earlier one (unchanged rows are not written).
void rememberConflicts(db::Connection& project, const QString& clientNo, const std::vector<MobileConflict>& conflicts);

// The conflicts the project keeps, oldest first (none without the table).
std::vector<StoredConflict> storedConflicts(db::Connection& project);

// Keeps one side of a conflict and takes it from the list, in one
// transaction. `phone`: the phone's value is written (a record the phone
// deleted goes; one deleted here and changed on the phone stays); else the
// desktop's stays (a record deleted here goes again; a note loses the phone's
// text while it is as the receive left it).
void resolveConflict(db::Connection& project, int conflictId, bool phone);

} // namespace kl::sync
