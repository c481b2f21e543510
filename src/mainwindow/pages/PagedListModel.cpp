/*
 * Presents an ordered list of integer keys as a table and loads the row values in blocks when they
 * are first needed. A derived class supplies the keys and the rows; rowValues() leads from a row
 * number through its page to the values. Sorting and reloading both go through openKeys(), which
 * drops the cached data along with the old order. Row numbers therefore hold only until the next
 * opening, while a key goes on naming the same record.
 */
#include "mainwindow/pages/PagedListModel.h"

#include <QMimeData>

#include "platform/image/DataImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace kl {

PagedListModel::PagedListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Each entry costs 1, so up to 64 pages, or 16384 rows, and 400 photos are held before the
    // least recently used are dropped.
    pages_.setMaxCost(64);
    photos_.setMaxCost(400);
}

PagedListModel::~PagedListModel() = default;

void PagedListModel::setCaption(const QString& field, const QString& caption)
{
    // Captions may be set before the columns exist: the text is stored in any case, and only a
    // present column is announced.
    captions_.insert(field, caption);
    const int c = columnOfField(field);
    if (c >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
}

int PagedListModel::fetchedCount() const
{
    int n = 0;
    for (int k : pages_.keys())
        n += static_cast<int>(pages_.object(k)->rows.size());
    return n;
}

int PagedListModel::keyAt(int row) const
{
    return row >= 0 && row < static_cast<int>(keys_.size()) ? keys_[static_cast<size_t>(row)] : -1;
}

bool PagedListModel::isRowFetched(int row) const
{
    return row >= 0 && row < static_cast<int>(keys_.size()) && pages_.contains(row / kPageSize);
}

int PagedListModel::rowOfKey(int key) const
{
    // The reverse index is built at the first lookup after the keys changed, so opening and
    // sorting don't pay for it.
    if (rowOfKey_.isEmpty() && !keys_.empty()) {
        rowOfKey_.reserve(static_cast<qsizetype>(keys_.size()));
        for (size_t i = 0; i < keys_.size(); ++i)
            rowOfKey_.insert(keys_[i], static_cast<int>(i));
    }
    return rowOfKey_.value(key, -1);
}

void PagedListModel::openKeys()
{
    beginResetModel();
    keys_ = loadKeys(sortField_, sortOrder_ == Qt::DescendingOrder);
    rowOfKey_.clear();
    pages_.clear();
    photos_.clear();
    photoHeights_.clear();
    open_ = true;
    // Must run before endResetModel(), at which views start asking for cells again and would meet
    // outdated lookups.
    rowsReloaded();
    endResetModel();
}

void PagedListModel::closeKeys()
{
    beginResetModel();
    open_ = false;
    keys_.clear();
    rowOfKey_.clear();
    pages_.clear();
    photos_.clear();
    endResetModel();
}

void PagedListModel::reload()
{
    if (open_)
        openKeys();
}

// Row 600 lies on page 2, which covers rows 512 to 767 or fewer at the end of the list, at index
// 88. The returned pointer lives only as long as the page stays cached, so don't keep it across
// requests for other rows.
const std::vector<QVariant>* PagedListModel::rowValues(int row) const
{
    if (row < 0 || row >= static_cast<int>(keys_.size()))
        return nullptr;
    const int page = row / kPageSize;
    Page* p = pages_.object(page);
    if (!p) {
        const size_t first = static_cast<size_t>(page) * kPageSize;
        const size_t last = std::min(keys_.size(), first + kPageSize);
        std::vector<int> keys(keys_.begin() + static_cast<std::ptrdiff_t>(first),
                              keys_.begin() + static_cast<std::ptrdiff_t>(last));
        p = new Page;
        p->rows = const_cast<PagedListModel*>(this)->fetchRows(keys);
        // The cache takes ownership of the page. It is stored before the signal goes out, so
        // isRowFetched() is already true for the receivers.
        pages_.insert(page, p);
        Q_EMIT pageFetched(static_cast<int>(first), static_cast<int>(last - first));
    }
    const size_t i = static_cast<size_t>(row % kPageSize);
    if (i >= p->rows.size() || p->rows[i].empty())
        return nullptr; // deleted since the keys were read
    return &p->rows[i];
}

QPixmap PagedListModel::photo(int cacheKey, int height, const std::function<QByteArray()>& read) const
{
    if (QPixmap* cached = photos_.object(cacheKey))
        return *cached;
    QPixmap pm;
    const QImage img = image::decodeDataImage(read());
    ++photosDecoded_;
    if (!img.isNull())
        pm = QPixmap::fromImage(height > 0 ? img.scaledToHeight(height, Qt::SmoothTransformation) : img);
    // A failed picture is cached as a null pixmap, so it is not read again at each repaint. The
    // height is not part of the key: clear the photos before asking for another size.
    photos_.insert(cacheKey, new QPixmap(pm));
    return pm;
}

void PagedListModel::setPhotoZoom(int percent)
{
    // Zero or a negative percentage falls back to 30. Stored picture heights are kept, as they
    // don't depend on the zoom.
    photoZoom_ = percent > 0 ? percent : 30;
    clearPhotos();
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int PagedListModel::zoomedPhotoHeight(int cacheKey, const std::function<QByteArray()>& read) const
{
    auto it = photoHeights_.find(cacheKey);
    if (it == photoHeights_.end()) {
        QByteArray bytes = read();
        QBuffer buf(&bytes);
        // Only the formats pictures from data may have.
        const char* format = image::dataImageFormat(bytes);
        QImageReader reader(&buf, format ? format : "");
        reader.setDecideFormatFromContent(false);
        const QSize s = format ? reader.size() : QSize();
        it = photoHeights_.insert(cacheKey, s.isValid() ? s.height() : 0);
    }
    // The cache holds the unzoomed height: 400 stored at zoom 30 gives 120. An unreadable picture
    // is remembered as 0 and not tried again.
    return it.value() * photoZoom_ / 100;
}

int PagedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int PagedListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant PagedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString& f = fields_.at(section);
    // A field without a caption shows its own name.
    return captions_.value(f, f);
}

void PagedListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= fields_.size() || !open_)
        return;
    const QString field = fields_.at(column);
    // Views may ask again for the order already in force; returning here saves reading all the
    // keys anew.
    if (field == sortField_ && order == sortOrder_)
        return;
    sortField_ = field;
    sortOrder_ = order;
    openKeys();
}

Qt::ItemFlags PagedListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList PagedListModel::mimeTypes() const
{
    return {QStringLiteral("application/x-kinloom-row")};
}

QMimeData* PagedListModel::mimeData(const QModelIndexList& indexes) const
{
    // The caller takes ownership. The row number travels as decimal text, -1 when nothing is
    // selected.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-kinloom-row"),
                  QByteArray::number(indexes.isEmpty() ? -1 : indexes.first().row()));
    return data;
}

} // namespace kl
