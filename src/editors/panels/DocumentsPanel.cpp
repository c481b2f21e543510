#include "editors/panels/DocumentsPanel.h"

#include "database/documents/DeleteDoc.h"
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentThumbnail.h"
#include "common/MainState.h"
#include "platform/image/ImageFile.h"

#include "common/strings/UIStrings.h"
#include "database/datasets/FileIcons.h"
#include "database/relations/RelationSql.h"
#include "editors/EditorServices.h"
#include "editors/person/PersonSupport.h"
#include "editors/search/ShowSearch.h"
#include "platform/shell/WebLinks.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/image/DataImage.h"
#include "platform/ui/GridLayout.h"
#include "platform/settings/Registry.h"
#include "common/ui/TcxGridAutoColumnWidth.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {

QIcon icon(const QStringList& names, const QString& mark, const QColor& colour = QColor(0x3a, 0x6e, 0xa5))
{
    return ui::themedIcon(names, ui::badgeIcon(mark, colour));
}

QToolButton* button(QWidget* parent, const char* name, const QIcon& ic)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(ic);
    b->setAutoRaise(true);
    return b;
}

const QString kDocColumns = QStringLiteral(
    "D.DOC_ID, DT.DOC_TYPE_NAME, A.ALBUM_NAME, D.FILE_NAME, D.FILE_PATH, D.FILE_PATH_BACK, D.DOC_NAME, D.FILE_EXT, D.FILE_SIZE, "
    "D.CREATE_DATE, D.IMAGE_FOTO, D.NOTES, D.ROTATE, DA.DATE_STR, PL.LONG_NAME, PL.GOOGLE_NAME");
const QString kDocJoins = QStringLiteral(
    "LEFT OUTER JOIN FILE_EXT AS FE ON FE.FILE_EXT = D.FILE_EXT LEFT OUTER JOIN DOC_TYPE AS DT ON DT.DOC_TYPE_ID = FE.DOC_TYPE_ID "
    "LEFT OUTER JOIN DATES AS DA ON DA.DATE_ID = D.DATE_ID LEFT OUTER JOIN PLACE AS PL ON PL.PLACE_ID = D.PLACE_ID "
    "LEFT OUTER JOIN ALBUM AS A ON A.ALBUM_ID = D.ALBUM_ID");

DocumentsPanel::Row rowOf(const std::vector<QVariant>& r, int first)
{
    DocumentsPanel::Row d;
    d.DOC_ID = r[first].toInt();
    d.DOC_TYPE_NAME = r[first + 1].toString();
    d.ALBUM_NAME = r[first + 2].toString();
    d.FILE_NAME = r[first + 3].toString();
    d.FILE_PATH = r[first + 4].toString();
    d.FILE_PATH_BACK = r[first + 5].toString();
    d.DOC_NAME = r[first + 6].toString();
    d.FILE_EXT = r[first + 7].toString();
    d.FILE_SIZE = r[first + 8].toLongLong();
    d.CREATE_DATE = r[first + 9].toString();
    d.IMAGE_FOTO = r[first + 10].toByteArray();
    d.NOTES = r[first + 11].toString();
    d.ROTATE = r[first + 12].toInt();
    d.DATE_STR = r[first + 13].toString();
    d.PLACE_NAME = r[first + 15].toString().trimmed().isEmpty() ? r[first + 14].toString() : r[first + 15].toString();
    return d;
}

} // namespace

