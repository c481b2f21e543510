// The reference-book page: its sheets, lists, panels and the writes of the
// data module's handlers. The commands are in ReferenceCommands.cpp.
#include "mainwindow/pages/ReferencePage.h"
#include "mainwindow/pages/ReferenceCommands.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/ReferencePanels.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "mainwindow/pages/ReferenceViews.h"
#include "platform/db/Query.h"
#include "platform/image/DataImage.h"
#include "platform/ui/Picture.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <tuple>

namespace kl {

namespace {

// The event types grid's column of the new-event menu mark (IS_SHOW).
constexpr int kShowColumn = 3;

// The fixed description of one sheet: object names for the list and its panel, the table and key
// behind it, and the shown fields with their captions. Columns and captions are paired by position
// and must have the same length and order.
struct SheetDef {
    const char* list;  // grid or tree name
    const char* panel;
    // open checks for this table before it touches the dataset, so a database without it leaves
    // the sheet closed.
    const char* table;
    // The key field by which currentId reads and locate searches.
    const char* key;
    std::initializer_list<const char*> columns;
    std::initializer_list<LocRes> captions;
};

// Indexed by kind, so the order must be that of the kinds. The place entry keeps the later entries
// at their indices, though it has no columns and its sheet is not built here. IS_SHOW must stay
// the fourth column of the event types, as kShowColumn is 3 counted from 0.
const SheetDef kSheets[ReferencePage::kCount] = {
    {"grdSour", "lcSour", "SOUR", "SOUR_ID", {"SOUR_NAME", "AUTH", "REPO_NAME", "LINK"},
     {sSourTitle, sAuthor, sRepo, sLinks}},
    {"grdRepo", "lcRepo", "REPO", "REPO_ID", {"REPO_NAME", "CITY", "PHONE1", "EMAIL", "WEB1"},
     {sRepoName, sCity, sPhone, sEmailAddress, sFactWeb}},
    {"grdEvenType", "lcEvenType", "EVEN_TYPE", "EVEN_TYPE_ID", {"EVEN_TYPE_NAME", "GED_CODE", "EVEN_CAT_NAME", "IS_SHOW"},
     {sEvenTypeName, sGedcomCode, sCategory, sShow}},
    {"tlPlace", "lcPlace", "PLACE", "PLACE_ID", {}, {}},
    {"grdDyna", "lcDyna", "DYNASTY", "DYNASTY_ID", {"DYNASTY_NAME", "DYN_MEN_NAME", "DYN_MISS_NAME"},
     {sGenusName, sNameForMen, sNameForMiss}},
    {"grdReward", "lcReward", "REWARD", "REWARD_ID", {"REWARD_NAME", "COUNTRY_NAME", "FOUNDED_BY"},
     {sAward, sCountry, sRewardFoundedBy}},
    {"grdCemetery", "lcCemetery", "CEMETERY", "CEMETERY_ID", {"CEMETERY_NAME", "CITY_NAME", "OPEN_YEAR"},
     {sCemetery, sCity, sDateEstablish}},
    {"grdChurch", "lcChurch", "CHURCH", "CHURCH_ID", {"CHURCH_NAME", "CONFESSION", "CITY_NAME"},
     {sChurch, sConfession, sCity}},
    {"tlBattle", "lcBattle", "BATTLE", "BATTLE_ID", {"BATTLE_NAME"}, {sBattles}},
};

// The events lists of sheets 5 to 8: grid and button names.
struct EvenDef {
    // The rows are found by this value in buildEventsList and not by index, so their order is
    // free.
    int kind;
    const char* grid;
    const char* add;
    const char* edit;
    const char* del; // none on the battles sheet
};
const EvenDef kEvens[] = {
    {ReferencePage::kReward, "grdRewardEven", "bnAddEvenReward", "bnEditEvenReward", "bnDelEvenReward"},
    {ReferencePage::kCemetery, "grdCemeteryEven", "bnAddEvenCemetery", "bnEditEvenCemetery", "bnDelEvenCemetery"},
    {ReferencePage::kChurch, "grdChurchEven", "bnAddEvenChurch", "bnEditEvenChurch", "bnDelEvenChurch"},
    {ReferencePage::kBattle, "grdBattleEven", "bnAddEvenBattle", "bnEditEvenBattle", nullptr},
};

// The texts are fetched at the time of the call, so a call after a change of language gives the
// new captions.
QStringList captionsOf(std::initializer_list<LocRes> keys)
{
    QStringList out;
    for (LocRes k : keys)
        out << GetUIString(k);
    return out;
}

QStringList namesOf(std::initializer_list<const char*> names)
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Common settings of the grids: whole rows, one at a time, no editing in place. buildSheet's event
// types grid later gets a wider selection mode in buildEventTypes, and several grids replace the
// stretched last column.
QTableView* makeGrid(QWidget* parent, const QString& name)
{
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setStretchLastSection(true);
    g->horizontalHeader()->setDefaultSectionSize(220);
    return g;
}

// The fixed size matters beyond the layout, because setReferencePicture scales a picture to the
// label's size.
QLabel* makePicture(QWidget* parent, const char* name, QSize size)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(size);
    return l;
}

QToolButton* makeButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // The icon is looked up by the object name, so the name has to be set before this line. The
    // caption comes later, from localize.
    b->setIcon(commandIcon(b->objectName()));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

QPlainTextEdit* makeNotes(QWidget* parent, const char* name)
{
    auto* ed = new QPlainTextEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    // The notes are for reading here; showNotes replaces the whole text when the record changes.
    ed->setReadOnly(true);
    return ed;
}

db::Query* datasetOf(int kind)
{
    // Without the data module there are no datasets. The page can still be built then, with its
    // lists left unbound.
    if (!dmMain)
        return nullptr;
    // Places have no entry and give null, as does an index outside the kinds; callers use that
    // null to skip such a sheet.
    switch (kind) {
    case ReferencePage::kSour: return dmMain->qrySour;
    case ReferencePage::kRepo: return dmMain->qryRepo;
    case ReferencePage::kEvenType: return dmMain->qryEventType;
    case ReferencePage::kDyna: return dmMain->qryDyna;
    case ReferencePage::kReward: return dmMain->qryReward;
    case ReferencePage::kCemetery: return dmMain->qryCemetery;
    case ReferencePage::kChurch: return dmMain->qryChurch;
    case ReferencePage::kBattle: return dmMain->qryBattle;
    default: return nullptr;
    }
}

db::Query* eventsOf(int kind)
{
    // Null for the kinds without an events list, so buildEventsList binds no model and
    // updateCommands sees no events.
    if (!dmMain)
        return nullptr;
    switch (kind) {
    case ReferencePage::kReward: return dmMain->qryRewardEven;
    case ReferencePage::kCemetery: return dmMain->qryCemeteryEven;
    case ReferencePage::kChurch: return dmMain->qryChurchEven;
    case ReferencePage::kBattle: return dmMain->qryBattleEven;
    default: return nullptr;
    }
}

} // namespace

