#include "platform/ui/IconGallery.h"
#include "platform/ui/DataImage.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPixmap>
#include <QVBoxLayout>

namespace kl::ui {

// The gallery's rows: each group's caption (when it has one), then its items.
class IconGalleryModel : public QAbstractListModel {
public:
    std::vector<IconGallery::Group> groups;
    mutable std::vector<std::vector<QImage>> decoded;
    mutable std::vector<std::vector<char>> done;
    mutable int decodedCount = 0;
    struct RowRef {
        int group;
        int item; // -1: the group's caption
    };
    std::vector<RowRef> rows;

    void rebuild()
    {
        beginResetModel();
        rows.clear();
        decoded.resize(groups.size());
        done.resize(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            decoded[g].resize(groups[g].items.size());
            done[g].resize(groups[g].items.size(), 0);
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
        if (!done[static_cast<size_t>(g)][static_cast<size_t>(i)]) {
            done[static_cast<size_t>(g)][static_cast<size_t>(i)] = 1;
            QImage image;
            if (!item.encoded.isEmpty()) {
                ++decodedCount;
                image = decodeDataImage(item.encoded);
            }
            if (image.isNull())
                image = item.icon.pixmap(IconGallery::kIconSize, IconGallery::kIconSize).toImage();
            if (image.isNull()) {
                image = QImage(IconGallery::kIconSize, IconGallery::kIconSize, QImage::Format_ARGB32);
                image.fill(Qt::transparent);
            }
            decoded[static_cast<size_t>(g)][static_cast<size_t>(i)] = image;
        }
        return decoded[static_cast<size_t>(g)][static_cast<size_t>(i)];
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
        if (r.item < 0)
            return role == Qt::DisplayRole ? QVariant(groups[static_cast<size_t>(r.group)].caption) : QVariant();
        const IconGallery::Item& item = groups[static_cast<size_t>(r.group)].items[static_cast<size_t>(r.item)];
        switch (role) {
        case Qt::DisplayRole:
            return item.caption;
        case Qt::DecorationRole:
            return QPixmap::fromImage(picture(r.group, r.item));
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
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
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
    view_->setUniformItemSizes(true);
    view_->setIconSize(QSize(96, 96));
    view_->setModel(model_);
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
    model_->decoded.clear();
    model_->done.clear();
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

QImage IconGallery::picture(int group, int index) const
{
    return model_->picture(group, index);
}

} // namespace kl::ui
