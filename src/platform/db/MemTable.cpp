#include "platform/db/MemTable.h"

#include "platform/core/Error.h"

namespace kl::db {

MemTable::MemTable(QObject* parent)
    : Dataset(parent)
{
}

void MemTable::addField(const QString& name, FieldType type, int size, const QString& displayLabel)
{
    if (!rows_.empty())
        throw Error(QStringLiteral("Cannot add field %1 to a table with rows").arg(name));
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.displayLabel = displayLabel;
    fields_.push_back(f);
}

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
    if (rows_.empty())
        rows_.reset(fieldCount());
    rows_.appendRow();
    invalidateIndexes();
    notifyRowsReset();
    // A new row passes no filter check until it is posted; keep it reachable.
    moveTo(visibleRowOf(rows_.rowCount() - 1) >= 0 ? visibleRowOf(rows_.rowCount() - 1)
                                                                 : recordCount() - 1);
}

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

void MemTable::post()
{
    notifyDataChanged();
}

void MemTable::deleteRecord()
{
    const int r = currentStoredRow();
    if (r < 0)
        throw Error(QStringLiteral("Cannot delete from an empty table"));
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
    if (!value.isValid() || value.isNull())
        return {};
    const FieldDef& f = fields_[static_cast<size_t>(column)];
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
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return QVariant(s);
    }
    case FieldType::Memo: return QVariant(value.toString());
    case FieldType::Blob: return QVariant(value.toByteArray());
    default: return value;
    }
}

void MemTable::setValueAt(int storedRow, int column, const QVariant& value)
{
    if (storedRow < 0 || storedRow >= rows_.rowCount())
        throw Error(QStringLiteral("No such row"));
    if (column < 0 || column >= fieldCount() || fields_[static_cast<size_t>(column)].calculated)
        throw Error(QStringLiteral("Field cannot be written"));
    if (column >= rows_.columnCount())
        throw Error(QStringLiteral("Field cannot be written"));
    rows_.setValue(storedRow, column, coerce(column, value));
    invalidateIndexes();
    const int v = visibleRowOf(storedRow);
    if (v >= 0)
        Q_EMIT rowUpdated(v);
}

} // namespace kl::db
