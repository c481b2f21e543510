/*
 * Edits one place: its position in the hierarchy, names, type, coordinates, notes, picture,
 * historical names and citations. prepare() fills the fields while loading_ holds back change
 * marks, and SavePlace writes everything in one transaction. The parent tree is built on demand
 * from two maps that must stay in step: nodes_ caches place data by id, items_ holds the tree item
 * of each id. A web search result may add tentative parents, which live in nodes_ under negative
 * ids with AG set; CreateHierarchy turns them into stored places when the record is saved.
 */
#include "places_docs/places/TfmPlace.h"

#include "common/MainState.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "database/TdmMain.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "editors/panels/CitationsPanel.h"
#include "places_docs/places/PlaceDialogs.h"
#include "places_docs/places/PlaceRules.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kl {

namespace {

// Has to differ from stored ids and from the tentative ids, which count down through
// nextTentative_.
constexpr int kDummy = -1000000000; // the placeholder child of a node not yet expanded
// The PLACE row on top of the hierarchy. The tree starts from it, and the walks up the parents end
// at it.
constexpr int kRootId = 1;

// One runner shared by all editors, created at first use and empty until setSearchRunner is
// called.
TfmPlace::SearchRunner& searchRunner()
{
    static TfmPlace::SearchRunner runner;
    return runner;
}

QString s(LocRes k)
{
    return GetUIString(k);
}

QToolButton* toolButton(QWidget* parent, const char* name, const QStringList& theme, const QString& mark, const QColor& colour)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ui::themedIcon(theme, ui::badgeIcon(mark, colour)));
    b->setAutoRaise(true);
    return b;
}

// LoadPlace turns null back into 0, so an unknown coordinate survives saving and loading: 0 is
// stored as null and read as 0, while 55.75 stays 55.75.
QVariant coordinateValue(double v)
{
    // Exactly 0 stands for "unknown"; every other value keeps its full precision.
    return v == 0 ? QVariant() : QVariant(v);
}

QString isoDate(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// Takes the first ten characters as an ISO date, so "1917-03-08 00:00:00" gives 8 March 1917;
// other text is tried in the locale's short format. Empty or unreadable text gives an invalid
// date, which the grid shows as an empty cell and SavePlace stores as null.
QDate readDate(const QVariant& v)
{
    const QString text = v.toString().trimmed();
    QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QLocale().toDate(text, QLocale::ShortFormat);
    return d;
}

} // namespace

void TfmPlace::setSearchRunner(SearchRunner runner)
{
    searchRunner() = std::move(runner);
}

TfmPlace::TfmPlace(QWidget* parent)
    : RecordEditor(QString::fromLatin1(kRegistryKey), parent)
{
    setObjectName(QStringLiteral("fmPlace"));
    setHelpContexts(kHelpContext, kHelpContext);
    // The widgets must exist before Localize gives them their texts.
    buildUi();
    Localize();
}

TfmPlace::~TfmPlace() = default;

