/*
 * Supplies the events grid with its rows, captions and cell contents. The paging base class asks
 * loadKeys() for the ordered event ids under the present type filter and sort, and fetchRows() for
 * the stored columns of the ids it needs; data() then turns a stored row into what each column
 * shows. Pictures and field value texts are not part of that row: data() looks them up on demand
 * by event id, so its caches are mutable. open() has to supply a connection before there is
 * anything to list.
 */
#include "mainwindow/pages/EventsModel.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/events/EventList.h"
#include "database/lists/ListRows.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

namespace kl {

namespace {

// The columns the grid shows, in order; the row's other stored columns stay hidden.
const char* const kShown[] = {"PERS_EVEN_ID", "EVEN_TYPE_NAME", "DISPLAY_NAME", "DISPLAY_NAME2",
                              "DATE_ID",      "PLACE_NAME",     "EVEN_INFO",    "RESN",
                              "NOTES"};
constexpr int kPhotoHeight = 32;

// Finds a field's position in the stored row by a linear search, -1 if the row has no such field.
// The constructor does this once per shown column so that data() can work with plain indexes.
int stored(const QString& field)
{
    for (int i = 0; i < eventListFieldCount(); ++i)
        if (field == QLatin1String(kEventListFields[i]))
            return i;
    return -1;
}

} // namespace

EventsModel::EventsModel(QObject* parent)
    : PagedListModel(parent)
{
    for (const char* f : kShown)
        fields_ << QString::fromLatin1(f);
    // What each column shows, worked out once rather than by its name in every cell.
    for (const QString& f : std::as_const(fields_)) {
        Column c;
        // Stays -1 for a shown column the query does not store; data() leaves such a cell empty
        // unless its kind computes the content.
        c.stored = stored(f);
        c.kind = f == QLatin1String("PERS_EVEN_ID")     ? Column::Key
                 : f == QLatin1String("EVEN_TYPE_NAME") ? Column::TypeName
                 : f == QLatin1String("RESN")           ? Column::Restriction
                 : f == QLatin1String("EVEN_INFO")      ? Column::Info
                 : f == QLatin1String("DATE_ID")        ? Column::Date
                                                        : Column::Plain;
        columns_.push_back(c);
    }
    // data() uses these three positions without a range check, so the fields must stay in
    // kEventListFields.
    hasFoto_ = stored(QStringLiteral("HAS_FOTO"));
    typeId_ = stored(QStringLiteral("EVEN_TYPE_ID"));
    dateStr_ = stored(QStringLiteral("DATE_STR"));
    localize();
}

EventsModel::~EventsModel() = default;

void EventsModel::localize()
{
    setCaption(QStringLiteral("PERS_EVEN_ID"), QStringLiteral("ID"));
    setCaption(QStringLiteral("EVEN_TYPE_NAME"), GetUIString(sTypeEven));
    setCaption(QStringLiteral("DISPLAY_NAME"), GetUIString(sPerson));
    setCaption(QStringLiteral("DISPLAY_NAME2"), GetUIString(sSecondMember));
    setCaption(QStringLiteral("DATE_ID"), GetUIString(sDate));
    setCaption(QStringLiteral("PLACE_NAME"), GetUIString(sPlace));
    setCaption(QStringLiteral("EVEN_INFO"), GetUIString(sInfo));
    setCaption(QStringLiteral("RESN"), GetUIString(sConfidentiality));
    setCaption(QStringLiteral("NOTES"), GetUIString(sNote));
}

void EventsModel::open(db::Connection* connection)
{
    connection_ = connection;
    // The lookup statement was prepared on the previous connection, so it is dropped and prepared
    // again at the next picture.
    photoLookup_.reset();
    rows_ = std::make_unique<ListRows>(*connection, eventListSelect(), eventListFrom(), QStringLiteral("PE.PERS_EVEN_ID"));
    openKeys();
}

void EventsModel::close()
{
    connection_ = nullptr;
    // The row reader and the statement are released along with the connection they were made from,
    // before the keys are closed.
    rows_.reset();
    photoLookup_.reset();
    info_.clear();
    closeKeys();
}

// The filter is stored even while no connection is set; loadKeys() then returns no ids, and a
// later open() lists by the stored filter.
void EventsModel::setTypeFilter(const std::optional<std::vector<int>>& types)
{
    types_ = types;
    reload();
}

std::vector<int> EventsModel::loadKeys(const QString& sortField, bool descending)
{
    return connection_ ? eventKeysSorted(*connection_, types_, sortField, descending) : std::vector<int>();
}

std::vector<std::vector<QVariant>> EventsModel::fetchRows(const std::vector<int>& keys)
{
    // Without a reader the result still has one entry per key, each empty: three keys give three
    // empty rows. data() shows an empty row as blank cells.
    return rows_ ? rows_->fetch(keys) : std::vector<std::vector<QVariant>>(keys.size());
}

void EventsModel::rowsReloaded()
{
    // The texts are kept by event id, not by row, so they would outlast an edit of the event if
    // they were not dropped with the rows.
    info_.clear();
}

QVariant EventsModel::value(int row, const QString& field) const
{
    const std::vector<QVariant>* r = rowValues(row);
    const int c = stored(field);
    return r && c >= 0 && c < static_cast<int>(r->size()) ? (*r)[static_cast<size_t>(c)] : QVariant();
}

QVariant EventsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= static_cast<int>(columns_.size()))
        return {};
    const std::vector<QVariant>* row = rowValues(index.row());
    if (!row || row->empty())
        return {};
    const Column& col = columns_[static_cast<size_t>(index.column())];
    const auto at = [row](int c) -> const QVariant& { return (*row)[static_cast<size_t>(c)]; };
    if (role == Qt::TextAlignmentRole && col.kind == Column::Key)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && col.kind == Column::TypeName) {
        if (!connection_ || at(hasFoto_).toInt() == 0)
            return {};
        // The id is captured by value and the picture is read only if the lookup runs. One
        // prepared statement serves all rows; it is reset before each use and again after the blob
        // is copied out, so no read stays open between cells. An event without a row gives empty
        // bytes.
        const int key = keyAt(index.row());
        return photo(key, kPhotoHeight, [this, key] {
            if (!photoLookup_)
                photoLookup_ = std::make_unique<db::Statement>(
                    *connection_, QStringLiteral("SELECT IMAGE_FOTO FROM PERS_EVEN WHERE PERS_EVEN_ID = ?"));
            photoLookup_->reset();
            photoLookup_->bind(1, key);
            const QByteArray b = photoLookup_->step() ? photoLookup_->blob(0) : QByteArray();
            photoLookup_->reset();
            return b;
        });
    }
    if (role == EventGridDelegate::TypeIdRole)
        return at(typeId_);
    if (col.kind == Column::Restriction) {
        // The restriction shows as its icon, its meaning as the hint.
        const QVariant& resn = at(col.stored);
        if (role == Qt::DecorationRole)
            return restrictionIcon(resn);
        if (role == Qt::ToolTipRole) {
            const QString hint = restrictionHint(resn);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        // The raw value is left to the edit role, and the display role gets nothing, so no text
        // stands beside the icon.
        return role == Qt::EditRole ? resn : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    if (col.kind == Column::Info) {
        // Computes the text once per event and keeps it, even when it is empty. The tooltip role
        // gets the same text as the cell, so a value cut off by the column can still be read in
        // full.
        const int key = keyAt(index.row());
        auto it = info_.constFind(key);
        if (it == info_.constEnd()) {
            const QString text = dmMain ? dmMain->GetEventValuesText(key) : QString();
            it = info_.insert(key, text);
        }
        return *it;
    }
    if (role == Qt::ToolTipRole)
        return {};
    if (col.stored < 0)
        return {};
    // Shows the DATE_STR text but hands out the stored DATE_ID value for editing.
    if (col.kind == Column::Date)
        return role == Qt::EditRole ? at(col.stored) : at(dateStr_);
    return at(col.stored);
}

} // namespace kl
