/*
 * Shows the child rows of a dataset as table columns, turning stored ids, codes and image bytes
 * into dates, words, check boxes and small pictures. The table kColumns sets the column order for
 * the field list, the headers and the cells alike. data() reads raw values through stored() and
 * formats them by field name, leaving plain columns to DatasetModel. Date texts and pictures are
 * cached on first use until the model is reset.
 */
#include "mainwindow/pages/FamilyChildrenModel.h"

#include "common/names/KinshipWords.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/Statement.h"
#include "platform/image/DataImage.h"
#include "platform/ui/PlainText.h"

namespace kl {

namespace {

struct ChildColumn {
    const char* field;
    LocRes caption;
};

// The position here is the column number: section 2 is TYPE_ID under the sKinship caption. Adding
// or moving an entry needs no other index changed, but a field needing its own format also needs a
// branch in data().
const ChildColumn kColumns[] = {
    {"CHILD_NAME", sChildName}, {"BIRTH_DATE_ID", sBirthDate}, {"TYPE_ID", sKinship},
    {"SEX", sSex},              {"DEAD_DATE_ID", sDeathDate},  {"IS_LIFE", sAlive},
    {"IMAGE_FOTO", sFoto},      {"LIFE_TIME", sLifeExp},       {"NOTES", sNote},
};

// In pixels; the width follows the picture's proportions, so 400 x 320 becomes 40 x 32.
constexpr int kPhotoHeight = 32;

} // namespace

FamilyChildrenModel::FamilyChildrenModel(db::Dataset* children, QObject* parent)
    : db::DatasetModel(children, parent)
{
    setColumns(fields());
    // Texts and pictures kept for the rows shown go with the rows.
    connect(this, &QAbstractItemModel::modelReset, this, [this] {
        dates_.clear();
        photos_.clear();
    });
}

QStringList FamilyChildrenModel::fields()
{
    QStringList out;
    for (const ChildColumn& c : kColumns)
        out << QString::fromLatin1(c.field);
    return out;
}

// Captions and cell words are looked up on demand, so announcing the change is enough to show the
// new language. An empty list is skipped because it has no valid corner cells.
void FamilyChildrenModel::localize()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Reads by field name, so it also reaches fields that are not columns, such as PERS_ID. The shown
// row is first mapped to its stored row, as the two can differ; a bad row or unknown field gives
// an invalid value.
QVariant FamilyChildrenModel::stored(int row, const char* field) const
{
    const db::Dataset* d = dataset();
    if (!d || row < 0 || row >= rowCount())
        return {};
    const int column = d->fieldIndex(QString::fromLatin1(field));
    const int at = d->storedRow(row);
    return column >= 0 && at >= 0 ? d->valueAt(at, column) : QVariant();
}

int FamilyChildrenModel::childId(int row) const
{
    const QVariant v = stored(row, "CHILD_ID");
    return v.isNull() ? -1 : v.toInt();
}

int FamilyChildrenModel::persId(int row) const
{
    const QVariant v = stored(row, "PERS_ID");
    return v.isNull() ? -1 : v.toInt();
}

QString FamilyChildrenModel::childName(int row) const
{
    return stored(row, "CHILD_NAME").toString();
}

QString FamilyChildrenModel::dateText(const QVariant& dateId) const
{
    // Returns before the cache is touched, so a date asked for while the database is closed is
    // looked up again later.
    if (dateId.isNull() || !dmMain || !dmMain->ADOConnection.isOpen())
        return {};
    const int id = dateId.toInt();
    auto it = dates_.constFind(id);
    if (it == dates_.constEnd()) {
        db::Statement st(dmMain->ADOConnection, QStringLiteral("SELECT DATE_STR FROM DATES WHERE DATE_ID = ?"));
        st.bind(1, id);
        // A missing date is kept as an empty text too, which spares a query at every repaint.
        it = dates_.insert(id, st.step() ? st.text(0) : QString());
    }
    return *it;
}

QVariant FamilyChildrenModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < static_cast<int>(std::size(kColumns))) {
        if (role == Qt::DisplayRole)
            return GetUIString(kColumns[section].caption);
        // UserRole gives the field name, which stays the same in every language.
        if (role == Qt::UserRole)
            return QString::fromLatin1(kColumns[section].field);
    }
    return db::DatasetModel::headerData(section, orientation, role);
}

QVariant FamilyChildrenModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= static_cast<int>(std::size(kColumns)))
        return {};
    const QString field = QString::fromLatin1(kColumns[index.column()].field);
    const int row = index.row();
    if (field == QLatin1String("IS_LIFE")) {
        // A null value converts to 0 and shows as unchecked.
        if (role == Qt::CheckStateRole)
            return stored(row, "IS_LIFE").toInt() != 0 ? Qt::Checked : Qt::Unchecked;
        // The empty text leaves only the check box in the cell.
        return role == Qt::DisplayRole ? QVariant(QString()) : db::DatasetModel::data(index, role);
    }
    if (field == QLatin1String("IMAGE_FOTO")) {
        if (role != Qt::DecorationRole && role != Qt::SizeHintRole)
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        const QVariant bytes = stored(row, "IMAGE_FOTO");
        if (bytes.isNull())
            return {};
        const int key = childId(row);
        auto it = photos_.constFind(key);
        if (it == photos_.constEnd()) {
            const QImage img = image::decodeDataImage(bytes.toByteArray());
            // Bytes that cannot be decoded are kept as a null pixmap, so they are not decoded
            // again at each paint.
            it = photos_.insert(key, img.isNull() ? QPixmap()
                                                  : QPixmap::fromImage(img.scaledToHeight(kPhotoHeight, Qt::SmoothTransformation)));
        }
        // Gives views the scaled size, so that rows can be made tall enough for the picture.
        if (role == Qt::SizeHintRole)
            return it->isNull() ? QVariant() : QVariant(it->size());
        return it->isNull() ? QVariant() : QVariant(*it);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return db::DatasetModel::data(index, role);
    QString text;
    if (field == QLatin1String("BIRTH_DATE_ID") || field == QLatin1String("DEAD_DATE_ID")) {
        text = dateText(stored(row, kColumns[index.column()].field));
    } else if (field == QLatin1String("TYPE_ID")) {
        const int type = stored(row, "TYPE_ID").toInt();
        const std::optional<LocRes> tie = childTieName(type);
        // A type with no kinship word leaves the cell empty.
        text = tie ? GetUIString(*tie) : QString();
    } else if (field == QLatin1String("SEX")) {
        // Trimmed so that padding around the letter does not matter; a null or any other value
        // reads as sUnknown.
        const QString sex = stored(row, "SEX").toString().trimmed();
        text = sex == QLatin1String("M") ? GetUIString(sMale)
               : sex == QLatin1String("F") ? GetUIString(sFemale)
                                           : GetUIString(sUnknown);
    } else {
        // Name, life time and notes need no conversion, for display or tooltip.
        return db::DatasetModel::data(index, role);
    }
    // An invalid value instead of an empty text means no tooltip appears.
    if (role == Qt::ToolTipRole)
        return text.isEmpty() ? QVariant() : QVariant(ui::plainToolTip(text));
    return text;
}

} // namespace kl
