#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kl {

class DateCache;
class TcxDateEditM;
struct TDateStruct;
namespace db {
class Connection;
}

// The key of a stored date: decimal text or "null" (callers paste it into
// their SQL), and the same key as a number for binding.
struct SavedDateKey {
    QString text = QStringLiteral("null");
    std::optional<int> key;
};

// Stores a date field's record as its DATES row: typed text is parsed and
// stored as typed; a shown date is stored as it is; an empty field deletes the
// row. Inserts, updates and deletes are mirrored in `cache` (when given). Runs
// inside the caller's transaction; errors propagate.
SavedDateKey saveDateRecord(db::Connection& connection, DateCache* cache, TDateStruct& rec, bool fieldHasText,
                            int dateFormat);

// The same for a field of the open project: `idText` gets the key text; the
// key is returned.
std::optional<int> SaveDateEdit(TcxDateEditM& edit, QString& idText);

// Inserts an exact Gregorian row for the calendar date of a date-time and
// returns its key, or -1 (nothing stored) for an invalid date-time.
int insertDateFromDateTime(db::Connection& connection, DateCache* cache, const QDateTime& dateTime);
int InsertDateFromDateTime(const QDateTime& dateTime);

// Deletes a DATES row and its cache node (delete routines of the records that
// own dates use it, so that the cache keeps no row that is gone).
void deleteDateRecord(db::Connection& connection, int dateId);

// Deletes those of the given DATES rows that no row of the project names any
// more (a person's birth or death, a family's marriage or divorce, an event,
// a fact, a document, a church, an event's or fact's date field). A person's
// birth and death share their row with the event that holds them, so the
// delete routines of records call this after removing their rows instead of
// deleting the dates they named.
void deleteUnusedDates(db::Connection& connection, const QList<int>& dateIds);
// The keys of the dates one event names: its own and its date fields'.
QList<int> eventDateIds(db::Connection& connection, int persEvenId);

// A DATES row as a record (typed text empty), or none when it does not exist.
std::optional<TDateStruct> readDateRecord(db::Connection& connection, int dateId);
std::optional<TDateStruct> ReadDateRecord(int dateId);

} // namespace kl
