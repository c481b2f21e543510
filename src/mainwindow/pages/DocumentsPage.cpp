/*
 * Builds the documents page and keeps its views on one shared document query, qryDoc: the table,
 * the icon gallery, the preview with its details, and the album and person navigation. Picking an
 * album or a person reopens that query under new conditions; the gallery is then refilled and
 * dsDocDataChange is called for the row that became current. What the preview shows is held in
 * preview_, which updateCommands also reads, so preview_ has to be set before the commands are
 * updated. The constructor builds the widgets, activate() attaches the models once a database is
 * open, and clear() lets the data go again. Clicks and drops mostly run through zero-delay timers,
 * after the widget that sent them has finished its own event.
 */
#include "mainwindow/pages/DocumentsPage.h"
#include "mainwindow/pages/DocumentAlbums.h"
#include "mainwindow/pages/DocumentsCommands.h"
#include "mainwindow/pages/CitationsBox.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/datasets/DocGallery.h"
#include "mainwindow/MainHooks.h"
#include "mainwindow/PersonsModel.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/CommandIcons.h"
#include "mainwindow/commands/ViewCommands.h"
#include "mainwindow/pages/AlbumTreeView.h"
#include "common/ui/FramedPictureView.h"
#include "mainwindow/pages/PersonsPage.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SideBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

// The album tree shows each album's icon of the 16-pixel image list.
class AlbumTreeModel : public db::DatasetTreeModel {
public:
    using db::DatasetTreeModel::DatasetTreeModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DecorationRole || !dmMain)
            return db::DatasetTreeModel::data(index, role);
        const db::Query* q = dmMain->qryAlbum;
        // The tree index is turned into a dataset row, and that into the stored row valueAt()
        // works with. A negative result means there is no such row or field, and the album is then
        // drawn without an icon.
        const int stored = q->storedRow(rowOfIndex(index));
        const int col = q->fieldIndex(QStringLiteral("IMAGE_INDEX"));
        if (stored < 0 || col < 0)
            return {};
        return dmMain->il16.icon(q->valueAt(stored, col).toInt());
    }
};

// The documents table drags the focused document onto an album.
class DocTableModel : public db::DatasetModel {
public:
    using db::DatasetModel::DatasetModel;
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The flag is added to what the base model allows, so selecting works as before. What a
        // drag carries is decided by mimeData().
        return db::DatasetModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    // A document whose file is missing (an imported one whose file was not
    // found, or one whose file has gone) says so beside its file name.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The order of these tests matters. fileMissing() uses dataset() without a test of its
        // own, so the null test has to come first, and it may go to the disk, so it comes last and
        // is asked for FILE_NAME cells alone.
        if ((role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::ToolTipRole) || !dataset()
            || index.column() != columnOfField(QStringLiteral("FILE_NAME")) || !fileMissing(index.row()))
            return db::DatasetModel::data(index, role);
        if (role == Qt::DecorationRole)
            return QIcon::fromTheme(QStringLiteral("dialog-warning"));
        const QString mark = GetUIString(sWarnFileMissing);
        const QString name = db::DatasetModel::data(index, Qt::DisplayRole).toString();
        if (role == Qt::ToolTipRole)
            return mark;
        // A document named a.jpg shows as "a.jpg (mark)", one without a file name as "(mark)".
        // Both values go into one arg() call, which fills them in together; in two calls a "%2" or
        // similar inside the file name would be taken for a placeholder.
        return name.isEmpty() ? QStringLiteral("(%1)").arg(mark) : QStringLiteral("%1 (%2)").arg(name, mark);
    }
    QStringList mimeTypes() const override { return {QString::fromLatin1(AlbumTreeView::kDocMime)}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // Returning null leaves the view with nothing to drag. A selected row brings one index per
        // column, so the first index is enough to know the document.
        if (indexes.isEmpty() || !dataset())
            return nullptr;
        const int row = indexes.first().row();
        const int stored = dataset()->storedRow(row);
        const int col = dataset()->fieldIndex(QStringLiteral("DOC_ID"));
        if (stored < 0 || col < 0)
            return nullptr;
        // The payload is the DOC_ID as decimal text, 42 as "42" for instance, under the private
        // type of AlbumTreeView. The caller takes over the returned object, as Qt asks of
        // mimeData().
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(AlbumTreeView::kDocMime),
                      QByteArray::number(dataset()->valueAt(stored, col).toInt()));
        return mime;
    }

private:
    // Looked up on disk once per path while the model lives.
    bool fileMissing(int row) const
    {
        // A row or field that cannot be found counts as not missing, so no warning appears on it.
        // A blank path, in contrast, does count as missing.
        const int stored = dataset()->storedRow(row);
        const int col = dataset()->fieldIndex(QStringLiteral("FILE_PATH"));
        if (stored < 0 || col < 0)
            return false;
        const QString path = dataset()->valueAt(stored, col).toString();
        if (path.trimmed().isEmpty())
            return true;
        auto it = exists_.constFind(path);
        // isFile() is false for a folder, so a path that leads to a folder is marked as missing
        // too. The answer is kept: a file that is put back later goes on being marked until a new
        // model is made.
        if (it == exists_.constEnd())
            it = exists_.insert(path, QFileInfo(path).isFile());
        return !*it;
    }
    // The path as stored is the key, and true means the file was found. It is mutable because
    // data() is const and fills it while the view paints.
    mutable QHash<QString, bool> exists_;
};

// Plain text is set because QLabel otherwise guesses the format, and a document or place name that
// holds markup would be rendered instead of shown as typed.
QLabel* dataLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// The one name serves twice, as the object name and as the key of the command icon, so renaming a
// button changes the icon it looks for.
QToolButton* toolButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(commandIcon(QString::fromLatin1(name)));
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The main window is the QObject parent and owns the page. The build steps depend on their order:
// buildCommands() hangs its menus on the gallery, the preview and the album tree made before it,
// localize() captions everything built so far, and updateCommands() needs the actions. dmMain must
// already exist, since buildNavigation() takes the album query from it.
DocumentsPage::DocumentsPage(TfmMain& main, RecordPage& page, QWidget* gallerySheet)
    : QObject(&main), main_(main), page_(page), albums_(std::make_unique<DocumentAlbums>(*this))
    , commands_(std::make_unique<DocumentsCommands>(*this, main))
{
    pcDoc = main.pcDoc;
    grdDoc = page.grid;
    lcDoc = page.panel;
    // The page lists through qryDoc, not a placeholder query of its own.
    page.lazy = true;
    grdDoc->setDragEnabled(true);
    grdDoc->setDragDropMode(QAbstractItemView::DragOnly);
    buildPanel();
    buildGallerySheet(gallerySheet);
    buildNavigation();
    buildCommands();
    localize();
    updateCommands();
}

// Defaulted here, where the includes make DocumentAlbums and DocumentsCommands complete types;
// deleting them needs that.
DocumentsPage::~DocumentsPage() = default;

int DocumentsPage::currentAlbumId() const
{
    return DocumentAlbums::currentAlbumId();
}

bool DocumentsPage::locateAlbum(int albumId)
{
    return DocumentAlbums::locateAlbum(albumId);
}

void DocumentsPage::bnNewAlbumClick()
{
    albums_->bnNewAlbumClick();
}

void DocumentsPage::bnEditAlbumClick()
{
    albums_->bnEditAlbumClick();
}

