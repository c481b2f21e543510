/*
 * Builds and runs the documents panel of a record page: one link query shown both as a table and
 * as a gallery, with commands that work on the query's current row. That query is the shared
 * state: a gallery click moves its row, the commands read the document and link ids from it, and
 * its rowsReset signal refills the gallery and the button states. Commands that change data write
 * first, then reopen the query through refreshPanel and set the row again. The owner's key is
 * asked from the configuration's callback when needed, and 0 or less means no owner. With
 * categories, loadCategories has to fill the tabs before one of them can narrow the query.
 */
#include "mainwindow/pages/RecordDocsPanel.h"

#include "common/ui/OpenDocument.h"
#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/DocGallery.h"
#include "database/datasets/FileIcons.h"
#include "database/documents/DeleteDoc.h"
#include "database/panels/DocPanel.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/pages/DocumentFileAdder.h"
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/TabHints.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/TabStyle.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace kl {

namespace {

// The button gets an icon but no words: localize sets the tooltips, so a language change can set
// them again without rebuilding the panel.
QToolButton* panelButton(QWidget* parent, const QString& name, const QString& iconName)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(commandIcon(iconName));
    b->setAutoRaise(true);
    return b;
}

// The name column shows the icon of the document's file type before the name.
class DocNameIconModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    // Other columns and roles fall through to the base model, so the name text itself still comes
    // from there. The extension is read from the dataset directly because FILE_EXT is not among
    // the columns this panel shows.
    QVariant data(const QModelIndex& index, int role) const override
    {
        db::Dataset* ds = dataset();
        if (role != Qt::DecorationRole || !ds || !index.isValid()
            || fieldOfColumn(index.column()) != ds->fieldIndex(QStringLiteral("DOC_NAME")))
            return db::DatasetModel::data(index, role);
        // The view's row is turned into the dataset's stored row before reading, as valueAt works
        // on stored rows. Without a valid row or an FILE_EXT field the empty variant means no
        // icon.
        const int stored = ds->storedRow(index.row());
        const int ext = ds->fieldIndex(QStringLiteral("FILE_EXT"));
        if (stored < 0 || ext < 0)
            return {};
        return datasets::fileTypeIcon(ds->valueAt(stored, ext).toString());
    }
};

// The text stays empty until localize finds the action by its object name. A new action therefore
// needs a line there as well, or its menu entry has no caption.
QAction* menuAction(QMenu* menu, const QString& name, const QString& iconName)
{
    QAction* a = menu->addAction(commandIcon(iconName), QString());
    a->setObjectName(name);
    return a;
}

} // namespace

void labelDocumentColumns(db::Dataset& documents)
{
    const std::pair<const char*, LocRes> labels[] = {
        {"DOC_NAME", sDocName},   {"DOC_TYPE_NAME", sType},   {"ALBUM_NAME", sAlbum},
        {"DATE_STR", sDate},      {"PLACE_NAME", sPlace},     {"FILE_NAME", sFileName},
        {"FILE_SIZE", sFileSize}, {"CREATE_DATE", sCreateDate}};
    for (const auto& [field, key] : labels)
        documents.setDisplayLabel(QString::fromLatin1(field), GetUIString(key));
    // The id column's caption is the same in each language, so it stands outside the translated
    // list.
    documents.setDisplayLabel(QStringLiteral("DOC_ID"), QStringLiteral("ID"));
}

