/*
 * Runs the persons page: the constructor builds the table layout, the card layout and the menus
 * once, and from then on the page follows the grid's current row. A row change reaches
 * dsPersDataChange, which reads the person, stores the id in handled_ and fills panels, photo,
 * relatives tree and menus; the names, tasks and events panels ask for handled_ through callbacks.
 * Changes to the data mostly end in refreshPersons, which drops what was cached, reloads the list
 * and forces such a pass. The table and the card share one set of photo, tree, facts and events
 * widgets, moved by movePersDetails. The main window's actions with their menus, and dmMain, must
 * exist before the page is constructed.
 */
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/PersonsCommands.h"
#include "mainwindow/pages/RecordDocsPanels.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/PhotoRowHeights.h"
#include "mainwindow/pages/PersonPhotoCommands.h"
#include "mainwindow/pages/PersonNamesCitations.h"
#include "mainwindow/pages/PersonTasksPanel.h"
#include "mainwindow/pages/PersonEventsPanel.h"
#include "mainwindow/pages/PersonFactsGrid.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/MainView.h"
#include "database/TdmMain.h"
#include "database/panels/PersonDetails.h"
#include "database/panels/PersonPanel.h"
#include "database/panels/Portraits.h"
#include "database/panels/RelativesTree.h"
#include "database/persons/PersonNameIndex.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/PersonPanelView.h"
#include "mainwindow/pages/RecordGrid.h"
#include "mainwindow/pages/PlacesCommands.h"
#include "mainwindow/pages/PlacesPage.h"
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/db/Connection.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/WaitCursor.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/image/DataImage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Picture.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/ThemeIcon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kl {

namespace {

// Size of the photo box in pixels. Pictures are scaled to fit 4 less each way, 116 by 156, so that
// they stay within the label's frame.
constexpr int kPhotoW = 120;
constexpr int kPhotoH = 160;

// Makes an empty named container for a part that may change places. The layout is set here because
// put() adds through into->layout() and would dereference null on a plain widget. The parent owns
// the result.
QWidget* slot(QWidget* parent, const QString& name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    return w;
}

// Moves a widget into a slot; calling it again for the same slot does nothing, so layout switches
// may be repeated freely.
void put(QWidget* what, QWidget* into)
{
    if (what->parentWidget() == into)
        return;
    what->setParent(into);
    into->layout()->addWidget(what);
    // setParent hides a widget, so without this call the moved part would stay invisible in its
    // new slot.
    what->show();
}

} // namespace

// The order of the build steps matters: connectPage needs both panel views and both lists, and
// buildMenus hangs a menu on the tree made by buildFamilyTree. commands_ receives the page while
// it is still being built, which works because its constructor merely stores the references.
PersonsPage::PersonsPage(TfmMain& main, QTableView* grid, QWidget* panel, QWidget* cardSheet)
    : QObject(&main), main_(main), commands_(std::make_unique<PersonsCommands>(*this, main))
{
    grdPers = grid;
    lcPers = panel;
    model_ = new PersonsModel(this);
    // Setting the model gives the grid a new selection model. It has to happen before
    // buildCardLayout shares that selection model and connectPage listens to it.
    grdPers->setModel(model_);
    grdPers->setSortingEnabled(true);
    grdPers->horizontalHeader()->setSortIndicatorShown(true);
    grdPers->horizontalHeader()->setSectionsMovable(true);
    grdPers->setIconSize(QSize(32, 32));
    new PhotoRowHeights(grdPers, model_, [this] { return main_.settings.mCurrentPhotoZoom; });
    // Typing in the grid finds the person through the name index, never by
    // reading the rows.
    if (auto* searchable = dynamic_cast<RecordGrid*>(grdPers))
        searchable->setKeyboardSearch([this](const QString& typed) {
            if (!dmMain || !model_->isOpen())
                return;
            // Asks the index for one match, which is enough to move to. When nothing matches the
            // typed text, the current row stays as it is.
            const std::vector<PersonNameEntry> found = PersonNameIndex::ofProject().find(typed, 1);
            if (!found.empty())
                locate(found.front().persId);
        });
    buildTableLayout(panel);
    buildPhotoBox();
    buildFamilyTree();
    buildCardLayout(cardSheet);
    connectPage();
    buildMenus();
}

// Lays the parts out in one row; the stretch factors 0, 1, 8, 6 and 7 share out the spare width,
// so the tree gets the largest part and the photo none.
void PersonsPage::buildTableLayout(QWidget* panel)
{
    // The table layout: photo, panel labels, relatives tree (the notes follow).
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);
    lcPersItem25 = slot(panel, QStringLiteral("lcPersItem25"));
    row->addWidget(lcPersItem25, 0, Qt::AlignTop);
    dxLayoutControl1 = new PersonPanelView(QStringLiteral("dxLayoutControl1"), QString(), panel);
    row->addWidget(dxLayoutControl1, 1, Qt::AlignTop);
    lcPersTreeItem = slot(panel, QStringLiteral("lcPersTreeItem"));
    row->addWidget(lcPersTreeItem, 8);
    // The names and citations shown are those of the person the panels show.
    tcPersNames = new PersonNamesCitations([this] { return handled_; }, panel);
    row->addWidget(tcPersNames, 6);
    // The person's tasks beside the names and citations.
    persTasks = new PersonTasksPanel([this] { return handled_; }, tcPersNames);
    tcPersNames->addTab(persTasks, QString());
    // The person's facts first among them, grouped by category.
    lcPersFactItem = slot(tcPersNames, QStringLiteral("lcPersFactItem"));
    // Inserting at 0 pushes the tabs already there one place to the right. localize() therefore
    // finds its tabs with indexOf instead of fixed numbers.
    tcPersNames->insertTab(0, lcPersFactItem, QString());
    tcPersNames->setCurrentIndex(0);
    lcPersEvenItem = slot(panel, QStringLiteral("lcPersEvenItem"));
    row->addWidget(lcPersEvenItem, 7);
    persEvents = new PersonEventsPanel(main_, [this] { return handled_; }, lcPersEvenItem);
    lcPersEvenItem->layout()->addWidget(persEvents);
    // The relatives' names, the tabs of names and events and their columns
    // stay readable however many parts the row holds; the notes and the
    // documents take what is left.
    lcPersTreeItem->setMinimumWidth(140);
    grdFact = new PersonFactsGrid(lcPersFactItem);
    lcPersFactItem->layout()->addWidget(grdFact);
}

// Wraps the picture and its two step buttons in lcPersFoto, so that movePersDetails can carry them
// between table and card as one piece. The buttons start disabled; showMainPhoto enables them when
// there is a portrait to step to.
void PersonsPage::buildPhotoBox()
{
    lcPersFoto = new QWidget(lcPersItem25);
    lcPersFoto->setObjectName(QStringLiteral("lcPersFoto"));
    auto* fotoCol = new QVBoxLayout(lcPersFoto);
    fotoCol->setContentsMargins(0, 0, 0, 0);
    imgFoto = new QLabel(lcPersFoto);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setFixedSize(kPhotoW, kPhotoH);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    fotoCol->addWidget(imgFoto);
    auto* buttons = new QHBoxLayout;
    bnPrevPhoto = new QToolButton(lcPersFoto);
    bnPrevPhoto->setObjectName(QStringLiteral("bnPrevPhoto"));
    bnPrevPhoto->setIcon(ui::fromTheme({QStringLiteral("go-previous")}));
    bnNextPhoto = new QToolButton(lcPersFoto);
    bnNextPhoto->setObjectName(QStringLiteral("bnNextPhoto"));
    bnNextPhoto->setIcon(ui::fromTheme({QStringLiteral("go-next")}));
    bnPrevPhoto->setEnabled(false);
    bnNextPhoto->setEnabled(false);
    buttons->addWidget(bnPrevPhoto);
    buttons->addStretch();
    buttons->addWidget(bnNextPhoto);
    fotoCol->addLayout(buttons);
    lcPersItem25->layout()->addWidget(lcPersFoto);
}