db::Query* ReferencePage::dataset(int kind)
{
    return datasetOf(kind);
}

// The order of the steps matters. The command object exists before the widgets whose callbacks use
// it, the sheets are built before the named pointers are copied from them, connectCommands needs
// those pointers and buttons, and localize comes last because it writes captions into models and
// actions that must exist by then.
ReferencePage::ReferencePage(TfmMain& main, const std::array<QWidget*, kCount>& sheets)
    : QObject(&main), main_(main), commands_(std::make_unique<ReferenceCommands>(*this, main))
{
    pmNewEvenRefer = new QMenu(&main);
    pmNewEvenRefer->setObjectName(QStringLiteral("pmNewEvenRefer"));
    // The sheet for places is skipped; its slot in sheets_ stays empty.
    for (int k = 0; k < kCount; ++k)
        if (handles(k))
            buildSheet(k, sheets[k]);
    grdSour = sheets_[kSour].grid;
    grdRepo = sheets_[kRepo].grid;
    grdEvenType = sheets_[kEvenType].grid;
    grdDyna = sheets_[kDyna].grid;
    grdReward = sheets_[kReward].grid;
    grdCemetery = sheets_[kCemetery].grid;
    grdChurch = sheets_[kChurch].grid;
    tlBattle = sheets_[kBattle].tree;
    // The editors are also entered in the main window's list of notes editors, which is possible
    // only after buildSheet has created them.
    for (QPlainTextEdit* ed : {edNotes, edEvenTypeNotes, edDynNotes})
        main_.notesEditors << ed;
    connectCommands();
    connectHandlers();
    localize();
}

ReferencePage::~ReferencePage() = default;

// Builds one sheet from its entry in kSheets: a vertical splitter with the list above and the
// detail panel below. The event types get a horizontal splitter around that, with the categories
// on the left; the battles get a tree and a button bar where the others have a grid.
void ReferencePage::buildSheet(int kind, QWidget* host)
{
    Sheet& s = sheets_[kind];
    const SheetDef& d = kSheets[kind];
    s.sheet = host;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* listHost = host;
    if (kind == kEvenType) {
        // The category tree stands beside the types and their panel.
        auto* outer = new QSplitter(Qt::Horizontal, host);
        outer->setObjectName(QStringLiteral("lcEvenTypeCat"));
        column->addWidget(outer);
        auto* cats = new QWidget(outer);
        cats->setObjectName(QStringLiteral("lcEventCat"));
        auto* catColumn = new QVBoxLayout(cats);
        catColumn->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        bnNewCategory = makeButton(cats, "bnNewCategory");
        bnDelCategory = makeButton(cats, "bnDelCategory");
        bnExpandCategory = makeButton(cats, "bnExpandCategory");
        bnCollapseCategory = makeButton(cats, "bnCollapseCategory");
        // bnExpandCategoryClick tells the two buttons apart by these values: 1 expands and 2
        // collapses.
        bnExpandCategory->setProperty("Tag", 1);
        bnCollapseCategory->setProperty("Tag", 2);
        for (QToolButton* b : {bnNewCategory, bnDelCategory, bnExpandCategory, bnCollapseCategory}) {
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            bar->addWidget(b);
        }
        bar->addStretch(1);
        catColumn->addLayout(bar);
        auto* tree = new DropTreeView(cats);
        tree->setObjectName(QStringLiteral("tlEventCat"));
        // The tree itself knows no rules for dropping; it asks these two callbacks, which pass the
        // question and the drop on to the commands.
        tree->canDrop = [this](const QObject* src, const QModelIndex& at) { return commands_->tlEventCatDragOver(src, at); };
        tree->drop = [this](const QObject* src, const QModelIndex& at) { commands_->tlEventCatDragDrop(src, at); };
        catColumn->addWidget(tree, 1);
        tlEventCat = tree;
        auto* right = new QWidget(outer);
        auto* rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(cats);
        outer->addWidget(right);
        // Stretch 0 for the categories and 1 for the types: extra width from a larger window goes
        // to the types.
        outer->setStretchFactor(0, 0);
        outer->setStretchFactor(1, 1);
        outer->setSizes({220, 800});
        lcEvenTypeCat_ = outer;
        // The width is remembered as the user drags the handle, so that eventCategoryWidth has an
        // answer while the splitter is not visible.
        connect(outer, &QSplitter::splitterMoved, this, [this] { catWidth_ = lcEvenTypeCat_->sizes().value(0); });
        // From here on the common code below builds into the right half, because both the parent
        // and the layout are switched to it.
        listHost = right;
        column = rightColumn;
    }
    s.splitter = new QSplitter(Qt::Vertical, listHost);
    column->addWidget(s.splitter);
    db::Query* q = datasetOf(kind);
    if (kind == kBattle) {
        auto* listBox = new QWidget(s.splitter);
        auto* listColumn = new QVBoxLayout(listBox);
        listColumn->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QHBoxLayout;
        pmNewBattle = new QMenu(&main_);
        pmNewBattle->setObjectName(QStringLiteral("pmNewBattle"));
        for (const char* name : {"bnNewBattle1", "bnNewBattle2"}) {
            // The caption stays empty here; localize fills in a general one, and setBattleCommands
            // later puts in one that names a battle.
            QAction* a = pmNewBattle->addAction(QString());
            a->setObjectName(QString::fromLatin1(name));
            // 0 is the parent passed to bnNewReferClick until setBattleCommands writes the Tag for
            // the shown battle.
            a->setProperty("Tag", 0);
            main_.registerAction(a);
            (a->objectName().endsWith(QLatin1Char('1')) ? bnNewBattle1 : bnNewBattle2) = a;
            auto* b = makeButton(listBox, name);
            // The action already bears the plain name, so the button is renamed, giving for
            // example "bnNewBattle1_in_lcBattle", and a search by name does not meet two objects.
            b->setObjectName(a->objectName() + QStringLiteral("_in_lcBattle"));
            // The button takes its text, icon and enabled state from the action and triggers it
            // when clicked, so no connection of its own is needed.
            b->setDefaultAction(a);
            bar->addWidget(b);
        }
        bar->addStretch(1);
        listColumn->addLayout(bar);
        auto* tree = new DropTreeView(listBox);
        tree->setObjectName(QString::fromLatin1(d.list));
        tree->canDrop = [this](const QObject* src, const QModelIndex& at) { return commands_->tlBattleDragOver(src, at); };
        tree->drop = [this](const QObject* src, const QModelIndex& at) { commands_->tlBattleDragDrop(src, at); };
        listColumn->addWidget(tree, 1);
        s.tree = tree;
        s.splitter->addWidget(listBox);
        // Without a dataset the tree stays unbound and treeModel stays null; localize copes with
        // that through its casts.
        if (q) {
            // The dataset is flat; the model makes the tree from the pair BATTLE_ID and PARENT_ID.
            auto* m = new CaptionedTreeModel(q, QStringLiteral("BATTLE_ID"), QStringLiteral("PARENT_ID"), this);
            m->setColumns(namesOf(d.columns));
            m->bindView(tree);
            s.treeModel = m;
        }
    } else {
        // Each kind other than the battles gets a grid, so a built sheet has either a grid or a
        // tree; code for all sheets tests which one is set.
        s.grid = makeGrid(s.splitter, QString::fromLatin1(d.list));
        s.splitter->addWidget(s.grid);
        if (q) {
            auto* m = new CaptionedModel(q, this);
            m->setColumns(namesOf(d.columns));
            m->bindView(s.grid);
            s.model = m;
        }
    }
    auto* panel = new QFrame(s.splitter);
    panel->setObjectName(QString::fromLatin1(d.panel));
    panel->setFrameShape(QFrame::StyledPanel);
    s.panel = panel;
    s.splitter->addWidget(panel);
    // Extra height goes to the list, as the panel has no stretch factor of its own.
    s.splitter->setStretchFactor(0, 1);
    s.splitter->setSizes({600, 300});
    // This runs after the grid has been bound, because it sets up single columns of the types
    // grid, and those exist only once a model is attached.
    if (kind == kEvenType)
        buildEventTypes(s);
    buildPanel(kind, s);
}

