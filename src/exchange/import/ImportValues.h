#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kl::gedcom {

// The import's readings of single values the file writes in its own words.
class ImportValues {
public:
    static QVariant RestrictionToResn(const QString& word);
    // The stored quality of a citation: none for an empty QUAY, 1 for one
    // that is no number from 0 to 4.
    static QVariant QuayText(const QString& quay);
    // "N55.7558", "W0.5", "-0.5": degrees, south and west negative; none when unreadable.
    static std::optional<double> gedcomCoordinate(const QString& text);
};

} // namespace kl::gedcom