void TfmPlace::buildUi()
{
    createButtons();
    auto* outer = new QVBoxLayout(this);
    lcPlaceGroup1 = new QTabWidget(this);
    lcPlaceGroup1->setObjectName(QStringLiteral("lcPlaceGroup1"));
    outer->addWidget(lcPlaceGroup1, 1);

    auto* basic = new QWidget(lcPlaceGroup1);
    auto* form = new QFormLayout(basic);
    edParentPlace = new QTreeWidget(basic);
    edParentPlace->setObjectName(QStringLiteral("edParentPlace"));
    edParentPlace->setHeaderHidden(true);
    edParentPlace->setMinimumHeight(140);
    edLongName = new QLineEdit(basic);
    edLongName->setObjectName(QStringLiteral("edLongName"));
    edShortName = new QLineEdit(basic);
    edShortName->setObjectName(QStringLiteral("edShortName"));
    edFullName = new QLineEdit(basic);
    edFullName->setObjectName(QStringLiteral("edFullName"));
    bnFullName = toolButton(basic, "bnFullName", {QStringLiteral("document-edit")}, QStringLiteral("…"), Qt::darkBlue);
    cbType = new QComboBox(basic);
    cbType->setObjectName(QStringLiteral("cbType"));
    edLatitude = new QLineEdit(basic);
    edLatitude->setObjectName(QStringLiteral("edLatitude"));
    edLatitude->setReadOnly(true);
    bnLatitude = toolButton(basic, "bnLatitude", {QStringLiteral("find-location"), QStringLiteral("mark-location")},
                            QStringLiteral("°"), Qt::darkGreen);
    edLongitude = new QLineEdit(basic);
    edLongitude->setObjectName(QStringLiteral("edLongitude"));
    edLongitude->setReadOnly(true);
    bnLongitude = toolButton(basic, "bnLongitude", {QStringLiteral("find-location"), QStringLiteral("mark-location")},
                             QStringLiteral("°"), Qt::darkGreen);
    edNotes = new QPlainTextEdit(basic);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setLineWrapMode(mainState().WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edNotes->setMaximumHeight(90);
    bnGoogleSearch = new QToolButton(basic);
    bnGoogleSearch->setObjectName(QStringLiteral("bnGoogleSearch"));
    bnGoogleSearch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bnGoogleSearch->setIcon(ui::themedIcon({QStringLiteral("edit-find"), QStringLiteral("system-search")},
                                           ui::badgeIcon(QStringLiteral("?"), Qt::darkBlue)));
    // Puts a field and its button side by side in one form row; the field takes the spare width.
    auto withButton = [basic](QWidget* field, QWidget* button) {
        auto* box = new QWidget(basic);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(field, 1);
        if (button)
            row->addWidget(button);
        return box;
    };
    // The labels get their texts in Localize by index, so the order of the form rows here must
    // match captions[] there.
    labels_ = {new QLabel(basic), new QLabel(basic), new QLabel(basic), new QLabel(basic), new QLabel(basic),
               new QLabel(basic), new QLabel(basic), new QLabel(basic)};
    form->addRow(labels_[0], edParentPlace);
    form->addRow(labels_[1], withButton(edLongName, bnGoogleSearch));
    form->addRow(labels_[2], edShortName);
    form->addRow(labels_[3], withButton(edFullName, bnFullName));
    form->addRow(labels_[4], cbType);
    form->addRow(labels_[5], withButton(edLatitude, bnLatitude));
    form->addRow(labels_[6], withButton(edLongitude, bnLongitude));
    form->addRow(labels_[7], edNotes);
    // A picked image goes through setPicture, which stores it, shows it and marks the change.
    form->addRow(makeFilePictureGroup(
        basic, QStringLiteral("gbFoto"), imgFoto, [this](const QImage& image) { setPicture(image); }, [this] { changed(); }));
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setMinimumHeight(110);
    lcPlaceGroup1->addTab(basic, QString());

    auto* history = new QWidget(lcPlaceGroup1);
    auto* hl = new QVBoxLayout(history);
    auto* bar = new QHBoxLayout;
    bnAddName = toolButton(history, "bnAddName", {QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen);
    bnEditName = toolButton(history, "bnEditName", {QStringLiteral("document-edit")}, QStringLiteral("E"), QColor(0x3a, 0x6e, 0xa5));
    bnDelName = toolButton(history, "bnDelName", {QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed);
    for (QToolButton* b : {bnAddName, bnEditName, bnDelName})
        bar->addWidget(b);
    bar->addStretch(1);
    hl->addLayout(bar);
    // The five columns are start, end, long name, short name and notes. Localize and refreshNames
    // rely on this order.
    grdNames = new QTableWidget(0, 5, history);
    grdNames->setObjectName(QStringLiteral("grdNames"));
    grdNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNames->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNames->horizontalHeader()->setStretchLastSection(true);
    // Dates and names show whole whatever the font and language; the
    // description takes the rest of the width.
    for (int c = 0; c < 4; ++c)
        grdNames->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    hl->addWidget(grdNames, 1);
    lcPlaceGroup1->addTab(history, QString());

    // The tabs are captioned by position in Localize: 0 basic data, 1 historical names, 2 sources.
    sources = new CitationsPanel(CitationKind::Place, lcPlaceGroup1);
    lcPlaceGroup1->addTab(sources, QString());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    outer->addLayout(buttons);
    resize(720, 620);

    // Children are read when a node is first opened, so a large hierarchy is not loaded as a
    // whole.
    connect(edParentPlace, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillChildren(item); });
    connect(edParentPlace, &QTreeWidget::currentItemChanged, this, [this] {
        if (loading_)
            return;
        // Once components of a search result were taken over, the full name keeps the address from
        // that result and no longer follows the parent or the long name.
        if (dxPlaceDetail.empty())
            UpdateFullName();
        changed();
    });
    connect(edLongName, &QLineEdit::textChanged, this, [this] { longNameChanged(); });
    for (QLineEdit* e : {edShortName, edFullName})
        connect(e, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(bnFullName, &QToolButton::clicked, this, &TfmPlace::edFullNameButtonClick);
    // The coordinate fields are read-only. The dialog starts from the stored number, not from the
    // displayed text, so no digits are lost by formatting.
    connect(bnLatitude, &QToolButton::clicked, this, [this] {
        TfmLatLng d(true, fLatitude, this);
        if (ui::execModal(d) == QDialog::Accepted)
            setLatitude(d.value());
    });
    connect(bnLongitude, &QToolButton::clicked, this, [this] {
        TfmLatLng d(false, fLongitude, this);
        if (ui::execModal(d) == QDialog::Accepted)
            setLongitude(d.value());
    });
    connect(bnGoogleSearch, &QToolButton::clicked, this, &TfmPlace::bnGoogleSearchClick);
    connect(bnAddName, &QToolButton::clicked, this, &TfmPlace::bnAddNameClick);
    connect(bnEditName, &QToolButton::clicked, this, &TfmPlace::bnEditNameClick);
    connect(grdNames, &QTableWidget::cellDoubleClicked, this, [this] { bnEditNameClick(); });
    connect(bnDelName, &QToolButton::clicked, this, &TfmPlace::bnDelNameClick);
    connect(sources, &CitationsPanel::changed, this, [this] { changed(); });
}

void TfmPlace::Localize()
{
    bnGoogleSearch->setText(s(LocRes::sSearch));
    bnGoogleSearch->setToolTip(s(LocRes::sGoogleMapsSearch));
    bnFullName->setToolTip(s(LocRes::sPlaceFullNameSetup));
    bnLatitude->setToolTip(s(LocRes::sLatitude));
    bnLongitude->setToolTip(s(LocRes::sLongitude));
    // Found by object name, which must stay the one given in buildUi.
    localizePictureGroup(findChild<QGroupBox*>(QStringLiteral("gbFoto")), s(LocRes::sPlaceCoatImage));
    lcPlaceGroup1->setTabText(0, s(LocRes::sBasicData));
    lcPlaceGroup1->setTabText(1, s(LocRes::sHistoryName));
    lcPlaceGroup1->setTabText(2, s(LocRes::sSours));
    // One caption for each form row, from the parent tree down to the notes.
    const LocRes captions[] = {LocRes::sPlaceIsIn, LocRes::sLongName, LocRes::sShortName, LocRes::sFullPlaceName,
                               LocRes::sType, LocRes::sLatitude, LocRes::sLongitude, LocRes::sNote};
    for (int i = 0; i < 8; ++i)
        labels_[i]->setText(s(captions[i]));
    grdNames->setHorizontalHeaderLabels(
        {s(LocRes::sDateStart), s(LocRes::sDateEnd), s(LocRes::sEvenTypeName), s(LocRes::sShortName), s(LocRes::sDescription)});
    bnAddName->setToolTip(s(LocRes::sCreateHistName));
    bnEditName->setToolTip(s(LocRes::sEditHistName));
    bnDelName->setToolTip(s(LocRes::sDelHistName));
    sources->Localize();
}

// The path for signals that fire both for user input and for values set by code; while loading_ is
// set they do not count as edits.
void TfmPlace::changed()
{
    if (!loading_)
        markChanged();
}

void TfmPlace::longNameChanged()
{
    if (loading_)
        return;
    // Same rule as for a new parent: the full name is composed afresh unless a search result
    // supplied the components.
    if (dxPlaceDetail.empty())
        UpdateFullName();
    changed();
}

// ---- hierarchy ----

const PlaceTreeNode* TfmPlace::node(int placeId)
{
    // Answers from the cache first and reads the database on a miss. The returned pointer leads
    // into nodes_, so it must not be kept across an erase or clear of that map.
    auto it = nodes_.constFind(placeId);
    if (it != nodes_.constEnd())
        return &it.value();
    // Negative ids belong to tentative nodes, which exist in the cache alone, so there is nothing
    // to query.
    if (placeId < 0)
        return nullptr;
    const auto row = rel::firstRow(QStringLiteral("SELECT P.PLACE_ID, P.PARENT_ID, P.SHORT_NAME, P.LONG_NAME, T.IMAGE_ID FROM PLACE AS P "
                                                  "INNER JOIN PLACE_TYPE AS T ON P.PLACE_TYPE_ID = T.PLACE_TYPE_ID WHERE P.PLACE_ID = ?"),
                                   {{{}, placeId}});
    if (row.empty())
        return nullptr;
    PlaceTreeNode n;
    n.PLACE_ID = row[0].toInt();
    // A null parent becomes -1, the value on which the walks up the hierarchy stop.
    n.PARENT_ID = row[1].isNull() ? -1 : row[1].toInt();
    n.SHORT_NAME = row[2].toString();
    n.PLACE_NAME = row[3].toString();
    n.IMAGE_INDEX = row[4].isNull() ? -1 : row[4].toInt();
    return &nodes_.insert(placeId, n).value();
}

bool TfmPlace::isOffered(int placeId)
{
    // The edited place and everything below it would make the hierarchy circular.
    QSet<int> seen;
    // Walks from the candidate up to the top. When place 7 is edited, candidate 12 below 7 meets 7
    // on its way and is refused. The seen set ends the walk if stored parents form a loop, and a
    // parent without a row refuses the candidate.
    int id = placeId;
    while (id > 0 && !seen.contains(id)) {
        if (fMode == ModeEdit && id == fPlaceId)
            return false;
        seen.insert(id);
        const PlaceTreeNode* n = node(id);
        if (!n)
            return false;
        id = n->PARENT_ID;
    }
    // Tentative ids skip the loop above, as they are not positive; being in the cache is enough
    // for them.
    if (placeId < 0)
        return node(placeId) != nullptr;
    // A stored place must have reached the root. A chain that ends earlier or runs in a circle did
    // not, and an id of 0 leaves seen empty.
    return !seen.isEmpty() && seen.contains(kRootId);
}

// Creates the item and registers it in items_, but does not attach it; the caller has to put it
// into the tree. The place id is kept under Qt::UserRole, and tentative places are shown in
// italics.
QTreeWidgetItem* TfmPlace::makeItem(const PlaceTreeNode& n)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, n.PLACE_NAME);
    item->setData(0, Qt::UserRole, n.PLACE_ID);
    if (dmMain)
        item->setIcon(0, dmMain->ilPlaceType.icon(n.IMAGE_INDEX));
    if (n.AG) {
        QFont f = item->font(0);
        f.setItalic(true);
        item->setFont(0, f);
    }
    items_.insert(n.PLACE_ID, item);
    return item;
}

void TfmPlace::fillChildren(QTreeWidgetItem* item)
{
    // The flag under Qt::UserRole + 1 says that the children were already read. A second expansion
    // returns here, which prevents duplicates.
    if (!item || item->data(0, Qt::UserRole + 1).toBool())
        return;
    item->setData(0, Qt::UserRole + 1, true);
    const int parentId = item->data(0, Qt::UserRole).toInt();
    // Counts down because taking a child shifts the indexes of those after it.
    for (int i = item->childCount() - 1; i >= 0; --i)
        if (item->child(i)->data(0, Qt::UserRole).toInt() == kDummy)
            delete item->takeChild(i);
    // A tentative parent has no rows in the database. In the query, EXISTS ignores the edited
    // place, so a node whose sole child is that place gets no expander; for a new place 0 is
    // passed instead of an id.
    if (parentId > 0) {
        // Children by the indexed parent key, with whether each has children of its own.
        for (const auto& r : rel::rows(QStringLiteral("SELECT P.PLACE_ID, P.PARENT_ID, P.SHORT_NAME, P.LONG_NAME, T.IMAGE_ID, "
                                                      "EXISTS (SELECT 1 FROM PLACE AS C WHERE C.PARENT_ID = P.PLACE_ID AND C.PLACE_ID <> ?) "
                                                      "FROM PLACE AS P INNER JOIN PLACE_TYPE AS T ON P.PLACE_TYPE_ID = T.PLACE_TYPE_ID "
                                                      "WHERE P.PARENT_ID = ? ORDER BY P.LONG_NAME"),
                                       {{{}, fMode == ModeEdit ? fPlaceId : 0}, {{}, parentId}})) {
            const int id = r[0].toInt();
            // Leaves out the edited place, and with it everything below, as well as a row that
            // names itself as its parent.
            if ((fMode == ModeEdit && id == fPlaceId) || id == parentId)
                continue;
            PlaceTreeNode n{id, parentId, r[3].toString(), r[4].isNull() ? -1 : r[4].toInt(), false, 0, r[2].toString()};
            nodes_.insert(id, n);
            QTreeWidgetItem* child = makeItem(n);
            item->addChild(child);
            // The placeholder gives the child an expander without reading its children; it is
            // removed when the child is filled.
            if (r[5].toBool()) {
                auto* dummy = new QTreeWidgetItem;
                dummy->setData(0, Qt::UserRole, kDummy);
                child->addChild(dummy);
            }
        }
    }
    // Tentative nodes hang below their tentative or stored parent.
    for (const PlaceTreeNode& n : nodes_)
        if (n.AG && n.PARENT_ID == parentId && !items_.contains(n.PLACE_ID))
            item->addChild(makeItem(n));
}

QTreeWidgetItem* TfmPlace::itemFor(int placeId, bool create)
{
    // Finds the tree item of a place and, with create set, builds the branch down to it. For place
    // 12 below 7 below the root 1, the calls go up to 1, add the root, then fill 1, which makes 7,
    // and fill 7, which makes 12.
    if (QTreeWidgetItem* item = items_.value(placeId))
        return item;
    // For a stored place this also proves that its parents lead to the root, so the recursion
    // below comes to an end.
    if (!create || !isOffered(placeId))
        return nullptr;
    const PlaceTreeNode* n = node(placeId);
    if (!n)
        return nullptr;
    if (placeId == kRootId) {
        QTreeWidgetItem* root = makeItem(*n);
        edParentPlace->addTopLevelItem(root);
        return root;
    }
    QTreeWidgetItem* parent = itemFor(n->PARENT_ID, true);
    if (!parent)
        return nullptr;
    fillChildren(parent);
    // The item was made by fillChildren, if at all. A parent filled earlier is not read again, so
    // the result can be null.
    return items_.value(placeId);
}

int TfmPlace::currentParentId() const
{
    QTreeWidgetItem* item = edParentPlace->currentItem();
    // With nothing selected, the root counts as the parent.
    return item ? item->data(0, Qt::UserRole).toInt() : kRootId;
}

bool TfmPlace::setCurrentParent(int placeId)
{
    QTreeWidgetItem* item = itemFor(placeId, true);
    if (!item)
        return false;
    // Opens the whole branch so that the selected item is visible. The itemExpanded signals do no
    // work here, as itemFor has already filled these nodes.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    // Fires currentItemChanged, which counts as an edit unless the caller has set loading_.
    edParentPlace->setCurrentItem(item);
    edParentPlace->scrollToItem(item);
    return true;
}

// Gives the long names from the outermost place down to nodeId itself, without the root. For B
// below A below the root the result is A, B; for the root it is empty. A loop or a missing row
// ends the list early.
QStringList TfmPlace::ancestorsBelowRoot(int nodeId)
{
    QStringList names;
    QSet<int> seen;
    int id = nodeId;
    while (id != kRootId && id != -1 && !seen.contains(id)) {
        seen.insert(id);
        const PlaceTreeNode* n = node(id);
        if (!n)
            break;
        names.prepend(n->PLACE_NAME);
        id = n->PARENT_ID;
    }
    return names;
}

void TfmPlace::UpdateFullName()
{
    // The computed text is not an edit of its own; the callers mark the change themselves.
    QSignalBlocker block(edFullName);
    edFullName->setText(composeFullName(ancestorsBelowRoot(currentParentId()), edLongName->text()));
}

void TfmPlace::LoadPlaceLists()
{
    // All three are emptied together, because items_ holds plain pointers to items that the tree
    // deletes. fMode and fPlaceId must already be set, since isOffered and fillChildren read them.
    nodes_.clear();
    items_.clear();
    edParentPlace->clear();
    // When the root itself is edited, isOffered refuses it and the tree stays empty; SavePlace
    // asks for no parent in that case.
    if (QTreeWidgetItem* root = itemFor(kRootId, true)) {
        fillChildren(root);
        root->setExpanded(true);
    }
    QSignalBlocker block(cbType);
    // The selection is remembered by type id, as positions may shift when the list is read again.
    // An id that is gone leaves no type selected.
    const QVariant current = cbType->currentData();
    cbType->clear();
    for (const auto& r : rel::rows(QStringLiteral("SELECT PLACE_TYPE_ID, IMAGE_ID, TYPE_NAME FROM PLACE_TYPE ORDER BY TYPE_NAME")))
        cbType->addItem(dmMain ? dmMain->ilPlaceType.icon(r[1].isNull() ? -1 : r[1].toInt()) : QIcon(), r[2].toString(), r[0]);
    cbType->setCurrentIndex(cbType->findData(current));
}

// ---- opening ----

void TfmPlace::prepare(bool edit, int parentId, int placeId)
{
    ui::WaitScope wait;
    // Keeps the signals of the refilled tree from marking the record as changed.
    loading_ = true;
    fPlaceId = placeId;
    fMode = edit ? ModeEdit : ModeNew;
    LoadPlaceLists();
    SetMode(fMode, edit ? text::Format(QStringLiteral("%s, [%d]"), {s(LocRes::sPlaceEditCaption), placeId}) : s(LocRes::sPlaceNewCaption));
    if (edit) {
        // Switched off before loading so that the text signals run; LoadPlace clears the change
        // flag itself at its end.
        loading_ = false;
        LoadPlace();
    } else {
        PrepareNewPlace();
        // Still under loading_, so the preset parent does not count as user input. Without a given
        // parent the new place goes below the root.
        setCurrentParent(parentId > 0 ? parentId : kRootId);
        loading_ = false;
    }
    // Remembered so that removeTentative has a stored parent to return to.
    openParent_ = currentParentId();
    bnGoogleSearch->setVisible(static_cast<bool>(searchRunner()));
    // Comes last, when the fields hold their opening values.
    resetBaseline();
}

void TfmPlace::PrepareNewPlace()
{
    // 0 stands for an unknown coordinate, so both start as unknown.
    fLatitude = 0;
    fLongitude = 0;
    showCoordinates();
    foto_ = {};
    fPicturePresent = false;
    showPicture();
    // A new place counts as modified from the start, because nothing of it is stored yet, while
    // fUserEdited records that nobody has typed anything.
    fModified = true;
    fUserEdited = false;
}

void TfmPlace::LoadPlace()
{
    const auto row = rel::firstRow(QStringLiteral("SELECT PARENT_ID, LONG_NAME, SHORT_NAME, GOOGLE_NAME, PLACE_TYPE_ID, LATITUDE, "
                                                  "LONGITUDE, NOTES, IMAGE_FOTO FROM PLACE WHERE PLACE_ID = ?"),
                                   {{{}, fPlaceId}});
    if (row.empty())
        return;
    // The parent is selected before the names are set, because selecting it recomputes the full
    // name too.
    setCurrentParent(row[0].isNull() ? kRootId : row[0].toInt());
    // The long name recomputes the full name, which the stored one then replaces.
    edLongName->setText(row[1].toString());
    edShortName->setText(row[2].toString());
    edFullName->setText(row[3].toString());
    // A type id that is not in the list leaves the combo empty, and SavePlace then asks for a
    // type.
    cbType->setCurrentIndex(cbType->findData(row[4]));
    fLatitude = row[5].isNull() ? 0 : row[5].toDouble();
    fLongitude = row[6].isNull() ? 0 : row[6].toDouble();
    showCoordinates();
    edNotes->setPlainText(row[7].toString());
    foto_.load(row[8]);
    fPicturePresent = foto_.present;
    showPicture();
    dxPlaceName.clear();
    dxPlaceNameDelete.clear();
    // The id stays with each name; by it SavePlace tells stored names, which it updates, from
    // added ones, which it inserts.
    for (const auto& r : rel::rows(QStringLiteral("SELECT PLACE_NAME_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES FROM PLACE_NAME "
                                                  "WHERE PLACE_ID = ? ORDER BY PLACE_NAME_ID"),
                                   {{{}, fPlaceId}}))
        dxPlaceName.push_back({r[0], readDate(r[1]), readDate(r[2]), r[3].toString(), r[4].toString(), r[5].toString()});
    refreshNames();
    sources->load(fPlaceId);
    // Has to be last: the setters above ran with loading_ off and marked the record as changed.
    fModified = false;
}

void TfmPlace::setPicture(const QImage& image)
{
    foto_.set(image);
    // Read back from foto_ instead of assumed, so the flag follows what the store accepted.
    fPicturePresent = foto_.present;
    showPicture();
    changed();
}

void TfmPlace::showPicture()
{
    showEditorPicture(imgFoto, foto_, dmMain ? dmMain->cxImageCollectionPlace.image() : QImage());
}

void TfmPlace::firstShow()
{
    // Asked before the base class runs, so the answer concerns a placement kept from an earlier
    // session.
    const bool placed = Registry().keyExists(QString::fromLatin1(kRegistryKey));
    RecordEditor::firstShow();
    // Without a stored placement the window fits the work area of its screen.
    if (!placed && screen()) {
        const QRect area = screen()->availableGeometry();
        // Shrinks and never enlarges: 720 by 620 on a work area of 1366 by 600 becomes 720 by 600.
        resize(std::min(width(), area.width()), std::min(height(), area.height()));
    }
    lcPlaceGroup1->setCurrentIndex(0);
    resetBaseline();
}

// ---- saving ----

bool TfmPlace::save()
{
    return SavePlace();
}

// Checks the fields, then writes the place, its history entry, its names and its citations in one
// transaction. Returns false both for a missing field and for a failed write, and the entered
// values stay in the form.
bool TfmPlace::SavePlace()
{
    const QString required = s(LocRes::sRequestField);
    const bool noType = cbType->currentIndex() < 0;
    const bool noShort = edShortName->text().trimmed().isEmpty();
    const bool noLong = edLongName->text().trimmed().isEmpty();
    // All marks are set before the return, so the user sees every missing field at once and marks
    // of fields filled since then are cleared.
    markRequired(cbType, noType, required);
    markRequired(edShortName, noShort, required);
    markRequired(edLongName, noLong, required);
    // The root place keeps its place above everything.
    const bool editingRoot = fMode == ModeEdit && fPlaceId == kRootId;
    // The root is stored with parent -1, the value that ends the walks up the hierarchy.
    const int parentNode = editingRoot ? -1 : currentParentId();
    // A parent inside the place's own subtree is refused, whatever chose it.
    const bool badParent = !editingRoot && !isOffered(parentNode);
    markRequired(edParentPlace, badParent, required);
    if (noType || noShort || noLong || badParent)
        return false;

    // Kept because the insert overwrites fPlaceId before the commit is certain.
    const int idBefore = fPlaceId;
    ui::WaitScope wait;
    db::Connection& c = rel::project();
    try {
        db::Transaction t(c);
        const PlaceTreeNode* parent = editingRoot ? nullptr : node(parentNode);
        // Tentative parents become rows here, inside the same transaction as the place that needs
        // them, and their negative ids do not reach the table.
        const int parentId = parent && parent->AG ? CreateHierarchy() : parentNode;
        const QVariant typeId = cbType->currentData();
        // The place carries a copy of its type's image number, or -1 when the type has none.
        const int imageIndex = rel::firstInt(QStringLiteral("SELECT IMAGE_ID FROM PLACE_TYPE WHERE PLACE_TYPE_ID = ?"), {{{}, typeId}})
                                   .value_or(-1);
        // The order serves both statements: the ten values match the INSERT columns and the UPDATE
        // assignments. A field added here must be added at the same position in both.
        const db::Params values{{{}, parentId},
                                {{}, typeId},
                                {{}, imageIndex},
                                {{}, edShortName->text()},
                                {{}, edLongName->text()},
                                {{}, edFullName->text()},
                                {{}, coordinateValue(fLatitude)},
                                {{}, coordinateValue(fLongitude)},
                                {{}, edNotes->toPlainText()},
                                // A removed picture stores null.
                                {{}, foto_.value(PictureStore::Jpeg400)}};
        const bool isNew = fMode == ModeNew;
        if (isNew) {
            rel::exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, GOOGLE_NAME, LATITUDE, "
                                     "LONGITUDE, NOTES, IMAGE_FOTO, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now())"),
                      values);
            // Read directly after the INSERT, because the history row below would change the last
            // id.
            fPlaceId = static_cast<int>(c.lastInsertId());
        } else {
            db::Params p = values;
            // The eleventh parameter, for the WHERE clause.
            p.push_back({{}, fPlaceId});
            rel::exec(QStringLiteral("UPDATE PLACE SET PARENT_ID = ?, PLACE_TYPE_ID = ?, IMAGE_INDEX = ?, SHORT_NAME = ?, LONG_NAME = ?, "
                                     "GOOGLE_NAME = ?, LATITUDE = ?, LONGITUDE = ?, NOTES = ?, IMAGE_FOTO = ?, MODIFY_DATE = now() "
                                     "WHERE PLACE_ID = ?"),
                      p);
        }
        // Action 0 records a created place, 1 a changed one.
        rel::exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())"),
                  {{{}, fPlaceId}, {{}, isNew ? 0 : 1}});
        for (const PlaceNameRow& n : dxPlaceName) {
            const QVariant start = n.DATE_START.isValid() ? QVariant(isoDate(n.DATE_START)) : QVariant();
            const QVariant end = n.DATE_END.isValid() ? QVariant(isoDate(n.DATE_END)) : QVariant();
            // A null id marks a name added in this session. For a new place every name is
            // inserted, whatever its id.
            if (n.PLACE_NAME_ID.isNull() || isNew)
                rel::exec(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, DATE_END, SHORT_NAME, LONG_NAME, NOTES) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          {{{}, fPlaceId}, {{}, start}, {{}, end}, {{}, n.SHORT_NAME}, {{}, n.LONG_NAME}, {{}, n.NOTES}});
            else
                rel::exec(QStringLiteral("UPDATE PLACE_NAME SET DATE_START = ?, DATE_END = ?, SHORT_NAME = ?, LONG_NAME = ?, NOTES = ? "
                                         "WHERE PLACE_NAME_ID = ?"),
                          {{{}, start}, {{}, end}, {{}, n.SHORT_NAME}, {{}, n.LONG_NAME}, {{}, n.NOTES}, {{}, n.PLACE_NAME_ID}});
        }
        // Deletions were collected by bnDelNameClick and reach the database here, so cancelling
        // the editor keeps the names.
        if (!isNew)
            for (int id : dxPlaceNameDelete)
                rel::exec(QStringLiteral("DELETE FROM PLACE_NAME WHERE PLACE_NAME_ID = ?"), {{{}, id}});
        // The citations need the final id, which a new place has from its INSERT onwards.
        sources->save(fPlaceId, isNew);
        t.commit();
    } catch (const std::exception& e) {
        // Without this, a new place would keep an id whose row was not committed.
        fPlaceId = idBefore;
        ShowTrace(e);
        return false;
    }
    fModified = false;
    return true;
}

