#pragma once

#include "common/places/LifePath.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabBar;
class QTableView;
class QToolButton;

namespace kl {

class PersonEventsModel;
class TfmMain;

// The persons page's events panel: the user event tabs `tcPersEven` (which
// event types a tab lists and which columns the grid shows), the events grid
// `grdPersEven` of the person the panels show, the new-event button
// `bnAddPersEven` with its menu `pmNewEvent`, edit, delete, the manual order
// of undated events (bnEventUp, bnEventDown), the life path and the context
// menu `pmPersEven`.
class PersonEventsPanel : public QWidget {
    Q_OBJECT
public:
    // A user event tab (a TABS row).
    struct TabEvenData {
        int TAB_ID = 0;
        QString TAB_NAME;
        QString TAB_HINT;
        int COLUMN_SET = 0;
    };

    // `person` answers the person the panels show (-1 none).
    PersonEventsPanel(TfmMain& main, std::function<int()> person, QWidget* parent);
    ~PersonEventsPanel() override;

    // The tabs from TABS (at project open and after the settings dialog
    // stored them); then the tab change of the first tab.
    void LoadPersEvenTabs();
    // Applies the chosen tab: types, new-event button, columns and, while the
    // events are open, their filter.
    void tcPersEvenChange();
    // pmNewEvent with every shown (IS_SHOW) event type by name, then "Other...".
    void BuildNewEventMenu();
    // The person's events were reopened and ordered: the grid follows.
    void loadRows();
    void clearRows();
    void localize();

    const std::vector<TabEvenData>& tabs() const { return tabs_; }
    const TabEvenData* currentTab() const;
    // The current tab's column set; 0 without tabs.
    int columnSet() const;
    // The current tab's event type ids joined by "," ("-1" for none).
    QString typeList() const { return typeList_; }
    PersonEventsModel* model() const { return model_; }
    int currentEventId() const;
    bool locateEvent(int persEvenId);
    // The grid's column customisation: a checkable entry per offered column.
    void fillColumnMenu(QMenu& menu);
    // The grid's rows in grid order, as the life path shows them.
    std::vector<LifePathRow> lifePathRows() const;

    // --- commands -------------------------------------------------------
    // A new event of the type (menu items carry it in data(); 0 or -1: the
    // editor asks); a type above 0 from a type's own menu item is checked
    // against the type's frequency limit first.
    void bnAddPersEvenClick(int evenTypeId, bool checkLimit = true);
    // The plain button of a tab with one event type.
    void bnAddPersEvenNewClick();
    void bnEditPersEvenClick();
    void bnDelPersEvenClick();
    void bnEventUpClick();
    void bnEventDownClick();
    void bnShowPathClick();
    void bnGotoEvenCardClick();

    QTabBar* tcPersEven = nullptr;
    QTableView* grdPersEven = nullptr;
    QToolButton* bnAddPersEven = nullptr;
    QToolButton* bnEditPersEven = nullptr;
    QToolButton* bnDelPersEven = nullptr;
    QToolButton* bnEventUp = nullptr;
    QToolButton* bnEventDown = nullptr;
    QToolButton* bnShowPath = nullptr;
    QLabel* lblPersEvenCount = nullptr; // the footer's count
    QMenu* pmNewEvent = nullptr;
    QMenu* pmPersEven = nullptr;

private:
    // Reopens qryPersEven as it stands, orders it and refills the grid.
    void reopenEvents();
    void applyFilterLines(const QString& types, bool mainTab);
    void applyColumns();
    void fillMenu(const std::vector<std::pair<int, QString>>& types, bool withOther);
    void updateButtons();
    void moveEvent(int delta);
    int currentRow() const;
    int personId() const;
    QAction* makeAction(const QString& name, QMenu* menu);

    TfmMain& main_;
    std::function<int()> person_;
    PersonEventsModel* model_ = nullptr;
    std::vector<TabEvenData> tabs_;
    QString typeList_ = QStringLiteral("-1");
    bool changing_ = false;
    bool loadingTabs_ = false;
};

} // namespace kl