void DocumentsPage::bnDelAlbumClick()
{
    albums_->bnDelAlbumClick();
}

void DocumentsPage::bnAlbumExpandClick(int tag)
{
    albums_->bnAlbumExpandClick(tag);
}

void DocumentsPage::dropDocOnAlbum(int docId, int albumId)
{
    albums_->dropDocOnAlbum(docId, albumId);
}

void DocumentsPage::tlAlbumMoveTo(int albumId, int targetId, bool asChild, bool before)
{
    albums_->tlAlbumMoveTo(albumId, targetId, asChild, before);
}

QAction* DocumentsPage::act(const QString& name) const
{
    return main_.action(name);
}

void DocumentsPage::buildPanel()
{
    // Details beside the preview; the notes editor of the landed panel moves in.
    QLayout* old = lcDoc->layout();
    // The notes editor already lives in the panel and is found by its object name. It may be
    // absent, so later uses test the pointer.
    edDocNotes = lcDoc->findChild<QPlainTextEdit*>(QStringLiteral("edDocNotes"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 4, 4, 4);
    auto* details = new QWidget(lcDoc);
    details->setObjectName(QStringLiteral("lcDocDetails"));
    auto* form = new QFormLayout(details);
    form->setContentsMargins(0, 0, 0, 0);
    lblDocName = dataLabel(details, "lblDocName");
    lblDocDate = dataLabel(details, "lblDocDate");
    lblDocPlace = dataLabel(details, "lblDocPlace");
    lblDocAlbum = dataLabel(details, "lblDocAlbum");
    form->addRow(new QLabel(details), lblDocName);
    form->addRow(new QLabel(details), lblDocDate);
    form->addRow(new QLabel(details), lblDocPlace);
    form->addRow(new QLabel(details), lblDocAlbum);
    lcDocItem4 = new QLabel(details);
    lcDocItem4->setObjectName(QStringLiteral("lcDocItem4"));
    lcDocItem4->setCursor(Qt::PointingHandCursor);
    // The caption acts as a link to click, not as text to select. Its anchor is written by
    // localize(), and without it linkActivated would not fire.
    lcDocItem4->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lcDocItem4, &QLabel::linkActivated, this, [this] { commands_->lcDocItem4CaptionClick(); });
    if (edDocNotes) {
        edDocNotes->setParent(details);
        edDocNotes->setMaximumHeight(80);
        form->addRow(lcDocItem4, edDocNotes);
    }
    auto* lists = new QTabWidget(details);
    lists->setObjectName(QStringLiteral("lcDocGroup2"));
    grdDocObj = new QTableView(lists);
    grdDocObj->setObjectName(QStringLiteral("grdDocObj"));
    // The box gets a function rather than an id, so it asks for the current document at the time
    // it needs it. The answer is -1 when there is none.
    docCitations = new CitationsBox(CitationOwner::Document, dmMain ? dmMain->qryDocSour : nullptr, QStringLiteral("Doc"),
                                    QStringLiteral("grdDocSour"), [this] { return currentId(); }, lists);
    grdDocSour = docCitations->grdSour;
    for (QTableView* t : {grdDocObj}) {
        t->verticalHeader()->setVisible(false);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->horizontalHeader()->setStretchLastSection(true);
    }
    lists->addTab(grdDocObj, QString());
    lists->addTab(docCitations, QString());
    form->addRow(lists);
    row->addWidget(details, 2);

    // The preview with its buttons and zoom, front and back side.
    lcDocGroup6 = new QTabWidget(lcDoc);
    lcDocGroup6->setObjectName(QStringLiteral("lcDocGroup6"));
    auto* front = new QWidget(lcDocGroup6);
    front->setObjectName(QStringLiteral("lcDocGroup3"));
    auto* frontCol = new QVBoxLayout(front);
    frontCol->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bnStretchDoc = toolButton(front, "bnStretchDoc");
    bnNormalDoc = toolButton(front, "bnNormalDoc");
    bnShowObj = toolButton(front, "bnShowObj");
    for (QToolButton* b : {bnStretchDoc, bnNormalDoc, bnShowObj})
        b->setCheckable(true);
    // Auto-exclusive buttons of the same parent switch each other off, so either fit or actual
    // size is down. bnShowObj is left out of this and toggles on its own.
    bnStretchDoc->setAutoExclusive(true);
    bnNormalDoc->setAutoExclusive(true);
    bnStretchDoc->setChecked(true);
    bnShowObj->setChecked(true);
    tbZoom = new QSlider(Qt::Horizontal, front);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    // The slider counts in percent of the full picture; 100 is what the actual size button sets.
    tbZoom->setRange(1, 200);
    tbZoom->setValue(100);
    bar->addWidget(bnStretchDoc);
    bar->addWidget(bnNormalDoc);
    bar->addWidget(bnShowObj);
    bar->addWidget(tbZoom, 1);
    frontCol->addLayout(bar);
    imgPreview = new FramedPictureView(front);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // Mouse events over the picture go to the viewport and not to the view itself, so the filter
    // has to sit there to see the double click.
    imgPreview->viewport()->installEventFilter(this);
    frontCol->addWidget(imgPreview, 1);
    imgPreviewBack = new QLabel(lcDocGroup6);
    imgPreviewBack->setObjectName(QStringLiteral("imgPreviewBack"));
    imgPreviewBack->setAlignment(Qt::AlignCenter);
    lcDocGroup6->addTab(front, QString());
    lcDocGroup6->addTab(imgPreviewBack, QString());
    lcDocGroup6->tabBar()->setVisible(false);
    row->addWidget(lcDocGroup6, 3);
    // A widget refuses a second layout while it still has one, so the old layout is deleted before
    // setLayout(). Deleting a layout does not delete the widgets it arranged, and the notes editor
    // has already moved to the form.
    if (old) {
        old->removeWidget(edDocNotes);
        delete old;
    }
    lcDoc->setLayout(row);
    if (QSplitter* s = page_.splitter)
        s->setSizes({500, 320});

    connect(bnStretchDoc, &QToolButton::clicked, this, [this] { bnStretchDocClick(); });
    connect(bnNormalDoc, &QToolButton::clicked, this, [this] { bnNormalDocClick(); });
    connect(bnShowObj, &QToolButton::clicked, this, [this] { bnShowObjClick(); });
    connect(tbZoom, &QSlider::valueChanged, this, [this](int z) {
        // Nothing to do when the view already stands at this zoom. While it is fitted, an equal
        // number is still acted on: moving the slider means leaving the fitted mode, so the actual
        // size button goes down and the zoom is set.
        if (z == imgPreview->zoom() && !imgPreview->fit())
            return;
        bnNormalDoc->setChecked(true);
        imgPreview->setZoom(z);
    });
    connect(imgPreview, &FramedPictureView::zoomChanged, this, [this](int z) {
        // The slider follows the view silently. Without the blocker its valueChanged would come
        // back as if the user had moved it, check bnNormalDoc and so end the fitted mode. It would
        // also send back a clamped number, as the slider stops at 200.
        const QSignalBlocker block(tbZoom);
        tbZoom->setValue(z);
    });
    connect(imgPreview, &FramedPictureView::frameClicked, this,
            [this](int index) { QTimer::singleShot(0, this, [this, index] { imgPreviewFrameClick(index); }); });
    // A larger view or zoom may need more of the photo's pixels than were decoded.
    connect(imgPreview, &FramedPictureView::layoutChanged, this, [this] {
        // Put off until the layout work is over, because ensurePreviewResolution() may set a new
        // picture and so change the very view that is sending this signal.
        QTimer::singleShot(0, this, [this] { ensurePreviewResolution(); });
    });
}

