/*
 * Shows one person's events in a grid below a row of tabs and runs the commands on them. Each tab
 * stands for a list of event types and a column set; changing the tab rewrites filter lines in the
 * shared events query, and the model then takes a fresh copy of the result. Every reload keeps one
 * order: open the query, load the event order, then load the rows, because the rows are placed by
 * that order. Selecting a row moves the query to the same event and sets the buttons. Commands
 * that change data reopen the events or refresh the persons page, then reload the other lists that
 * may show the change.
 */
#include "mainwindow/pages/PersonEventsPanel.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/events/EventRecords.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/EventCommands.h"
#include "mainwindow/pages/EventsPage.h"
#include "mainwindow/pages/PersonEventsModel.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/TabStyle.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

constexpr int kBurial = 58;
// This number also stands as text in the SQL written by applyFilterLines, so the two must change
// together.
constexpr int kBirth = 67;
constexpr int kDeath = 69;
constexpr int kMarriage = 83;
constexpr int kDivorce = 85;

// The name is both the object name and the key of the icon.
QToolButton* toolButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(commandIcon(name));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The person is not stored: the callback is asked each time, so every command works on whoever is
// current at that moment.
PersonEventsPanel::PersonEventsPanel(TfmMain& main, std::function<int()> person, QWidget* parent)
    : QWidget(parent), main_(main), person_(std::move(person))
{
    setObjectName(QStringLiteral("lcPersEven"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    tcPersEven = new QTabBar(this);
    tcPersEven->setObjectName(QStringLiteral("tcPersEven"));
    tcPersEven->setExpanding(false);
    tcPersEven->setDrawBase(false);
    main_.registerTabBar(tcPersEven);
    column->addWidget(tcPersEven);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    bnAddPersEven = toolButton(this, QStringLiteral("bnAddPersEven"));
    // Tag holds the event type that a plain click adds. A value not above zero makes the click do
    // nothing; tcPersEvenChange sets the real one.
    bnAddPersEven->setProperty("Tag", -1);
    bnEditPersEven = toolButton(this, QStringLiteral("bnEditPersEven"));
    bnDelPersEven = toolButton(this, QStringLiteral("bnDelPersEven"));
    bnEventUp = toolButton(this, QStringLiteral("bnEventUp"));
    bnEventDown = toolButton(this, QStringLiteral("bnEventDown"));
    bnShowPath = toolButton(this, QStringLiteral("bnShowPath"));
    bnShowPath->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QToolButton* b : {bnAddPersEven, bnEditPersEven, bnDelPersEven, bnEventUp, bnEventDown, bnShowPath})
        bar->addWidget(b);
    bar->addStretch();
    lblPersEvenCount = new QLabel(this);
    lblPersEvenCount->setObjectName(QStringLiteral("lblPersEvenCount"));
    bar->addWidget(lblPersEvenCount);
    // The command row must stay the second item of this layout, since localize fetches it with
    // itemAt(1).
    column->addLayout(bar);

    grdPersEven = new QTableView(this);
    grdPersEven->setObjectName(QStringLiteral("grdPersEven"));
    grdPersEven->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPersEven->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPersEven->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPersEven->verticalHeader()->setVisible(false);
    grdPersEven->verticalHeader()->setDefaultSectionSize(22);
    grdPersEven->setWordWrap(false);
    grdPersEven->horizontalHeader()->setStretchLastSection(true);
    model_ = new PersonEventsModel(this);
    grdPersEven->setModel(model_);
    if (dmMain) {
        // Event-type icons before the names, the award mark in the award column;
        // the columns follow the tab's column set.
        auto* delegate = new EventGridDelegate(*dmMain, {}, grdPersEven);
        grdPersEven->setItemDelegate(delegate);
        // Column positions differ from set to set, so they are looked up again after each reset. A
        // field the set lacks keeps the default position from Columns. With the delegate as
        // context, the connection ends when the delegate is destroyed.
        connect(model_, &QAbstractItemModel::modelReset, delegate, [this, delegate] {
            EventGridDelegate::Columns cols;
            if (const EventColumnSet* set = model_->columnSet())
                for (int c = 0; c < static_cast<int>(set->columns.size()); ++c) {
                    const QString& f = set->columns[static_cast<size_t>(c)].field;
                    if (f == QStringLiteral("EVEN_TYPE_NAME"))
                        cols.typeName = c;
                    else if (f == QStringLiteral("REWARD_IMAGE"))
                        cols.rewardImage = c;
                }
            delegate->setColumns(cols);
        });
    }
    column->addWidget(grdPersEven, 1);

    pmNewEvent = new QMenu(this);
    pmNewEvent->setObjectName(QStringLiteral("pmNewEvent"));
    pmPersEven = new QMenu(this);
    pmPersEven->setObjectName(QStringLiteral("pmPersEven"));
    // The commands run once the menu or button that started them has closed.
    auto later = [this](std::function<void()> fn) { QTimer::singleShot(0, this, std::move(fn)); };
    connect(makeAction(QStringLiteral("bnPersEvenNew"), pmPersEven), &QAction::triggered, this,
            [this, later] { later([this] { bnAddPersEvenClick(0); }); });
    connect(makeAction(QStringLiteral("bnPersEvenEdit"), pmPersEven), &QAction::triggered, this,
            [this, later] { later([this] { bnEditPersEvenClick(); }); });
    connect(makeAction(QStringLiteral("bnPersEvenDel"), pmPersEven), &QAction::triggered, this,
            [this, later] { later([this] { bnDelPersEvenClick(); }); });
    connect(makeAction(QStringLiteral("bnGotoEvenCard"), pmPersEven), &QAction::triggered, this,
            [this, later] { later([this] { bnGotoEvenCardClick(); }); });
    connect(makeAction(QStringLiteral("bnPersEvenRefresh"), pmPersEven), &QAction::triggered, this,
            [this, later] { later([this] { reopenEvents(); }); });
    grdPersEven->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPersEven, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmPersEven->popup(grdPersEven->viewport()->mapToGlobal(at)); });

    // With several types the button owns a menu that opens on press, so a click acts only when
    // there is no menu and the tab has exactly one type.
    connect(bnAddPersEven, &QToolButton::clicked, this, [this, later] {
        if (!bnAddPersEven->menu() && bnAddPersEven->property("Tag").toInt() > 0)
            later([this] { bnAddPersEvenNewClick(); });
    });
    connect(bnEditPersEven, &QToolButton::clicked, this, [this, later] { later([this] { bnEditPersEvenClick(); }); });
    connect(bnDelPersEven, &QToolButton::clicked, this, [this, later] { later([this] { bnDelPersEvenClick(); }); });
    connect(bnEventUp, &QToolButton::clicked, this, [this] { bnEventUpClick(); });
    connect(bnEventDown, &QToolButton::clicked, this, [this] { bnEventDownClick(); });
    connect(bnShowPath, &QToolButton::clicked, this, [this, later] { later([this] { bnShowPathClick(); }); });
    connect(grdPersEven, &QTableView::doubleClicked, this, [this, later] { later([this] { bnEditPersEvenClick(); }); });
    // While changing_ is set the tab bar is being refilled, and LoadPersEvenTabs calls the handler
    // itself once the tabs are complete.
    connect(tcPersEven, &QTabBar::currentChanged, this, [this] {
        if (!changing_)
            tcPersEvenChange();
    });
    // This must come after setModel, which gives the grid a new selection model; a connection made
    // earlier would watch the old one.
    connect(grdPersEven->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // The events dataset follows the grid (the award picture shows the current event's award).
        const int id = currentEventId();
        if (dmMain && id > 0 && dmMain->qryPersEven->active())
            dmMain->qryPersEven->locate(QStringLiteral("PERS_EVEN_ID"), id);
        updateButtons();
    });
    // The column customisation: the set's columns that are offered, shown or not.
    grdPersEven->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPersEven->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        fillColumnMenu(menu);
        menu.exec(grdPersEven->horizontalHeader()->mapToGlobal(at));
    });
    // Needs the buttons, menus and model created above: it sets their texts and, through
    // applyColumns, gives the model its first columns.
    localize();
    updateButtons();
}

