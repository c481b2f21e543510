/*
 * Builds and drives one pick dialog for many kinds of record; what differs between them comes from
 * the description in kind_. PrepareKind has to run before the dialog is shown: it rebuilds the
 * chain of list model, filter proxy and, for tree or grouped kinds, group model, and reload then
 * reads the rows. A row therefore has up to three indexes, which toFlat, toView and the proxy's
 * mapping convert. Documents have a second view, a gallery filled from the filtered rows, whose
 * selection follows the table's and the reverse, with syncing_ stopping the echo. Leaving goes
 * through done, which checks an OK before it stores the settings; chosen reads the selection
 * afterwards.
 */
#include "editors/search/TfmSearch.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/ui/OpenDocument.h"
#include "database/TdmMain.h"
#include "database/datasets/DocGallery.h"
#include "database/datasets/FileIcons.h"
#include "database/documents/DocumentFiles.h"
#include "editors/EditorServices.h"
#include "editors/search/SearchGroupModel.h"
#include "editors/search/SearchKinds.h"
#include "editors/search/SearchListModel.h"
#include "platform/core/Error.h"
#include "platform/core/FolderFile.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/RepositoryDelegate.h"
#include "editors/search/PictureCellItem.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace kl {

// The text filter of the find box plus the dialog's own row filter (person
// exclusions, the age filter, the album scope), all in memory.
class SearchFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Gets a row number of the source model, not of the proxy. While it is unset only the text
    // filter counts.
    std::function<bool(int sourceRow)> rowFilter;
    // The row filter reads dialog state the proxy knows nothing of, so a change of the age check
    // or the album scope must be followed by this call, or the old rows stay shown.
    void refilter() { invalidateFilter(); }

protected:
    // A row must pass both tests. The row filter goes first, which spares a rejected row the text
    // comparison over its columns.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& parent) const override
    {
        if (rowFilter && !rowFilter(sourceRow))
            return false;
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, parent);
    }
};

namespace {

constexpr int kThumb = 40;

// Enter on the list confirms, as a double-click does (not while a cell is edited).
class PickTable : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void()> onEnter;

    // Sizes the columns to their captions and the rows a first screen shows,
    // as the persons grid does: measuring a column of a hundred thousand
    // rows lays every row out first.
    void sizeColumnsFromShownRows(int widest)
    {
        QAbstractItemModel* m = model();
        if (!m)
            return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The floor of 1 keeps the divisor valid for an empty model, which has no row hint. With a
        // viewport 1200 high and rows of 20, 62 rows are measured (1200 / 20 + 2); one 600 high
        // gives 32, which is raised to 50. The model's row count is the upper limit.
        const int rowHeight = std::max(1, sizeHintForRow(0));
        // At least a screenful, also before the dialog is laid out.
        const int shown = std::min(m->rowCount(), std::max(viewport()->height() / rowHeight + 2, 50));
        for (int c = 0; c < m->columnCount(); ++c) {
            if (isColumnHidden(c))
                continue;
            int w = header()->sectionSizeHint(c);
            for (int r = 0; r < shown; ++r) {
                const QModelIndex i = m->index(r, c);
                // With a decorated root the text of column 0 starts after the branch indentation,
                // so that width is added there.
                w = std::max(w, itemDelegateForIndex(i)->sizeHint(option, i).width()
                                    + (c == 0 && rootIsDecorated() ? indentation() : 0));
            }
            setColumnWidth(c, std::min(w, widest));
        }
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Returning without the base class leaves the event accepted. The base class would let
        // Enter travel on to the dialog, whose default button would then confirm a second time.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter && state() != EditingState) {
            onEnter();
            return;
        }
        QTreeView::keyPressEvent(e);
    }
};

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    // The badge is painted only when the theme has none of the names.
    const QIcon themed = ui::fromTheme(names);
    return themed.isNull() ? ui::badgeIcon(mark, colour) : themed;
}

// The roles that have the parent's age check: preparePersonFilter shows cbCheckAge for them and
// storeSettings saves it for them. Case does not matter, as the role is upper-cased first.
bool parentRole(const QString& role)
{
    const QString r = role.toUpper();
    return r == QLatin1String("FATHER") || r == QLatin1String("FATHER_ADOP") || r == QLatin1String("MOTHER")
        || r == QLatin1String("MOTHER_ADOP");
}

} // namespace

