#pragma once

#include "common/places/GeocodeSearch.h"

#include <QDate>
#include <QString>

#include <vector>

class QWidget;

namespace kl {

// The values of the historical-name dialog, shown and returned on OK.
struct PlaceNameDialogValues {
    QString placeName; // the place's name above the fields (read only)
    QDate dateStart;   // null: empty
    QDate dateEnd;
    QString shortName;
    QString longName;
    QString notes;
};
bool runPlaceNameDialog(QWidget* parent, const QString& caption, PlaceNameDialogValues& values);

// The search window of the places page's "Find and create": the map type at
// its first item, an empty name; on OK the chosen result and its components
// with the user's ticks.
bool runPlaceGoogleFind(QWidget* parent, MestoRow& result, std::vector<MestoDetailRow>& details);

// Wires the place windows into the editors: the place finder of every place
// field (the pick dialog) and the place editor's web search (the search window).
void installPlaceWindows();

} // namespace kl