PersonEventsPanel::~PersonEventsPanel() = default;

// The menu owns the action. The object name matters, because localize and updateButtons find the
// action by it.
QAction* PersonEventsPanel::makeAction(const QString& name, QMenu* menu)
{
    auto* a = new QAction(menu);
    a->setObjectName(name);
    menu->addAction(a);
    main_.registerAction(a);
    return a;
}

void PersonEventsPanel::localize()
{
    bnAddPersEven->setToolTip(GetUIString(sAdd));
    bnEditPersEven->setToolTip(GetUIString(sEdit));
    bnDelPersEven->setToolTip(GetUIString(sDel));
    bnEventUp->setToolTip(GetUIString(sUp));
    bnEventDown->setToolTip(GetUIString(sDown));
    bnShowPath->setText(GetUIString(sLifePath) + QStringLiteral("..."));
    // The panel is never narrower than its command row with the life path's caption.
    if (QLayoutItem* bar = layout() ? layout()->itemAt(1) : nullptr) {
        // The row's size is measured afresh with the new caption.
        bar->invalidate();
        // With a row 340 pixels wide the minimum is 340; with one of 250 it stays at 290.
        setMinimumWidth(qMax(290, bar->sizeHint().width()));
    }
    const std::pair<const char*, LocRes> captions[] = {{"bnPersEvenNew", sAdd},
                                                       {"bnPersEvenEdit", sEdit},
                                                       {"bnPersEvenDel", sDel},
                                                       {"bnGotoEvenCard", sCardEvent},
                                                       {"bnPersEvenRefresh", sRefresh}};
    for (const auto& [name, key] : captions)
        if (QAction* a = pmPersEven->findChild<QAction*>(QString::fromLatin1(name)))
            a->setText(GetUIString(key));
    // Only the last entry has a translated caption; the others are type names read from the
    // project.
    for (QAction* a : pmNewEvent->actions())
        if (a->objectName() == QStringLiteral("pmNewEventAll"))
            a->setText(GetUIString(sOther) + QStringLiteral("..."));
    // The captions live in the column sets and the model holds a copy of one, so the sets are
    // rebuilt first and then handed to the model again.
    resetEventColumnSets();
    applyColumns();
}

