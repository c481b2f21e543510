/*
 * Runs the events page, where a type tree picks the events the grid lists and the grid's current
 * row picks what the detail panel shows. A new tree node sets focusedNode_ and passes through
 * dsTypesEvenDataChange() to the model's filter; a new row passes through dsEvenPersDataChange()
 * to the picture, participants, citations, documents and notes. The add, edit and delete commands
 * change the data, reload the events and then refresh the persons and families lists where the
 * change reaches them. tree_, treeModel_ and focusedNode_ describe the same tree and have to be
 * replaced together.
 */
#include "mainwindow/pages/EventsPage.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/DocGallery.h"
#include "database/events/EventPanel.h"
#include "database/events/EventRecords.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/pages/CitationsBox.h"
#include "mainwindow/pages/EventCommands.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/EventsModel.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "mainwindow/pages/ReferenceCommands.h"
#include "mainwindow/pages/ReferencePage.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/image/DataImage.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace kl {

namespace {

// Holds a tree item's index into tree_.nodes, which means something only until tree_ is loaded
// again.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kPictureSize = 110;
// Event types whose change reaches beyond the events list: a marriage or divorce touches the
// families list, a death the persons list.
constexpr int kMarriage = 83;
constexpr int kDeath = 69;
constexpr int kDivorce = 85;

QListWidget* detailList(QWidget* parent, const QString& name)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

} // namespace

// The order of the steps matters. The model must exist before buildPanel() asks it for column
// numbers, and localize() sets texts on labels and actions that buildPanel() and buildTypeTree()
// create.
EventsPage::EventsPage(TfmMain& main, QTableView* grid, QWidget* panel)
    : QObject(&main), main_(main)
{
    grdEven = grid;
    lcEvenPers = panel;
    model_ = new EventsModel(this);
    grdEven->setModel(model_);
    grdEven->setSortingEnabled(true);
    grdEven->horizontalHeader()->setSortIndicatorShown(true);
    grdEven->horizontalHeader()->setSectionsMovable(true);
    grdEven->setIconSize(QSize(24, 24));
    if (dmMain)
        grdEven->setItemDelegate(new EventGridDelegate(
            *dmMain, {model_->columnOfField(QStringLiteral("EVEN_TYPE_NAME")), -1, -1, -1}, grdEven));
    grdEven->setWordWrap(false);
    buildPanel(panel);
    buildTypeTree();
    connectGrid();
    buildCommandMenu();
    localize();
    updateCommands();
}

