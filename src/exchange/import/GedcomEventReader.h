#pragma once

#include "exchange/import/GedcomStructureReader.h"

#include <optional>
#include <utility>

namespace kl::gedcom {

// The events, attributes and names of persons and families.
class GedcomEventReader : public GedcomStructureReader {
public:
    using GedcomStructureReader::GedcomStructureReader;

protected:
    TEvent event(int j, bool person);
    TPersonalName name(int j);
    // A program's own tag with a date or a place below it: an event of its
    // own kind.
    bool ownEvent(int k);
    // A child's tie that says nothing beyond natural.
    static bool isNaturalTie(QStringView word);

private:
    using Coordinates = std::pair<std::optional<double>, std::optional<double>>;
    const Coordinates& placeCoordinates(QStringView place, const QString& lati, const QString& lon);
    bool placeTakesMap(QStringView place, int map);
    // The field of a residence's address part of tag `t` (ADR1...CTRY), or
    // null for any other tag.
    static QString* addressPart(TEvent& e, QStringView t);
};

} // namespace kl::gedcom
