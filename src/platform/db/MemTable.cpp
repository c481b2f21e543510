/*
 * Keeps typed rows in memory behind the cursor, filter and notification interface of Dataset.
 * Fields are defined first; open() sizes the row store from them and adds the default rows if it
 * holds none, and the append, set and delete methods then work on the store directly. Values given
 * to open(), appendRecord() and setValueAt() pass through coerceValue(), so a cell has the form
 * its field type asks for. Code that changes stored rows has to invalidate the indexes and rebuild
 * the filter or notify the views, since those refer to stored row numbers. Snapshots write the
 * stored fields and cells to a tagged binary file and read them back as a whole.
 */
#include "platform/db/MemTable.h"

#include "platform/core/Error.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace kl::db {

MemTable::MemTable(QObject* parent)
    : Dataset(parent)
{
}

void MemTable::addField(const QString& name, FieldType type, int size, const QString& displayLabel)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.displayLabel = displayLabel;
    if (rows_.empty()) {
        fields_.push_back(f);
        return;
    }
    // The rows held move to a store one cell wider; the new cells are null.
    RowStore wider;
    wider.reset(rows_.columnCount() + 1);
    for (int r = 0; r < rows_.rowCount(); ++r) {
        const int row = wider.appendRow();
        for (int c = 0; c < rows_.columnCount(); ++c)
            if (!rows_.isNull(r, c))
                wider.setValue(row, c, rows_.value(r, c));
    }
    // The list given to setRows names the stored fields only, the new one last, to match the cell
    // added at the end of each row.
    std::vector<FieldDef> fields;
    for (const FieldDef& old : fields_)
        if (!old.calculated)
            fields.push_back(old);
    fields.push_back(f);
    // Read before setRows and put back after it, so adding a field neither opens a closed table
    // nor closes an open one.
    const bool wasActive = active();
    setRows(std::move(fields), std::move(wider));
    setActive(wasActive);
    if (wasActive) {
        if (filtered())
            refilter();
        first();
        notifyRowsReset();
    }
}

namespace {

constexpr quint32 kSnapshotMagic = 0x4B4C4D54; // "KLMT"
constexpr quint32 kSnapshotVersion = 1;
constexpr qint64 kSnapshotMaxBytes = 512LL * 1024 * 1024;
constexpr int kSnapshotMaxFields = 4096;
// These numbers are written to files, so an existing one must keep its meaning; a new kind of cell
// needs a new number and a case in loadFromFile.
enum CellTag : quint8 { kNull = 0, kInt = 1, kReal = 2, kText = 3, kBytes = 4, kBool = 5 };

} // namespace

// Writes a header, the field definitions, the row and column counts, then the cells row by row,
// each a tag byte followed by its value unless null. QSaveFile replaces the target only on commit,
// so a throw leaves an earlier file in place.
void MemTable::saveToFile(const QString& path, const QString& tableName) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(path)));
    QDataStream out(&file);
    // Pins how strings and numbers are encoded whatever Qt the program runs with; loadFromFile
    // must set the same version.
    out.setVersion(QDataStream::Qt_6_0);
    // The stored fields only: calculated ones are the table's own code.
    std::vector<const FieldDef*> stored;
    for (const FieldDef& f : fields_)
        if (!f.calculated)
            stored.push_back(&f);
    out << kSnapshotMagic << kSnapshotVersion << tableName << static_cast<qint32>(stored.size());
    for (const FieldDef* f : stored)
        out << f->name << static_cast<qint32>(f->type) << static_cast<qint32>(f->size) << f->displayLabel;
    // The store can have fewer cells per row than there are stored fields, so its width is written
    // separately; on loading, the cells beyond it stay null.
    const int columns = std::min(rows_.columnCount(), static_cast<int>(stored.size()));
    out << static_cast<qint32>(rows_.rowCount()) << static_cast<qint32>(columns);
    for (int r = 0; r < rows_.rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const QVariant v = rows_.value(r, c);
            if (!v.isValid() || v.isNull()) {
                out << static_cast<quint8>(kNull);
                continue;
            }
            // The tag follows the type of the value, not of the field. Integers of any width are
            // widened to 64 bits, and types without a case of their own, such as dates, come back
            // as text.
            switch (v.typeId()) {
            case QMetaType::Bool: out << static_cast<quint8>(kBool) << v.toBool(); break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong: out << static_cast<quint8>(kInt) << v.toLongLong(); break;
            case QMetaType::Double: out << static_cast<quint8>(kReal) << v.toDouble(); break;
            case QMetaType::QByteArray: out << static_cast<quint8>(kBytes) << v.toByteArray(); break;
            default: out << static_cast<quint8>(kText) << v.toString(); break;
            }
        }
    }
    // The commit runs only if every write to the stream succeeded, so a half-written snapshot
    // never takes the place of a good one.
    if (out.status() != QDataStream::Ok || !file.commit())
        throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(path)));
}

