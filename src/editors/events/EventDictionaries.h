#pragma once

#include <QString>

#include <optional>

namespace kl {

// The reference lists a "DICT" custom field of an event may point to, by its
// DICT_ID (1 to 11): the table, its key and name columns and the pick-dialog
// kind that lists it. Identifiers come only from this table.
struct EventDictionary {
    int dictId;
    const char* table;
    const char* key;
    const char* name;
    int pickKind;
};

// The list of a DICT_ID; none for an unknown one (the field then has no pick).
std::optional<EventDictionary> eventDictionary(int dictId);
// The name of a record of the list; none when the record does not exist.
std::optional<QString> dictRecordName(const EventDictionary& dict, int recordId);

} // namespace kl
