/*
 * Lets the user pick a place from the stored hierarchy on one tab or from a web search on the
 * other; choice() turns the open tab's selection into the result. The tree loads lazily: openTree
 * puts in place 1 as the root, and fillChildren reads one level when an item is expanded or
 * itemFor walks down to a place. items_ maps place ids to the tree's items, so the two must be
 * cleared together. An item carries its id in Qt::UserRole, a children-loaded flag in +1, the
 * parent id in +2 and the short name in +3. After ShowPlace saves something, reload rebuilds the
 * tree around it.
 */
#include "places_docs/places/TfmPlaceFind.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/TfmPlace.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

// Id of the placeholder child that gives an unloaded item its expand arrow. fillChildren and
// bnExpandClick recognise it by this value and delete it once the real children are to go in.
constexpr int kDummy = -1000000000;
// makeItem reads these columns by position, so inserting one in the middle shifts its indexes:
// r[0] is the id, r[1] the parent, r[11] the short name and r[12] tells whether the place has
// children. The inner join leaves out a place whose type has no row in PLACE_TYPE. The trailing
// space lets callers append WHERE or ORDER BY directly.
const char* kColumns = "SELECT P.PLACE_ID, P.PARENT_ID, P.LONG_NAME, P.LATITUDE, P.LONGITUDE, P.GOOGLE_NAME, P.NOTES, P.CREATE_DATE, "
                       "P.MODIFY_DATE, PT.TYPE_NAME, PT.IMAGE_ID, P.SHORT_NAME, "
                       "EXISTS (SELECT 1 FROM PLACE AS C WHERE C.PARENT_ID = P.PLACE_ID) "
                       "FROM PLACE AS P INNER JOIN PLACE_TYPE AS PT ON P.PLACE_TYPE_ID = PT.PLACE_TYPE_ID ";

QString s(LocRes k)
{
    return GetUIString(k);
}

QToolButton* tool(QWidget* parent, const char* name, const QString& text, const QStringList& theme, const QString& mark)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(ui::themedIcon(theme, ui::badgeIcon(mark, Qt::darkBlue)));
    return b;
}

} // namespace