// Fields and rows are built in locals and handed to the table after the last check, which is how a
// throw midway leaves the table unchanged.
void MemTable::loadFromFile(const QString& path, const QString& tableName)
{
    const QString shown = QDir::toNativeSeparators(path);
    auto bad = [&shown]() {
        return Error(QStringLiteral("The file %1 is not a saved chart table.").arg(shown));
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1.").arg(shown));
    if (file.size() > kSnapshotMaxBytes)
        throw bad();
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QString name;
    qint32 fieldTotal = 0;
    in >> magic >> version >> name;
    if (in.status() != QDataStream::Ok || magic != kSnapshotMagic || version != kSnapshotVersion)
        throw bad();
    if (name != tableName)
        throw Error(QStringLiteral("The file %1 holds the table %2, not %3.").arg(shown, name, tableName));
    in >> fieldTotal;
    if (in.status() != QDataStream::Ok || fieldTotal < 0 || fieldTotal > kSnapshotMaxFields)
        throw bad();
    std::vector<FieldDef> fields;
    for (int i = 0; i < fieldTotal; ++i) {
        FieldDef f;
        qint32 type = 0, size = 0;
        in >> f.name >> type >> size >> f.displayLabel;
        // The number is checked before the cast to the enumeration. A field type placed after
        // DateTime would be refused here until this bound is moved.
        if (in.status() != QDataStream::Ok || type < 0 || type > static_cast<qint32>(FieldType::DateTime) || size < 0
            || f.name.isEmpty())
            throw bad();
        f.type = static_cast<FieldType>(type);
        f.size = size;
        fields.push_back(f);
    }
    // The counts are held against the file size before a row is allocated: 1000 rows of 5 cells
    // need at least 5000 bytes, so a file of 4000 bytes is refused.
    qint32 rowTotal = 0, columns = 0;
    in >> rowTotal >> columns;
    // Every cell takes at least one byte of the file.
    if (in.status() != QDataStream::Ok || rowTotal < 0 || columns < 0 || columns > fieldTotal
        || (columns > 0 && static_cast<qint64>(rowTotal) * columns > file.size()))
        throw bad();
    RowStore store;
    store.reset(fieldTotal);
    for (int r = 0; r < rowTotal; ++r) {
        const int row = store.appendRow();
        for (int c = 0; c < columns; ++c) {
            quint8 tag = 0;
            in >> tag;
            switch (tag) {
            case kNull: break;
            case kBool: {
                bool b = false;
                in >> b;
                store.setValue(row, c, QVariant(b));
                break;
            }
            case kInt: {
                qint64 v = 0;
                in >> v;
                store.setInteger(row, c, v);
                break;
            }
            case kReal: {
                double v = 0;
                in >> v;
                store.setDouble(row, c, v);
                break;
            }
            case kText: {
                QString v;
                in >> v;
                store.setValue(row, c, QVariant(v));
                break;
            }
            case kBytes: {
                QByteArray v;
                in >> v;
                store.setValue(row, c, QVariant(v));
                break;
            }
            // The length of an unknown cell's value cannot be told, so nothing after it could be
            // read reliably.
            default: throw bad();
            }
            if (in.status() != QDataStream::Ok)
                throw bad();
        }
    }
    // Bytes left over mean that the counts and the contents disagree.
    if (!in.atEnd())
        throw bad();
    const bool wasActive = active();
    setRows(std::move(fields), std::move(store));
    setActive(wasActive);
    if (wasActive) {
        if (filtered())
            refilter();
        first();
        notifyRowsReset();
        notifyDataChanged();
    }
}

// Opening an open table does nothing, so its cursor stays put. A default row shorter than the
// field list leaves the remaining cells null; values beyond the last field are dropped.
void MemTable::open()
{
    if (active())
        return;
    if (rows_.empty()) {
        rows_.reset(fieldCount());
        for (const QVariantList& values : defaultRows_) {
            const int row = rows_.appendRow();
            for (int i = 0; i < values.size() && i < fieldCount(); ++i)
                rows_.setValue(row, i, coerce(i, values[i]));
        }
        invalidateIndexes();
    }
    setActive(true);
    if (filtered() && !rows_.empty())
        refilter();
    first();
    notifyRowsReset();
}

void MemTable::emptyTable()
{
    clearRows();
    notifyRowsReset();
    notifyDataChanged();
}

void MemTable::append()
{
    if (!active())
        open();
    // Fields added while no rows were held changed only the field list, so the store takes its
    // width from the fields now.
    if (rows_.empty())
        rows_.reset(fieldCount());
    rows_.appendRow();
    invalidateIndexes();
    notifyRowsReset();
    // A new row passes no filter check until it is posted; keep it reachable.
    moveTo(visibleRowOf(rows_.rowCount() - 1) >= 0 ? visibleRowOf(rows_.rowCount() - 1)
                                                                 : recordCount() - 1);
}

// With a filter on, a row that fails it is stored all the same but has no visible position, and
// the cursor is then not moved to it.
void MemTable::appendRecord(const QVariantList& values)
{
    if (!active())
        open();
    if (rows_.empty())
        rows_.reset(fieldCount());
    const int row = rows_.appendRow();
    for (int i = 0; i < values.size() && i < fieldCount() && i < rows_.columnCount(); ++i)
        rows_.setValue(row, i, coerce(i, values[i]));
    invalidateIndexes();
    if (filtered())
        refilter();
    else
        notifyRowsReset();
    const int v = visibleRowOf(rows_.rowCount() - 1);
    if (v >= 0)
        moveTo(v);
    notifyDataChanged();
}

// The cells are taken as they are, without coerce(), so the caller converts them with
// coerceValue() beforehand. The width is checked before anything changes.
void MemTable::replaceRows(RowStore rows)
{
    std::vector<FieldDef> fields;
    for (const FieldDef& f : fields_)
        if (!f.calculated)
            fields.push_back(f);
    if (rows.columnCount() != static_cast<int>(fields.size()))
        throw Error(QStringLiteral("The rows do not fit the table's fields"));
    setRows(std::move(fields), std::move(rows));
    setActive(true);
    // One reset for the views, whether the filter is rebuilt or not.
    disableControls();
    if (filtered())
        refilter();
    first();
    notifyRowsReset();
    enableControls();
}

void MemTable::post()
{
    notifyDataChanged();
}

void MemTable::deleteRecord()
{
    const int r = currentStoredRow();
    if (r < 0)
        throw Error(QStringLiteral("Cannot delete from an empty table"));
    // The visible position is read before the row goes. If it was 4 and 4 rows remain, the cursor
    // moves to 3, the new last row.
    const int keep = recNo();
    rows_.eraseRow(r);
    invalidateIndexes();
    if (filtered())
        refilter();
    else
        notifyRowsReset();
    if (recordCount() > 0)
        moveTo(std::min(keep, recordCount() - 1));
    notifyDataChanged();
}

QVariant MemTable::coerce(int column, const QVariant& value) const
{
    return coerceValue(fields_[static_cast<size_t>(column)], value);
}

QVariant MemTable::coerceValue(const FieldDef& f, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (f.type) {
    case FieldType::Integer: return QVariant(value.toLongLong());
    case FieldType::Boolean: {
        if (value.typeId() == QMetaType::QString)
            return QVariant(value.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
                            || value.toString().toDouble() != 0.0);
        return QVariant(value.toBool());
    }
    case FieldType::Float: return QVariant(value.toDouble());
    case FieldType::Text:
    case FieldType::WideText: {
        QString s = value.toString();
        // A size of 0 means no limit. The size counts UTF-16 units: "Hamburg" in a field of size 4
        // becomes "Hamb".
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return QVariant(s);
    }
    case FieldType::Memo: return QVariant(value.toString());
    case FieldType::Blob: return QVariant(value.toByteArray());
    default: return value;
    }
}

// Takes a stored row number, not a visible one. The filter is not run again, so an edited row
// stays visible even if it no longer passes; notifyDataChanged() is left to post().
void MemTable::setValueAt(int storedRow, int column, const QVariant& value)
{
    if (storedRow < 0 || storedRow >= rows_.rowCount())
        throw Error(QStringLiteral("No such row"));
    if (column < 0 || column >= fieldCount() || fields_[static_cast<size_t>(column)].calculated)
        throw Error(QStringLiteral("Field cannot be written"));
    // The store may be narrower than the field list, so a valid field index can still have no
    // cell.
    if (column >= rows_.columnCount())
        throw Error(QStringLiteral("Field cannot be written"));
    rows_.setValue(storedRow, column, coerce(column, value));
    invalidateIndexes();
    const int v = visibleRowOf(storedRow);
    if (v >= 0)
        Q_EMIT rowUpdated(v);
}

} // namespace kl::db