// The order of the steps matters: widgets and actions first, then the model, then the connections,
// and last the starting state, because localize and updateButtons use the widgets and look actions
// up by name. The configuration's query must be set, since the model and the rowsReset connection
// take it here.
RecordDocsPanel::RecordDocsPanel(TfmMain& main, RecordDocsConfig config, QWidget* parent)
    : QWidget(parent), main_(main), config_(std::move(config))
{
    const QString p = config_.prefix;
    setObjectName(QStringLiteral("lc%1DocPanel").arg(p));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bnAddDoc = panelButton(this, QStringLiteral("bnAdd%1Doc").arg(p), QStringLiteral("bnNewDoc"));
    bnEditDoc = panelButton(this, QStringLiteral("bnEdit%1Doc").arg(p), QStringLiteral("bnEditDoc"));
    bnDelDoc = panelButton(this, QStringLiteral("bnDel%1Doc").arg(p), QStringLiteral("bnDelDoc"));
    bnViewTable = panelButton(this, QStringLiteral("bn%1DocViewTable").arg(p), QStringLiteral("bnPersDocViewTable"));
    bnViewGallery =
        panelButton(this, QStringLiteral("bn%1DocViewGallery").arg(p), QStringLiteral("bnPersDocViewGallery"));
    // Auto-exclusive buttons with the same parent behave like radio buttons: checking one unchecks
    // the other, and a click on the checked one leaves it checked.
    for (QToolButton* b : {bnViewTable, bnViewGallery}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
    }
    // The four actions of the two button menus are also put into the gallery's menu further down.
    // They stay owned by the button menus, and one connection for each action serves both places.
    auto* pmNew = new QMenu(bnAddDoc);
    QAction* fromDisk = menuAction(pmNew, QStringLiteral("bn%1DocNew").arg(p), QStringLiteral("bnPersDocNew"));
    QAction* fromProject = menuAction(pmNew, QStringLiteral("bn%1DocPick").arg(p), QStringLiteral("bnPersDocPick"));
    bnAddDoc->setMenu(pmNew);
    bnAddDoc->setPopupMode(QToolButton::InstantPopup);
    auto* pmDel = new QMenu(bnDelDoc);
    QAction* unlink = menuAction(pmDel, QStringLiteral("bn%1DocLinkDel").arg(p), QStringLiteral("bnPersDocLinkDel"));
    QAction* del = menuAction(pmDel, QStringLiteral("bn%1DocDel").arg(p), QStringLiteral("bnDelDoc"));
    bnDelDoc->setMenu(pmDel);
    bnDelDoc->setPopupMode(QToolButton::InstantPopup);
    for (QWidget* w : {static_cast<QWidget*>(bnAddDoc), static_cast<QWidget*>(bnEditDoc),
                       static_cast<QWidget*>(bnDelDoc)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(bnViewTable);
    bar->addWidget(bnViewGallery);
    col->addLayout(bar);
    // Without categories tcDoc stays null, so code that uses the tabs has to test
    // config_.categories or the pointer first.
    if (config_.categories) {
        tcDoc = new QTabBar(this);
        tcDoc->setObjectName(QStringLiteral("tc%1Doc").arg(p));
        tcDoc->setExpanding(false);
        tcDoc->setDrawBase(false);
        col->addWidget(tcDoc);
        main.registerTabBar(tcDoc);
        auto* hints = new TabHints(this);
        hints->setObjectName(QStringLiteral("tc%1DocHints").arg(p));
        hints->watch(tcDoc);
        connect(tcDoc, &QTabBar::currentChanged, this, [this] { tcPersDocChange(); });
    }
    pcDoc = new QStackedWidget(this);
    pcDoc->setObjectName(QStringLiteral("pc%1Doc").arg(p));
    grdDoc = new QTableView(pcDoc);
    grdDoc->setObjectName(QStringLiteral("grd%1DocDBTableView1").arg(p));
    grdDoc->verticalHeader()->setVisible(false);
    grdDoc->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDoc->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDoc->setIconSize(QSize(16, 16));
    grdDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDoc->horizontalHeader()->setStretchLastSection(true);
    // In a narrow panel a column can be wider than the list: its caption starts
    // at its left edge (a centred one would be cut on both sides), and the list
    // scrolls by whole columns.
    grdDoc->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdDoc->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    gallery = new ui::IconGallery(pcDoc);
    gallery->setObjectName(QStringLiteral("dxGalleryControl%1Doc").arg(p));
    // The order fixes the page numbers: 0 is the table and 1 the gallery. bnPersDocViewTableClick
    // and pmPersDocPopup rely on them.
    pcDoc->addWidget(grdDoc);
    pcDoc->addWidget(gallery);
    col->addWidget(pcDoc, 1);
    tbDoc = new QSlider(Qt::Horizontal, this);
    tbDoc->setObjectName(QStringLiteral("tbDoc%1").arg(p));
    tbDoc->setRange(1, 7);
    tbDoc->setMaximumWidth(140);
    col->addWidget(tbDoc, 0, Qt::AlignRight);

    // The gallery's menu.
    pmDoc = new QMenu(gallery);
    pmDoc->setObjectName(QStringLiteral("pm%1Doc").arg(p));
    QAction* view = menuAction(pmDoc, QStringLiteral("bn%1DocView").arg(p), QStringLiteral("bnPersDocView"));
    QAction* edit = menuAction(pmDoc, QStringLiteral("bn%1DocEdit").arg(p), QStringLiteral("bnEditDoc"));
    // Adding from disk or from the project, as the add button offers.
    pmDoc->insertAction(edit, fromDisk);
    // Both are inserted before Edit, so the menu reads View, from disk, from project, Edit,
    // Delete, Unlink, then the category submenu.
    pmDoc->insertAction(edit, fromProject);
    pmDoc->addAction(del);
    pmDoc->addAction(unlink);
    bnDocCategory = pmDoc->addMenu(commandIcon(QStringLiteral("bnPersDocCategory")), QString());
    bnDocCategory->setObjectName(QStringLiteral("bn%1DocCategory").arg(p));
    pmDoc->addSeparator();
    auto* views = new QActionGroup(pmDoc);
    QAction* asTable = menuAction(pmDoc, QStringLiteral("bn%1DocTable").arg(p), QStringLiteral("bnPersDocViewTable"));
    QAction* asGallery =
        menuAction(pmDoc, QStringLiteral("bn%1DocGallery").arg(p), QStringLiteral("bnPersDocViewGallery"));
    for (QAction* a : {asTable, asGallery}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    QAction* refresh = menuAction(pmDoc, QStringLiteral("bn%1DocRefresh").arg(p), QStringLiteral("bnRefreshDoc"));

    model_ = new DocNameIconModel(config_.query, this);
    model_->setColumns({QStringLiteral("DOC_NAME"), QStringLiteral("DOC_TYPE_NAME"), QStringLiteral("DATE_STR"),
                        QStringLiteral("PLACE_NAME"), QStringLiteral("ALBUM_NAME")});
    grdDoc->setModel(model_);
    // The view has its model before it is bound, and the binding precedes the first localize,
    // which already announces changed column headers.
    model_->bindView(grdDoc);

    // Puts a command off until control is back in the event loop, so a dialog or a reopened query
    // does not run inside the menu's or button's own signal. The panel is the timer's context
    // object: if it is destroyed first, the call is dropped.
    auto later = [this](auto fn) { return [this, fn] { QTimer::singleShot(0, this, [this, fn] { fn(this); }); }; };
    connect(fromDisk, &QAction::triggered, this, later([](RecordDocsPanel* s) { s->bnPersDocNewClick(); }));
    connect(fromProject, &QAction::triggered, this, later([](RecordDocsPanel* s) { s->bnPersDocPickClick(); }));
    connect(bnEditDoc, &QToolButton::clicked, this, later([](RecordDocsPanel* s) { s->bnEditPersDocClick(); }));
    connect(edit, &QAction::triggered, this, later([](RecordDocsPanel* s) { s->bnEditPersDocClick(); }));
    connect(view, &QAction::triggered, this, later([](RecordDocsPanel* s) { s->bnPersDocViewClick(); }));
    connect(del, &QAction::triggered, this, later([](RecordDocsPanel* s) { s->bnPersDocDeleteClick(); }));
    connect(unlink, &QAction::triggered, this, later([](RecordDocsPanel* s) { s->bnPersDocUnlinkClick(); }));
    connect(refresh, &QAction::triggered, this, [this] { refreshPanel(currentDocId()); });
    connect(bnViewTable, &QToolButton::clicked, this, [this] { bnPersDocViewTableClick(1); });
    connect(bnViewGallery, &QToolButton::clicked, this, [this] { bnPersDocViewTableClick(2); });
    connect(asTable, &QAction::triggered, this, [this] { bnPersDocViewTableClick(1); });
    connect(asGallery, &QAction::triggered, this, [this] { bnPersDocViewTableClick(2); });
    connect(tbDoc, &QSlider::valueChanged, this, [this](int v) { tbDocPersPropertiesChange(v); });
    connect(grdDoc, &QTableView::doubleClicked, this, later([](RecordDocsPanel* s) { s->bnPersDocViewClick(); }));
    connect(gallery, &ui::IconGallery::itemClicked, this, [this](int tag) { galleryItemClick(tag); });
    // The row moves at once, while viewing is put off, so the deferred command finds the
    // double-clicked document as the current one.
    connect(gallery, &ui::IconGallery::itemDoubleClicked, this, [this](int tag) {
        galleryItemClick(tag);
        QTimer::singleShot(0, this, [this] { bnPersDocViewClick(); });
    });
    // A negative tag is a click beside the items: the current document stays as it is and the menu
    // still opens. Otherwise the clicked item becomes current first, so the menu's commands work
    // on it.
    connect(gallery, &ui::IconGallery::itemContextMenu, this, [this](int tag, const QPoint& at) {
        if (tag >= 0)
            galleryItemClick(tag);
        pmPersDocPopup();
        pmDoc->popup(at);
    });
    grdDoc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdDoc, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmPersDocPopup();
        pmDoc->popup(grdDoc->viewport()->mapToGlobal(at));
    });
    // The data module reopens the link dataset for each owner: the gallery follows.
    connect(config_.query, &db::Dataset::rowsReset, this, [this] {
        if (!filling_)
            fillGallery();
        updateButtons();
    });
    // Starts as a gallery at slider step 3, which gives pictures of 120 by 120 pixels.
    bnPersDocViewTableClick(2);
    tbDoc->setValue(3);
    tbDocPersPropertiesChange(3);
    localize();
    updateButtons();
}

// Can run repeatedly: the constructor calls it before the category tabs exist, so the parts for
// tabs and category entries test for them first. Actions are found by object name under the whole
// panel, which includes those owned by the button menus.
void RecordDocsPanel::localize()
{
    const QString p = config_.prefix;
    auto text = [this](const QString& name, LocRes key) {
        if (QAction* a = findChild<QAction*>(name))
            a->setText(GetUIString(key));
    };
    bnAddDoc->setToolTip(GetUIString(sAddLinkDoc));
    bnEditDoc->setToolTip(GetUIString(sEditLinkDoc));
    bnDelDoc->setToolTip(GetUIString(sDelDoc));
    bnViewTable->setToolTip(GetUIString(sModeTable));
    bnViewGallery->setToolTip(GetUIString(sModeGallery));
    text(QStringLiteral("bn%1DocNew").arg(p), sSelectFromDisk);
    text(QStringLiteral("bn%1DocPick").arg(p), sSelecFromProject);
    text(QStringLiteral("bn%1DocLinkDel").arg(p), sUnLink);
    text(QStringLiteral("bn%1DocDel").arg(p), sDel);
    text(QStringLiteral("bn%1DocView").arg(p), sView);
    text(QStringLiteral("bn%1DocEdit").arg(p), sEdit);
    text(QStringLiteral("bn%1DocTable").arg(p), sTableView);
    text(QStringLiteral("bn%1DocGallery").arg(p), sModeGallery);
    text(QStringLiteral("bn%1DocRefresh").arg(p), sRefresh);
    bnDocCategory->setTitle(GetUIString(sCategory));
    tbDoc->setToolTip(GetUIString(sCardSize));
    labelDocumentColumns(*config_.query);
    // Labels are set on the dataset, which the header view does not watch, so the model has to
    // announce the change. The last column is count minus one, hence the test for at least one
    // column.
    if (model_ && model_->columnCount() > 0)
        Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
    // The categories' own tab and menu entry are the program's words; the others are the project's.
    if (config_.categories && tcDoc && tcDoc->count() > 0 && tcDoc->tabData(0).toInt() == 0) {
        ui::setStyledTab(tcDoc, 0, GetUIString(sAllPhotos), QIcon(), mainState().TabStyle);
        tcDoc->setTabToolTip(0, GetUIString(sAllPhotos));
        // The first tab's caption is read whole beside the tab bar's arrows.
        setMinimumWidth(qMax(170, tcDoc->tabRect(0).width() + 2 * tcDoc->iconSize().width() + 16));
    }
    if (QAction* a = bnDocCategory ? bnDocCategory->findChild<QAction*>(QStringLiteral("bnPerDocCategory_0")) : nullptr)
        a->setText(GetUIString(sUncategorized));
}

// The commands ask this again when they run, since they are started with a delay and the user may
// have changed the page by then. With referKind below 0 the main page alone decides; otherwise the
// reference book's sub-page must match too.
bool RecordDocsPanel::onItsPage() const
{
    if (main_.pcMain->currentIndex() != config_.page)
        return false;
    return config_.referKind < 0 || main_.pcRefer->currentIndex() == config_.referKind;
}

// Gives -1 for a closed or empty query, so callers cover no list and no row with the one test for
// an id above 0.
int RecordDocsPanel::currentDocId() const
{
    db::Query* q = config_.query;
    return q->active() && !q->isEmpty() ? q->fieldByName(QStringLiteral("DOC_ID")).asInteger() : -1;
}

// The key of the link row, not of the document. A document linked twice has two rows with the same
// DOC_ID, and this key tells them apart.
int RecordDocsPanel::currentLinkId() const
{
    db::Query* q = config_.query;
    return q->active() && !q->isEmpty() ? q->fieldByName(config_.linkKey).asInteger() : -1;
}

// Cheap to call repeatedly: if the open query already has this owner as its parameter, nothing is
// reopened and the current row stays. Without an owner the query is closed, so the former record's
// documents do not remain on show.
void RecordDocsPanel::syncOwner()
{
    const int owner = config_.ownerId ? config_.ownerId() : -1;
    db::Query* q = config_.query;
    if (owner <= 0) {
        if (q->active())
            q->close();
        fillGallery();
        updateButtons();
        return;
    }
    if (q->active() && !q->paramIsNull(config_.ownerKey) && q->param(config_.ownerKey).toInt() == owner)
        return;
    q->setParam(config_.ownerKey, owner);
    refreshPanel(-1);
}

// Rebuilds the gallery from the rows already loaded and does not reopen the query. filling_ is set
// meanwhile, so a reset signalled from here does not start a second fill.
void RecordDocsPanel::fillGallery()
{
    filling_ = true;
    db::Query* q = config_.query;
    if (q->active()) {
        labelDocumentColumns(*q);
        if (model_->columnCount() > 0)
            Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, model_->columnCount() - 1);
        // The id is noted before the fill, which is handed the same query and may leave it on
        // another row. Afterwards the row is looked up again, with the first row as the fallback,
        // and the gallery checks the item of whichever row became current.
        const int keep = currentDocId();
        FillDocTypeGallery(false, *gallery, *q);
        q->disableControls();
        if (keep <= 0 || !q->locate(QStringLiteral("DOC_ID"), keep))
            q->first();
        q->enableControls();
        gallery->checkTag(currentDocId());
    } else {
        gallery->clearGroups();
    }
    filling_ = false;
}