// Completes the types sheet: binds the category tree, lets types be dragged onto it and sets up
// the grid's check box column.
void ReferencePage::buildEventTypes(Sheet& s)
{
    if (!dmMain)
        return;
    auto* m = new CaptionedTreeModel(dmMain->qryEventCat, QStringLiteral("EVEN_CAT_ID"), QStringLiteral("PARENT_ID"), this);
    // The id is carried as a second column, since tlEventCatDragDrop reads the target category
    // from column 1.
    m->setColumns({QStringLiteral("EVEN_CAT_NAME"), QStringLiteral("EVEN_CAT_ID")});
    m->bindView(tlEventCat);
    // The column is hidden after binding, when the view already has it.
    tlEventCat->setColumnHidden(1, true);
    catModel_ = m;
    // Types are dragged from the grid onto a category.
    if (auto* types = qobject_cast<CaptionedModel*>(s.model))
        types->draggable = true;
    // Long type names ("Participation in military operations") are read whole;
    // the mark of the types offered in the new-event menus shows as a check box.
    s.grid->horizontalHeader()->setStretchLastSection(false);
    // This call applies to all columns at once, so the exception for the mark's column must follow
    // it; in the other order it would be overwritten.
    s.grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const int isShow = kShowColumn;
    s.grid->horizontalHeader()->setSectionResizeMode(isShow, QHeaderView::ResizeToContents);
    // The delegate reports a click on the mark with its row, and the command writes it to the
    // database; the grid's own editing stays switched off.
    s.grid->setItemDelegate(new EventTypeShowDelegate(
        isShow, [this](int row, bool shown) { commands_->grdEvenTypeDBTableView1IS_SHOWPropertiesChange(row, shown); }, s.grid));
    // Replaces the single selection set by makeGrid. Several types can be marked, though a drop
    // moves just the first of them.
    s.grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    s.grid->setDragEnabled(true);
    s.grid->setDragDropMode(QAbstractItemView::DragOnly);
    // With a copy action the view does not remove the dragged rows by itself; the list changes
    // when tlEventCatDragDrop has stored the move and the types are read again.
    s.grid->setDefaultDropAction(Qt::CopyAction);
}