int TfmPlace::CreateHierarchy()
{
    // Goes through the components backwards, from the outermost inwards, and finds or creates each
    // below the one before. With components A, B, C, where A is the place itself and B the chosen
    // parent, C is looked up below the root and B below C; the walk stops at B and returns its id.
    const PlaceTreeNode* chosen = node(currentParentId());
    const int stop = chosen ? chosen->SORT_NO : 0;
    int parent = kRootId;
    for (auto it = dxPlaceDetail.rbegin(); it != dxPlaceDetail.rend(); ++it) {
        // Short names match without regard to case, under one parent.
        const std::optional<int> found =
            rel::firstInt(QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE PARENT_ID = ? AND UCASE(SHORT_NAME) = UCASE(?) ORDER BY PLACE_ID"),
                          {{{}, parent}, {{}, it->SHORT_NAME}});
        // An existing place is reused, the one with the lowest id if several match, so saving
        // again does not duplicate the chain.
        if (found) {
            parent = *found;
        } else {
            const PlaceTypeId type = GetPlaceTypeID(it->TYPE);
            rel::exec(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, CREATE_DATE) "
                                     "VALUES (?, ?, ?, ?, ?, now())"),
                      {{{}, parent}, {{}, type.typeId}, {{}, type.imageId}, {{}, it->SHORT_NAME}, {{}, it->LONG_NAME}});
            // The new row becomes the parent for the next component.
            parent = static_cast<int>(rel::project().lastInsertId());
        }
        // The user may have picked an outer tentative node as the parent; components further in
        // are then not created.
        if (it->SORT_NO == stop)
            break;
    }
    return parent;
}

