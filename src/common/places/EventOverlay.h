#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kl {

// One event of the places map's overlay (a row of `dxEvenPlace` with what
// its balloon shows).
struct EventOverlayRow {
    int REC_NO = 0; // the marker number; 0 for an event without a place
    bool hasPlace = false;
    QString EVEN_TYPE_NAME;
    QString PERS_NAME;
    QString PLACE_NAME;
    QString DATE_STR;
    std::optional<double> LATITUDE;
    std::optional<double> LONGITUDE;
    QString NOTES;
};

// The balloon captions, from the string table.
struct EventOverlayLabels {
    QString participant;
    QString place;
    QString date;
    QString comment;
};

// Numbers the rows with a place 1, 2, 3 … in their order; returns the count
// (the markers the page is told to expect).
int numberEventOverlay(std::vector<EventOverlayRow>& rows);

// The calls that show the numbered rows on the main map page, after its
// "ClearMarkerAndLines()": per numbered row the provider's marker by
// coordinates when both are known (southern and western ones too), else by
// a non-empty place name, else none. Strings are JSON literals, balloon
// values HTML-escaped, numbers in the C locale.
QStringList eventOverlayCalls(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels);

// Joins calls into scripts of at most `perScript` calls each, so that a type
// with many events costs few round trips to the page.
QStringList batchScripts(const QStringList& calls, int perScript = 300);

// The same scripts as batchScripts(eventOverlayCalls(...)), each written in
// one piece (an overlay of many thousand events copies no call twice) and
// handed to `send` as soon as it is complete, so that only one script is held
// at a time unless the receiver keeps it.
void sendEventOverlay(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels,
                      const std::function<void(const QString&)>& send, int perScript = 300);
// The scripts of sendEventOverlay, in a list.
QStringList eventOverlayScripts(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels,
                                int perScript = 300);

} // namespace kl