// The size is in device pixels, rounded up so that no edge pixel is lost. A viewport of 501 by 301
// at a ratio of 1.5 gives 751.5 by 451.5 and so 752 by 452.
QSize DocumentsPage::previewBound() const
{
    if (!imgPreview)
        return {};
    const qreal ratio = imgPreview->devicePixelRatioF();
    const QSize view = imgPreview->viewport()->size();
    return QSize(static_cast<int>(std::ceil(view.width() * ratio)), static_cast<int>(std::ceil(view.height() * ratio)));
}

// Reads the photo again from its file when the view wants more pixels than the image in hand.
// Icons, missing files, pictures of unknown full size and metafiles drawn by the worker are left
// as they are.
void DocumentsPage::ensurePreviewResolution()
{
    const DocPreview& p = preview_;
    const QSize have = imgPreview->picture().size();
    // A metafile is drawn once, at the size it was first wanted.
    if (p.docId <= 0 || !p.picture || p.iconOnly || !p.fileExists || !p.fullSize.isValid() || p.drawLater)
        return;
    const QSize need = imgPreview->pixelsWanted();
    if (need.isEmpty())
        return;
    const QImage larger = readPreviewPicture(p.filePath, p.rotate, need);
    // Only a wider image replaces the present one. This also ends the cycle in which setPicture()
    // leads to another layoutChanged: with 800 pixels in hand and a read that yields 1200, the
    // picture is replaced once, and the next read of 1200 is no gain and stops here.
    if (larger.isNull() || larger.width() <= have.width())
        return;
    preview_.image = larger;
    imgPreview->setPicture(larger, p.fullSize);
}

void DocumentsPage::buildGallerySheet(QWidget* sheet)
{
    sheet->setObjectName(QStringLiteral("tsDocGallery"));
    // Sheet 0 of pcDoc is the table and sheet 1 the gallery; the handlers of currentChanged below
    // go by these indexes.
    pcDoc->widget(0)->setObjectName(QStringLiteral("tsDocTable"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, sheet);
    dxGalleryControl = new ui::IconGallery(split);
    dxGalleryControl->setObjectName(QStringLiteral("dxGalleryControl"));
    split->addWidget(dxGalleryControl);
    col->addWidget(split, 1);
    tbItemSize = new QSlider(Qt::Horizontal, sheet);
    tbItemSize->setObjectName(QStringLiteral("tbItemSize"));
    tbItemSize->setRange(1, 7);
    tbItemSize->setValue(3);
    tbItemSize->setMaximumWidth(200);
    col->addWidget(tbItemSize, 0, Qt::AlignRight);
    // The slider got its value before its signal was connected, so the first size is applied by
    // hand: position 3 makes pictures of 120 by 120. It also keeps the default from being written
    // to the held settings.
    cxTrackBar1PropertiesChange(3);
    // The details panel goes with the sheet that is shown.
    connect(pcDoc, &QStackedWidget::currentChanged, this, [this, split](int i) {
        // There is a single details panel for both sheets. Adding it to one splitter takes it out
        // of the other.
        if (i == 1)
            split->addWidget(lcDoc);
        else if (page_.splitter)
            page_.splitter->addWidget(lcDoc);
        // Qt hides a widget when its parent changes, so the panel has to be shown again after the
        // move.
        lcDoc->show();
    });
    connect(tbItemSize, &QSlider::valueChanged, this, [this](int v) {
        cxTrackBar1PropertiesChange(v);
        main_.setHeldValue(QStringLiteral("GalleryItemSize"), v);
    });
    connect(dxGalleryControl, &ui::IconGallery::itemClicked, this, [this](int tag) { dxGalleryControlItemClick(tag); });
    connect(dxGalleryControl, &ui::IconGallery::itemDoubleClicked, this, [this](int tag) {
        // The document is made current at once, while the view command waits for the event loop.
        // By then dxGalleryControlDblClick() goes by the item that is checked in the gallery.
        dxGalleryControlItemClick(tag);
        QTimer::singleShot(0, this, [this] { dxGalleryControlDblClick(); });
    });
    connect(dxGalleryControl, &ui::IconGallery::itemContextMenu, this, [this](int tag, const QPoint& at) {
        if (tag < 0)
            return; // between items: the current document stays
        dxGalleryControlItemClick(tag);
        // The menu is made later, in buildCommands(), so the pointer is tested when the click
        // comes and not when the handler is connected.
        if (pmDoc)
            pmDoc->popup(at);
    });
}

void DocumentsPage::buildNavigation()
{
    pcDocView = new QTabWidget;
    pcDocView->setObjectName(QStringLiteral("pcDocView"));
    tlAlbum = new AlbumTreeView(pcDocView);
    grdDocPers = new QListView(pcDocView);
    grdDocPers->setObjectName(QStringLiteral("grdDocPers"));
    grdDocPers->setUniformItemSizes(true);
    grdDocPers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcDocView->addTab(tlAlbum, commandIcon(QStringLiteral("bnAlbums")), QString());
    pcDocView->addTab(grdDocPers, commandIcon(QStringLiteral("bnPersons")), QString());
    main_.dxNavBar->setGroupWidget(TfmMain::grpDoc, pcDocView);

    albumModel_ = new AlbumTreeModel(dmMain->qryAlbum, QStringLiteral("ALBUM_ID"), QStringLiteral("PARENT_ID"), this);
    albumModel_->setColumns({QStringLiteral("ALBUM_NAME")});
    tlAlbum->setModel(albumModel_);
    albumModel_->bindView(tlAlbum);
    tlAlbum->albumOf = [this](const QModelIndex& i) {
        // The same path from tree index to stored row as for the icons. An index without a row
        // gives -1, which stands for no album.
        const int row = albumModel_->rowOfIndex(i);
        const int stored = dmMain->qryAlbum->storedRow(row);
        return stored < 0 ? -1 : dmMain->qryAlbum->valueAt(stored, dmMain->qryAlbum->fieldIndex(QStringLiteral("ALBUM_ID"))).toInt();
    };
    tlAlbum->onDocDropped = [this](int docId, int albumId) {
        // The drop is carried out after the tree has finished with the drop event, since it may
        // change the data the tree is showing. The ids are captured by value, as the arguments are
        // gone by then.
        QTimer::singleShot(0, this, [this, docId, albumId] { dropDocOnAlbum(docId, albumId); });
    };
    tlAlbum->onAlbumMoved = [this](int albumId, int targetId, bool asChild, bool before) {
        QTimer::singleShot(0, this, [=, this] { tlAlbumMoveTo(albumId, targetId, asChild, before); });
    };
    // The focused album decides the list.
    connect(dmMain->qryAlbum, &db::Dataset::dataChanged, this, [this] {
        // On the persons tab the list belongs to a person, so a change in the album query must not
        // replace it. A closed or empty album query has no focused album to act on, which also
        // covers the signals sent while clear() closes it.
        if (!dmMain->qryAlbum->active() || dmMain->qryAlbum->isEmpty() || pcDocView->currentIndex() != 0)
            return;
        main_.setHeldValue(QStringLiteral("albumID"), currentAlbumId());
        // dsAlbumDataChange() reports whether it acted on the album. The document side is brought
        // up to date when it returns true.
        if (dsAlbumDataChange(*dmMain, currentAlbumId()))
            dsDocDataChange(*dmMain);
    });
    connect(pcDocView, &QTabWidget::currentChanged, this, [this](int i) {
        main_.setHeldValue(QStringLiteral("pcDocView.ActivePageIndex"), i);
        pcDocViewChange(i);
    });
    // The held value counts from 1: the table, index 0, is kept as 1 and the gallery, index 1, as
    // 2. restoreLayout() reads the values of the record panels in the same way.
    connect(pcDoc, &QStackedWidget::currentChanged, this,
            [this](int i) { main_.setHeldValue(QStringLiteral("Doc_TypeView"), i == 1 ? 2 : 1); });
    tlAlbum->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tlAlbum, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (pmAlbum)
            pmAlbum->popup(tlAlbum->viewport()->mapToGlobal(p));
    });
}

