#pragma once

#include "database/MainView.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QToolButton;
class QTreeView;
class QWidget;

namespace kl {

class ReferenceCommands;
class TfmMain;
class RecordDocsPanel;
namespace db {
class DatasetModel;
class DatasetTreeModel;
class Query;
} // namespace db

// The reference-book page (`pcRefer`) but for its places sheet: sources,
// repositories, event types with their category tree, family lines, rewards,
// cemeteries, churches and battles. It owns each sheet's list, record panel
// and commands; the lists run over the data module's datasets, whose
// data-change handlers fill the panels.
class ReferencePage : public QObject {
    Q_OBJECT
public:
    // Sub-pages of pcRefer.
    enum Kind { kSour = 0, kRepo, kEvenType, kPlace, kDyna, kReward, kCemetery, kChurch, kBattle, kCount };

    // One sheet: its list (a grid, or the battle tree), the record panel beside
    // it in a splitter, and the events list of the four books events name.
    struct Sheet {
        QWidget* sheet = nullptr;
        QSplitter* splitter = nullptr;
        QTableView* grid = nullptr; // nullptr on the battles sheet
        QTreeView* tree = nullptr;  // the battles sheet's list
        QWidget* panel = nullptr;   // lcSour, lcRepo, ...
        db::DatasetModel* model = nullptr;
        db::DatasetTreeModel* treeModel = nullptr;
        QTableView* evenGrid = nullptr; // grdRewardEven, ...
        db::DatasetModel* evenModel = nullptr;
        QToolButton* bnAddEven = nullptr;
        QToolButton* bnEditEven = nullptr;
        QToolButton* bnDelEven = nullptr; // none on the battles sheet
    };

    // Builds into the nine sheets of pcRefer (the places sheet, index 3, is left alone).
    ReferencePage(TfmMain& main, const std::array<QWidget*, kCount>& sheets);
    ~ReferencePage() override;

    static bool handles(int kind) { return kind >= 0 && kind < kCount && kind != kPlace; }
    const Sheet& sheet(int kind) const { return sheets_[kind]; }
    // The data module's dataset of a sub-page; nullptr for places.
    static db::Query* dataset(int kind);
    // Opens the sub-page's dataset when closed (event types, battles: first
    // row and tree expanded), fills its panel and prepares its event-add button.
    void open(int kind);
    // The project closes: lists and panels empty.
    void clear();
    int currentId(int kind) const;
    bool locate(int kind, int id);
    void localize();

    // The width of the event-category tree beside the types ("tlEventCat_Width"):
    // what the user left it at, also while the sheet is hidden; -1 before any.
    int eventCategoryWidth() const;
    void setEventCategoryWidth(int width);

    // The empty frame of the sources panel (lcSour), which the sources' panel fills.
    QWidget* sourPanelHost() const { return sheets_[kSour].panel; }

    // --- commands -----------------------------------------------------------
    // New, edit and delete of the shown book (places: nothing), the event
    // categories, battle moves, the events naming a record, and the links of
    // sources and repositories.
    ReferenceCommands& commands() const { return *commands_; }
    // The menu of the event-add button of sub-pages 5-8.
    QMenu* pmNewEvenRefer = nullptr;

    // --- what the data module's handlers write ----------------------------
    void setReferencePicture(MainView::RefPicture control, const QByteArray& bytes, bool fallback);
    void setBattleCommands(const MainView::BattleCommands& commands);

    // --- widgets -----------------------------------------------------------
    QTableView* grdSour = nullptr;
    QTableView* grdRepo = nullptr;
    QTableView* grdEvenType = nullptr;
    QTableView* grdDyna = nullptr;
    QTableView* grdReward = nullptr;
    QTableView* grdCemetery = nullptr;
    QTableView* grdChurch = nullptr;
    QTreeView* tlBattle = nullptr;
    QTreeView* tlEventCat = nullptr;
    QTableView* grdEvenTypeMem = nullptr;
    QTableView* grdEvenTypeField = nullptr;
    // The boxes of the event type's roles, fields and note.
    QGroupBox* gbEvenTypeMem = nullptr;
    QGroupBox* gbEvenTypeField = nullptr;
    QGroupBox* gbEvenTypeNotes = nullptr;
    QToolButton* bnNewCategory = nullptr;
    QToolButton* bnDelCategory = nullptr;
    QToolButton* bnExpandCategory = nullptr;
    QToolButton* bnCollapseCategory = nullptr;
    QLabel* edDynGerb = nullptr;
    QLabel* edImageRepo = nullptr;
    QLabel* edRewardFoto = nullptr;
    QLabel* edRewardFotoPlank = nullptr;
    QLabel* edBattleFoto = nullptr;
    QLabel* edCemeteryFoto = nullptr;
    QLabel* edChurchFoto = nullptr;
    // The battle create commands: in the menu pmNewBattle of the ribbon's
    // bnNewRefer on the battles sheet, and above the battle tree.
    QAction* bnNewBattle1 = nullptr;
    QAction* bnNewBattle2 = nullptr;
    QMenu* pmNewBattle = nullptr;
    // The box of the battle's documents and the documents panel laid into it
    // (installRecordDocPanels), which follows the current battle.
    QGroupBox* lcBattleDoc = nullptr;
    RecordDocsPanel* lcBattleDocPanel = nullptr;
    // The repository's address, phones and links beside its picture.
    QLabel* lbRepoAddress = nullptr;
    QLabel* lbRepoPhone[3] = {};
    QLabel* edEmail = nullptr;
    QLabel* edWeb1 = nullptr;
    QLabel* edWeb2 = nullptr;
    QPlainTextEdit* edNotes = nullptr; // the repository's
    QPlainTextEdit* edEvenTypeNotes = nullptr;
    QPlainTextEdit* edDynNotes = nullptr;

    // --- what the page's commands share ---
    // The sub-page's panel handler: fills its panel from the current record.
    void runHandler(int kind);
    void updateCommands();
    // The sub-page pcRefer shows; whether the reference books are the main
    // window's page with a sub-page this page handles; whether a list has rows.
    int shownKind() const;
    bool onPage() const;
    bool hasRows(int kind) const;

Q_SIGNALS:
    // The current source changed (-1 when the list is empty or closed).
    void currentSourceChanged(int sourId);

private:
    void buildSheet(int kind, QWidget* host);
    void buildEventTypes(Sheet& s);
    void buildPanel(int kind, Sheet& s);
    void buildEventsList(int kind, Sheet& s, QWidget* panel);
    void connectCommands();
    // bnNewRefer's ribbon button drops down pmNewBattle on the battles sheet only.
    void setNewReferMenu(int kind);
    void connectHandlers();
    void showNotes(int kind);
    QLabel* pictureLabel(MainView::RefPicture control) const;
    void buildRepoFields(QWidget* panel, QHBoxLayout* row);
    void showRepoFields();
    std::vector<std::pair<QLabel*, QString>> repoCaptions_; // a caption and its suffix after the string

    TfmMain& main_;
    std::unique_ptr<ReferenceCommands> commands_;
    std::array<Sheet, kCount> sheets_;
    QSplitter* lcEvenTypeCat_ = nullptr; // the category tree | the types and their panel
    int catWidth_ = -1;
    db::DatasetTreeModel* catModel_ = nullptr;
    db::DatasetModel* typeMemModel_ = nullptr;
    db::DatasetModel* typeFieldModel_ = nullptr;
};

} // namespace kl
