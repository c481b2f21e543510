/*
 * Runs the editor window of one document: its fields, linked objects, citations and picture.
 * ShowDoc opens it and has PrepareNewDocument or LoadDocument fill the widgets; SaveDocument
 * writes them back in one transaction. In between, the links live in dxDocObj, which the grid
 * mirrors row for row, and removed stored links wait in dxDocObjDelete until a save. The filling_
 * flag is raised while code changes the widgets, so their signals do not count as user edits.
 * Picture display is handed to DocPictureSide, while marked frames are kept in the links in
 * picture pixels.
 */
#include "places_docs/documents/TfmDoc.h"
#include "places_docs/documents/DocPictureSide.h"

#include "common/ui/OpenDocument.h"
#include "common/MainState.h"
#include "common/dates/DateField.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "common/ui/TScaleImage.h"
#include "common/ui/TcxGridAutoColumnWidth.h"
#include "database/TdmMain.h"
#include "database/dates/SaveDateEdit.h"
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentRestore.h"
#include "database/documents/DocumentThumbnail.h"
#include "database/places/FindOrCreatePlace.h"
#include "database/relations/RelationSql.h"
#include "editors/EditorServices.h"
#include "editors/PlaceFieldController.h"
#include "editors/history/TfmHistory.h"
#include "editors/panels/CitationsPanel.h"
#include "editors/panels/FileLinesPanel.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TabStyle.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/WaitCursor.h"
#include "platform/text/Format.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QFontMetrics>
#include <QTabBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

namespace kl {

namespace {

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}

// One name per column of the objects grid, in column order. firstShow and storeSettings both pass
// this list, so a new column needs its name added at the same position.
const QStringList kObjectFields{QStringLiteral("IMAGE"), QStringLiteral("OBJ_NAME"), QStringLiteral("TYPE_ID")};
const QStringList kSourFields{QStringLiteral("SOUR_NAME"), QStringLiteral("PAGE"), QStringLiteral("SOUR_TEXT"),
                              QStringLiteral("QUAY")};

// A missing id becomes a null QVariant that still has the type int, so the query gets NULL. A
// plain 0 would be stored as if it were a key.
QVariant optId(const std::optional<int>& id)
{
    return id ? QVariant(*id) : QVariant(QMetaType::fromType<int>());
}

} // namespace