void DocumentsPage::localize()
{
    // The form rows were added with nameless blank labels, so a caption is reached through the
    // form's own pairing of field and label. The result is null if the field no longer sits in a
    // form layout.
    auto label = [](QWidget* field) {
        auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
        return form ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr;
    };
    if (QLabel* l = label(lblDocName))
        l->setText(GetUIString(sDoc) + QLatin1Char(':'));
    if (QLabel* l = label(lblDocDate))
        l->setText(GetUIString(sDate) + QLatin1Char(':'));
    if (QLabel* l = label(lblDocPlace))
        l->setText(GetUIString(sPlace) + QLatin1Char(':'));
    if (QLabel* l = label(lblDocAlbum))
        l->setText(GetUIString(sAlbum) + QLatin1Char(':'));
    // The translated word goes into rich text, so characters such as & or < in it are escaped.
    lcDocItem4->setText(QStringLiteral("<a href=\"notes\">%1:</a>").arg(GetUIString(sNote).toHtmlEscaped()));
    if (dmMain) {
        labelDocumentColumns(*dmMain->qryDoc);
        // The headers are taken from the dataset's labels, so the model has to announce the change
        // for the view to repaint them. With no columns the last section would be -1, and before
        // the first activate() there is no model at all.
        if (docModel_ && docModel_->columnCount() > 0)
            Q_EMIT docModel_->headerDataChanged(Qt::Horizontal, 0, docModel_->columnCount() - 1);
        dmMain->dxDocObj.setDisplayLabel(QStringLiteral("TYPE_ID"), GetUIString(sType));
        dmMain->dxDocObj.setDisplayLabel(QStringLiteral("OBJ_NAME"), GetUIString(sEvenTypeName));
    }
    // A tab widget keeps its pages in an inner stacked widget, so the tab widget is the
    // grandparent of the table and not its parent.
    if (auto* lists = qobject_cast<QTabWidget*>(grdDocObj->parentWidget()->parentWidget())) {
        lists->setTabText(0, GetUIString(sRelatObj));
        lists->setTabText(1, GetUIString(sSours));
    }
    docCitations->localize();
    lcDocGroup6->setTabText(0, GetUIString(sFrontSide));
    lcDocGroup6->setTabText(1, GetUIString(sBackSide));
    bnStretchDoc->setToolTip(GetUIString(sFitSize));
    bnNormalDoc->setToolTip(GetUIString(sActualSize));
    bnShowObj->setToolTip(GetUIString(sShowRelatedObj));
    pcDocView->setTabText(0, GetUIString(sAlbums));
    pcDocView->setTabText(1, GetUIString(sPersons));
    tbItemSize->setToolTip(GetUIString(sCardSize));
    const std::pair<const char*, LocRes> captions[] = {
        {"bnViewDoc", sView},          {"bnOpenDoc", sOpenFile},         {"bnSaveAsDocCard", sSaveAs},
        {"bnSaveAsDoc", sSaveAs},      {"bnDocGroup", sGalleryGroupType}, {"bnGalTextNone", sTableGridNone},
        {"bnGalTextTop", sInfoPanelPositionTop}, {"bnGalTextLeft", sLeft}, {"bnGalTextRight", sRight},
        {"bnGalTextBottom", sInfoPanelPositionBottom}, {"bnGalColAuto", sAuto}, {"bnNewAlbum", sCreate},
        {"bnEditAlbum", sEdit},        {"bnDelAlbum", sDel},             {"bnAlbumExpand", sTableExpandAll},
        {"bnAlbumCollapse", sTableCollapseAll}, {"bnRefreshDoc", sRefresh}, {"bnNewDoc", sAddLinkDoc},
        {"bnHistoryDoc", sHistory},
    };
    // Names without a registered action are skipped, so an entry in this table does no harm when
    // its command does not exist.
    for (const auto& [name, key] : captions)
        if (QAction* a = act(QString::fromLatin1(name)))
            a->setText(GetUIString(key));
    if (pmDoc) {
        pmDoc->setTitle(GetUIString(sDoc));
        // The submenus are found by the object names that buildCommands() gives them. A name
        // changed there has to be changed here as well, or the title stays blank.
        if (auto* m = pmDoc->findChild<QMenu*>(QStringLiteral("bnGalText")))
            m->setTitle(GetUIString(sGalTextPosition));
        if (auto* m = pmDoc->findChild<QMenu*>(QStringLiteral("bnGalCol")))
            m->setTitle(GetUIString(sColumnCount));
    }
}

// The filter is read from the three buttons each time and not stored. A button whose action does
// not exist counts as up.
QString DocumentsPage::GetDocTypeFilter() const
{
    auto down = [this](const char* name) {
        QAction* a = act(QString::fromLatin1(name));
        return a && a->isChecked();
    };
    return docTypeFilterText(down("bnDocShowFoto"), down("bnDocShowVideo"), down("bnDocShowDoc"));
}