int PersonEventsPanel::personId() const
{
    return person_ ? person_() : -1;
}

// A tab's data is its index in tabs_. The returned pointer is good only until LoadPersEvenTabs
// refills that vector, and it is null when no tab is chosen.
const PersonEventsPanel::TabEvenData* PersonEventsPanel::currentTab() const
{
    const int i = tcPersEven->currentIndex();
    const int data = i >= 0 ? tcPersEven->tabData(i).toInt() : -1;
    return data >= 0 && data < static_cast<int>(tabs_.size()) ? &tabs_[static_cast<size_t>(data)] : nullptr;
}

// Without a tab the result is 0, which is no set number, so applyColumns falls back to the columns
// shown or the standard ones.
int PersonEventsPanel::columnSet() const
{
    const TabEvenData* t = currentTab();
    return t ? t->COLUMN_SET : 0;
}

void PersonEventsPanel::LoadPersEvenTabs()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    const int style = main_.settings.TabStyle;
    // Removing and adding tabs changes the current one, and the handler would then run on a tab
    // that has no data or no entry in tabs_ yet.
    changing_ = true;
    ui::clearStyledTabs(tcPersEven);
    tabs_.clear();
    {
        db::Statement st(dmMain->ADOConnection,
                         QStringLiteral("SELECT TAB_ID, TAB_NAME, TAB_HINT, COLUMN_SET, IMAGE_INDEX FROM TABS ORDER BY SORT_NO"));
        while (st.step()) {
            TabEvenData t;
            t.TAB_ID = static_cast<int>(st.int64(0));
            t.TAB_NAME = st.text(1);
            t.TAB_HINT = st.text(2);
            t.COLUMN_SET = static_cast<int>(st.int64(3));
            // Tab style 1 and an empty IMAGE_INDEX both give a tab without an icon.
            const QIcon icon = style == 1 || st.isNull(4) ? QIcon() : dmMain->il16.icon(static_cast<int>(st.int64(4)));
            const int i = ui::addStyledTab(tcPersEven, t.TAB_NAME, icon, style);
            tcPersEven->setTabData(i, static_cast<int>(tabs_.size()));
            // The hint is the tab's own text, shown literally.
            if (!t.TAB_HINT.isEmpty())
                tcPersEven->setTabToolTip(i, ui::plainToolTip(t.TAB_HINT));
            tabs_.push_back(t);
        }
    }
    // The first tab is made current while signals are still ignored; the explicit call below then
    // does the work of a tab change once.
    if (tcPersEven->count() > 0)
        tcPersEven->setCurrentIndex(0);
    changing_ = false;
    BuildNewEventMenu();
    // The events query outlives the project: its filter follows the first tab
    // now, even while it is closed, so a person opened later lists that tab's
    // events and not those of the tab chosen in the project before.
    loadingTabs_ = true;
    tcPersEvenChange();
    loadingTabs_ = false;
}

