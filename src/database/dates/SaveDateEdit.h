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

// A DATES row as a record (typed text empty), or none when it does not exist.
std::optional<TDateStruct> readDateRecord(db::Connection& connection, int dateId);
std::optional<TDateStruct> ReadDateRecord(int dateId);

} // namespace kl
