/*
 * Shows groups of captioned pictures in an icon-mode list view and reports clicks on them by tag.
 * The groups are the source; rebuild() flattens them into rows of captions, items and filler
 * cells, and the view sees only those rows. A row is an item exactly when it is selectable, which
 * the delegate and the gallery both rely on. Pictures are decoded when first asked for and cached
 * by tag. Changes to the groups reach the rows when the outermost update ends, and applyLayout()
 * derives the cell sizes from the picture size, text position and columns.
 */
#include "platform/ui/IconGallery.h"
#include "platform/image/DataImage.h"

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QFont>
#include <QListView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace kl::ui {

namespace {


// Puts the captions where the gallery's text position says; draws group
// captions as headers when they stand across the whole width.
class GalleryDelegate : public QStyledItemDelegate {
public:
    // Both settings are read through the pointers at every paint, so a change needs no new
    // delegate; what they point to must outlive the painting.
    GalleryDelegate(const int* position, const bool* headers, QObject* parent)
        : QStyledItemDelegate(parent), position_(position), headers_(headers)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Without header rows a caption is painted as an ordinary cell, in the bold font the model
        // supplies.
        if (!*headers_ || (index.flags() & Qt::ItemIsSelectable)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        const QRect r = option.rect.adjusted(4, 0, -4, -3);
        painter->setPen(option.palette.color(QPalette::Text));
        const QString text = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, r.width());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, text);
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.left() + 2, option.rect.bottom() - 1, option.rect.right() - 2, option.rect.bottom() - 1);
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(index.flags() & Qt::ItemIsSelectable))
            return; // a group's caption
        switch (*position_) {
        case IconGallery::TextNone:
            option->text.clear();
            // With the display feature off as well as the text, no room is kept for a caption.
            option->features &= ~QStyleOptionViewItem::HasDisplay;
            option->decorationPosition = QStyleOptionViewItem::Top;
            break;
        // The position names the side of the text, so the picture goes to the opposite side.
        case IconGallery::TextLeft:
            option->decorationPosition = QStyleOptionViewItem::Right;
            break;
        case IconGallery::TextRight:
            option->decorationPosition = QStyleOptionViewItem::Left;
            break;
        case IconGallery::TextTop:
            option->decorationPosition = QStyleOptionViewItem::Bottom;
            break;
        default:
            option->decorationPosition = QStyleOptionViewItem::Top;
            break;
        }
    }

private:
    const int* position_;
    const bool* headers_;
};

} // namespace

// The gallery's rows: each group's caption (when it has one), then its items.
class IconGalleryModel : public QAbstractListModel {
public:
    std::vector<IconGallery::Group> groups;
    IconGallery::Loader loader;
    // Decoded pictures by item tag: the same tag shows the same picture.
    mutable QCache<int, QImage> cache{400};
    // Counts attempts to decode, including those that give no picture; cache hits and icons do not
    // count.
    mutable int decodedCount = 0;
    QSize limit; // pictures are kept at most this large (empty: as decoded)
    QSize cell;  // every item's size
    bool headers = false; // group captions stand across the whole width
    QSize header;         // a group caption's size then
    struct RowRef {
        int group;
        int item; // -1: the group's caption; -2: an empty cell before it
    };
    // What each view row stands for. It matches the groups only after rebuild(), so between a
    // change of the groups and the rebuild it must not be used to index them.
    std::vector<RowRef> rows;
    // Cells per line when captions stand in cells of their own (0: none): a
    // caption then starts a line, so that it stands before its own items.
    int lineCells = 0;

