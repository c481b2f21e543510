#pragma once

#include <QObject>

class QAction;
class QHBoxLayout;
class QLabel;
class QVariant;
class QListView;
class QTableView;
class QToolButton;
class QWidget;

namespace kl {

class CitationsBox;
class FamiliesModel;
class FamilyChildCommands;
class FamilyChildrenModel;
class TfmMain;
struct FamPanel;

// The families page: the families list in a table (`grdFam` above the panel
// `lcFam`) and in cards (`grdFam2` beside `lcFamCard`), both over one model,
// and the family panel: a card per partner (name link, life line, age or
// length of life, portrait or silhouette), the kind of union, marriage and
// divorce, with the header and the favourite command.
class FamiliesPage : public QObject {
    Q_OBJECT
public:
    FamiliesPage(TfmMain& main, QTableView* grid, QWidget* panel, QWidget* cardSheet);
    ~FamiliesPage() override;

    FamiliesModel* model() const { return model_; }
    void open();
    void close();
    int currentId() const;
    bool locate(int famId);
    // Reloads the list and moves to the family (-1: stays on the current one).
    void refreshFamilies(int famId);
    void dsFamDataChange(bool force = false);
    void moveFamDetails(bool toCard);
    void localize();

    void bnNewFamClick();
    void bnEditFamClick();
    void bnDelFamClick();
    void bnGotoPersClick(bool wife);
    // Unlinks the current child of the children list from the family.
    void bnFamUnlinkChildClick();
    // Adds the family to the favourites or removes all its entries.
    void bnFamAddFavoritClick();
    // Children: create (Tag 1 son, 2 daughter, 10 and 20 adopted) or pick
    // children of the family's man and woman; edit or delete the current child.
    void bnFamNewSonRClick(int tag);
    void bnFamSelectSonRClick(int tag);
    void bnFamChildEditClick();
    void bnFamDelChildClick();
    // The marriage (tag 1) or divorce (tag 2) caption: edits the couple's event
    // of that type; nothing when the family lacks a partner or the event.
    void lcFamCardItem8CaptionClick(int tag);

    QTableView* grdFam = nullptr;
    QListView* grdFam2 = nullptr;
    QWidget* lcFam = nullptr;
    QWidget* lcFamCard = nullptr;
    QWidget* famDetails = nullptr; // the moved panel content
    QLabel* lblHusbCard = nullptr;
    QLabel* lblWifeCard = nullptr;
    QLabel* lblHusbBirthCard = nullptr;
    QLabel* lblWifeBirthCard = nullptr;
    QLabel* lblHusbAgeCard = nullptr;
    QLabel* lblWifeAgeCard = nullptr;
    QLabel* imgHusbCard = nullptr;
    QLabel* imgWifeCard = nullptr;
    QToolButton* bnGotoPersHusb = nullptr;
    QToolButton* bnGotoPersWife = nullptr;
    QLabel* lblFamType = nullptr;
    QLabel* lblFamRegDate = nullptr;
    QLabel* lblFamRegPlace = nullptr;
    QLabel* lblFamDivDate = nullptr;
    QLabel* lblFamDivPlace = nullptr;
    QWidget* lcFamItem11 = nullptr; // divorce rows
    QWidget* lcFamItem12 = nullptr;
    QLabel* lblFamTypeCaption = nullptr;
    QLabel* lblFamRegCaption = nullptr;
    QLabel* lblFamDivCaption = nullptr;
    // The family's children (qryFamChild), double click edits the child.
    QTableView* grdFamChldDBTableView1 = nullptr;
    FamilyChildrenModel* childrenModel = nullptr;
    // The current row of the children grid (-1 none).
    int currentChildRow() const;
    // The family's citations (qryFamSour) with their commands.
    CitationsBox* famCitations = nullptr;
    QLabel* lblFamSour = nullptr;
    QLabel* lblFamChildren = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const FamPanel& p);
    void fillChildren(int famId);
    void sizeChildColumns();
    // Parts of the constructor, in the order the widgets are made (which is their tab order).
    void buildPartner(QHBoxLayout* row, bool wife);
    void buildFamilyFacts(QHBoxLayout* row);
    void buildChildrenAndCitations(QHBoxLayout* lists);
    void buildCardLayout(QWidget* cardSheet);
    void connectPage();
    void buildFamilyMenu();
    void captionWedding();
    void setPortrait(QLabel* img, int persId, bool hasPhoto, bool female, bool isLife, const QVariant& age,
                     const QVariant& lifeTime);
    int currentRow() const;
    QAction* gotoHusbCard_ = nullptr;
    QAction* gotoWifeCard_ = nullptr;
    FamilyChildCommands* childCommands_ = nullptr;

    TfmMain& main_;
    FamiliesModel* model_ = nullptr;
    int handled_ = -1;
};

} // namespace kl