// Fills the detail panel below the list with what the kind shows: pictures, notes, fields or an
// events list. The widgets made here are empty; runHandler and the picture setter fill them when a
// record becomes current.
void ReferencePage::buildPanel(int kind, Sheet& s)
{
    if (kind == kSour)
        return; // the sources' panel fills it
    // The layout belongs to the panel, and buildEventsList later fetches it from there, so it has
    // to be a QHBoxLayout.
    auto* row = new QHBoxLayout(s.panel);
    row->setContentsMargins(4, 4, 4, 4);
    switch (kind) {
    case kRepo:
        edImageRepo = makePicture(s.panel, "edImageRepo", QSize(160, 160));
        row->addWidget(edImageRepo, 0, Qt::AlignTop);
        buildRepoFields(s.panel, row);
        edNotes = makeNotes(s.panel, "edNotes");
        row->addWidget(edNotes, 1);
        break;
    case kEvenType: {
        // Roles, fields and the type's note side by side, each under its title,
        // the grids' columns sharing their box's width.
        auto boxed = [&](const char* name, QWidget* content) {
            // Wraps a widget in a titled group box. The content is first created on the panel and
            // then handed over to the box; the stretch of 1 gives the boxes equal shares of the
            // width.
            auto* box = new QGroupBox(s.panel);
            box->setObjectName(QString::fromLatin1(name));
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(4, 4, 4, 4);
            content->setParent(box);
            column->addWidget(content);
            row->addWidget(box, 1);
            return box;
        };
        // The two models are created even without the data module, but get columns and a view only
        // with it; the pointers kept below let localize set their captions in either case.
        auto* m = new CaptionedModel(dmMain ? dmMain->qryEventTypeMem : nullptr, this);
        grdEvenTypeMem = makeGrid(s.panel, QStringLiteral("grdEvenTypeMem"));
        auto* f = new CaptionedModel(dmMain ? dmMain->qryEventTypeField : nullptr, this);
        grdEvenTypeField = makeGrid(s.panel, QStringLiteral("grdEvenTypeField"));
        if (dmMain) {
            m->setColumns({QStringLiteral("MEM_NAME_MEN"), QStringLiteral("MEM_NAME_MISS")});
            m->bindView(grdEvenTypeMem);
            f->setColumns({QStringLiteral("FIELD_NAME"), QStringLiteral("FIELD_TYPE")});
            f->bindView(grdEvenTypeField);
        }
        typeMemModel_ = m;
        typeFieldModel_ = f;
        for (QTableView* g : {grdEvenTypeMem, grdEvenTypeField}) {
            g->horizontalHeader()->setStretchLastSection(false);
            // The columns share the box's width between them, so there is nothing to scroll
            // sideways and the scroll bar can be off.
            g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        gbEvenTypeMem = boxed("gbEvenTypeMem", grdEvenTypeMem);
        gbEvenTypeField = boxed("gbEvenTypeField", grdEvenTypeField);
        edEvenTypeNotes = makeNotes(s.panel, "edEvenTypeNotes");
        gbEvenTypeNotes = boxed("gbEvenTypeNotes", edEvenTypeNotes);
        break;
    }
    case kDyna:
        edDynGerb = makePicture(s.panel, "edDynGerb", QSize(160, 160));
        row->addWidget(edDynGerb, 0, Qt::AlignTop);
        edDynNotes = makeNotes(s.panel, "edDynNotes");
        row->addWidget(edDynNotes, 1);
        break;
    case kReward: {
        // The reward has two pictures, one above the other; the stretch below them keeps both at
        // the top.
        auto* pics = new QVBoxLayout;
        edRewardFoto = makePicture(s.panel, "edRewardFoto", QSize(160, 200));
        edRewardFotoPlank = makePicture(s.panel, "edRewardFotoPlank", QSize(160, 48));
        pics->addWidget(edRewardFoto);
        pics->addWidget(edRewardFotoPlank);
        pics->addStretch(1);
        row->addLayout(pics);
        buildEventsList(kind, s, s.panel);
        break;
    }
    case kCemetery:
        edCemeteryFoto = makePicture(s.panel, "edCemeteryFoto", QSize(200, 200));
        row->addWidget(edCemeteryFoto, 0, Qt::AlignTop);
        buildEventsList(kind, s, s.panel);
        break;
    case kChurch:
        edChurchFoto = makePicture(s.panel, "edChurchFoto", QSize(200, 200));
        row->addWidget(edChurchFoto, 0, Qt::AlignTop);
        buildEventsList(kind, s, s.panel);
        break;
    case kBattle: {
        edBattleFoto = makePicture(s.panel, "edBattleFoto", QSize(200, 200));
        row->addWidget(edBattleFoto, 0, Qt::AlignTop);
        buildEventsList(kind, s, s.panel);
        // Only the box and its layout are made here. lcBattleDocPanel is a separate pointer that
        // runHandler tests before it uses it.
        lcBattleDoc = new QGroupBox(s.panel);
        lcBattleDoc->setObjectName(QStringLiteral("lcBattleDoc"));
        new QVBoxLayout(lcBattleDoc);
        row->addWidget(lcBattleDoc, 1);
        break;
    }
    default:
        break;
    }
}

// Adds the list of events that name the current record, with its buttons, to the panel of a
// reward, cemetery, church or battle. It sets bnAddEven, bnEditEven and evenGrid together, so
// elsewhere a test of one of them stands for all three.
void ReferencePage::buildEventsList(int kind, Sheet& s, QWidget* panel)
{
    const EvenDef* d = nullptr;
    for (const EvenDef& e : kEvens)
        if (e.kind == kind)
            d = &e;
    if (!d)
        return;
    auto* box = new QGroupBox(panel);
    // The first three letters of the grid's name are cut off: "grdRewardEven" gives
    // "lcEvenRewardEven".
    box->setObjectName(QStringLiteral("lcEven") + QString::fromLatin1(d->grid).mid(3));
    auto* col = new QVBoxLayout(box);
    auto* bar = new QHBoxLayout;
    s.bnAddEven = makeButton(box, d->add);
    // -1 means that no type is chosen, so a click does nothing until prepareEventAddButton has set
    // up the button for this kind.
    s.bnAddEven->setProperty("Tag", -1);
    s.bnEditEven = makeButton(box, d->edit);
    bar->addWidget(s.bnAddEven);
    bar->addWidget(s.bnEditEven);
    // On the battles sheet bnDelEven stays null, and so it is tested apart from the other two
    // buttons.
    if (d->del) {
        s.bnDelEven = makeButton(box, d->del);
        bar->addWidget(s.bnDelEven);
    }
    bar->addStretch(1);
    col->addLayout(bar);
    s.evenGrid = makeGrid(box, QString::fromLatin1(d->grid));
    s.evenGrid->horizontalHeader()->setDefaultSectionSize(240);
    col->addWidget(s.evenGrid, 1);
    if (db::Query* q = eventsOf(kind)) {
        auto* m = new CaptionedModel(q, this);
        m->setColumns({QStringLiteral("EVEN_TYPE_NAME"), QStringLiteral("DISPLAY_NAME")});
        m->bindView(s.evenGrid);
        s.evenModel = m;
    }
    // The stretch of 2 gives the events twice the share of a box with stretch 1, such as the
    // battle's documents.
    qobject_cast<QHBoxLayout*>(panel->layout())->addWidget(box, 2);
}

// Writes all captions afresh. The constructor calls it once, and it can be run again when the
// language changes, as it reads the strings anew and keeps no earlier text.
void ReferencePage::localize()
{
    for (int k = 0; k < kCount; ++k) {
        if (!handles(k))
            continue;
        Sheet& s = sheets_[k];
        const QStringList caps = captionsOf(kSheets[k].captions);
        // The cast gives null both for a missing model and for one of another class, so a grid
        // sheet passes this block and a tree sheet the next.
        if (auto* m = qobject_cast<CaptionedModel*>(s.model)) {
            m->captions = caps;
            // The views repaint their headers on this signal; without it the new captions would
            // not be shown at once. The last section is the number of captions less one.
            Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, caps.size() - 1);
        }
        if (auto* m = qobject_cast<CaptionedTreeModel*>(s.treeModel)) {
            m->captions = caps;
            Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, caps.size() - 1);
        }
        if (auto* m = qobject_cast<CaptionedModel*>(s.evenModel)) {
            m->captions = {GetUIString(sPersEvent), GetUIString(sPerson)};
            Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, 1);
        }
        // One test is enough for the edit button and the grid too, as buildEventsList creates them
        // together.
        if (s.bnAddEven) {
            s.bnAddEven->setText(GetUIString(sAdd));
            s.bnAddEven->setToolTip(GetUIString(sNewEven));
            s.bnEditEven->setText(GetUIString(sEdit));
            s.bnEditEven->setToolTip(GetUIString(sEditEven));
            if (s.bnDelEven) {
                s.bnDelEven->setText(GetUIString(sDel));
                s.bnDelEven->setToolTip(GetUIString(sDelEven));
            }
            // The grid was created with the group box as its parent, so the box is reached from
            // there and needs no pointer of its own.
            if (auto* box = qobject_cast<QGroupBox*>(s.evenGrid->parentWidget()))
                box->setTitle(GetUIString(sPersEvents));
        }
    }
    // The headers are painted again in the new language.
    if (auto* m = qobject_cast<CaptionedTreeModel*>(catModel_)) {
        m->captions = {GetUIString(sCategory)};
        Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, 0);
    }
    if (auto* m = qobject_cast<CaptionedModel*>(typeMemModel_)) {
        m->captions = {GetUIString(sNameForMen), GetUIString(sNameForMiss)};
        Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, 1);
    }
    if (auto* m = qobject_cast<CaptionedModel*>(typeFieldModel_)) {
        m->captions = {GetUIString(sFieldName), GetUIString(sFieldType)};
        Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, 1);
    }
    // Paired by position with repoCaptions_, so the order must be that in which buildRepoFields
    // adds its rows: the address, three phones, the e-mail and two web addresses. The kept suffix
    // tells equal captions apart; index 2 gives the phone caption followed by " 2:".
    const LocRes repoKeys[] = {sAddress, sPhone, sPhone, sPhone, sEmailAddress, sFactWeb, sFactWeb};
    for (size_t i = 0; i < repoCaptions_.size() && i < std::size(repoKeys); ++i)
        repoCaptions_[i].first->setText(GetUIString(repoKeys[i]) + repoCaptions_[i].second);
    for (const auto& [box, key] : {std::pair<QGroupBox*, LocRes>{gbEvenTypeMem, sRolesParticipants},
                                   {gbEvenTypeField, sFields},
                                   {gbEvenTypeNotes, sNote}})
        if (box)
            box->setTitle(GetUIString(key));
    const std::pair<QToolButton*, LocRes> hints[] = {{bnNewCategory, sNewCategory},
                                                     {bnDelCategory, sDelCategory},
                                                     {bnExpandCategory, sTableExpandAll},
                                                     {bnCollapseCategory, sTableCollapseAll}};
    // The four buttons show icons only, so the text reaches the user as a tooltip.
    for (const auto& [b, key] : hints) {
        b->setText(GetUIString(key));
        b->setToolTip(GetUIString(key));
    }
    if (lcBattleDoc)
        lcBattleDoc->setTitle(GetUIString(sDocs));
    // The create captions name a battle; until one is shown they end in "...".
    for (QAction* b : {bnNewBattle1, bnNewBattle2})
        if (b->text().isEmpty() || !b->property("named").toBool())
            b->setText(GetUIString(sCreateBattle) + QStringLiteral("..."));
    // Captions naming the shown battle are written again in the new language.
    if (dmMain && bnNewBattle1->property("named").toBool() && hasRows(kBattle)) {
        dmMain->qryBattleDoc->setParam(QStringLiteral("BATTLE_ID"), QVariant());
        dsBattleDataChange(*dmMain);
    }
}