// Rebuilds the one shared add menu from id and name pairs. withOther appends an entry with id -1,
// which opens the editor without a fixed type. Every entry goes through a zero timer, so the menu
// has closed before the editor opens.
void PersonEventsPanel::fillMenu(const std::vector<std::pair<int, QString>>& types, bool withOther)
{
    // The action that started a rebuild may still be on the stack: the old
    // actions leave the menu now and are freed later.
    for (QAction* a : pmNewEvent->actions()) {
        pmNewEvent->removeAction(a);
        a->deleteLater();
    }
    for (const auto& [id, name] : types) {
        // A type's name is data: an "&" in it is shown, not a mnemonic.
        auto* a = new QAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), pmNewEvent);
        // The id is part of the object name, so type 67 becomes pmNewEvent67.
        a->setObjectName(QStringLiteral("pmNewEvent%1").arg(id));
        a->setData(id);
        pmNewEvent->addAction(a);
        connect(a, &QAction::triggered, this, [this, id] {
            QTimer::singleShot(0, this, [this, id] { bnAddPersEvenClick(id); });
        });
    }
    if (withOther) {
        pmNewEvent->addSeparator()->setParent(pmNewEvent);
        auto* other = new QAction(GetUIString(sOther) + QStringLiteral("..."), pmNewEvent);
        other->setObjectName(QStringLiteral("pmNewEventAll"));
        other->setData(-1);
        other->setIcon(commandIcon(QStringLiteral("pmNewEventAll")));
        pmNewEvent->addAction(other);
        connect(other, &QAction::triggered, this,
                [this] { QTimer::singleShot(0, this, [this] { bnAddPersEvenClick(-1); }); });
    }
}

void PersonEventsPanel::BuildNewEventMenu()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // This list is every type marked as shown, sorted by name, with the id settling equal names.
    // It remains in the menu until a tab with several types replaces it.
    std::vector<std::pair<int, QString>> types;
    db::Statement st(dmMain->ADOConnection,
                     QStringLiteral("SELECT EVEN_TYPE_ID, EVEN_TYPE_NAME FROM EVEN_TYPE WHERE IS_SHOW <> 0 ORDER BY "
                                    "EVEN_TYPE_NAME COLLATE NOCASE_U, EVEN_TYPE_ID"));
    while (st.step())
        types.emplace_back(static_cast<int>(st.int64(0)), st.text(1));
    fillMenu(types, true);
}

// Applies the current tab in a fixed order: close the query, read the tab's types, set up the add
// button, switch the columns, rewrite the filter, and reopen only if the query was open before. A
// project must be open and a tab chosen, otherwise nothing is touched.
void PersonEventsPanel::tcPersEvenChange()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen() || main_.fProjectID == -1 || tcPersEven->count() == 0)
        return;
    const TabEvenData* tab = currentTab();
    if (!tab)
        return;
    db::Query* q = dmMain->qryPersEven;
    const bool wasOpen = q->active();
    q->close();
    std::vector<std::pair<int, QString>> types;
    {
        db::Statement st(dmMain->ADOConnection,
                         QStringLiteral("SELECT TET.EVEN_TYPE_ID, ET.EVEN_TYPE_NAME FROM TAB_EVEN_TYPE AS TET INNER JOIN "
                                        "EVEN_TYPE AS ET ON TET.EVEN_TYPE_ID = ET.EVEN_TYPE_ID WHERE TET.TAB_ID = ? "
                                        "ORDER BY TET.SORT_NO"));
        st.bind(1, tab->TAB_ID);
        while (st.step())
            types.emplace_back(static_cast<int>(st.int64(0)), st.text(1));
    }
    // The tab with id 1 is the main one: it filters by no type list, its menu gets the entry for
    // other types, and only there can events be moved.
    const bool mainTab = tab->TAB_ID == 1;
    if (types.empty()) {
        bnAddPersEven->setMenu(nullptr);
        bnAddPersEven->setPopupMode(QToolButton::DelayedPopup);
        bnAddPersEven->setFixedWidth(25);
        bnAddPersEven->setProperty("Tag", -1);
        // A tab without types still needs a value for the IN list, and -1 stands for no type
        // there.
        typeList_ = QStringLiteral("-1");
    } else if (types.size() == 1) {
        bnAddPersEven->setMenu(nullptr);
        bnAddPersEven->setPopupMode(QToolButton::DelayedPopup);
        bnAddPersEven->setFixedWidth(25);
        // The single type goes into Tag, from where a click on the button adds it directly.
        bnAddPersEven->setProperty("Tag", types.front().first);
        typeList_ = QString::number(types.front().first);
    } else {
        fillMenu(types, mainTab);
        bnAddPersEven->setMenu(pmNewEvent);
        bnAddPersEven->setPopupMode(QToolButton::InstantPopup);
        bnAddPersEven->setFixedWidth(41);
        bnAddPersEven->setProperty("Tag", -1);
        QStringList ids;
        for (const auto& t : types)
            ids << QString::number(t.first);
        // Types 67 and 69 give "67,69", which applyFilterLines turns into "(PE.EVEN_TYPE_ID IN
        // (67,69))".
        typeList_ = ids.join(QLatin1Char(','));
    }
    main_.setPersEvenColumnSet(tab->COLUMN_SET);
    applyColumns();
    if (loadingTabs_ && !wasOpen)
        applyFilterLines(typeList_, mainTab);
    // The order list is loaded between open and loadRows because the model sorts by it and takes
    // the dated flags from it. applyColumns has already reset the model, so no current event is
    // left to keep and the first row is selected.
    if (wasOpen) {
        applyFilterLines(typeList_, mainTab);
        q->open();
        dmMain->LoadEventOrder();
        loadRows();
    }
    updateButtons();
}