    // `keepPictures`: only items left or moved (a removal), the decoded
    // pictures of the others stay.
    void rebuild(bool keepPictures = false)
    {
        // The reset makes the view lose its current item and selection; a caller that wants to
        // keep them notes the tags before and checks them again afterwards.
        beginResetModel();
        rows.clear();
        if (!keepPictures)
            cache.clear();
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!groups[g].caption.isEmpty()) {
                // Fills the line with empty cells. With 3 cells per line, a caption and 3 items
                // take rows 0 to 3; rows 4 and 5 become filler and the next caption starts the
                // third line at row 6.
                while (lineCells > 0 && rows.size() % static_cast<size_t>(lineCells) != 0)
                    rows.push_back({static_cast<int>(g), -2});
                rows.push_back({static_cast<int>(g), -1});
            }
            for (size_t i = 0; i < groups[g].items.size(); ++i)
                rows.push_back({static_cast<int>(g), static_cast<int>(i)});
        }
        endResetModel();
    }

    QImage picture(int g, int i) const
    {
        const IconGallery::Item& item = groups[static_cast<size_t>(g)].items[static_cast<size_t>(i)];
        // The cache owns the object and may drop it at a later insert, so a copy is returned
        // instead of the pointer.
        if (const QImage* kept = cache.object(item.tag))
            return *kept;
        // Sources are tried in order: the item's own bytes, the loader if the item asks for it,
        // the icon, and last a transparent square. Whatever results is cached, so a tag that
        // failed is not tried again while its entry stays.
        QByteArray bytes = item.encoded;
        if (bytes.isEmpty() && item.load && loader)
            bytes = loader(item.tag);
        QImage image;
        if (!bytes.isEmpty()) {
            ++decodedCount;
            image = image::decodeDataImage(bytes);
        }
        if (image.isNull())
            image = item.icon.pixmap(IconGallery::kIconSize, IconGallery::kIconSize).toImage();
        if (image.isNull()) {
            image = QImage(IconGallery::kIconSize, IconGallery::kIconSize, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        // The cache keeps pictures no larger than they are shown.
        if (!limit.isEmpty() && (image.width() > limit.width() || image.height() > limit.height()))
            image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The cache takes ownership. Each picture has the default cost of 1, so the cache's limit
        // is a number of pictures, not of bytes.
        cache.insert(item.tag, new QImage(image));
        return image;
    }

    // Finds a row by searching from the start; an item of -1 asks for the group's caption. Returns
    // -1 when there is no such row, as for a group without a caption.
    int rowOf(int g, int i) const
    {
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].group == g && rows[r].item == i)
                return static_cast<int>(r);
        return -1;
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= static_cast<int>(rows.size()))
            return {};
        const RowRef r = rows[static_cast<size_t>(index.row())];
        if (role == Qt::SizeHintRole) {
            // Only header mode gives captions the wide size; otherwise captions and filler cells
            // take an item's size, which keeps the lines aligned. A size not yet set leaves the
            // choice to the delegate.
            const QSize size = headers && r.item < 0 ? header : cell;
            return size.isValid() ? QVariant(size) : QVariant();
        }
        // Filler cells have a size and nothing else.
        if (r.item < -1)
            return {};
        if (r.item < 0) {
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return role == Qt::DisplayRole ? QVariant(groups[static_cast<size_t>(r.group)].caption) : QVariant();
        }
        const IconGallery::Item& item = groups[static_cast<size_t>(r.group)].items[static_cast<size_t>(r.item)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return item.caption;
        case Qt::DecorationRole:
            // An icon is drawn at the view's picture size; a pixmap would keep its own.
            return QIcon(QPixmap::fromImage(picture(r.group, r.item)));
        case Qt::UserRole:
            return item.tag;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::ItemIsEnabled;
        const int item = rows[static_cast<size_t>(index.row())].item;
        // Filler cells cannot be used at all, captions are enabled but not selectable, and items
        // can be selected and dragged. Making a caption selectable would have it treated as an
        // item throughout the gallery.
        if (item < -1)
            return Qt::NoItemFlags;
        if (item < 0)
            return Qt::ItemIsEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {QStringLiteral("application/x-kl-doc-id")}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // Only items of the first group can be dragged (onto an album).
        for (const QModelIndex& i : indexes) {
            const RowRef r = rows[static_cast<size_t>(i.row())];
            if (r.item >= 0 && r.group == 0) {
                // The first fitting item alone is carried, its tag written as decimal text: tag 42
                // becomes the two characters "42". The caller takes ownership of the data.
                auto* mime = new QMimeData;
                mime->setData(QStringLiteral("application/x-kl-doc-id"),
                              QByteArray::number(groups[0].items[static_cast<size_t>(r.item)].tag));
                return mime;
            }
        }
        // With no data the view starts no drag.
        return nullptr;
    }
};

