#pragma once

#include "editors/search/ShowSearch.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kl {

namespace db {
class Connection;
}

// The parent age limits (years) of the four parent roles.
struct ParentAgeLimits {
    int fatherMin = 10, fatherMax = 120, motherMin = 10, motherMax = 120;
};

// What a person pick for a role lists: the caption, the sex wanted, the
// persons left out and, for the parent roles, the birth years a parent may
// have (none when the child's birth year is not known as a year or a range).
struct PersonPickFilter {
    QString caption;
    QString sex; // "M", "F" or empty for anybody
    QSet<int> excluded;
    bool ageBox = false;
    std::optional<std::pair<int, int>> birthYears; // lower, upper
    // Whether a candidate's birth year passes the age filter.
    bool yearPasses(const QVariant& y1) const;
};

// The sex a role asks for: "M", "F" or empty for anybody.
QString personRoleSex(db::Connection& project, const TPersParam& param);

// Builds the filter of a person pick for `param.Role` (see TPersParam).
PersonPickFilter buildPersonFilter(db::Connection& project, const TPersParam& param, const ParentAgeLimits& limits);

// Searches of the filters. Each person is visited once, so links that make a
// person its own ancestor end the search instead of running forever.
// Descendants through child links of every kind, the families searched by
// `personSex` ("M" as husband, "F" as wife, otherwise none), each descendant
// added when `wantedSex` is empty or its own sex.
void GetDescendantIDs(db::Connection& project, int persId, const QString& personSex, const QString& wantedSex,
                      QSet<int>& out);
// Ancestors through natural child links.
void GetAncestorIDs(db::Connection& project, int persId, QSet<int>& out);
// Partners of a person searched as a man ("M") or a woman ("F").
void GetPartnerIDs(db::Connection& project, int persId, const QString& sex, QSet<int>& out);
// Persons who already fill the role as often as the event type allows (no
// limit: nobody).
void GetEventRoleExclusions(db::Connection& project, int evenTypeId, int roleId, QSet<int>& out);

} // namespace kl