// pictureSide_ gets its reference to the window before the body below has created a single widget.
// The body then builds the ribbon, the pages and the picture pages, connects the signals and calls
// Localize at the end.
TfmDoc::TfmDoc(QWidget* parent)
    : RecordEditor(QStringLiteral("SOFTWARE\\KL\\fmDoc"), parent)
    , pictureSide_(std::make_unique<DocPictureSide>(*this))
{
    setObjectName(QStringLiteral("fmDoc"));
    setHelpContexts(1059, 1060);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildRibbon();
    outer->addWidget(rbDoc);

    lcDocumentSplitterItem1 = new QSplitter(Qt::Horizontal, this);
    lcDocumentSplitterItem1->setObjectName(QStringLiteral("lcDocumentSplitterItem1"));
    lcDocumentGroup2 = new QTabWidget(lcDocumentSplitterItem1);
    lcDocumentGroup2->setObjectName(QStringLiteral("lcDocumentGroup2"));
    // The order of these calls is relied on elsewhere: Localize captions tabs 0, 1 and 2 by number
    // and reads the form layout of tab 0, and kObjectsTab is the number of the second page.
    lcDocumentGroup2->addTab(buildBasicPage(), QString());
    lcDocumentGroup2->addTab(buildObjectsPage(), QString());
    sources = new CitationsPanel(CitationKind::Doc, lcDocumentGroup2);
    sources->setObjectName(QStringLiteral("lcDocumentGroup9"));
    lcDocumentGroup2->addTab(sources, QString());
    fileLines = new FileLinesPanel;
    fileLines->addAsTab(lcDocumentGroup2);
    // Loading citations can raise this signal too, so it is ignored while filling_ is set. The
    // document is marked as changed for any kind of citation, but the status text is refreshed
    // here only when the kind asks for it.
    connect(sources, &CitationsPanel::changed, this, [this] {
        if (filling_)
            return;
        markChanged();
        // Document citations announce every change in the status bar.
        if (sources->kind().changedStatus)
            showModified();
    });
    lcDocumentSplitterItem1->addWidget(lcDocumentGroup2);
    lcDocumentSplitterItem1->addWidget(buildPicturePages());
    lcDocumentSplitterItem1->setStretchFactor(0, 0);
    lcDocumentSplitterItem1->setStretchFactor(1, 1);
    // Moving the splitter changes the room for the picture. The front side is scaled again only in
    // fit mode, so a zoom the user chose survives, while the back side is centred either way.
    connect(lcDocumentSplitterItem1, &QSplitter::splitterMoved, this, [this] {
        if (fFit)
            FitPicture();
        centerBackPicture();
    });
    outer->addWidget(lcDocumentSplitterItem1, 1);
    imgSource->OnSelectChange = [this](bool, bool, bool, bool) { imgSourceSelectChange(); };
    // The header menus of the two grids carry the main window's column auto-width command.
    for (QTableWidget* grid : {grdDocObjects, sources->grdSour}) {
        grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
        // The grid is captured by value, since the loop variable is gone by the time the menu is
        // asked for. The service may be unset, and a menu it leaves empty is not opened.
        connect(grid->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [grid](const QPoint& pos) {
            if (!editorServices().extendGridHeaderMenu)
                return;
            QMenu menu(grid);
            editorServices().extendGridHeaderMenu(&menu, grid);
            if (!menu.isEmpty())
                menu.exec(grid->horizontalHeader()->mapToGlobal(pos));
        });
    }

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    bnIsModifed = new QLabel(status);
    bnIsModifed->setObjectName(QStringLiteral("bnIsModifed"));
    bnIsModifed->setTextFormat(Qt::PlainText);
    status->addWidget(bnIsModifed);
    outer->addWidget(status);

    // Connected after the pages were added, because adding the first tab already changes the
    // current one, and tabChange reads members that are filled in later.
    connect(lcDocumentGroup2, &QTabWidget::currentChanged, this, [this] { tabChange(); });
    dateField_ = new DateField(edDate, this);
    connect(dateField_, &DateField::modified, this, [this] { changed(); });
    places_ = new PlaceFieldController(this, [this] { changed(); });
    places_->attach(edPlace);
    connect(edDocName, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(edNotes, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    // A pick anywhere in the album tree (the row number alone would be ambiguous).
    connect(cbAlbum, &QComboBox::activated, this, [this] {
        // The album id comes from the item's data, and an item without data gives -1, which
        // SaveDocument refuses. The activated signal comes from user picks, so selectAlbum can set
        // the box without marking the document as changed.
        fAlbumId = cbAlbum->currentData().isValid() ? cbAlbum->currentData().toInt() : -1;
        changed();
    });
    resize(1060, 640);
    lcDocumentSplitterItem1->setSizes({480, 580});
    // Runs last because it puts text on widgets from all the build methods above, including the
    // picture buttons and the citations grid.
    Localize();
}

// Defined here, where DocPictureSide is a complete type: unique_ptr needs that to destroy it.
TfmDoc::~TfmDoc() = default;

void TfmDoc::buildRibbon()
{
    rbDoc = new ui::Ribbon(this);
    rbDoc->setObjectName(QStringLiteral("rbDoc"));
    rbDoc->applicationButton()->hide();
    rbDoc->addTab(QStringLiteral("rbDocTab"), QString());
    // The actions are made without text. Localize supplies captions and tooltips, so a new action
    // also needs an entry in its captions table or it stays blank.
    auto action = [this](const char* name, const QStringList& icons, const QString& mark) {
        auto* a = new QAction(icon(icons, mark), QString(), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    bnSaveClose = action("bnSaveClose", {QStringLiteral("document-save")}, QStringLiteral("S"));
    bnClose = action("bnClose", {QStringLiteral("window-close")}, QStringLiteral("X"));
    bnPrint = action("bnPrint", {QStringLiteral("document-print")}, QStringLiteral("P"));
    bnOpenDoc = action("bnOpenDoc", {QStringLiteral("document-open")}, QStringLiteral("O"));
    bnHistory = action("bnHistory", {QStringLiteral("document-open-recent"), QStringLiteral("appointment-new")},
                       QStringLiteral("H"));
    bnOpenBack = action("bnOpenBack", {QStringLiteral("insert-image"), QStringLiteral("image-x-generic")}, QStringLiteral("L"));
    bnClearBack = action("bnClearBack", {QStringLiteral("edit-delete")}, QStringLiteral("D"));
    bnImgCut = action("bnImgCut", {QStringLiteral("edit-cut")}, QStringLiteral("Ct"));
    bnImgCopy = action("bnImgCopy", {QStringLiteral("edit-copy")}, QStringLiteral("Cp"));
    bnImgPaste = action("bnImgPaste", {QStringLiteral("edit-paste")}, QStringLiteral("Ps"));
    bnImgSaveAs = action("bnImgSaveAs", {QStringLiteral("document-save-as")}, QStringLiteral("SA"));
    auto* actions = rbDoc->addGroup(QStringLiteral("rbDocTab"), QStringLiteral("rbDocGroupActions"), QString());
    for (QAction* a : {bnSaveClose, bnClose, bnPrint, bnOpenDoc})
        actions->addAction(a);
    rbDoc->addGroup(QStringLiteral("rbDocTab"), QStringLiteral("rbDocGroupService"), QString())->addAction(bnHistory);
    auto* back = rbDoc->addGroup(QStringLiteral("rbDocTab"), QStringLiteral("rbDocGroupBack"), QString());
    back->addAction(bnOpenBack);
    back->addAction(bnClearBack);

    connect(bnSaveClose, &QAction::triggered, this, [this] { accept(); });
    connect(bnClose, &QAction::triggered, this, [this] { reject(); });
    connect(bnPrint, &QAction::triggered, this, [this] { bnPrintClick(); });
    connect(bnOpenDoc, &QAction::triggered, this, [this] { bnOpenDocClick(); });
    connect(bnHistory, &QAction::triggered, this, [this] { bnHistoryClick(); });
    connect(bnOpenBack, &QAction::triggered, this, [this] {
        const QString path = ui::dialogs().openFileName(
            this, GetUIString(LocRes::sBackSide), QString(),
            QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.gif"));
        // An empty path means the file dialog was cancelled, and the back side then stays as it
        // is.
        if (!path.isEmpty())
            setBackSide(path);
    });
    connect(bnClearBack, &QAction::triggered, this, [this] { bnClearBackClick(); });
    // The document card prints from the report preview, when the program has one.
    bnPrint->setEnabled(static_cast<bool>(editorServices().showPreview));
}

QWidget* TfmDoc::buildBasicPage()
{
    auto* page = new QWidget(lcDocumentGroup2);
    page->setObjectName(QStringLiteral("lcDocumentGroup6"));
    auto* form = new QFormLayout(page);
    edFileName = new QLineEdit(page);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setReadOnly(true);
    edDocName = new QLineEdit(page);
    edDocName->setObjectName(QStringLiteral("edDocName"));
    edDocName->setMaxLength(255);
    edDate = new TcxDateEditM(page);
    edDate->setObjectName(QStringLiteral("edDate"));
    edPlace = new TcxPlaceEditM(page);
    edPlace->setObjectName(QStringLiteral("edPlace"));
    cbAlbum = new QComboBox(page);
    cbAlbum->setObjectName(QStringLiteral("cbAlbum"));
    cbAlbum->setMaxVisibleItems(25);
    // The combo box drops down a tree instead of a flat list, so nested albums can be picked. It
    // also means a row number identifies an album only together with its parent, which selectAlbum
    // has to allow for.
    tlAlbums = new QTreeView(cbAlbum);
    tlAlbums->setObjectName(QStringLiteral("tlAlbums"));
    tlAlbums->setHeaderHidden(true);
    tlAlbums->setMinimumHeight(300);
    cbAlbum->setView(tlAlbums);
    edNotes = new QPlainTextEdit(page);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    // The labels are created empty and Localize fills them by row number, so the order of this
    // list must match its labels array. The casts give the braced list one common element type,
    // which the loop needs.
    for (QWidget* field : {static_cast<QWidget*>(edFileName), static_cast<QWidget*>(edDocName),
                           static_cast<QWidget*>(edDate), static_cast<QWidget*>(edPlace), static_cast<QWidget*>(cbAlbum),
                           static_cast<QWidget*>(edNotes)})
        form->addRow(new QLabel(page), field);
    return page;
}

// Sets the texts of the window in the current language. It expects the widgets to exist and can be
// run again later, because it replaces texts rather than adding widgets.
void TfmDoc::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    setWindowTitle(s(LocRes::sDoc));
    rbDoc->setTabCaption(QStringLiteral("rbDocTab"), s(LocRes::sDoc));
    rbDoc->group(QStringLiteral("rbDocGroupActions"))->setCaption(s(LocRes::sActions));
    rbDoc->group(QStringLiteral("rbDocGroupService"))->setCaption(s(LocRes::sService));
    rbDoc->group(QStringLiteral("rbDocGroupBack"))->setCaption(s(LocRes::sBackSideOfFoto));
    const std::pair<QAction*, std::pair<LocRes, LocRes>> captions[] = {
        {bnSaveClose, {LocRes::sSaveAndClose, LocRes::sSaveAndCloseHint}},
        {bnClose, {LocRes::sClose, LocRes::sCloseNoSave}},
        {bnPrint, {LocRes::sPrint, LocRes::sPrintObjectInfo}},
        {bnOpenDoc, {LocRes::sOpen, LocRes::sOpen}},
        {bnHistory, {LocRes::sHistory, LocRes::sHistory}},
        {bnOpenBack, {LocRes::sLoad, LocRes::sLoad}},
        {bnClearBack, {LocRes::sDel, LocRes::sDel}},
        {bnImgCut, {LocRes::sCut, LocRes::sCut}},
        {bnImgCopy, {LocRes::sCopy, LocRes::sCopy}},
        {bnImgPaste, {LocRes::sPaste, LocRes::sPaste}},
        {bnImgSaveAs, {LocRes::sSaveAs, LocRes::sSaveAs}}};
    for (const auto& [a, texts] : captions) {
        a->setText(s(texts.first));
        // Menu captions may carry an ampersand that marks the shortcut letter. A tooltip would
        // show it as a character, so it is taken out.
        a->setToolTip(s(texts.second).remove(QLatin1Char('&')));
    }
    edDate->buttonAction()->setToolTip(s(LocRes::sSelectDate));
    auto* form = static_cast<QFormLayout*>(lcDocumentGroup2->widget(0)->layout());
    const LocRes labels[] = {LocRes::sFileName, LocRes::sEvenTypeName, LocRes::sDate,
                             LocRes::sPlace,    LocRes::sAlbum,        LocRes::sNote};
    // Six rows, one for each field of buildBasicPage. A field added there needs a label here and a
    // higher bound, or its label stays empty.
    for (int row = 0; row < 6; ++row)
        if (auto* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* l = qobject_cast<QLabel*>(item->widget()))
                l->setText(s(labels[row]));
    const QString pages[3] = {s(LocRes::sBasicData), s(LocRes::sRelatObj), s(LocRes::sLinksSours)};
    const QIcon pageIcons[3] = {icon({QStringLiteral("document-properties")}, QStringLiteral("D")),
                                icon({QStringLiteral("system-users")}, QStringLiteral("O")),
                                icon({QStringLiteral("accessories-dictionary"), QStringLiteral("text-x-generic")},
                                     QStringLiteral("S"))};
    for (int i = 0; i < 3; ++i) {
        ui::setStyledTab(lcDocumentGroup2->tabBar(), i, pages[i], pageIcons[i], mainState().TabStyle);
        lcDocumentGroup2->setTabToolTip(i, pages[i]);
    }
    fileLines->Localize();
    // The page is looked up instead of assuming tab 3, because FileLinesPanel inserts itself
    // through addAsTab.
    const int linesPage = lcDocumentGroup2->indexOf(fileLines);
    ui::setStyledTab(lcDocumentGroup2->tabBar(), linesPage, FileLinesPanel::caption(),
                     icon({QStringLiteral("text-x-script"), QStringLiteral("text-x-generic")}, QStringLiteral("G")), mainState().TabStyle);
    lcDocumentGroup2->setTabToolTip(linesPage, FileLinesPanel::caption());
    lcDocumentGroup8->setTabText(0, s(LocRes::sFrontSide));
    lcDocumentGroup8->setTabText(1, s(LocRes::sBackSide));
    bnStretch->setToolTip(s(LocRes::sProportionalStretch));
    bnStretchBack->setToolTip(s(LocRes::sProportionalStretch));
    bnNormal->setToolTip(s(LocRes::sActualSize));
    bnNormalBack->setToolTip(s(LocRes::sActualSize));
    bnAddObj->setToolTip(s(LocRes::sLinkObjDoc));
    bnDelObj->setToolTip(s(LocRes::sUnlinkObjDoc));
    bnSelObj->setToolTip(s(LocRes::sSelectObjInPhoto));
    bnTypePers->setText(s(LocRes::sPerson));
    bnTypeFam->setText(s(LocRes::sFamily));
    bnTypeEven->setText(s(LocRes::sPersEvent));
    bnTypeText->setText(s(LocRes::sTextComment));
    bnAB->setText(s(LocRes::sAspectAB));
    bnAA->setText(s(LocRes::sAspectAA));
    bn34->setText(s(LocRes::sAspect34));
    bn43->setText(s(LocRes::sAspect43));
    grdDocObjects->setHorizontalHeaderLabels({s(LocRes::sImage), s(LocRes::sNameObject), s(LocRes::sTypeObj)});
    sources->Localize();
    // Rebuilds the rows because the object type in the third column is translated text.
    // fitCaptions comes after it, since it measures both the new headers and these values.
    refreshLinks();
    fitCaptions();
    showModified();
}

void TfmDoc::fitCaptions()
{
    // Longer captions of other languages must not be cut: the picture and type
    // columns are at least as wide as their captions and values, and the left
    // pane shows all of its tabs.
    const QFontMetrics fm(grdDocObjects->horizontalHeader()->font());
    // The column gets the largest of its present width, 70 and the caption plus 20 pixels. A
    // caption 40 wide asks for 60 and ends at 70; one 90 wide gives 110. A wider column set by the
    // user is kept.
    const int pictureWidth = fm.horizontalAdvance(grdDocObjects->horizontalHeaderItem(0)->text()) + 20;
    grdDocObjects->setColumnWidth(0, std::max(grdDocObjects->columnWidth(0), std::max(70, pictureWidth)));
    // Starts from the header width and grows to the widest type text in the rows, with 12 pixels
    // of padding. As with the picture column, the result can widen the column but not narrow it.
    int typeWidth = fm.horizontalAdvance(grdDocObjects->horizontalHeaderItem(2)->text()) + 20;
    for (int r = 0; r < grdDocObjects->rowCount(); ++r)
        if (const QTableWidgetItem* item = grdDocObjects->item(r, 2))
            typeWidth = std::max(typeWidth, grdDocObjects->fontMetrics().horizontalAdvance(item->text()) + 12);
    grdDocObjects->setColumnWidth(2, std::max(grdDocObjects->columnWidth(2), typeWidth));
    const int tabsWidth = lcDocumentGroup2->tabBar()->sizeHint().width() + 8;
    lcDocumentGroup2->setMinimumWidth(tabsWidth);
    const QList<int> sizes = lcDocumentSplitterItem1->sizes();
    // Widens the left pane at the cost of the picture. With sizes 480 and 580 and tabs needing
    // 520, the panes become 520 and 540; the picture side is asked for no less than 100.
    if (sizes.size() == 2 && sizes[0] < tabsWidth)
        lcDocumentSplitterItem1->setSizes({tabsWidth, std::max(100, sizes[0] + sizes[1] - tabsWidth)});
}

// Common end of user edits in the fields and links. While filling_ is set it does nothing, which
// lets the loading code use the same setters and signals without marking the document.
void TfmDoc::changed()
{
    if (filling_)
        return;
    markChanged();
    showModified();
}

void TfmDoc::showModified()
{
    // Both flags are needed. A new document is modified from the start so that it can be saved,
    // but the status text stays empty until the user has edited something.
    const bool on = fModified && fUserEdited;
    bnIsModifed->setText(on ? GetUIString(LocRes::sChanged) : QString());
    bnIsModifed->setToolTip(bnIsModifed->text());
}

// Reads the album rows flat, groups them by parent, then builds the tree from the top down. The
// sort order of the query carries over to the children of each album, because ids are appended in
// the order read.
void TfmDoc::fillAlbums()
{
    struct Album {
        int parent;
        QString name;
    };
    std::map<int, Album> albums;
    std::map<int, std::vector<int>> children;
    std::vector<int> order;
    for (const auto& r : rel::rows(QStringLiteral("SELECT ALBUM_ID, PARENT_ID, ALBUM_NAME FROM ALBUM ORDER BY SORT_NO, ALBUM_ID"))) {
        albums[r[0].toInt()] = {r[1].toInt(), r[2].toString()};
        order.push_back(r[0].toInt());
    }
    // A parent that is no album (0, -1, a dangling key, itself) puts the album at the top.
    for (int id : order) {
        const int parent = albums[id].parent;
        // Key 0 of the map stands for the top level. For example, album 5 with parent 3 goes under
        // 3 if album 3 exists, and under 0 if it does not.
        children[albums.count(parent) && parent != id ? parent : 0].push_back(id);
    }
    auto* model = new QStandardItemModel(cbAlbum);
    const QIcon folder = icon({QStringLiteral("folder-pictures"), QStringLiteral("folder")}, QStringLiteral("A"));
    std::set<int> seen;
    // A std::map keeps references to its elements valid when others are inserted, so the nested
    // call may add an empty entry for a leaf while this loop still runs over its own list.
    std::function<void(int, QStandardItem*)> walk = [&](int parent, QStandardItem* into) {
        for (int id : children[parent]) {
            // Places an id once. Without this an album numbered 0 would sit in the list of key 0,
            // find itself there again as its own child and recurse without end.
            if (!seen.insert(id).second)
                continue;
            auto* item = new QStandardItem(folder, albums[id].name);
            item->setData(id, Qt::UserRole);
            item->setEditable(false);
            into->appendRow(item);
            walk(id, item);
        }
    };
    walk(0, model->invisibleRootItem());
    // The box passes the model on to tlAlbums, so the tree can be expanded only after this.
    // Setting a model also moves the box to its first item, so callers follow up with selectAlbum
    // to set the real choice.
    cbAlbum->setModel(model);
    tlAlbums->expandAll();
}

// Shows the album with this id and takes it as the document's album. An id that is not in the tree
// clears the box and sets fAlbumId to -1, so the user has to choose an album before saving.
// fillAlbums must have run first, since the model is cast to the type made there.
void TfmDoc::selectAlbum(int albumId)
{
    auto* model = static_cast<QStandardItemModel*>(cbAlbum->model());
    const QModelIndexList found = model->match(model->index(0, 0), Qt::UserRole, albumId, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
        cbAlbum->setCurrentIndex(-1);
        fAlbumId = -1;
        return;
    }
    // The box shows an item below its root only when it is chosen under its own parent.
    cbAlbum->setRootModelIndex(found[0].parent());
    cbAlbum->setCurrentIndex(found[0].row());
    cbAlbum->setRootModelIndex(QModelIndex());
    tlAlbums->expandAll();
    fAlbumId = albumId;
}

// Fills the window for a file that is not stored yet. Nothing is written here: the file is copied
// and the rows are inserted by SaveDocument. With a persId above 0 the document starts out linked
// to that person, provided the person is found.
void TfmDoc::PrepareNewDocument(const QString& fileName, int albumId, int persId)
{
    filling_ = true;
    SetMode(ModeNew, GetUIString(LocRes::sDoc));
    rbDoc->setTabCaption(QStringLiteral("rbDocTab"), GetUIString(LocRes::sNewDoc));
    // Stays -1 until the first successful save; bnHistoryClick tests for this value and does
    // nothing.
    fDocId = -1;
    fFilePath = fileName;
    fDocKind = IsImageExt(fileName);
    fillAlbums();
    selectAlbum(albumId);
    edFileName->setText(QDir::toNativeSeparators(fileName));
    edDocName->setText(documentBaseName(QFileInfo(fileName).fileName()));
    if (persId > 0) {
        const auto r = rel::firstRow(QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"), {{{}, persId}});
        if (!r.empty()) {
            DocObjRow row;
            row.TYPE_ID = kDocObjPerson;
            row.OBJ_ID = persId;
            row.OBJ_NAME = r[0].toString();
            dxDocObj.push_back(row);
        }
    }
    // The picture is put up before refreshLinks, and for a picture file the EXIF date is offered
    // while filling_ is still set, so taking it over does not count as a user edit.
    showNewPicture();
    if (fDocKind == 1)
        offerExifDate(fileName);
    refreshLinks();
    filling_ = false;
    // Modified without any typing, because the document itself is still to be stored. fUserEdited
    // stays false, which keeps the status text empty.
    fModified = true;
    fUserEdited = false;
    showModified();
}

// Fills the window from the stored row and its links, citations and file lines. It throws when the
// row is missing, and ShowDoc catches that and reports it. Both change flags are cleared at the
// end, after the widgets have sent their signals.
void TfmDoc::LoadDocument(int docId)
{
    filling_ = true;
    fDocId = docId;
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sDoc)).arg(docId));
    fillAlbums();
    // The values below are read by position in this select list: 0 is ALBUM_ID, 1 DOC_NAME, 7
    // FILE_PATH and 11 ROTATE. A column added in the middle would shift those after it, so append
    // new ones at the end.
    const auto r = rel::firstRow(
        QStringLiteral("SELECT D.ALBUM_ID, D.DOC_NAME, D.DATE_ID, D.PLACE_ID, PL.LONG_NAME, PL.GOOGLE_NAME, D.NOTES, "
                       "D.FILE_PATH, D.FILE_EXT, D.FILE_PATH_BACK, D.IMAGE_FOTO, D.ROTATE "
                       "FROM DOC AS D LEFT OUTER JOIN PLACE AS PL ON D.PLACE_ID = PL.PLACE_ID WHERE D.DOC_ID = ?"),
        {{{}, docId}});
    if (r.empty())
        throw Error(QStringLiteral("Document %1 not found").arg(docId));
    fFilePath = r[7].toString();
    edFileName->setText(QDir::toNativeSeparators(fFilePath));
    edDocName->setText(r[1].toString());
    rbDoc->setTabCaption(QStringLiteral("rbDocTab"), r[1].toString());
    selectAlbum(r[0].toInt());
    edNotes->setPlainText(r[6].toString());
    dateField_->load(r[2].isNull() ? std::nullopt : ReadDateRecord(r[2].toInt()));
    // A null PLACE_ID reads as 0 and leaves the place field empty. Otherwise GOOGLE_NAME is shown,
    // unless it is empty or just blanks, in which case LONG_NAME takes its place.
    if (r[3].toInt() > 0) {
        const QString google = r[5].toString().trimmed();
        edPlace->setStoredPlace(r[3].toInt(), google.isEmpty() ? r[4].toString() : r[5].toString());
    }
    // Kind 1 is a picture and 2 another file. The frame handling, row heights and grid layouts in
    // this class all test for 1.
    fDocKind = isPictureExt(r[8].toString()) ? 1 : 2;
    const QString back = r[9].toString();
    // fBackStored is the path the database holds and fBackFile the one now chosen in the window.
    // They start out equal, and storeBackSide compares notes between them at save time by taking
    // both.
    fBackStored = back;
    fBackFile = back;
    dxDocObj = loadDocumentLinks(dmMain->ADOConnection, docId);
    showStoredPicture(r[10].toByteArray(), r[11].toInt());
    // The cut-outs are made from the picture, so this has to wait until showStoredPicture has set
    // it. The edges are stored as left, top, right and bottom, hence the subtraction: 10 to 110 is
    // a width of 100.
    for (DocObjRow& row : dxDocObj)
        if (row.SELECT)
            row.IMAGE = markCutOut(picture(), QRect(row.SEL_LEFT, row.SEL_TOP, row.SEL_RIGHT - row.SEL_LEFT,
                                                    row.SEL_BOTTOM - row.SEL_TOP));
    sources->load(docId);
    fileLines->load("OBJE", docId);
    refreshLinks();
    filling_ = false;
    fModified = false;
    fUserEdited = false;
    showModified();
}

bool TfmDoc::save()
{
    return SaveDocument();
}

// Validates the album, then inserts or updates the document with its date, place, history, links
// and citations. Members that describe the stored state are changed only after the commit, so a
// failed save can simply be tried again.
bool TfmDoc::SaveDocument()
{
    if (fAlbumId < 1) {
        ui::messageBox(GetUIString(LocRes::sSpecifyDocAlbum), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        cbAlbum->setFocus();
        return false;
    }
    const bool isNew = fMode == ModeNew;
    // Taken before anything is written, because saving can put new keys into the date and the
    // links. After a failure such keys belong to rows that were not committed, and the copies are
    // put back.
    const TDateStruct dateBefore = edDate->DateRec;
    const std::vector<DocObjRow> linksBefore = dxDocObj;
    const QString folder = mainState().fProjectDocPath;
    db::Connection& project = dmMain->ADOConnection;
    int docId = fDocId;
    QString copyPath = fFilePath;
    QString backPath = fBackStored;
    // Created after the album question, so that message box does not appear under a wait cursor.
    ui::WaitScope wait;
    try {
        // The database work of both branches, the links and the citations share this transaction,
        // and commit is the last step in it. An exception on the way leaves the block without
        // reaching commit.
        db::Transaction t(project);
        if (isNew) {
            const QFileInfo picked(fFilePath);
            if (folder.isEmpty())
                throw Error(QStringLiteral("The project has no documents folder"));
            if (!QDir().mkpath(folder))
                throw Error(QStringLiteral("Cannot create folder %1").arg(QDir::toNativeSeparators(folder)));
            // Never a reused file: the new document owns its own copy.
            copyPath = copyDocumentFile(project, fFilePath, folder, documentTargetName(folder, picked.fileName(), -1, nullptr));
            const QString ext = picked.suffix().toLower();
            registerFileExt(project, ext);
            backPath = storeBackSide(project, folder, copyPath, fBackFile, QString());
            QString idText;
            // The date and the place are stored first, since the document row refers to them by
            // key. An empty result goes in as NULL through optId.
            const QVariant dateId = optId(SaveDateEdit(*edDate, idText));
            const QVariant placeId = optId(FindOrCreatePlace(*edPlace));
            project.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_DATE, FILE_SIZE, FILE_PATH, FILE_EXT, DOC_NAME, "
                                        "DATE_ID, PLACE_ID, CREATE_DATE, NOTES, FILE_PATH_BACK) "
                                        "VALUES (?, ?, ?, ?, ?, UCASE(?), ?, ?, ?, now(), ?, ?)"),
                         {{{}, fAlbumId},
                          {{}, documentBaseName(picked.fileName())},
                          {{}, picked.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                          {{}, picked.size()},
                          {{}, copyPath},
                          {{}, ext},
                          {{}, edDocName->text()},
                          {{}, dateId},
                          {{}, placeId},
                          {{}, edNotes->toPlainText()},
                          {{}, backPath}});
            // The INSERT names no DOC_ID, so the key is read back here, still inside the
            // transaction. The history row, the thumbnail, the links and the citations below all
            // need it.
            docId = dmMain->GetMaxID(QStringLiteral("DOC"), QStringLiteral("DOC_ID"));
            project.exec(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
                         {{{}, docId}});
            if (fDocKind == 1)
                SetDocumentThumbnail(project, copyPath, docId, mainState().JpegQuality);
        } else {
            // The main file is not copied again when editing, and the UPDATE leaves the FILE_NAME,
            // FILE_PATH and size columns alone. Only the back side may get a new file, so the old
            // stored path goes along for comparison.
            backPath = storeBackSide(project, folder, fFilePath, fBackFile, fBackStored);
            QString idText;
            const QVariant dateId = optId(SaveDateEdit(*edDate, idText));
            const QVariant placeId = optId(FindOrCreatePlace(*edPlace));
            project.exec(QStringLiteral("UPDATE DOC SET ALBUM_ID = ?, DOC_NAME = ?, DATE_ID = ?, PLACE_ID = ?, NOTES = ?, "
                                        "FILE_PATH_BACK = ?, MODIFY_DATE = now() WHERE DOC_ID = ?"),
                         {{{}, fAlbumId},
                          {{}, edDocName->text()},
                          {{}, dateId},
                          {{}, placeId},
                          {{}, edNotes->toPlainText()},
                          {{}, backPath},
                          {{}, docId}});
            // The history uses action 0 for the insert above and 1 for this update.
            project.exec(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, now())"),
                         {{{}, docId}});
        }
        // Needs docId, which the insert branch has just found, and therefore comes after both
        // branches. The removed links are passed along with the present ones.
        saveDocumentLinks(project, docId, isNew, dxDocObj, dxDocObjDelete);
        sources->save(docId, isNew);
        t.commit();
    } catch (const std::exception& e) {
        // The window keeps what the user entered; keys the failed save wrote are forgotten.
        edDate->DateRec = dateBefore;
        dxDocObj = linksBefore;
        // A ReportedError gets no trace window here, while other exceptions do. In both cases the
        // result is false and the window keeps its contents.
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    // Stored now: a later save of this window updates what was inserted.
    if (isNew) {
        // From now on the window stands for the copy in the project folder and no longer for the
        // file the user picked. Changing the mode makes the next save take the update branch.
        fFilePath = copyPath;
        SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(LocRes::sDoc)).arg(docId));
    }
    fDocId = docId;
    fBackStored = backPath;
    fBackFile = backPath;
    // Emptied only after a successful save. When a save fails, the links waiting here are still
    // deleted by the next attempt.
    dxDocObjDelete.clear();
    fModified = false;
    showModified();
    return true;
}

