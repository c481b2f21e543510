#pragma once

#include <QHash>
#include <QString>

namespace kl::datasets {
class CalcLookups;
}

namespace kl {

// The values text GetEventValuesText gives every event of the project, read
// in one pass: PERS_EVEN_ID to its text; events without one are left out.
QHash<int, QString> allEventValuesTexts(datasets::CalcLookups& lookups);

} // namespace kl