DocumentsPanel::DocumentsPanel(DocumentLink link, QWidget* parent)
    : QWidget(parent)
    , link_(std::move(link))
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bnNewDoc = button(this, "bnNewDoc", icon({QStringLiteral("list-add")}, QStringLiteral("+"), Qt::darkGreen));
    bnEditDoc = button(this, "bnEditDoc", icon({QStringLiteral("document-edit")}, QStringLiteral("E")));
    bnDelDoc = button(this, "bnDelDoc", icon({QStringLiteral("list-remove")}, QStringLiteral("-"), Qt::darkRed));
    bnDocViewTable = button(this, "bnDocViewTable", icon({QStringLiteral("view-list-details")}, QStringLiteral("T")));
    bnDocViewGallery = button(this, "bnDocViewGallery", icon({QStringLiteral("view-list-icons"), QStringLiteral("view-grid")}, QStringLiteral("G")));
    for (QToolButton* b : {bnDocViewTable, bnDocViewGallery})
        b->setCheckable(true);
    tbDocPers = new QSlider(Qt::Horizontal, this);
    tbDocPers->setObjectName(QStringLiteral("tbDocPers"));
    tbDocPers->setRange(1, 7);
    tbDocPers->setMaximumWidth(120);
    for (QToolButton* b : {bnNewDoc, bnEditDoc, bnDelDoc})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(tbDocPers);
    bar->addWidget(bnDocViewTable);
    bar->addWidget(bnDocViewGallery);
    layout->addLayout(bar);
    pcPersDoc = new QStackedWidget(this);
    pcPersDoc->setObjectName(QStringLiteral("pcPersDoc"));
    grdDoc = new QTableWidget(0, 4, pcPersDoc);
    grdDoc->setObjectName(QStringLiteral("grdDocDBTableView1"));
    grdDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDoc->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDoc->horizontalHeader()->setStretchLastSection(true);
    dxGalleryControl = new QListWidget(pcPersDoc);
    dxGalleryControl->setObjectName(QStringLiteral("dxGalleryControl"));
    dxGalleryControl->setViewMode(QListView::IconMode);
    dxGalleryControl->setResizeMode(QListView::Adjust);
    pcPersDoc->addWidget(grdDoc);
    pcPersDoc->addWidget(dxGalleryControl);
    layout->addWidget(pcPersDoc, 1);
    connect(bnDocViewTable, &QToolButton::clicked, this, [this] { setTypeView(1); });
    connect(bnDocViewGallery, &QToolButton::clicked, this, [this] { setTypeView(2); });
    connect(tbDocPers, &QSlider::valueChanged, this, [this](int v) { setGalleryItemSize(v); });

    auto* pmNewDoc = new QMenu(bnNewDoc);
    QAction* fromDisk = pmNewDoc->addAction(icon({QStringLiteral("document-open")}, QStringLiteral("O")), QString());
    fromDisk->setObjectName(QStringLiteral("bnDocNew"));
    connect(fromDisk, &QAction::triggered, this, [this] { addFilesFromDisk(); });
    QAction* fromProject = pmNewDoc->addAction(icon({QStringLiteral("folder-documents"), QStringLiteral("folder")}, QStringLiteral("P")), QString());
    fromProject->setObjectName(QStringLiteral("bnDocPick"));
    connect(fromProject, &QAction::triggered, this, [this] { pickFromProject(); });
    bnNewDoc->setMenu(pmNewDoc);
    bnNewDoc->setPopupMode(QToolButton::InstantPopup);
    auto* pmDelDoc = new QMenu(bnDelDoc);
    QAction* unlink = pmDelDoc->addAction(icon({QStringLiteral("list-remove")}, QStringLiteral("-")), QString());
    unlink->setObjectName(QStringLiteral("bnDocUnlink"));
    QAction* del = pmDelDoc->addAction(icon({QStringLiteral("edit-delete")}, QStringLiteral("D"), Qt::darkRed), QString());
    del->setObjectName(QStringLiteral("bnDocDelete"));
    connect(unlink, &QAction::triggered, this, [this] { unlinkCurrent(false); });
    connect(del, &QAction::triggered, this, [this] { unlinkCurrent(true); });
    bnDelDoc->setMenu(pmDelDoc);
    bnDelDoc->setPopupMode(QToolButton::InstantPopup);
    connect(bnEditDoc, &QToolButton::clicked, this, [this] { editCurrent(); });
    bnEditDoc->setVisible(static_cast<bool>(editorServices().showDoc));
    connect(grdDoc, &QTableWidget::cellDoubleClicked, this, [this] { viewCurrent(); });
    connect(dxGalleryControl, &QListWidget::itemDoubleClicked, this, [this] { viewCurrent(); });

    // One pop-up menu for the table and the gallery.
    pmDoc = new QMenu(this);
    pmDoc->setObjectName(QStringLiteral("pmDoc"));
    QAction* open = pmDoc->addAction(icon({QStringLiteral("document-open"), QStringLiteral("image-x-generic")}, QStringLiteral("V")), QString());
    open->setObjectName(QStringLiteral("bnDocOpen"));
    connect(open, &QAction::triggered, this, [this] { viewCurrent(); });
    pmDoc->addSeparator();
    pmDoc->addAction(fromDisk);
    pmDoc->addAction(fromProject);
    QAction* edit = pmDoc->addAction(bnEditDoc->icon(), QString());
    edit->setObjectName(QStringLiteral("bnDocEdit"));
    connect(edit, &QAction::triggered, this, [this] { editCurrent(); });
    pmDoc->addAction(unlink);
    pmDoc->addAction(del);
    pmDoc->addSeparator();
    QAction* asTable = pmDoc->addAction(bnDocViewTable->icon(), QString());
    asTable->setObjectName(QStringLiteral("bnDocTable"));
    QAction* asGallery = pmDoc->addAction(bnDocViewGallery->icon(), QString());
    asGallery->setObjectName(QStringLiteral("bnDocGallery"));
    for (QAction* a : {asTable, asGallery})
        a->setCheckable(true);
    connect(asTable, &QAction::triggered, this, [this] { setTypeView(1); });
    connect(asGallery, &QAction::triggered, this, [this] { setTypeView(2); });
    connect(pmDoc, &QMenu::aboutToShow, this, [this, open, edit, unlink, del, asTable, asGallery] {
        const int row = currentRow();
        const bool stored = row >= 0 && dxDoc[row].DOC_ID > 0;
        open->setEnabled(row >= 0 && (stored ? static_cast<bool>(editorServices().showPreviewImages) : true));
        edit->setEnabled(stored && editorServices().showDoc);
        edit->setVisible(static_cast<bool>(editorServices().showDoc));
        unlink->setEnabled(row >= 0);
        del->setEnabled(row >= 0);
        asTable->setChecked(typeView() == 1);
        asGallery->setChecked(typeView() == 2);
    });
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(grdDoc), static_cast<QAbstractItemView*>(dxGalleryControl)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& at) {
            const QModelIndex index = v->indexAt(at);
            if (index.isValid())
                v->setCurrentIndex(index);
            pmDoc->popup(v->viewport()->mapToGlobal(at));
        });
    }
    setGalleryItemSize(3);
    setTypeView(2);
    Localize();
}

