/*
 * Holds one person's events as a table for a grid, copied out of the open events query so that
 * views read stored values. load walks the query once, resolving date texts and thumbnails, and
 * then arranges the rows by the event order list; data and headerData answer from that copy. The
 * column set decides which columns exist, and data picks a value by the column's field name, not
 * by its position. The order list must be loaded before load runs: a closed query gives an empty
 * table, and an empty list leaves the query's own order.
 */
#include "mainwindow/pages/PersonEventsModel.h"
#include "mainwindow/pages/RecordGridDelegates.h"

#include "common/dates/DateCache.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/image/DataImage.h"

#include <QHash>
#include <QImage>

#include <memory>

namespace kl {

namespace {

constexpr int kPhotoHeight = 32;

} // namespace

PersonEventsModel::PersonEventsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void PersonEventsModel::setColumnSet(const EventColumnSet* set)
{
    if (!set)
        return;
    beginResetModel();
    set_ = *set;
    endResetModel();
}

void PersonEventsModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void PersonEventsModel::load()
{
    beginResetModel();
    rows_.clear();
    if (dmMain && dmMain->qryPersEven->active()) {
        db::Query* q = dmMain->qryPersEven;
        std::vector<Row> read;
        QHash<int, size_t> where;
        // Date texts come from the open project's date cache, read once at open.
        const DateCache* dates = boundDateCache(dmMain->ADOConnection);
        std::unique_ptr<db::Statement> date;
        // The walk moves the query's current record, so its controls are disabled until it is back
        // on the first one. The panel moves the query on to the selected event later.
        q->disableControls();
        for (q->first(); !q->eof(); q->next()) {
            Row r;
            auto f = [q](const char* name) { return q->fieldByName(QString::fromLatin1(name)); };
            r.persEvenId = f("PERS_EVEN_ID").asInteger();
            r.evenTypeId = f("EVEN_TYPE_ID").asInteger();
            r.persId = f("PERS_ID").asInteger();
            r.persId2 = f("PERS_ID2").asInteger();
            r.typeName = f("EVEN_TYPE_NAME").asString();
            r.info = f("EVEN_INFO").asString();
            const int dateId = f("DATE_ID").asInteger();
            if (dateId > 0 && dates && dates->contains(dateId)) {
                r.dateText = dates->text(dateId);
            } else if (dateId > 0) {
                // Prepared at the first date the cache lacks and reused for the rest, so a fully
                // cached list runs no extra SQL.
                if (!date)
                    date = std::make_unique<db::Statement>(dmMain->ADOConnection,
                                                           QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"));
                date->reset();
                date->bind(1, dateId);
                if (date->step())
                    r.dateText = date->text(0);
            }
            r.hasPlace = f("PLACE_ID").asInteger() > 0;
            r.placeName = f("PLACE_NAME").asString();
            r.latitude = f("LATITUDE").value();
            r.longitude = f("LONGITUDE").value();
            r.notes = f("NOTES").asString();
            r.resn = f("RESN").asString();
            r.str1 = f("STR_FIELD_1").asString();
            r.str2 = f("STR_FIELD_2").asString();
            r.bool1 = f("BOOL_FIELD_1").asBoolean();
            r.rewardImage = f("BLOB_FIELD_1").asString() == QStringLiteral("YES");
            const QByteArray photo = f("IMAGE_FOTO").asBlob();
            if (!photo.isEmpty()) {
                // A blob that does not decode leaves the photo null, and data then offers no
                // picture or size. Width follows height: a 64 by 128 image becomes 16 by 32.
                const QImage img = image::decodeDataImage(photo);
                if (!img.isNull())
                    r.photo = QPixmap::fromImage(img.scaledToHeight(kPhotoHeight, Qt::SmoothTransformation));
            }
            // Only the first row of an id is recorded. A second row with the same id cannot be
            // reached by the order list and lands at the end with the unnamed rows.
            if (!where.contains(r.persEvenId))
                where.insert(r.persEvenId, read.size());
            read.push_back(std::move(r));
        }
        q->first();
        q->enableControls();
        // The grid's order is the event order list's; rows it does not name follow.
        std::vector<bool> taken(read.size(), false);
        // With ids 10, 11 and 12 read and an order list of 12, 10, 12, the rows become 12, 10, 11:
        // taken skips the repeated 12, and 11 follows as unnamed.
        for (const EventOrderItem& item : dmMain->fEventOrder) {
            auto it = where.find(item.persEvenId);
            if (it == where.end() || taken[it.value()])
                continue;
            taken[it.value()] = true;
            // Only the order list knows whether an event is dated; a row it does not name keeps
            // false.
            read[it.value()].dated = item.dated;
            rows_.push_back(read[it.value()]);
        }
        for (size_t i = 0; i < read.size(); ++i)
            if (!taken[i])
                rows_.push_back(read[i]);
    }
    endResetModel();
}

int PersonEventsModel::rowOfEvent(int persEvenId) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].persEvenId == persEvenId)
            return static_cast<int>(i);
    return -1;
}

int PersonEventsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PersonEventsModel::columnCount(const QModelIndex& parent) const
{
    // No columns exist until a set is given, even if rows are loaded.
    return parent.isValid() || !set_ ? 0 : static_cast<int>(set_->columns.size());
}

QVariant PersonEventsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !set_ || section < 0
        || section >= static_cast<int>(set_->columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return set_->columns[static_cast<size_t>(section)].caption;
}

QVariant PersonEventsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !set_ || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row& r = rows_[static_cast<size_t>(index.row())];
    // The column must belong to the current set. The model reset in setColumnSet makes views drop
    // indexes made for an earlier one.
    const QString& field = set_->columns[static_cast<size_t>(index.column())].field;
    if (field == QStringLiteral("BOOL_FIELD_1")) {
        if (role == Qt::CheckStateRole)
            return r.bool1 ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // Both picture fields show the same stored thumbnail.
    if (field == QStringLiteral("IMAGE_FOTO") || field == QStringLiteral("IMAGE_FOTO_2")) {
        if (role == Qt::DecorationRole && !r.photo.isNull())
            return r.photo;
        if (role == Qt::SizeHintRole && !r.photo.isNull())
            return r.photo.size();
        return {};
    }
    if (role == Qt::ToolTipRole && field == QStringLiteral("RESN"))
        return restrictionHint(r.resn);
    // The two custom roles feed EventGridDelegate, which needs the type id and the award mark
    // rather than display text.
    if (role == EventGridDelegate::TypeIdRole && field == QStringLiteral("EVEN_TYPE_NAME"))
        return r.evenTypeId;
    if (role == EventGridDelegate::RewardRole && field == QStringLiteral("REWARD_IMAGE"))
        return r.rewardImage ? QStringLiteral("YES") : QString();
    if (role != Qt::DisplayRole)
        return {};
    if (field == QStringLiteral("EVEN_TYPE_NAME"))
        return r.typeName;
    if (field == QStringLiteral("EVEN_INFO"))
        return r.info;
    if (field == QStringLiteral("DATE_ID"))
        return r.dateText;
    if (field == QStringLiteral("PLACE_NAME"))
        return r.placeName;
    if (field == QStringLiteral("NOTES"))
        return r.notes;
    if (field == QStringLiteral("RESN"))
        return r.resn;
    if (field == QStringLiteral("STR_FIELD_1"))
        return r.str1;
    if (field == QStringLiteral("STR_FIELD_2"))
        return r.str2;
    // The reward column shows its mark only (painted by the events delegate).
    return {};
}

} // namespace kl