// Creates the widgets once and leaves those that depend on the kind hidden, as no kind is known
// yet; PrepareKind shows what its kind needs. The list has no model until then either.
TfmSearch::TfmSearch(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSearch"));
    resize(1042, 598);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout;
    bnNew = new QPushButton(icon({QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen), GetUIString(LocRes::sCreate), this);
    bnNew->setObjectName(QStringLiteral("bnNew"));
    bnEdit = new QPushButton(icon({QStringLiteral("document-edit")}, QStringLiteral("E")), GetUIString(LocRes::sEdit), this);
    bnEdit->setObjectName(QStringLiteral("bnEdit"));
    bnDelete = new QPushButton(icon({QStringLiteral("edit-delete")}, QStringLiteral("-"), Qt::darkRed), GetUIString(LocRes::sDel), this);
    bnDelete->setObjectName(QStringLiteral("bnDelete"));
    bnView = new QPushButton(icon({QStringLiteral("document-preview"), QStringLiteral("document-open")}, QStringLiteral("V")),
                             GetUIString(LocRes::sReview), this);
    bnView->setObjectName(QStringLiteral("bnView"));
    // Push buttons in a dialog are auto-default, so one of these with the focus would become the
    // button that Enter presses, in place of bnOk.
    for (QPushButton* b : {bnNew, bnEdit, bnDelete, bnView}) {
        b->setAutoDefault(false);
        b->setVisible(false);
        header->addWidget(b);
    }
    connect(bnNew, &QPushButton::clicked, this, [this] { bnNewClick(); });
    connect(bnEdit, &QPushButton::clicked, this, [this] { bnEditClick(); });
    connect(bnDelete, &QPushButton::clicked, this, [this] { bnDeleteClick(); });
    connect(bnView, &QPushButton::clicked, this, [this] { bnViewClick(); });
    header->addStretch(1);
    bnViewTable = new QToolButton(this);
    bnViewTable->setObjectName(QStringLiteral("bnViewTable"));
    bnViewTable->setIcon(icon({QStringLiteral("view-list-details")}, QStringLiteral("T")));
    bnViewGallery = new QToolButton(this);
    bnViewGallery->setObjectName(QStringLiteral("bnViewGallery"));
    bnViewGallery->setIcon(icon({QStringLiteral("view-list-icons"), QStringLiteral("view-grid")}, QStringLiteral("G")));
    for (QToolButton* b : {bnViewTable, bnViewGallery}) {
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setVisible(false);
        header->addWidget(b);
    }
    connect(bnViewTable, &QToolButton::clicked, this, [this] { showDocView(0); });
    connect(bnViewGallery, &QToolButton::clicked, this, [this] { showDocView(1); });
    tbItemSize = new QSlider(Qt::Horizontal, this);
    tbItemSize->setObjectName(QStringLiteral("tbItemSize"));
    tbItemSize->setRange(1, 7);
    tbItemSize->setValue(3);
    tbItemSize->setMaximumWidth(120);
    tbItemSize->setVisible(false);
    // Connected only after setRange and setValue: applyItemSize works on dxGalleryControl, which
    // is created further down.
    connect(tbItemSize, &QSlider::valueChanged, this, [this](int v) { applyItemSize(v); });
    header->addWidget(tbItemSize);
    bnDocGroup = new QCheckBox(GetUIString(LocRes::sGalleryGroupType), this);
    bnDocGroup->setObjectName(QStringLiteral("bnDocGroup"));
    bnDocGroup->setVisible(false);
    connect(bnDocGroup, &QCheckBox::toggled, this, [this] { bnDocGroupClick(); });
    header->addWidget(bnDocGroup);
    layout->addLayout(header);

    auto* top = new QHBoxLayout;
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setClearButtonEnabled(true);
    edFind->setPlaceholderText(GetUIString(LocRes::sFindInfoPanelText));
    top->addWidget(edFind, 1);
    cbOnlyPers = new QCheckBox(this);
    cbOnlyPers->setObjectName(QStringLiteral("cbOnlyPers"));
    cbOnlyPers->setText(GetUIString(LocRes::sOnlyPersPhoto));
    cbOnlyPers->setVisible(false);
    top->addWidget(cbOnlyPers);
    cbCheckAge = new QCheckBox(this);
    cbCheckAge->setObjectName(QStringLiteral("cbCheckAge"));
    cbCheckAge->setText(GetUIString(LocRes::sCheckAgeParentChild));
    cbCheckAge->setVisible(false);
    top->addWidget(cbCheckAge);
    layout->addLayout(top);

    auto* splitter = new QSplitter(this);
    tlAlbum = new QTreeWidget(splitter);
    tlAlbum->setObjectName(QStringLiteral("tlAlbum"));
    tlAlbum->setHeaderHidden(true);
    tlAlbum->setVisible(false);
    // A null current item leaves the album scope as it was.
    connect(tlAlbum, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            selectAlbum(item->data(0, Qt::UserRole).toInt());
    });
    pcList = new QStackedWidget(splitter);
    auto* table = new PickTable(pcList);
    table->onEnter = [this] { done(QDialog::Accepted); };
    grdList = table;
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->setSortingEnabled(true);
    grdList->setRootIsDecorated(false);
    grdList->setUniformRowHeights(true);
    grdList->setAllColumnsShowFocus(true);
    grdList->header()->setStretchLastSection(true);
    grdList->setWordWrap(false);
    pcList->addWidget(grdList);
    dxGalleryControl = new ui::IconGallery(pcList);
    dxGalleryControl->setObjectName(QStringLiteral("dxGalleryControl"));
    dxGalleryControl->view()->setDragEnabled(false);
    pcList->addWidget(dxGalleryControl);
    lblEmpty = new QLabel(pcList);
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setTextFormat(Qt::PlainText);
    pcList->addWidget(lblEmpty);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    // In a list edited in place a double-click opens the cell's editor, and a group row stands for
    // no record, so neither confirms the pick.
    connect(grdList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!(kind_ && kind_->inPlace) && !SearchGroupModel::isGroup(index))
            done(QDialog::Accepted);
    });
    connect(dxGalleryControl, &ui::IconGallery::itemDoubleClicked, this, [this] { done(QDialog::Accepted); });
    connect(dxGalleryControl->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { galleryToTable(); });
    // The find box and the album filter change the list in many steps; the
    // gallery follows once they are done.
    galleryTimer_ = new QTimer(this);
    galleryTimer_->setSingleShot(true);
    // A zero interval fires on the next pass of the event loop, so several model signals from one
    // action end in a single fill. Code that needs the gallery up to date at once tests isActive
    // and calls fillGallery, which stops the timer.
    galleryTimer_->setInterval(0);
    connect(galleryTimer_, &QTimer::timeout, this, [this] { fillGallery(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    bnOk = new QPushButton(GetUIString(LocRes::sSelect), this);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    bnCancel = new QPushButton(GetUIString(LocRes::sCancel), this);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    buttons->addWidget(bnOk);
    buttons->addWidget(bnCancel);
    layout->addLayout(buttons);
    connect(bnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(bnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    // Filtering a long list on every key would lag; it waits for a pause.
    findTimer_ = new QTimer(this);
    findTimer_->setSingleShot(true);
    findTimer_->setInterval(200);
    connect(findTimer_, &QTimer::timeout, this, [this] { setFilterText(edFind->text()); });
    // Each key restarts the 200 ms. textEdited is not sent for setText, so the setText in
    // setFilterText does not start the timer again.
    connect(edFind, &QLineEdit::textEdited, findTimer_, qOverload<>(&QTimer::start));
    // This box is an input of the kind's query, so the rows have to be read again. The age box
    // only changes the filter and needs no reading.
    connect(cbOnlyPers, &QCheckBox::toggled, this, [this] { reload(); });
    connect(cbCheckAge, &QCheckBox::toggled, this, [this](bool on) { cbCheckAgeClick(on); });
    applyMainFont(this);
}

TfmSearch::~TfmSearch() = default;

// Gives each editable column of an in-place kind a delegate made from the column's editor item.
// For kinds not edited in place it only removes what the kind before left behind. The delegates
// are deleted before cellEditors_, the object their items were created with.
void TfmSearch::setCellEditors()
{
    // The editors of the kind shown before go with their delegates.
    for (int c = 0; c < grdList->header()->count(); ++c)
        grdList->setItemDelegateForColumn(c, nullptr);
    // The list holds QPointers: a delegate that has already gone reads as null, and deleting null
    // does nothing. The exchange leaves cellDelegates_ empty for the new kind.
    for (const QPointer<QAbstractItemDelegate>& d : std::exchange(cellDelegates_, {}))
        delete d.data();
    delete cellEditors_;
    cellEditors_ = new QObject(this);
    bool pictures = false;
    for (int c = 0; kind_ && kind_->inPlace && c < static_cast<int>(kind_->columns.size()); ++c) {
        const SearchColumn& column = kind_->columns[c];
        // A column needs both an editor of its own and its field among the editable ones;
        // otherwise it gets no delegate here.
        if (!column.editor || !kind_->editableFields.contains(column.field))
            continue;
        ui::RepositoryItem* item = column.editor(cellEditors_);
        if (!item)
            continue;
        auto* delegate = new ui::RepositoryDelegate(item, grdList);
        cellDelegates_.append(delegate);
        grdList->setItemDelegateForColumn(c, delegate);
        pictures = pictures || qobject_cast<PictureCellItem*>(item);
    }
    // Thumbnails of pictures kept in the cells need taller rows.
    grdList->setIconSize(pictures ? QSize(kThumb, kThumb) : QSize());
}

// Sets the dialog up for one kind and loads its rows. The order counts: the filter state is reset
// before rows are filtered, the models exist before the person filter and the document view use
// them, and the saved column layout is restored after reload, because reload sizes the columns
// itself. An unknown kind throws before the widgets are touched.
void TfmSearch::PrepareKind(int kind, int currentID, const TPersParam& param, bool multiSelect)
{
    kind_ = searchKind(kind);
    if (!kind_)
        throw Error(QStringLiteral("The pick dialog has no list of records of kind %1").arg(kind));
    param_ = param;
    multiSelect_ = multiSelect && kind_->multiSelectAllowed;
    setWindowTitle(kind_->caption(param_));
    grdList->setObjectName(kind_->listName);
    grdList->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // In the gallery's mode a plain click toggles an item, whereas the table needs Ctrl or Shift
    // to select a further row.
    dxGalleryControl->view()->setSelectionMode(multiSelect_ ? QAbstractItemView::MultiSelection
                                                            : QAbstractItemView::SingleSelection);
    const bool documents = kind == SearchKindId::Document;
    bnDocGroup->setVisible(false);
    cbOnlyPers->setVisible(documents && param_.ID1 >= 1);
    cbCheckAge->setVisible(false);
    tlAlbum->setVisible(documents);
    bnViewTable->setVisible(documents);
    bnViewGallery->setVisible(documents);
    tbItemSize->setVisible(false);
    // What an earlier call filtered by must not reach the new rows. With albumScopeSet_ false no
    // album restricts the list until selectAlbum runs.
    ageActive_ = false;
    personFilter_ = {};
    albumScope_.clear();
    albumScopeSet_ = false;

    // Commands whose routine is missing (or still a placeholder) stay hidden.
    const int b = kind_->buttons;
    const bool editorKind = static_cast<bool>(kind_->editor) && kind_->hasEditor();
    // An in-place kind appends a row and documents are picked from disk, so for these two New
    // needs no editor routine.
    bnNew->setVisible((b & SearchKind::kNew) && (kind_->inPlace || documents || editorKind));
    bnEdit->setVisible((b & SearchKind::kEdit) && (documents ? static_cast<bool>(editorServices().showDoc) : editorKind));
    // Without a delete routine of its own a kind can still delete through deleteReferenceRow, so a
    // table name is enough here.
    bnDelete->setVisible((b & SearchKind::kDelete) && kind_->hasDelete()
                         && (static_cast<bool>(kind_->deleteRoutine) || !kind_->table.isEmpty()));
    bnView->setVisible(b & SearchKind::kView);

    // Taken down from the view's side inwards, as groups_ reads proxy_ and proxy_ reads model_.
    // The pointers are cleared because a kind without a list returns before new ones are made, and
    // the other methods test them for null.
    delete groups_;
    delete proxy_;
    delete model_;
    groups_ = nullptr;
    proxy_ = nullptr;
    model_ = nullptr;
    // No model is made on this path: chosen then returns an empty result and validateOk lets OK
    // through without a row.
    if (kind_->noList) {
        pcList->setCurrentWidget(lblEmpty);
        edFind->setVisible(false);
        return;
    }
    edFind->setVisible(true);
    createListModel(documents);
    attachListView(documents);

    // Has to come before reload, since rowPasses consults personFilter_ as the proxy tests the
    // person rows.
    if (kind == SearchKindId::Person)
        preparePersonFilter();
    if (documents)
        restoreDocumentView();
    else
        pcList->setCurrentWidget(grdList);
    // For documents loadAlbums has already set the album scope, so the rows read here are filtered
    // by it from the start.
    reload();
    // The list's columns as the user left them.
    ui::restoreGridLayout(grdList->header(), columnFields(), layoutKey());
    // selectKey also answers -1 when the record is loaded but filtered out; the first shown row
    // becomes current in that case too.
    if (kind_->positionOnCurrent && currentID > 0 && selectKey(currentID) >= 0)
        return;
    selectFirstRow();
}

// The list's model over the kind's rows, with the cell editors and, for documents, the thumbnails.
void TfmSearch::createListModel(bool documents)
{
    model_ = new SearchListModel(*kind_, this);
    setCellEditors();
    if (kind_->inPlace) {
        model_->setEditable(&dmMain->ADOConnection);
        grdList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    } else {
        grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    if (documents) {
        // Yields the picture for one document key, with a database read and a decoding on each
        // call. The image is fitted into 240 x 240 with its proportions kept: 480 x 320 becomes
        // 240 x 160, and a smaller 120 x 60 is enlarged to 240 x 120. Bytes that do not decode
        // give a null pixmap.
        model_->setDecoration([](const QVariant& key) {
            QPixmap pm;
            const QByteArray bytes = dmMain->ADOConnection
                                         .scalar(QStringLiteral("SELECT IMAGE_FOTO FROM DOC WHERE DOC_ID = ?"), {{{}, key}})
                                         .toByteArray();
            const QImage img = image::decode(bytes);
            if (!img.isNull())
                pm = QPixmap::fromImage(img.scaled(240, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            return pm;
        });
        grdList->setIconSize(QSize(kThumb, kThumb));
    }
}

// The filter over the model and the view that shows it: flat, or a tree by parent or by group.
void TfmSearch::attachListView(bool documents)
{
    proxy_ = new SearchFilterProxy(this);
    proxy_->setSourceModel(model_);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the find box search all columns; one column that contains the text is enough
    // for the row to pass.
    proxy_->setFilterKeyColumn(-1);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setSortLocaleAware(true);
    proxy_->rowFilter = [this](int row) { return rowPasses(row); };
    // The parent field wins when a kind has a group text as well. Both callbacks receive proxy
    // rows and go back to the source row before they read a value, because the two numberings
    // differ as soon as the list is filtered or sorted. A null parent is passed on as -1.
    if (!kind_->parentField.isEmpty()) {
        SearchGroupModel::Tree tree;
        auto sourceRow = [this](int row) { return proxy_->mapToSource(proxy_->index(row, 0)).row(); };
        tree.keyOf = [this, sourceRow](int row) { return model_->value(sourceRow(row), kind_->keyField).toLongLong(); };
        tree.parentKeyOf = [this, sourceRow](int row) {
            const QVariant p = model_->value(sourceRow(row), kind_->parentField);
            return p.isNull() ? qint64(-1) : p.toLongLong();
        };
        groups_ = new SearchGroupModel(proxy_, std::move(tree), this);
        grdList->setModel(groups_);
        grdList->setRootIsDecorated(true);
        // A reset collapses the tree, so it is expanded again after each one. Connecting after
        // setModel matters: the view's own handling of the reset is connected earlier and
        // therefore runs before expandAll.
        connect(groups_, &QAbstractItemModel::modelReset, grdList, &QTreeView::expandAll);
    } else if (kind_->groupText) {
        // Grouped lists: a tree with one parent row per group.
        groups_ = new SearchGroupModel(
            proxy_,
            [this](int row) {
                const int source = proxy_->mapToSource(proxy_->index(row, 0)).row();
                return kind_->groupText([&](const QString& f) { return model_->value(source, f); });
            },
            this);
        grdList->setModel(groups_);
        grdList->setRootIsDecorated(true);
        connect(groups_, &QAbstractItemModel::modelReset, grdList, &QTreeView::expandAll);
    } else {
        grdList->setModel(proxy_);
        grdList->setRootIsDecorated(false);
    }
    connectSelection();
    if (documents) {
        dxGalleryControl->setLoader(docThumbnailLoader(&dmMain->ADOConnection));
        // The gallery shows the proxy's rows in the proxy's order, so sorting (layoutChanged) must
        // refill it just as filtering and loading do. These connections end with the proxy, which
        // is new on every PrepareKind.
        connect(proxy_, &QAbstractItemModel::modelReset, galleryTimer_, qOverload<>(&QTimer::start));
        connect(proxy_, &QAbstractItemModel::layoutChanged, galleryTimer_, qOverload<>(&QTimer::start));
        connect(proxy_, &QAbstractItemModel::rowsInserted, galleryTimer_, qOverload<>(&QTimer::start));
        connect(proxy_, &QAbstractItemModel::rowsRemoved, galleryTimer_, qOverload<>(&QTimer::start));
    } else {
        dxGalleryControl->clearGroups();
    }
    // Column -1 puts the proxy back into the source order, which is the order the kind's rows were
    // read in. It holds until a column is sorted.
    grdList->header()->setSortIndicator(-1, Qt::AscendingOrder);
}

// Sets up the exclusions, the window title and, for a parent's role, the age check. The saved
// CheckAge takes effect only when birthYears has a value; without it the box may be checked and
// still no row is tested by age.
void TfmSearch::preparePersonFilter()
{
    personFilter_ = buildPersonFilter(dmMain->ADOConnection, param_,
                                      {mainState().FatherAgeMin, mainState().FatherAgeMax, mainState().MotherAgeMin,
                                       mainState().MotherAgeMax});
    setWindowTitle(personFilter_.caption);
    if (parentRole(param_.Role)) {
        cbCheckAge->setVisible(true);
        Registry reg;
        bool check = false;
        if (reg.openKey(QString::fromLatin1(kRegistryKey), false))
            check = reg.readBool(QStringLiteral("CheckAge"), false);
        // ageActive_ is set directly below, so the toggled signal would only cost another filter
        // pass.
        const QSignalBlocker block(cbCheckAge);
        cbCheckAge->setChecked(check);
        ageActive_ = check && personFilter_.birthYears.has_value();
    }
    lblEmpty->setText(QLatin1Char('<') + GetUIString(LocRes::sListPersonEmpty) + QLatin1Char('>'));
}

// The documents' view, item size and grouping as the user left them.
void TfmSearch::restoreDocumentView()
{
    int view = 1;
    int size = 3;
    bool grouped = false;
    Registry reg;
    if (reg.openKey(QString::fromLatin1(kRegistryKey), false)) {
        // In the settings 1 stands for the table, which is view 0 here, and other numbers, the
        // default 2 among them, for the gallery, view 1. storeSettings writes the reverse.
        view = reg.readInteger(QStringLiteral("DocTypeView"), 2) == 1 ? 0 : 1;
        size = std::clamp(reg.readInteger(QStringLiteral("ItemSize"), 3), 1, 7);
        grouped = reg.readBool(QStringLiteral("DocGroup"), false);
    }
    {
        // bnDocGroupClick need not run for this: fillGallery reads the box when reload fills the
        // gallery.
        const QSignalBlocker block(bnDocGroup);
        bnDocGroup->setChecked(grouped);
    }
    // setValue signals only when the value changes. A saved size of 3 equals the slider's first
    // value and would leave the gallery unsized, hence the direct call after it.
    tbItemSize->setValue(size);
    applyItemSize(size);
    showDocView(view);
    loadAlbums();
}

// Fields in the order of the kind's columns, so a field's position is its column number in the
// list. The saved layout is matched against this order.
QStringList TfmSearch::columnFields() const
{
    QStringList fields;
    if (kind_)
        for (const SearchColumn& c : kind_->columns)
            fields << c.field;
    return fields;
}

QString TfmSearch::layoutKey() const
{
    return QString::fromLatin1(kRegistryKey) + QLatin1Char('\\') + (kind_ ? kind_->listName : QString());
}

// Turns an index of grdList into one of proxy_; without groups_ the two are the same. An invalid
// result is normal for a group row, so callers must test for it, and they still have to go through
// mapToSource before they read model_.
QModelIndex TfmSearch::toFlat(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid())
        return {};
    return groups_ ? groups_->toFlat(viewIndex) : viewIndex;
}

// The way back from proxy_ to grdList. The view accepts only indexes of the model it shows, so a
// proxy index must pass through here before it is selected, scrolled to or edited.
QModelIndex TfmSearch::toView(const QModelIndex& flatIndex) const
{
    if (!flatIndex.isValid())
        return {};
    return groups_ ? groups_->fromFlat(flatIndex) : flatIndex;
}

// Starts from the proxy's first row, so the choice falls on a record and not on a group header. An
// empty list is left as it is.
void TfmSearch::selectFirstRow()
{
    if (proxy_ && proxy_->rowCount() > 0)
        grdList->setCurrentIndex(toView(proxy_->index(0, 0)));
}

// Decides on a source row for the proxy. A person drops out when excluded, or when the age check
// is active and Y1 fails it; a document drops out when its album is outside the scope. While the
// list is narrowed to one person's documents the album scope is ignored.
bool TfmSearch::rowPasses(int row) const
{
    if (!kind_ || !model_)
        return true;
    if (kind_->kind == SearchKindId::Person) {
        if (!personFilter_.excluded.isEmpty()
            && personFilter_.excluded.contains(model_->value(row, QStringLiteral("PERS_ID")).toInt()))
            return false;
        if (ageActive_ && !personFilter_.yearPasses(model_->value(row, QStringLiteral("Y1"))))
            return false;
    }
    // albumScopeSet_ tells "no album chosen yet", where everything passes, from a scope that was
    // set. A scope that is set but empty lets no document through.
    if (kind_->kind == SearchKindId::Document && albumScopeSet_ && !(param_.ID1 >= 1 && cbOnlyPers->isChecked())) {
        if (!albumScope_.contains(model_->value(row, QStringLiteral("ALBUM_ID")).toInt()))
            return false;
    }
    return true;
}

// The rows stay loaded and only the filter runs again.
void TfmSearch::cbCheckAgeClick(bool checked)
{
    ageActive_ = checked && personFilter_.birthYears.has_value();
    if (proxy_)
        proxy_->refilter();
}

// Works in two passes: first an item for each album, then the links, because a child may be read
// before its parent. The links are kept in a list since the hash would lose the query's order. An
// album whose parent is not in the table finds no item for it and goes to the top.
void TfmSearch::loadAlbums()
{
    tlAlbum->clear();
    QHash<int, QTreeWidgetItem*> items;
    QList<std::pair<int, int>> links;
    // SORT_NO IS NULL is 0 for numbered albums and 1 for the others, so those without a number
    // come last, by their id.
    db::Statement st(dmMain->ADOConnection,
                     QStringLiteral("SELECT ALBUM_ID, PARENT_ID, ALBUM_NAME FROM ALBUM ORDER BY SORT_NO IS NULL, SORT_NO, ALBUM_ID"));
    while (st.step()) {
        auto* item = new QTreeWidgetItem(QStringList{st.value(2).toString()});
        item->setData(0, Qt::UserRole, st.value(0).toInt());
        items.insert(st.value(0).toInt(), item);
        links.append({st.value(0).toInt(), st.isNull(1) ? -1 : st.value(1).toInt()});
    }
    for (const auto& [id, parent] : links) {
        // Take album 1 with parent 2 and album 2 with parent 1. Album 1 goes under 2; for album 2
        // the walk up from 1 meets 2 itself, so 2 goes to the top and keeps 1 below it. Linked as
        // a ring, neither would hang in the tree. An album that is its own parent goes to the top
        // as well.
        QTreeWidgetItem* p = parent != id ? items.value(parent) : nullptr;
        // An album whose parent chain loops back to itself is shown at the top.
        for (QTreeWidgetItem* up = p; up; up = up->parent())
            if (up == items.value(id)) {
                p = nullptr;
                break;
            }
        if (p)
            p->addChild(items.value(id));
        else
            tlAlbum->addTopLevelItem(items.value(id));
    }
    tlAlbum->expandAll();
    if (tlAlbum->topLevelItemCount() > 0) {
        // The scope is set by the direct call below; with the signal let through selectAlbum could
        // run twice.
        const QSignalBlocker block(tlAlbum);
        tlAlbum->setCurrentItem(tlAlbum->topLevelItem(0));
        selectAlbum(tlAlbum->topLevelItem(0)->data(0, Qt::UserRole).toInt());
    }
}

// Sets the scope and filters the list by it. An id that is not in the tree leaves the scope set
// and empty, which rowPasses takes as no match.
void TfmSearch::selectAlbum(int albumId)
{
    // The album and every album below it, from the loaded tree.
    albumScope_.clear();
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
        albumScope_.insert(item->data(0, Qt::UserRole).toInt());
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i));
    };
    QTreeWidgetItemIterator it(tlAlbum);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == albumId) {
            collect(*it);
            // When code chooses the album the tree has to follow. The signal is blocked because it
            // would enter this method again.
            if (tlAlbum->currentItem() != *it) {
                const QSignalBlocker block(tlAlbum);
                tlAlbum->setCurrentItem(*it);
            }
            break;
        }
    albumScopeSet_ = true;
    if (proxy_) {
        proxy_->refilter();
        // The filter may have removed the current row, and OK, Edit and Delete all work from a
        // current one.
        if (!grdList->currentIndex().isValid())
            selectFirstRow();
        // The filter's signals have started the timer. Filling now means the gallery already
        // matches the album when this method returns.
        if (galleryTimer_->isActive())
            fillGallery();
    }
}

// View 0 is the table, another number the gallery. Entering the gallery copies the table's
// selection to it; the way back needs no copy, because galleryToTable has kept the table in step.
void TfmSearch::showDocView(int view)
{
    pcList->setCurrentWidget(view == 0 ? static_cast<QWidget*>(grdList) : dxGalleryControl);
    bnViewTable->setChecked(view == 0);
    bnViewGallery->setChecked(view != 0);
    const bool documents = kind_ && kind_->kind == SearchKindId::Document;
    tbItemSize->setVisible(view != 0 && documents);
    // A person's own pick has its own narrowing instead of the grouping.
    bnDocGroup->setVisible(view != 0 && documents && param_.ID1 < 1);
    if (view != 0)
        tableToGallery();
}

void TfmSearch::bnDocGroupClick()
{
    dxGalleryControl->setGrouped(bnDocGroup->isChecked());
    tableToGallery();
}

// Rebuilds the gallery from the rows that pass the filter, in their current order. Stopping the
// timer first drops a pending request that this call already answers. For kinds other than
// documents the gallery is just emptied.
void TfmSearch::fillGallery()
{
    galleryTimer_->stop();
    if (!kind_ || kind_->kind != SearchKindId::Document || !model_ || !proxy_) {
        dxGalleryControl->clearGroups();
        return;
    }
    std::vector<ui::IconGallery::Item> items;
    items.reserve(static_cast<size_t>(proxy_->rowCount()));
    for (int r = 0; r < proxy_->rowCount(); ++r) {
        const int row = proxy_->mapToSource(proxy_->index(r, 0)).row();
        auto field = [&](const char* name) { return model_->value(row, QLatin1String(name)); };
        ui::IconGallery::Item item;
        item.tag = field("DOC_ID").toInt();
        item.caption = field("DOC_NAME").toString();
        item.icon = datasets::fileTypeIcon(field("FILE_EXT").toString());
        item.load = true;
        item.groupKey = field("DOC_TYPE_ID").toInt();
        item.groupCaption = field("DOC_TYPE_NAME").toString();
        items.push_back(std::move(item));
    }
    {
        // Replacing the items can change the gallery's selection, and without the flag
        // galleryToTable would answer by clearing the table's. The block must end before
        // tableToGallery, which returns at once while syncing_ is true and could not put the
        // selection back.
        const QScopedValueRollback guard(syncing_, true);
        dxGalleryControl->setItems(std::move(items), bnDocGroup->isChecked());
    }
    tableToGallery();
}

// Each setModel gives the table a new selection model, so this runs after it on every PrepareKind.
// The gallery's connection is made once, in the constructor.
void TfmSearch::connectSelection()
{
    connect(grdList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { tableToGallery(); });
    connect(grdList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { tableToGallery(); });
}

// Copies the gallery's choice to the table, only while the gallery is the shown view. selectKey
// moves the current row each time, so the gallery's current item is added last: with 5, 8 and 9
// checked and 8 current the order is 5, 9, 8, and 8 ends as the current row.
void TfmSearch::galleryToTable()
{
    if (syncing_ || !model_ || docView() != 1)
        return;
    const QScopedValueRollback guard(syncing_, true);
    const QList<int> tags = dxGalleryControl->checkedTags();
    const int current = dxGalleryControl->checkedTag();
    grdList->selectionModel()->clearSelection();
    for (int tag : tags)
        if (tag != current)
            selectKey(tag, true);
    if (current > 0)
        selectKey(current, true);
}

void TfmSearch::tableToGallery()
{
    if (syncing_ || !model_ || !kind_ || kind_->kind != SearchKindId::Document)
        return;
    const QScopedValueRollback guard(syncing_, true);
    QList<int> keys;
    for (const QModelIndex& index : grdList->selectionModel()->selectedRows()) {
        const QModelIndex flat = toFlat(index);
        if (flat.isValid())
            keys << model_->value(proxy_->mapToSource(flat).row(), kind_->keyField).toInt();
    }
    const int current = currentKey();
    // With nothing selected the current row counts as the choice, just as it does in chosen.
    if (keys.isEmpty() && current > 0)
        keys << current;
    dxGalleryControl->setCheckedTags(keys, current);
}

// Anything but the table counts as view 1, the page of lblEmpty included.
int TfmSearch::docView() const
{
    return pcList->currentWidget() == grdList ? 0 : 1;
}

void TfmSearch::applyItemSize(int position)
{
    // Small pictures carry their text beside them; the largest size shows
    // the thumbnails as stored.
    dxGalleryControl->setTextPosition(position <= 1 ? ui::IconGallery::TextRight : ui::IconGallery::TextBottom);
    // Position 1 gives 32 pixels and positions 2 to 6 give 80 to 240 in steps of 40, so the middle
    // value 3 is 120. Position 7 passes an invalid size, which stands for no fixed size.
    dxGalleryControl->setImageSize(position <= 1   ? QSize(32, 32)
                                   : position >= 7 ? QSize()
                                                   : QSize(40 * position, 40 * position));
}

// Reads the rows again, either as keys in order with the rows fetched by key, or with the kind's
// single query. A keepKey of 0 or less restores no selection.
void TfmSearch::reload(int keepKey)
{
    if (!kind_ || !model_)
        return;
    if (kind_->keysInOrder) {
        model_->loadKeys(dmMain->ADOConnection, kind_->keysInOrder(dmMain->ADOConnection, param_), kind_->rowsByKeySql);
    } else {
        db::Params params;
        const QString sql = kind_->sql(dmMain->ADOConnection, param_, cbOnlyPers->isChecked(), params);
        model_->load(dmMain->ADOConnection, sql, params);
    }
    if (groups_)
        grdList->expandAll();
    // The constructor creates grdList as a PickTable, so the cast holds.
    if (kind_->keysInOrder && !groups_) {
        // A list read by key is measured on the rows shown (one read).
        static_cast<PickTable*>(grdList)->sizeColumnsFromShownRows(360);
    } else {
        // Limits the measuring of a column to about 1000 rows, so a long list is not measured to
        // its end.
        grdList->header()->setResizeContentsPrecision(1000);
        for (int c = 0; c < model_->columnCount(); ++c)
            grdList->resizeColumnToContents(c);
    }
    for (int c = 0; c < model_->columnCount(); ++c)
        if (grdList->columnWidth(c) > 360)
            grdList->setColumnWidth(c, 360);
    // The row is selected before the gallery is filled, since fillGallery ends by copying the
    // table's selection. The direct fill also stops the timer that loading the rows may have
    // started.
    if (keepKey > 0)
        selectKey(keepKey);
    fillGallery();
}

void TfmSearch::setFilterText(const QString& text)
{
    // setText moves the cursor to the end, which would disturb someone typing in the middle, so
    // the box is written only when the text really differs.
    if (edFind->text() != text)
        edFind->setText(text);
    if (proxy_)
        proxy_->setFilterFixedString(text.trimmed());
    // The flat index is invalid when the filter removed the current row and also when a group
    // header is current, so in both cases a record becomes current again.
    if (proxy_ && !toFlat(grdList->currentIndex()).isValid())
        selectFirstRow();
    if (galleryTimer_->isActive())
        fillGallery();
}

int TfmSearch::visibleRowCount() const
{
    return proxy_ ? proxy_->rowCount() : 0;
}

// Keys in the proxy's order, which need not be the order on screen in a tree or grouped list.
// Without a proxy the count is 0 and model_ is not touched.
QList<int> TfmSearch::shownKeys() const
{
    QList<int> keys;
    for (int r = 0; r < visibleRowCount(); ++r)
        keys << model_->value(proxy_->mapToSource(proxy_->index(r, 0)).row(), kind_->keyField).toInt();
    return keys;
}

// Makes the record with this key current and returns its proxy row. The answer is -1, with the
// selection unchanged, when the key is not loaded or its row is filtered out. addToSelection has
// an effect only in a multiple pick.
int TfmSearch::selectKey(int key, bool addToSelection)
{
    if (!model_)
        return -1;
    const int sourceRow = model_->rowOfKey(key);
    if (sourceRow < 0)
        return -1;
    const QModelIndex flat = proxy_->mapFromSource(model_->index(sourceRow, 0));
    const QModelIndex index = toView(flat);
    if (!index.isValid())
        return -1;
    // Rows extends the selection to the whole row. selectedRows, on which chosen and
    // tableToGallery rely, reports only rows selected in every column.
    const auto flags =
        (addToSelection && multiSelect_ ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect)
        | QItemSelectionModel::Rows;
    grdList->selectionModel()->setCurrentIndex(index, flags);
    grdList->scrollTo(index);
    return flat.row();
}

// Gives -1 without a current record, also on a group row. A new row has a null key that reads as
// 0, so callers must test for above 0.
int TfmSearch::currentKey() const
{
    const QModelIndex index = toFlat(grdList->currentIndex());
    if (!index.isValid() || !model_)
        return -1;
    return model_->value(proxy_->mapToSource(index).row(), kind_->keyField).toInt();
}

// A multiple pick takes the selected rows and falls back on the current row if they yield no
// record, for example when only a group header is selected. A single pick takes the current row
// alone. Rows with a key of 0 or less are passed over.
SearchResult TfmSearch::chosen() const
{
    SearchResult result;
    if (!model_)
        return result;
    auto add = [&](const QModelIndex& viewIndex) {
        const QModelIndex proxyIndex = toFlat(viewIndex);
        if (!proxyIndex.isValid())
            return; // a group row stands for no record
        const int row = proxy_->mapToSource(proxyIndex).row();
        const int key = model_->value(row, kind_->keyField).toInt();
        if (key <= 0 || result.contains(key))
            return;
        QString text;
        // Without a resultText a document picked in the gallery comes back with an empty text; in
        // the table view it carries its name.
        if (kind_->resultText)
            text = kind_->resultText([&](const QString& f) { return model_->value(row, f); });
        else if (!(kind_->kind == SearchKindId::Document && docView() == 1))
            text = model_->value(row, kind_->nameField).toString();
        result.insert(key, text);
    };
    if (multiSelect_) {
        for (const QModelIndex& index : grdList->selectionModel()->selectedRows())
            add(index);
        if (!result.isEmpty())
            return result;
    }
    if (grdList->currentIndex().isValid())
        add(grdList->currentIndex());
    return result;
}

// For a list edited in place post comes first: a row not yet posted has no key, and chosen would
// pass over it. When post fails the dialog stays open without a further message from here.
bool TfmSearch::validateOk()
{
    if (kind_ && kind_->noList)
        return true;
    if (kind_ && kind_->inPlace && model_ && !model_->post())
        return false;
    if (visibleRowCount() > 0 && !chosen().isEmpty())
        return true;
    ui::messageBox(kind_ ? kind_->warning() : QString(), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                   ui::Icon::Warning, ui::Button::None, this);
    return false;
}

void TfmSearch::storeSettings()
{
    if (!kind_)
        return;
    Registry reg;
    if (!reg.openKey(QString::fromLatin1(kRegistryKey), true))
        return;
    // A kind without a list has no columns whose layout could be kept.
    if (!kind_->noList)
        ui::saveGridLayout(grdList->header(), columnFields(), layoutKey());
    // Written only for the roles that show the box. For others it is hidden and stays unrelated to
    // the user's wish, so saving it could overwrite the setting.
    if (kind_->kind == SearchKindId::Person && parentRole(param_.Role))
        reg.writeBool(QStringLiteral("CheckAge"), cbCheckAge->isChecked());
    if (kind_->kind == SearchKindId::Document) {
        reg.writeInteger(QStringLiteral("DocTypeView"), docView() == 0 ? 1 : 2);
        reg.writeInteger(QStringLiteral("ItemSize"), tbItemSize->value());
        reg.writeBool(QStringLiteral("DocGroup"), bnDocGroup->isChecked());
    }
}

// OK, Cancel, Enter, a double-click and Esc all end here. A refused OK returns before the base
// class is called, which keeps the dialog open. Settings are stored on Cancel too, so column
// widths and the view survive a cancelled pick.
void TfmSearch::done(int result)
{
    if (result == QDialog::Accepted && !validateOk())
        return;
    storeSettings();
    QDialog::done(result);
}

// Takes one of three ways: an in-place kind gets an empty row whose cell is opened for editing,
// documents are added from files on disk, and other kinds go to their editor routine.
void TfmSearch::bnNewClick()
{
    if (!kind_ || kind_->noList || !model_)
        return;
    if (kind_->inPlace) {
        const int row = model_->appendNewRow();
        // Editing starts in the name column, or in column 0 if the kind's columns do not include
        // the name field.
        int nameColumn = 0;
        for (int c = 0; c < static_cast<int>(kind_->columns.size()); ++c)
            if (kind_->columns[c].field == kind_->nameField)
                nameColumn = c;
        const QModelIndex index = toView(proxy_->mapFromSource(model_->index(row, nameColumn)));
        grdList->setCurrentIndex(index);
        grdList->scrollTo(index);
        grdList->edit(index);
        return;
    }
    if (kind_->kind == SearchKindId::Document) {
        const QStringList files = ui::dialogs().openFileNames(this, GetUIString(LocRes::sSelectFromDisk), {},
                                                              QStringLiteral("Все файлы (*.*)|*.*"));
        if (files.isEmpty())
            return;
        // Without a current album the files go to album 1.
        const int album = tlAlbum->currentItem() ? tlAlbum->currentItem()->data(0, Qt::UserRole).toInt() : 1;
        QList<int> ids;
        try {
            // The wait scope lies inside the try block, so it has ended before the error box
            // appears.
            ui::WaitScope wait;
            ids = AddDocumentFiles(files, album);
        } catch (const std::exception& e) {
            ui::messageBox(QString::fromUtf8(e.what()), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                           ui::Icon::Error, ui::Button::None, this);
            return;
        }
        // The first added document becomes current; with none added, -1 leaves the choice alone.
        reload(ids.isEmpty() ? -1 : ids.first());
        return;
    }
    if (kind_->editor && kind_->hasEditor()) {
        // The first argument tells a new record (false) from an existing one (true, as in
        // bnEditClick). A false answer leaves the list as it is.
        int id = -1;
        if (kind_->editor(false, id))
            reload(id);
    }
}

void TfmSearch::bnEditClick()
{
    if (!kind_ || !model_ || visibleRowCount() == 0)
        return;
    int id = currentKey();
    // Covers a group row (-1) and a new row without a key yet (0), neither of which has a record
    // to edit.
    if (id <= 0)
        return;
    if (kind_->kind == SearchKindId::Document) {
        if (editorServices().showDoc && editorServices().showDoc(id))
            reload(id);
        return;
    }
    if (kind_->editor && kind_->hasEditor() && kind_->editor(true, id))
        reload(id);
}

// Deletes the current record only, even when several rows are selected. Nothing is reloaded if the
// user declines or the routine reports failure.
void TfmSearch::bnDeleteClick()
{
    if (!kind_ || !model_ || visibleRowCount() == 0)
        return;
    const QModelIndex current = toFlat(grdList->currentIndex());
    if (!current.isValid())
        return;
    const int sourceRow = proxy_->mapToSource(current).row();
    const QVariant keyValue = model_->value(sourceRow, kind_->keyField);
    if (keyValue.isNull()) {
        // A new row not yet posted: it simply goes.
        reload();
        return;
    }
    const int id = keyValue.toInt();
    const QString name = model_->value(sourceRow, kind_->nameField).toString();
    const QString question = kind_->confirmDelete ? text::Format(kind_->confirmDelete(), {name}) : name;
    if (ui::messageBox(question, GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                       ui::Button::No, this)
        != ui::Button::Yes)
        return;
    const bool deleted = kind_->deleteRoutine ? kind_->deleteRoutine(id) : deleteReferenceRow(*kind_, id, this);
    if (!deleted)
        return;
    // The row now at the deleted row's place becomes current.
    const int position = current.row();
    reload();
    if (visibleRowCount() > 0)
        grdList->setCurrentIndex(toView(proxy_->index(std::min(position, visibleRowCount() - 1), 0)));
    grdList->setFocus();
    // An open qryEventType still holds the deleted type, so it is read again; one that is closed
    // is left closed.
    if (kind_->kind == SearchKindId::EventType && dmMain && dmMain->qryEventType && dmMain->qryEventType->isActive())
        dmMain->qryEventType->reopen(QStringLiteral("EVEN_TYPE_ID"));
}

void TfmSearch::bnViewClick()
{
    if (!kind_ || kind_->kind != SearchKindId::Document || !model_ || visibleRowCount() == 0)
        return;
    const QModelIndex current = toFlat(grdList->currentIndex());
    if (!current.isValid())
        return;
    const QString path = model_->value(proxy_->mapToSource(current).row(), QStringLiteral("FILE_PATH")).toString();
    // Only a plain file inside the documents folder goes to the desktop, never a link.
    if (path.isEmpty() || checkInsideFolder(path, mainState().fProjectDocPath) != FileRefusal::None) {
        ui::messageBox(GetUIString(LocRes::sWarnFileNotExist), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Error, ui::Button::None, this);
        return;
    }
    openDocumentFile(path, this);
}

} // namespace kl