// Without an owner it returns and leaves the query as it is; closing it in that case is the part
// of syncOwner.
void RecordDocsPanel::refreshPanel(int docId)
{
    db::Query* q = config_.query;
    const int owner = config_.ownerId ? config_.ownerId() : -1;
    if (owner <= 0)
        return;
    // Closing and opening would both report a reset. The flag holds back the gallery until the row
    // is set, and the single fillGallery call below then keeps that row.
    filling_ = true;
    q->disableControls();
    if (q->active())
        q->close();
    q->setParam(config_.ownerKey, owner);
    q->open();
    // For example, after deleting a document the callers pass -1 and land on the first row; after
    // editing document 12 they pass 12 and stay on it if it is still listed.
    if (docId <= 0 || !q->locate(QStringLiteral("DOC_ID"), docId))
        q->first();
    q->enableControls();
    filling_ = false;
    fillGallery();
    updateButtons();
}

// Runs after adding, editing and deleting. Linking and unlinking do not call it, as they change no
// document and leave the number of documents alone. `shown` is settled first, because the count
// update below works on the same dataset.
void RecordDocsPanel::afterDocumentsChanged()
{
    // The navigator's count follows, and the documents page when it was
    // shown, keeping its current document.
    const bool shown = main_.docPage && dmMain->qryDoc->active();
    if (shown)
        dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    if (shown)
        main_.docPage->fillGallery();
}