void DocumentsPanel::editCurrent()
{
    const int row = currentRow();
    if (row < 0 || !editorServices().showDoc || dxDoc[row].DOC_ID < 1)
        return;
    if (!editorServices().showDoc(dxDoc[row].DOC_ID))
        return;
    const auto r = rel::firstRow(QStringLiteral("SELECT %1 FROM DOC AS D %2 WHERE D.DOC_ID = ?").arg(kDocColumns, kDocJoins),
                                 {{{}, dxDoc[row].DOC_ID}});
    if (!r.empty()) {
        const Row fresh = rowOf(r, 0);
        dxDoc[row].ALBUM_NAME = fresh.ALBUM_NAME;
        dxDoc[row].DOC_NAME = fresh.DOC_NAME;
        dxDoc[row].DATE_STR = fresh.DATE_STR;
        dxDoc[row].PLACE_NAME = fresh.PLACE_NAME;
    }
    refresh();
    Q_EMIT changed();
}

void DocumentsPanel::viewCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // A file listed since the editor opened is not stored yet: the desktop shows it.
    if (dxDoc[row].DOC_ID < 1) {
        shell::openLocalFile(dxDoc[row].FILE_PATH);
        return;
    }
    if (!editorServices().showPreviewImages)
        return;
    std::vector<int> ids;
    for (const auto& d : dxDoc)
        if (d.DOC_ID > 0)
            ids.push_back(d.DOC_ID);
    editorServices().showPreviewImages(ids, dxDoc[row].DOC_ID);
}