void PersonEventsPanel::applyFilterLines(const QString& types, bool mainTab)
{
    // The type list holds integers read from the project only.
    db::Query* q = dmMain->qryPersEven;
    q->replaceLine(20, mainTab ? QStringLiteral("(0 = 0)") : QStringLiteral("(PE.EVEN_TYPE_ID IN (%1))").arg(types));
    q->replaceLine(48, mainTab ? QStringLiteral("PE.EVEN_TYPE_ID = 67") : QStringLiteral("PE.EVEN_TYPE_ID = 0"));
    q->replaceLine(75, mainTab ? QStringLiteral("(PE.EVEN_TYPE_ID <> 67) AND")
                               : QStringLiteral("(PE.EVEN_TYPE_ID IN (%1)) AND").arg(types));
}

void PersonEventsPanel::applyColumns()
{
    const EventColumnSet* set = eventColumnSet(columnSet());
    if (!set) {
        // No set yet (or one outside 1 to 8): the standard columns, or those shown.
        if (model_->columnSet())
            return;
        set = eventColumnSet(1);
    }
    // The reset in setColumnSet also clears the grid's current row, so callers that need the event
    // afterwards must take its id first.
    model_->setColumnSet(set);
    // Widths by the kind of column, set with the columns: the grid keeps them
    // from person to person.
    const std::pair<const char*, int> widths[] = {{"EVEN_TYPE_NAME", 110}, {"EVEN_INFO", 200},   {"DATE_ID", 85},
                                                  {"PLACE_NAME", 150},     {"NOTES", 150},       {"RESN", 80},
                                                  {"IMAGE_FOTO", 40},      {"IMAGE_FOTO_2", 40}, {"STR_FIELD_1", 150},
                                                  {"STR_FIELD_2", 150},    {"BOOL_FIELD_1", 70}, {"REWARD_IMAGE", 60}};
    for (int c = 0; c < static_cast<int>(set->columns.size()); ++c) {
        const EventColumn& col = set->columns[static_cast<size_t>(c)];
        // Visibility starts again from the set on each call, so columns switched by hand in the
        // header menu last only until the next tab or language change.
        grdPersEven->setColumnHidden(c, !col.shown);
        // A field missing from the table keeps the width the grid already has for that position.
        for (const auto& [field, width] : widths)
            if (col.field == QLatin1String(field))
                grdPersEven->setColumnWidth(c, width);
    }
    // Resetting the model clears the current row without a currentRowChanged signal, so the
    // buttons are brought up to date here.
    updateButtons();
}