// Shows the dxFamily dataset as a tree linked by ID and PARENT_ID. The address of the dataset is
// taken here, so dmMain must already be set when the page is built.
void PersonsPage::buildFamilyTree()
{
    tlFamily = new QTreeView(lcPersTreeItem);
    tlFamily->setObjectName(QStringLiteral("tlFamily"));
    tlFamily->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlFamily->setUniformRowHeights(true);
    tlFamily->setAllColumnsShowFocus(true);
    tlFamily->setHeaderHidden(true);
    // Shallow steps leave the relatives' names more of the tree's width.
    tlFamily->setIndentation(12);
    lcPersTreeItem->layout()->addWidget(tlFamily);
    familyModel_ = new db::DatasetTreeModel(&dmMain->dxFamily, QStringLiteral("ID"), QStringLiteral("PARENT_ID"), this);
    // The order fixes the column numbers: 0 is the role and 1 the name, and showRelatives sizes
    // them by these numbers.
    familyModel_->setColumns({QStringLiteral("ROLE_NAME"), QStringLiteral("PERS_NAME")});
    tlFamily->setModel(familyModel_);
    familyModel_->bindView(tlFamily);
    connect(tlFamily, &QTreeView::activated, this, [this](const QModelIndex& i) {
        // The node id comes from the dataset's current record, not from the index passed in, so
        // view and dataset must stand on the same row here.
        commands_->tlFamilyActivated(dmMain->dxFamily.fieldByName(QStringLiteral("ID")).asInteger());
        Q_UNUSED(i);
    });
}

void PersonsPage::buildCardLayout(QWidget* cardSheet)
{
    // The card layout: the cards beside the card panel.
    auto* cardRow = new QHBoxLayout(cardSheet);
    cardRow->setContentsMargins(0, 0, 0, 0);
    grdPers2 = new QListView(cardSheet);
    grdPers2->setObjectName(QStringLiteral("grdPers2"));
    grdPers2->setModel(model_);
    // The list beside the card shows the names; the columns are known only
    // once the persons are opened, so the column follows every reset.
    auto showNames = [this] { grdPers2->setModelColumn(qMax(0, model_->columnOfField(QStringLiteral("DISPLAY_NAME")))); };
    showNames();
    connect(model_, &QAbstractItemModel::modelReset, grdPers2, showNames);
    // With one selection model for both lists, a move in either is a move in the other, and a
    // single connection in connectPage serves both. This requires that both views use the same
    // model.
    grdPers2->setSelectionModel(grdPers->selectionModel());
    grdPers2->setUniformItemSizes(true);
    cardRow->addWidget(grdPers2, 2);
    lcPersCard = new QWidget(cardSheet);
    lcPersCard->setObjectName(QStringLiteral("lcPersCard"));
    auto* cardCol = new QVBoxLayout(lcPersCard);
    lcPersCardItem2 = slot(lcPersCard, QStringLiteral("lcPersCardItem2"));
    cardCol->addWidget(lcPersCardItem2);
    auto* cardTop = new QHBoxLayout;
    dxLayoutControl3Item15 = slot(lcPersCard, QStringLiteral("dxLayoutControl3Item15"));
    cardTop->addWidget(dxLayoutControl3Item15, 0, Qt::AlignTop);
    dxLayoutControl3 = new PersonPanelView(QStringLiteral("dxLayoutControl3"), QStringLiteral("C"), lcPersCard);
    cardTop->addWidget(dxLayoutControl3, 1, Qt::AlignTop);
    cardCol->addLayout(cardTop);
    // The relatives tree and the facts side by side.
    auto* cardLists = new QHBoxLayout;
    lcPersCardTreeItem = slot(lcPersCard, QStringLiteral("lcPersCardTreeItem"));
    cardLists->addWidget(lcPersCardTreeItem, 1);
    lcPersCardFactItem = slot(lcPersCard, QStringLiteral("lcPersCardFactItem"));
    cardLists->addWidget(lcPersCardFactItem, 1);
    cardCol->addLayout(cardLists, 1);
    lcPersCardEvenItem = slot(lcPersCard, QStringLiteral("lcPersCardEvenItem"));
    cardCol->addWidget(lcPersCardEvenItem, 2);
    cardRow->addWidget(lcPersCard, 3);
}

void PersonsPage::connectPage()
{
    // The birth, death and burial captions edit their event; the commands run
    // after the click has finished.
    for (PersonPanelView* view : {dxLayoutControl1, dxLayoutControl3})
        connect(view, &PersonPanelView::labelActivated, this, [this](const QString& name, int tag) {
            // Matches items 1, 5 and 2 of either panel, for instance dxLayoutControl3Item5, and
            // nothing longer such as Item12. For these captions the tag is the event's id; the
            // remaining labels go to panelLabelClick by name.
            static const QRegularExpression eventCaption(QStringLiteral("^dxLayoutControl[13]Item[152]$"));
            if (eventCaption.match(name).hasMatch())
                QTimer::singleShot(0, this, [this, tag] { dxLayoutControl1Item1CaptionClick(tag); });
            else
                QTimer::singleShot(0, this, [this, name, tag] { panelLabelClick(name, tag); });
        });
    // Listens to row changes, so moving between the columns of one row does not refill the panels.
    connect(grdPers->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { dsPersDataChange(); });
    connect(grdPers, &QTableView::doubleClicked, this, [this] { commands_->bnEditPersonClick(); });
    connect(grdPers2, &QListView::doubleClicked, this, [this] { commands_->bnEditPersonClick(); });
    connect(bnPrevPhoto, &QToolButton::clicked, this, [this] { stepPortrait(-1); });
    connect(bnNextPhoto, &QToolButton::clicked, this, [this] { stepPortrait(1); });
    // The photo's menu: load a picture as the new main photo, delete it.
    imgFoto->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* load = new QAction(GetUIString(sLoad), imgFoto);
    load->setObjectName(QStringLiteral("bnImgLoad"));
    imgFoto->addAction(load);
    main_.registerAction(load);
    connect(load, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { bnImgLoadClick(); }); });
    auto* del = new QAction(GetUIString(sDel), imgFoto);
    del->setObjectName(QStringLiteral("bnImgDelete"));
    imgFoto->addAction(del);
    main_.registerAction(del);
    connect(del, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, [this] { bnImgDeleteClick(); }); });
    // Keep the current person when a sort rebuilds the rows.
    auto keep = std::make_shared<int>(-1);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this, keep] { *keep = currentId(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this, keep] {
        // When the kept person is no longer in the rows, the first row becomes current. When
        // nobody was current before (-1), nothing is selected here.
        if (*keep > 0 && !locate(*keep) && model_->rowCount() > 0)
            grdPers->setCurrentIndex(model_->index(0, 0));
    });
}

