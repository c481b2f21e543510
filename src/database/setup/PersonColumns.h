#pragma once

#include <QString>

namespace kl {

namespace db {
class Connection;
}

// A person column of a fact type shown in the persons table: its name is
// built only from the integer key ("COL_" + id), never taken from stored text.
QString personColumnName(int factTypeId);
// The Jet type a fact kind's column gets: TEXT(n) for TEXT, URL and LIST,
// INTEGER for INTEGER, PLACE and DATE, DECIMAL for NUMBER, LOGICAL for BOOL,
// MEMO for MEMO. An unknown kind is refused.
QString personColumnJetType(const QString& kind, int size);

// Adds PERS.COL_<id> with the kind's type, unless PERS has it already; true
// when the column was added.
bool addPersonColumn(db::Connection& project, int factTypeId, const QString& kind);
// Drops PERS.COL_<id> when PERS has it; true when it was dropped.
bool dropPersonColumn(db::Connection& project, int factTypeId);
// Fills PERS.COL_<id> of every person from the person's PERS_FACT value of the
// type (the lowest PERS_FACT_ID when there are two): VALUE_NUMBER for numbers,
// places, dates and yes/no (persons without a value read 0 for BOOL),
// VALUE_MEMO for MEMO, VALUE_TEXT otherwise. One statement.
void fillPersonColumn(db::Connection& project, int factTypeId, const QString& kind);

// Rewrites PERS.DISPLAY_NAME of every person by the project's display-name
// template of the person's sex ("M" men, "F" women, anything else the third
// template), in one transaction (a savepoint inside the caller's). Returns the
// number of persons.
int RegenerateDisplayNames(db::Connection& project);

} // namespace kl