// Builds both tabs but reads no places; the tree stays empty until openTree runs. The web tab is
// present whatever webSearch says, which only decides whether a search can be started there.
TfmPlaceFind::TfmPlaceFind(bool webSearch, QWidget* parent)
    : QDialog(parent)
    , webSearch_(webSearch)
{
    setObjectName(QStringLiteral("fmPlaceFind"));
    setWindowTitle(s(LocRes::sSearchPlace));
    auto* outer = new QVBoxLayout(this);
    pcMain = new QTabWidget(this);
    outer->addWidget(pcMain, 1);

    auto* treePage = new QWidget(pcMain);
    auto* tl = new QVBoxLayout(treePage);
    auto* bar = new QHBoxLayout;
    bnNewPlace = tool(treePage, "bnNewPlace", s(LocRes::sCreate), {QStringLiteral("list-add")}, QStringLiteral("+"));
    bnNewPlace->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(bnNewPlace);
    bnNewPlace1 = menu->addAction(s(LocRes::sCreateTopPlace));
    // The dots are provisional: dsPlaceDataChange puts the name of the current place or its parent
    // here and sets the parent id each entry passes on.
    bnNewPlace2 = menu->addAction(text::Format(s(LocRes::sCreatePlace2), {QStringLiteral("...")}));
    bnNewPlace3 = menu->addAction(text::Format(s(LocRes::sCreatePlace2), {QStringLiteral("...")}));
    bnNewPlace->setMenu(menu);
    bnEditPlace = tool(treePage, "bnEditPlace", s(LocRes::sEdit), {QStringLiteral("document-edit")}, QStringLiteral("E"));
    bnExpand = tool(treePage, "bnExpand", s(LocRes::sTableExpandAll), {QStringLiteral("zoom-in")}, QStringLiteral("⊞"));
    bnCollapse = tool(treePage, "bnCollapse", s(LocRes::sTableCollapseAll), {QStringLiteral("zoom-out")}, QStringLiteral("⊟"));
    for (QToolButton* b : {bnNewPlace, bnEditPlace, bnExpand, bnCollapse})
        bar->addWidget(b);
    bar->addStretch(1);
    tl->addLayout(bar);
    tlPlace = new QTreeWidget(treePage);
    tlPlace->setObjectName(QStringLiteral("tlPlace"));
    // The order must match the cells built in makeItem. choice() also relies on it, reading
    // LONG_NAME from column 0 and GOOGLE_NAME from column 3.
    tlPlace->setHeaderLabels({s(LocRes::sEvenTypeName), s(LocRes::sLatitude), s(LocRes::sLongitude), s(LocRes::sLongName),
                              s(LocRes::sNote), s(LocRes::sCreateDate), s(LocRes::sModifyDate), s(LocRes::sType)});
    tlPlace->header()->resizeSection(0, 260);
    tlPlace->header()->resizeSection(3, 220);
    tlPlace->header()->resizeSection(5, 150);
    tlPlace->header()->resizeSection(6, 150);
    // With this policy Qt builds the context menu from the widget's own actions, which are added
    // at the end of the constructor.
    tlPlace->setContextMenuPolicy(Qt::ActionsContextMenu);
    tl->addWidget(tlPlace, 1);
    pcMain->addTab(treePage, s(LocRes::sSelectFromDb));

    auto* webPage = new QWidget(pcMain);
    auto* wl = new QVBoxLayout(webPage);
    const int typeMaps = mainState().TypeMaps;
    // The pick dialog's map is the Russian detail page whatever the project's language.
    panel = new PlaceSearchPanel(typeMaps, webSearch && typeMaps != 2, QStringLiteral("RU"), webPage);
    panel->cbAutogen->hide();
    panel->bnSearch->setEnabled(webSearch);
    wl->addWidget(panel, 1);
    pcMain->addTab(webPage, s(LocRes::sGoogleMapsSearch));

    lblStatus = new QLabel(s(LocRes::sGoogleMessage), this);
    // Visible exactly when the search button is disabled.
    lblStatus->setVisible(!webSearch);
    outer->addWidget(lblStatus);
    auto* box = new QDialogButtonBox(this);
    bnSelect = box->addButton(s(LocRes::sSelect), QDialogButtonBox::AcceptRole);
    bnSelect->setObjectName(QStringLiteral("bnSelect"));
    bnSelect->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    bnCancel = box->addButton(s(LocRes::sCancel).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(bnSelect, &QPushButton::clicked, this, &TfmPlaceFind::accept);
    connect(bnCancel, &QPushButton::clicked, this, &TfmPlaceFind::reject);
    outer->addWidget(box);

    // Expanding an item is what loads its children; a second expansion finds the flag set and runs
    // no query.
    connect(tlPlace, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillChildren(item); });
    connect(tlPlace, &QTreeWidget::currentItemChanged, this, [this] { dsPlaceDataChange(); });
    connect(tlPlace, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(bnNewPlace, &QToolButton::clicked, this, [this] { bnNewPlaceClick(newPlaceTag); });
    // The parent id is read from the action when it fires, not captured here, because it changes
    // with the current item.
    for (QAction* a : {bnNewPlace1, bnNewPlace2, bnNewPlace3})
        connect(a, &QAction::triggered, this, [this, a] { bnNewPlaceClick(a->data().toInt()); });
    connect(bnEditPlace, &QToolButton::clicked, this, &TfmPlaceFind::bnEditPlaceClick);
    connect(bnExpand, &QToolButton::clicked, this, &TfmPlaceFind::bnExpandClick);
    connect(bnCollapse, &QToolButton::clicked, this, &TfmPlaceFind::bnCollapseClick);
    // A request from the panel is dropped when the dialog was opened without web search.
    connect(panel, &PlaceSearchPanel::searchRequested, this, [this] {
        if (webSearch_)
            panel->bnSearchClick(true);
    });
    auto* create = new QAction(s(LocRes::sCreate), tlPlace);
    connect(create, &QAction::triggered, this, [this] { bnNewPlaceClick(newPlaceTag); });
    auto* edit = new QAction(s(LocRes::sEdit), tlPlace);
    connect(edit, &QAction::triggered, this, &TfmPlaceFind::bnEditPlaceClick);
    auto* collapse = new QAction(s(LocRes::sTableCollapseAll), tlPlace);
    connect(collapse, &QAction::triggered, this, &TfmPlaceFind::bnCollapseClick);
    auto* expand = new QAction(s(LocRes::sTableExpandAll), tlPlace);
    connect(expand, &QAction::triggered, this, &TfmPlaceFind::bnExpandClick);
    tlPlace->addActions({create, edit, collapse, expand});
    resize(1000, 640);
}

// Turns one kColumns row into an item and registers it in items_. The item has no parent yet, so
// the caller must attach it to the tree.
QTreeWidgetItem* TfmPlaceFind::makeItem(const std::vector<QVariant>& r)
{
    auto* item = new QTreeWidgetItem;
    const QLocale locale;
    // A NULL coordinate gives an empty cell, while a stored 0 shows as 0. Up to ten significant
    // digits are kept, with the locale's decimal sign: 55.7558 reads 55,7558 where a comma is
    // used.
    auto number = [&](const QVariant& v) { return v.isNull() ? QString() : locale.toString(v.toDouble(), 'g', 10); };
    const QStringList cells = {r[2].toString(), number(r[3]), number(r[4]), r[5].toString(), r[6].toString(),
                               r[7].toString(), r[8].toString(), r[9].toString()};
    for (int c = 0; c < cells.size(); ++c)
        item->setText(c, cells[c]);
    item->setData(0, Qt::UserRole, r[0]);
    item->setData(0, Qt::UserRole + 2, r[1]);
    item->setData(0, Qt::UserRole + 3, r[11]);
    if (dmMain)
        item->setIcon(0, dmMain->ilPlaceType.icon(r[10].isNull() ? -1 : r[10].toInt()));
    // Children are not read here; the placeholder only makes the item expandable. A place without
    // children gets none and so shows no arrow.
    if (r[12].toBool()) {
        auto* dummy = new QTreeWidgetItem;
        dummy->setData(0, Qt::UserRole, kDummy);
        item->addChild(dummy);
    }
    items_.insert(r[0].toInt(), item);
    return item;
}

// Loads the direct children of an item once. The flag is set even when no rows come back, so an
// empty level is not queried again.
void TfmPlaceFind::fillChildren(QTreeWidgetItem* item)
{
    if (!item || item->data(0, Qt::UserRole + 1).toBool())
        return;
    item->setData(0, Qt::UserRole + 1, true);
    // Runs backwards because taking a child out shifts the indexes of those after it.
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (item->child(i)->data(0, Qt::UserRole).toInt() == kDummy)
            delete item->takeChild(i);
    const int id = item->data(0, Qt::UserRole).toInt();
    // Both parameters are the same id: the second keeps a place that names itself as parent from
    // becoming its own child. Places already in items_ are skipped, so none appears twice.
    for (const auto& r : rel::rows(QString::fromLatin1(kColumns) + QStringLiteral("WHERE P.PARENT_ID = ? AND P.PLACE_ID <> ? ORDER BY P.LONG_NAME"),
                                   {{{}, id}, {{}, id}}))
        if (!items_.contains(r[0].toInt()))
            item->addChild(makeItem(r));
}

// Returns the item of a place, loading the levels above it when needed, or nullptr when the place
// cannot be reached from the loaded root.
QTreeWidgetItem* TfmPlaceFind::itemFor(int placeId)
{
    if (QTreeWidgetItem* item = items_.value(placeId))
        return item;
    // The path from the root down, each level filled by its parent key.
    std::vector<int> path;
    // Stops the climb if the parent keys form a loop. Otherwise it ends at the root, whose parent
    // -1 fails the id > 0 test.
    QSet<int> seen;
    for (int id = placeId; id > 0 && !seen.contains(id);) {
        seen.insert(id);
        path.insert(path.begin(), id);
        const auto parent = rel::firstInt(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}});
        if (!parent)
            return nullptr;
        id = *parent;
    }
    // For place 7 under 5 under 1 the path is 1, 5, 7: filling 1 creates the item of 5, and
    // filling 5 creates that of 7. The order matters, since an item exists only after its parent
    // was filled. The last round also loads the children of 7.
    for (int id : path) {
        QTreeWidgetItem* item = items_.value(id);
        if (!item)
            return nullptr;
        fillChildren(item);
    }
    return items_.value(placeId);
}

