#pragma once
// Rows of a geocoder's answer as a search window holds them, for tests that
// hand a place panel or page a recorded answer.

#include "common/places/GeocodeSearch.h"

#include <QString>

namespace kl::test {

// An address component of the first result: `name` as both its short and
// long name, of type `type`, ticked for loading unless `load` is false.
inline MestoDetailRow geocodeDetail(int sortNo, const QString& name, const QString& type, bool load = true)
{
    MestoDetailRow d;
    d.MESTO_ID = 1;
    d.SORT_NO = sortNo;
    d.SHORT_NAME = name;
    d.LONG_NAME = name;
    d.TYPE = type;
    d.IS_LOAD = load;
    return d;
}

} // namespace kl::test
