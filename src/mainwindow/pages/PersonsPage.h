#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;
class QTreeView;
class QVariant;
class QWidget;

namespace kl {

struct RelativeCommands;
struct UnlinkRow;
class PersonPanelView;
class PersonNamesCitations;
class PersonTasksPanel;
class PersonEventsPanel;
class PersonFactsGrid;
class PersonsCommands;
class PersonsModel;
class TfmMain;
struct NewRelativeEntry;
struct RelativeNode;
namespace db {
class DatasetTreeModel;
}

// The persons page: the persons list in a table (`grdPersDBTableView1` above
// the panel `lcPers`) and in cards (`grdPers2` beside `lcPersCard`), the
// person panel in both, the photo with its portraits, the relatives tree
// `tlFamily`, the visit history and the relatives commands of the ribbon.
class PersonsPage : public QObject {
    Q_OBJECT
public:
    // Source of a relatives command: which control started it.
    enum class Source { Ribbon, Grid, Relatives };

    // Builds the page's widgets into the table and card sheets of `pcPers`;
    // the grid is the landed record page's grid, the panel its frame.
    PersonsPage(TfmMain& main, QTableView* grid, QWidget* panel, QWidget* cardSheet);
    ~PersonsPage() override;

    PersonsModel* model() const { return model_; }
    int currentId() const;
    bool locate(int persId);
    // Reloads the list and moves to the person (the row's neighbour when
    // the person is gone); the panels are refilled.
    void refreshPersons(int persId);
    // Refills panels, tree, commands, photo and history for the current
    // person; does nothing when the person is the one handled last, unless
    // `force`.
    void dsPersDataChange(bool force = false);
    // Moves the shared detail controls into the card layout or back.
    void movePersDetails(bool toCard);
    // A birth, death or burial caption of the panel or card was clicked: the
    // event (its PERS_EVEN_ID) is edited when the events grid lists it.
    void dxLayoutControl1Item1CaptionClick(int persEvenId);
    // The person panel's labels: places (LBL_1_2, LBL_4_2, LBL_9_2, LBL_8_1)
    // edit the place, LBL_2_2 the dynasty; LBL_7_1 calls the phone number and
    // LBL_7_2 writes to the e-mail address shown.
    void panelLabelClick(const QString& name, int tag);
    void LBL_1_2Click(const QString& name, int placeId);
    void LBL_2_2Click(int dynastyId);
    void LBL_7_1Click(const QString& name);
    void localize();
    void clear();
    void showNotes(const QString& notes);
    // Widens columns too narrow for their caption (and the key column for six
    // digits); wider columns keep their width.
    void ensureReadableColumns();
    int readableWidth(int column) const;

    // The event tabs (tcPersEven) and document tabs with their category menu
    // (tcPersDoc, bnPersDocCategory), rebuilt from TABS and DOC_KIND when a
    // project opens and after the settings dialog stored them. They arrive
    // with the events panel and the documents panel; until then these do
    // nothing.
    void LoadPersEvenTabs();
    void LoadPersDocTabs();
    void tcPersEvenChange();
    void tcPersDocChange();
    void bnPersDocCategoryClick(int docKindId);

    // --- commands -------------------------------------------------------
    // The person's record and relatives commands.
    PersonsCommands& commands() const { return *commands_; }
    void bnPrevClick();
    void bnNextClick();
    // Portraits: step to the previous/next one (stored at once), delete the
    // main photo, load a new one from a picture file through the crop dialog.
    void stepPortrait(int delta);
    void bnImgDeleteClick();
    void bnImgLoadClick();

    // --- widgets --------------------------------------------------------
    QTableView* grdPers = nullptr;
    QListView* grdPers2 = nullptr;
    QWidget* lcPers = nullptr;
    QWidget* lcPersCard = nullptr;
    PersonPanelView* dxLayoutControl1 = nullptr;
    PersonPanelView* dxLayoutControl3 = nullptr;
    QWidget* lcPersFoto = nullptr; // the photo group (imgFoto and its buttons)
    QLabel* imgFoto = nullptr;
    QToolButton* bnPrevPhoto = nullptr;
    QToolButton* bnNextPhoto = nullptr;
    QTreeView* tlFamily = nullptr;
    // The person's facts, grouped by category.
    PersonFactsGrid* grdFact = nullptr;
    // The names and citations panels of the table layout.
    PersonNamesCitations* tcPersNames = nullptr;
    PersonTasksPanel* persTasks = nullptr;
    // The events panel (event tabs, events grid and their commands).
    PersonEventsPanel* persEvents = nullptr;
    QMenu* pmFamily = nullptr;
    QWidget* lcPersItem25 = nullptr;           // the photo's place in the table layout
    QWidget* dxLayoutControl3Item15 = nullptr;  // ... in the card layout
    QWidget* lcPersCardItem2 = nullptr;        // ... in the card layout on small screens
    QWidget* lcPersTreeItem = nullptr;         // the relatives tree's place in the table layout
    QWidget* lcPersCardTreeItem = nullptr;     // ... in the card layout
    QWidget* lcPersFactItem = nullptr;         // the facts grid's place in the table layout
    QWidget* lcPersCardFactItem = nullptr;     // ... in the card layout
    QWidget* lcPersEvenItem = nullptr;         // the events panel's place in the table layout
    QWidget* lcPersCardEvenItem = nullptr;     // ... in the card layout
    // Run-time menu entries, in their menus' order.
    std::vector<QAction*> runtimeEntries;

    // --- what the page's commands share ---
    QAction* act(const QString& name) const;
    int currentRow() const;
    // After a reload: the person, or the row at `fallbackRow` when the person is gone.
    void afterReload(int persId, int fallbackRow);
    // The current person's sex as the panels read it.
    const QString& sex() const { return sex_; }

private:
    // The menu entries built at start with their caption keys, re-captioned on a language switch.
    std::vector<std::pair<QPointer<QAction>, int>> startCaptions_;
    QHash<QString, QPointer<QObject>> named_;
    // Parts of the constructor, in the order the widgets are made (which is their tab order).
    void buildTableLayout(QWidget* panel);
    void buildPhotoBox();
    void buildFamilyTree();
    void buildCardLayout(QWidget* cardSheet);
    void connectPage();
    void buildMenus();
    // Parts of buildMenus.
    void buildRelativeMenus();
    void buildChartAndReportMenus();
    void buildFamilyTreeMenu();
    void connectPersonCommands();
    void fillMenus(const RelativeCommands& c);
    void setPhoto(int persId, bool hasPhoto, const QString& sex, bool isLife, const QVariant& age,
                  const QVariant& lifeTime);
    void recordHistory(int persId);
    void showMainPhoto(int persId);
    void updateCommands(bool hasPerson);
    void showRelatives(const std::vector<RelativeNode>& nodes);
    // A widget of the main window found by its name once and kept: a search of
    // the whole window tree on every move of the cursor cost more than the
    // menus it filled.
    template <class T>
    T* named(const char* name);

    TfmMain& main_;
    std::unique_ptr<PersonsCommands> commands_;
    PersonsModel* model_ = nullptr;
    db::DatasetTreeModel* familyModel_ = nullptr;
    int handled_ = -1;      // the person the panels show (-1 none)
    bool handling_ = false; // a refresh is running
    QString sex_;
};

} // namespace kl