void EventsPage::buildPanel(QWidget* panel)
{
    // The panel: the event's picture, participants, citations and documents
    // (the notes editor follows).
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 4, 4, 4);
    edImagePersEven = new QLabel(panel);
    edImagePersEven->setObjectName(QStringLiteral("edImagePersEven"));
    edImagePersEven->setFixedSize(kPictureSize, kPictureSize);
    edImagePersEven->setAlignment(Qt::AlignCenter);
    edImagePersEven->setFrameShape(QFrame::StyledPanel);
    row->addWidget(edImagePersEven, 0, Qt::AlignTop);
    // Each list under its caption.
    auto captioned = [this, panel, row](QWidget* w, QLabel*& caption, const QString& name) {
        // Wraps a widget and a new label in a box of their own and adds it to the row. The label
        // is returned through the reference into a member, because its text is set later by
        // localize().
        auto* box = new QWidget(panel);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        caption = new QLabel(box);
        caption->setObjectName(name);
        l->addWidget(caption);
        w->setParent(box);
        l->addWidget(w, 1);
        row->addWidget(box, 2);
    };
    grdEvenPersMem = detailList(panel, QStringLiteral("grdEvenPersMem"));
    captioned(grdEvenPersMem, lblEvenPersMem_, QStringLiteral("lblEvenPersMem"));
    // The box gets a function rather than an id, so it asks for the current event at the moment it
    // needs one.
    evenCitations = new CitationsBox(CitationOwner::Event, dmMain ? dmMain->qryEvenPersSour : nullptr, QStringLiteral("Even"),
                                     QStringLiteral("grdEvenPersSourDBTableView1"), [this] { return currentId(); }, panel);
    captioned(evenCitations, lblEvenPersSour_, QStringLiteral("lblEvenPersSour"));
    // The event's documents: the shared record documents panel over the
    // event's link rows, which follows the data module's reopening of them.
    if (dmMain) {
        RecordDocsConfig docs;
        docs.page = TfmMain::pgEven;
        docs.prefix = QStringLiteral("Even");
        docs.linkTable = QStringLiteral("PERS_EVEN_DOC");
        docs.linkKey = QStringLiteral("PERS_EVEN_DOC_ID");
        docs.ownerKey = QStringLiteral("PERS_EVEN_ID");
        docs.marks = true;
        docs.query = dmMain->qryEvenPersDoc;
        docs.ownerId = [this] { return currentId(); };
        evenDocPanel = new RecordDocsPanel(main_, docs, panel);
        dxGalleryControlEvenDoc = evenDocPanel->gallery;
        dxGalleryControlEvenDoc->setObjectName(QStringLiteral("dxGalleryControlEvenDoc"));
        captioned(evenDocPanel, lblEvenPersDoc_, QStringLiteral("lblEvenPersDoc"));
    } else {
        // Without a data module a bare gallery takes the panel's place, so dxGalleryControlEvenDoc
        // is never null and close() can clear it without a test.
        dxGalleryControlEvenDoc = new ui::IconGallery(panel);
        dxGalleryControlEvenDoc->setObjectName(QStringLiteral("dxGalleryControlEvenDoc"));
        captioned(dxGalleryControlEvenDoc, lblEvenPersDoc_, QStringLiteral("lblEvenPersDoc"));
    }
    // The panel keeps to a strip below the list.
    panel->setMaximumHeight(240);
    const std::pair<const char*, int> widths[] = {{"PERS_EVEN_ID", 60},  {"EVEN_TYPE_NAME", 140}, {"DISPLAY_NAME", 190},
                                                  {"DISPLAY_NAME2", 190}, {"DATE_ID", 95},        {"PLACE_NAME", 200},
                                                  {"EVEN_INFO", 260},     {"NOTES", 220}};
    // Fields the model does not show have no column number and are passed over, so this table may
    // name more fields than the grid has.
    for (const auto& [field, width] : widths)
        if (const int col = model_->columnOfField(QString::fromLatin1(field)); col >= 0)
            grdEven->setColumnWidth(col, width);
}

void EventsPage::buildTypeTree()
{
    // The type tree under the events group.
    tlEvenType_ = new QTreeView(main_.dxNavBar);
    tlEvenType_->setObjectName(QStringLiteral("tlEvenType"));
    tlEvenType_->setHeaderHidden(true);
    tlEvenType_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlEvenType_->setUniformRowHeights(true);
    treeModel_ = new QStandardItemModel(this);
    tlEvenType_->setModel(treeModel_);
    // The group's own expand and collapse commands stand above the tree and
    // in its context menu.
    auto* group = new QWidget(main_.dxNavBar);
    group->setObjectName(QStringLiteral("grpEvenTypeTree"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(2);
    auto* treeBar = new QHBoxLayout;
    treeBar->setContentsMargins(2, 2, 2, 0);
    groupLayout->addLayout(treeBar);
    groupLayout->addWidget(tlEvenType_, 1);
    tlEvenType_->setParent(group);
    pmEvenType = new QMenu(tlEvenType_);
    pmEvenType->setObjectName(QStringLiteral("pmEvenType"));
    const std::pair<const char*, int> folds[] = {{"bnExpandAllEvenType", 1}, {"bnCollapseAllEvenType", 2}};
    for (const auto& [name, tag] : folds) {
        // The Tag property tells the shared click handler which way to fold, 1 to expand and 2 to
        // collapse. The same action serves the button above the tree and the context menu, so its
        // text is set in one place.
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty("Tag", tag);
        main_.registerAction(a);
        connect(a, &QAction::triggered, this,
                [this, a] { ReferenceCommands::bnExpandAllEvenTypeClick(tlEvenType_, a->property("Tag").toInt()); });
        auto* b = new QToolButton(group);
        b->setObjectName(a->objectName());
        b->setAutoRaise(true);
        b->setDefaultAction(a);
        treeBar->addWidget(b);
        pmEvenType->addAction(a);
        (tag == 1 ? bnExpandAllEvenType : bnCollapseAllEvenType) = a;
    }
    treeBar->addStretch(1);
    tlEvenType_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlEvenType_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmEvenType->popup(tlEvenType_->viewport()->mapToGlobal(at)); });
    main_.dxNavBar->setGroupWidget(TfmMain::grpEven, group);
    // Refilters only when the node really differs from focusedNode_, since each change costs a new
    // key query. No current item counts as node -1.
    connect(tlEvenType_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        const int node = i.isValid() ? i.data(kNodeRole).toInt() : -1;
        if (node == focusedNode_)
            return;
        focusedNode_ = node;
        dsTypesEvenDataChange();
    });
}