namespace {

// Scrolls an item into view, its group caption first, so that an item at the
// top of its group shows under its caption.
void reveal(QListView* view, const IconGalleryModel* model, const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int header = model->rowOf(model->rows[static_cast<size_t>(index.row())].group, -1);
    if (header >= 0)
        view->scrollTo(model->index(header));
    // This comes second so that the item wins when it and its caption do not both fit.
    view->scrollTo(index);
}

} // namespace

IconGallery::IconGallery(QWidget* parent)
    : QWidget(parent)
    , view_(new QListView(this))
    , model_(new IconGalleryModel)
{
    // The model is created without a parent; from here the gallery owns it.
    model_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setViewMode(QListView::IconMode);
    view_->setResizeMode(QListView::Adjust);
    view_->setMovement(QListView::Static);
    view_->setUniformItemSizes(true);
    view_->setWordWrap(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setDragEnabled(true);
    view_->setDragDropMode(QAbstractItemView::DragOnly);
    view_->setItemDelegate(new GalleryDelegate(&textPosition_, &model_->headers, view_));
    view_->setModel(model_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Gives -1 for captions, filler cells and empty space, so the handlers below stay silent
    // there.
    auto tagOf = [this](const QModelIndex& i) {
        return i.isValid() && (i.flags() & Qt::ItemIsSelectable) ? i.data(Qt::UserRole).toInt() : -1;
    };
    connect(view_, &QListView::clicked, this, [this, tagOf](const QModelIndex& i) {
        if (tagOf(i) >= 0)
            Q_EMIT itemClicked(tagOf(i));
    });
    connect(view_, &QListView::doubleClicked, this, [this, tagOf](const QModelIndex& i) {
        if (tagOf(i) >= 0)
            Q_EMIT itemDoubleClicked(tagOf(i));
    });
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const int tag = tagAt(pos);
        // The item under the pointer becomes current before the signal goes out, so a menu's
        // commands can act on it. The signal is also sent for empty space, with tag -1.
        if (tag >= 0)
            view_->setCurrentIndex(view_->indexAt(pos));
        Q_EMIT itemContextMenu(tag, view_->viewport()->mapToGlobal(pos));
    });
    // Needs the model and delegate to be in place, since it lays the items out at once.
    applyLayout();
}

IconGallery::~IconGallery() = default;

void IconGallery::beginUpdate()
{
    // Updates nest: only the endUpdate() that brings the count back to 0 rebuilds the rows.
    ++updates_;
}

void IconGallery::endUpdate()
{
    // A surplus call is ignored, so the count never goes below 0.
    if (updates_ > 0 && --updates_ == 0) {
        model_->rebuild();
        // A new layout is needed only when the first caption appears or the last one goes;
        // otherwise the sizes still hold.
        if (model_->headers != headerRows())
            applyLayout();
    }
}

void IconGallery::clearGroups()
{
    // Groups built by hand replace the keyed items; left in place, those would overwrite the
    // groups at the next setGrouped().
    keyed_.clear();
    model_->groups.clear();
    // The empty pair rebuilds at once when no update is running, and otherwise leaves it to the
    // outer one.
    beginUpdate();
    endUpdate();
}

int IconGallery::addGroup(const QString& caption)
{
    keyed_.clear();
    model_->groups.push_back({caption, {}});
    beginUpdate();
    endUpdate();
    return static_cast<int>(model_->groups.size()) - 1;
}

void IconGallery::addItem(int group, Item item)
{
    // An unknown group drops the item silently.
    if (group < 0 || group >= static_cast<int>(model_->groups.size()))
        return;
    keyed_.clear();
    model_->groups[static_cast<size_t>(group)].items.push_back(std::move(item));
    // Outside an update each added item resets the model and empties the picture cache, so many
    // items should be added between beginUpdate() and endUpdate().
    beginUpdate();
    endUpdate();
}