void DocumentsPage::buildCommands()
{
    // Wraps a command so that it runs from the event loop, after the menu or button that triggered
    // it has closed its own event. The page is the timer's context, so a command still waiting is
    // dropped if the page is destroyed first.
    auto queued = [this](auto fn) {
        return [this, fn] { QTimer::singleShot(0, this, [this, fn] { fn(this); }); };
    };
    // An action the main window already has is reused, with its icon and place in the window.
    // Otherwise a new one is made and registered, which is what lets act() find it by name later
    // on.
    auto wire = [&](const char* name, auto fn) {
        QAction* a = act(QString::fromLatin1(name));
        if (!a) {
            a = new QAction(QString::fromLatin1(name), this);
            a->setObjectName(QString::fromLatin1(name));
            main_.registerAction(a);
        }
        connect(a, &QAction::triggered, this, queued(fn));
        return a;
    };
    wire("bnNewDoc", [](DocumentsPage* p) { p->commands().bnNewDocClick(); });
    wire("bnEditDoc", [](DocumentsPage* p) { p->commands().bnEditDocClick(); });
    wire("bnDelDoc", [](DocumentsPage* p) { p->commands().bnDelDocClick(); });
    wire("bnSlideShow", [](DocumentsPage* p) { p->commands().bnSlideShowClick(); });
    QAction* view = wire("bnViewDoc", [](DocumentsPage* p) { p->commands().bnViewDocClick(); });
    QAction* open = wire("bnOpenDoc", [](DocumentsPage* p) { p->commands().bnOpenDocClick(); });
    QAction* saveCard = wire("bnSaveAsDocCard", [](DocumentsPage* p) { p->commands().bnSaveAsDocCardClick(); });
    QAction* saveAs = wire("bnSaveAsDoc", [](DocumentsPage* p) { p->commands().bnSaveAsDocCardClick(); });
    QAction* refresh = wire("bnRefreshDoc", [](DocumentsPage* p) { p->refreshDocs(-1); });
    QAction* history = wire("bnHistoryDoc", [](DocumentsPage* p) { p->commands().bnHistoryDocClick(); });
    QAction* group = wire("bnDocGroup", [](DocumentsPage* p) { p->bnDocGroupClick(); });
    group->setCheckable(true);
    for (const char* k : {"bnDocShowFoto", "bnDocShowVideo", "bnDocShowDoc"}) {
        // The three buttons share one handler because it reads all their states through
        // GetDocTypeFilter(). Setting the first one checked does not run it, as setChecked() does
        // not emit triggered.
        QAction* a = wire(k, [](DocumentsPage* p) { p->bnDocShowFotoClick(); });
        a->setCheckable(true);
        a->setChecked(qstrcmp(k, "bnDocShowFoto") == 0);
        kindButtons_ << a;
    }
    auto* texts = new QActionGroup(this);
    const char* const textNames[] = {"bnGalTextNone", "bnGalTextTop", "bnGalTextLeft", "bnGalTextRight",
                                     "bnGalTextBottom"};
    for (int t = 1; t <= 5; ++t) {
        // The tag is captured by value, so each action keeps its own number after the loop has
        // moved on. Tag 5, the text below the picture, is the one that starts checked.
        QAction* a = wire(textNames[t - 1], [t](DocumentsPage* p) { p->bnGalTextNoneClick(t); });
        a->setCheckable(true);
        a->setChecked(t == 5);
        texts->addAction(a);
    }
    auto* cols = new QActionGroup(this);
    const char* const colNames[] = {"bnGalColAuto", "bnGalCol3", "bnGalCol4", "bnGalCol5"};
    for (int t = 1; t <= 4; ++t) {
        QAction* a = wire(colNames[t - 1], [t](DocumentsPage* p) { p->bnGalColAutoClick(t); });
        a->setCheckable(true);
        a->setChecked(t == 1);
        // Tags 2, 3 and 4 stand for 3, 4 and 5 columns, so the caption is the tag plus one. Tag 1
        // is the automatic count, and its caption comes from localize().
        if (t > 1)
            a->setText(QString::number(t + 1));
        cols->addAction(a);
    }
    // Albums.
    QAction* newAlbum = wire("bnNewAlbum", [](DocumentsPage* p) { p->bnNewAlbumClick(); });
    QAction* editAlbum = wire("bnEditAlbum", [](DocumentsPage* p) { p->bnEditAlbumClick(); });
    QAction* delAlbum = wire("bnDelAlbum", [](DocumentsPage* p) { p->bnDelAlbumClick(); });
    QAction* expand = wire("bnAlbumExpand", [](DocumentsPage* p) { p->bnAlbumExpandClick(1); });
    QAction* collapse = wire("bnAlbumCollapse", [](DocumentsPage* p) { p->bnAlbumExpandClick(2); });

    pmDoc = new QMenu(dxGalleryControl);
    pmDoc->setObjectName(QStringLiteral("pmDoc"));
    pmDoc->addAction(view);
    pmDoc->addAction(open);
    pmDoc->addSeparator();
    pmDoc->addAction(act(QStringLiteral("bnNewDoc")));
    pmDoc->addAction(act(QStringLiteral("bnEditDoc")));
    pmDoc->addAction(act(QStringLiteral("bnDelDoc")));
    pmDoc->addSeparator();
    pmDoc->addAction(history);
    pmDoc->addAction(refresh);
    pmDoc->addAction(saveAs);
    pmDoc->addSeparator();
    pmDoc->addAction(group);
    QMenu* textMenu = pmDoc->addMenu(commandIcon(QStringLiteral("bnGalTextBottom")), QString());
    textMenu->setObjectName(QStringLiteral("bnGalText"));
    textMenu->addActions(texts->actions());
    QMenu* colMenu = pmDoc->addMenu(commandIcon(QStringLiteral("bnGalColAuto")), QString());
    colMenu->setObjectName(QStringLiteral("bnGalCol"));
    colMenu->addActions(cols->actions());

    pmDocPreview = new QMenu(imgPreview);
    pmDocPreview->setObjectName(QStringLiteral("pmDocPreview"));
    pmDocPreview->addAction(view);
    pmDocPreview->addAction(open);
    pmDocPreview->addAction(act(QStringLiteral("bnEditDoc")));
    // Printing is not wired on this page. The entry appears if the main window had registered its
    // action before the page was built.
    if (QAction* print = act(QStringLiteral("bnPrintDoc")))
        pmDocPreview->addAction(print);
    pmDocPreview->addAction(saveCard);
    imgPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgPreview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmDocPreview->popup(imgPreview->mapToGlobal(p)); });
    // The list's popup (the main window's) is this menu alone: it holds the
    // page's own refresh and save as.
    grdDoc->setProperty(kPageMenuProperty, QVariant::fromValue<QObject*>(pmDoc));
    grdDoc->setProperty(kPageMenuWholeProperty, true);

    pmAlbum = new QMenu(tlAlbum);
    pmAlbum->setObjectName(QStringLiteral("pmAlbum"));
    pmAlbum->addActions({newAlbum, editAlbum, delAlbum});
    pmAlbum->addSeparator();
    pmAlbum->addActions({expand, collapse});
}

// The -1 covers a missing, closed or empty query alike, so callers test for an id above zero and
// need not look at the query themselves.
int DocumentsPage::currentId() const
{
    db::Query* q = dmMain ? dmMain->qryDoc : nullptr;
    if (!q || !q->active() || q->isEmpty())
        return -1;
    return q->fieldByName(QStringLiteral("DOC_ID")).asInteger();
}

bool DocumentsPage::locate(int docId)
{
    db::Query* q = dmMain->qryDoc;
    if (!q->active() || docId <= 0)
        return false;
    return q->locate(QStringLiteral("DOC_ID"), docId);
}

void DocumentsPage::fillGallery()
{
    db::Query* q = dmMain->qryDoc;
    if (!q->active()) {
        dxGalleryControl->clearGroups();
        return;
    }
    labelDocumentColumns(*q);
    if (docModel_ && docModel_->columnCount() > 0)
        Q_EMIT docModel_->headerDataChanged(Qt::Horizontal, 0, docModel_->columnCount() - 1);
    // The gallery is filled from the same query that drives the page, so the current document is
    // noted first and looked up again afterwards. Without this the fill could leave the page on
    // another document.
    const int keep = currentId();
    QAction* group = act(QStringLiteral("bnDocGroup"));
    FillDocTypeGallery(group && group->isChecked(), *dxGalleryControl, *q);
    // Moving back to the document happens with the controls disabled, so the dataChanged handler
    // set up in activate() does not react to it.
    q->disableControls();
    if (keep > 0)
        q->locate(QStringLiteral("DOC_ID"), keep);
    else
        q->first();
    q->enableControls();
    dxGalleryControl->checkTag(currentId());
}