void DocumentsPanel::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    bnNewDoc->setToolTip(s(LocRes::sAddLinkDoc));
    bnEditDoc->setToolTip(s(LocRes::sEditLinkDoc));
    bnDelDoc->setToolTip(s(LocRes::sDelDoc));
    bnDocViewTable->setToolTip(s(LocRes::sModeTable));
    bnDocViewGallery->setToolTip(s(LocRes::sModeGallery));
    if (auto* a = findChild<QAction*>(QStringLiteral("bnDocNew")))
        a->setText(s(LocRes::sSelectFromDisk));
    if (auto* a = findChild<QAction*>(QStringLiteral("bnDocPick")))
        a->setText(s(LocRes::sSelecFromProject));
    if (auto* a = findChild<QAction*>(QStringLiteral("bnDocUnlink")))
        a->setText(s(LocRes::sUnLink));
    if (auto* a = findChild<QAction*>(QStringLiteral("bnDocDelete")))
        a->setText(s(LocRes::sDel));
    const std::pair<const char*, LocRes> menu[] = {{"bnDocOpen", LocRes::sView},
                                                   {"bnDocEdit", LocRes::sEdit},
                                                   {"bnDocTable", LocRes::sTableView},
                                                   {"bnDocGallery", LocRes::sModeGallery}};
    for (const auto& [name, key] : menu)
        if (auto* a = findChild<QAction*>(QString::fromLatin1(name)))
            a->setText(s(key));
    grdDoc->setHorizontalHeaderLabels({s(LocRes::sDocName), s(LocRes::sTypeDoc), s(LocRes::sFileName), s(LocRes::sFileSize)});
}

int DocumentsPanel::typeView() const
{
    return pcPersDoc->currentIndex() == 0 ? 1 : 2;
}

void DocumentsPanel::setTypeView(int view)
{
    pcPersDoc->setCurrentIndex(view == 1 ? 0 : 1);
    bnDocViewTable->setChecked(view == 1);
    bnDocViewGallery->setChecked(view != 1);
}

void DocumentsPanel::setGalleryItemSize(int size)
{
    galleryItemSize_ = std::clamp(size, 1, 7);
    const QSignalBlocker block(tbDocPers);
    tbDocPers->setValue(galleryItemSize_);
    refresh();
}

namespace {
// The field of each table column, naming its sub-key in the stored layout.
const QStringList kTableFields = {QStringLiteral("DOC_NAME"), QStringLiteral("DOC_TYPE_NAME"), QStringLiteral("FILE_NAME"),
                                  QStringLiteral("FILE_SIZE")};
const QString kAutoWidth = QStringLiteral("grdDocDBTableView_ColumnAutoWidth");
} // namespace

void DocumentsPanel::restoreView(const QString& editorKey, const QString& kind, const QString& tableKey)
{
    ui::restoreGridLayout(grdDoc->horizontalHeader(), kTableFields, editorKey + QLatin1Char('\\') + tableKey);
    Registry reg;
    if (!reg.openKey(editorKey, false))
        return;
    setTypeView(reg.readInteger(kind + QStringLiteral("Doc_TypeView"), 2) == 1 ? 1 : 2);
    setGalleryItemSize(reg.readInteger(QStringLiteral("GalleryItemSize") + kind + QStringLiteral("Doc"), 3));
    if (reg.valueExists(kAutoWidth))
        TcxGridAutoColumnWidth::restoreColumnAutoWidth(grdDoc, reg.readBool(kAutoWidth, false));
}