void RecordDocsPanel::linkDocument(int ownerId, int docId)
{
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // configuration, while the two ids are bound. With `marks` the row starts with SEL_DOC 0; the
    // other link tables are written without that column.
    const QString sql = config_.marks
        ? QStringLiteral("INSERT INTO %1 (%2, DOC_ID, SEL_DOC) VALUES (?, ?, 0)")
        : QStringLiteral("INSERT INTO %1 (%2, DOC_ID) VALUES (?, ?)");
    dmMain->ADOConnection.exec(sql.arg(config_.linkTable, config_.ownerKey), {{QString(), ownerId}, {QString(), docId}});
}

// Adding needs an owner; editing and deleting need a current document as well. Edit and the pick
// action also depend on their editor hooks being set, and the commands test the same hooks again
// before calling them.
void RecordDocsPanel::updateButtons()
{
    const bool owner = config_.ownerId && config_.ownerId() > 0;
    const bool has = owner && currentDocId() > 0;
    bnAddDoc->setEnabled(owner);
    bnEditDoc->setEnabled(has && static_cast<bool>(mainHooks().editors.ShowDoc));
    bnDelDoc->setEnabled(has);
    if (QAction* pick = findChild<QAction*>(QStringLiteral("bn%1DocPick").arg(config_.prefix)))
        pick->setEnabled(static_cast<bool>(mainHooks().editors.ShowSearch));
}