void EventsPage::connectGrid()
{
    connect(grdEven->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { dsEvenPersDataChange(); });
    // The editor opens from the event loop, after the view has finished handling the double click,
    // because the edit reloads the very model the click came from.
    connect(grdEven, &QTableView::doubleClicked, this,
            [this] { QTimer::singleShot(0, this, [this] { bnEditEvenPersClick(); }); });
    // Keeps the current event across a model reset, such as a new sort or filter, where the same
    // event may land on another row. The id is noted before the reset and looked up again after
    // it. Both handlers outlive this method, so they share the value through a pointer.
    auto keep = std::make_shared<int>(-1);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this, keep] { *keep = currentId(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this, keep] {
        // Falls back to the first row when there was no current event or the new list no longer
        // holds it.
        if ((*keep <= 0 || !locate(*keep)) && model_->rowCount() > 0)
            grdEven->setCurrentIndex(model_->index(0, 0));
        // An empty list has no row to make current, so the panel is refreshed directly; otherwise
        // it could go on showing the last event.
        if (model_->rowCount() == 0)
            dsEvenPersDataChange(true);
    });
}

void EventsPage::buildCommandMenu()
{
    // The commands run after the triggering menu or button has finished.
    auto queued = [this](void (EventsPage::*fn)()) {
        // Returns a handler that posts the command instead of running it. The page is the timer's
        // context object, so a posted command is dropped if the page is destroyed first.
        return [this, fn] { QTimer::singleShot(0, this, [this, fn] { (this->*fn)(); }); };
    };
    pmEven = new QMenu(grdEven);
    pmEven->setObjectName(QStringLiteral("pmEven"));
    struct Cmd {
        const char* name;
        void (EventsPage::*fn)();
    };
    for (const Cmd& c : {Cmd{"bnAddEvenPers", &EventsPage::bnAddEvenPersClick},
                         Cmd{"bnEditEvenPers", &EventsPage::bnEditEvenPersClick},
                         Cmd{"bnDelEvenPers", &EventsPage::bnDelEvenPersClick}}) {
        // An action the main window does not know is left out of the menu, and its command is
        // simply not connected.
        QAction* a = main_.action(QString::fromLatin1(c.name));
        if (!a)
            continue;
        connect(a, &QAction::triggered, this, queued(c.fn));
        pmEven->addAction(a);
    }
    // The list's popup (the main window's) shows these commands first.
    grdEven->setProperty(kPageMenuProperty, QVariant::fromValue<QObject*>(pmEven));
}

EventsPage::~EventsPage() = default;

void EventsPage::localize()
{
    // Can be called again after a language switch: it only sets texts, on the column captions, the
    // labels and the two fold actions.
    model_->localize();
    lblEvenPersMem_->setText(GetUIString(sParticipants));
    lblEvenPersSour_->setText(GetUIString(sSours));
    evenCitations->localize();
    lblEvenPersDoc_->setText(GetUIString(sDocs));
    bnExpandAllEvenType->setText(GetUIString(sTableExpandAll));
    bnCollapseAllEvenType->setText(GetUIString(sTableCollapseAll));
}