void TfmDoc::bnOpenDocClick()
{
    // The field shows the path with the platform's separators, so it is turned back into Qt's form
    // before opening.
    openDocumentFile(QDir::fromNativeSeparators(edFileName->text()), this);
}

void TfmDoc::bnHistoryClick()
{
    if (fDocId > 0)
        ShowHistory(QStringLiteral("DOC_HIST"), fDocId);
}

void TfmDoc::bnPrintClick()
{
    // The preview is given the document's id, and an unsaved document has none yet, so the user is
    // asked to save first.
    if (fMode == ModeNew) {
        ui::messageBox(GetUIString(LocRes::sPleaseSaveData), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        return;
    }
    if (editorServices().showPreview) {
        ui::WaitScope wait;
        editorServices().showPreview(QStringLiteral("DOC"), fDocId);
    }
}

// Restores the stored pane width, grid layouts and column settings once the window has its size,
// then scales the picture. It reads fDocKind, so the document must have been prepared or loaded
// before the window is shown.
void TfmDoc::firstShow()
{
    RecordEditor::firstShow();
    Registry reg;
    if (reg.openKey(registryKey(), false) && reg.valueExists(QStringLiteral("lcDocumentGroup2_Width"))) {
        const int w = reg.readInteger(QStringLiteral("lcDocumentGroup2_Width"));
        // Widths of 50 or less are ignored and the default split stays. In a window 1060 wide a
        // stored 300 gives panes of 300 and 760.
        if (w > 50)
            lcDocumentSplitterItem1->setSizes({w, std::max(100, width() - w)});
    }
    // The linked-objects grid keeps one layout for pictures and one for other files.
    const QString objects = registryKey() + (fDocKind == 1 ? QStringLiteral("\\grdDocObjects_Img") : QStringLiteral("\\grdDocObjects_Doc"));
    if (!ui::restoreGridLayout(grdDocObjects->horizontalHeader(), kObjectFields, objects))
        grdDocObjects->setColumnHidden(0, fDocKind != 1);
    ui::restoreGridLayout(sources->grdSour->horizontalHeader(), kSourFields, registryKey() + QStringLiteral("\\grdSour_V1"));
    {
        // Switched on only: switching off refits the columns the layout just restored.
        Registry settings;
        if (settings.openKey(registryKey(), false)) {
            if (settings.readBool(QStringLiteral("grdDocObjectsDBTableView_ColumnAutoWidth")))
                TcxGridAutoColumnWidth::setColumnAutoWidth(grdDocObjects, true);
            if (settings.readBool(QStringLiteral("grdSourDBTableView_ColumnAutoWidth")))
                TcxGridAutoColumnWidth::setColumnAutoWidth(sources->grdSour, true);
        }
    }
    // Runs after the layouts are restored, so that widths saved under a shorter language are
    // widened to fit the present captions.
    fitCaptions();
    lcDocumentGroup8->setCurrentIndex(0);
    lcDocumentGroup2->setCurrentIndex(0);
    if (fDocKind == 1 && fFit)
        FitPicture();
    // Setting the current tab above sends no signal when that tab is already current, so the
    // selection state is set up directly.
    tabChange();
    centerBackPicture();
}

// Writes what firstShow reads. The value names and the layout keys, including the choice between
// the picture and the document layout, must stay the same in both methods.
void TfmDoc::storeSettings()
{
    RecordEditor::storeSettings();
    Registry reg;
    if (reg.openKey(registryKey(), true)) {
        reg.writeInteger(QStringLiteral("lcDocumentGroup2_Width"), lcDocumentGroup2->width());
        reg.writeBool(QStringLiteral("grdDocObjectsDBTableView_ColumnAutoWidth"),
                      TcxGridAutoColumnWidth::isColumnAutoWidth(grdDocObjects));
        reg.writeBool(QStringLiteral("grdSourDBTableView_ColumnAutoWidth"), TcxGridAutoColumnWidth::isColumnAutoWidth(sources->grdSour));
    }
    ui::saveGridLayout(grdDocObjects->horizontalHeader(), kObjectFields,
                       registryKey() + (fDocKind == 1 ? QStringLiteral("\\grdDocObjects_Img") : QStringLiteral("\\grdDocObjects_Doc")));
    ui::saveGridLayout(sources->grdSour->horizontalHeader(), kSourFields, registryKey() + QStringLiteral("\\grdSour_V1"));
}

void TfmDoc::resizeEvent(QResizeEvent* event)
{
    RecordEditor::resizeEvent(event);
    // Resizes before the first show are skipped, because firstShow does the scaling itself once
    // the stored pane width is in place.
    if (!fShown)
        return;
    if (fDocKind == 1 && fFit)
        FitPicture();
    centerBackPicture();
}

// Opens the editor for a new document or for the one in docId, and returns true when it was saved.
// docId is an input in edit mode and an output after success, so a caller adding a document gets
// its new key there. On cancel or error it is left unchanged.
bool ShowDoc(int mode, const QString& fileName, int albumId, int persId, int& docId)
{
    TfmDoc dialog;
    bool ok = false;
    try {
        // The window is filled in a callback that showRecordEditor runs, so an exception from
        // PrepareNewDocument or LoadDocument comes out here and is caught below.
        ok = showRecordEditor(dialog, [&] {
            if (mode == RecordEditor::ModeNew)
                dialog.PrepareNewDocument(fileName, albumId, persId);
            else
                dialog.LoadDocument(docId);
        });
    } catch (const std::exception& e) {
        // A document that cannot be loaded (gone meanwhile, unreadable row) is reported, not opened.
        ShowTrace(e);
        return false;
    }
    if (ok)
        docId = dialog.fDocId;
    return ok;
}

// This method and those down to offerExifDate pass straight through to pictureSide_, which works
// on this window through the reference given in the constructor.
QWidget* TfmDoc::buildPicturePages()
{
    return pictureSide_->buildPicturePages();
}

const QImage& TfmDoc::picture() const
{
    return pictureSide_->picture();
}

void TfmDoc::showNewPicture()
{
    pictureSide_->showNewPicture();
}

void TfmDoc::showStoredPicture(const QByteArray& thumbnail, int rotate)
{
    pictureSide_->showStoredPicture(thumbnail, rotate);
}

void TfmDoc::FitPicture()
{
    pictureSide_->FitPicture();
}

void TfmDoc::bnNormalClick()
{
    pictureSide_->bnNormalClick();
}

void TfmDoc::tbSourceChange(int position)
{
    pictureSide_->tbSourceChange(position);
}

QString TfmDoc::fileInfoText() const
{
    return pictureSide_->fileInfoText();
}

void TfmDoc::setBackSide(const QString& path)
{
    pictureSide_->setBackSide(path);
}

void TfmDoc::bnClearBackClick()
{
    pictureSide_->bnClearBackClick();
}

void TfmDoc::centerBackPicture()
{
    pictureSide_->centerBackPicture();
}

void TfmDoc::offerExifDate(const QString& path)
{
    pictureSide_->offerExifDate(path);
}

namespace {

// Position of the objects page among the left tabs, set by the order of the addTab calls in the
// constructor. Frames are shown and edited only while this page is current.
constexpr int kObjectsTab = 1;
constexpr int kPictureRowHeight = 50;

} // namespace

QWidget* TfmDoc::buildObjectsPage()
{
    auto* page = new QWidget(lcDocumentGroup2);
    page->setObjectName(QStringLiteral("lcDocumentGroup7"));
    auto* box = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    bnAddObj = new QToolButton(page);
    bnAddObj->setObjectName(QStringLiteral("bnAddObj"));
    bnAddObj->setIcon(icon({QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen));
    bnAddObj->setPopupMode(QToolButton::InstantPopup);
    pmObj = new QMenu(bnAddObj);
    pmObj->setObjectName(QStringLiteral("pmObj"));
    auto addType = [this](const char* name, int kind, const QStringList& icons, const QString& mark) {
        QAction* a = pmObj->addAction(icon(icons, mark), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setData(kind);
        // The kind is captured by value for each menu entry. Comments have no object to search
        // for, so they are added directly instead of going through pickLinks.
        connect(a, &QAction::triggered, this, [this, kind] {
            if (kind == kDocObjComment)
                addTextComment();
            else
                pickLinks(kind);
        });
        return a;
    };
    bnTypePers = addType("bnTypePers", kDocObjPerson, {QStringLiteral("avatar-default"), QStringLiteral("user-info")},
                         QStringLiteral("P"));
    bnTypeFam = addType("bnTypeFam", kDocObjFamily, {QStringLiteral("system-users")}, QStringLiteral("F"));
    bnTypeEven = addType("bnTypeEven", kDocObjEvent, {QStringLiteral("x-office-calendar")}, QStringLiteral("E"));
    pmObj->addSeparator();
    bnTypeText = addType("bnTypeText", kDocObjComment, {QStringLiteral("accessories-text-editor"), QStringLiteral("text-x-generic")},
                         QStringLiteral("T"));
    bnAddObj->setMenu(pmObj);

    bnDelObj = new QToolButton(page);
    bnDelObj->setObjectName(QStringLiteral("bnDelObj"));
    bnDelObj->setIcon(icon({QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed));
    connect(bnDelObj, &QToolButton::clicked, this, [this] { removeCurrentLink(); });

    bnSelObj = new QToolButton(page);
    bnSelObj->setObjectName(QStringLiteral("bnSelObj"));
    bnSelObj->setIcon(icon({QStringLiteral("edit-select-all"), QStringLiteral("zoom-select")}, QStringLiteral("[]")));
    bnSelObj->setCheckable(true);
    // The button itself switches the mark of the current link on or off, and its arrow opens the
    // list of aspect ratios. The action group keeps one ratio checked at a time.
    bnSelObj->setPopupMode(QToolButton::MenuButtonPopup);
    pmAspect = new QMenu(bnSelObj);
    pmAspect->setObjectName(QStringLiteral("pmAspect"));
    auto* aspects = new QActionGroup(pmAspect);
    auto addAspect = [&](const char* name, MarkAspect aspect, const QString& mark) {
        QAction* a = pmAspect->addAction(ui::badgeIcon(mark, QColor(0x3a, 0x6e, 0xa5)), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        aspects->addAction(a);
        connect(a, &QAction::triggered, this, [this, aspect] { setAspect(aspect); });
        return a;
    };
    bnAB = addAspect("bnAB", MarkAspect::AB, QStringLiteral("AB"));
    bnAA = addAspect("bnAA", MarkAspect::AA, QStringLiteral("AA"));
    bn34 = addAspect("bn34", MarkAspect::R34, QStringLiteral("34"));
    bn43 = addAspect("bn43", MarkAspect::R43, QStringLiteral("43"));
    bnAB->setChecked(true);
    bnSelObj->setMenu(pmAspect);
    connect(bnSelObj, &QToolButton::clicked, this, [this](bool down) { bnSelObjClick(down); });

    bar->addWidget(bnAddObj);
    bar->addWidget(bnDelObj);
    bar->addWidget(bnSelObj);
    bar->addStretch(1);
    box->addLayout(bar);

    grdDocObjects = new QTableWidget(0, 3, page);
    grdDocObjects->setObjectName(QStringLiteral("grdDocObjects"));
    grdDocObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDocObjects->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDocObjects->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grdDocObjects->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdDocObjects->setColumnWidth(0, 70);
    // Icons are four pixels lower than the 50 pixel rows, so a cut-out is at most 64 by 46 and
    // leaves a small margin.
    grdDocObjects->setIconSize(QSize(64, kPictureRowHeight - 4));
    grdDocObjects->verticalHeader()->hide();
    box->addWidget(grdDocObjects, 1);
    connect(grdDocObjects, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_)
            dsDocObjDataChange();
    });
    connect(grdDocObjects, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Column 1 holds the name, which is editable for comments. The filling_ test keeps rebuilt
        // rows from being taken for typed text.
        if (!filling_ && item->column() == 1)
            setCommentText(item->row(), item->text());
    });

    return page;
}

// The grid row is checked against the list because the two differ for a moment: after a link is
// erased, the grid keeps its old rows until refreshLinks runs. The result is a valid index into
// dxDocObj or -1.
int TfmDoc::currentLink() const
{
    const int row = grdDocObjects->currentRow();
    return row >= 0 && row < static_cast<int>(dxDocObj.size()) ? row : -1;
}

void TfmDoc::setCurrentLink(int row)
{
    grdDocObjects->setCurrentCell(row, 1);
}

// Rebuilds the three cells of one link from dxDocObj. The old filling_ value is put back at the
// end instead of false, because refreshLinks and the loading methods call this with the flag
// already set.
void TfmDoc::refreshLinkRow(int row)
{
    const DocObjRow& r = dxDocObj[row];
    const bool was = filling_;
    filling_ = true;
    auto* image = new QTableWidgetItem;
    image->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!r.IMAGE.isNull())
        image->setIcon(QIcon(QPixmap::fromImage(r.IMAGE)));
    grdDocObjects->setItem(row, 0, image);
    auto* name = new QTableWidgetItem(r.OBJ_NAME);
    // Only a comment's text is edited in the grid.
    name->setFlags(r.TYPE_ID == kDocObjComment ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grdDocObjects->setItem(row, 1, name);
    static const LocRes kinds[4] = {LocRes::sPerson, LocRes::sFamily, LocRes::sPersEvent, LocRes::sComment};
    // Type 1 maps to the first entry and 4 to the last. A number outside that range takes the
    // nearest end, so 0 reads as a person and 9 as a comment, and the array is not overrun.
    auto* kind = new QTableWidgetItem(GetUIString(kinds[std::clamp(r.TYPE_ID, 1, 4) - 1]));
    kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grdDocObjects->setItem(row, 2, kind);
    if (fDocKind == 1)
        grdDocObjects->setRowHeight(row, kPictureRowHeight);
    filling_ = was;
}

void TfmDoc::refreshLinks()
{
    const int current = currentLink();
    const bool was = filling_;
    filling_ = true;
    grdDocObjects->setRowCount(static_cast<int>(dxDocObj.size()));
    for (int row = 0; row < static_cast<int>(dxDocObj.size()); ++row)
        refreshLinkRow(row);
    // The current row number is kept where possible: removing row 1 of five leaves row 1 current,
    // now showing the next link. When there was no valid current row, the -1 becomes 0 and the
    // first link is chosen.
    if (!dxDocObj.empty())
        setCurrentLink(std::clamp(current, 0, static_cast<int>(dxDocObj.size()) - 1));
    filling_ = was;
}

void TfmDoc::pickLinks(int kind)
{
    TPersParam param;
    if (kind == kDocObjPerson) {
        param.Role = QStringLiteral("ALL");
    }
    SearchResult picked;
    // Only events need their search kind looked up separately; persons and families pass their
    // link type. addLinks below still gets the link type, since that is what the rows store.
    const int searchKind = kind == kDocObjEvent ? SearchKindId::Event : kind;
    if (ShowSearch(searchKind, -1, param, picked, true))
        addLinks(kind, picked);
}

void TfmDoc::addLinks(int kind, const SearchResult& picked)
{
    bool added = false;
    for (auto it = picked.cbegin(); it != picked.cend(); ++it) {
        // Skips an object that is already linked with the same type. Rows pushed earlier in this
        // loop are in dxDocObj as well, so they count too.
        if (hasDocumentLink(dxDocObj, kind, it.key()))
            continue;
        DocObjRow row;
        row.TYPE_ID = kind;
        row.OBJ_ID = it.key();
        row.OBJ_NAME = it.value();
        dxDocObj.push_back(row);
        added = true;
    }
    refreshLinks();
    // If the whole selection was linked already, the document is not marked as changed. The last
    // new link becomes current only after refreshLinks, because its grid row does not exist
    // before.
    if (added) {
        setCurrentLink(static_cast<int>(dxDocObj.size()) - 1);
        changed();
    }
}

void TfmDoc::addTextComment()
{
    DocObjRow row;
    row.TYPE_ID = kDocObjComment;
    // A comment refers to no object, so it has -1 here and its text is kept in OBJ_NAME. No
    // duplicate check is made, so a document can hold several comments.
    row.OBJ_ID = -1;
    row.OBJ_NAME = GetUIString(LocRes::sTextComment);
    dxDocObj.push_back(row);
    refreshLinks();
    setCurrentLink(static_cast<int>(dxDocObj.size()) - 1);
    changed();
}

void TfmDoc::setCommentText(int row, const QString& text)
{
    // An edit that leaves the text as it was stops here and does not mark the document. The row
    // and type checks keep the names of persons, families and events from being overwritten.
    if (row < 0 || row >= static_cast<int>(dxDocObj.size()) || dxDocObj[row].TYPE_ID != kDocObjComment ||
        dxDocObj[row].OBJ_NAME == text)
        return;
    dxDocObj[row].OBJ_NAME = text;
    changed();
}

void TfmDoc::removeCurrentLink(bool ask)
{
    const int row = currentLink();
    if (row < 0)
        return;
    const DocObjRow& r = dxDocObj[row];
    if (ask) {
        static const LocRes questions[4] = {LocRes::sWarnDelLinkPers, LocRes::sWarnDelLinkFam2, LocRes::sWarnDelLinkEven,
                                            LocRes::sWarnDelLinkComment};
        // The question names the linked object in brackets. For a comment the name is the text
        // itself, so it is left out.
        const QString name = r.TYPE_ID == kDocObjComment ? QString() : QStringLiteral("(") + r.OBJ_NAME + QStringLiteral(")");
        const QString text = text::Format(GetUIString(questions[std::clamp(r.TYPE_ID, 1, 4) - 1]), {name});
        if (ui::messageBox(text, GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question,
                           ui::Button::No, this) != ui::Button::Yes)
            return;
    }
    // A link added since opening was never stored: nothing to delete.
    if (!r.OBJ_DOC_ID.isNull())
        dxDocObjDelete.push_back({r.OBJ_DOC_ID.toInt(), r.TYPE_ID});
    dxDocObj.erase(dxDocObj.begin() + row);
    refreshLinks();
    // Called directly because refreshLinks raises filling_, and the grid's handler for a changed
    // current cell ignores its signals during that time.
    dsDocObjDataChange();
    changed();
}

void TfmDoc::bnSelObjClick(bool down)
{
    const int row = currentLink();
    if (row < 0 || fDocKind != 1) {
        // A click has already toggled the checkable button, so it is set back when there is no
        // link or the document is not a picture. The blocker keeps this correction from sending
        // signals.
        const QSignalBlocker block(bnSelObj);
        bnSelObj->setChecked(false);
        return;
    }
    DocObjRow& r = dxDocObj[row];
    r.SELECT = down;
    if (down) {
        // A link marked before still has its edges, since switching the mark off below clears just
        // the cut-out. Switching it on again therefore brings back the same frame.
        if (r.noEdges()) {
            // At the visible top left of the picture, in picture pixels.
            const double scale = imgSource->scale();
            // Scroll positions are in screen pixels and divided by the scale to get picture
            // pixels: a scroll of 300 at scale 0.5 is 600 in the picture.
            const QPoint scroll(static_cast<int>(std::nearbyint(sbSource->horizontalScrollBar()->value() / scale)),
                                static_cast<int>(std::nearbyint(sbSource->verticalScrollBar()->value() / scale)));
            const QRect frame = defaultMarkFrame(fAspect, picture().size(), scroll);
            r.SEL_LEFT = frame.left();
            r.SEL_TOP = frame.top();
            // The right edge is one past the last column. QRect::right() would give left + width -
            // 1, so a frame from 10 with a width of 100 would be stored as 109 and the cut-out
            // below would lose a column.
            r.SEL_RIGHT = frame.left() + frame.width();
            r.SEL_BOTTOM = frame.top() + frame.height();
        }
        r.IMAGE = markCutOut(picture(), QRect(r.SEL_LEFT, r.SEL_TOP, r.SEL_RIGHT - r.SEL_LEFT, r.SEL_BOTTOM - r.SEL_TOP));
    } else {
        r.IMAGE = QImage();
    }
    refreshLinkRow(row);
    dsDocObjDataChange();
    changed();
}

void TfmDoc::setAspect(MarkAspect aspect)
{
    // None has no button, so it has to return before the array below is indexed by the enum value.
    // The array order must follow the order of MarkAspect.
    if (aspect == MarkAspect::None)
        return;
    fAspect = aspect;
    imgSource->Aspect = markAspectRatio(aspect);
    const QAction* checked[4] = {bnAB, bnAA, bn34, bn43};
    const_cast<QAction*>(checked[static_cast<int>(aspect)])->setChecked(true);
}

// Brings the mark button and the frame on the picture in line with the current link. Other kinds
// of documents have no frames and return at once.
void TfmDoc::dsDocObjDataChange()
{
    if (fDocKind != 1)
        return;
    const int row = currentLink();
    {
        const QSignalBlocker block(bnSelObj);
        bnSelObj->setChecked(row >= 0 && dxDocObj[row].SELECT);
    }
    // The button above is kept right on every tab, but the selection is touched only on the
    // objects page. Elsewhere it covers the whole picture, as tabChange sets it.
    if (lcDocumentGroup2->currentIndex() != kObjectsTab)
        return;
    imgSource->setSelectedRight(0);
    imgSource->setSelectedLeft(0);
    imgSource->setSelectedBottom(0);
    imgSource->setSelectedTop(0);
    // With no link or an unmarked one the edges stay at zero and selecting is turned off, so a
    // drag on the picture cannot create a frame for a link without a mark.
    if (row < 0 || !dxDocObj[row].SELECT) {
        imgSource->setNoSelect(true);
        imgSource->update();
        return;
    }
    const DocObjRow& r = dxDocObj[row];
    imgSource->setSelectedRight(r.SEL_RIGHT);
    imgSource->setSelectedLeft(r.SEL_LEFT);
    imgSource->setSelectedBottom(r.SEL_BOTTOM);
    imgSource->setSelectedTop(r.SEL_TOP);
    imgSource->setNoSelect(false);
    imgSource->update();
}

// Takes a frame the user moved or resized over into the current link and renews its cut-out in the
// grid. The image is repainted first, whether or not the frame is taken over.
void TfmDoc::imgSourceSelectChange()
{
    imgSource->update();
    if (lcDocumentGroup2->currentIndex() != kObjectsTab)
        return;
    const int left = imgSource->SelectedLeft(), right = imgSource->SelectedRight();
    const int top = imgSource->SelectedTop(), bottom = imgSource->SelectedBottom();
    // A frame without area is not stored. This also covers the moment when dsDocObjDataChange has
    // set the four edges to zero, which must not wipe the link's own edges.
    if (!(left < right && top < bottom))
        return;
    const int row = currentLink();
    // Only a link whose mark is switched on takes the edges; otherwise the selection belongs to
    // nothing in dxDocObj.
    if (row < 0 || !dxDocObj[row].SELECT)
        return;
    DocObjRow& r = dxDocObj[row];
    r.SEL_LEFT = left;
    r.SEL_RIGHT = right;
    r.SEL_TOP = top;
    r.SEL_BOTTOM = bottom;
    r.IMAGE = markCutOut(picture(), QRect(left, top, right - left, bottom - top));
    refreshLinkRow(row);
    // A moved frame is a change like any other: OK writes it, closing asks.
    changed();
}

// Switches the picture between the two uses of its selection: the current link's frame on the
// objects page, and a fixed selection of the full picture on the other pages.
void TfmDoc::tabChange()
{
    if (fDocKind != 1)
        return;
    if (lcDocumentGroup2->currentIndex() == kObjectsTab) {
        dsDocObjDataChange();
        return;
    }
    // Selecting is turned off and the edges span the picture, so one of 800 by 600 gets right 800
    // and bottom 600. The links keep their own edges, and dsDocObjDataChange puts them back when
    // the objects page returns.
    imgSource->setNoSelect(true);
    imgSource->setSelectedRight(picture().width());
    imgSource->setSelectedBottom(picture().height());
    imgSource->setSelectedLeft(0);
    imgSource->setSelectedTop(0);
    imgSource->update();
}

} // namespace kl