// ---- geocoding take-over ----

void TfmPlace::removeTentative()
{
    // Noted first, since the selected parent may be one of the nodes about to go.
    const int current = currentParentId();
    loading_ = true;
    std::vector<QTreeWidgetItem*> gone;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (it->AG) {
            // Not every tentative node has an item: one whose parent was not filled yet is known
            // to nodes_ alone.
            if (QTreeWidgetItem* item = items_.take(it->PLACE_ID))
                gone.push_back(item);
            // erase returns the next position; advancing an erased iterator would be invalid.
            it = nodes_.erase(it);
        } else {
            ++it;
        }
    }
    // Detached from their parents first: a tentative node holds the next one.
    for (QTreeWidgetItem* item : gone)
        if (item->parent())
            item->parent()->removeChild(item);
    // After the detaching no item owns another one of the list, so each is deleted exactly once.
    for (QTreeWidgetItem* item : gone)
        delete item;
    // The selected parent was tentative, so the selection goes back to the one the editor opened
    // with.
    if (!items_.contains(current))
        setCurrentParent(openParent_);
    loading_ = false;
}

// Fills the form from a search result. With autogen the ticked components also supply the place's
// own names and a chain of tentative parents; without it the names stay the formatted address and
// the parent is left as the user chose it, unless it was tentative.
void TfmPlace::takeGeocodeResult(const MestoRow& result, const std::vector<MestoDetailRow>& details, bool autogen)
{
    fLatitude = result.LOCATION_LAT.toDouble();
    fLongitude = result.LOCATION_LNG.toDouble();
    showCoordinates();
    edShortName->setText(result.FORMATTED_ADDRESS);
    edLongName->setText(result.FORMATTED_ADDRESS);
    // Set after the long name, whose signal may recompute the full name.
    edFullName->setText(result.FORMATTED_ADDRESS);
    const PlaceTypeId type = GetPlaceTypeID(result.TYPE);
    LoadPlaceListsTypesOnly(type.typeId);
    // Clears the chain of an earlier search before a new one is built.
    removeTentative();
    if (autogen) {
        dxPlaceDetail.clear();
        int ownLevel = -1;
        for (const MestoDetailRow& d : details) {
            // The list can hold components of other results; those, and the ones not ticked, are
            // left out.
            if (d.MESTO_ID != result.MESTO_ID || !d.IS_LOAD)
                continue;
            // Added before the long name is set below: as the list is no longer empty,
            // longNameChanged leaves the formatted address in the full name.
            dxPlaceDetail.push_back(d);
            // The first component kept stands for the place itself; the others become its parents.
            if (ownLevel < 0) {
                ownLevel = d.SORT_NO;
                edShortName->setText(d.SHORT_NAME);
                edLongName->setText(d.LONG_NAME);
            }
        }
        // Builds the chain from the outside in. With A, B, C kept and A the place itself, C goes
        // below the root, B below C, and B ends up in last as the direct parent.
        int parent = kRootId;
        int last = 0;
        for (auto it = dxPlaceDetail.rbegin(); it != dxPlaceDetail.rend(); ++it) {
            if (it->SORT_NO == ownLevel)
                continue;
            const PlaceTypeId t = GetPlaceTypeID(it->TYPE);
            // Each node gets a fresh negative id, so it cannot clash with a stored place or an
            // earlier tentative one.
            PlaceTreeNode n{nextTentative_--, parent, it->LONG_NAME, t.imageId, true, it->SORT_NO, it->SHORT_NAME};
            nodes_.insert(n.PLACE_ID, n);
            // A node whose children were already read is not filled again, so the item is added by
            // hand. Otherwise fillChildren picks the node up from nodes_ later.
            if (QTreeWidgetItem* p = items_.value(parent); p && p->data(0, Qt::UserRole + 1).toBool())
                p->addChild(makeItem(n));
            parent = n.PLACE_ID;
            last = n.PLACE_ID;
        }
        // 0 means that no component besides the place's own was kept, so the selected parent
        // remains.
        if (last != 0) {
            loading_ = true;
            setCurrentParent(last);
            loading_ = false;
        }
    }
    // Called directly, since the steps under loading_ and the coordinates raise no change mark of
    // their own.
    markChanged();
}