void DocumentsPage::refreshDocs(int docId)
{
    db::Query* q = dmMain->qryDoc;
    // The id has to be taken before the query is closed, because currentId() gives -1 from then
    // on. A docId above zero wins, for instance that of a document just added; refreshDocs(-1)
    // keeps the present one.
    const int keep = docId > 0 ? docId : currentId();
    ui::WaitScope wait;
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    q->disableControls();
    if (q->active())
        q->close();
    q->open();
    // The kept document may be gone or may not match the list's conditions any more; the first row
    // then becomes current.
    if (keep <= 0 || !q->locate(QStringLiteral("DOC_ID"), keep))
        q->first();
    q->enableControls();
    fillGallery();
    dmMain->UpdateNavCounts(dmMain->qryDoc, QStringLiteral("DOC_ID"));
    // The handler of dataChanged skips its work while the controls are disabled, so the details
    // are brought up to date explicitly once the list is complete.
    dsDocDataChange(*dmMain);
    updateCommands();
}

void DocumentsPage::activate()
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    // The models and their connections are made on the first visit with an open database. They
    // outlive clear(), so this block must not run twice, or each change would be handled twice.
    if (!docModel_) {
        docModel_ = new DocTableModel(dmMain->qryDoc, this);
        docModel_->setColumns({QStringLiteral("DOC_NAME"), QStringLiteral("DOC_TYPE_NAME"),
                               QStringLiteral("ALBUM_NAME"), QStringLiteral("DATE_STR"),
                               QStringLiteral("PLACE_NAME"), QStringLiteral("FILE_NAME"),
                               QStringLiteral("FILE_SIZE"), QStringLiteral("CREATE_DATE"), QStringLiteral("DOC_ID")});
        grdDoc->setModel(docModel_);
        docModel_->bindView(grdDoc);
        connect(grdDoc, &QTableView::doubleClicked, this,
                [this] { QTimer::singleShot(0, this, [this] { commands_->bnViewDocClick(); }); });
        // The kind of a linked object by name.
        dmMain->dxDocObj.setDisplayText(QStringLiteral("TYPE_ID"), [](const db::RowRef&, const QVariant& v) {
            // Kind 3, for example, reads entry 2 of the table and shows the word for an event.
            // Kinds outside 1 to 4 give an empty text and never reach the table.
            static const LocRes kKinds[] = {sPerson, sFamily, sPersEvent, sText};
            const int k = v.toInt();
            return k >= 1 && k <= 4 ? GetUIString(kKinds[k - 1]) : QString();
        });
        objModel_ = new db::DatasetModel(&dmMain->dxDocObj, this);
        objModel_->setColumns({QStringLiteral("TYPE_ID"), QStringLiteral("OBJ_NAME")});
        grdDocObj->setModel(objModel_);
        connect(dmMain->qryDoc, &db::Dataset::dataChanged, this, [this] {
            // Methods that reopen the query disable the controls and do this work themselves at
            // the end. Without the test the details would be loaded for rows that are current only
            // in passing.
            if (dmMain->qryDoc->controlsDisabled())
                return;
            dsDocDataChange(*dmMain);
            dxGalleryControl->checkTag(currentId());
            updateCommands();
        });
        grdDocPers->setModel(main_.persModel);
        // columnOfField() may give a negative number for a field that is not among the columns;
        // the first column is shown then.
        grdDocPers->setModelColumn(qMax(0, main_.persModel->columnOfField(QStringLiteral("DISPLAY_NAME"))));
        // setModel() gives the list a new selection model, so this connection has to come after
        // it.
        connect(grdDocPers->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& i) {
                    if (pcDocView->currentIndex() == 1 && i.isValid())
                        showPersonDocs(main_.persModel->keyAt(i.row()));
                });
    }
    // Set on each visit and not just the first, because clear() empties both pointers while the
    // models stay.
    page_.query = dmMain->qryDoc;
    page_.model = docModel_;
    db::Query* albums = dmMain->qryAlbum;
    if (!albums->active()) {
        ui::WaitScope wait;
        albums->disableControls();
        albums->open();
        albums->first();
        albums->enableControls();
        tlAlbum->expandAll();
    }
    // The album remembered by restoreLayout() can be found only now that the albums are open. It
    // is used once; later visits stay on whatever album is current.
    if (pendingAlbum_ > 0) {
        locateAlbum(pendingAlbum_);
        pendingAlbum_ = -1;
    }
    if (pcDocView->currentIndex() == 0) {
        // With the document list closed, the note of the album last shown no longer describes
        // anything on screen. It is dropped so that the album counts as new.
        if (!dmMain->qryDoc->active())
            mainState().fShownAlbumID.clear();
        // If the album brought no change and the list is still closed, it is opened with the
        // conditions it has, so the page does not come up without a list.
        if (!dsAlbumDataChange(*dmMain, currentAlbumId()) && !dmMain->qryDoc->active())
            refreshDocs(-1);
    } else {
        pcDocViewChange(1);
    }
    dsDocDataChange(*dmMain);
    ui::setDataText(main_.lblHeader2, preview_.docId > 0 ? preview_.header : QString());
    updateCommands();
}

void DocumentsPage::restoreLayout()
{
    auto held = [this](const char* name, int def) {
        const QVariant v = main_.heldValue(QString::fromLatin1(name));
        return v.isValid() ? v.toInt() : def;
    };
    tbItemSize->setValue(qBound(1, held("GalleryItemSize", 3), 7));
    // The held number is the reverse of the button: 0 means grouped. Without a held value the
    // default of 1 leaves the gallery in one group.
    if (QAction* group = act(QStringLiteral("bnDocGroup")))
        group->setChecked(held("DocGroup", 1) == 0); // 0: grouped by document type
    const int text = qBound(0, held("GalleryTextAlign", 4), 4);
    // Positions 0..4 are the tags 1, 3, 4, 2, 5 of the text buttons (none, top, left, right, bottom).
    static const int kTagOf[] = {1, 3, 4, 2, 5};
    // Ordered by position, unlike the tags. A held 3 picks bnGalTextTop here and tag 2 above, and
    // bnGalTextNoneClick(2) then takes the top position.
    static const char* const kNames[] = {"bnGalTextNone", "bnGalTextLeft", "bnGalTextRight", "bnGalTextTop",
                                         "bnGalTextBottom"};
    if (QAction* a = act(QString::fromLatin1(kNames[text])))
        a->setChecked(true);
    // Checking the action does not trigger its command, so the position is applied by a call of
    // its own.
    bnGalTextNoneClick(kTagOf[text]);
    pcDocView->setCurrentIndex(qBound(0, held("pcDocView.ActivePageIndex", 0), 1));
    pendingAlbum_ = held("albumID", -1);
    for (RecordDocsPanel* panel : main_.findChildren<RecordDocsPanel*>()) {
        const QString p = panel->config().prefix;
        // Each record panel keeps its settings under its own prefix. A held 1 selects the table;
        // any other number, and also a missing value, which reads as 0, selects the gallery.
        panel->bnPersDocViewTableClick(main_.heldValue(p + QStringLiteral("Doc_TypeView")).toInt() == 1 ? 1 : 2);
        const QVariant size = main_.heldValue(QStringLiteral("GalleryItemSize%1Doc").arg(p));
        panel->tbDoc->setValue(qBound(1, size.isValid() ? size.toInt() : 3, 7));
    }
}