void PersonEventsPanel::fillColumnMenu(QMenu& menu)
{
    // The model's own copy is used, so the position c captured below matches the grid's columns.
    const EventColumnSet* set = model_->columnSet();
    if (!set)
        return;
    for (int c = 0; c < static_cast<int>(set->columns.size()); ++c) {
        const EventColumn& col = set->columns[static_cast<size_t>(c)];
        if (!col.customisable)
            continue;
        QAction* a = menu.addAction(col.caption);
        a->setObjectName(col.field);
        a->setCheckable(true);
        a->setChecked(!grdPersEven->isColumnHidden(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) { grdPersEven->setColumnHidden(c, !on); });
    }
}

void PersonEventsPanel::loadRows()
{
    // The id is taken before load, whose reset clears the current row. If the event is gone, the
    // first row becomes current. Either choice fires currentRowChanged, which moves the query from
    // its first record to the same event.
    const int keep = currentEventId();
    model_->load();
    if (!locateEvent(keep) && model_->rowCount() > 0)
        grdPersEven->setCurrentIndex(model_->index(0, 0));
    // An empty list fires no row change, so the buttons need this call.
    updateButtons();
}

void PersonEventsPanel::clearRows()
{
    model_->clear();
    updateButtons();
}

// Reads the events again for the same tab and person and keeps the current event where it still
// exists. Without a person nothing happens.
void PersonEventsPanel::reopenEvents()
{
    if (!dmMain || personId() < 1)
        return;
    ui::WaitScope wait;
    db::Query* q = dmMain->qryPersEven;
    const int keep = currentEventId();
    q->disableControls();
    q->close();
    q->open();
    q->enableControls();
    dmMain->LoadEventOrder();
    loadRows();
    locateEvent(keep);
}

