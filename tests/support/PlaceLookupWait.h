#pragma once
// Waits for a place field's lookup: the field looks a typed text up when its
// typing pause runs out, in the pause timer's own call, so once no pause timer
// runs the lookup has run (or none was due).

#include "common/places/TcxPlaceEditM.h"
#include "support/Wait.h"

#include <QTest>
#include <QTimer>

#include <algorithm>

namespace kl::test {

// True while a place field in `field` (or `field` itself) still waits for the typing pause to end.
inline bool placeLookupPending(const QObject* field)
{
    const QList<QTimer*> timers = field->findChildren<QTimer*>();
    return std::any_of(timers.cbegin(), timers.cend(), [](const QTimer* t) {
        return t->isActive() && t->interval() == TcxPlaceEditM::kLookupDelayMs;
    });
}

// Waits until the typing pause has run out and its lookup has run; false when it never did.
inline bool waitPlaceLookup(const QObject* field)
{
    return QTest::qWaitFor([field] { return !placeLookupPending(field); }, kWaitMs);
}

} // namespace kl::test
