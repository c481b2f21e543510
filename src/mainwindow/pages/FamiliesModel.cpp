/*
 * Supplies a paged families grid with one joined row per family, holding the family's facts and
 * both partners. open() prepares the row fetch and the date cache on the caller's connection;
 * loadKeys() then gives the sorted family ids and fetchRows() reads the rows for a set of them.
 * data() and value() answer from fetched rows, using col() to turn a stored column name into its
 * position. Portrait bytes stay out of the rows, which carry a flag instead, and readPhoto() loads
 * them by person id when a height or a drawing needs them.
 */
#include "mainwindow/pages/FamiliesModel.h"

#include "common/dates/DateCache.h"
#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "database/TdmMain.h"
#include "database/dates/DateCacheSync.h"
#include "database/lists/ListRows.h"
#include "mainwindow/pages/RecordGridDelegates.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/ui/PlainText.h"

#include <QColor>
#include <QFont>

namespace kl {

namespace {

// Stored columns of a row, in the order of the row fetch.
const char* const kColumns[] = {"FAM_ID",        "DISPLAY_NAME1", "DATE_ID1",    "IMAGE_FOTO1", "DISPLAY_NAME2",
                                "DATE_ID2",      "IMAGE_FOTO2",   "TYPE_ID",     "DATE_START_ID", "IS_RAZVOD",
                                "DATE_RAZ_ID",   "FAVORITE",      "RESN",        "NOTES",       "PERS1_ID",
                                "PERS2_ID"};
// The first 14 names, FAM_ID to NOTES, become grid fields; PERS1_ID and PERS2_ID follow at
// positions 14 and 15. A new visible column has to go before those two and raise this number, with
// the SELECT list in open() changed at the same position.
constexpr int kShown = 14; // the columns the grid shows (the partners' keys stay hidden)
// Height in pixels used for a portrait when zoomedPhotoHeight() gives no positive height.
constexpr int kPhotoHeight = 32;

// Position of a stored column, or -1 for an unknown name. Callers that cast the result straight to
// size_t must pass a name listed in kColumns, because -1 would turn into a huge index.
int col(const char* name)
{
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        if (qstrcmp(kColumns[i], name) == 0)
            return i;
    return -1;
}

} // namespace

FamiliesModel::FamiliesModel(QObject* parent)
    : PagedListModel(parent)
{
    // Fields are added in stored order, so a visible column's index is also its position in a
    // fetched row; data() indexes rows that way.
    for (int i = 0; i < kShown; ++i)
        fields_ << QString::fromLatin1(kColumns[i]);
    localize();
}

FamiliesModel::~FamiliesModel() = default;

void FamiliesModel::localize()
{
    setCaption(QStringLiteral("FAM_ID"), QStringLiteral("ID"));
    setCaption(QStringLiteral("DISPLAY_NAME1"), GetUIString(sHusb1));
    setCaption(QStringLiteral("DATE_ID1"), GetUIString(sBirthDate));
    setCaption(QStringLiteral("IMAGE_FOTO1"), GetUIString(sPhoto));
    setCaption(QStringLiteral("DISPLAY_NAME2"), GetUIString(sWife1));
    setCaption(QStringLiteral("DATE_ID2"), GetUIString(sBirthDate));
    setCaption(QStringLiteral("IMAGE_FOTO2"), GetUIString(sPhoto));
    setCaption(QStringLiteral("TYPE_ID"), GetUIString(sType));
    setCaption(QStringLiteral("DATE_START_ID"), GetUIString(sDateWedding));
    setCaption(QStringLiteral("IS_RAZVOD"), GetUIString(sDivorced));
    setCaption(QStringLiteral("DATE_RAZ_ID"), GetUIString(sDateDivorsed));
    setCaption(QStringLiteral("FAVORITE"), GetUIString(sFavorite));
    setCaption(QStringLiteral("RESN"), GetUIString(sConfidentiality));
    setCaption(QStringLiteral("NOTES"), GetUIString(sNote));
}

// The connection is borrowed, not owned, and has to stay alive until close(). It is set before
// openKeys() because loadKeys() gives an empty list without it.
void FamiliesModel::open(db::Connection* connection)
{
    connection_ = connection;
    photoLookup_.reset();
    // The select list must match kColumns in order and number. The outer joins keep a family whose
    // partner is missing, with nulls in that partner's columns. The typeof test yields 1 for a
    // stored picture and 0 otherwise, so the blob itself is not read with the page.
    rows_ = std::make_unique<ListRows>(
        *connection,
        QStringLiteral("F.FAM_ID, P1.DISPLAY_NAME, P1.BIRTH_DATE_ID, typeof(P1.IMAGE_FOTO) = 'blob', P2.DISPLAY_NAME, "
                       "P2.BIRTH_DATE_ID, typeof(P2.IMAGE_FOTO) = 'blob', F.TYPE_ID, F.DATE_START_ID, F.IS_RAZVOD, "
                       "F.DATE_RAZ_ID, F.FAVORITE, F.RESN, F.NOTES, F.PERS1_ID, F.PERS2_ID"),
        QStringLiteral("(FAM AS F LEFT OUTER JOIN PERS AS P1 ON F.PERS1_ID = P1.PERS_ID) LEFT OUTER JOIN PERS AS P2 "
                       "ON F.PERS2_ID = P2.PERS_ID"),
        QStringLiteral("F.FAM_ID"));
    dates_ = listDateCache(*connection);
    openKeys();
}

void FamiliesModel::close()
{
    connection_ = nullptr;
    rows_.reset();
    dates_.reset();
    photoLookup_.reset();
    closeKeys();
}

std::vector<int> FamiliesModel::loadKeys(const QString& sortField, bool descending)
{
    return connection_ ? familyKeysSorted(*connection_, sortField, descending) : std::vector<int>();
}

// Without an open list the result still has one entry per key, but each entry is an empty row.
std::vector<std::vector<QVariant>> FamiliesModel::fetchRows(const std::vector<int>& keys)
{
    if (!rows_)
        return std::vector<std::vector<QVariant>>(keys.size());
    std::vector<std::vector<QVariant>> rows = rows_->fetch(keys);
    // The page's dates in one read rather than one by one as its cells paint.
    if (dates_) {
        std::vector<int> ids;
        for (const std::vector<QVariant>& row : rows)
            for (const char* field : {"DATE_ID1", "DATE_ID2", "DATE_START_ID", "DATE_RAZ_ID"})
                if (!row.empty() && !row[static_cast<size_t>(col(field))].isNull())
                    ids.push_back(row[static_cast<size_t>(col(field))].toInt());
        dates_->prefetch(ids);
    }
    return rows;
}

// Reads a stored column by name, including the hidden partner keys. An unknown field or a row
// without values gives an invalid QVariant.
QVariant FamiliesModel::value(int row, const QString& field) const
{
    const std::vector<QVariant>* r = rowValues(row);
    const int c = col(field.toLatin1().constData());
    return r && c >= 0 ? (*r)[static_cast<size_t>(c)] : QVariant();
}

// Prepares the lookup on first use and keeps it for later calls. The reset before binding makes it
// reusable, and the one after reading ends the query so that it does not stay active between
// paints. A person without a row gives an empty array.
QByteArray FamiliesModel::readPhoto(int persId) const
{
    if (!connection_)
        return {};
    if (!photoLookup_)
        photoLookup_ = std::make_unique<db::Statement>(*connection_, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
    photoLookup_->reset();
    photoLookup_->bind(1, persId);
    const QByteArray b = photoLookup_->step() ? photoLookup_->blob(0) : QByteArray();
    photoLookup_->reset();
    return b;
}

QList<int> FamiliesModel::photoColumns() const
{
    return {columnOfField(QStringLiteral("IMAGE_FOTO1")), columnOfField(QStringLiteral("IMAGE_FOTO2"))};
}

// Takes the taller of the two portraits, or 0 when neither partner has one. If the first has no
// zoomed height and the second has 120, the row gets max(32, 120) = 120.
int FamiliesModel::rowPhotoHeight(int row) const
{
    const std::vector<QVariant>* r = rowValues(row);
    if (!r || !connection_)
        return 0;
    int height = 0;
    for (const auto& [photo, partner] : {std::pair{"IMAGE_FOTO1", "PERS1_ID"}, std::pair{"IMAGE_FOTO2", "PERS2_ID"}}) {
        if ((*r)[static_cast<size_t>(col(photo))].toInt() == 0)
            continue;
        const int pers = (*r)[static_cast<size_t>(col(partner))].toInt();
        const int h = zoomedPhotoHeight(pers, [this, pers] { return readPhoto(pers); });
        height = std::max(height, h > 0 ? h : kPhotoHeight);
    }
    return height;
}

QVariant FamiliesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const std::vector<QVariant>* row = rowValues(index.row());
    if (!row)
        return {};
    const QVariant& v = (*row)[static_cast<size_t>(index.column())];
    const QString& field = fields_.at(index.column());
    const bool favorite = (*row)[static_cast<size_t>(col("FAVORITE"))].toInt() != 0;
    const bool divorced = (*row)[static_cast<size_t>(col("IS_RAZVOD"))].toInt() != 0;
    // Favourite wins over divorced: a family that is both draws bold and keeps the normal text
    // colour.
    if (role == Qt::FontRole && favorite) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::ForegroundRole && !favorite && divorced)
        return QColor(0xF4, 0x92, 0x37);
    // Portrait columns are finished inside this block, so their 0 or 1 flag never reaches the grid
    // as text. The size hint is 24 by 32, a 3:4 portrait.
    if (field == QStringLiteral("IMAGE_FOTO1") || field == QStringLiteral("IMAGE_FOTO2")) {
        if (role == Qt::SizeHintRole)
            return QSize(kPhotoHeight * 3 / 4, kPhotoHeight);
        if (role != Qt::DecorationRole || v.toInt() == 0 || !connection_)
            return {};
        // Drawn as tall as the row grows for it.
        const int pers = (*row)[static_cast<size_t>(col(field.endsWith(QLatin1Char('1')) ? "PERS1_ID" : "PERS2_ID"))].toInt();
        auto read = [this, pers] { return readPhoto(pers); };
        const int h = zoomedPhotoHeight(pers, read);
        return photo(pers, h > 0 ? h : kPhotoHeight, read);
    }
    if (role == Qt::CheckStateRole && (field == QStringLiteral("IS_RAZVOD") || field == QStringLiteral("FAVORITE")))
        return v.toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && field == QStringLiteral("FAM_ID"))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Editors get the stored value, ahead of the text conversions below: a date id rather than the
    // date's text.
    if (role == Qt::EditRole)
        return v;
    if (field == QStringLiteral("RESN")) {
        if (role == Qt::DecorationRole)
            return restrictionIcon(v);
        if (role == Qt::ToolTipRole) {
            const QString hint = restrictionHint(v);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        return role == Qt::EditRole ? v : QVariant();
    }
    if (role == Qt::ToolTipRole) {
        // The cell's text, shown literally whatever the names hold.
        const QString shown = data(index, Qt::DisplayRole).toString();
        return shown.isEmpty() ? QVariant() : QVariant(ui::plainToolTip(shown));
    }
    if (role != Qt::DisplayRole)
        return {};
    if (field == QStringLiteral("IS_RAZVOD") || field == QStringLiteral("FAVORITE"))
        return {};
    // The prefix catches the two birth dates as well as the wedding and divorce dates; these cells
    // hold date ids that the cache turns into text.
    if (field.startsWith(QStringLiteral("DATE_")))
        return v.isNull() || !dates_ ? QString() : dates_->text(v.toInt());
    if (field == QStringLiteral("TYPE_ID") && dmMain)
        return GetEditRepoDescription(dmMain->edrepFamType, v);
    return v;
}

} // namespace kl
