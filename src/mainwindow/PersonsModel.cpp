#include "mainwindow/PersonsModel.h"

#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/dates/DateCacheSync.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/DataImage.h"

#include <QDate>
#include <QImage>

namespace kl {

namespace {
QString quoted(const QString& ident)
{
    return db::quoteIdent(ident);
}
const QString kPhoto = QStringLiteral("IMAGE_FOTO");
constexpr int kPhotoHeight = 32;
} // namespace

PersonsModel::PersonsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    photos_.setMaxCost(400);
}

PersonsModel::~PersonsModel() = default;

void PersonsModel::open(db::Connection* connection)
{
    beginResetModel();
    connection_ = connection;
    rows_.clear();
    parents_.clear();
    photos_.clear();
    page_.reset();
    parentLookup_.reset();
    nameLookup_.reset();
    photoLookup_.reset();
    exhausted_ = false;
    fields_.clear();
    tableColumns_.clear();
    for (const QString& c : connection->columns(QStringLiteral("PERS")))
        if (c.compare(kPhoto, Qt::CaseInsensitive) != 0)
            tableColumns_ << c;
    fields_ = tableColumns_;
    if (connection->columnExists(QStringLiteral("PERS"), kPhoto))
        fields_ << kPhoto;
    storedColumns_ = static_cast<int>(fields_.size());
    fields_ << QStringLiteral("AGE") << QStringLiteral("FATHER_NAME") << QStringLiteral("MOTHER_NAME");
    if (!fields_.contains(sortField_))
        sortField_.clear();

    // Dates from the project's cache, which follows every stored date; places
    // as texts read once: the grid shows them for every row.
    dates_ = sharedDateCache(*connection);
    if (!dates_) {
        auto own = std::make_shared<DateCache>();
        if (connection->tableExists(QStringLiteral("DATES")))
            LoadDateCache(*connection, *own);
        dates_ = std::move(own);
    }
    placeNames_.clear();
    if (connection->tableExists(QStringLiteral("PLACE"))) {
        db::Statement st(*connection, QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME, LONG_NAME FROM PLACE"));
        while (st.step()) {
            const QString google = st.text(1).trimmed();
            placeNames_.insert(static_cast<int>(st.int64(0)), google.isEmpty() ? st.text(2) : google);
        }
    }
    total_ = connection->scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
    endResetModel();
    fetchPage();
}

void PersonsModel::close()
{
    beginResetModel();
    connection_ = nullptr;
    dates_.reset();
    rows_.clear();
    fields_.clear();
    total_ = 0;
    page_.reset();
    parentLookup_.reset();
    nameLookup_.reset();
    photoLookup_.reset();
    photos_.clear();
    parents_.clear();
    endResetModel();
}

void PersonsModel::setCaption(const QString& field, const QString& caption)
{
    captions_.insert(field, caption);
    const int c = columnOfField(field);
    if (c >= 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, c, c);
}

QString PersonsModel::orderBy() const
{
    QString key;
    if (!sortField_.isEmpty() && tableColumns_.contains(sortField_))
        key = quoted(sortField_) + (sortOrder_ == Qt::DescendingOrder ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    return QStringLiteral(" ORDER BY ") + key + QStringLiteral("PERS_ID");
}

void PersonsModel::fetchPage()
{
    if (!connection_ || exhausted_)
        return;
    if (!page_) {
        QStringList cols;
        for (const QString& c : tableColumns_)
            cols << quoted(c);
        // The picture's presence, without reading the picture itself.
        if (storedColumns_ > tableColumns_.size())
            cols << QStringLiteral("typeof(IMAGE_FOTO) = 'blob'");
        page_ = std::make_unique<db::Statement>(
            *connection_, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM PERS")
                              + orderBy() + QStringLiteral(" LIMIT ? OFFSET ?"));
    }
    page_->reset();
    page_->bind(1, kPageSize);
    page_->bind(2, static_cast<qint64>(rows_.size()));
    std::vector<Row> fresh;
    fresh.reserve(kPageSize);
    const int n = static_cast<int>(tableColumns_.size());
    while (page_->step()) {
        Row r;
        r.values.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            r.values.push_back(page_->value(i));
        if (storedColumns_ > n)
            r.hasPhoto = page_->int64(n) != 0;
        fresh.push_back(std::move(r));
    }
    if (static_cast<int>(fresh.size()) < kPageSize)
        exhausted_ = true;
    if (fresh.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
    for (Row& r : fresh)
        rows_.push_back(std::move(r));
    endInsertRows();
}

bool PersonsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && connection_ && !exhausted_;
}

void PersonsModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchPage();
}

int PersonsModel::rowOfKey(int persId)
{
    const int keyCol = static_cast<int>(tableColumns_.indexOf(QStringLiteral("PERS_ID")));
    if (keyCol < 0)
        return -1;
    for (int start = 0;;) {
        for (int i = start; i < static_cast<int>(rows_.size()); ++i)
            if (rows_[static_cast<size_t>(i)].values[static_cast<size_t>(keyCol)].toInt() == persId)
                return i;
        if (exhausted_)
            return -1;
        start = static_cast<int>(rows_.size());
        fetchPage();
    }
}

int PersonsModel::keyAt(int row) const
{
    return value(row, QStringLiteral("PERS_ID")).toInt();
}

QVariant PersonsModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return {};
    const int c = static_cast<int>(tableColumns_.indexOf(field));
    return c >= 0 ? rows_[static_cast<size_t>(row)].values[static_cast<size_t>(c)] : QVariant();
}

int PersonsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PersonsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QString PersonsModel::dateText(const QVariant& dateId) const
{
    return dateId.isNull() || !dates_ ? QString() : dates_->text(dateId.toInt());
}

QString PersonsModel::placeText(const QVariant& placeId) const
{
    return placeId.isNull() ? QString() : placeNames_.value(placeId.toInt());
}

int PersonsModel::ageOf(const Row& row) const
{
    const int bc = static_cast<int>(tableColumns_.indexOf(QStringLiteral("BIRTH_DATE_ID")));
    const int dc = static_cast<int>(tableColumns_.indexOf(QStringLiteral("DEAD_DATE_ID")));
    const int lc = static_cast<int>(tableColumns_.indexOf(QStringLiteral("IS_LIFE")));
    if (bc < 0)
        return -1;
    // The year of a date; 0 when unknown (a null Y1 reads as 0).
    auto yearOf = [this](const QVariant& dateId) {
        const TDateNode* n = dateId.isNull() || !dates_ ? nullptr : dates_->find(dateId.toInt());
        return n ? n->Y1 : 0;
    };
    const int born = yearOf(row.values[static_cast<size_t>(bc)]);
    if (born <= 0)
        return -1;
    int until = QDate::currentDate().year();
    const bool alive = lc >= 0 && row.values[static_cast<size_t>(lc)].toInt() != 0;
    if (!alive) {
        until = yearOf(dc >= 0 ? row.values[static_cast<size_t>(dc)] : QVariant());
        if (until <= 0)
            return -1;
    }
    return born > 0 && until >= born ? until - born : -1;
}

