#pragma once

#include <QString>

class QWidget;

namespace kl {

namespace db {
class DatasetModel;
}
class PlacesPage;
class TfmMain;

// The places page's maps: the detail map of the place card, the main map
// sheet with the events of a chosen type as numbered markers, and their
// controls. The maps' widgets are the page's named members.
class PlaceMaps {
public:
    PlaceMaps(PlacesPage& page, TfmMain& main) : page_(page), main_(main) {}

    // Builds the map sheet (the main map, its controls, the events list) into `sheet`.
    void buildMapSheet(QWidget* sheet);
    // Starts the detail (1) or main (2) map when maps are on and a connection is reported.
    void startMap(int target);
    bool placeMapReady() const;
    void placeMapCall(const QString& script);
    void sendDetail(const QString& script);
    void wvbPlaceNavigationCompleted();
    void wvbPlaceInitializationError(const QString& message);
    void cbTypeMapPropertiesChange(int index);
    // The map type combo and the map controls after a change of provider.
    void refillTypeMap(int typeMaps);
    // The provider the controls were last filled for; -1 before the first fill.
    int typeMaps() const { return typeMaps_; }
    void bnMapRoadClick();
    void pcPlaceChange(int index);
    void pcPlaceObjChange(int index);
    void cbEvenTypePropertiesChange();
    // The list closed: the event types are read again when the map sheet next shows.
    void forgetEventTypes() { eventTypesFilled_ = false; }
    // Test seam: -1 the machine's connection state, 0 offline, 1 online.
    static void setOnlineForTests(int state);
    static bool online();

private:
    void sendMain(const QString& script);
    void createBrowser(int target);
    void fillEventTypes();

    PlacesPage& page_;
    TfmMain& main_;
    db::DatasetModel* evenModel_ = nullptr;
    int typeMaps_ = -1;
    bool eventTypesFilled_ = false;
};

} // namespace kl