// Undoes what activate() filled, for a database that is going away, and keeps the models for the
// next one. preview_ is reset before updateCommands(), which reads it and would otherwise judge by
// the old document.
void DocumentsPage::clear()
{
    if (dmMain) {
        dmMain->qryDoc->close();
        dmMain->qryAlbum->close();
        dmMain->qryDocSour->close();
        dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    }
    mainState().fShownAlbumID.clear();
    page_.query = nullptr;
    page_.model = nullptr;
    dxGalleryControl->clearGroups();
    preview_ = DocPreview();
    imgPreview->setFrames({});
    imgPreview->setPicture(QImage());
    imgPreviewBack->clear();
    shownPersId_ = -1;
    updateCommands();
}

void DocumentsPage::showPersonDocs(int persId)
{
    db::Query* q = dmMain->qryDoc;
    ui::WaitScope wait;
    shownPersId_ = persId;
    mainState().fShownAlbumID.clear();
    q->disableControls();
    q->close();
    // The query is changed by replacing whole lines of its SQL, which must be done while it is
    // closed. The numbers are positions in the text of qryDoc, so adding or removing a line there
    // means adjusting them here.
    q->replaceLine(23, QStringLiteral("(((((DOC AS D LEFT OUTER JOIN PERS_DOC AS PD ON D.DOC_ID = PD.DOC_ID)"));
    // The line is a complete condition with its own AND, for instance "(PD.PERS_ID = 12) AND" for
    // person 12. Without a person the caller passes -1, which goes into the condition as it is.
    q->replaceLine(30, QStringLiteral("(PD.PERS_ID = %1) AND").arg(persId));
    q->replaceLine(31, docTypeCondition(GetDocTypeFilter()));
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    q->open();
    q->first();
    q->enableControls();
    fillGallery();
    dsDocDataChange(*dmMain);
    updateCommands();
}

void DocumentsPage::pcDocViewChange(int index)
{
    if (!dmMain || !dmMain->ADOConnection.isOpen())
        return;
    if (index == 0) {
        // The same album is listed again (the kind filter may differ).
        mainState().fShownAlbumID = QStringLiteral("-1");
        // The tab can be switched before activate() has opened the albums, so they are opened here
        // if need be. currentAlbumId() below needs a current row.
        if (!dmMain->qryAlbum->active()) {
            dmMain->qryAlbum->open();
            dmMain->qryAlbum->first();
        }
        dsAlbumDataChange(*dmMain, currentAlbumId());
        dsDocDataChange(*dmMain);
        return;
    }
    const QModelIndex i = grdDocPers->currentIndex();
    // The person focused in this list comes first. If none is focused, the one current on the
    // persons page is used, and -1 is left when neither exists.
    int persId = i.isValid() ? main_.persModel->keyAt(i.row()) : -1;
    if (persId <= 0 && main_.persPage)
        persId = main_.persPage->currentId();
    showPersonDocs(persId);
}

void DocumentsPage::bnDocShowFotoClick()
{
    db::Query* q = dmMain->qryDoc;
    if (!q->active())
        return;
    ui::WaitScope wait;
    q->disableControls();
    q->close();
    // Just the line with the document kinds is replaced. The album or person condition stays in
    // the SQL, so the same list is narrowed or widened. The list then starts at its first row, as
    // the former document may have been filtered out.
    q->replaceLine(31, docTypeCondition(GetDocTypeFilter()));
    dmMain->qryDocSour->setParam(QStringLiteral("DOC_ID"), QVariant());
    q->open();
    q->first();
    q->enableControls();
    fillGallery();
    dsDocDataChange(*dmMain);
    updateCommands();
}

void DocumentsPage::bnDocGroupClick()
{
    // Written as 0 for grouped, the form restoreLayout() reads back. Grouping alters the gallery
    // alone, so the query is not reopened.
    if (QAction* group = act(QStringLiteral("bnDocGroup")))
        main_.setHeldValue(QStringLiteral("DocGroup"), group->isChecked() ? 0 : 1);
    if (dmMain->qryDoc->active())
        fillGallery();
}

void DocumentsPage::bnGalTextNoneClick(int tag)
{
    // Tags 1..5: none, top, left, right, bottom.
    static const int kPositions[] = {ui::IconGallery::TextNone, ui::IconGallery::TextTop, ui::IconGallery::TextLeft,
                                     ui::IconGallery::TextRight, ui::IconGallery::TextBottom};
    if (tag < 1 || tag > 5)
        return;
    textPosition_ = kPositions[tag - 1];
    main_.setHeldValue(QStringLiteral("GalleryTextAlign"), textPosition_);
    // Goes through the size handler instead of setting the gallery directly, since the smallest
    // size has a text position of its own. The chosen position is kept in textPosition_ and
    // returns when the pictures are made larger.
    cxTrackBar1PropertiesChange(tbItemSize->value());
}

void DocumentsPage::bnGalColAutoClick(int tag)
{
    // A count of 0 is passed for the automatic choice; tag 2 gives 3 columns and tag 4 gives 5.
    // Other tags are ignored.
    static const int kColumns[] = {0, 3, 4, 5};
    if (tag >= 1 && tag <= 4)
        dxGalleryControl->setColumnCount(kColumns[tag - 1]);
}

void DocumentsPage::cxTrackBar1PropertiesChange(int position)
{
    position = qBound(1, position, 7);
    if (position == 1) {
        // Small pictures: the text goes to the right unless there is none.
        dxGalleryControl->setTextPosition(textPosition_ == ui::IconGallery::TextNone ? textPosition_
                                                                                      : ui::IconGallery::TextRight);
        dxGalleryControl->setImageSize(QSize(32, 32));
    } else {
        dxGalleryControl->setTextPosition(textPosition_);
        // Each step adds 40 pixels: position 2 gives 80 by 80 and position 6 gives 240 by 240.
        // Position 7 passes an invalid size in place of a fixed one.
        dxGalleryControl->setImageSize(position == 7 ? QSize() : QSize(40 * position, 40 * position));
    }
}

void DocumentsPage::dxGalleryControlItemClick(int docId)
{
    // Moving the query is all a click has to do; the dataChanged handler then follows with the
    // details, the check mark and the commands.
    if (dmMain->qryDoc->active())
        locate(docId);
}

void DocumentsPage::dxGalleryControlDblClick()
{
    const int tag = dxGalleryControl->checkedTag();
    // This runs from a timer, so the query may have moved since the click, and the checked item is
    // located once more. With nothing checked, the current document is viewed.
    if (tag > 0)
        locate(tag);
    commands_->bnViewDocClick();
}

