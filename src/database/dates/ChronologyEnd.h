#pragma once

namespace kl {

namespace db {
class Connection;
}

// Where the ages of a person's chronology end, as ageAtEventText takes it: a
// death date ends them; without one, the life span (LIFE_TIME in whole
// years); without both, a person not living ends at the burial or cremation
// date, and at the latest after the longest life, so that no one is aged past
// it at a relative's event. A living person's ages do not end.
struct ChronologyEnd {
    int deathDateId = 0;
    int lifeYears = 0;
};
ChronologyEnd chronologyEnd(db::Connection& project, int persId);

} // namespace kl