void RecordDocsPanel::bnPersDocNewClick()
{
    if (!onItsPage())
        return;
    // The owner is read once, before the file dialog, and handed to the link callback, so all
    // chosen files are linked to the record that was current when the command began.
    const int owner = config_.ownerId ? config_.ownerId() : -1;
    if (owner <= 0)
        return;
    const QStringList files = ui::dialogs().openFileNames(&main_, GetUIString(sSelectFiles), QString(),
                                                          GetUIString(sAllFilesFilter));
    if (files.isEmpty())
        return;
    const QList<int> ids =
        addDocumentFilesWithLinks(main_, files, 1, [this, owner](int docId) { linkDocument(owner, docId); });
    // No ids means no document was added, so the list and its current row are left alone.
    // Otherwise the first new document becomes current.
    if (ids.isEmpty())
        return;
    refreshPanel(ids.first());
    afterDocumentsChanged();
}

void RecordDocsPanel::bnPersDocPickClick()
{
    if (!onItsPage())
        return;
    const int owner = config_.ownerId ? config_.ownerId() : -1;
    EditorHost& host = mainHooks().editors;
    if (owner <= 0 || !host.ShowSearch)
        return;
    // The search window fills the map with document ids as keys. A QMap is sorted by key, so with
    // documents 12 and 7 chosen, 7 is linked first and is the one made current afterwards.
    QMap<int, QString> chosen;
    if (!host.ShowSearch(3, -1, QString(), -1, -1, chosen, true) || chosen.isEmpty())
        return;
    // An already linked document gets a second link, as asked.
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        linkDocument(owner, it.key());
    refreshPanel(chosen.firstKey());
}