// Builds the repository's fields as caption and value rows. The captions are kept in repoCaptions_
// with a suffix, and the values are filled by showRepoFields.
void ReferencePage::buildRepoFields(QWidget* panel, QHBoxLayout* row)
{
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Makes a plain field. The text format is fixed to plain, so characters such as "<" in the
    // data appear as typed, and the value can be selected for copying.
    auto value = [&](const char* name, const char* captionName) {
        auto* l = new QLabel(panel);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        auto* caption = new QLabel(panel);
        caption->setObjectName(QString::fromLatin1(captionName));
        form->addRow(caption, l);
        return std::make_pair(caption, l);
    };
    auto link = [&](const char* name, const char* captionName) {
        auto [caption, l] = value(name, captionName);
        // The shown address is escaped inside the anchor; the click opens the stored text.
        l->setTextFormat(Qt::RichText);
        // The label does not open links by itself; a click sends linkActivated, which the next
        // line answers.
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // The label is captured as the argument for edLinkClick, which reads the address from the
        // label's property and not from the signal.
        connect(l, &QLabel::linkActivated, this, [this, l = l] { commands_->edLinkClick(l); });
        return std::make_pair(caption, l);
    };
    QLabel* caption = nullptr;
    std::tie(caption, lbRepoAddress) = value("lbRepoAddress", "lcRepoItemAddress");
    repoCaptions_.push_back({caption, QStringLiteral(":")});
    for (int i = 0; i < 3; ++i) {
        // The loop makes the names lbRepoPhone1 to lbRepoPhone3 and, for their captions,
        // lcRepoItem8 to lcRepoItem10.
        const QByteArray name = "lbRepoPhone" + QByteArray::number(i + 1);
        const QByteArray item = "lcRepoItem" + QByteArray::number(8 + i);
        std::tie(caption, lbRepoPhone[i]) = value(name.constData(), item.constData());
        repoCaptions_.push_back({caption, QStringLiteral(" %1:").arg(i + 1)});
    }
    std::tie(caption, edEmail) = link("edEmail", "lcRepoItemEmail");
    repoCaptions_.push_back({caption, QStringLiteral(":")});
    std::tie(caption, edWeb1) = link("edWeb1", "lcRepoItem15");
    repoCaptions_.push_back({caption, QStringLiteral(" 1:")});
    std::tie(caption, edWeb2) = link("edWeb2", "lcRepoItem16");
    repoCaptions_.push_back({caption, QStringLiteral(" 2:")});
    row->addLayout(form, 1);
}