void IconGallery::setItems(std::vector<Item> items, bool grouped)
{
    beginUpdate();
    model_->groups.clear();
    // The flat list is kept beside the groups so that setGrouped() can arrange the same items
    // again.
    keyed_ = std::move(items);
    grouped_ = grouped;
    regroup();
    endUpdate();
}

void IconGallery::setGrouped(bool grouped)
{
    if (grouped == grouped_)
        return;
    grouped_ = grouped;
    if (keyed_.empty())
        return;
    // Read before the groups are cleared, because the tag is looked up through them.
    const int current = checkedTag();
    model_->groups.clear();
    regroup();
    if (updates_ == 0) {
        // The tags are the same as before, so the decoded pictures stay valid. The item is checked
        // again only after the layout, so that scrolling uses the new positions.
        model_->rebuild(true);
        applyLayout();
        if (current >= 0)
            checkTag(current);
    }
}

// Sorts the keyed items into groups, which the caller must have emptied. Groups stand in the order
// their keys first appear: keys 7, 3, 7 give group 0 with the first and third items and group 1
// with the second. Ungrouped, everything goes into one group without a caption.
void IconGallery::regroup()
{
    std::vector<Group>& groups = model_->groups;
    QHash<int, size_t> groupOfKey;
    for (const Item& item : keyed_) {
        size_t g = 0;
        if (grouped_) {
            auto it = groupOfKey.constFind(item.groupKey);
            if (it == groupOfKey.cend()) {
                // The size before the push is the index the new group gets. Indexes are stored
                // rather than pointers, since the vector may move its groups as it grows.
                it = groupOfKey.insert(item.groupKey, groups.size());
                // The first item of a key names the group; captions of later items with that key
                // are not looked at.
                groups.push_back({item.groupCaption, {}});
            }
            g = *it;
        } else if (groups.empty()) {
            groups.push_back({QString(), {}});
        }
        groups[g].items.push_back(item);
    }
}

bool IconGallery::headerRows() const
{
    // In the ribbon, captions stand in cells of their own and never across the width.
    if (ribbon_)
        return false;
    for (const Group& g : model_->groups)
        if (!g.caption.isEmpty())
            return true;
    return false;
}

void IconGallery::setLoader(Loader loader)
{
    model_->loader = std::move(loader);
    // Pictures from the previous loader must not be shown for the new one.
    model_->cache.clear();
}

int IconGallery::groupCount() const
{
    return static_cast<int>(model_->groups.size());
}

const IconGallery::Group& IconGallery::group(int index) const
{
    // An index out of range, a negative one included, throws std::out_of_range.
    return model_->groups.at(static_cast<size_t>(index));
}

int IconGallery::decodedCount() const
{
    return model_->decodedCount;
}

void IconGallery::setCacheLimit(int pictures)
{
    // At least one picture is kept, whatever is asked.
    model_->cache.setMaxCost(qMax(1, pictures));
}

int IconGallery::cachedCount() const
{
    return static_cast<int>(model_->cache.count());
}

QImage IconGallery::picture(int group, int index) const
{
    // The indexes are not checked and must be in range. The call may load and decode the picture
    // and changes the cache.
    return model_->picture(group, index);
}

void IconGallery::updateItem(int tag, const QString& caption)
{
    for (size_t g = 0; g < model_->groups.size(); ++g)
        for (size_t i = 0; i < model_->groups[g].items.size(); ++i) {
            Item& item = model_->groups[g].items[i];
            if (item.tag != tag)
                continue;
            // The same tag may stand in several groups, so the search goes on and each of its
            // items gets the caption.
            item.caption = caption;
            // Makes the next paint fetch the picture again instead of showing the old one.
            model_->cache.remove(tag);
            const int row = model_->rowOf(static_cast<int>(g), static_cast<int>(i));
            if (row >= 0)
                Q_EMIT model_->dataChanged(model_->index(row), model_->index(row));
        }
}