void DocumentsPanel::storeView(const QString& editorKey, const QString& kind, const QString& tableKey) const
{
    ui::saveGridLayout(grdDoc->horizontalHeader(), kTableFields, editorKey + QLatin1Char('\\') + tableKey);
    Registry reg;
    reg.openKey(editorKey, true);
    reg.writeInteger(kind + QStringLiteral("Doc_TypeView"), typeView());
    reg.writeInteger(QStringLiteral("GalleryItemSize") + kind + QStringLiteral("Doc"), galleryItemSize());
    reg.writeBool(kAutoWidth, TcxGridAutoColumnWidth::isColumnAutoWidth(grdDoc));
}

int DocumentsPanel::currentRow() const
{
    const int row = pcPersDoc->currentIndex() == 0 ? grdDoc->currentRow() : dxGalleryControl->currentRow();
    if (dxDoc.empty())
        return -1;
    return row >= 0 && row < static_cast<int>(dxDoc.size()) ? row : 0;
}

void DocumentsPanel::refresh()
{
    grdDoc->setRowCount(static_cast<int>(dxDoc.size()));
    dxGalleryControl->clear();
    // Size 1: the text beside 32-pixel pictures; 2..6: squares of 40 × the size; 7: the gallery's own size.
    QSize own(48, 48); // size 7: room for the largest thumbnail at its own size
    if (galleryItemSize_ >= 7)
        for (const auto& d : dxDoc)
            if (!d.IMAGE_FOTO.isEmpty())
                own = own.expandedTo(image::decodeDataImage(d.IMAGE_FOTO).size());
    const int side = galleryItemSize_ <= 1 ? 32 : 40 * galleryItemSize_;
    dxGalleryControl->setIconSize(galleryItemSize_ >= 7 ? own : QSize(side, side));
    dxGalleryControl->setViewMode(galleryItemSize_ <= 1 ? QListView::ListMode : QListView::IconMode);
    for (int r = 0; r < static_cast<int>(dxDoc.size()); ++r) {
        const auto& d = dxDoc[r];
        const QStringList cells = {d.DOC_NAME, d.DOC_TYPE_NAME, d.FILE_NAME, QString::number(d.FILE_SIZE)};
        for (int c = 0; c < cells.size(); ++c)
            grdDoc->setItem(r, c, new QTableWidgetItem(cells[c]));
        // The name shows the icon of the file's type before it.
        grdDoc->item(r, 0)->setIcon(datasets::fileTypeIcon(d.FILE_EXT.isEmpty() ? QFileInfo(d.FILE_NAME).suffix() : d.FILE_EXT));
        QPixmap thumb;
        if (!d.IMAGE_FOTO.isEmpty())
            thumb = QPixmap::fromImage(image::decodeDataImage(d.IMAGE_FOTO));
        auto* item = new QListWidgetItem(thumb.isNull() ? grdDoc->item(r, 0)->icon() : QIcon(thumb),
                                         d.DOC_NAME);
        item->setData(Qt::UserRole, d.DOC_ID);
        dxGalleryControl->addItem(item);
    }
}

void DocumentsPanel::load(int ownerId)
{
    dxDoc.clear();
    dxDocDelete.clear();
    // Table and column names come from the panel's fixed link, never from data.
    for (const auto& r : rel::rows(QStringLiteral("SELECT L.%1, %2 FROM %3 AS L INNER JOIN DOC AS D ON L.DOC_ID = D.DOC_ID %4 WHERE L.%5 = ? "
                                                  "ORDER BY L.%1")
                                       .arg(link_.keyColumn, kDocColumns, link_.table, kDocJoins, link_.ownerColumn),
                                   {{{}, ownerId}})) {
        Row d = rowOf(r, 1);
        d.key = r[0];
        dxDoc.push_back(d);
    }
    refresh();
}