// Shows the current repository's fields. Without a row the same steps run with empty texts, so the
// fields are cleared and do not keep the previous record's values.
void ReferencePage::showRepoFields()
{
    // The address label is the first field that buildRepoFields makes; while it is null the others
    // are missing too.
    if (!lbRepoAddress)
        return;
    db::Query* q = datasetOf(kRepo);
    const bool rows = q && q->active() && !q->isEmpty();
    // Gives an empty string when there is no row or no such field, and a trimmed text otherwise,
    // so the code below needs one test only.
    auto text = [q, rows](const char* field) {
        const db::Field f = rows ? q->findField(QString::fromLatin1(field)) : db::Field();
        return f.isValid() ? f.asString().trimmed() : QString();
    };
    QStringList address;
    // Empty parts are left out, so no stray commas appear: with the address "Main St 1", no city,
    // state or post code and the country "Latvia", the field reads "Main St 1, Latvia".
    for (const char* f : {"ADDRESS", "CITY", "STATE", "POST", "COUNTRY"})
        if (!text(f).isEmpty())
            address << text(f);
    ui::setDataText(lbRepoAddress, address.join(QStringLiteral(", ")));
    const char* const phones[] = {"PHONE1", "PHONE2", "PHONE3"};
    const char* const notes[] = {"PHONE1_NOTE", "PHONE2_NOTE", "PHONE3_NOTE"};
    for (int i = 0; i < 3; ++i) {
        QString phone = text(phones[i]);
        // The note is added in brackets: "555" with the note "office" gives "555 (office)". A note
        // without a number is not shown.
        if (!phone.isEmpty() && !text(notes[i]).isEmpty())
            phone += QStringLiteral(" (") + text(notes[i]) + QLatin1Char(')');
        ui::setDataText(lbRepoPhone[i], phone);
    }
    const std::pair<QLabel*, const char*> links[] = {{edEmail, "EMAIL"}, {edWeb1, "WEB1"}, {edWeb2, "WEB2"}};
    for (const auto& [label, field] : links) {
        const QString value = text(field);
        // The unescaped address is kept as a property for edLinkClick; it is set even when empty,
        // so the previous record's link cannot be opened.
        label->setProperty("link", value);
        // The "#" is only a target that makes the text clickable. Escaping keeps an address with
        // "&" or "<" from being read as markup.
        label->setText(value.isEmpty() ? QString()
                                       : QStringLiteral("<a href=\"#\">%1</a>").arg(value.toHtmlEscaped()));
    }
}

// A splitter that is not visible does not give usable sizes, so the width remembered from the last
// drag or from setEventCategoryWidth is returned then.
int ReferencePage::eventCategoryWidth() const
{
    if (lcEvenTypeCat_ && lcEvenTypeCat_->isVisible())
        return lcEvenTypeCat_->sizes().value(0);
    return catWidth_;
}

void ReferencePage::setEventCategoryWidth(int width)
{
    // A width of zero or less is ignored, so an unset value cannot collapse the category tree.
    if (!lcEvenTypeCat_ || width <= 0)
        return;
    catWidth_ = width;
    const QList<int> sizes = lcEvenTypeCat_->sizes();
    // The total is at least the width plus 400, which covers a splitter not yet laid out. Present
    // sizes 220 and 800 with a width of 300 give 300 and 720; sizes 0 and 0 with a width of 220
    // give 220 and 400.
    const int total = qMax(sizes.value(0) + sizes.value(1), width + 400);
    // The types take what the tree leaves; a resize of the window keeps the tree's width.
    lcEvenTypeCat_->setSizes({width, total - width});
}

// Ties the datasets to the page: when one of them reports a change, the handler for its kind
// brings the panel up to date. The categories have a handler of their own, as they are not a
// sheet.
void ReferencePage::connectHandlers()
{
    for (int k = 0; k < kCount; ++k) {
        db::Query* q = datasetOf(k);
        if (!q || !handles(k))
            continue;
        // The kind is captured by value, so each connection keeps the number of its own sheet.
        connect(q, &db::Dataset::dataChanged, this, [this, k] { runHandler(k); });
    }
    if (!dmMain)
        return;
    connect(dmMain->qryEventCat, &db::Dataset::dataChanged, this, [this] {
        // The signal can also come while the list is closed, when there is no current category to
        // filter by.
        if (!catModel_ || !dmMain->qryEventCat->active())
            return;
        // The dataset's record number is turned into the matching tree node, which the data
        // module's handler expects.
        const QModelIndex at = catModel_->indexOfRow(dmMain->qryEventCat->recNo());
        dsEventCatDataChange(*dmMain, *catModel_, at, 1);
    });
}

// Shows the current record of one kind: the data module's handler first, then the notes, then the
// commands. It runs on a change of the dataset and is also called directly by open and the
// reopening commands, so it must stand being run twice for the same record.
void ReferencePage::runHandler(int kind)
{
    if (!dmMain)
        return;
    db::Query* q = datasetOf(kind);
    switch (kind) {
    case kSour: {
        // -1 tells the listeners that there is no source, as clear does when the project closes.
        const int id = q->active() && !q->isEmpty() ? q->fieldByName(QStringLiteral("SOUR_ID")).asInteger() : -1;
        Q_EMIT currentSourceChanged(id);
        break;
    }
    case kRepo:
        dsRepoDataChange(*dmMain);
        showRepoFields();
        break;
    case kEvenType: dsEventTypeDataChange(*dmMain); break;
    case kDyna: dsDynaDataChange(*dmMain); break;
    case kReward: dsRewardDataChange(*dmMain); break;
    case kCemetery: dsCemeteryDataChange(*dmMain); break;
    case kChurch: dsChurchDataChange(*dmMain); break;
    case kBattle:
        dsBattleDataChange(*dmMain);
        // Without a battle the panel empties; otherwise it already lists the battle's documents.
        if (lcBattleDocPanel)
            lcBattleDocPanel->syncOwner();
        break;
    default: break;
    }
    showNotes(kind);
    // A dataset can change while another sheet is in front; the shared commands describe the shown
    // sheet, so they are updated for that one only.
    if (kind == shownKind())
        updateCommands();
}

void ReferencePage::showNotes(int kind)
{
    // Kinds without a notes editor give null and leave the method below; the sources are among
    // them, as their panel is filled elsewhere.
    QPlainTextEdit* ed = kind == kRepo ? edNotes : kind == kEvenType ? edEvenTypeNotes : kind == kDyna ? edDynNotes : nullptr;
    db::Query* q = datasetOf(kind);
    if (!ed || !q)
        return;
    const bool rows = q->active() && !q->isEmpty();
    const db::Field f = q->findField(QStringLiteral("NOTES"));
    // An empty list or a missing field clears the editor, so the last record's note does not
    // remain.
    ed->setPlainText(rows && f.isValid() ? f.asString() : QString());
}

QLabel* ReferencePage::pictureLabel(MainView::RefPicture control) const
{
    // The result is null if the sheet's picture label has not been built; setReferencePicture then
    // does nothing.
    switch (control) {
    case MainView::RefPicture::Gerb: return edDynGerb;
    case MainView::RefPicture::Repo: return edImageRepo;
    case MainView::RefPicture::Reward: return edRewardFoto;
    case MainView::RefPicture::RewardPlank: return edRewardFotoPlank;
    case MainView::RefPicture::Battle: return edBattleFoto;
    case MainView::RefPicture::Cemetery: return edCemeteryFoto;
    case MainView::RefPicture::Church: return edChurchFoto;
    }
    return nullptr;
}

