#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;
class QWidget;

namespace kl {

namespace db {
class DatasetModel;
}
namespace web {
class BrowserView;
}
class PlaceTreeModel;
class RecordDocsPanel;
class TfmMain;
struct NewPlaceCommands;
class CitationsBox;
class PlaceMaps;
class PlacesCommands;

// The places sub-page of the reference books: the place tree `tlPlace` (a
// lazy model: children are read when a node opens) beside the place card
// `lcPlace` (picture, names, path, coordinates, historical names, citations
// and the detail map), and the map sheet with the events of a chosen type as
// numbered markers. It owns the place commands of the main window.
class PlacesPage : public QObject {
    Q_OBJECT
public:
    // Builds the page into `sheet` (the places sheet of pcRefer).
    PlacesPage(TfmMain& main, QWidget* sheet);
    ~PlacesPage() override;

    // --- list -----------------------------------------------------------
    // Opens the tree on the open project (the root's children shown).
    void open();
    void close();
    bool isOpen() const;
    int currentId() const;
    int currentParentId() const;
    // Moves to the place, opening the levels above it; false when it does not exist.
    bool locate(int placeId);
    // The panel of the current place (forced: also when it shows that place).
    void dsPlaceDataChange(bool force = false);
    // "Expand all" reads every level in one query; "Collapse all" keeps the root open.
    void expandAll();
    void collapseAll();
    void localize();
    // Lays the place's documents panel into the card as the tab after the
    // citations; the panel then follows the current place.
    void addDocumentsTab(RecordDocsPanel* panel);

    // --- commands -----------------------------------------------------------
    // The place commands: new, edit, delete, refresh, save as, the historical
    // names and citations, the map search and the tree's drags.
    PlacesCommands& commands() const { return *commands_; }

    // --- what the data module writes -------------------------------------------
    void setNewPlaceCommands(const NewPlaceCommands& c);
    void setPlacePicture(const QByteArray& picture);
    bool placeMapReady() const;
    void placeMapCall(const QString& script);

    // --- maps -------------------------------------------------------------
    // Starts the detail (1) or main (2) map when maps are on and a connection is reported.
    void startMap(int target);
    void wvbPlaceNavigationCompleted();
    void cbTypeMapPropertiesChange(int index);
    // The map type combo and the map controls after a change of provider.
    void refillTypeMap(int typeMaps);
    void bnMapRoadClick();
    void pcPlaceChange(int index);
    void pcPlaceObjChange(int index);
    void cbEvenTypePropertiesChange();
    // A map browser that could not start reports why in a plain message box.
    void wvbPlaceInitializationError(const QString& message);
    // Test seam: -1 the machine's connection state, 0 offline, 1 online.
    static void setOnlineForTests(int state);
    static bool online();

    PlaceTreeModel* model() const { return model_; }

    QStackedWidget* pcPlace = nullptr;
    QWidget* tsPlaceTable = nullptr;
    QWidget* tsPlaceMap = nullptr;
    QSplitter* cxSplitter13 = nullptr;
    QTreeView* tlPlace = nullptr;
    QWidget* lcPlace = nullptr;
    QLabel* edImagePlace = nullptr;
    QLabel* lblPlaceName = nullptr;
    QLabel* edParentPlace = nullptr;
    QLabel* lblPlaceType = nullptr;
    QLabel* lblPlaceFullName = nullptr;
    QLabel* lblPlaceCoords = nullptr; // latitude
    QLabel* lblPlaceLng = nullptr;
    QTabWidget* lcPlaceGroup3 = nullptr; // historical names, citations, documents
    RecordDocsPanel* lcPlaceDocPanel = nullptr;
    QTableView* grdNames = nullptr;
    CitationsBox* placeCitations_ = nullptr; // the citations sheet
    QTableView* grdPlaceSour = nullptr;
    QToolButton* bnAddPlaceName = nullptr;
    QToolButton* bnEditPlaceName = nullptr;
    QToolButton* bnDelPlaceName = nullptr;
    // The popup menu of the historical names, with the same three commands.
    QMenu* pmPlaceName = nullptr;
    QAction* bnPlaceNameNew = nullptr;
    QAction* bnPlaceNameEdit = nullptr;
    QAction* bnPlaceNameDel = nullptr;
    QToolButton* bnAddPlaceSour = nullptr;
    QToolButton* bnEditPlaceSour = nullptr;
    QToolButton* bnDelPlaceSour = nullptr;
    QGroupBox* lcPlaceGroup9 = nullptr;
    QWidget* wpPlace = nullptr;
    QComboBox* cbTypeMap = nullptr;
    QToolButton* bnTraffic = nullptr;
    QToolButton* bnBicycling = nullptr;
    QToolButton* bnTransit = nullptr;
    QToolButton* bnStreetView = nullptr;
    QAction* acTraffic = nullptr;
    QAction* acBicycling = nullptr;
    QAction* acTransit = nullptr;
    QAction* acStreetView = nullptr;
    QWidget* wpPlaceMain = nullptr;
    QToolButton* bnMapRoad = nullptr;
    QToolButton* bnMapSettelite = nullptr;
    QToolButton* bnMapHybrid = nullptr;
    QToolButton* bnMapTerrain = nullptr;
    QToolButton* bnShowTraffic = nullptr;
    QToolButton* bnShowBikeLayer = nullptr;
    QToolButton* bnShowTransitLayer = nullptr;
    QToolButton* bnShowStreetView = nullptr;
    QTabWidget* pcPlaceObj = nullptr;
    QWidget* tsPlaceEven = nullptr;
    QComboBox* cbEvenType = nullptr;
    QTableView* grdEvenPlace = nullptr;
    QMenu* pmNewPlace = nullptr;
    QAction* bnNewPlace1 = nullptr;
    QAction* bnNewPlace2 = nullptr;
    QAction* bnNewPlace3 = nullptr;
    QPointer<web::BrowserView> wvbPlace;
    QPointer<web::BrowserView> wvbPlaceMain;
    // Scripts sent to the main map by the overlay (tests read them).
    int overlayScripts = 0;

    // --- what the page's commands and maps share ---
    // The commands enabled as the open list and the current place allow.
    void updateCommands();
    // The lists' captions in the interface language.
    void captionLists();

private:
    void buildTable(QWidget* sheet);
    void buildCard();
    void wireCommands();
    void writeCard(int placeId);
    void fitNameColumn();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TfmMain& main_;
    std::unique_ptr<PlacesCommands> commands_;
    std::unique_ptr<PlaceMaps> maps_;
    PlaceTreeModel* model_ = nullptr;
    db::DatasetModel* namesModel_ = nullptr;
    bool splitSet_ = false;
};

} // namespace kl