int PersonEventsPanel::currentRow() const
{
    const QModelIndex i = grdPersEven->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Returns -1 without a current row, a value that locateEvent refuses, so the two can be paired
// around any reload.
int PersonEventsPanel::currentEventId() const
{
    const int row = currentRow();
    return row >= 0 && row < static_cast<int>(model_->rows().size()) ? model_->rows()[static_cast<size_t>(row)].persEvenId
                                                                      : -1;
}

bool PersonEventsPanel::locateEvent(int persEvenId)
{
    const int row = persEvenId > 0 ? model_->rowOfEvent(persEvenId) : -1;
    if (row < 0)
        return false;
    // The current cell goes to the first visible column: with columns 0 and 1 hidden it is column
    // 2.
    int col = 0;
    while (col < model_->columnCount() && grdPersEven->isColumnHidden(col))
        ++col;
    grdPersEven->setCurrentIndex(model_->index(row, col));
    return true;
}

void PersonEventsPanel::updateButtons()
{
    const EditorHost& host = mainHooks().editors;
    // Everything depends on an open events query as well as a person. The editor hooks are tested
    // too, since a command whose hook is not set cannot run.
    const bool person = personId() > 0 && dmMain && dmMain->qryPersEven->active();
    const int row = currentRow();
    const bool has = person && row >= 0;
    bnAddPersEven->setEnabled(person && host.ShowEvenPers);
    bnEditPersEven->setEnabled(has && host.ShowEvenPers);
    bnDelPersEven->setEnabled(has && host.DeleteEvenPers);
    const TabEvenData* tab = currentTab();
    // Reading the row is safe from overrun because has is true only with a valid current index of
    // this model.
    const bool undated = has && !model_->rows()[static_cast<size_t>(row)].dated;
    const EventMoveButtons move = eventMoveButtons(undated, has ? row : -1, model_->rowCount(), tab && tab->TAB_ID == 1);
    bnEventUp->setEnabled(move.up);
    bnEventDown->setEnabled(move.down);
    bnShowPath->setEnabled(person && host.ShowLifePath);
    // The count label belongs to the sets that ask for a footer count and is hidden for the rest.
    const EventColumnSet* set = eventColumnSet(columnSet());
    lblPersEvenCount->setVisible(set && set->footerCount);
    lblPersEvenCount->setText(QString::number(model_->rowCount()));
    // New needs a person and the editor, refresh only a person, edit a current row and the editor,
    // and the remaining entries just a current row.
    for (const char* n : {"bnPersEvenNew", "bnPersEvenEdit", "bnPersEvenDel", "bnGotoEvenCard", "bnPersEvenRefresh"})
        if (QAction* a = pmPersEven->findChild<QAction*>(QString::fromLatin1(n)))
            a->setEnabled(qstrcmp(n, "bnPersEvenNew") == 0 ? person && host.ShowEvenPers
                              : qstrcmp(n, "bnPersEvenRefresh") == 0 ? person
                              : qstrcmp(n, "bnPersEvenEdit") == 0    ? has && host.ShowEvenPers
                                                                     : has);
}

// --- commands ----------------------------------------------------------------

void PersonEventsPanel::bnAddPersEvenClick(int evenTypeId, bool checkLimit)
{
    // evenTypeId is a type's id from the add menu or the button, 0 from the context menu and -1
    // from the entry for other types. The limit is checked only for a positive id, as the other
    // two name no type yet. The command runs only while the persons page is shown.
    EditorHost& host = mainHooks().editors;
    const int person = personId();
    if (!host.ShowEvenPers || !dmMain || person < 1 || main_.pcMain->currentIndex() != TfmMain::pgPers)
        return;
    db::Connection& c = dmMain->ADOConnection;
    if (checkLimit && evenTypeId > 0 && EventLimitReached(c, evenTypeId, person)) {
        ui::messageBox(GetUIString(sWarnAddPersEven), GetUIString(sError), static_cast<ui::Buttons>(ui::Button::Ok), ui::Icon::Error,
                       ui::Button::Ok, &main_);
        return;
    }
    // The editor is handed id, which is then used to find the new row. While it is -1, locateEvent
    // finds nothing and the current row stays.
    int id = -1;
    if (!host.ShowEvenPers(0, evenTypeId, person, id, -1, -1))
        return;
    ui::WaitScope wait;
    reopenEvents();
    locateEvent(id);
    const int row = currentRow();
    // This pointer leads into the model's rows and is invalid after the next load, so the divorce
    // branch reads both person ids before it refreshes the persons page.
    const PersonEventsModel::Row* cur = row >= 0 ? &model_->rows()[static_cast<size_t>(row)] : nullptr;
    // The type is read from the selected row because evenTypeId may be 0 or -1.
    const int type = cur ? cur->evenTypeId : 0;
    if (type == kBirth || type == kDeath)
        main_.persPage->refreshPersons(person);
    // A divorce also changes the couple's record, so the families list and the persons page are
    // reloaded after it is marked.
    if (type == kDivorce) {
        MarkCoupleDivorced(c, cur->persId, cur->persId2);
        main_.reloadList(MainView::NavGroup::Fam, -1);
        main_.persPage->refreshPersons(person);
    }
    main_.reloadList(MainView::NavGroup::Even, id);
}

void PersonEventsPanel::bnAddPersEvenNewClick()
{
    // The one type of the tab: no frequency check.
    bnAddPersEvenClick(bnAddPersEven->property("Tag").toInt(), false);
}

void PersonEventsPanel::bnEditPersEvenClick()
{
    EditorHost& host = mainHooks().editors;
    const int person = personId();
    const int row = currentRow();
    if (!host.ShowEvenPers || person < 1 || row < 0 || main_.pcMain->currentIndex() != TfmMain::pgPers)
        return;
    // Id and type are copied out before the editor opens, because the reloads below replace the
    // model's rows. The type is therefore the one from before the edit, and it decides which lists
    // are reloaded.
    int id = model_->rows()[static_cast<size_t>(row)].persEvenId;
    const int type = model_->rows()[static_cast<size_t>(row)].evenTypeId;
    if (!host.ShowEvenPers(1, type, -1, id, -1, -1))
        return;
    // A burial, birth or death refreshes the persons page; for other types reopening the events is
    // enough.
    if (type == kBurial || type == kBirth || type == kDeath) {
        main_.persPage->refreshPersons(person);
        locateEvent(id);
    } else {
        reopenEvents();
        if (!locateEvent(id) && model_->rowCount() > 0)
            grdPersEven->setCurrentIndex(model_->index(0, 0));
    }
    main_.reloadList(MainView::NavGroup::Even, id);
    if (type == kMarriage)
        main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonEventsPanel::bnDelPersEvenClick()
{
    const int person = personId();
    const int row = currentRow();
    if (!dmMain || person < 1 || row < 0 || main_.pcMain->currentIndex() != TfmMain::pgPers)
        return;
    // A copy, not a reference: the row is still needed after the reloads have replaced the model's
    // contents.
    const PersonEventsModel::Row r = model_->rows()[static_cast<size_t>(row)];
    db::Connection& c = dmMain->ADOConnection;
    EventToDelete e;
    e.persEvenId = r.persEvenId;
    e.typeId = r.evenTypeId;
    e.typeName = r.typeName;
    e.pers1 = r.persId;
    e.pers2 = r.persId2;
    e.name1 = PersonDisplayName(c, r.persId);
    e.name2 = PersonDisplayName(c, r.persId2);
    e.ownerName = PersonDisplayName(c, person);
    bool withRecord = false;
    // Nothing has been changed up to here, so a refusal simply ends the command; withRecord
    // carries the answer on to deleteEvent.
    if (!askDeleteEvent(e, &main_, withRecord))
        return;
    const EventDeleted done = deleteEvent(e, withRecord);
    if (!done.deleted)
        return;
    {
        ui::WaitScope wait;
        if (done.person || e.typeId == kBirth || e.typeId == kDeath) {
            dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
            main_.persPage->refreshPersons(person);
        } else {
            reopenEvents();
            // The selection stays at the same position, which now holds the following event.
            // Deleting row 4 of 5 leaves 4 rows and qBound(0, 4, 3) gives 3, the new last row;
            // deleting row 1 selects row 1 again.
            if (model_->rowCount() > 0)
                grdPersEven->setCurrentIndex(model_->index(qBound(0, row, model_->rowCount() - 1), 0));
        }
    }
    main_.reloadList(MainView::NavGroup::Even, -1);
    if (done.families)
        main_.reloadList(MainView::NavGroup::Fam, -1);
}

void PersonEventsPanel::moveEvent(int delta)
{
    const int person = personId();
    const TabEvenData* tab = currentTab();
    const int row = currentRow();
    // The row number is used directly as an index into the event order, which works only on the
    // main tab and when both have the same length.
    if (!dmMain || person < 1 || !tab || tab->TAB_ID != 1 || row < 0
        || static_cast<int>(dmMain->fEventOrder.size()) != model_->rowCount())
        return;
    // A refused move leaves the list unchanged, so nothing is reloaded or stored.
    if (!MoveEventOrderItem(dmMain->fEventOrder, row, delta))
        return;
    // After the reload the same row number belongs to another event, so the moved one is found
    // again by its id.
    const int id = model_->rows()[static_cast<size_t>(row)].persEvenId;
    // The grid re-sorts by the list, then the order is stored.
    model_->load();
    locateEvent(id);
    StoreEventOrder(dmMain->ADOConnection, person, dmMain->fEventOrder);
    updateButtons();
}

void PersonEventsPanel::bnEventUpClick()
{
    moveEvent(-1);
}

void PersonEventsPanel::bnEventDownClick()
{
    moveEvent(1);
}

// Turns the model's rows, in the order shown, into the rows of the life path. Numbering comes last
// because it works on the finished list.
std::vector<LifePathRow> PersonEventsPanel::lifePathRows() const
{
    std::vector<LifePathRow> out;
    auto number = [](const QVariant& v) -> std::optional<double> {
        bool ok = false;
        const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return !v.isNull() && ok ? std::optional<double>(d) : std::nullopt;
    };
    for (const PersonEventsModel::Row& r : model_->rows()) {
        LifePathRow p;
        p.EVEN_TYPE_NAME = r.typeName;
        p.DATE_STR = r.dateText;
        p.hasPlace = r.hasPlace;
        p.PLACE_NAME = r.placeName;
        p.LATITUDE = number(r.latitude);
        p.LONGITUDE = number(r.longitude);
        p.ADD_INFO = r.info;
        p.NOTES = r.notes;
        out.push_back(p);
    }
    numberLifePath(out);
    return out;
}

void PersonEventsPanel::bnShowPathClick()
{
    EditorHost& host = mainHooks().editors;
    if (!host.ShowLifePath || personId() < 1)
        return;
    // The life path gets the events of the current tab only, since the rows come from the model
    // and not from the database.
    host.ShowLifePath(lifePathRows());
}

void PersonEventsPanel::bnGotoEvenCardClick()
{
    const int id = currentEventId();
    if (id < 1 || !main_.evenPage)
        return;
    // The navigation group is switched and the page opened before the search, so that locate works
    // on a loaded list.
    main_.dxNavBar->setActiveGroup(TfmMain::grpEven);
    main_.evenPage->open();
    // An event hidden by the type filter is shown with all events.
    if (!main_.evenPage->locate(id) && main_.evenPage->focusTypeNode(true, 1))
        main_.evenPage->locate(id);
}

} // namespace kl
