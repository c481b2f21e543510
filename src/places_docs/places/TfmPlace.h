#pragma once

#include "common/places/GeocodeSearch.h"
#include "editors/RecordEditor.h"
#include "editors/reference/ReferencePicture.h"

#include <QDate>
#include <QHash>
#include <QVariant>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kl {

class CitationsPanel;

// A node of the editor's hierarchy: a stored place, or a tentative ancestor
// proposed by a geocoding answer (AG, a negative key from -2 down, so it can
// never be taken for a stored place).
struct PlaceTreeNode {
    int PLACE_ID = 0;
    int PARENT_ID = -1;
    QString PLACE_NAME; // the long name
    int IMAGE_INDEX = -1;
    bool AG = false;
    int SORT_NO = 0;
    QString SHORT_NAME;
};

// A historical name while the editor is open.
struct PlaceNameRow {
    QVariant PLACE_NAME_ID; // null until stored
    QDate DATE_START;
    QDate DATE_END;
    QString SHORT_NAME;
    QString LONG_NAME;
    QString NOTES;
};

// The place editor: names, type, position in the hierarchy, full name,
// coordinates, notes, historical names and citations of one place.
class TfmPlace : public RecordEditor {
    Q_OBJECT
public:
    static constexpr const char* kRegistryKey = "SOFTWARE\\KL\\fmPlaceV3";
    static constexpr int kHelpContext = 1043;

    explicit TfmPlace(QWidget* parent = nullptr);
    ~TfmPlace() override;

    // ShowPlace's steps before the window is shown.
    void prepare(bool edit, int parentId, int placeId);

    void Localize();
    void LoadPlaceLists();
    void PrepareNewPlace();
    void LoadPlace();
    bool SavePlace();
    int CreateHierarchy();
    void UpdateFullName();

    // The hierarchy: the chosen parent node, moving to a node, the node data.
    int currentParentId() const;
    bool setCurrentParent(int placeId);
    const PlaceTreeNode* node(int placeId);
    // Whether the node is offered (the edited place and its subtree are not).
    bool isOffered(int placeId);

    // Takes a search window's chosen result over (the web search's steps 2 to 4).
    void takeGeocodeResult(const MestoRow& result, const std::vector<MestoDetailRow>& details, bool autogen);

    // Historical names.
    void addName(const PlaceNameRow& row);
    void bnAddNameClick();
    void bnEditNameClick();
    void bnDelNameClick();
    // Coordinates, set as the coordinate dialog's OK does.
    void setLatitude(double v);
    void setLongitude(double v);
    // The place's picture, as "Select from disk..." and "Delete" set it.
    void setPicture(const QImage& image);
    const EditorPicture& picture() const { return foto_; }
    void edFullNameButtonClick();
    void bnGoogleSearchClick();

    int fPlaceId = -1;
    double fLatitude = 0;
    double fLongitude = 0;
    bool fPicturePresent = false;

    std::vector<PlaceNameRow> dxPlaceName;
    std::vector<int> dxPlaceNameDelete;
    std::vector<MestoDetailRow> dxPlaceDetail;

    QTabWidget* lcPlaceGroup1;
    QTreeWidget* edParentPlace;
    QLineEdit* edLongName;
    QLineEdit* edShortName;
    QLineEdit* edFullName;
    QToolButton* bnFullName;
    QComboBox* cbType;
    QLineEdit* edLatitude;
    QToolButton* bnLatitude;
    QLineEdit* edLongitude;
    QToolButton* bnLongitude;
    QPlainTextEdit* edNotes;
    QToolButton* bnGoogleSearch;
    QTableWidget* grdNames;
    QToolButton* bnAddName;
    QToolButton* bnEditName;
    QToolButton* bnDelName;
    CitationsPanel* sources;
    QLabel* imgFoto = nullptr;

    // The search window the web search opens (installed at start; none hides the command).
    using SearchRunner = std::function<bool(QWidget* parent, const QString& name, MestoRow& result,
                                            std::vector<MestoDetailRow>& details, bool& autogen)>;
    static void setSearchRunner(SearchRunner runner);

public:
    int draftRecordId() const override { return fPlaceId; }

protected:
    bool save() override;
    void firstShow() override;

private:
    void buildUi();
    void changed();
    void longNameChanged();
    QTreeWidgetItem* itemFor(int placeId, bool create);
    void fillChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* makeItem(const PlaceTreeNode& n);
    void removeTentative();
    void LoadPlaceListsTypesOnly(int selectTypeId);
    void refreshNames();
    void showCoordinates();
    QStringList ancestorsBelowRoot(int nodeId);

    void showPicture();

    EditorPicture foto_;
    std::vector<QLabel*> labels_;
    QHash<int, PlaceTreeNode> nodes_;
    QHash<int, QTreeWidgetItem*> items_;
    int nextTentative_ = -2;
    int openParent_ = 1;
    bool loading_ = false;
};

// Opens the editor for a new place under `parentId` or for `placeId`; true
// with `placeId` set to the saved place when it closed with OK.
bool ShowPlace(bool edit, int parentId, int& placeId);

} // namespace kl
