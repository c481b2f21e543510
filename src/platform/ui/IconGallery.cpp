#include "platform/ui/IconGallery.h"
#include "platform/ui/DataImage.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QListView>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kl::ui {

namespace {


// Puts the captions where the gallery's text position says.
class GalleryDelegate : public QStyledItemDelegate {
public:
    explicit GalleryDelegate(const int* position, QObject* parent)
        : QStyledItemDelegate(parent), position_(position)
    {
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
            option->features &= ~QStyleOptionViewItem::HasDisplay;
            option->decorationPosition = QStyleOptionViewItem::Top;
            break;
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
};

} // namespace

// The gallery's rows: each group's caption (when it has one), then its items.
class IconGalleryModel : public QAbstractListModel {
public:
    std::vector<IconGallery::Group> groups;
    IconGallery::Loader loader;
    // Decoded pictures by item tag: the same tag shows the same picture.
    mutable QCache<int, QImage> cache{400};
    mutable int decodedCount = 0;
    QSize limit; // pictures are kept at most this large (empty: as decoded)
    QSize cell;  // every row's size (the view assumes uniform rows)
    struct RowRef {
        int group;
        int item; // -1: the group's caption
    };
    std::vector<RowRef> rows;

    // `keepPictures`: only items left or moved (a removal), the decoded
    // pictures of the others stay.
    void rebuild(bool keepPictures = false)
    {
        beginResetModel();
        rows.clear();
        if (!keepPictures)
            cache.clear();
        for (size_t g = 0; g < groups.size(); ++g) {
            if (!groups[g].caption.isEmpty())
                rows.push_back({static_cast<int>(g), -1});
            for (size_t i = 0; i < groups[g].items.size(); ++i)
                rows.push_back({static_cast<int>(g), static_cast<int>(i)});
        }
        endResetModel();
    }

    QImage picture(int g, int i) const
    {
        const IconGallery::Item& item = groups[static_cast<size_t>(g)].items[static_cast<size_t>(i)];
        if (const QImage* kept = cache.object(item.tag))
            return *kept;
        QByteArray bytes = item.encoded;
        if (bytes.isEmpty() && item.load && loader)
            bytes = loader(item.tag);
        QImage image;
        if (!bytes.isEmpty()) {
            ++decodedCount;
            image = decodeDataImage(bytes);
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
        cache.insert(item.tag, new QImage(image));
        return image;
    }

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
        if (role == Qt::SizeHintRole)
            return cell.isValid() ? QVariant(cell) : QVariant();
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
        if (!index.isValid() || rows[static_cast<size_t>(index.row())].item < 0)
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
                auto* mime = new QMimeData;
                mime->setData(QStringLiteral("application/x-kl-doc-id"),
                              QByteArray::number(groups[0].items[static_cast<size_t>(r.item)].tag));
                return mime;
            }
        }
        return nullptr;
    }
};

IconGallery::IconGallery(QWidget* parent)
    : QWidget(parent)
    , view_(new QListView(this))
    , model_(new IconGalleryModel)
{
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
    view_->setItemDelegate(new GalleryDelegate(&textPosition_, view_));
    view_->setModel(model_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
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
        if (tag >= 0)
            view_->setCurrentIndex(view_->indexAt(pos));
        Q_EMIT itemContextMenu(tag, view_->viewport()->mapToGlobal(pos));
    });
    applyLayout();
}

IconGallery::~IconGallery() = default;

void IconGallery::beginUpdate()
{
    ++updates_;
}

void IconGallery::endUpdate()
{
    if (updates_ > 0 && --updates_ == 0)
        model_->rebuild();
}

void IconGallery::clearGroups()
{
    model_->groups.clear();
    if (updates_ == 0)
        model_->rebuild();
}

int IconGallery::addGroup(const QString& caption)
{
    model_->groups.push_back({caption, {}});
    if (updates_ == 0)
        model_->rebuild();
    return static_cast<int>(model_->groups.size()) - 1;
}

void IconGallery::addItem(int group, Item item)
{
    if (group < 0 || group >= static_cast<int>(model_->groups.size()))
        return;
    model_->groups[static_cast<size_t>(group)].items.push_back(std::move(item));
    if (updates_ == 0)
        model_->rebuild();
}

void IconGallery::setLoader(Loader loader)
{
    model_->loader = std::move(loader);
    model_->cache.clear();
}

int IconGallery::groupCount() const
{
    return static_cast<int>(model_->groups.size());
}

const IconGallery::Group& IconGallery::group(int index) const
{
    return model_->groups.at(static_cast<size_t>(index));
}

int IconGallery::decodedCount() const
{
    return model_->decodedCount;
}

void IconGallery::setCacheLimit(int pictures)
{
    model_->cache.setMaxCost(qMax(1, pictures));
}

int IconGallery::cachedCount() const
{
    return static_cast<int>(model_->cache.count());
}

QImage IconGallery::picture(int group, int index) const
{
    return model_->picture(group, index);
}

void IconGallery::updateItem(int tag, const QString& caption)
{
    for (size_t g = 0; g < model_->groups.size(); ++g)
        for (size_t i = 0; i < model_->groups[g].items.size(); ++i) {
            Item& item = model_->groups[g].items[i];
            if (item.tag != tag)
                continue;
            item.caption = caption;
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
        std::erase_if(g.items, [tag](const Item& i) { return i.tag == tag; });
        found = found || g.items.size() != before;
    }
    if (found && updates_ == 0)
        model_->rebuild(true);
}

int IconGallery::checkedTag() const
{
    const QModelIndex i = view_->currentIndex();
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
            view_->setCurrentIndex(i);
            view_->scrollTo(i);
            return true;
        }
    }
    view_->clearSelection();
    return false;
}

int IconGallery::tagAt(const QPoint& viewportPos, int* group) const
{
    const QModelIndex i = view_->indexAt(viewportPos);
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
    if (columns_ > 0)
        applyLayout();
}

void IconGallery::setRibbonLayout(int columns)
{
    setImageSize(QSize(60, 40));
    setTextPosition(TextRight);
    setColumnCount(0);
    setFixedSize(qMax(1, columns) * 200 + 24, 96);
}

void IconGallery::applyLayout()
{
    // An empty size shows thumbnails as stored (at most 400 x 600).
    const QSize image = imageSize_.isEmpty() ? QSize(400, 600) : imageSize_;
    if (model_->limit != image) {
        model_->limit = image;
        model_->cache.clear();
    }
    view_->setIconSize(image);
    const int line = view_->fontMetrics().height();
    const bool beside = textPosition_ == TextLeft || textPosition_ == TextRight;
    int w = beside ? image.width() + 140 : qMax(image.width(), 60) + 16;
    const int h = beside || textPosition_ == TextNone ? image.height() + 10 : image.height() + 2 * line + 10;
    if (columns_ > 0)
        w = qMax(40, (view_->viewport()->width() - 4) / columns_);
    view_->setGridSize(QSize(w, h));
    model_->cell = QSize(w - 4, h - 4);
    view_->doItemsLayout();
    view_->viewport()->update();
}

} // namespace kl::ui
