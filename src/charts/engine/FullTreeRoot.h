#pragma once

#include <QSet>

namespace kl::db {
class Connection;
}

namespace kl::charts {

// The person a full tree of the whole project is drawn around: the lowest
// PERS_ID of the largest group of persons joined by partnership or descent
// (the excluded persons and families left out); 0 when no person remains.
int fullTreeRoot(db::Connection& project, const QSet<int>& excludedPersons, const QSet<int>& excludedFamilies);

} // namespace kl::charts