// Rereads the types and selects the given one. It leaves the tree and nodes_ alone, which
// LoadPlaceLists would empty in the middle of a take-over.
void TfmPlace::LoadPlaceListsTypesOnly(int selectTypeId)
{
    QSignalBlocker block(cbType);
    cbType->clear();
    for (const auto& r : rel::rows(QStringLiteral("SELECT PLACE_TYPE_ID, IMAGE_ID, TYPE_NAME FROM PLACE_TYPE ORDER BY TYPE_NAME")))
        cbType->addItem(dmMain ? dmMain->ilPlaceType.icon(r[1].isNull() ? -1 : r[1].toInt()) : QIcon(), r[2].toString(), r[0]);
    cbType->setCurrentIndex(cbType->findData(selectTypeId));
}

void TfmPlace::bnGoogleSearchClick()
{
    if (!searchRunner())
        return;
    MestoRow result;
    std::vector<MestoDetailRow> details;
    bool autogen = true;
    // The short name is the text to search for. False means the window was cancelled, and the form
    // stays as it is.
    if (!searchRunner()(this, edShortName->text(), result, details, autogen))
        return;
    takeGeocodeResult(result, details, autogen);
}

// ---- coordinates and full name ----

void TfmPlace::showCoordinates()
{
    // The texts are derived from fLatitude and fLongitude, which are what gets saved.
    QSignalBlocker b1(edLatitude), b2(edLongitude);
    edLatitude->setText(LatLongToText(true, fLatitude));
    edLongitude->setText(LatLongToText(false, fLongitude));
}

