#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <vector>

namespace kl {

// The base of the large record lists (persons, families): the whole ordered
// key list is read at open and on every sort, so the view knows every row and
// its scroll bar spans them all; the rows' values are fetched by key in pages
// of kPageSize only when a cell of the page is asked for, and kept in a
// bounded cache. Photos are read by key and decoded only when painted.
class PagedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageSize = 256;

    explicit PagedListModel(QObject* parent = nullptr);
    ~PagedListModel() override;

    bool isOpen() const { return open_; }
    const QStringList& fields() const { return fields_; }
    int columnOfField(const QString& field) const { return static_cast<int>(fields_.indexOf(field)); }
    void setCaption(const QString& field, const QString& caption);

    int totalCount() const { return static_cast<int>(keys_.size()); }
    // Rows whose values are held (fetched pages).
    int fetchedCount() const;
    int keyAt(int row) const;
    // Whether the row's values are held, so that asking for its cells reads nothing.
    bool isRowFetched(int row) const;
    // The row of a key; -1 when there is none.
    int rowOfKey(int key) const;
    int photosDecoded() const { return photosDecoded_; }

    // Rows with pictures are as tall as their pictures at the zoom (percent
    // of the stored height); the pictures are drawn at that height.
    void setPhotoZoom(int percent);
    int photoZoom() const { return photoZoom_; }
    // The columns that show pictures.
    virtual QList<int> photoColumns() const { return {}; }
    // The height a row's pictures need at the zoom (0: none); reads only
    // picture headers, and only of a row whose page is held.
    virtual int rowPhotoHeight(int row) const
    {
        Q_UNUSED(row);
        return 0;
    }

    QString sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Reads the keys again (after records were added, changed or deleted).
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Rows may be dragged (onto the favourites trees): the drag carries only
    // the row number, the drop reads the grid's focused record.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

Q_SIGNALS:
    // A page of rows was read (views size those rows; connect queued, as it
    // is sent while a cell is being asked for).
    void pageFetched(int firstRow, int count) const;

protected:
    // The keys in the order of a field ("" the key order).
    virtual std::vector<int> loadKeys(const QString& sortField, bool descending) = 0;
    // The stored values of the rows of these keys, in the keys' order.
    virtual std::vector<std::vector<QVariant>> fetchRows(const std::vector<int>& keys) = 0;
    // Drops what depends on the rows (lookups of computed cells).
    virtual void rowsReloaded() {}

    // Open and close the key list; fields_ must be set before open.
    void openKeys();
    void closeKeys();
    // The stored values of a row (fetching its page); nullptr outside.
    const std::vector<QVariant>* rowValues(int row) const;
    // A photo scaled to `height` (0: as stored) read through `read` once and
    // cached; a null pixmap when the picture cannot be decoded.
    QPixmap photo(int cacheKey, int height, const std::function<QByteArray()>& read) const;
    void clearPhotos() { photos_.clear(); }
    // A stored picture's height at the zoom, read from its header through
    // `read` once per key; 0 when it cannot be read.
    int zoomedPhotoHeight(int cacheKey, const std::function<QByteArray()>& read) const;

    QStringList fields_;
    QHash<QString, QString> captions_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;

private:
    struct Page {
        std::vector<std::vector<QVariant>> rows;
    };
    bool open_ = false;
    std::vector<int> keys_;
    mutable QHash<int, int> rowOfKey_;
    mutable QCache<int, Page> pages_;
    mutable QCache<int, QPixmap> photos_;
    mutable int photosDecoded_ = 0;
    int photoZoom_ = 30;
    mutable QHash<int, int> photoHeights_; // stored picture heights by key
};

} // namespace kl
