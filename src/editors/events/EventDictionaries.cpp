/*
 * Ties a DICT_ID to its row in a fixed table and reads a record's name through that row. A caller
 * gets the row from eventDictionary first and hands it to dictRecordName, which runs one query per
 * call.
 */
#include "editors/events/EventDictionaries.h"

#include "database/relations/RelationSql.h"

#include <iterator>

namespace kl {

namespace {

// The pick kind cannot be worked out from the id: ids 1 to 8 give 6 to 13, but 9 to 11 give 16 to
// 18.
constexpr EventDictionary kDictionaries[] = {
    {1, "REWARD", "REWARD_ID", "REWARD_NAME", 6},
    {2, "DESEASE", "DESEASE_ID", "DESEASE_NAME", 7},
    {3, "BATTLE", "BATTLE_ID", "BATTLE_NAME", 8},
    {4, "CEMETERY", "CEMETERY_ID", "CEMETERY_NAME", 9},
    {5, "SCHOOL", "SCHOOL_ID", "SCHOOL_NAME", 10},
    {6, "SPECIALITY", "SPECIALITY_ID", "SPECIALITY_NAME", 11},
    {7, "COUNTRY", "COUNTRY_ID", "COUNTRY_NAME", 12},
    {8, "CHURCH", "CHURCH_ID", "CHURCH_NAME", 13},
    {9, "ORG", "ORG_ID", "ORG_NAME", 16},
    {10, "MILI_RANK", "MILI_RANK_ID", "MILI_RANK_NAME", 17},
    {11, "CHURCH_RANK", "CHURCH_RANK_ID", "RANK_NAME", 18},
};

} // namespace

std::optional<EventDictionary> eventDictionary(int dictId)
{
    for (const EventDictionary& d : kDictionaries)
        if (d.dictId == dictId)
            return d;
    return std::nullopt;
}

std::optional<QString> dictRecordName(const EventDictionary& dict, int recordId)
{
    // A SQL parameter can stand for a value but not for a table or column, so only the record id
    // is bound.
    const auto r = rel::firstRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                     .arg(QString::fromLatin1(dict.name), QString::fromLatin1(dict.table), QString::fromLatin1(dict.key)),
                                 {{{}, recordId}});
    if (r.empty())
        return std::nullopt;
    return r[0].toString();
}

} // namespace kl