void TfmPlace::setLatitude(double v)
{
    fLatitude = v;
    showCoordinates();
    // Marks the change without asking loading_, unlike the handlers of the text fields.
    markChanged();
}

void TfmPlace::setLongitude(double v)
{
    fLongitude = v;
    showCoordinates();
    markChanged();
}

void TfmPlace::edFullNameButtonClick()
{
    std::vector<FullNamePart> parts;
    int position = 1;
    QSet<int> seen;
    std::vector<int> chain;
    // Collects the ids from the chosen parent up to the root, which is left out, and puts each in
    // front of the last, so the chain reads from the outside in.
    for (int id = currentParentId(); id != kRootId && id != -1 && !seen.contains(id);) {
        seen.insert(id);
        const PlaceTreeNode* n = node(id);
        if (!n)
            break;
        chain.insert(chain.begin(), id);
        id = n->PARENT_ID;
    }
    for (int id : chain) {
        const PlaceTreeNode* n = node(id);
        parts.push_back({position++, true, n->PLACE_NAME, n->SHORT_NAME, 0});
    }
    // The edited place closes the list with the texts now in the form, saved or not. With two
    // parents they have positions 1 and 2, and the place has 3.
    parts.push_back({position, true, edLongName->text(), edShortName->text(), 0});
    TfmPlaceFullName d(this);
    d.setParts(parts, edFullName->text());
    if (ui::execModal(d) != QDialog::Accepted)
        return;
    edFullName->setText(d.edFullName->text());
    // Setting the same text raises no signal, so accepting the dialog is marked here in any case.
    markChanged();
}