const PersonsModel::Parents& PersonsModel::parentsOf(int persId) const
{
    auto it = parents_.find(persId);
    if (it != parents_.end())
        return it.value();
    Parents p;
    if (connection_ && connection_->tableExists(QStringLiteral("CHILD"))) {
        if (!parentLookup_)
            parentLookup_ = std::make_unique<db::Statement>(
                *connection_, QStringLiteral("SELECT F.PERS1_ID, F.PERS2_ID FROM CHILD AS C INNER JOIN FAM AS F "
                                             "ON F.FAM_ID = C.FAM_ID WHERE C.PERS_ID = ? ORDER BY C.TYPE_ID LIMIT 1"));
        if (!nameLookup_)
            nameLookup_ = std::make_unique<db::Statement>(
                *connection_, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"));
        parentLookup_->reset();
        parentLookup_->bind(1, persId);
        if (parentLookup_->step()) {
            const QVariant ids[2] = {parentLookup_->value(0), parentLookup_->value(1)};
            QString* out[2] = {&p.father, &p.mother};
            for (int i = 0; i < 2; ++i) {
                if (ids[i].isNull())
                    continue;
                nameLookup_->reset();
                nameLookup_->bind(1, ids[i]);
                if (nameLookup_->step())
                    *out[i] = nameLookup_->text(0);
            }
        }
    }
    return parents_.insert(persId, p).value();
}

QVariant PersonsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const QString& field = fields_.at(index.column());
    const int c = index.column();
    if (field == kPhoto) {
        if (role == Qt::SizeHintRole)
            return QSize(kPhotoHeight, kPhotoHeight);
        if (role != Qt::DecorationRole || !row.hasPhoto || !connection_)
            return {};
        const int key = keyAt(index.row());
        if (QPixmap* cached = photos_.object(key))
            return *cached;
        if (!photoLookup_)
            photoLookup_ = std::make_unique<db::Statement>(
                *connection_, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
        photoLookup_->reset();
        photoLookup_->bind(1, key);
        QPixmap pm;
        if (photoLookup_->step()) {
            const QImage img = ui::decodeDataImage(photoLookup_->blob(0));
            ++photosDecoded_;
            if (!img.isNull())
                pm = QPixmap::fromImage(img.scaledToHeight(kPhotoHeight, Qt::SmoothTransformation));
        }
        photoLookup_->reset();
        photos_.insert(key, new QPixmap(pm));
        return pm;
    }
    if (role == Qt::CheckStateRole && (field == QStringLiteral("IS_LIFE") || field == QStringLiteral("FAVORITE")))
        return row.values[static_cast<size_t>(c)].toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && (field == QStringLiteral("PERS_ID") || field == QStringLiteral("AGE")))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::EditRole && c < static_cast<int>(tableColumns_.size()))
        return row.values[static_cast<size_t>(c)];
    if (role != Qt::DisplayRole)
        return {};
    if (field == QStringLiteral("AGE")) {
        const int age = ageOf(row);
        return age >= 0 ? QVariant(age) : QVariant();
    }
    if (field == QStringLiteral("FATHER_NAME"))
        return parentsOf(keyAt(index.row())).father;
    if (field == QStringLiteral("MOTHER_NAME"))
        return parentsOf(keyAt(index.row())).mother;
    const QVariant& v = row.values[static_cast<size_t>(c)];
    if (field == QStringLiteral("IS_LIFE") || field == QStringLiteral("FAVORITE"))
        return {};
    if (field.endsWith(QStringLiteral("_DATE_ID")))
        return dateText(v);
    if (field.endsWith(QStringLiteral("_PLACE_ID")))
        return placeText(v);
    if (field == QStringLiteral("SEX")) {
        const QString s = v.toString();
        if (s == QStringLiteral("M"))
            return GetUIString(sMale);
        if (s == QStringLiteral("F"))
            return GetUIString(sFemale);
        return GetUIString(sUnknown);
    }
    return v;
}

QVariant PersonsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= fields_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString& f = fields_.at(section);
    return captions_.value(f, f);
}

void PersonsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= fields_.size() || !connection_)
        return;
    const QString field = fields_.at(column);
    if (!tableColumns_.contains(field))
        return;
    if (field == sortField_ && order == sortOrder_)
        return;
    sortField_ = field;
    sortOrder_ = order;
    beginResetModel();
    rows_.clear();
    page_.reset();
    exhausted_ = false;
    endResetModel();
    fetchPage();
}

void PersonsModel::retranslate()
{
    const int c = columnOfField(QStringLiteral("SEX"));
    if (c >= 0 && !rows_.empty())
        Q_EMIT dataChanged(index(0, c), index(static_cast<int>(rows_.size()) - 1, c));
}

} // namespace kl