void RecordDocsPanel::bnEditPersDocClick()
{
    EditorHost& host = mainHooks().editors;
    const int docId = currentDocId();
    if (!onItsPage() || docId <= 0 || !host.ShowDoc)
        return;
    // The editor works on its own copy of the id, so the refresh goes back to the document the
    // command was started on.
    int id = docId;
    if (!host.ShowDoc(1, QString(), -1, -1, id))
        return;
    ui::WaitScope wait;
    refreshPanel(docId);
    afterDocumentsChanged();
}

// The file type and path come from the query's current row, not from `docId`, so the caller must
// have the query on that document's row.
void viewListedDocument(db::Query& documents, int docId, const std::function<void(int docId)>& refresh)
{
    if (isViewerPictureExt(documents.fieldByName(QStringLiteral("FILE_EXT")).asString())) {
        EditorHost& host = mainHooks().editors;
        if (!host.ShowPreviewImages)
            return;
        // The viewer gets the ids in the order the list shows them: display row r is turned into
        // its stored row before the id is read. `docId` tells it which of them is meant.
        QList<int> ids;
        const int col = documents.fieldIndex(QStringLiteral("DOC_ID"));
        for (int r = 0; r < documents.recordCount(); ++r)
            ids << documents.valueAt(documents.storedRow(r), col).toInt();
        if (host.ShowPreviewImages(ids, docId, false))
            refresh(docId);
        return;
    }
    const QString path = documents.fieldByName(QStringLiteral("FILE_PATH")).asString();
    openDocumentFile(path);
}

void RecordDocsPanel::bnPersDocViewClick()
{
    const int docId = currentDocId();
    if (!onItsPage() || docId <= 0)
        return;
    // A setting decides what viewing means: with ClickDocView off, a double click or the View
    // entry opens the editor instead.
    if (!main_.settings.ClickDocView) {
        bnEditPersDocClick();
        return;
    }
    viewListedDocument(*config_.query, docId, [this](int id) { refreshPanel(id); });
}

