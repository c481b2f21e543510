#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kl {

// One event of a person's life path, in the order of the person's event list.
struct LifePathRow {
    int REC_NO = 0; // the marker number, 0 for an event without a place
    QString EVEN_TYPE_NAME;
    QString DATE_STR;
    bool hasPlace = false; // the event names a place (its name may still be empty)
    QString PLACE_NAME;
    std::optional<double> LATITUDE;
    std::optional<double> LONGITUDE;
    QString ADD_INFO;
    QString NOTES;
};

// The balloon labels, from the string table.
struct LifePathLabels {
    QString place;
    QString date;
    QString addInfo;
    QString comment;
};

// Numbers the events that have a place 1, 2, 3 …; returns the count.
int numberLifePath(std::vector<LifePathRow>& rows);

// The calls that show the numbered rows on the main map page: the clear, one
// marker call per numbered row (by coordinates when both are known, else by a
// non-empty place name) and, on the Google page, the show. Strings are JSON
// literals, balloon values HTML-escaped, numbers in the C locale; the window
// sends one more "ShowMarkerAndLines()" when the last call completed.
QStringList lifePathCalls(const std::vector<LifePathRow>& rows, int typeMaps, const LifePathLabels& labels);

// Notes for a balloon: escaped, then CR LF or a lone LF made "<br>".
QString balloonNotes(const QString& notes);

} // namespace kl