// Shows a record's picture, or the stock picture of its kind when there are no bytes or they
// cannot be decoded and the caller allows it. Without either the label is cleared.
void ReferencePage::setReferencePicture(MainView::RefPicture control, const QByteArray& bytes, bool fallback)
{
    QLabel* label = pictureLabel(control);
    if (!label)
        return;
    QImage image = bytes.isEmpty() ? QImage() : image::decodeDataImage(bytes);
    if (image.isNull() && fallback && dmMain) {
        const ui::Picture* stock = nullptr;
        switch (control) {
        case MainView::RefPicture::Gerb: stock = &dmMain->cxImageCollectionGerb; break;
        case MainView::RefPicture::Repo: stock = &dmMain->cxImageCollectionRepo; break;
        case MainView::RefPicture::Reward: stock = &dmMain->cxImageCollectionReward; break;
        case MainView::RefPicture::Battle: stock = &dmMain->cxImageCollectionBattle; break;
        case MainView::RefPicture::Cemetery: stock = &dmMain->cxImageCollectionCemetery; break;
        case MainView::RefPicture::Church: stock = &dmMain->cxImageCollectionChurch; break;
        // The plank has no stock picture, so its label stays empty without data.
        case MainView::RefPicture::RewardPlank: break;
        }
        if (stock)
            image = stock->image();
    }
    label->setProperty("hasPicture", !bytes.isEmpty() && !image.isNull());
    if (image.isNull()) {
        label->clear();
        return;
    }
    // Scaled to fit the label less 4 pixels each way, which leaves room for the frame. In a label
    // of 160 by 160 the limit is 156 by 156, so a picture of 312 by 156 becomes 156 by 78.
    label->setPixmap(QPixmap::fromImage(
        image.scaled(label->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Takes over the captions and parents for the new-battle commands of the shown battle. The parent
// ids travel as Tag properties and are read when a command is clicked.
void ReferencePage::setBattleCommands(const MainView::BattleCommands& c)
{
    // This Tag is what bnNewReferClick uses when it is called with -2.
    if (QAction* a = main_.action(QStringLiteral("bnNewRefer")))
        a->setProperty("Tag", c.newReferTag);
    // Names are data: an ampersand in one is shown, not taken as a mnemonic.
    auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    bnNewBattle1->setEnabled(true);
    // With keepCaption1 the first command keeps its present text, though its Tag is replaced all
    // the same.
    if (!c.keepCaption1)
        bnNewBattle1->setText(shown(c.caption1));
    bnNewBattle1->setProperty("Tag", c.tag1);
    // Marks the caption as naming a battle, so localize does not put the general caption in its
    // place.
    bnNewBattle1->setProperty("named", true);
    bnNewBattle2->setEnabled(true);
    bnNewBattle2->setText(shown(c.caption2));
    bnNewBattle2->setProperty("Tag", c.tag2);
    bnNewBattle2->setProperty("named", true);
}

int ReferencePage::shownKind() const
{
    // The index of the tab is used as the kind, so the tabs must stand in the order of the kinds.
    // Without the page control the result is -1.
    return main_.pcRefer ? main_.pcRefer->currentIndex() : -1;
}

bool ReferencePage::onPage() const
{
    // Both the main page and the sub-page are checked: the shared commands must not act on a book
    // that is behind another page or on the places sheet.
    return main_.pcMain && main_.pcMain->currentIndex() == TfmMain::pgRefer && handles(shownKind());
}

bool ReferencePage::hasRows(int kind) const
{
    // False also without the data module, as datasetOf gives null then; callers rely on this one
    // test before they read a field.
    db::Query* q = datasetOf(kind);
    return q && q->active() && !q->isEmpty();
}

// Prepares a sheet for display. The dataset is opened on the first visit, while the handler, the
// add button and the menus are brought up to date on each call that passes the guards.
void ReferencePage::open(int kind)
{
    if (!handles(kind) || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    db::Query* q = datasetOf(kind);
    // A project database without the table leaves the sheet closed, as opening the query would
    // fail.
    if (!dmMain->ADOConnection.tableExists(QString::fromLatin1(kSheets[kind].table)))
        return;
    // The category tree first: its current category filters the types.
    if (kind == kEvenType && !dmMain->qryEventCat->active()) {
        dmMain->qryEventCat->open();
        dmMain->qryEventCat->first();
    }
    // A dataset that is already open is not reset, so coming back to a sheet keeps its current
    // record.
    if (!q->active()) {
        q->open();
        q->first();
    }
    if (kind == kEvenType && tlEventCat)
        tlEventCat->expandAll();
    if (kind == kBattle && tlBattle)
        tlBattle->expandAll();
    runHandler(kind);
    // The kinds from kReward on have an events list. The button is set up here because the types
    // it offers can differ from one project to the next.
    if (kind >= kReward)
        commands_->prepareEventAddButton(kind);
    // The ribbon button is shared by the sheets, so its menu has to be switched with them.
    setNewReferMenu(kind);
    updateCommands();
}

void ReferencePage::setNewReferMenu(int kind)
{
    ui::RibbonGroup* group = main_.dxRibbon ? main_.dxRibbon->group(QStringLiteral("dxBarManagerBarREFER")) : nullptr;
    QToolButton* b = group ? group->buttonFor(main_.action(QStringLiteral("bnNewRefer"))) : nullptr;
    if (!b)
        return;
    // Only the battles offer a choice of parent. With the split button a click on the main part
    // still runs bnNewRefer, and the arrow opens the menu; on other sheets the menu is taken away.
    b->setMenu(kind == kBattle ? pmNewBattle : nullptr);
    b->setPopupMode(kind == kBattle ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void ReferencePage::clear()
{
    for (QLabel* l : {edDynGerb, edImageRepo, edRewardFoto, edRewardFotoPlank, edBattleFoto, edCemeteryFoto, edChurchFoto})
        if (l)
            l->clear();
    for (QPlainTextEdit* ed : {edNotes, edEvenTypeNotes, edDynNotes})
        if (ed)
            ed->clear();
    for (QLabel* l : {lbRepoAddress, lbRepoPhone[0], lbRepoPhone[1], lbRepoPhone[2], edEmail, edWeb1, edWeb2})
        if (l) {
            l->clear();
            // The stored address is cleared with the text, so edLinkClick finds nothing to open.
            l->setProperty("link", QString());
        }
    if (dmMain) {
        dmMain->qryBattleDoc->setParam(QStringLiteral("BATTLE_ID"), QVariant());
        // Closing the list empties the battle's documents panel.
        dmMain->qryBattleDoc->close();
        // The next project's types start unfiltered.
        dmMain->qryEventType->replaceLine(14, QStringLiteral("( 0 = 0 )"));
    }
    // The menu lists event types of the project being closed; their ids mean nothing in the next
    // one.
    pmNewEvenRefer->clear();
    Q_EMIT currentSourceChanged(-1);
}

int ReferencePage::currentId(int kind) const
{
    // -1 stands for no current record, both for an empty list and for a closed one.
    if (!hasRows(kind))
        return -1;
    return datasetOf(kind)->fieldByName(QString::fromLatin1(kSheets[kind].key)).asInteger();
}

// Opens the sheet's dataset if needed and moves to the record. open can return early, for a closed
// connection or a missing table, so the dataset is tested again before the search.
bool ReferencePage::locate(int kind, int id)
{
    if (!handles(kind))
        return false;
    open(kind);
    db::Query* q = datasetOf(kind);
    return q && q->active() && q->locate(QString::fromLatin1(kSheets[kind].key), id);
}

// Sets the shared commands for the shown sheet from two things: whether the hook for the action is
// set and whether the list has a current row.
void ReferencePage::updateCommands()
{
    const int kind = shownKind();
    if (!handles(kind))
        return;
    const EditorHost& h = mainHooks().editors;
    bool canNew = false, canDelete = false;
    switch (kind) {
    case kSour: canNew = bool(h.ShowSour); canDelete = bool(h.DeleteSour); break;
    case kRepo: canNew = bool(h.ShowRepo); canDelete = bool(h.DeleteRepo); break;
    case kEvenType: canNew = bool(h.ShowEventType); canDelete = bool(h.DeleteEventType); break;
    case kDyna: canNew = bool(h.ShowDynasty); canDelete = bool(h.DeleteDynasty); break;
    case kReward: canNew = bool(h.ShowReward); canDelete = bool(h.DeleteReward); break;
    case kCemetery: canNew = bool(h.ShowCemetery); canDelete = bool(h.DeleteCemetery); break;
    case kChurch: canNew = bool(h.ShowChurch); canDelete = bool(h.DeleteChurch); break;
    case kBattle: canNew = bool(h.ShowBattle); canDelete = bool(h.DeleteBattle); break;
    default: break;
    }
    const bool rows = hasRows(kind);
    main_.action(QStringLiteral("bnNewRefer"))->setEnabled(canNew);
    // New and edit use the same editor hook, so canNew serves for both; editing needs a row as
    // well.
    main_.action(QStringLiteral("bnEditRefer"))->setEnabled(canNew && rows);
    main_.action(QStringLiteral("bnDelRefer"))->setEnabled(canDelete && rows);
    if (kind == kBattle) {
        // These two depend on a shown battle for their parent and caption, so they need a row,
        // while bnNewRefer also works in an empty list.
        bnNewBattle1->setEnabled(canNew && rows);
        bnNewBattle2->setEnabled(canNew && rows);
    }
    const Sheet& s = sheets_[kind];
    // Set just on the sheets with an events list; the add button then exists too.
    if (s.bnEditEven) {
        db::Query* ev = eventsOf(kind);
        const bool events = ev && ev->active() && !ev->isEmpty();
        s.bnEditEven->setEnabled(bool(h.ShowEvenPers) && events);
        if (s.bnDelEven)
            s.bnDelEven->setEnabled(bool(h.DeleteEvenPers) && events);
        // This only switches the button off. Switching it on is left to prepareEventAddButton,
        // which knows whether there is a type to add.
        if (!h.ShowEvenPers || !rows)
            s.bnAddEven->setEnabled(false);
    }
}

// Connects the widgets and the shared actions to the command object. It runs once, after all
// sheets are built, since it uses their buttons and lists without testing the named ones.
void ReferencePage::connectCommands()
{
    // -2 asks bnNewReferClick to take the parent from the action's Tag at the time of the click.
    connect(main_.action(QStringLiteral("bnNewRefer")), &QAction::triggered, this, [this] { commands_->bnNewReferClick(-2); });
    connect(main_.action(QStringLiteral("bnEditRefer")), &QAction::triggered, this, [this] { commands_->bnEditReferClick(); });
    connect(main_.action(QStringLiteral("bnDelRefer")), &QAction::triggered, this, [this] { commands_->bnDelReferClick(); });
    for (QAction* b : {bnNewBattle1, bnNewBattle2})
        connect(b, &QAction::triggered, this, [this, b] { commands_->bnNewReferClick(b->property("Tag").toInt()); });
    for (int k = 0; k < kCount; ++k) {
        if (!handles(k))
            continue;
        Sheet& s = sheets_[k];
        // A sheet has a grid or a tree, and the double click is declared in their common base
        // class, so one connection form serves both.
        QAbstractItemView* list = s.grid ? static_cast<QAbstractItemView*>(s.grid) : s.tree;
        connect(list, &QAbstractItemView::doubleClicked, this, [this, k] {
            // bnEditReferClick works on the shown sheet, so a signal from another sheet's list
            // must not reach it.
            if (shownKind() == k)
                commands_->bnEditReferClick();
        });
        if (s.bnAddEven) {
            connect(s.bnAddEven, &QToolButton::clicked, this, [this, b = s.bnAddEven] {
                // The Tag is read at the click, because prepareEventAddButton changes it with the
                // types on offer. At -1 the menu chooses the type, or there is none, and the click
                // is dropped.
                const int tag = b->property("Tag").toInt();
                if (tag >= 0)
                    commands_->bnAddEvenReferClick(tag);
            });
            connect(s.bnEditEven, &QToolButton::clicked, this, [this] { commands_->bnEditEvenReferClick(); });
            // A double click on an event edits it, just as the button does; the command itself
            // checks that there is a current event.
            connect(s.evenGrid, &QAbstractItemView::doubleClicked, this, [this] { commands_->bnEditEvenReferClick(); });
            if (s.bnDelEven)
                connect(s.bnDelEven, &QToolButton::clicked, this, [this] { commands_->bnDelEvenReferClick(); });
        }
    }
    connect(bnNewCategory, &QToolButton::clicked, this, [this] { commands_->bnNewCategoryClick(); });
    connect(bnDelCategory, &QToolButton::clicked, this, [this] { commands_->bnDelCategoryClick(); });
    for (QToolButton* b : {bnExpandCategory, bnCollapseCategory})
        connect(b, &QToolButton::clicked, this, [this, b] { commands_->bnExpandCategoryClick(b->property("Tag").toInt()); });
    // Sources and repositories share one handler, as it finds out by the field's name whether the
    // clicked cell holds a link.
    connect(grdSour, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { commands_->grdSourDBTableView1CellClick(index); });
    connect(grdRepo, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { commands_->grdSourDBTableView1CellClick(index); });
}

} // namespace kl