// Deletes the document itself, unlike bnPersDocUnlinkClick. The name is read from the current row
// for the question before anything changes, and if DeleteDoc reports false the panel is left as it
// was.
void RecordDocsPanel::bnPersDocDeleteClick()
{
    const int docId = currentDocId();
    if (!onItsPage() || docId <= 0)
        return;
    const QString name = config_.query->fieldByName(QStringLiteral("DOC_NAME")).asString();
    if (ui::messageBox(text::Format(GetUIString(sWarnDelDoc), {name}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question)
        != ui::Button::Yes)
        return;
    if (!DeleteDoc(docId))
        return;
    ui::WaitScope wait;
    refreshPanel(-1);
    afterDocumentsChanged();
}

// Removes one link row by its own key and keeps the document, so a second link to the same
// document stays too.
void RecordDocsPanel::bnPersDocUnlinkClick()
{
    const int linkId = currentLinkId();
    if (!onItsPage() || linkId <= 0)
        return;
    const QString name = config_.query->fieldByName(QStringLiteral("DOC_NAME")).asString();
    if (ui::messageBox(text::Format(GetUIString(sWarnDelLinkDoc), {name}), GetUIString(sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question)
        != ui::Button::Yes)
        return;
    // If the delete throws, the commit is not reached. The wait scope ends when the try block is
    // left, so the message box does not appear under a wait cursor. The list is reloaded only
    // after success.
    try {
        ui::WaitScope wait;
        db::Transaction tr(dmMain->ADOConnection);
        dmMain->ADOConnection.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(config_.linkTable, config_.linkKey),
                                   {{QString(), linkId}});
        tr.commit();
    } catch (const std::exception& e) {
        ui::messageBox(text::Format(GetUIString(sErrorDelete), {QStringLiteral("\n"), QString::fromUtf8(e.what())}),
                       GetUIString(sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error);
        return;
    }
    refreshPanel(-1);
}

// Both the tool buttons and the menu entries come here, and the method sets the checks of both
// pairs to match. setChecked does not emit clicked or triggered, so this does not call itself
// again.
void RecordDocsPanel::bnPersDocViewTableClick(int tag)
{
    const bool table = tag == 1;
    main_.setHeldValue(config_.prefix + QStringLiteral("Doc_TypeView"), table ? 1 : 2);
    pcDoc->setCurrentIndex(table ? 0 : 1);
    bnViewTable->setChecked(table);
    bnViewGallery->setChecked(!table);
    if (QAction* a = findChild<QAction*>(QStringLiteral("bn%1DocTable").arg(config_.prefix)))
        a->setChecked(table);
    if (QAction* a = findChild<QAction*>(QStringLiteral("bn%1DocGallery").arg(config_.prefix)))
        a->setChecked(!table);
}

// Brings the menu up to date just before it opens; both context menu handlers call it ahead of
// popup.
void RecordDocsPanel::pmPersDocPopup()
{
    bnDocCategory->menuAction()->setVisible(config_.categories);
    if (QAction* a = findChild<QAction*>(QStringLiteral("bn%1DocTable").arg(config_.prefix)))
        a->setChecked(pcDoc->currentIndex() == 0);
    if (QAction* a = findChild<QAction*>(QStringLiteral("bn%1DocGallery").arg(config_.prefix)))
        a->setChecked(pcDoc->currentIndex() == 1);
    if (!config_.categories)
        return;
    const int owner = config_.ownerId ? config_.ownerId() : -1;
    // On a category tab the listed documents share that category, so the tab answers without a
    // query. On the tab for all documents the link row of the checked item is read; a NULL or
    // missing value turns into 0, which checks the uncategorized entry.
    int kind = currentCategory();
    if (kind <= 0) {
        const int docId = gallery->checkedTag();
        kind = 0;
        if (owner > 0 && docId > 0)
            kind = dmMain->ADOConnection
                       .scalar(QStringLiteral("SELECT DOC_KIND_ID FROM PERS_DOC WHERE PERS_ID = ? AND DOC_ID = ?"),
                               {{QString(), owner}, {QString(), docId}})
                       .toInt();
    }
    for (QAction* a : bnDocCategory->actions())
        a->setChecked(a->data().toInt() == kind);
}

// Step 1 is a list-like view with 32 pixel pictures and the text beside them. Steps 2 to 6 give
// squares of 40 pixels times the step, so 80 up to 240, with the text below. Step 7 passes an
// empty QSize in place of a fixed size.
void RecordDocsPanel::tbDocPersPropertiesChange(int position)
{
    position = qBound(1, position, 7);
    main_.setHeldValue(QStringLiteral("GalleryItemSize%1Doc").arg(config_.prefix), position);
    if (position == 1) {
        gallery->setTextPosition(ui::IconGallery::TextRight);
        gallery->setImageSize(QSize(32, 32));
        return;
    }
    gallery->setTextPosition(ui::IconGallery::TextBottom);
    gallery->setImageSize(position == 7 ? QSize() : QSize(40 * position, 40 * position));
}

// An item's tag is its document id. Moving the query's row here is what lets the commands, which
// read the current row, work on the clicked item.
void RecordDocsPanel::galleryItemClick(int docId)
{
    if (config_.query->active())
        config_.query->locate(QStringLiteral("DOC_ID"), docId);
}

// 0 stands for the tab with all documents, and also for a panel without tabs or without a current
// tab.
int RecordDocsPanel::currentCategory() const
{
    if (!tcDoc || tcDoc->currentIndex() < 0)
        return 0;
    return tcDoc->tabData(tcDoc->currentIndex()).toInt();
}

void RecordDocsPanel::loadCategories()
{
    if (!config_.categories || !dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // Clearing, adding and selecting tabs would each report a changed tab and make tcPersDocChange
    // reopen the query, so the tab bar's signals stay blocked until this method returns.
    const QSignalBlocker block(tcDoc);
    ui::clearStyledTabs(tcDoc);
    bnDocCategory->clear();
    const int style = mainState().TabStyle;
    int t = ui::addStyledTab(tcDoc, GetUIString(sAllPhotos), QIcon(), style);
    // The tab data carries the category id, with 0 for all documents. currentCategory and localize
    // depend on it. In the menu the same 0 means uncategorized.
    tcDoc->setTabData(t, 0);
    tcDoc->setTabToolTip(t, GetUIString(sAllPhotos));
    auto* group = new QActionGroup(bnDocCategory);
    auto addButton = [this, group](int id, const QString& caption) {
        QAction* a = bnDocCategory->addAction(caption);
        a->setObjectName(QStringLiteral("bnPerDocCategory_%1").arg(id));
        a->setCheckable(true);
        a->setData(id);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, id] { bnPersDocCategoryClick(id); });
    };
    addButton(0, GetUIString(sUncategorized));
    bool first = true;
    // A database without this table still gets the tab for all documents and the uncategorized
    // entry.
    if (dmMain->ADOConnection.tableExists(QStringLiteral("DOC_KIND"))) {
        auto st = dmMain->ADOConnection.prepare(
            QStringLiteral("SELECT DOC_KIND_ID, DOC_KIND_NAME, DOC_KIND_HINT, IMAGE_INDEX FROM DOC_KIND ORDER BY SORT_NO"));
        while (st->step()) {
            const int id = static_cast<int>(st->int64(0));
            const QString name = st->text(1);
            t = ui::addStyledTab(tcDoc, name, dmMain->il16.icon(static_cast<int>(st->int64(3))), style);
            tcDoc->setTabData(t, id);
            tcDoc->setTabToolTip(t, st->text(2));
            // The separator is added with the first category, so it does not appear when there are
            // none.
            if (first)
                bnDocCategory->addSeparator();
            first = false;
            addButton(id, name);
        }
    }
    tcDoc->setCurrentIndex(0);
}

void RecordDocsPanel::tcPersDocChange()
{
    if (!config_.categories || mainState().fProjectID == -1 || tcDoc->count() == 0 || !config_.query->active())
        return;
    db::Query* q = config_.query;
    const int kind = currentCategory();
    filling_ = true;
    q->disableControls();
    // The query is closed before its text is changed and opened again afterwards, with filling_
    // set so that the gallery is filled once, at the end.
    q->close();
    // The category condition takes a fixed line of the query's text, so a change to that text must
    // keep the line in place. Category 4 gives (P.DOC_KIND_ID = 4); the tab for all documents
    // gives (0 = 0), which is true for each row and keeps the statement valid.
    q->replaceLine(26, kind > 0 ? QStringLiteral("(P.DOC_KIND_ID = %1)").arg(kind) : QStringLiteral("(0 = 0)"));
    if (config_.ownerId)
        q->setParam(config_.ownerKey, config_.ownerId());
    q->open();
    q->first();
    q->enableControls();
    filling_ = false;
    fillGallery();
    updateButtons();
}

void RecordDocsPanel::bnPersDocCategoryClick(int docKindId)
{
    const int owner = config_.ownerId ? config_.ownerId() : -1;
    // The item checked in the gallery goes first, and the query's current row stands in when none
    // is checked.
    const int docId = gallery->checkedTag() > 0 ? gallery->checkedTag() : currentDocId();
    if (!config_.categories || owner <= 0 || docId <= 0)
        return;
    // Uncategorized is stored as NULL, not as 0. The row is found by person and document, so if
    // the document is linked twice to this person, both links get the category.
    dmMain->ADOConnection.exec(QStringLiteral("UPDATE PERS_DOC SET DOC_KIND_ID = ? WHERE PERS_ID = ? AND DOC_ID = ?"),
                               {{QString(), docKindId > 0 ? QVariant(docKindId) : QVariant()},
                                {QString(), owner},
                                {QString(), docId}});
    // On the tab for all documents the change does not affect which rows are listed, so no reload
    // is needed there.
    if (currentCategory() > 0) {
        // The document leaves the category tab when its category changed.
        ui::WaitScope wait;
        refreshPanel(-1);
    }
}

} // namespace kl