// Rebuilds the tree from the database and selects placeId, or the root when that place is not
// found. If place 1 itself has no row, the tree stays empty.
void TfmPlaceFind::openTree(int placeId)
{
    // The tree deletes its items on clear(), so the pointers kept here must go as well.
    items_.clear();
    tlPlace->clear();
    const auto root = rel::rows(QString::fromLatin1(kColumns) + QStringLiteral("WHERE P.PLACE_ID = 1"));
    if (root.empty())
        return;
    QTreeWidgetItem* top = makeItem(root[0]);
    tlPlace->addTopLevelItem(top);
    fillChildren(top);
    top->setExpanded(true);
    if (!locate(placeId))
        tlPlace->setCurrentItem(top);
}

// Makes a place current and visible by opening its ancestors. Returns false and leaves the
// selection alone for an id of 0 or below or one that itemFor cannot reach.
bool TfmPlaceFind::locate(int placeId)
{
    QTreeWidgetItem* item = placeId > 0 ? itemFor(placeId) : nullptr;
    if (!item)
        return false;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tlPlace->setCurrentItem(item);
    tlPlace->scrollToItem(item);
    return true;
}

// Gives -1 when no item is current, a value locate() turns down.
int TfmPlaceFind::currentPlaceId() const
{
    QTreeWidgetItem* item = tlPlace->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

// Fits the create commands to the current item. For place 7 under 5, the entries create under 1, 5
// and 7, and the button itself under 7. On the root only the first entry remains, as the others
// would have nothing different to offer.
void TfmPlaceFind::dsPlaceDataChange()
{
    QTreeWidgetItem* item = tlPlace->currentItem();
    bnNewPlace1->setData(1);
    bnNewPlace1->setVisible(true);
    if (!item) {
        newPlaceTag = 1;
        for (QAction* a : {bnNewPlace2, bnNewPlace3}) {
            a->setVisible(false);
            a->setEnabled(false);
        }
        return;
    }
    const int id = item->data(0, Qt::UserRole).toInt();
    const int parent = item->data(0, Qt::UserRole + 2).toInt();
    newPlaceTag = parent == -1 ? 1 : id;
    const bool root = parent == -1;
    // Directly below the root the parent is place 1, so the second entry would repeat the first
    // and is hidden.
    const bool top = parent == 1;
    bnNewPlace2->setVisible(!root && !top);
    bnNewPlace2->setEnabled(!root && !top);
    bnNewPlace3->setVisible(!root);
    bnNewPlace3->setEnabled(!root);
    bnNewPlace3->setData(id);
    bnNewPlace3->setText(text::Format(s(LocRes::sCreatePlace2), {item->text(0)}));
    if (!root && !top) {
        bnNewPlace2->setData(parent);
        QTreeWidgetItem* up = item->parent();
        bnNewPlace2->setText(text::Format(s(LocRes::sCreatePlace2), {up ? up->text(0) : QStringLiteral("...")}));
    }
}

// Reads everything again, since the editor may have renamed or moved the place or created
// ancestors. Branches the user had opened are closed again, apart from the path to placeId.
void TfmPlaceFind::reload(int placeId)
{
    ui::WaitScope wait;
    openTree(placeId);
}

void TfmPlaceFind::bnNewPlaceClick(int parentId)
{
    // ShowPlace fills this in with the key of the saved place; if the editor is cancelled, the
    // tree is left as it is.
    int id = -1;
    if (!ShowPlace(false, parentId, id))
        return;
    reload(id);
}

void TfmPlaceFind::bnEditPlaceClick()
{
    QTreeWidgetItem* item = tlPlace->currentItem();
    if (!item)
        return;
    int id = item->data(0, Qt::UserRole).toInt();
    if (!ShowPlace(true, item->data(0, Qt::UserRole + 2).toInt(), id))
        return;
    reload(id);
}

// Loads the places not yet in the tree and opens all levels. This avoids the query per item that
// expanding through fillChildren would cost.
void TfmPlaceFind::bnExpandClick()
{
    // Every level in one query, then the tree built in memory.
    ui::WaitScope wait;
    const int current = currentPlaceId();
    const auto rows = rel::rows(QString::fromLatin1(kColumns) + QStringLiteral("ORDER BY P.LONG_NAME"));
    // All items must exist before any is attached, because the rows come by name and a child may
    // precede its parent, as Berlin does Germany.
    for (const auto& r : rows)
        if (!items_.contains(r[0].toInt()))
            makeItem(r);
    for (const auto& r : rows) {
        QTreeWidgetItem* item = items_.value(r[0].toInt());
        const int parent = r[1].toInt();
        // Marks the level as loaded, so that a later fillChildren returns at once instead of
        // querying.
        item->setData(0, Qt::UserRole + 1, true);
        for (int i = item->childCount() - 1; i >= 0; --i)
            if (item->child(i)->data(0, Qt::UserRole).toInt() == kDummy)
                delete item->takeChild(i);
        // Attaches only new items: those already in the tree keep their position, the root has no
        // parent item, and a place cannot go under itself. Appending in row order keeps siblings
        // sorted by long name.
        if (!item->parent() && item->treeWidget() == nullptr && r[0].toInt() != 1 && items_.contains(parent) && parent != r[0].toInt())
            items_.value(parent)->addChild(item);
    }
    tlPlace->expandAll();
    // Brings the earlier selection back into view after the tree has grown.
    locate(current);
}

void TfmPlaceFind::bnCollapseClick()
{
    // The loaded items stay, so opening a branch again needs no query.
    tlPlace->collapseAll();
}

// Works out the result from the widgets at each call, for whichever tab is open. It is empty when
// the tree has no current item or the search has no results, and accept() uses that as its check.
std::optional<PlaceFinderResult> TfmPlaceFind::choice() const
{
    PlaceFinderResult r;
    if (pcMain->currentIndex() == 0) {
        QTreeWidgetItem* item = tlPlace->currentItem();
        if (!item)
            return std::nullopt;
        r.stored = true;
        r.placeId = item->data(0, Qt::UserRole).toInt();
        r.googleName = item->text(3);
        r.longName = item->text(0);
        return r;
    }
    if (!panel->hasResults())
        return std::nullopt;
    const MestoRow m = panel->chosen();
    r.stored = false;
    r.geocoded.PlaceType = m.TYPE;
    r.geocoded.Latitude = m.LOCATION_LAT;
    r.geocoded.Longitude = m.LOCATION_LNG;
    r.geocoded.FullName = m.FORMATTED_ADDRESS;
    // Only the components marked for loading; the type serves as both types.
    for (const MestoDetailRow& d : panel->chosenDetails())
        if (d.IS_LOAD)
            r.geocoded.Components.push_back({d.SHORT_NAME, d.LONG_NAME, d.TYPE, d.TYPE});
    return r;
}

void TfmPlaceFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placement and font are applied on the first showing only; showing the dialog again keeps the
    // position the user gave it.
    if (shown_)
        return;
    shown_ = true;
    Registry::restorePlacement(this, QString::fromLatin1(kRegistryKey));
    applyMainFont(this);
    if (pcMain->currentIndex() == 0)
        tlPlace->setFocus();
}

// Refuses to close without a choice: the warning appears and the dialog stays open.
void TfmPlaceFind::accept()
{
    if (!choice()) {
        ui::messageBox(s(LocRes::sWarnSelectPlace), s(LocRes::sWarning), static_cast<int>(ui::Button::Ok), ui::Icon::Warning,
                       ui::Button::Ok, this);
        return;
    }
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::accept();
}

// Saves the placement on cancelling too. QDialog also routes Escape and the window's close button
// through here.
void TfmPlaceFind::reject()
{
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::reject();
}

} // namespace kl