void IconGallery::removeItem(int tag)
{
    bool found = false;
    for (Group& g : model_->groups) {
        const auto before = g.items.size();
        // Removes the tag from every group. A group left empty stays, with its caption, so the
        // indexes of the other groups do not shift.
        std::erase_if(g.items, [tag](const Item& i) { return i.tag == tag; });
        found = found || g.items.size() != before;
    }
    if (found && updates_ == 0)
        model_->rebuild(true);
}

int IconGallery::checkedTag() const
{
    const QModelIndex i = view_->currentIndex();
    // The current item must also be selected: clearing the selection, as checkTag() does for an
    // unknown tag, leaves the view's current item where it was.
    if (!i.isValid() || !(i.flags() & Qt::ItemIsSelectable) || !view_->selectionModel()->isSelected(i))
        return -1;
    return i.data(Qt::UserRole).toInt();
}

bool IconGallery::checkTag(int tag)
{
    // While an update runs the rows do not match the groups yet.
    if (updates_ > 0)
        return false;
    for (size_t r = 0; r < model_->rows.size(); ++r) {
        const auto ref = model_->rows[r];
        if (ref.item >= 0 && model_->groups[static_cast<size_t>(ref.group)].items[static_cast<size_t>(ref.item)].tag == tag) {
            const QModelIndex i = model_->index(static_cast<int>(r));
            // The first item with the tag is taken when several share it.
            view_->setCurrentIndex(i);
            reveal(view_, model_, i);
            return true;
        }
    }
    view_->clearSelection();
    return false;
}


// The tags come in row order, not in the order of selection.
QList<int> IconGallery::checkedTags() const
{
    QList<int> tags;
    for (size_t r = 0; r < model_->rows.size(); ++r) {
        const QModelIndex i = model_->index(static_cast<int>(r));
        if ((i.flags() & Qt::ItemIsSelectable) && view_->selectionModel()->isSelected(i))
            tags << i.data(Qt::UserRole).toInt();
    }
    return tags;
}

void IconGallery::setCheckedTags(const QList<int>& tags, int current)
{
    if (updates_ > 0)
        return;
    QItemSelectionModel* selection = view_->selectionModel();
    QItemSelection checked;
    QModelIndex currentIndex;
    for (size_t r = 0; r < model_->rows.size(); ++r) {
        const auto ref = model_->rows[r];
        if (ref.item < 0)
            continue;
        const int tag = model_->groups[static_cast<size_t>(ref.group)].items[static_cast<size_t>(ref.item)].tag;
        const QModelIndex i = model_->index(static_cast<int>(r));
        if (tags.contains(tag))
            checked.select(i, i);
        if (tag == current)
            currentIndex = i;
    }
    // The current item is set without touching the selection, then the selection is replaced as a
    // whole; a current item can therefore stay unselected.
    selection->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    selection->select(checked, QItemSelectionModel::ClearAndSelect);
    reveal(view_, model_, currentIndex);
}

int IconGallery::tagAt(const QPoint& viewportPos, int* group) const
{
    const QModelIndex i = view_->indexAt(viewportPos);
    // Set first, so that the caller gets -1 on every early return; a null pointer means the group
    // is not wanted.
    if (group)
        *group = -1;
    if (!i.isValid() || !(i.flags() & Qt::ItemIsSelectable))
        return -1;
    if (group)
        *group = model_->rows[static_cast<size_t>(i.row())].group;
    return i.data(Qt::UserRole).toInt();
}

void IconGallery::setTextPosition(int position)
{
    textPosition_ = qBound(0, position, 4);
    applyLayout();
}

void IconGallery::setColumnCount(int columns)
{
    // 0 lets the cell width follow the picture size instead of the view's width.
    columns_ = qMax(0, columns);
    applyLayout();
}

void IconGallery::setImageSize(const QSize& size)
{
    imageSize_ = size;
    applyLayout();
}