// ---- historical names ----

void TfmPlace::refreshNames()
{
    // Grid row r shows dxPlaceName[r]; editing and deleting rely on this. Call it after each
    // change of the list.
    grdNames->setRowCount(static_cast<int>(dxPlaceName.size()));
    const QLocale locale;
    for (int r = 0; r < static_cast<int>(dxPlaceName.size()); ++r) {
        const PlaceNameRow& n = dxPlaceName[r];
        // An invalid date gives an empty cell.
        const QStringList cells = {locale.toString(n.DATE_START, QLocale::ShortFormat), locale.toString(n.DATE_END, QLocale::ShortFormat),
                                   n.LONG_NAME, n.SHORT_NAME, n.NOTES};
        for (int c = 0; c < cells.size(); ++c)
            grdNames->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    grdNames->resizeColumnsToContents();
    // Selects the first row if none is selected, so that edit and delete have a target.
    if (!dxPlaceName.empty() && grdNames->currentRow() < 0)
        grdNames->setCurrentCell(0, 0);
}

void TfmPlace::addName(const PlaceNameRow& row)
{
    dxPlaceName.push_back(row);
    refreshNames();
    markChanged();
}

void TfmPlace::bnAddNameClick()
{
    TfmPlaceName d(this);
    d.setWindowTitle(s(LocRes::sCreateHistName));
    d.edPlaceName->setText(edLongName->text());
    if (ui::execModal(d) != QDialog::Accepted)
        return;
    // The null id marks the name as not stored yet; SavePlace inserts it.
    addName({QVariant(), d.dateStart(), d.dateEnd(), d.edPlaceNameShortHistory->text(), d.edPlaceNameHistory->text(),
             d.edNotes->toPlainText()});
}

void TfmPlace::bnEditNameClick()
{
    const int row = grdNames->currentRow();
    // No row is current while the grid is empty.
    if (row < 0 || row >= static_cast<int>(dxPlaceName.size()))
        return;
    PlaceNameRow& n = dxPlaceName[row];
    TfmPlaceName d(this);
    d.setWindowTitle(s(LocRes::sEditHistName));
    d.edPlaceName->setText(edLongName->text());
    d.setDates(n.DATE_START, n.DATE_END);
    d.edPlaceNameHistory->setText(n.LONG_NAME);
    d.edPlaceNameShortHistory->setText(n.SHORT_NAME);
    d.edNotes->setPlainText(n.NOTES);
    if (ui::execModal(d) != QDialog::Accepted)
        return;
    // Written into the list entry itself, which keeps its PLACE_NAME_ID, so SavePlace updates the
    // same row.
    n.DATE_START = d.dateStart();
    n.DATE_END = d.dateEnd();
    n.LONG_NAME = d.edPlaceNameHistory->text();
    n.SHORT_NAME = d.edPlaceNameShortHistory->text();
    n.NOTES = d.edNotes->toPlainText();
    refreshNames();
    markChanged();
}

void TfmPlace::bnDelNameClick()
{
    const int row = grdNames->currentRow();
    if (row < 0 || row >= static_cast<int>(dxPlaceName.size()))
        return;
    // No is the preset button, so a hasty Enter deletes nothing.
    if (ui::messageBox(text::Format(s(LocRes::sWarnPlace7), {dxPlaceName[row].LONG_NAME}), s(LocRes::sConfirmation),
                       ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No, this)
        != ui::Button::Yes)
        return;
    // A name added in this session has no row to delete and simply leaves the list.
    if (!dxPlaceName[row].PLACE_NAME_ID.isNull())
        dxPlaceNameDelete.push_back(dxPlaceName[row].PLACE_NAME_ID.toInt());
    dxPlaceName.erase(dxPlaceName.begin() + row);
    refreshNames();
    markChanged();
}

// ---- ShowPlace ----

bool ShowPlace(bool edit, int parentId, int& placeId)
{
    TfmPlace editor(QApplication::activeWindow());
    // The parent matters for a new place; when editing, the stored parent is loaded instead.
    editor.prepare(edit, parentId, placeId);
    if (ui::execModal(editor) != QDialog::Accepted)
        return false;
    // For a new place this is the id from the INSERT. After a cancel the caller's value is
    // unchanged.
    placeId = editor.fPlaceId;
    return true;
}

} // namespace kl
