#pragma once

#include "exchange/copy/CopyRows.h"

#include <QSet>
#include <QString>
#include <QVariant>

namespace kl::copy {

// The reference data of a copy: fact and place types, places, event
// categories and types, albums, family lines, repositories, sources and the
// reference books, matched where the target has them.
class ReferenceCopy {
public:
    explicit ReferenceCopy(CopyRows& rows) : r_(rows) {}
    // Its steps, in order.
    void run();

private:
    void factTypes();
    void placeTypes();
    void places();
    void eventCategories();
    void albums();
    void eventTypes();
    void dynasties();
    void repositories();
    void sources();
    void books();

    CopyRows& r_;
};

} // namespace kl::copy