void DocumentsPanel::save(int ownerId, bool ownerIsNew)
{
    for (Row& d : dxDoc) {
        const int docId = d.DOC_ID == -1 ? person::addDocumentFromDisk(d.FILE_PATH) : d.DOC_ID;
        if (d.key.isNull() || ownerIsNew)
            rel::exec(QStringLiteral("INSERT INTO %1 (%2, DOC_ID) VALUES (?, ?)").arg(link_.table, link_.ownerColumn),
                      {{{}, ownerId}, {{}, docId}});
        else
            rel::exec(QStringLiteral("UPDATE %1 SET %2 = ?, DOC_ID = ? WHERE %3 = ?").arg(link_.table, link_.ownerColumn, link_.keyColumn),
                      {{{}, ownerId}, {{}, docId}, {{}, d.key}});
    }
    for (const DeleteRow& d : dxDocDelete) {
        rel::exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(link_.table, link_.keyColumn), {{{}, d.key}});
        // Each document goes in a savepoint of its own: a failure is reported
        // once and undone, and the rest of the record's save goes on.
        if (d.DOC_ID > 0)
            DeleteDoc(d.DOC_ID);
    }
}

void DocumentsPanel::addFile(const QString& path, const QByteArray& thumbnail)
{
    const QFileInfo fi(path);
    Row d;
    d.DOC_ID = -1;
    d.FILE_PATH = fi.absoluteFilePath();
    d.FILE_EXT = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    d.FILE_NAME = fi.completeBaseName();
    d.DOC_NAME = d.FILE_NAME;
    d.FILE_SIZE = fi.size();
    d.CREATE_DATE = QDateTime::currentDateTime().toString(Qt::ISODate);
    d.IMAGE_FOTO = thumbnail;
    dxDoc.push_back(d);
    refresh();
    Q_EMIT changed();
}

bool DocumentsPanel::addDocument(int docId)
{
    if (std::any_of(dxDoc.begin(), dxDoc.end(), [docId](const Row& d) { return d.DOC_ID == docId; }))
        return false;
    const auto r = rel::firstRow(QStringLiteral("SELECT %1 FROM DOC AS D %2 WHERE D.DOC_ID = ?").arg(kDocColumns, kDocJoins), {{{}, docId}});
    if (r.empty())
        return false;
    dxDoc.push_back(rowOf(r, 0));
    refresh();
    Q_EMIT changed();
    return true;
}

void DocumentsPanel::addFilesFromDisk()
{
    const QStringList files = ui::dialogs().openFileNames(window(), GetUIString(LocRes::sSelectFromDisk), {},
                                                          QStringLiteral("Все файлы (*.*)|*.*"));
    for (const QString& path : files) {
        // A picture shows itself in the list before the save stores it.
        QByteArray thumbnail;
        if (isThumbnailExt(documentExtension(QFileInfo(path).fileName()).mid(1).toUpper()))
            thumbnail = readDocumentPicture(image::readPictureFile(path), mainState().JpegQuality).jpeg;
        addFile(path, thumbnail);
    }
}

void DocumentsPanel::pickFromProject()
{
    SearchResult chosen;
    if (!ShowSearch(SearchKindId::Document, -1, TPersParam{}, chosen, true))
        return;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        addDocument(it.key());
}

void DocumentsPanel::unlinkCurrent(bool deleteDocument)
{
    const int r = currentRow();
    if (r < 0)
        return;
    const QString text = text::Format(GetUIString(deleteDocument ? LocRes::sWarnDelDoc : LocRes::sWarnDelLinkDoc), {dxDoc[r].DOC_NAME});
    if (ui::messageBox(text, GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No, ui::Icon::Question, ui::Button::No,
                       window())
        != ui::Button::Yes)
        return;
    // Only a link that existed at opening can take its document along.
    if (!dxDoc[r].key.isNull())
        dxDocDelete.push_back({dxDoc[r].key.toInt(), deleteDocument ? dxDoc[r].DOC_ID : 0});
    dxDoc.erase(dxDoc.begin() + r);
    refresh();
    Q_EMIT changed();
}

} // namespace kl