// Defined here because deleting commands_ needs the complete PersonsCommands type, which is
// included above.
PersonsPage::~PersonsPage() = default;

// Looks an action up by name in the main window. Several callers use the result without testing
// it, so those actions must be registered before the page is built or refreshed.
QAction* PersonsPage::act(const QString& name) const
{
    return main_.action(name);
}

int PersonsPage::currentRow() const
{
    const QModelIndex cur = grdPers->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

// The key of the current row, or -1 when no row is current. Callers treat a negative value as "no
// person".
int PersonsPage::currentId() const
{
    const int row = currentRow();
    return row >= 0 ? model_->keyAt(row) : -1;
}

// Makes a person's row current and centres it; the row change then refills the panels through
// dsPersDataChange. Returns false and leaves the current row alone when the model has no row for
// the key.
bool PersonsPage::locate(int persId)
{
    const int row = model_->rowOfKey(persId);
    if (row < 0)
        return false;
    // Keeps the current column, so that the grid does not jump sideways. Without a current index
    // the column is -1 and becomes 0.
    const QModelIndex i = model_->index(row, qMax(0, grdPers->currentIndex().column()));
    grdPers->setCurrentIndex(i);
    grdPers->scrollTo(i, QAbstractItemView::PositionAtCenter);
    return true;
}

// Chooses the current row after a reload: the wanted person if it can be found, otherwise the row
// at the old position.
void PersonsPage::afterReload(int persId, int fallbackRow)
{
    if (persId > 0 && locate(persId))
        return;
    const int n = model_->rowCount();
    if (n == 0) {
        // An empty list has no row that could become current and start a refresh, so the panels
        // are emptied by a forced call.
        dsPersDataChange(true);
        return;
    }
    // Example: the last of 10 rows is deleted, so fallbackRow is 9 and n is 9; the bound gives 8,
    // the new last row. A fallback of -1 gives row 0.
    const int row = qBound(0, fallbackRow, n - 1);
    grdPers->setCurrentIndex(model_->index(row, 0));
    grdPers->scrollTo(model_->index(row, 0));
}

// Reloads the list after a change and shows persId, or the row at the old position when persId is
// not positive or not found. Does nothing while no list is open.
void PersonsPage::refreshPersons(int persId)
{
    if (!dmMain || !model_->isOpen())
        return;
    // Must be read before reload(), after which the old row position is gone.
    const int row = currentRow();
    // Relatives and parents' names are read afresh after any change.
    dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
    dmMain->qryPersAll->close();
    // Forgetting the handled person, like emptying PERS_ID above, defeats the early return in
    // dsPersDataChange, which would otherwise take the same id as already shown.
    handled_ = -1;
    model_->reload();
    afterReload(persId, row);
    // Forced because the current row may end up where it was, and then no row change would refill
    // the panels.
    dsPersDataChange(true);
}

// Empties the panels when there is no person to show. handled_ is reset first, since the names and
// tasks panels ask for it through their callbacks when their commands are updated.
void PersonsPage::clear()
{
    handled_ = -1;
    tcPersNames->updateCommands();
    persTasks->updateCommands();
    persEvents->clearRows();
    dxLayoutControl1->clearLabels();
    dxLayoutControl3->clearLabels();
    imgFoto->clear();
    showNotes(QString());
    if (dmMain && dmMain->dxFamily.isActive()) {
        // With the controls disabled, the views bound to the dataset are not updated record by
        // record while it is emptied.
        dmMain->dxFamily.disableControls();
        dmMain->dxFamily.emptyTable();
        dmMain->dxFamily.enableControls();
    }
    for (const char* n : {"bnParents", "bnBrotherSister", "bnPartner", "bnChildren", "bnSetTwins"})
        if (QAction* a = act(QString::fromLatin1(n)))
            a->setEnabled(false);
    // The header text is touched only while the persons page is in front, so a refresh in the
    // background does not wipe what another page shows there. dsPersDataChange applies the same
    // test before writing the name.
    if (main_.pcMain->currentIndex() == TfmMain::pgPers)
        ui::setDataText(main_.lblHeader2, QString());
}

void PersonsPage::showNotes(const QString& notes)
{
    // The notes box moves between the table and the card: found by its name.
    if (auto* ed = named<QPlainTextEdit>("edPersNotes"))
        ed->setPlainText(notes);
}

// Finds a child of the main window by name and remembers it, which spares a search through the
// whole object tree on later calls. Returns null when there is none; that result is searched for
// again next time.
template <class T>
T* PersonsPage::named(const char* name)
{
    const QString key = QString::fromLatin1(name);
    QPointer<QObject>& slot = named_[key];
    // The QPointer turns null when the object is destroyed, and the cast and name check reject an
    // object of another type or one since renamed. In these cases the search below runs afresh and
    // replaces the entry.
    if (auto* found = qobject_cast<T*>(slot.data()); found && found->objectName() == key)
        return found;
    T* found = main_.findChild<T*>(key);
    slot = found;
    return found;
}
// The template's body is visible in this source file alone, so this instantiation is what lets
// other sources link to named<QMenu>.
template QMenu* PersonsPage::named<QMenu>(const char*);

// Brings the whole page onto the current row's person. Without force it returns early when that
// person is already shown; force is for callers that changed the data or the language. While a
// pass is running, further calls return at once, because filling the widgets can itself raise
// change signals.
void PersonsPage::dsPersDataChange(bool force)
{
    if (!dmMain || !dmMain->ADOConnection.isOpen() || !model_->isOpen() || handling_)
        return;
    const int id = currentId();
    // The names query's person is the person the panels show.
    const QVariant shown = dmMain->qryNames->param(QStringLiteral("PERS_ID"));
    // Both marks must agree with the row. Example: a sort keeps person 17 current, the query's
    // PERS_ID and handled_ are both 17, and nothing is read again. After refreshPersons the
    // parameter is null and handled_ is -1, so the same person is read anew.
    if (!force && !shown.isNull() && shown.toInt() == id && handled_ == id)
        return;
    handling_ = true;
    // Clears the flag on every way out, the early returns included. Left set, it would block all
    // later refreshes.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{handling_};
    main_.setNavGroupCaption(MainView::NavGroup::Pers, navGroupCaption(GetUIString(sPersons), model_->totalCount()));
    updateCommands(id > 0);
    // No current row: the detail queries are reopened for -1 and the facts are set to nobody, so
    // that no rows of the previous person remain.
    if (id < 0) {
        clear();
        ReopenPersDetails(*dmMain, -1, QString());
        grdFact->setPerson(-1);
        return;
    }
    const PersPanel p = ReadPersPanel(*dmMain, id, mainState().fScreenClass == QStringLiteral("SMALL"));
    if (!p.found) {
        clear();
        return;
    }
    // Set before the panels are loaded, because the events, names and tasks panels learn the
    // person from it. sex_ is kept for the partner commands, which read it when they run.
    handled_ = id;
    sex_ = p.sex;
    for (const char* n : {"bnParents", "bnBrotherSister", "bnPartner", "bnChildren"})
        act(QString::fromLatin1(n))->setEnabled(true);
    dxLayoutControl1->apply(p);
    dxLayoutControl3->apply(p);
    showNotes(p.notes);
    if (main_.pcMain->currentIndex() == TfmMain::pgPers)
        ui::setDataText(main_.lblHeader2, p.displayName);
    recordHistory(id);
    setPhoto(id, p.hasPhoto, p.sex, p.isLife, p.age, p.lifeTime);
    if (QAction* fav = act(QStringLiteral("bnPersAddFavorit"))) {
        fav->setText(GetUIString(p.favorite ? sDelFromFavorite : sAddInFavorite));
        // The text and the data change together: 1 means the person is among the favourites and
        // the command would remove it.
        fav->setData(p.favorite ? 1 : 0);
    }
    ReopenPersDetails(*dmMain, id, p.sex);
    grdFact->setPerson(id);
    persEvents->loadRows();
    const RelativesTree tree = BuildRelativesTree(*dmMain, id, p.sex);
    // The dataset is filled before showRelatives, which measures and expands the model built over
    // it.
    FillDxFamily(*dmMain, tree.nodes);
    showRelatives(tree.nodes);
    fillMenus(tree.commands);
    tcPersNames->updateCommands();
    persTasks->updateCommands();
}

// Sets the commands that depend on having a current person, on an installed editor, or on both. It
// runs before the person is read, so the commands are right for an empty list too.
void PersonsPage::updateCommands(bool hasPerson)
{
    // A command whose editor is not installed stays disabled.
    const EditorHost& host = mainHooks().editors;
    act(QStringLiteral("bnNewPerson"))->setEnabled(static_cast<bool>(host.ShowPers));
    act(QStringLiteral("bnEditPerson"))->setEnabled(hasPerson && host.ShowPers);
    act(QStringLiteral("bnDelPerson"))->setEnabled(hasPerson && host.DeletePers);
    if (QAction* gotoFam = main_.action(QStringLiteral("bnGotoFam")))
        gotoFam->setEnabled(hasPerson);
    act(QStringLiteral("bnGraphsPerson"))->setEnabled(hasPerson && host.ShowTree);
    act(QStringLiteral("bnReportsPerson"))->setEnabled(hasPerson && host.ShowPreview);
    act(QStringLiteral("bnFind"))->setEnabled(static_cast<bool>(host.ShowFind));
    act(QStringLiteral("bnFamWizard"))->setEnabled(static_cast<bool>(host.ShowFamilyWizard));
    act(QStringLiteral("bnPersAddFavorit"))->setEnabled(hasPerson);
}

// Appends the person to the visited list and makes it the current position. Stepping with bnPrev
// and bnNext switches recording off, so those steps add nothing.
void PersonsPage::recordHistory(int persId)
{
    MainState& s = mainState();
    if (!s.fPersHistoryRecord)
        return;
    s.fPersHistory << QString::number(persId);
    // Entries ahead of the old position are kept. Example: in 5, 8, 13 standing on 5, a visit to
    // 20 gives 5, 8, 13, 20 at position 3, and stepping back leads to 13.
    s.fPersHistoryPos = static_cast<int>(s.fPersHistory.size()) - 1;
    act(QStringLiteral("bnPrev"))->setEnabled(s.fPersHistoryPos > 0);
    act(QStringLiteral("bnNext"))->setEnabled(false);
}

void PersonsPage::bnPrevClick()
{
    MainState& s = mainState();
    if (s.fPersHistory.isEmpty())
        return;
    // Goes back when bnPrev sent the signal or when called directly with no sender; any other
    // sender means forward. The connection must therefore be direct, as sender() holds the action
    // only while its signal is being delivered.
    const bool back = sender() == act(QStringLiteral("bnPrev")) || !sender();
    // The bound keeps the position inside the list. Example: with 3 entries at position 2, a step
    // back gives 1, and both buttons are then enabled.
    s.fPersHistoryPos = qBound(0, s.fPersHistoryPos + (back ? -1 : 1), static_cast<int>(s.fPersHistory.size()) - 1);
    act(QStringLiteral("bnPrev"))->setEnabled(s.fPersHistoryPos > 0);
    act(QStringLiteral("bnNext"))->setEnabled(s.fPersHistoryPos < s.fPersHistory.size() - 1);
    const int id = s.fPersHistory.at(s.fPersHistoryPos).toInt();
    // locate() refills the page before it returns, so recording is off just for that call.
    // Otherwise the step would be appended as a new visit and the position thrown to the end.
    s.fPersHistoryRecord = false;
    locate(id);
    s.fPersHistoryRecord = true;
}

// Steps one entry forward by the same rules as bnPrevClick, without asking for the sender. At the
// last entry the bound leaves the position unchanged.
void PersonsPage::bnNextClick()
{
    MainState& s = mainState();
    if (s.fPersHistory.isEmpty())
        return;
    s.fPersHistoryPos = qBound(0, s.fPersHistoryPos + 1, static_cast<int>(s.fPersHistory.size()) - 1);
    act(QStringLiteral("bnPrev"))->setEnabled(s.fPersHistoryPos > 0);
    act(QStringLiteral("bnNext"))->setEnabled(s.fPersHistoryPos < s.fPersHistory.size() - 1);
    const int id = s.fPersHistory.at(s.fPersHistoryPos).toInt();
    s.fPersHistoryRecord = false;
    locate(id);
    s.fPersHistoryRecord = true;
}

// Shows the main photo and prepares the list for stepping through the portraits, or shows a
// silhouette chosen by sex, life state and age when there is no photo.
void PersonsPage::setPhoto(int persId, bool hasPhoto, const QString& sex, bool isLife, const QVariant& age,
                           const QVariant& lifeTime)
{
    MainState& s = mainState();
    db::Connection& c = dmMain->ADOConnection;
    if (!hasPhoto) {
        const ui::Picture& pic = SilhouetteFor(*dmMain, sex, isLife, age, lifeTime);
        imgFoto->setPixmap(pic.pixmap().scaled(kPhotoW - 4, kPhotoH - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        imgFoto->setProperty("silhouette", pic.resource());
        s.fPortraits.clear();
        // -1 marks that a silhouette is shown; stepPortrait and bnImgDeleteClick rely on it and do
        // nothing then.
        s.fPortraitIndex = -1;
        bnPrevPhoto->setEnabled(false);
        bnNextPhoto->setEnabled(false);
        return;
    }
    // The portrait list: the main photo, then the person's other portraits.
    s.fPortraits = QStringList{QStringLiteral("0")};
    {
        db::Statement st(c, QStringLiteral("SELECT PERS_AVAT_ID FROM PERS_AVAT WHERE PERS_ID = ? ORDER BY PERS_AVAT_ID"));
        st.bind(1, persId);
        while (st.step())
            s.fPortraits << QString::number(st.int64(0));
    }
    s.fPortraitIndex = 0;
    showMainPhoto(persId);
}

// Reads the main photo afresh from PERS, so it also serves stepPortrait right after a swap. The
// portrait list and its index must be set beforehand, since the buttons depend on them.
void PersonsPage::showMainPhoto(int persId)
{
    MainState& s = mainState();
    QByteArray bytes;
    {
        db::Statement st(dmMain->ADOConnection, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
        st.bind(1, persId);
        if (st.step())
            bytes = st.blob(0);
    }
    const QImage img = image::decodeDataImage(bytes);
    imgFoto->setPixmap(QPixmap::fromImage(img).scaled(kPhotoW - 4, kPhotoH - 4, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
    imgFoto->setProperty("silhouette", QString());
    // Example: in a list of 3 at index 0, back is off and forward is on, as 0 + 1 is less than 3;
    // at index 2 it is the other way round.
    bnPrevPhoto->setEnabled(s.fPortraitIndex > 0);
    bnNextPhoto->setEnabled(s.fPortraitIndex + 1 < s.fPortraits.size());
}

void PersonsPage::showRelatives(const std::vector<RelativeNode>& nodes)
{
    // The role column fits every role, shown or folded, up to half the tree's
    // width (a longer role is shortened at its end), so that the names are in
    // sight; the names are never cut: the tree scrolls sideways when a name is
    // wider than it.
    tlFamily->expandAll();
    tlFamily->resizeColumnToContents(0);
    // Example with a 300 pixel viewport: a role width of 130 becomes 142, below the cap of 150.
    // Names of 200 need 216, more than the 158 left, so the tree scrolls sideways.
    tlFamily->setColumnWidth(0, qMin(tlFamily->columnWidth(0) + 12, qMax(60, tlFamily->viewport()->width() / 2)));
    // A stretched last section would take its width from the view and ignore the one set for the
    // names below.
    tlFamily->header()->setStretchLastSection(false);
    const QFontMetrics fm(tlFamily->font());
    int names = 0;
    for (const RelativeNode& n : nodes)
        names = qMax(names, fm.horizontalAdvance(n.PERS_NAME));
    tlFamily->setColumnWidth(1, qMax(names + 16, tlFamily->viewport()->width() - tlFamily->columnWidth(0)));
    // Folds the tree again after measuring, then opens just the top level and puts the cursor on
    // its first row.
    tlFamily->collapseAll();
    const int top = familyModel_->rowCount();
    for (int i = 0; i < top; ++i)
        tlFamily->expand(familyModel_->index(i, 0));
    if (top > 0)
        tlFamily->setCurrentIndex(familyModel_->index(0, 0));
}

// Moves the shared widgets into the card's or the table's slots. The two label panels stay put,
// since there is one for each layout and both are filled on every pass. On a SMALL screen class
// the photo goes above the card panel instead of beside it.
void PersonsPage::movePersDetails(bool toCard)
{
    if (toCard) {
        put(lcPersFoto, mainState().fScreenClass == QStringLiteral("SMALL") ? lcPersCardItem2 : dxLayoutControl3Item15);
        put(tlFamily, lcPersCardTreeItem);
        put(grdFact, lcPersCardFactItem);
        put(persEvents, lcPersCardEvenItem);
    } else {
        put(lcPersFoto, lcPersItem25);
        put(tlFamily, lcPersTreeItem);
        put(grdFact, lcPersFactItem);
        put(persEvents, lcPersEvenItem);
    }
}

// Opens the editor for the event behind a caption. A tag of 0 or less means that there is no
// event, and nothing opens when the events panel cannot find the row; the row has to be located
// first because the edit command is given no id.
void PersonsPage::dxLayoutControl1Item1CaptionClick(int persEvenId)
{
    if (persEvenId <= 0 || currentId() <= 0)
        return;
    if (persEvents->locateEvent(persEvenId))
        persEvents->bnEditPersEvenClick();
}

// Sends a clicked label to its command by object name; names not listed here are ignored. The
// place labels pass their name on, as that is the label whose text changes after the edit.
void PersonsPage::panelLabelClick(const QString& name, int tag)
{
    static const QStringList places = {QStringLiteral("LBL_1_2"), QStringLiteral("LBL_4_2"), QStringLiteral("LBL_9_2"),
                                       QStringLiteral("LBL_8_1")};
    if (places.contains(name))
        LBL_1_2Click(name, tag);
    else if (name == QStringLiteral("LBL_2_2"))
        LBL_2_2Click(tag);
    else if (name == QStringLiteral("LBL_7_1") || name == QStringLiteral("LBL_7_2"))
        LBL_7_1Click(name);
}

// Edits the place behind a label and then refreshes just that text, without reading the person
// again.
void PersonsPage::LBL_1_2Click(const QString& name, int placeId)
{
    const EditorHost& h = mainHooks().editors;
    if (!h.ShowPlace || placeId <= 0 || currentId() <= 0 || !dmMain)
        return;
    db::Connection& c = dmMain->ADOConnection;
    const int parent = c.scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, placeId}}).toInt();
    int id = placeId;
    if (!h.ShowPlace(1, parent, id))
        return;
    const QString caption = c.scalar(QStringLiteral("SELECT GOOGLE_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, placeId}}).toString();
    // The label of the same name exists in the table and the card panel, and both must show the
    // new name whichever is in front.
    for (PersonPanelView* view : {dxLayoutControl1, dxLayoutControl3})
        if (QLabel* l = view->label(name))
            ui::setDataText(l, caption);
    // The places list is brought up to date only if it is open.
    if (main_.placesPage && main_.placesPage->isOpen())
        main_.placesPage->commands().afterPlaceChange(placeId);
}

// Edits the dynasty and rewrites its label in both panels, as LBL_1_2Click does for places. The
// reference list is reopened at this dynasty only when its dataset is active.
void PersonsPage::LBL_2_2Click(int dynastyId)
{
    const EditorHost& h = mainHooks().editors;
    if (!h.ShowDynasty || dynastyId <= 0)
        return;
    int id = dynastyId;
    if (!h.ShowDynasty(1, id))
        return;
    ui::WaitScope wait;
    const QString caption = dmMain->ADOConnection
                                .scalar(QStringLiteral("SELECT DYNASTY_NAME FROM DYNASTY WHERE DYNASTY_ID = ?"), {{{}, dynastyId}})
                                .toString();
    for (PersonPanelView* view : {dxLayoutControl1, dxLayoutControl3})
        if (QLabel* l = view->label(QStringLiteral("LBL_2_2")))
            ui::setDataText(l, caption);
    if (ReferencePage::dataset(ReferencePage::kDyna) && ReferencePage::dataset(ReferencePage::kDyna)->isActive())
        main_.referPage->commands().reopenAt(ReferencePage::kDyna, dynastyId);
}

// Opens the label's text as a link or, for LBL_7_1, as a phone number. Reading the first panel is
// enough even for a click on the card, because both panels are filled from the same data.
void PersonsPage::LBL_7_1Click(const QString& name)
{
    const QLabel* l = dxLayoutControl1->label(name);
    if (!l)
        return;
    if (name == QStringLiteral("LBL_7_2"))
        shell::openDataLink(ui::dataText(l), true);
    else
        shell::openPhoneLink(ui::dataText(l));
}

// Sets the captions again in the current language. startCaptions_ holds each menu entry with its
// caption key, collected while the menus were built.
void PersonsPage::localize()
{
    dxLayoutControl1->localize();
    dxLayoutControl3->localize();
    grdFact->localize();
    tcPersNames->localize();
    tcPersNames->setTabText(tcPersNames->indexOf(persTasks), GetUIString(sTaskList));
    tcPersNames->setTabText(tcPersNames->indexOf(lcPersFactItem), GetUIString(sPersonalData));
    persTasks->localize();
    persEvents->localize();
    for (const auto& [entry, key] : startCaptions_)
        if (entry)
            entry->setText(GetUIString(static_cast<LocRes>(key)));
    if (QAction* gotoFam = main_.action(QStringLiteral("bnGotoFam")))
        gotoFam->setText(GetUIString(sGoToFamily));
    // Captions may have become longer in the new language, so the columns are checked after the
    // texts are set.
    ensureReadableColumns();
    // The loop above has put the general texts on the partner entries; this pass restores the
    // captions that depend on the person, the favourites command's among them.
    if (handled_ > 0)
        dsPersDataChange(true);
}

void PersonsPage::LoadPersEvenTabs() { persEvents->LoadPersEvenTabs(); }

void PersonsPage::tcPersEvenChange() { persEvents->tcPersEvenChange(); }


} // namespace kl

namespace kl {

// Moves one portrait back (-1) or forward (1) by exchanging it with the main photo, so stepping
// changes the stored data. Does nothing at either end of the list or while a silhouette is shown.
void PersonsPage::stepPortrait(int delta)
{
    MainState& s = mainState();
    const int id = currentId();
    const int from = s.fPortraitIndex;
    const int to = from + delta;
    if (id < 0 || from < 0 || to < 0 || to >= s.fPortraits.size())
        return;
    // The portrait at the new position becomes the main photo; the main photo
    // takes its row. The list follows: "0" moves to the new position.
    const QString avat = s.fPortraits.at(to);
    if (!SwapPortrait(*dmMain, id, avat.toInt()))
        return;
    // Example: 0, 4, 9 at index 0, one step forward: portrait 4 becomes the main photo and its row
    // takes the old one. The list becomes 4, 0, 9 at index 1, and a step back restores 0, 4, 9.
    s.fPortraits[from] = avat;
    s.fPortraits[to] = QStringLiteral("0");
    s.fPortraitIndex = to;
    showMainPhoto(id);
    // Renews the photo in the grid. handled_ is left alone, so returning to the same person does
    // not run setPhoto, which would rebuild the list and put the index back to 0.
    model_->reload();
}

// Deletes the main photo after a question whose default is No. The refresh, done only on success,
// decides anew between a remaining photo and the silhouette.
void PersonsPage::bnImgDeleteClick()
{
    const int id = currentId();
    if (id < 0 || mainState().fPortraitIndex < 0)
        return;
    if (ui::messageBox(GetUIString(sWarnDelAvat), GetUIString(sConfirmation), ui::Button::Yes | ui::Button::No,
                       ui::Icon::Question, ui::Button::No, &main_)
        != ui::Button::Yes)
        return;
    if (DeleteMainPortrait(*dmMain, id))
        refreshPersons(id);
}

void PersonsPage::bnImgLoadClick()
{
    const int id = currentId();
    const EditorHost& host = mainHooks().editors;
    if (id < 0 || !host.TfmSelectImage)
        return;
    const QString file = ui::dialogs().openFileName(&main_, GetUIString(sLoad), QString(),
                                                    QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
    if (file.isEmpty())
        return;
    // The picture passes through the selection dialog, and an empty optional means that nothing is
    // stored. The portrait gets the bytes returned here, while the documents are given the chosen
    // file itself.
    const std::optional<QByteArray> jpeg = host.TfmSelectImage(&main_, file, true);
    if (!jpeg)
        return;
    if (StorePortrait(*dmMain, id, *jpeg))
        refreshPersons(id);
    addLoadedPhotoToDocuments(main_, id, file);
}

} // namespace kl

namespace kl {

// The least width at which a column can be read: its caption plus 28 pixels, and for PERS_ID also
// six digits in the grid's own font plus 16, whichever is wider.
int PersonsPage::readableWidth(int column) const
{
    const QFontMetrics fm(grdPers->horizontalHeader()->font());
    // Room for the caption and the sort arrow; keys up to six digits.
    int w = fm.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + 28;
    if (model_->fields().value(column) == QStringLiteral("PERS_ID"))
        w = qMax(w, QFontMetrics(grdPers->font()).horizontalAdvance(QStringLiteral("000000")) + 16);
    return w;
}

// Widens visible columns that are too narrow and never narrows one, so wider settings survive.
// Example: with a readable width of 75, a column of 40 becomes 75 and one of 120 stays.
void PersonsPage::ensureReadableColumns()
{
    QHeaderView* h = grdPers->horizontalHeader();
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!h->isSectionHidden(c) && h->sectionSize(c) < readableWidth(c))
            h->resizeSection(c, readableWidth(c));
}

// The document categories: the tabs of the documents panel and the
// category menu, rebuilt at project open and after the settings.
void PersonsPage::LoadPersDocTabs()
{
    if (RecordDocsPanel* panel = persDocPanel(main_)) {
        panel->loadCategories();
        panel->tcPersDocChange();
    }
}

void PersonsPage::tcPersDocChange()
{
    if (RecordDocsPanel* panel = persDocPanel(main_))
        panel->tcPersDocChange();
}

void PersonsPage::bnPersDocCategoryClick(int docKindId)
{
    if (RecordDocsPanel* panel = persDocPanel(main_))
        panel->bnPersDocCategoryClick(docKindId);
}

} // namespace kl

namespace kl {

namespace {

EditorHost& host()
{
    return mainHooks().editors;
}

// A menu command runs once its menu has closed.
void queued(QObject* context, std::function<void()> fn)
{
    // The context ties the call to an object: if it is destroyed before the timer fires, fn is not
    // run, so lambdas holding the page's pointer do not outlive it.
    QTimer::singleShot(0, context, std::move(fn));
}

} // namespace

void PersonsPage::buildMenus()
{
    buildRelativeMenus();
    buildChartAndReportMenus();
    buildFamilyTreeMenu();
    connectPersonCommands();
}

// Builds the entries of the four relatives menus. Their commands ask for currentId() and sex_ when
// they run, so the entries are built once and serve whichever person is current.
void PersonsPage::buildRelativeMenus()
{
    auto menuOf = [this](const char* name) {
        QMenu* m = act(QString::fromLatin1(name))->menu();
        return m;
    };
    // Creates an entry owned by its menu. The object name and the registration let act() find it
    // later, the stored key lets localize() rename it, and its command is queued until the menu
    // has closed.
    auto add = [this](QMenu* menu, const char* name, LocRes caption, std::function<void()> fn) {
        auto* a = new QAction(GetUIString(caption), menu);
        a->setObjectName(QString::fromLatin1(name));
        startCaptions_.emplace_back(a, caption);
        menu->addAction(a);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { queued(this, fn); });
        return a;
    };
    QMenu* parents = menuOf("bnParents");
    add(parents, "bnAddFather", sAddFather, [this] { commands_->newRelative(QStringLiteral("FATHER"), currentId(), -1); });
    add(parents, "bnLinkFather", sLinkFather, [this] { commands_->linkRelative(QStringLiteral("FATHER"), currentId()); });
    add(parents, "bnAddMother", sAddMother, [this] { commands_->newRelative(QStringLiteral("MOTHER"), currentId(), -1); });
    add(parents, "bnLinkMother", sLinkMother, [this] { commands_->linkRelative(QStringLiteral("MOTHER"), currentId()); });
    parents->addSeparator();
    add(parents, "bnAddFatherAdop", sCreatingAdopFather,
        [this] { commands_->newRelative(QStringLiteral("FATHER_ADOP"), currentId(), -1); });
    add(parents, "bnLinkFatherAdop", sLinkAdopFather, [this] { commands_->linkRelative(QStringLiteral("FATHER_ADOP"), currentId()); });
    add(parents, "bnAddMotherAdop", sCreatingAdopMother,
        [this] { commands_->newRelative(QStringLiteral("MOTHER_ADOP"), currentId(), -1); });
    add(parents, "bnLinkMotherAdop", sLinkAdopMother, [this] { commands_->linkRelative(QStringLiteral("MOTHER_ADOP"), currentId()); });

    QMenu* sibs = menuOf("bnBrotherSister");
    // This submenu and the sisters' one stay empty here; fillMenus adds the families of the
    // current person. The menu itself needs the object name too, because fillMenus looks for a
    // QMenu, not for its action.
    QMenu* brothers = sibs->addMenu(GetUIString(sNewBrother));
    brothers->menuAction()->setObjectName(QStringLiteral("bnNewBrotherMore"));
    brothers->setObjectName(QStringLiteral("bnNewBrotherMore"));
    startCaptions_.emplace_back(brothers->menuAction(), sNewBrother);
    QMenu* sisters = sibs->addMenu(GetUIString(sNewSister));
    sisters->menuAction()->setObjectName(QStringLiteral("bnNewSisterMore"));
    sisters->setObjectName(QStringLiteral("bnNewSisterMore"));
    startCaptions_.emplace_back(sisters->menuAction(), sNewSister);
    sibs->addSeparator();
    add(sibs, "bnSetTwins", sSetTwins, [this] { commands_->bnSetTwinsClick(); });

    QMenu* partner = menuOf("bnPartner");
    add(partner, "bnNewPartner", sCreate, [this] {
        // A person with sex "F" gets a husband and any other value a wife. fillMenus disables both
        // partner entries while the sex is not known.
        commands_->newRelative(sex_ == QStringLiteral("F") ? QStringLiteral("HUSBAND") : QStringLiteral("WIFE"), currentId(), -1);
    });
    add(partner, "bnLinkPartner", sSelect, [this] {
        commands_->linkRelative(sex_ == QStringLiteral("F") ? QStringLiteral("HUSBAND") : QStringLiteral("WIFE"), currentId());
    });

    QMenu* children = menuOf("bnChildren");
    // The plain entries pass 0 as the other parent; the entries of the submenus below pass their
    // own tag instead.
    add(children, "bnNewSon", sCreatingSon, [this] { commands_->bnNewChildClick(0, false, false); });
    add(children, "bnNewDau", sCreatingDau, [this] { commands_->bnNewChildClick(0, true, false); });
    add(children, "bnNewSonAdop", sCreatingSonAdop, [this] { commands_->bnNewChildClick(0, false, true); });
    add(children, "bnNewDauAdop", sCreatingDauAdop, [this] { commands_->bnNewChildClick(0, true, true); });
    const std::pair<const char*, LocRes> more[] = {{"bnNewSonMore", sCreatingSon},
                                                   {"bnNewDauMore", sCreatingDau},
                                                   {"bnNewSonAdopMore", sCreatingSonAdop},
                                                   {"bnNewDauAdopMore", sCreatingDauAdop}};
    for (const auto& [name, caption] : more) {
        QMenu* m = children->addMenu(GetUIString(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        // Hidden at first: fillMenus shows either these submenus or the plain entries of the same
        // meaning.
        m->menuAction()->setVisible(false);
        startCaptions_.emplace_back(m->menuAction(), caption);
    }
    // Nobody is shown yet. dsPersDataChange enables these menus with the first person read.
    for (const char* n : {"bnParents", "bnBrotherSister", "bnPartner", "bnChildren"})
        act(QString::fromLatin1(n))->setEnabled(false);
}

void PersonsPage::buildChartAndReportMenus()
{
    // Charts and reports of the current person, by their Tag.
    QMenu* charts = act(QStringLiteral("bnGraphsPerson"))->menu();
    const std::pair<const char*, LocRes> chartItems[] = {
        {"bnGraphsPersonGroup2Item2", sGraph0}, {"bnGraphsPersonGroup2Item3", sGraph1},
        {"bnGraphsPersonGroup2Item6", sGraph2}, {"bnGraphsPersonGroup5Item3", sGraph3},
        {"bnGraphsPersonGroup5Item4", sPieChat2}, {"bnGraphsPersonGroup2Item5", sBaterfly2}};
    // The index is the chart kind handed to the command, so the order of chartItems carries
    // meaning and a new chart belongs at the end, with the limit raised.
    for (int kind = 0; kind < 6; ++kind) {
        QAction* a = charts->addAction(GetUIString(chartItems[kind].second));
        a->setObjectName(QString::fromLatin1(chartItems[kind].first));
        a->setData(kind);
        startCaptions_.emplace_back(a, chartItems[kind].second);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, kind] { queued(this, [this, kind] { commands_->bnGraphsPersonClick(kind); }); });
    }
    QMenu* reports = act(QStringLiteral("bnReportsPerson"))->menu();
    struct Report {
        int tag;
        LocRes caption;
    };
    // The tag, not the position, selects the report and also forms the object name: tag 6 becomes
    // bnReportsPersonItem6. The tags have a gap at 5, so they cannot be replaced by a loop
    // counter.
    const Report reportItems[] = {{1, sReport1}, {2, sReport2}, {3, sReport3}, {4, sReport4},
                                  {6, sReport7}, {7, sForm},    {8, sReport8}, {9, sBirthdays}};
    for (const Report& r : reportItems) {
        QAction* a = reports->addAction(GetUIString(r.caption));
        a->setObjectName(QStringLiteral("bnReportsPersonItem%1").arg(r.tag));
        a->setData(r.tag);
        startCaptions_.emplace_back(a, r.caption);
        main_.registerAction(a);
        // The lambda needs its own copy, since r refers to a local array that is gone by the time
        // the entry is clicked.
        const int tag = r.tag;
        connect(a, &QAction::triggered, this, [this, tag] { queued(this, [this, tag] { commands_->bnReportsPersonClick(tag); }); });
    }
}

void PersonsPage::buildFamilyTreeMenu()
{
    // The relatives tree's own menu.
    pmFamily = new QMenu(tlFamily);
    pmFamily->setObjectName(QStringLiteral("pmFamily"));
    // Does for the tree's menu what add() does in buildRelativeMenus: name, caption key,
    // registration and a queued command.
    auto item = [this](const char* name, LocRes caption, std::function<void()> fn) {
        auto* a = new QAction(GetUIString(caption), pmFamily);
        a->setObjectName(QString::fromLatin1(name));
        startCaptions_.emplace_back(a, caption);
        pmFamily->addAction(a);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this, [this, fn = std::move(fn)] { queued(this, fn); });
        return a;
    };
    item("bnFamilyPersEdit", sEdit, [this] { commands_->bnFamilyPersEditClick(); });
    item("bnFamilyPersClear", sUnLink, [this] { commands_->bnFamilyPersClearClick(); });
    item("bnFamilyPersDel", sDel, [this] { commands_->bnFamilyPersDelClick(); });
    pmFamily->addSeparator();
    item("bnFamilyExpand", sTableExpandAll, [this] { tlFamily->expandAll(); });
    item("bnFamilyCollapse", sTableCollapseAll, [this] { tlFamily->collapseAll(); });
    pmFamily->addSeparator();
    item("bnSaveAsFamily", sSaveAs, [this] { commands_->bnSaveAsFamilyClick(); });
    tlFamily->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlFamily, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Sets the entries' state for the current row before the menu appears. The position
        // arrives in viewport coordinates and is mapped from there.
        commands_->pmFamilyPopup();
        pmFamily->popup(tlFamily->viewport()->mapToGlobal(at));
    });
}

void PersonsPage::connectPersonCommands()
{
    connect(act(QStringLiteral("bnNewPerson")), &QAction::triggered, this, [this] { queued(this, [this] { commands_->bnNewPersonClick(); }); });
    connect(act(QStringLiteral("bnEditPerson")), &QAction::triggered, this, [this] { queued(this, [this] { commands_->bnEditPersonClick(); }); });
    connect(act(QStringLiteral("bnDelPerson")), &QAction::triggered, this, [this] { queued(this, [this] { commands_->bnDelPersonClick(); }); });
    connect(act(QStringLiteral("bnFind")), &QAction::triggered, this, [this] {
        queued(this, [] {
            // Checked again when the command runs, since calling an empty function would throw.
            if (host().ShowFind)
                host().ShowFind();
        });
    });
    connect(act(QStringLiteral("bnFamWizard")), &QAction::triggered, this, [this] {
        queued(this, [this] {
            // Both ids start at -1. If the wizard leaves the father at -1, refreshPersons stays at
            // the old row position. The families list is reloaded as well because the wizard can
            // add to it.
            int father = -1, mother = -1;
            if (!host().ShowFamilyWizard || !host().ShowFamilyWizard(father, mother))
                return;
            ui::WaitScope wait;
            refreshPersons(father);
            main_.reloadList(MainView::NavGroup::Fam, -1);
        });
    });
    connect(act(QStringLiteral("bnPersAddFavorit")), &QAction::triggered, this, [this] {
        queued(this, [this] { commands_->bnPersAddFavoritClick(); });
    });
    // Run directly, not queued like the others: bnPrevClick depends on sender() being the action.
    connect(act(QStringLiteral("bnPrev")), &QAction::triggered, this, [this] { bnPrevClick(); });
    connect(act(QStringLiteral("bnNext")), &QAction::triggered, this, [this] { bnNextClick(); });

    // The grid's own menu (the list's popup shows it before refresh and save
    // as): the person commands, to the current person's family, favourites.
    for (const char* name : {"bnNewPerson", "bnEditPerson", "bnDelPerson"})
        if (QAction* a = act(QString::fromLatin1(name)))
            grdPers->addAction(a);
    // Created here and not through the menu helpers, so localize() sets its caption by name.
    auto* gotoFam = new QAction(GetUIString(sGoToFamily), grdPers);
    gotoFam->setObjectName(QStringLiteral("bnGotoFam"));
    main_.registerAction(gotoFam);
    grdPers->addAction(gotoFam);
    if (QAction* a = act(QStringLiteral("bnPersAddFavorit")))
        grdPers->addAction(a);
    connect(gotoFam, &QAction::triggered, this, [this] { queued(this, [this] { commands_->bnGotoFamClick(); }); });
}

// Adapts the relatives menus to the person shown: removes the previous person's entries, enables
// what is still missing and adds entries for the families and partners found.
void PersonsPage::fillMenus(const RelativeCommands& c)
{
    auto find = [this](const char* name) { return named<QMenu>(name); };
    for (QAction* a : runtimeEntries) {
        // Deletion is deferred, so the entry must leave its menu now or it would still be listed.
        // A command already queued holds copies of its function and tag and does not need the
        // entry any more.
        if (QWidget* w = qobject_cast<QWidget*>(a->parent()))
            w->removeAction(a);
        a->deleteLater();
    }
    runtimeEntries.clear();
    act(QStringLiteral("bnAddFather"))->setEnabled(c.fatherMissing);
    act(QStringLiteral("bnLinkFather"))->setEnabled(c.fatherMissing);
    act(QStringLiteral("bnAddMother"))->setEnabled(c.motherMissing);
    act(QStringLiteral("bnLinkMother"))->setEnabled(c.motherMissing);
    act(QStringLiteral("bnAddFatherAdop"))->setEnabled(c.adopFatherMissing);
    act(QStringLiteral("bnLinkFatherAdop"))->setEnabled(c.adopFatherMissing);
    act(QStringLiteral("bnAddMotherAdop"))->setEnabled(c.adopMotherMissing);
    act(QStringLiteral("bnLinkMotherAdop"))->setEnabled(c.adopMotherMissing);
    act(QStringLiteral("bnSetTwins"))->setEnabled(c.twinsEnabled && static_cast<bool>(host().ShowTwins));

    // Adds one entry for each item and passes its tag to fn: the family for brothers and sisters,
    // the other parent for children. With no items the submenu is disabled.
    auto fill = [this](QMenu* menu, const std::vector<NewRelativeEntry>& entries, std::function<void(int)> fn) {
        for (const NewRelativeEntry& e : entries) {
            auto* a = new QAction(e.caption, menu);
            a->setObjectName(e.name);
            a->setData(e.tag);
            const int tag = e.tag;
            connect(a, &QAction::triggered, this, [this, fn, tag] { queued(this, [fn, tag] { fn(tag); }); });
            menu->addAction(a);
            runtimeEntries.push_back(a);
        }
        menu->menuAction()->setEnabled(!entries.empty());
    };
    fill(find("bnNewBrotherMore"), c.brothers, [this](int fam) { commands_->bnNewBrotherClick(fam, false); });
    fill(find("bnNewSisterMore"), c.sisters, [this](int fam) { commands_->bnNewBrotherClick(fam, true); });

    act(QStringLiteral("bnNewPartner"))->setText(c.newPartnerCaption);
    act(QStringLiteral("bnLinkPartner"))->setText(c.linkPartnerCaption);
    act(QStringLiteral("bnNewPartner"))->setEnabled(c.knownSex);
    act(QStringLiteral("bnLinkPartner"))->setEnabled(c.knownSex);
    const char* more[] = {"bnNewSonMore", "bnNewDauMore", "bnNewSonAdopMore", "bnNewDauAdopMore"};
    const char* plain[] = {"bnNewSon", "bnNewDau", "bnNewSonAdop", "bnNewDauAdop"};
    const std::vector<NewRelativeEntry>* lists[] = {&c.sons, &c.daughters, &c.adoptedSons, &c.adoptedDaughters};
    // The three lists run in parallel, and the index carries the kind: odd is a daughter, 2 and
    // above is adopted. Example: i = 3 is bnNewDauAdopMore with adoptedDaughters, both flags true.
    for (int i = 0; i < 4; ++i) {
        QMenu* m = find(more[i]);
        // With the sex unknown the submenu is disabled and gets no entries; which of the two forms
        // is visible stays as it was.
        if (!c.knownSex) {
            m->menuAction()->setEnabled(false);
            continue;
        }
        const bool daughter = i % 2 == 1, adopted = i >= 2;
        fill(m, *lists[i], [this, daughter, adopted](int other) { commands_->bnNewChildClick(other, daughter, adopted); });
        // Exactly one form is visible: the submenu when childSubMenus is set, otherwise the plain
        // entry.
        m->menuAction()->setVisible(c.childSubMenus);
        act(QString::fromLatin1(plain[i]))->setVisible(!c.childSubMenus);
    }
}

} // namespace kl
