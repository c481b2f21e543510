#pragma once

#include "common/places/EventOverlay.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace kl {

class TdmMain;
namespace db {
class Connection;
}

// The places page's new-place commands: `bnNewPlace` (its Tag), `bnNewPlace1`
// (always shown, Tag 1: a top-level place), `bnNewPlace2` (a sibling) and
// `bnNewPlace3` (a child of the current place).
struct NewPlaceCommands {
    int newPlaceTag = 1;
    int topTag = 1;
    bool siblingShown = false;
    int siblingTag = 0;
    // The sibling command's caption; none leaves the caption as it was.
    std::optional<QString> siblingCaption;
    bool childShown = false;
    int childTag = 0;
    QString childCaption;
};

// What the handler knows of the place tree beside the current record: whether
// a node has the focus and has a parent node, and that parent's LONG_NAME
// (null when the value is null).
struct PlaceTreeFocus {
    int placeId = -1;
    bool focusedWithParentNode = false;
    QVariant parentLongName;
};

// The commands for a place by its PARENT_ID: -1 the root, 1 a top-level
// place, anything else a place inside another. `prefix` is the caption start
// ("Create a place. Is in ").
NewPlaceCommands newPlaceCommands(int placeId, int parentId, const QString& longName, const PlaceTreeFocus& focus,
                                  const QString& prefix);

// The detail map's marker call for a place: "AddMarker(lat,lng)" when both
// coordinates are stored (numbers in the C locale), else "AddMarkerName(name)"
// with the first non-empty of the full, long and short names, trimmed, line
// breaks made blanks, as a JSON string.
QString placeMarkerCall(const QVariant& latitude, const QVariant& longitude, const QString& googleName,
                        const QString& longName, const QString& shortName);

// The place panel's data-change handler: for a place other than the one shown
// (the `PLACE_ID` of qryPlaceDoc; `force` rebuilds anyway) it writes the
// picture, the new-place commands and, while the detail map is ready, the
// marker through the main view, and reopens the place's names, documents and
// citations. False when the place does not exist or nothing was done.
bool dsPlaceDataChange(TdmMain& dm, const PlaceTreeFocus& focus, bool force = false);

// The events of one type for the places map's overlay: events with a place
// first (by PLACE_ID, descending), numbered 1, 2, 3 …; an event without a
// place has no number. Type 0 gives none.
std::vector<EventOverlayRow> readEventOverlay(db::Connection& conn, int evenTypeId);
// Refills `dxEvenPlace` with the rows (its views told once, at the end) and
// puts it on its first row.
void fillEvenPlace(TdmMain& dm, const std::vector<EventOverlayRow>& rows);

} // namespace kl