void DocumentsPage::updateCommands()
{
    // The editors are function slots that other parts fill in. A command that depends on one stays
    // disabled while its slot is empty, so the handler is not reached without an editor.
    EditorHost& host = mainHooks().editors;
    const bool open = dmMain && dmMain->ADOConnection.isOpen();
    const bool has = currentId() > 0;
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = act(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    enable("bnNewDoc", open);
    enable("bnEditDoc", has && static_cast<bool>(host.ShowDoc));
    enable("bnDelDoc", has);
    // A document that is not a picture has no view (its file opens with Open file).
    enable("bnViewDoc", has && preview_.picture);
    enable("bnOpenDoc", has && preview_.fileExists);
    enable("bnSaveAsDocCard", has);
    enable("bnSaveAsDoc", has);
    enable("bnSlideShow", has && static_cast<bool>(host.ShowPreviewImagesQuery));
    enable("bnPrintDoc", has && static_cast<bool>(host.ShowPreview));
    enable("bnHistoryDoc", has && static_cast<bool>(host.ShowHistory));
    enable("bnNewAlbum", open && static_cast<bool>(host.TfmAlbum));
    enable("bnEditAlbum", open && static_cast<bool>(host.TfmAlbum) && currentAlbumId() > 0);
    enable("bnDelAlbum", open && currentAlbumId() > 0);
    for (const char* n : {"bnDocShowFoto", "bnDocShowVideo", "bnDocShowDoc", "bnDocGroup", "bnRefreshDoc"})
        enable(n, open);
}

void DocumentsPage::showDocPreview(const DocPreview& p)
{
    preview_ = p;
    db::Query* q = dmMain->qryDoc;
    // The preview can name a document while the list is closed or empty. The fields are then shown
    // blank instead of being read from a row that does not exist.
    const bool row = p.docId > 0 && q->active() && !q->isEmpty();
    ui::setDataText(lblDocName, row ? q->fieldByName(QStringLiteral("DOC_NAME")).asString() : QString());
    ui::setDataText(lblDocDate, row ? q->fieldByName(QStringLiteral("DATE_STR")).asString() : QString());
    ui::setDataText(lblDocPlace, row ? q->fieldByName(QStringLiteral("PLACE_NAME")).asString() : QString());
    ui::setDataText(lblDocAlbum, row ? q->fieldByName(QStringLiteral("ALBUM_NAME")).asString() : QString());
    if (edDocNotes)
        edDocNotes->setPlainText(row ? q->fieldByName(QStringLiteral("NOTES")).asString() : QString());
    if (p.docId <= 0) {
        imgPreview->setFrames({});
        imgPreview->setPicture(QImage());
        lcDocGroup6->tabBar()->setVisible(false);
        updateCommands();
        return;
    }
    const bool picture = p.picture && !p.iconOnly;
    bnStretchDoc->setEnabled(picture);
    bnNormalDoc->setEnabled(picture);
    bnShowObj->setEnabled(picture && p.fileExists);
    tbZoom->setVisible(picture);
    imgPreview->setFrameStyle(readFrameStyle());
    // Marked areas are placed on the real picture, so they are dropped for an icon or a missing
    // file. Whether they are visible is a separate matter, settled by the button.
    imgPreview->setFrames(p.fileExists && picture ? p.frames : QList<TFotoRect>{});
    imgPreview->setFramesShown(bnShowObj->isChecked());
    imgPreview->setPicture(p.image, p.fullSize);
    // An icon is shown at its own size and not stretched to the view, whatever mode the buttons
    // are in. The buttons keep their state for the next picture.
    if (p.iconOnly)
        imgPreview->setZoom(100);
    else if (picture)
        applyPreviewMode();
    lcDocGroup6->tabBar()->setVisible(p.hasBack);
    // The tab bar has just been hidden, so a page left on the back side would offer no way to
    // return to the front.
    if (!p.hasBack)
        lcDocGroup6->setCurrentIndex(0);
    // The back is scaled to fit a square of 480 with its proportions kept: a scan of 960 by 1200
    // becomes 384 by 480.
    if (!p.back.isNull())
        imgPreviewBack->setPixmap(QPixmap::fromImage(p.back.scaled(480, 480, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else if (!p.hasBack)
        imgPreviewBack->clear();
    if (grdDocObj->model())
        grdDocObj->resizeColumnToContents(0);
    updateCommands();
    // Started last, when preview_ and the widgets already stand for this document. The icon
    // remains in view until the worker delivers.
    if (p.drawLater)
        drawMetafilePreview(p);
}

void DocumentsPage::drawMetafilePreview(const DocPreview& p)
{
    // A metafile may take up to the decoder's time limit: drawn on a worker,
    // shown if the same document is still the current one.
    struct Drawn {
        QImage image;
        QSize full;
    };
    auto* watcher = new QFutureWatcher<Drawn>(this);
    // Copied because the handler runs later, when the preview passed by reference may be gone or
    // hold another document.
    const int docId = p.docId;
    connect(watcher, &QFutureWatcher<Drawn>::finished, this, [this, watcher, docId] {
        watcher->deleteLater();
        const Drawn d = watcher->result();
        // A result is dropped if the user has moved to another document, if the document was
        // loaded again without the need for drawing, or if the drawing failed. In the last case
        // the icon stays.
        if (preview_.docId != docId || !preview_.drawLater || d.image.isNull())
            return;
        preview_.image = d.image;
        preview_.fullSize = d.full;
        // The controls held back for the icon are released now. drawLater stays set, which keeps
        // ensurePreviewResolution() from reading the metafile again at every change of size.
        preview_.iconOnly = false;
        bnStretchDoc->setEnabled(true);
        bnNormalDoc->setEnabled(true);
        bnShowObj->setEnabled(true);
        tbZoom->setVisible(true);
        imgPreview->setFrames(preview_.frames);
        imgPreview->setPicture(preview_.image, preview_.fullSize);
        applyPreviewMode();
        updateCommands();
    });
    // The worker gets its own copies of the path, the rotation and the size, and touches neither
    // the page nor its widgets. These are changed in the finished handler, which runs on the
    // page's thread.
    watcher->setFuture(QtConcurrent::run([path = p.filePath, rotate = p.rotate, bound = p.bound] {
        Drawn d;
        d.image = readPreviewPicture(path, rotate, bound, &d.full);
        return d;
    }));
}

void DocumentsPage::applyPreviewMode()
{
    if (bnStretchDoc->isChecked())
        imgPreview->setFit(true);
    else
        imgPreview->setZoom(tbZoom->value());
}

void DocumentsPage::bnStretchDocClick()
{
    bnStretchDoc->setChecked(true);
    applyPreviewMode();
}

void DocumentsPage::bnNormalDocClick()
{
    bnNormalDoc->setChecked(true);
    // Moving the slider to 100 already sets the zoom through its signal, but a slider that stands
    // at 100 sends none. The call below covers that case, for instance when leaving the fitted
    // mode.
    tbZoom->setValue(100);
    applyPreviewMode();
}

void DocumentsPage::bnShowObjClick()
{
    // With another page in front or no document, the view is left alone. The button keeps its
    // state, and showDocPreview() applies it to the next document.
    if (main_.pcMain->currentIndex() != TfmMain::pgDoc || currentId() <= 0)
        return;
    imgPreview->setFramesShown(bnShowObj->isChecked());
}

void DocumentsPage::imgPreviewFrameClick(int index)
{
    const QList<TFotoRect>& frames = imgPreview->frames();
    // The click arrives through a timer, and the frames may have been replaced since, so the index
    // is checked against the present list.
    if (index < 0 || index >= frames.size())
        return;
    const TFotoRect& f = frames[index];
    // A text area, kind 4, is identified by the number in its key; persons, families and events by
    // their object id.
    commands_->imgPreviewClick(f.kind, f.kind == 4 ? f.key.toInt() : f.objectId);
}

bool DocumentsPage::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the preview views the document.
    if (watched == imgPreview->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QTimer::singleShot(0, this, [this] { commands_->bnViewDocClick(); });
    // The event is passed on and not swallowed, so the view still handles the double click in its
    // own way.
    return QObject::eventFilter(watched, event);
}

} // namespace kl