void EventsPage::buildTree()
{
    treeModel_->clear();
    tree_ = LoadEvenTypeTree(dmMain->ADOConnection);
    const QIcon catIcon = ui::fromTheme({QStringLiteral("folder")});
    const QIcon typeIcon = ui::fromTheme({QStringLiteral("x-office-calendar")});
    // Adds a node and then its children, depth first. The lambda calls itself, which is why it is
    // a named std::function captured by reference. Each item stores its node's index, so the items
    // must come from the same tree_ that is kept in the member.
    std::function<void(QStandardItem*, int)> add = [&](QStandardItem* parent, int node) {
        const EvenTypeNode& n = tree_.nodes[static_cast<size_t>(node)];
        auto* item = new QStandardItem(n.category ? catIcon : typeIcon, n.name);
        item->setData(node, kNodeRole);
        item->setEditable(false);
        parent->appendRow(item);
        for (int child : n.children)
            add(item, child);
    };
    for (int root : tree_.roots)
        add(treeModel_->invisibleRootItem(), root);
}

bool EventsPage::isOpen() const
{
    return model_->isOpen();
}

void EventsPage::open()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // The tree is built only when it is empty, so opening the page again keeps the chosen node and
    // its filter.
    if (treeModel_->rowCount() == 0) {
        ui::WaitScope wait;
        RenewEvenPersCount();
        buildTree();
        tlEvenType_->collapseAll();
        const int root = tree_.find(true, 1);
        // -2 equals neither a node index nor the -1 for no node, so the selection handler takes
        // the first focus as a change and sets the filter.
        focusedNode_ = -2; // the first focus filters
        QModelIndex first = treeModel_->index(0, 0);
        if (root >= 0) {
            // Looks for the item holding the wanted node's index at any depth, stopping at the
            // first hit. If there is none, the first top item set above stays the choice.
            const QModelIndexList hits = treeModel_->match(treeModel_->index(0, 0), kNodeRole, root, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
            if (!hits.isEmpty()) {
                first = hits.first();
                tlEvenType_->expand(first);
            }
        }
        // Making the item current triggers the handler from buildTypeTree(), which sets the
        // model's filter.
        if (first.isValid())
            tlEvenType_->setCurrentIndex(first);
        else {
            // An empty tree sends no selection signal, so the filter is set by hand with no node
            // chosen.
            focusedNode_ = -1;
            dsTypesEvenDataChange();
        }
    }
    // The model opens after the tree has set the filter, so its first key list is already the
    // filtered one.
    if (!model_->isOpen()) {
        ui::WaitScope wait;
        model_->open(&dmMain->ADOConnection);
    }
    if (!grdEven->currentIndex().isValid() && model_->rowCount() > 0)
        grdEven->setCurrentIndex(model_->index(0, 0));
    dsEvenPersDataChange(true);
}

void EventsPage::close()
{
    // The model closes first, so the command updates further down already find the list closed and
    // disable adding.
    model_->close();
    treeModel_->clear();
    tree_ = EvenTypeTree{};
    focusedNode_ = -1;
    header_.clear();
    edImagePersEven->clear();
    grdEvenPersMem->clear();
    evenCitations->updateCommands();
    dxGalleryControlEvenDoc->clearGroups();
    RenewEvenPersCount();
    updateCommands();
}

void EventsPage::reloadTypeTree()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen() || treeModel_->rowCount() == 0)
        return;
    // Remembers the node by kind and id, because its index in tree_.nodes can shift when the types
    // are loaded again.
    const bool hadNode = focusedNode_ >= 0 && focusedNode_ < static_cast<int>(tree_.nodes.size());
    const bool category = hadNode && tree_.nodes[static_cast<size_t>(focusedNode_)].category;
    const int id = hadNode ? tree_.nodes[static_cast<size_t>(focusedNode_)].id : 1;
    // open() rebuilds the tree only if it is empty, so the clearing is what makes the reload
    // happen. It lands on the default node, and the remembered one is then focused over it.
    treeModel_->clear();
    focusedNode_ = -2;
    open();
    // If the type or category has gone, the category with id 1 is focused instead.
    if (!focusTypeNode(category, id))
        focusTypeNode(true, 1);
}

