#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kl {

struct TDateStruct;
class TcxDateEditM;

// A decimal integer with an optional sign, or none (also past 32 bits).
std::optional<int> parseDateInt(QStringView text);

// The month 1..12 a word names without regard to case: English in full or
// abbreviated as GEDCOM writes it, Russian and Ukrainian in the nominative and
// the genitive; 0 for any other word.
int monthOfWord(QStringView word);

// Reads the record's typed text into the record with the given date format
// (0..8): numbers in the format's order with any of the separators ". - /"
// (0 for an unknown day or month), month words, a year alone, "1900-1910",
// the qualifier words (about, before, after, estimated, calculated) and
// "between A and B", "from A to B" in English, GEDCOM's abbreviations,
// Russian and Ukrainian, and a Julian marker. Never fails: unreadable text
// leaves the parts -1 and stays as the display text. Does nothing when the
// typed text is empty. Always returns false.
bool ParseDateText(TDateStruct& rec, int dateFormat);
// The same with the open project's date format.
bool ParseDateText(TDateStruct& rec);

// Year, month and day of the record's first date as small numbers, 0 for a
// part that is unknown or out of range. Parses the typed text first; a record
// whose field shows no text gives 0, 0, 0.
void editTextToDate(TDateStruct& rec, bool fieldHasText, int dateFormat, quint16& year, quint16& month,
                    quint16& day);
// The same for a date field, with the open project's date format.
void EditTextToDate(TcxDateEditM& edit, quint16& year, quint16& month, quint16& day);

} // namespace kl