void IconGallery::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a fixed column count and header rows depend on the width; other layouts are left to the
    // view.
    if (columns_ > 0 || model_->headers)
        applyLayout();
}

void IconGallery::setRibbonLayout(int columns)
{
    // Comes before the setters: each of them lays out through headerRows(), and
    // showRibbonColumns() does nothing without it.
    ribbon_ = true;
    ribbonColumns_ = qMax(1, columns);
    setImageSize(QSize(60, 40));
    setTextPosition(TextRight);
    setColumnCount(0);
    showRibbonColumns(ribbonColumns_);
}

int IconGallery::ribbonColumnsShown() const { return ribbon_ ? model_->lineCells : 0; }

void IconGallery::showRibbonColumns(int columns)
{
    if (!ribbon_)
        return;
    // Between 1 and the ribbon's full number: with 5 set, asking for 8 shows 5.
    columns = std::clamp(columns, 1, ribbonColumns_);
    if (columns != model_->lineCells) {
        // A group's caption starts a line of its own: the cells are laid anew.
        model_->lineCells = columns;
        // An update running lays the cells out when it ends.
        if (updates_ == 0) {
            const QList<int> checked = checkedTags();
            const QModelIndex at = view_->currentIndex();
            // Asks for the current item even if it is not selected, which checkedTag() would
            // report as -1.
            const int current = at.isValid() && (at.flags() & Qt::ItemIsSelectable) ? at.data(Qt::UserRole).toInt() : -1;
            model_->rebuild(true);
            setCheckedTags(checked, current);
        }
    }
    setFixedSize(ribbonWidth(columns), 96);
}

void IconGallery::applyLayout()
{
    // An empty size shows thumbnails as stored (at most 400 x 600).
    const QSize image = imageSize_.isEmpty() ? QSize(400, 600) : imageSize_;
    if (model_->limit != image) {
        // Cached pictures were shrunk to the old limit; kept, a 60 x 40 copy would be shown for a
        // larger size.
        model_->limit = image;
        model_->cache.clear();
    }
    view_->setIconSize(image);
    const int line = view_->fontMetrics().height();
    const bool beside = textPosition_ == TextLeft || textPosition_ == TextRight;
    // Text beside the picture gets 140 pixels, text above or below it two lines. A 60 x 40 picture
    // with text at its right gives 200 x 50, and without text 76 x 50.
    int w = beside ? image.width() + 140 : qMax(image.width(), 60) + 16;
    const int h = beside || textPosition_ == TextNone ? image.height() + 10 : image.height() + 2 * line + 10;
    // The columns share the width less 4 pixels: 404 pixels and 4 columns give 100 each. A cell
    // never gets narrower than 40, even if fewer then fit on a line.
    if (columns_ > 0)
        w = qMax(40, (view_->viewport()->width() - 4) / columns_);
    model_->cell = QSize(w - 4, h - 4);
    model_->headers = headerRows();
    if (model_->headers) {
        // Items flow by their own sizes, so that a header takes a line of its
        // own; it leaves room for a scroll bar, shown or not.
        const int scrollBar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
        // A view 500 wide with a frame of 1 and a scroll bar of 16 leaves 470 for the header.
        // Counting the scroll bar even while hidden keeps the width from changing when it appears.
        const int width = view_->width() - 2 * view_->frameWidth() - scrollBar - 12;
        model_->header = QSize(qMax(width, model_->cell.width() + 8), line + 14);
        // Captions and items differ in size here, so uniform sizes and the grid, which would force
        // one size on both, are turned off.
        view_->setUniformItemSizes(false);
        view_->setGridSize(QSize());
        view_->setSpacing(2);
    } else {
        view_->setSpacing(0);
        view_->setUniformItemSizes(true);
        view_->setGridSize(QSize(w, h));
    }
    // Runs once the sizes and the grid are set, and before reveal(), which scrolls by the new
    // positions.
    view_->doItemsLayout();
    // The positions changed: the current item stays in view.
    if (model_->headers)
        reveal(view_, model_, view_->currentIndex());
    view_->viewport()->update();
}

} // namespace kl::ui