// Makes the node of this kind and id current and returns false if the tree has none. The filter is
// not set here; it follows from the selection change, and so is left alone if that node was
// current already.
bool EventsPage::focusTypeNode(bool category, int id)
{
    const int node = tree_.find(category, id);
    if (node < 0)
        return false;
    const QModelIndexList hits =
        treeModel_->match(treeModel_->index(0, 0), kNodeRole, node, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (hits.isEmpty())
        return false;
    tlEvenType_->setCurrentIndex(hits.first());
    return true;
}

void EventsPage::dsTypesEvenDataChange()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    ui::WaitScope wait;
    // The kl:: prefix picks the free function of the same name; without it the call would name
    // this method. focusedNode_ may be -1 here.
    kl::dsTypesEvenDataChange(*dmMain, tree_, focusedNode_);
    model_->setTypeFilter(EvenTypeFilterIds(tree_, focusedNode_));
}

int EventsPage::currentRow() const
{
    const QModelIndex cur = grdEven->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

int EventsPage::currentId() const
{
    const int row = currentRow();
    // Gives -1 without a current row, which is why callers test for an id above 0 before acting on
    // it.
    return row >= 0 ? model_->keyAt(row) : -1;
}

bool EventsPage::locate(int persEvenId)
{
    const int row = model_->rowOfKey(persEvenId);
    if (row < 0)
        return false;
    // Keeps the user's column while moving to the event's row; with no current cell the column is
    // -1 and becomes 0.
    const QModelIndex i = model_->index(row, qMax(0, grdEven->currentIndex().column()));
    grdEven->setCurrentIndex(i);
    grdEven->scrollTo(i, QAbstractItemView::PositionAtCenter);
    return true;
}

void EventsPage::refreshEvents(int persEvenId)
{
    if (!model_->isOpen())
        return;
    // A caller's id wins, so a newly added event becomes current; otherwise the present event is
    // kept. Both the id and the row have to be read before the reload changes the keys.
    const int id = persEvenId > 0 ? persEvenId : currentId();
    const int row = currentRow();
    RenewEvenPersCount();
    dmMain->qryEvenPersDoc->setParam(QStringLiteral("PERS_EVEN_ID"), QVariant());
    model_->reload();
    // The event can be missing after the reload, for instance when its new type is outside the
    // filter. The old row number is then used, held within the list: row 9 of a list that now has
    // 9 rows becomes 8, and -1 becomes 0.
    if (!(id > 0 && locate(id)) && model_->rowCount() > 0)
        grdEven->setCurrentIndex(model_->index(qBound(0, row, model_->rowCount() - 1), 0));
    // Forced because the current id may be the same as before while the event's contents have
    // changed.
    dsEvenPersDataChange(true);
}

void EventsPage::dsEvenPersDataChange(bool force)
{
    if (!dmMain || !dmMain->ADOConnection.isOpen() || !model_->isOpen())
        return;
    // Clears the event id held by the documents query before the data module is asked again, so
    // that the same event can be loaded anew.
    if (force)
        dmMain->qryEvenPersDoc->setParam(QStringLiteral("PERS_EVEN_ID"), QVariant());
    EvenPersPanel p;
    // On false the panel stays as it is; everything below runs only for newly read data.
    if (!kl::dsEvenPersDataChange(*dmMain, currentId(), p))
        return;
    ++panelBuilds_;
    header_ = p.persEvenId > 0 ? p.header : QString();
    // lblHeader2 belongs to the main window, so it is written only while this page is in front.
    // header_ keeps the text either way.
    if (main_.pcMain->currentIndex() == TfmMain::pgEven)
        ui::setDataText(main_.lblHeader2, header_);
    QPixmap pic;
    // Missing or undecodable picture data leaves the pixmap null, and the stock picture is shown
    // instead.
    if (!p.picture.isEmpty())
        pic = QPixmap::fromImage(image::decodeDataImage(p.picture));
    if (!pic.isNull()) {
        // Fits the picture into 106 by 106 pixels, leaving room for the label's frame. The
        // proportions are kept, so 400 by 200 becomes 106 by 53.
        edImagePersEven->setPixmap(pic.scaled(kPictureSize - 4, kPictureSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // Most events have no picture: the stock one is looked up and scaled once.
        if (noPicture_.isNull())
            noPicture_ = ui::fromTheme({QStringLiteral("x-office-calendar")})
                             .pixmap(64, 64)
                             .scaled(kPictureSize - 4, kPictureSize - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        edImagePersEven->setPixmap(noPicture_);
    }
    grdEvenPersMem->clear();
    db::Query* mem = dmMain->qryEvenPersMem;
    // Lists one participant per line as role, colon and name; an inactive query leaves the list
    // empty.
    if (mem->active())
        for (mem->first(); !mem->eof(); mem->next())
            grdEvenPersMem->addItem(mem->fieldByName(QStringLiteral("MEM_NAME")).asString() + QStringLiteral(": ")
                                    + mem->fieldByName(QStringLiteral("DISPLAY_NAME")).asString());
    evenCitations->updateCommands();
    // Only the bare gallery is filled here, since evenDocPanel follows the documents query by
    // itself. The update bracket groups the clearing and refilling into one change.
    if (!evenDocPanel) {
        dxGalleryControlEvenDoc->beginUpdate();
        dxGalleryControlEvenDoc->clearGroups();
        if (dmMain->qryEvenPersDoc->active())
            FillDocTypeGallery(false, *dxGalleryControlEvenDoc, *dmMain->qryEvenPersDoc);
        dxGalleryControlEvenDoc->endUpdate();
    }
    // The notes editor is not made by this page, so it is looked up by name and may be absent.
    if (auto* notes = lcEvenPers->findChild<QPlainTextEdit*>(QStringLiteral("edEvenPersNotes")))
        notes->setPlainText(p.notes);
    updateCommands();
}

void EventsPage::updateCommands()
{
    const EditorHost& host = mainHooks().editors;
    // Editing and deleting need a current event, while adding needs only an open list. Each
    // command also stays disabled until the host has set its hook.
    const bool has = currentId() > 0;
    if (QAction* a = main_.action(QStringLiteral("bnAddEvenPers")))
        a->setEnabled(static_cast<bool>(host.ShowEvenPers) && model_->isOpen());
    if (QAction* a = main_.action(QStringLiteral("bnEditEvenPers")))
        a->setEnabled(has && host.ShowEvenPers);
    if (QAction* a = main_.action(QStringLiteral("bnDelEvenPers")))
        a->setEnabled(has && host.DeleteEvenPers);
}

void EventsPage::refreshPersons(int pers1, int pers2, bool reloadPersons)
{
    PersonsPage* persons = main_.persPage;
    // A persons list that is not open has nothing stale to show, so no reload is forced on it.
    if (!persons || !persons->model() || !persons->model()->isOpen())
        return;
    if (reloadPersons) {
        main_.reloadList(MainView::NavGroup::Pers, -1);
        return;
    }
    // Without a full reload only the shown person matters: the panel is rebuilt if that person is
    // one of the two participants, and left alone otherwise.
    const int cur = persons->currentId();
    if (cur > 0 && (cur == pers1 || cur == pers2))
        persons->dsPersDataChange(true);
}

void EventsPage::bnAddEvenPersClick()
{
    EditorHost& host = mainHooks().editors;
    if (!host.ShowEvenPers || !dmMain || !model_->isOpen())
        return;
    // Offers the focused node's event type to the editor, or -1 when no node is focused.
    const int type = focusedNode_ >= 0 ? tree_.nodes[static_cast<size_t>(focusedNode_)].evenTypeId() : -1;
    // Starts at -1 and is used after the editor returns as the new event's id; a value that is
    // still not positive skips the divorce step below.
    int id = -1;
    if (!host.ShowEvenPers(0, type, -1, id, -1, -1))
        return;
    ui::WaitScope wait;
    refreshEvents(id);
    db::Connection& c = dmMain->ADOConnection;
    // Reads the type and both participants from the table rather than the model, because the type
    // filter may keep the new event out of the list. The result holds three values, or none
    // without an id.
    const QVariantList row = [&] {
        QVariantList out;
        if (id > 0) {
            const QVariant t = c.scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}});
            out << t << c.scalar(QStringLiteral("SELECT PERS_ID FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}})
                << c.scalar(QStringLiteral("SELECT PERS_ID2 FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"), {{{}, id}});
        }
        return out;
    }();
    // A new divorce also changes the couple's family record, so the families list is reloaded once
    // that is marked.
    if (row.size() == 3 && row[0].toInt() == kDivorce) {
        MarkCoupleDivorced(c, row[1].toInt(), row[2].toInt());
        main_.reloadList(MainView::NavGroup::Fam, -1);
    }
    refreshPersons(-1, -1, true);
}

void EventsPage::bnEditEvenPersClick()
{
    EditorHost& host = mainHooks().editors;
    const int row = currentRow();
    int id = currentId();
    // The command runs from a timer, so the page in front is checked again at this point along
    // with the event.
    if (!host.ShowEvenPers || id < 1 || main_.pcMain->currentIndex() != TfmMain::pgEven)
        return;
    // These values are taken before the editor opens, because refreshEvents() replaces the rows
    // they come from. The refreshes at the end therefore go by the type and participants the event
    // had before the edit.
    const int type = model_->value(row, QStringLiteral("EVEN_TYPE_ID")).toInt();
    const int p1 = model_->value(row, QStringLiteral("PERS_ID")).toInt();
    const int p2 = model_->value(row, QStringLiteral("PERS_ID2")).toInt();
    if (!host.ShowEvenPers(1, type, -1, id, -1, -1))
        return;
    {
        ui::WaitScope wait;
        // The place list is made sure to be open before the events and the panel are read again.
        if (!dmMain->qryPlaceList->active())
            dmMain->qryPlaceList->open();
        refreshEvents(id);
    }
    refreshPersons(p1, p2, false);
    if (type == kMarriage)
        main_.reloadList(MainView::NavGroup::Fam, -1);
}

void EventsPage::bnDelEvenPersClick()
{
    const int row = currentRow();
    const int id = currentId();
    if (id < 1 || main_.pcMain->currentIndex() != TfmMain::pgEven)
        return;
    // Copies everything the question and the later refreshes need, since the row is gone from the
    // model once the event is deleted.
    EventToDelete e;
    e.persEvenId = id;
    e.typeId = model_->value(row, QStringLiteral("EVEN_TYPE_ID")).toInt();
    e.typeName = model_->value(row, QStringLiteral("EVEN_TYPE_NAME")).toString();
    e.pers1 = model_->value(row, QStringLiteral("PERS_ID")).toInt();
    e.pers2 = model_->value(row, QStringLiteral("PERS_ID2")).toInt();
    e.name1 = model_->value(row, QStringLiteral("DISPLAY_NAME")).toString();
    e.name2 = model_->value(row, QStringLiteral("DISPLAY_NAME2")).toString();
    e.ownerName = e.name1;
    bool withRecord = false;
    if (!askDeleteEvent(e, &main_, withRecord))
        return;
    const EventDeleted done = deleteEvent(e, withRecord);
    // A refused delete leaves the lists and the current row untouched.
    if (!done.deleted)
        return;
    {
        ui::WaitScope wait;
        RenewEvenPersCount();
        dmMain->qryEvenPersDoc->setParam(QStringLiteral("PERS_EVEN_ID"), QVariant());
        // The event cannot be found again by id, so the cursor goes to its old row number, where
        // the next event has moved up. After deleting row 9 of rows 0 to 9 the bound gives 8, the
        // new last row. This also overrides the first row that the reset handler falls back to.
        model_->reload();
        if (model_->rowCount() > 0)
            grdEven->setCurrentIndex(model_->index(qBound(0, row, model_->rowCount() - 1), 0));
        dsEvenPersDataChange(true);
        grdEven->setFocus();
    }
    PersonsPage* persons = main_.persPage;
    const int cur = persons ? persons->currentId() : -1;
    // True if the persons page's current person took part in the event; the ids come from the copy
    // made before the delete.
    const bool own = cur > 0 && (cur == e.pers1 || cur == e.pers2);
    // A death reloads the whole persons list even though no person was deleted; other events
    // refresh just the shown person.
    if (done.person || e.typeId == kDeath) {
        // Clears the person id held by the names query before the reload, so the shown person's
        // data is not taken from what was read before the death was removed.
        if (e.typeId == kDeath && own)
            dmMain->qryNames->setParam(QStringLiteral("PERS_ID"), QVariant());
        refreshPersons(e.pers1, e.pers2, true);
    } else {
        refreshPersons(e.pers1, e.pers2, false);
    }
    // Set after a divorce, or after a marriage whose family was deleted along with it.
    if (done.families)
        main_.reloadList(MainView::NavGroup::Fam, -1);
}

} // namespace kl
