/*
 * Turns a project's PERS table into grid cells, stored values and worked-out ones side by side.
 * open() fixes the column list and builds the row reader, then starts the inherited loading, which
 * uses loadKeys() for the order and fetchRows() for the values. data() takes a loaded row, finds
 * the cell's field and maps it to text, icon, font, check state or size. Parents, late places and
 * photos are looked up on the open connection and the texts are kept, so open() has to come before
 * cells are asked for.
 */
#include "mainwindow/PersonsModel.h"
#include "mainwindow/pages/RecordGridDelegates.h"

#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/DmDatasets.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/lists/ListRows.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/PlainText.h"
#include "platform/image/DataImage.h"

#include <QBuffer>
#include <QFont>
#include <QImageReader>

namespace kl {

namespace {
const QString kPhoto = QStringLiteral("IMAGE_FOTO");
constexpr int kPhotoHeight = 32;
} // namespace

PersonsModel::PersonsModel(QObject* parent)
    : PagedListModel(parent)
{
}

PersonsModel::~PersonsModel() = default;

// May be called again for another project: the statements and parents belonging to the previous
// connection are dropped before anything is built on the new one.
void PersonsModel::open(db::Connection* connection)
{
    connection_ = connection;
    parents_.clear();
    parentLookup_.reset();
    nameLookup_.reset();
    photoLookup_.reset();
    tableColumns_.clear();
    for (const QString& c : connection->columns(QStringLiteral("PERS")))
        if (c.compare(kPhoto, Qt::CaseInsensitive) != 0)
            tableColumns_ << c;
    fields_ = tableColumns_;
    hasPhotoColumn_ = connection->columnExists(QStringLiteral("PERS"), kPhoto);
    if (hasPhotoColumn_)
        fields_ << kPhoto;
    // These three are not among the columns read from PERS, so data() works them out from other
    // values of the row or by lookup.
    fields_ << QStringLiteral("AGE") << QStringLiteral("FATHER_NAME") << QStringLiteral("MOTHER_NAME");
    // The sort field outlives a project. One that this project's list does not have is dropped
    // here, before the keys are loaded by it.
    if (!fields_.contains(sortField_))
        sortField_.clear();

    // A fetched row holds the key, then the values of tableColumns_ in order, then the picture
    // flag. With the columns PERS_ID and SEX it is key, PERS_ID, SEX, flag: column("SEX") gives 1
    // + 1 = 2 and back() is the flag. A field that is not read gives 0, which is why callers test
    // for c > 0.
    QStringList cols{QStringLiteral("PERS_ID")};
    for (const QString& c : tableColumns_)
        cols << db::quoteIdent(c);
    // The picture's presence, without reading the picture itself.
    cols << (hasPhotoColumn_ ? QStringLiteral("typeof(IMAGE_FOTO) = 'blob'") : QStringLiteral("0"));
    rows_ = std::make_unique<ListRows>(*connection, cols.join(QStringLiteral(", ")), QStringLiteral("PERS"),
                                       QStringLiteral("PERS_ID"));

    // Dates from the project's cache, which follows every stored date; places
    // as texts read once: the grid shows them for every row.
    dates_ = listDateCache(*connection);
    placeNames_.clear();
    if (connection->tableExists(QStringLiteral("PLACE"))) {
        db::Statement st(*connection, QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME, LONG_NAME FROM PLACE"));
        while (st.step()) {
            // GOOGLE_NAME is preferred, and LONG_NAME stands in when it is empty or holds only
            // white space. placeText() follows the same rule for places read later.
            const QString google = st.text(1).trimmed();
            placeNames_.insert(static_cast<int>(st.int64(0)), google.isEmpty() ? st.text(2) : google);
        }
    }
    // Comes last because the loading calls need connection_ and rows_ of the new project.
    openKeys();
}

void PersonsModel::close()
{
    // From here on loadKeys() returns no keys and the lookups in placeText(), parentsOf() and
    // data() are skipped.
    connection_ = nullptr;
    dates_.reset();
    rows_.reset();
    parentLookup_.reset();
    nameLookup_.reset();
    photoLookup_.reset();
    parents_.clear();
    fields_.clear();
    closeKeys();
}

std::vector<int> PersonsModel::loadKeys(const QString& sortField, bool descending)
{
    return connection_ ? personKeysSorted(*connection_, sortField, descending) : std::vector<int>();
}

std::vector<std::vector<QVariant>> PersonsModel::fetchRows(const std::vector<int>& keys)
{
    // Without a reader the result still has one entry per key, each an empty row, so it lines up
    // with the keys that were asked for. rowHasPhoto() tests for such empty rows.
    return rows_ ? rows_->fetch(keys) : std::vector<std::vector<QVariant>>(keys.size());
}

bool PersonsModel::rowHasPhoto(int row) const
{
    const std::vector<QVariant>* r = hasPhotoColumn_ ? rowValues(row) : nullptr;
    return r && !r->empty() && r->back().toInt() != 0;
}

QList<int> PersonsModel::photoColumns() const
{
    const int c = columnOfField(kPhoto);
    return c < 0 ? QList<int>() : QList<int>{c};
}

int PersonsModel::rowPhotoHeight(int row) const
{
    const int c = columnOfField(kPhoto);
    // Goes through data() with the size role, so the height given here is the same one the grid
    // uses for the cell.
    return c >= 0 && rowHasPhoto(row) ? index(row, c).data(Qt::SizeHintRole).toSize().height() : 0;
}

QVariant PersonsModel::value(int row, const QString& field) const
{
    const std::vector<QVariant>* r = rowValues(row);
    const int c = column(field);
    // Worked-out fields and IMAGE_FOTO are not in tableColumns_, so they give a null value here;
    // their content comes from data().
    return r && c > 0 ? (*r)[static_cast<size_t>(c)] : QVariant();
}

QString PersonsModel::dateText(const QVariant& dateId) const
{
    return dateId.isNull() || !dates_ ? QString() : dates_->text(dateId.toInt());
}

QString PersonsModel::placeText(const QVariant& placeId) const
{
    if (placeId.isNull())
        return {};
    const int id = placeId.toInt();
    auto it = placeNames_.constFind(id);
    if (it != placeNames_.constEnd())
        return *it;
    QString name;
    if (connection_) {
        db::Statement st(*connection_, QStringLiteral("SELECT GOOGLE_NAME, LONG_NAME FROM PLACE WHERE PLACE_ID = ?"));
        st.bind(1, id);
        if (st.step()) {
            const QString google = st.text(0).trimmed();
            name = google.isEmpty() ? st.text(1) : google;
        }
    }
    // An unknown id is remembered too, with an empty name, so a missing place is queried once and
    // not at every paint. The entry stays until the next open().
    placeNames_.insert(id, name);
    return name;
}

// Gives the names of a person's parents, from the cache or by two prepared lookups whose result is
// then cached, also when nothing was found. The reference points into parents_, and a later
// insertion may move the entries, so callers copy the name out at once.
const PersonsModel::Parents& PersonsModel::parentsOf(int persId) const
{
    auto it = parents_.find(persId);
    if (it != parents_.end())
        return it.value();
    Parents p;
    // The table is asked for only until the lookups are prepared: the grid
    // asks for parents row by row while it paints.
    if (connection_ && (parentLookup_ || connection_->tableExists(QStringLiteral("CHILD")))) {
        if (!parentLookup_)
            parentLookup_ = std::make_unique<db::Statement>(
                *connection_, QStringLiteral("SELECT F.PERS1_ID, F.PERS2_ID FROM CHILD AS C INNER JOIN FAM AS F "
                                             "ON F.FAM_ID = C.FAM_ID WHERE C.PERS_ID = ? ORDER BY C.TYPE_ID, C.FAM_ID LIMIT 1"));
        if (!nameLookup_)
            nameLookup_ = std::make_unique<db::Statement>(
                *connection_, QStringLiteral("SELECT DISPLAY_NAME FROM PERS WHERE PERS_ID = ?"));
        parentLookup_->reset();
        parentLookup_->bind(1, persId);
        // A child of several families gets one row: the lowest TYPE_ID, then the lowest FAM_ID.
        // With type 1 in family 7 and type 0 in family 9, the parents of family 9 are shown.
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
        // Both statements are kept for the next person, so they are not left standing on a row,
        // which in SQLite would keep the read open.
        parentLookup_->reset();
        nameLookup_->reset();
    }
    return parents_.insert(persId, p).value();
}

// The order of the tests matters: the bold font applies to every cell of a favourite's row, the
// photo cell answers for itself, then come the roles that only some fields have, and what remains
// is display text.
QVariant PersonsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const std::vector<QVariant>* row = rowValues(index.row());
    if (!row)
        return {};
    const QString& field = fields_.at(index.column());
    const int c = column(field);
    const QVariant stored = c > 0 ? (*row)[static_cast<size_t>(c)] : QVariant();
    const bool hasPhoto = (*row).back().toInt() != 0;
    const int key = (*row)[0].toInt();
    const int favorite = column(QStringLiteral("FAVORITE"));
    if (role == Qt::FontRole && favorite > 0 && (*row)[static_cast<size_t>(favorite)].toInt() != 0) {
        // Favourites stand out in bold.
        QFont f;
        f.setBold(true);
        return f;
    }
    if (field == kPhoto) {
        if (!hasPhoto || !connection_)
            return role == Qt::SizeHintRole ? QVariant(QSize(kPhotoHeight, kPhotoHeight)) : QVariant();
        // Handed on as a callable, so the picture's bytes are read only if it is called.
        auto read = [this, key] {
            if (!photoLookup_)
                photoLookup_ = std::make_unique<db::Statement>(
                    *connection_, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
            photoLookup_->reset();
            photoLookup_->bind(1, key);
            const QByteArray bytes = photoLookup_->step() ? photoLookup_->blob(0) : QByteArray();
            photoLookup_->reset();
            return bytes;
        };
        if (role != Qt::SizeHintRole && role != Qt::DecorationRole)
            return {};
        // The row's height from the picture's header at the zoom; the
        // picture is drawn as tall.
        const int stored = zoomedPhotoHeight(key, read);
        const int h = stored > 0 ? stored : kPhotoHeight;
        // The width is three quarters of the height, and the cell is at least 18 high: a height of
        // 32 gives 24 x 32, one of 12 gives 9 x 18. A row without a picture returned 32 x 32
        // above.
        if (role == Qt::SizeHintRole)
            return QSize(h * 3 / 4, qMax(h, 18));
        return photo(key, h, read);
    }
    if (role == Qt::DecorationRole && field == QStringLiteral("RESN"))
        return restrictionIcon(stored);
    if (role == Qt::CheckStateRole && (field == QStringLiteral("IS_LIFE") || field == QStringLiteral("FAVORITE")))
        return stored.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && (field == QStringLiteral("PERS_ID") || field == QStringLiteral("AGE")))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Gives the raw value, such as a date's id and not its text. Worked-out fields have none and
    // fall through to an empty result.
    if (role == Qt::EditRole && c > 0)
        return stored;
    if (role == Qt::ToolTipRole) {
        if (field == QStringLiteral("RESN")) {
            const QString hint = restrictionHint(stored);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        // The cell's text, shown literally whatever the names hold.
        const QString shown = data(index, Qt::DisplayRole).toString();
        return shown.isEmpty() ? QVariant() : QVariant(ui::plainToolTip(shown));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (field == QStringLiteral("AGE")) {
        const int bc = column(QStringLiteral("BIRTH_DATE_ID")), lc = column(QStringLiteral("IS_LIFE"));
        // An age needs both columns in this project's table and a birth date in the row; otherwise
        // the cell stays empty.
        if (bc <= 0 || lc <= 0 || (*row)[static_cast<size_t>(bc)].isNull())
            return {};
        return DmDatasets::personAge((*row)[static_cast<size_t>(lc)].toInt() != 0, (*row)[static_cast<size_t>(bc)].toInt());
    }
    if (field == QStringLiteral("FATHER_NAME"))
        return parentsOf(key).father;
    if (field == QStringLiteral("MOTHER_NAME"))
        return parentsOf(key).mother;
    // The restriction shows as its icon only, as the restriction list draws it.
    if (field == QStringLiteral("IS_LIFE") || field == QStringLiteral("FAVORITE") || field == QStringLiteral("RESN"))
        return {};
    if (field == QStringLiteral("LIFE_TIME")) {
        const int tc = column(QStringLiteral("LIFE_TIME_TYPE")), lc = column(QStringLiteral("IS_LIFE"));
        // A table without the type column is treated as type 0, and one without IS_LIFE as not
        // living.
        const QVariant type = tc > 0 ? (*row)[static_cast<size_t>(tc)] : QVariant(0);
        const bool living = lc > 0 && (*row)[static_cast<size_t>(lc)].toInt() != 0;
        return DmDatasets::lifeTimeText(stored, type, living);
    }
    // Matched by the ending of the name, so further date or place columns of PERS are shown as
    // text with no change here.
    if (field.endsWith(QStringLiteral("_DATE_ID")))
        return dateText(stored);
    if (field.endsWith(QStringLiteral("_PLACE_ID")))
        return placeText(stored);
    if (field == QStringLiteral("SEX")) {
        const QString s = stored.toString();
        if (s == QStringLiteral("M"))
            return GetUIString(sMale);
        if (s == QStringLiteral("F"))
            return GetUIString(sFemale);
        return GetUIString(sUnknown);
    }
    return stored;
}

void PersonsModel::retranslate()
{
    // Announces every cell as changed, so views ask data() again and get the new words. An empty
    // model is skipped because it has no last cell to name.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

} // namespace kl
